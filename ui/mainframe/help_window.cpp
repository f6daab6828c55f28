/*
 * Shows the program's HTML help files in a window of its own, built around a QTextBrowser. The
 * constructor points the browser at the folder that holds index.htm, gives it help.css as the
 * default style sheet, and handles links itself: relative or local links load in place, and any
 * other link goes to the desktop's handler. The window title follows the shown page's title, and
 * Back and Forward are enabled only while the browser has history in that direction. ShowPage
 * turns a file name into a file URL and hands it to ShowUrl, which loads the page and brings the
 * window to the front.
 */
#include "ui/mainframe/help_window.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>

#include "ui/mainframe/app_paths.h"
#include "ui/mainframe/icons.h"

CHelpWindow::CHelpWindow(QWidget* parent) : QMainWindow(parent), browser_(new QTextBrowser(this)) {
  setObjectName(QStringLiteral("CHelpWindow"));
  setWindowTitle(QStringLiteral("Quorvel Retrova Help"));
  setWindowIcon(AppIcon("help"));
  // The window is only hidden when closed, never deleted, so the frame's pointer from helpWindow()
  // stays valid and the browser keeps its history between openings.
  setAttribute(Qt::WA_DeleteOnClose, false);
  browser_->setObjectName(QStringLiteral("helpBrowser"));
  // The search path is the folder of index.htm, so a bare page name such as "faq.htm" resolves
  // there.
  const QString folder = QFileInfo(HelpPagePath(QStringLiteral("index.htm"))).absolutePath();
  browser_->setSearchPaths({folder});
  // The pages' style sheet, given to the document itself: the rich-text
  // engine does not follow the pages' link to it.
  QFile styles(QDir(folder).filePath(QStringLiteral("help.css")));
  // A missing or unreadable help.css is ignored and the pages are shown unstyled.
  if (styles.open(QIODevice::ReadOnly)) browser_->document()->setDefaultStyleSheet(QString::fromUtf8(styles.readAll()));
  // Pages of the help folder open here; anything else is not ours to show.
  browser_->setOpenLinks(false);
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    // Resolving against the current source turns a relative link into the file beside the page,
    // e.g. "faq.htm" clicked on index.htm becomes that folder's faq.htm.
    const QUrl target = browser_->source().resolved(link);
    if (target.isLocalFile() || target.isRelative()) {
      browser_->setSource(target);
    } else {
      QDesktopServices::openUrl(target);
    }
  });
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = browser_->documentTitle();
    // A page without a title falls back to the product name.
    setWindowTitle(title.isEmpty() ? QStringLiteral("Quorvel Retrova Help") : title);
  });
  QToolBar* bar = addToolBar(QStringLiteral("Help"));
  bar->setObjectName(QStringLiteral("helpToolBar"));
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  QAction* back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("&Back"), browser_,
                                 &QTextBrowser::backward);
  QAction* forward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("&Forward"),
                                    browser_, &QTextBrowser::forward);
  bar->addAction(AppIcon("help"), QStringLiteral("&Contents"), this, [this] { ShowPage(QStringLiteral("index.htm")); });
  back->setShortcut(QKeySequence::Back);
  forward->setShortcut(QKeySequence::Forward);
  // Both start disabled because the history is empty; the two connections below keep them in step
  // afterwards.
  back->setEnabled(false);
  forward->setEnabled(false);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
  setCentralWidget(browser_);
  resize(860, 640);
}

// The name is resolved through HelpPagePath, so callers pass only the file name, as the Contents
// button does with "index.htm".
void CHelpWindow::ShowPage(const QString& page) { ShowUrl(QUrl::fromLocalFile(HelpPagePath(page))); }

void CHelpWindow::ShowUrl(const QUrl& url) {
  browser_->setSource(url);
  show();
  raise();
  activateWindow();
}
