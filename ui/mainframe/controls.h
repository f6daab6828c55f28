#pragma once
// The small controls that several dialogs share: a label whose colour and
// font can be set piecemeal, and a list box of explanatory lines with
// header lines and bullets.
#include <QLabel>
#include <QListWidget>
#include <QStyledItemDelegate>

class CTXtndStatic : public QLabel {
  Q_OBJECT
 public:
  explicit CTXtndStatic(QWidget* parent = nullptr);
  void SetLabelText(const QString& text);
  void SetLabelTextColour(const QColor& colour);
  void SetLabelFont(const QFont& font);
  void SetLabelPointSize(int points);
  void SetLabelBold(bool bold);
};

// Lines that begin with "HDR" at the top of the box are drawn as headers
// (without those three letters); every other line is plain text, with an
// optional bullet icon. The box never shows a selection.
class CXtndListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit CXtndListBox(QWidget* parent = nullptr);
  void SetLineHeight(int height);
  void SetLineTextColour(const QColor& colour);
  void SetBackColour(const QColor& colour);
  void SetBulletSize(int height, int width);
  // bullet: an icon name of the resources; "" for none. The text keeps its
  // indentation either way.
  void AddLine(const QString& bullet, const QString& text);
  void InsertLine(int index, const QString& bullet, const QString& text);

  int lineHeight() const { return lineHeight_; }
  QSize bulletSize() const { return bulletSize_; }
  QColor lineTextColour() const { return textColour_; }
  // Whether the line at row is drawn as a header.
  bool IsHeaderLine(int row) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  friend class XtndLineDelegate;
  int lineHeight_ = 18;
  QSize bulletSize_{16, 16};
  QColor textColour_;
};
