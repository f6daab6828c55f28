// The frame's client area, status bar and "Process Log" pane.
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/mainframe/icons.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/process_list.h"

namespace {

const QString kEmptyTotals = QStringLiteral("Total 0 Byte(s) in 0 File(s) in 0 Folder(s)");
const QString kClearedTotals = QStringLiteral("Total 0 Byte(s) in 0 Folder(s) in 0 File(s)");

// A view under a caption bar with an icon, as the folder tree and the
// contents list are shown.
QWidget* Captioned(const QString& caption, const char* icon, QWidget* view, QWidget* parent) {
  auto* pane = new QWidget(parent);
  auto* bar = new QWidget(pane);
  bar->setObjectName(QStringLiteral("captionBar"));
  bar->setAutoFillBackground(true);
  // Roles, not colours, so the bar follows every theme.
  bar->setBackgroundRole(QPalette::Highlight);
  bar->setForegroundRole(QPalette::HighlightedText);
  auto* picture = new QLabel(bar);
  picture->setPixmap(AppIcon(icon).pixmap(16, 16));
  auto* text = new QLabel(caption, bar);
  text->setForegroundRole(QPalette::HighlightedText);
  QFont bold = text->font();
  bold.setBold(true);
  text->setFont(bold);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(6, 3, 6, 3);
  barLayout->addWidget(picture);
  barLayout->addWidget(text, 1);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(view, 1);
  return pane;
}

}  // namespace

void CMainFrame::CreateClient() {
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("splitter"));
  folderTree_ = new QTreeView;
  folderTree_->setObjectName(QStringLiteral("folderTree"));
  folderTree_->setModel(new QStandardItemModel(folderTree_));
  folderTree_->header()->hide();
  contentsList_ = new QListView;
  contentsList_->setObjectName(QStringLiteral("contentsList"));
  contentsList_->setModel(new QStandardItemModel(contentsList_));
  splitter_->addWidget(Captioned(QStringLiteral("Folder List"), "folder", folderTree_, splitter_));
  splitter_->addWidget(Captioned(QStringLiteral("Contents List"), "view-details", contentsList_, splitter_));
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({260, 760});
  splitter_->setChildrenCollapsible(false);
  setCentralWidget(splitter_);
}

void CMainFrame::CreateStatusBar() {
  for (int pane = 0; pane < 2; ++pane) {
    totals_[pane] = new QLabel(this);
    totals_[pane]->setObjectName(QStringLiteral("totalsPane%1").arg(pane + 1));
    totals_[pane]->setFixedWidth(310);
    totals_[pane]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    totals_[pane]->setContentsMargins(4, 0, 4, 0);
    statusBar()->addPermanentWidget(totals_[pane]);
  }
  totals_[0]->setText(kEmptyTotals);
  statusBar()->showMessage(QStringLiteral("Ready"));
}

void CMainFrame::CreateLogPane() {
  logPane_ = new QDockWidget(QStringLiteral("Process Log"), this);
  logPane_->setObjectName(QStringLiteral("processLogPane"));
  // The log is always docked at the bottom; it can be hidden but not floated.
  logPane_->setFeatures(QDockWidget::DockWidgetClosable);
  logPane_->setAllowedAreas(Qt::BottomDockWidgetArea);
  processList_ = new CQVProcessList(logPane_);
  logPane_->setWidget(processList_);
  addDockWidget(Qt::BottomDockWidgetArea, logPane_);
  resizeDocks({logPane_}, {170}, Qt::Vertical);
  connect(processList_, &CQVProcessList::rowsChanged, this, &CMainFrame::RefreshCommandStates);
  connect(logPane_, &QDockWidget::visibilityChanged, this, &CMainFrame::RefreshCommandStates);
}

QString CMainFrame::totalsText(int pane) const {
  return pane == 1 || pane == 2 ? totals_[pane - 1]->text() : QString();
}

void CMainFrame::SetTotalsText(int pane, const QString& text) {
  if (pane == 1 || pane == 2) totals_[pane - 1]->setText(text);
}

void CMainFrame::ClearResultViews() {
  if (hooks_.clearResultViews) hooks_.clearResultViews();
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(folderTree_), static_cast<QAbstractItemView*>(contentsList_)}) {
    if (auto* model = qobject_cast<QStandardItemModel*>(view->model())) model->clear();
  }
  totals_[0]->setText(kClearedTotals);
  totals_[1]->clear();
  RefreshCommandStates();
}

void CMainFrame::RebuildFolderTree() {
  if (hooks_.rebuildFolderTree) hooks_.rebuildFolderTree();
  RefreshCommandStates();
}

bool CMainFrame::FolderTreeHasItems() const {
  return hooks_.folderTreeHasItems ? hooks_.folderTreeHasItems() : folderTree_->model()->rowCount() > 0;
}
