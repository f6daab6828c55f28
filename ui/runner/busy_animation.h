#pragma once
// The progress dialog's animation: a disk platter under a read head that
// sweeps across it, drawn by the program itself.
#include <QTimer>
#include <QWidget>

class CBusyAnimation : public QWidget {
  Q_OBJECT
 public:
  explicit CBusyAnimation(QWidget* parent = nullptr);
  void Play();
  void Stop();
  bool isPlaying() const { return timer_.isActive(); }
  QSize sizeHint() const override { return {72, 72}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer timer_;
  int frame_ = 0;
};
