// The shared controls and the about box.
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "tests/ui/support/ui_test.h"
#include "ui/mainframe/about_dlg.h"
#include "ui/mainframe/controls.h"

class ControlsTest : public QObject {
  Q_OBJECT

 private slots:
  void onlyAHeaderLineAtTheTopIsDrawnAsAHeader() {
    CXtndListBox box;
    box.resize(300, 60);  // three lines of 18 pixels
    box.AddLine(QString(), QStringLiteral("HDRSteps"));
    box.AddLine(QStringLiteral("status-info"), QStringLiteral("Choose a drive"));
    for (int line = 0; line < 6; ++line) box.AddLine(QString(), QStringLiteral("more"));
    box.AddLine(QString(), QStringLiteral("HDRSteps"));
    box.show();
    QVERIFY(box.IsHeaderLine(0));
    QVERIFY(!box.IsHeaderLine(1));
    QVERIFY(!box.IsHeaderLine(8));
    box.scrollToItem(box.item(8), QAbstractItemView::PositionAtTop);
    QCOMPARE(box.IsHeaderLine(8), box.verticalScrollBar()->value() == 8);
    QVERIFY(!box.IsHeaderLine(0));
  }

  // Both a single click and a double click on the second line leave nothing selected. A current
  // row of -1 means no line became current either.
  void clickingALineSelectsNothing() {
    CXtndListBox box;
    box.AddLine(QString(), QStringLiteral("first"));
    box.AddLine(QString(), QStringLiteral("second"));
    box.resize(200, 80);
    box.show();
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, box.visualItemRect(box.item(1)).center());
    QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, box.visualItemRect(box.item(1)).center());
    QVERIFY(box.selectedItems().isEmpty());
    QCOMPARE(box.currentRow(), -1);
  }

  void settersChangeTheLook() {
    CXtndListBox box;
    box.SetLineHeight(24);
    box.SetBulletSize(12, 14);
    box.SetLineTextColour(Qt::red);
    QCOMPARE(box.lineHeight(), 24);
    // The first argument to SetBulletSize lands in the height and the second in the width, since
    // QSize takes the width first.
    QCOMPARE(box.bulletSize(), QSize(14, 12));
    QCOMPARE(box.lineTextColour(), QColor(Qt::red));
    CTXtndStatic label;
    label.SetLabelText(QStringLiteral("Progress"));
    label.SetLabelBold(true);
    label.SetLabelPointSize(8);
    label.SetLabelTextColour(QColor(9, 11, 105));
    QCOMPARE(label.text(), QStringLiteral("Progress"));
    QVERIFY(label.font().bold());
    QCOMPARE(label.font().pointSize(), 8);
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(9, 11, 105));
  }

  // The credits start at the control's own height and move up one pixel per Tick. Ticks 1 to start
  // + 300 bring them to start - (start + 300) = -300. The tick after that puts them back at the
  // start.
  void creditsScrollUpAndStartAgainFromBelow() {
    CTXtndAboutCtrl credits(CAboutDlg::CreditsText());
    const int start = credits.position();
    QCOMPARE(start, credits.height());
    credits.Tick();
    QCOMPARE(credits.position(), start - 1);
    for (int tick = 1; tick < start + 300; ++tick) credits.Tick();
    QCOMPARE(credits.position(), -300);  // the text has left the top
    credits.Tick();
    QCOMPARE(credits.position(), start);
  }

  // The button is looked up by its object name. Clicking it both hides the dialog and accepts it.
  void aboutBoxClosesWithItsButton() {
    CAboutDlg about;
    about.show();
    auto* close = about.findChild<QPushButton*>(QStringLiteral("closeButton"));
    QCOMPARE(close->text(), QStringLiteral("&Close"));
    close->click();
    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), int(QDialog::Accepted));
  }
};

REGISTER_UI_TEST(ControlsTest);
#include "controls_test.moc"
