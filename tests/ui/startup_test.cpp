// Start-up of the application: the notice, the single instance, the window
// title, and the wizard at start-up.
#include <QLabel>
#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <QTest>

#include "tests/ui/support/scripted_boxes.h"
#include "tests/ui/support/ui_test.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/msg_dlg.h"
#include "ui/mainframe/retrova_app.h"
#include "ui/mainframe/settings.h"

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    AppSettings().setValue(QStringLiteral("Tips/StartUp"), false);
    AppSettings().setValue(QStringLiteral("QV_Undelete_Wizard/QV_Undelete_StartUp"), 0);
  }

  void showsTheNoticeThenTheMainWindow() {
    ScriptedMessageBoxes boxes;
    QString noticeCaption, noticeText;
    HandleNextModal([&](QWidget* modal) {
      noticeCaption = modal->windowTitle();
      if (auto* notice = modal->findChild<QLabel*>(QStringLiteral("notice"))) noticeText = notice->text();
    });
    CQuorvelUndeleteApp app{FrameHooks{}, EngineEntryPoints{}};
    QVERIFY(app.InitInstance());
    QCOMPARE(noticeCaption, QStringLiteral("Information"));
    QCOMPARE(noticeText, CMsgDlg::NoticeText());
    QVERIFY(noticeText.startsWith(QStringLiteral("It is recommended that you don't try and recover drives\n")));
    QVERIFY(app.frame() != nullptr);
    QVERIFY(app.frame()->isVisible());
    QCOMPARE(app.frame()->windowTitle(), QStringLiteral("Quorvel Retrova 1.0.1"));
    QVERIFY(boxes.shown.empty());
  }

  // A second start brings the first one's window forward and ends without
  // a window or a box of its own.
  void aSecondStartBringsTheFirstForward() {
    ScriptedMessageBoxes boxes;
    HandleNextModal([](QWidget*) {});
    CQuorvelUndeleteApp first{FrameHooks{}, EngineEntryPoints{}};
    QVERIFY(first.InitInstance());
    first.frame()->showMinimized();
    QVERIFY(first.frame()->isMinimized());
    CQuorvelUndeleteApp second{FrameHooks{}, EngineEntryPoints{}};
    QVERIFY(!second.InitInstance());
    QVERIFY(second.frame() == nullptr);
    QTRY_VERIFY(!first.frame()->isMinimized());
    QVERIFY(boxes.shown.empty());
  }

  // The real program as the first instance, still at its start-up notice:
  // it answers at once, so the second start ends without a box.
  void aSecondInstanceIsRefused() {
    // The first instance is the real program, waiting at its start-up notice.
    QProcess first;
    first.setProgram(BinaryFolder() + QStringLiteral("/retrova"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    first.setProcessEnvironment(environment);
    first.start();
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(InstanceLockPath()) && QFile::exists(InstanceSocketPath()), 20000);

    ScriptedMessageBoxes boxes;
    CQuorvelUndeleteApp second{FrameHooks{}, EngineEntryPoints{}};
    const bool started = second.InitInstance();
    first.kill();
    first.waitForFinished();
    QVERIFY(!started);
    QVERIFY(second.frame() == nullptr);
    QVERIFY2(boxes.shown.empty(), qPrintable(boxes.shown.empty() ? QString() : boxes.shown[0].text));
  }

  // A first instance that holds the lock but does not answer (an older
  // build, or one hanging) leaves the box, which says what to do.
  void aSilentFirstInstanceLeavesTheBox() {
    QLockFile held(InstanceLockPath());
    QVERIFY(held.tryLock(0));
    QLocalServer::removeServer(InstanceSocketPath());
    ScriptedMessageBoxes boxes;
    CQuorvelUndeleteApp second{FrameHooks{}, EngineEntryPoints{}};
    QVERIFY(!second.InitInstance());
    QCOMPARE(boxes.shown.size(), std::size_t{1});
    QCOMPARE(boxes.shown[0].text, QStringLiteral("Quorvel Retrova is already running.\nPlease close the running instance first."));
    QCOMPARE(boxes.shown[0].caption, QStringLiteral("Error"));
    QCOMPARE(boxes.shown[0].icon, frontend::MessageIcon::Error);
  }

  void aLockLeftByAFinishedProcessIsTakenOver() {
    QProcess first;
    first.setProgram(BinaryFolder() + QStringLiteral("/retrova"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    first.setProcessEnvironment(environment);
    first.start();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(InstanceLockPath()), 20000);
    first.kill();  // leaves its lock file behind
    first.waitForFinished();
    QVERIFY(QFile::exists(InstanceLockPath()));

    ScriptedMessageBoxes boxes;
    HandleNextModal([](QWidget*) {});
    CQuorvelUndeleteApp app{FrameHooks{}, EngineEntryPoints{}};
    QVERIFY(app.InitInstance());
    QVERIFY(boxes.shown.empty());
  }

  void theWizardOpensAtStartUpWhenAskedTo() {
    AppSettings().setValue(QStringLiteral("QV_Undelete_Wizard/QV_Undelete_StartUp"), 1);
    ScriptedMessageBoxes boxes;
    int wizardRuns = 0;
    FrameHooks hooks;
    hooks.runWizard = [&](CMainFrame&) -> std::optional<WizardOutcome> {
      ++wizardRuns;
      return std::nullopt;  // cancelled
    };
    hooks.saveScanInfo = [](CMainFrame&) { return true; };
    HandleNextModal([](QWidget*) {});
    CQuorvelUndeleteApp app{hooks, EngineEntryPoints{}};
    QVERIFY(app.InitInstance());
    QTRY_COMPARE(wizardRuns, 1);
    QVERIFY(!app.frame()->scanInfoDirty());
    QVERIFY(!app.frame()->Action(32812)->isEnabled());
  }
};

REGISTER_UI_TEST(StartupTest);
#include "startup_test.moc"
