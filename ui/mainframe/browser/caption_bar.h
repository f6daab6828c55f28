#pragma once
// The 25-pixel caption bar above each browser pane: the application icon and
// the pane's name, and for the folder tree a button that hides the pane.
#include <QWidget>

class CaptionBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int CAPTION_HEIGHT = 25;
  CaptionBar(const QString& text, bool closable, QWidget* parent = nullptr);
  QString text() const;
  // The close button's tooltip ("Hide the folder list" until set).
  void SetCloseToolTip(const QString& text);

 signals:
  // Command 101 of the caption bar.
  void closeRequested();

 private:
  class QLabel* label_;
};
