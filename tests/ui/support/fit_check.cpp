/*
 * Checks a shown window against a 1024 x 768 screen and lists, one line each, every label or
 * button whose text it cuts and every widget reaching past its edges. LayoutProblems checks the
 * frame size and the title width, then hands each child label and button to its own check. Each
 * check first drops empty or hidden widgets through Shown and ends with CheckInside. ShootAndCheck
 * lets the layout settle, saves a picture, and prefixes each problem with the picture's name.
 */
#include "tests/ui/support/fit_check.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTextDocument>

#include "tests/ui/support/ui_test.h"

namespace {

// Room a title bar takes beside its text: the window icon and three buttons.
constexpr int kTitleBarExtras = 120;

// Uses the class name when the widget has no object name, and cuts the text to 60 characters so
// each problem stays one short line.
QString Describe(const QWidget& widget, const QString& text) {
  const QString name = widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : widget.objectName();
  return QStringLiteral("%1 \"%2\"").arg(name, text.left(60));
}

// Whether widget shows on window: visible itself and not cut away entirely
// (a collapsed dialog hides its lower part on purpose).
bool Shown(const QWidget& widget, QWidget& window) {
  if (!widget.isVisibleTo(&window) || widget.width() <= 0 || widget.height() <= 0) return false;
  // The widget's own rectangle in window coordinates. A widget lying wholly below a collapsed
  // dialog's edge does not intersect it and is skipped.
  const QRect area(widget.mapTo(&window, QPoint(0, 0)), widget.size());
  return area.intersects(window.rect());
}

void CheckInside(const QWidget& widget, QWidget& window, const QString& what, QStringList& problems) {
  const QRect area(widget.mapTo(&window, QPoint(0, 0)), widget.size());
  // Containment needs the whole rectangle inside, so a widget one pixel past the edge is reported.
  if (!window.rect().contains(area)) {
    problems << QStringLiteral("%1 reaches out of the window (%2,%3 %4x%5)")
                    .arg(what).arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
  }
}

void CheckLabel(QLabel& label, QWidget& window, QStringList& problems) {
  if (label.text().isEmpty() || !Shown(label, window)) return;
  const QString what = Describe(label, label.text());
  if (label.wordWrap()) {
    // The height the wrapped text needs at the label's current width. The one pixel of slack keeps
    // rounding from turning a fit into a problem.
    const int needed = label.heightForWidth(label.width());
    if (needed > label.height() + 1) problems << QStringLiteral("%1 needs %2 px of height, has %3").arg(what).arg(needed).arg(label.height());
    // A word longer than the line (a path, a long name) is cut at the side.
    const QRect room = label.contentsRect();
    // Laid out at the content width in a very tall box, the text comes out wider than the room
    // only when a single unbreakable word is longer than a line.
    const int widest = label.fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, label.text()).width();
    // Rich text is left out because font metrics would measure its markup as plain characters.
    if (!Qt::mightBeRichText(label.text()) && widest > room.width() + 1) {
      problems << QStringLiteral("%1 has a word of %2 px in a line of %3").arg(what).arg(widest).arg(room.width());
    }
  } else if (label.sizeHint().width() > label.width() + 1 || label.sizeHint().height() > label.height() + 1) {
    problems << QStringLiteral("%1 needs %2x%3, has %4x%5")
                    .arg(what).arg(label.sizeHint().width()).arg(label.sizeHint().height()).arg(label.width()).arg(label.height());
  }
  CheckInside(label, window, what, problems);
}

void CheckButton(QAbstractButton& button, QWidget& window, QStringList& problems) {
  if (button.text().isEmpty() || !Shown(button, window)) return;
  const QString what = Describe(button, button.text());
  const int needed = button.sizeHint().width();
  // A tool button's text may be cut by its own style; a push button or a
  // check box must show its text whole.
  if (!button.inherits("QToolButton") && needed > button.width() + 1) {
    problems << QStringLiteral("%1 needs %2 px of width, has %3").arg(what).arg(needed).arg(button.width());
  }
  CheckInside(button, window, what, problems);
}

}  // namespace

QStringList LayoutProblems(QWidget& window) {
  QStringList problems;
  // The frame geometry includes the title bar and borders, so the whole window as placed on screen
  // is checked.
  if (window.frameGeometry().width() > kSmallScreenWidth || window.frameGeometry().height() > kSmallScreenHeight) {
    problems << QStringLiteral("the window is %1x%2, larger than %3x%4")
                    .arg(window.frameGeometry().width()).arg(window.frameGeometry().height())
                    .arg(kSmallScreenWidth).arg(kSmallScreenHeight);
  }
  // For example, a title 300 px wide needs 420 px. Only a top-level window is held to this.
  const int titleNeeds = window.fontMetrics().horizontalAdvance(window.windowTitle()) + kTitleBarExtras;
  if (window.isWindow() && titleNeeds > window.width()) {
    problems << QStringLiteral("the title \"%1\" needs %2 px, the window is %3 px wide").arg(window.windowTitle()).arg(titleNeeds).arg(window.width());
  }
  // findChildren searches recursively, so labels and buttons inside nested layouts and group boxes
  // are checked too.
  for (QLabel* label : window.findChildren<QLabel*>()) CheckLabel(*label, window, problems);
  for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) CheckButton(*button, window, problems);
  return problems;
}

QStringList ShootAndCheck(QWidget& window, const QString& name) {
  QTest::qWait(30);  // layouts and deferred sizing settle
  QDir().mkpath(ScreenshotFolder());
  window.grab().save(QDir(ScreenshotFolder()).filePath(name));
  QStringList problems = LayoutProblems(window);
  // The name prefix tells which picture to open when lists from several windows are joined.
  for (QString& problem : problems) problem.prepend(name + QStringLiteral(": "));
  return problems;
}
