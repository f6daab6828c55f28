// Writes pictures of the main window, the progress dialog, the about box, the
// notice and the tip of the day to the build folder, so they can be looked at.
#include <QDir>
#include <QTest>

#include "engine/session/session.h"
#include "tests/ui/support/fake_engine.h"
#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/mainframe/about_dlg.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/msg_dlg.h"
#include "ui/mainframe/tip_dlg.h"
#include "ui/runner/thread_controller_dialog.h"

namespace {

// Saves the picture and checks that it shows something: many colours, not a
// blank or single-colour area.
void Save(const QPixmap& picture, const QString& name) {
  QVERIFY(!picture.isNull());
  const QImage image = picture.toImage();
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3) {
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  }
  QVERIFY2(colours.size() > 20, qPrintable(name));
  QDir().mkpath(ScreenshotFolder());
  QVERIFY(picture.save(QDir(ScreenshotFolder()).filePath(name)));
}

}  // namespace

class ScreenshotTest : public QObject {
  Q_OBJECT

 private slots:
  void mainWindowAndProgressDialog() {
    ScriptedMessageBoxes boxes;
    FakeOperation op;
    op.reports = {{0, 4000}, {1480, 4000}, {1500, 4000}};
    CMainFrame frame(FrameHooks{}, FakeEntryPoints(op));
    frame.resize(1100, 720);
    frame.show();
    QPixmap progress;
    op.onWorker = [&] {
      frame.runner().OnUiThread([&] {
        CThreadControllerDialog& dialog = frame.progressDialog();
        for (int tick = 0; tick < 83; ++tick) dialog.OnTimer();
        dialog.SetProgress(1480, 4000);
        progress = dialog.grab();
      });
    };
    auto entry = std::make_unique<LOGENTRY>();
    entry->processName = QStringLiteral("Selected /dev/sdb1 (SAMPLE, FAT32)");
    entry->description = QStringLiteral("Processing Mode: Deleted File Recovery");
    frame.ShowLogEntry(*entry);
    frame.runner().currentLogEntry = std::move(entry);
    frame.RunOperation(OP_FAST_FILE_SEARCH);
    Save(progress, QStringLiteral("progress-dialog.png"));
    Save(frame.grab(), QStringLiteral("main-window.png"));
    frame.ApplyToolbarSize(3);
    frame.ApplyThemeCommand(32807);
    QTest::qWait(100);  // let the layout and the new palette settle
    Save(frame.grab(), QStringLiteral("main-window-large-dark.png"));
    frame.ApplyThemeCommand(32803);
  }

  void aboutBoxNoticeAndTips() {
    CAboutDlg about;
    about.show();
    auto* credits = about.findChild<CTXtndAboutCtrl*>();
    for (int tick = 0; tick < 200; ++tick) credits->Tick();  // scroll the credits into view
    Save(about.grab(), QStringLiteral("about-box.png"));
    CMsgDlg notice;
    notice.show();
    Save(notice.grab(), QStringLiteral("startup-notice.png"));
    CTipDlg tips({QStringLiteral("Never save recovered files to the drive you are recovering from.")});
    tips.show();
    Save(tips.grab(), QStringLiteral("tip-of-the-day.png"));
  }
};

REGISTER_UI_TEST(ScreenshotTest);
#include "screenshot_test.moc"
