#pragma once
// CPreviewPane: what the item selected in the contents list holds, shown
// before it is saved: a picture scaled to fit, text, or its first bytes, with
// whether its data is intact and how much of it could not be read. The bytes
// come from the same reading the save does, on the loader's thread.
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "engine/volume/file_system.h"
#include "engine/volume/node.h"
#include "ui/mainframe/preview/preview_loader.h"

class CaptionBar;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;

// A picture drawn scaled down to fit the widget, never enlarged.
class CPreviewPicture : public QWidget {
  Q_OBJECT
 public:
  explicit CPreviewPicture(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetPicture(const QImage& picture);
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage picture_;
  QPixmap scaled_;  // picture_ at the current size
};

class CPreviewPane : public QWidget {
  Q_OBJECT
 public:
  explicit CPreviewPane(QWidget* parent = nullptr);

  // Whether the source may be read now; without it nothing is read.
  void SetSourceReadable(std::function<bool()> readable) { sourceReadable_ = std::move(readable); }
  // The judgement of an item's data, the one the contents list shows.
  void SetJudge(std::function<DataIntactness(const NODE&)> judge) { judge_ = std::move(judge); }

  // Shows node, or nothing for null. The node is read at once; the pane keeps
  // no pointer into the tree afterwards.
  void ShowItem(const NODE* node);
  // Cancels the reading and waits for the reader to stop (an operation is
  // about to read the source); what is shown stays.
  void Halt();
  // Shows nothing and reads nothing more (the tree is about to change).
  void Clear() { ShowItem(nullptr); }

  CaptionBar& captionBar() { return *caption_; }
  PreviewKind shownKind() const { return shownKind_; }
  const QImage& picture() const;
  QString shownText() const;
  QString titleText() const;
  QString stateText() const;
  QString noteText() const;
  // Whether a read is waiting or in progress.
  bool Loading() const { return loader_.Busy() || pending_ != 0; }
  // Bytes on each line of the hex view: 16 when the pane is wide enough,
  // fewer so that every line is seen whole.
  int hexBytesPerLine() const { return hexBytesPerLine_; }

 signals:
  void closeRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowHex();
  int HexBytesPerLineThatFit() const;
  void Loaded(const PREVIEWRESULT& result);
  void ShowMessage(const QString& text);
  void ShowText(const QString& text, bool fixedFont);
  QString StateLine(std::uint64_t unreadBytes) const;

  PreviewLoader loader_;
  CaptionBar* caption_;
  QLabel* title_;
  QLabel* state_;
  QLabel* note_;
  QStackedWidget* stack_;
  QLabel* message_;
  CPreviewPicture* picture_;
  QPlainTextEdit* text_;
  std::function<bool()> sourceReadable_;
  std::function<DataIntactness(const NODE&)> judge_;
  std::uint64_t pending_ = 0;  // the request whose result is awaited; 0 for none
  std::uint64_t itemSize_ = 0;
  DataIntactness intactness_ = DATA_NOT_JUDGED;
  PreviewKind shownKind_ = PreviewKind::None;
  QByteArray hexBytes_;  // what the hex view shows
  int hexBytesPerLine_ = 16;
};

// "1,234 bytes", "64 KiB", "1.2 MiB".
QString PreviewSizeText(std::uint64_t bytes);
