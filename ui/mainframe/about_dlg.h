#pragma once
// CAboutDlg: a borderless picture with scrolling credits and a Close button;
// dragging the picture moves the window.
#include <QDialog>
#include <QImage>
#include <QTimer>

// The credits: lines separated by line feeds; a line starting with a tab is a
// title, one starting with a carriage return a heading, others plain. The
// text is rendered once and scrolls up by one pixel every 40 ms.
class CTXtndAboutCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit CTXtndAboutCtrl(const QString& credits, QWidget* parent = nullptr);
  int position() const { return position_; }
  // One timer tick: move the text up a pixel, wrapping back below.
  void Tick();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void RenderText(const QString& credits);
  QImage textImage_;
  QImage work_;
  int position_ = 0;
  QTimer timer_;
};

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  static QString CreditsText();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QPoint dragOffset_;
  bool dragging_ = false;
};
