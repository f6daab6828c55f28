// The frame's client area, status bar and "Process Log" pane.
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include "engine/session/session.h"
#include "frontend/browser_totals.h"
#include "frontend/status_text.h"
#include "ui/mainframe/main_frame.h"
#include "ui/mainframe/preview/preview_pane.h"
#include "ui/mainframe/process_list.h"
#include "ui/mainframe/settings.h"

namespace {

const QString kEmptyTotals = QStringLiteral("Total 0 Byte(s) in 0 File(s) in 0 Folder(s)");
const QString kClearedTotals = QStringLiteral("Total 0 Byte(s) in 0 Folder(s) in 0 File(s)");
const QString kPreviewSetting = QStringLiteral("View/PreviewPane");

}  // namespace

void CMainFrame::CreateClient() {
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("splitter"));
  folderTreeView_ = new CTXtndTreeView(splitter_);
  contentsListView_ = new CTXtndListView(splitter_);
  folderTreeView_->treeCtrl().SetListView(contentsListView_);
  contentsListView_->SetTreeCtrl(&folderTreeView_->treeCtrl());
  // The tooltips read the source to judge deleted files, never beside a worker.
  contentsListView_->listModel().SetSourceReadable([this] { return runner_ != nullptr && !runner_->IsRunning(); });
  previewPane_ = new CPreviewPane(splitter_);
  splitter_->addWidget(folderTreeView_);
  splitter_->addWidget(contentsListView_);
  splitter_->addWidget(previewPane_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setStretchFactor(2, 0);
  // The preview is wide enough for whole lines of bytes (at least eight a line).
  splitter_->setSizes({200, 420, 380});
  previewPane_->setVisible(AppSettings().value(kPreviewSetting, true).toBool());
  splitter_->setChildrenCollapsible(false);
  setCentralWidget(splitter_);
  connect(&folderTreeView_->treeCtrl(), &CTXtndTreeCtrl::updateTotals, this, &CMainFrame::UpdateTotals);
  // The caption bar's button hides the tree exactly like Folder Bar.
  connect(folderTreeView_, &CTXtndTreeView::hideRequested, this, &CMainFrame::ToggleFolderBar);
  ConnectPreview();
}

// The preview follows the contents list's current row. It reads the source
// like the tooltips do, never beside an operation, and judges the data the
// way the Recoverability column does.
void CMainFrame::ConnectPreview() {
  ContentsListModel& model = contentsListView_->listModel();
  previewPane_->SetSourceReadable([this] { return runner_ != nullptr && !runner_->IsRunning(); });
  previewPane_->SetJudge([&model](const NODE& node) { return model.Intactness(node); });
  connect(contentsListView_->listCtrl().selectionModel(), &QItemSelectionModel::currentChanged, this,
          &CMainFrame::PreviewCurrentItem);
  connect(&model, &QAbstractItemModel::modelReset, this, &CMainFrame::PreviewCurrentItem);
  connect(previewPane_, &CPreviewPane::closeRequested, this, &CMainFrame::TogglePreviewPane);
}

void CMainFrame::PreviewCurrentItem() {
  if (!previewPane_->isVisibleTo(splitter_)) {
    previewPane_->Clear();
    return;
  }
  const QModelIndex current = contentsListView_->listCtrl().selectionModel()->currentIndex();
  previewPane_->ShowItem(current.isValid() ? contentsListView_->listModel().NodeAt(current.row()) : nullptr);
}

void CMainFrame::TogglePreviewPane() {
  const bool show = !previewPane_->isVisibleTo(splitter_);
  previewPane_->setVisible(show);
  AppSettings().setValue(kPreviewSetting, show);
  PreviewCurrentItem();
  RefreshCommandStates();
}

void CMainFrame::OperationStateChanged() {
  // An operation reads the source on its own thread; the preview's reader
  // stops first and shows the item again afterwards.
  const bool running = runner_->IsRunning();
  if (running) {
    previewPane_->Halt();
  } else {
    PreviewCurrentItem();
  }
  // The progress window is not modal, so that this window's close button
  // still asks whether to stop: the rest of the window waits meanwhile.
  for (QWidget* part : {centralWidget(), static_cast<QWidget*>(menuBar()), static_cast<QWidget*>(toolBar_),
                        static_cast<QWidget*>(logPane_)}) {
    if (part != nullptr) part->setEnabled(!running);
  }
  RefreshCommandStates();
}

void CMainFrame::InstallBrowserHooks() {
  CTXtndTreeCtrl& tree = folderTreeView_->treeCtrl();
  if (!hooks_.folderTreeHasItems) hooks_.folderTreeHasItems = [&tree] { return tree.HasItems(); };
  if (!hooks_.rootCheckState) hooks_.rootCheckState = [&tree] { return tree.RootCheckState(); };
  if (!hooks_.rebuildFolderTree) hooks_.rebuildFolderTree = [&tree] { tree.Rebuild(); };
  if (!hooks_.clearResultViews) hooks_.clearResultViews = [&tree] { tree.Clear(); };
  if (!hooks_.gotoParentFolder) hooks_.gotoParentFolder = [](CMainFrame& frame) { frame.folderTree().GotoParent(); };
}

void CMainFrame::UpdateTotals(int pane) {
  if (pane == 1) {
    SetTotalsText(1, QString::fromStdString(TreeTotalsText()));
  } else if (pane == 2) {
    SetTotalsText(2, QString::fromStdString(SelectionTotalsText()));
  }
  RefreshCommandStates();
}

void CMainFrame::CreateStatusBar() {
  // A normal status-bar widget: a menu's prompt covers it for a moment only.
  saveHint_ = new QLabel(this);
  saveHint_->setObjectName(QStringLiteral("saveHint"));
  statusBar()->addWidget(saveHint_, 1);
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
  previewPane_->Clear();
  ForgetDataIntactCache();
  if (hooks_.clearResultViews) hooks_.clearResultViews();
  totals_[0]->setText(kClearedTotals);
  totals_[1]->clear();
  scanFoundNothing_ = false;
  RefreshCommandStates();
}

void CMainFrame::RebuildFolderTree() {
  previewPane_->Clear();
  ForgetDataIntactCache();
  if (hooks_.rebuildFolderTree) hooks_.rebuildFolderTree();
  // A signature search's tree always holds its "Raw Data" folder: files count.
  scanFoundNothing_ = session.itemRoot == nullptr || treeTotals.totalFileCount == 0;
  RefreshCommandStates();
}

QString CMainFrame::saveHintText() const { return saveHint_->text(); }

// Save All and Save Selected stay greyed until something is ticked: the
// status bar says so, and after a scan that found nothing, what to try next.
void CMainFrame::UpdateSaveHint() {
  QString hint;
  if (runner_->IsRunning()) {
    hint.clear();
  } else if (scanFoundNothing_) {
    hint = runner_->kind() == OP_FAST_FILE_SEARCH ? QStringLiteral("No deleted files were found.")
                                                  : QStringLiteral("No files of the chosen types were found.");
  } else if (FolderTreeHasItems() && hooks_.rootCheckState && hooks_.rootCheckState() == Qt::Unchecked) {
    hint = QStringLiteral("Tick the files and folders to save");
  }
  // The empty list itself says what to try next.
  const bool suggest = scanFoundNothing_ && !runner_->IsRunning() && runner_->kind() == OP_FAST_FILE_SEARCH;
  contentsListView_->SetEmptyText(
      suggest ? hint + QStringLiteral(" Format Recovery searches the whole volume for known file types.") : QString());
  if (hint == saveHint_->text()) return;
  saveHint_->setText(hint);
  // "Ready" and other passing messages would hide the hint.
  if (!hint.isEmpty()) statusBar()->clearMessage();
}

bool CMainFrame::FolderTreeHasItems() const {
  return hooks_.folderTreeHasItems();
}
