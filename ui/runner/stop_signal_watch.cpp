#include "ui/runner/stop_signal_watch.h"

#include <QSocketNotifier>
#include <unistd.h>

#include "engine/session/session.h"
#include "platform/stop_signals.h"

namespace {
constexpr int kIdleCheckMs = 50;
}

StopSignalWatch::StopSignalWatch(std::function<bool()> busy, std::function<void(int)> quit, QObject* parent)
    : QObject(parent), busy_(std::move(busy)), quit_(std::move(quit)) {
  descriptor_ = platform::WatchStopSignals(session.runFlag);
  if (descriptor_ < 0) return;
  notifier_ = new QSocketNotifier(descriptor_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &StopSignalWatch::OnSignal);
  idleCheck_.setInterval(kIdleCheckMs);
  connect(&idleCheck_, &QTimer::timeout, this, &StopSignalWatch::QuitWhenIdle);
}

void StopSignalWatch::OnSignal() {
  char numbers[16];
  int arrived = 0;
  while (::read(descriptor_, numbers, sizeof numbers) > 0) {
    if (arrived == 0) arrived = numbers[0];
  }
  if (arrived != 0) signal_ = arrived;
  // The handler has cleared the run flag already; the operation sees it at
  // its next step. Quitting must wait until it has ended and written its
  // last file.
  if (!idleCheck_.isActive()) idleCheck_.start();
  QuitWhenIdle();
}

void StopSignalWatch::QuitWhenIdle() {
  if (busy_()) return;
  idleCheck_.stop();
  quitCode_ = 128 + signal_;
  quit_(quitCode_);
}
