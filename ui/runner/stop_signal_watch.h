#pragma once
// Ends the desktop application when the system asks it to (SIGTERM at a
// logout or from kill, SIGHUP, Ctrl-C in the terminal it was started from).
// The running operation is stopped as the Stop button stops it, without the
// question, and winds down first (an unfinished image is removed, the file
// being saved is ended); then quit is called with 128 plus the signal's
// number. No question is asked on the way out: no one may be there to answer.
#include <QObject>
#include <QTimer>
#include <functional>

class QSocketNotifier;

class StopSignalWatch : public QObject {
 public:
  // busy says whether an operation is still running; quit ends the program.
  StopSignalWatch(std::function<bool()> busy, std::function<void(int)> quit, QObject* parent = nullptr);
  // Whether the signals are watched (false when the system gave no pipe).
  bool Watching() const { return notifier_ != nullptr; }
  // The code quit was called with; 0 before then.
  int QuitCode() const { return quitCode_; }

 private:
  void OnSignal();
  void QuitWhenIdle();

  std::function<bool()> busy_;
  std::function<void(int)> quit_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer idleCheck_;
  int descriptor_ = -1;
  int signal_ = 0;
  int quitCode_ = 0;
};
