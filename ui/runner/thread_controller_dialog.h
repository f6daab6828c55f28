#pragma once
// CThreadControllerDialog: the dialog shown while an operation runs on the
// worker thread (the main window waits for it, see CMainFrame). It shows what is done, the phase, a progress bar with a
// whole-number percentage, the rate and the time left, the elapsed time and
// an animation; Stop is the only way to end an operation early.
#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "frontend/progress_texts.h"
#include "frontend/time_left_estimate.h"

struct RESCUEPROGRESS;
class CBusyAnimation;
class CTXtndStatic;
class QLabel;
class QProgressBar;
class QPushButton;

class CThreadControllerDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CThreadControllerDialog(QWidget* parent = nullptr);

  // The progress message and the subject line of the next run.
  void SetTexts(const QString& message, const QString& subject);
  // How to hold and release the worker while the Stop question is open.
  void SetWorkerControl(std::function<void()> pause, std::function<void()> resume);
  void SetProgressUnit(ProgressUnit unit, std::uint32_t bytesPerSector);

  // Runs one operation's dialog: every counter starts from zero.
  int exec() override;
  // Shown without modality: the main window's close button then still
  // reaches the main window (which asks whether to stop); the main window
  // takes no other input meanwhile by itself.
  void SetWithoutModality(bool without) { withoutModality_ = without; }
  void SetProgress(std::uint64_t done, std::uint64_t total);  // WM_SET_PROGRESS
  void SetPhase(int phase, int phases);                        // WM_SET_PHASE
  // WM_IMAGING_STATUS: what the imaging rescued and could not read, its pass,
  // and its own read rate and time left in place of the counted ones.
  void SetImagingStatus(const RESCUEPROGRESS& progress);
  void CloseProgress();                                        // WM_CLOSE_PROGRESS
  void OnTimer();  // one second of elapsed time
  void OnStop();

  // Escape does nothing while an operation runs.
  void reject() override {}

  QString elapsedText() const;
  QString percentageText() const;
  QString phaseText() const;
  QString rateText() const;
  QString timeLeftText() const;
  QString imagingText() const;
  // How full the bar is drawn, in whole percent.
  int barValue() const;
  bool isTimerRunning() const { return timer_.isActive(); }
  bool isAnimationPlaying() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildLayout();
  void UpdateRateLine();
  void ShowBar(std::uint64_t done, std::uint64_t total);

  QLabel* banner_ = nullptr;
  CTXtndStatic* message_ = nullptr;
  QLabel* subject_ = nullptr;
  QLabel* phase_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* percentage_ = nullptr;
  QLabel* rate_ = nullptr;
  CTXtndStatic* timeLeft_ = nullptr;
  QLabel* imaging_ = nullptr;  // shown only while an imaging reports
  CTXtndStatic* elapsed_ = nullptr;
  CBusyAnimation* animation_ = nullptr;
  QPushButton* stop_ = nullptr;
  QTimer timer_;

  QString messageText_, subjectText_;
  std::function<void()> pauseWorker_, resumeWorker_;
  std::int64_t lastPercentage_ = -1;
  std::uint8_t seconds_ = 0, minutes_ = 0, hours_ = 0;  // hours wrap after 255
  std::uint32_t ticks_ = 0;                             // active seconds of this run
  std::uint64_t done_ = 0, total_ = 0;
  TimeLeftEstimate estimate_;
  ProgressUnit unit_ = ProgressUnit::Items;
  bool imagingReports_ = false;
  bool withoutModality_ = false;
  std::uint32_t bytesPerSector_ = 512;
};

// Steps of the progress bar: tenths of a percent, so it moves between whole percentages.
inline constexpr int kBarSteps = 1000;
// The least the bar shows once anything is done, so the first percent is seen.
inline constexpr int kBarFirstStep = 20;
