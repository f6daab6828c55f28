/*
 * Builds the progress dialog once and reuses it for each operation. Each run starts in exec, which
 * resets every counter and text, starts the one-second timer and the animation, and then blocks
 * until CloseProgress calls done(-1). It blocks either as a modal dialog or in its own event loop.
 * While it runs, SetProgress, SetPhase and SetImagingStatus feed the labels, and each timer tick
 * advances the elapsed time and recomputes the rate and time left from the latest figures. Stop
 * and the close box both go to OnStop. OnStop holds the worker through the pause and resume
 * callbacks while the question is open, and clears the session's run flag when the user answers
 * Yes.
 */
#include "ui/runner/thread_controller_dialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/imaging/image_space.h"
#include "engine/imaging/map_format.h"
#include "engine/imaging/rescue_progress.h"
#include "engine/session/session.h"
#include "ui/runner/busy_animation.h"
#include "ui/mainframe/controls.h"
#include "ui/mainframe/icons.h"
#include "ui/mainframe/message_box_service.h"
#include "ui/mainframe/text_fit.h"

namespace {

const QColor kLabelColour(9, 11, 105);

// The label is given the dialog as parent, so it is deleted with the dialog; callers only place it
// in a layout.
CTXtndStatic* BoldLabel(const QString& text, QWidget* parent) {
  auto* label = new CTXtndStatic(parent);
  label->SetLabelText(text);
  label->SetLabelBold(true);
  label->SetLabelTextColour(kLabelColour);
  return label;
}

}  // namespace

CThreadControllerDialog::CThreadControllerDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CThreadControllerDialog"));
  setWindowTitle(QStringLiteral("Task Progress"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  BuildLayout();
  // The timer is connected once here; exec, CloseProgress and OnStop only start and stop it.
  connect(&timer_, &QTimer::timeout, this, &CThreadControllerDialog::OnTimer);
  connect(stop_, &QPushButton::clicked, this, &CThreadControllerDialog::OnStop);
}

void CThreadControllerDialog::BuildLayout() {
  banner_ = new QLabel(this);
  banner_->setPixmap(AppPicture("banner", QSize(480, 64)));
  banner_->setFixedSize(480, 64);
  message_ = new CTXtndStatic(this);
  message_->setObjectName(QStringLiteral("message"));
  subject_ = new QLabel(this);
  subject_->setObjectName(QStringLiteral("subject"));
  subject_->setTextFormat(Qt::PlainText);
  subject_->setWordWrap(true);
  phase_ = new QLabel(this);
  phase_->setObjectName(QStringLiteral("phase"));
  bar_ = new QProgressBar(this);
  // 0 to kBarSteps, so 1000 steps make one step a tenth of a percent.
  bar_->setRange(0, kBarSteps);
  bar_->setTextVisible(false);
  percentage_ = new QLabel(QStringLiteral("0%"), this);
  percentage_->setObjectName(QStringLiteral("percentage"));
  percentage_->setMinimumWidth(48);
  rate_ = new QLabel(this);
  rate_->setObjectName(QStringLiteral("rate"));
  timeLeft_ = new CTXtndStatic(this);
  timeLeft_->setObjectName(QStringLiteral("timeLeft"));
  imaging_ = new QLabel(this);
  imaging_->setObjectName(QStringLiteral("imaging"));
  imaging_->setTextFormat(Qt::PlainText);
  imaging_->hide();
  elapsed_ = new CTXtndStatic(this);
  elapsed_->setObjectName(QStringLiteral("elapsed"));
  animation_ = new CBusyAnimation(this);
  stop_ = new QPushButton(AppIcon("stop"), QStringLiteral("&Stop"), this);
  stop_->setObjectName(QStringLiteral("stopButton"));
  stop_->setIconSize(QSize(16, 16));
  stop_->setMinimumWidth(96);
  stop_->setAutoDefault(false);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(6);
  grid->addWidget(BoldLabel(QStringLiteral("Status"), this), 0, 0, Qt::AlignTop);
  grid->addWidget(subject_, 0, 1, 1, 2);
  grid->addWidget(phase_, 1, 1, 1, 2);
  grid->addWidget(BoldLabel(QStringLiteral("Progress"), this), 2, 0);
  grid->addWidget(bar_, 2, 1);
  grid->addWidget(percentage_, 2, 2);
  grid->addWidget(rate_, 3, 1, 1, 2);
  grid->addWidget(imaging_, 4, 1, 1, 2);
  grid->addWidget(BoldLabel(QStringLiteral("Elapsed Time"), this), 5, 0);
  grid->addWidget(elapsed_, 5, 1, 1, 2);
  grid->addWidget(BoldLabel(QStringLiteral("Time Left"), this), 6, 0);
  grid->addWidget(timeLeft_, 6, 1, 1, 2);
  grid->setColumnStretch(1, 1);

  auto* body = new QHBoxLayout;
  body->addWidget(animation_, 0, Qt::AlignTop);
  body->addSpacing(8);
  auto* texts = new QVBoxLayout;
  texts->addWidget(message_);
  texts->addSpacing(6);
  texts->addLayout(grid);
  body->addLayout(texts, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(stop_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 12);
  layout->addWidget(banner_);
  auto* inner = new QVBoxLayout;
  inner->setContentsMargins(16, 8, 16, 0);
  inner->addLayout(body);
  inner->addSpacing(8);
  inner->addLayout(buttons);
  layout->addLayout(inner);
  // Matches the banner's 480-pixel width, so the layout never grows sideways.
  setFixedWidth(480);
}

void CThreadControllerDialog::SetTexts(const QString& message, const QString& subject) {
  messageText_ = message;
  subjectText_ = subject;
}

void CThreadControllerDialog::SetWorkerControl(std::function<void()> pause, std::function<void()> resume) {
  pauseWorker_ = std::move(pause);
  resumeWorker_ = std::move(resume);
}

void CThreadControllerDialog::SetProgressUnit(ProgressUnit unit, std::uint32_t bytesPerSector) {
  unit_ = unit;
  // A zero sector size is replaced by 512.
  bytesPerSector_ = bytesPerSector != 0 ? bytesPerSector : 512;
}

int CThreadControllerDialog::exec() {
  elapsed_->SetLabelText(QStringLiteral("00:00:00"));
  message_->SetLabelText(messageText_);
  subject_->setText(subjectText_);
  phase_->clear();
  rate_->setText(QStringLiteral(" "));
  timeLeft_->SetLabelText(QString::fromStdString(TimeLeftText(std::nullopt)));
  imaging_->clear();
  imaging_->hide();
  imagingReports_ = false;
  bar_->setValue(0);
  percentage_->setText(QStringLiteral("0%"));
  seconds_ = minutes_ = hours_ = 0;
  ticks_ = 0;
  done_ = total_ = 0;
  estimate_.Restart();
  // -1 never equals an unsigned percentage, so the first SetProgress of a run always writes the
  // text, even for 0%.
  lastPercentage_ = -1;
  adjustSize();
  // A subject with a long path has no blank to wrap at: it is broken to the
  // width the layout gives it, so the fixed-width dialog never cuts it off.
  layout()->activate();
  // At least 200 pixels, in case the label has not been given its width yet.
  subject_->setText(BreakToWidth(subjectText_, subject_->fontMetrics(), std::max(subject_->width(), 200)));
  adjustSize();
  timer_.start(1000);
  animation_->Play();
  if (!withoutModality_) return QDialog::exec();
  setWindowModality(Qt::NonModal);
  // The result stays 0 unless done(-1) from CloseProgress sets it before the loop ends.
  setResult(0);
  QEventLoop loop;
  // Disconnected after the loop, so a later finished signal does not reach a loop that no longer
  // exists.
  const QMetaObject::Connection ended = connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
  show();
  raise();
  activateWindow();
  // If the window is not visible, the loop is skipped and exec returns at once.
  if (isVisible()) loop.exec(QEventLoop::DialogExec);
  disconnect(ended);
  return result();
}

// done_ and total_ are kept for UpdateRateLine, which reads them once a second.
void CThreadControllerDialog::SetProgress(std::uint64_t done, std::uint64_t total) {
  done_ = done;
  total_ = total;
  ShowBar(done, total);
  const std::uint32_t percentage = ProgressPercentage(done, total);
  // An unchanged whole percentage leaves the label alone, so frequent updates cost no repaint of
  // it.
  if (percentage == lastPercentage_) return;
  lastPercentage_ = percentage;
  percentage_->setText(QString::asprintf("%-u%%", percentage));
}

// The bar moves in tenths of a percent and shows a sliver from the first
// unit done, so a long operation is seen to move before its first percent.
void CThreadControllerDialog::ShowBar(std::uint64_t done, std::uint64_t total) {
  int steps = 0;
  if (total != 0 && done != 0) {
    // The 128-bit product cannot overflow for byte counts. For example, done 1 of total 100000
    // scales to 0 and is raised to 20. Done 500 of 1000 gives 500. Done past total is capped at
    // 1000.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(done) * kBarSteps / total;
    steps = static_cast<int>(std::min<unsigned __int128>(scaled, kBarSteps));
    steps = std::max(steps, kBarFirstStep);
  }
  if (steps != bar_->value()) bar_->setValue(steps);
}

void CThreadControllerDialog::SetPhase(int phase, int phases) {
  phase_->setText(QString::fromStdString(PhaseText(phase, phases)));
  // A new phase starts a fresh estimate. With total_ zeroed, UpdateRateLine skips its work until
  // the phase reports progress.
  estimate_.Restart();
  done_ = total_ = 0;
  rate_->setText(QStringLiteral(" "));
  timeLeft_->SetLabelText(QString::fromStdString(TimeLeftText(std::nullopt)));
}

void CThreadControllerDialog::SetImagingStatus(const RESCUEPROGRESS& progress) {
  // The imaging line appears and the dialog resizes only on the first report of a run; exec hides
  // it again.
  if (!imagingReports_) {
    imagingReports_ = true;
    imaging_->show();
    adjustSize();
  }
  imaging_->setText(QStringLiteral("Rescued: %1    Unreadable: %2 in %3 areas\n%4")
                        .arg(QString::fromStdString(DescribeBytes(progress.rescued)),
                             QString::fromStdString(DescribeBytes(progress.FailedBytes())))
                        .arg(progress.failedAreas)
                        .arg(QString::fromStdString(DescribePhase(progress.phase, progress.pass))));
  rate_->setText(QStringLiteral("Rate: %1/s").arg(QString::fromStdString(DescribeBytes(static_cast<std::uint64_t>(progress.readRate)))));
  timeLeft_->SetLabelText(QString::fromStdString(TimeLeftText(progress.secondsLeft)));
}

void CThreadControllerDialog::CloseProgress() {
  timer_.stop();
  animation_->Stop();
  // Ends whichever loop exec is in, so exec returns -1.
  done(-1);
}

void CThreadControllerDialog::OnTimer() {
  // ticks_ never wraps back with the clock fields. hours_ is 8-bit and wraps after 255. For
  // example, 00:59:59 plus one tick becomes 01:00:00.
  ++ticks_;
  if (++seconds_ == 60) {
    seconds_ = 0;
    if (++minutes_ == 60) {
      minutes_ = 0;
      ++hours_;
    }
  }
  elapsed_->SetLabelText(QString::asprintf("%02u:%02u:%02u", unsigned{hours_}, unsigned{minutes_}, unsigned{seconds_}));
  UpdateRateLine();
}

void CThreadControllerDialog::UpdateRateLine() {
  if (imagingReports_) return;  // the imaging tells its own rate and time left
  // Nothing to estimate yet, as after exec or SetPhase before any progress arrives.
  if (total_ == 0) return;
  estimate_.Tick(done_, total_);
  if (const std::optional<double> perSecond = estimate_.Rate()) {
    rate_->setText(QString::fromStdString(RateText(*perSecond, unit_, bytesPerSector_)));
  }
  const std::optional<double> left = estimate_.SecondsLeft();
  if (!left) return;
  timeLeft_->SetLabelText(QString::fromStdString(TimeLeftText(left)));
}

void CThreadControllerDialog::OnStop() {
  // The worker is held first, so it stops at its gate and sends nothing while the question is
  // open.
  if (pauseWorker_) pauseWorker_();
  animation_->Stop();
  // Stopped so that the time the question stays open is not counted as elapsed time.
  timer_.stop();
  bool resume = true;
  // The question is asked only while the run flag is 1. Once it is cleared, pressing Stop again
  // just restarts the timer and animation if the window is still up.
  if (session.runFlag.load() == 1) {
    const BoxAnswer answer = MessageBoxes().Show(this, QStringLiteral("Do you want to stop the process?"),
                                                 QStringLiteral("Confirm"), frontend::MessageIcon::Question,
                                                 BoxButtons::YesNo);
    if (answer == BoxAnswer::Yes) {
      // Clearing the flag is the stop itself. Timer and animation stay stopped while the worker
      // winds down.
      session.runFlag.store(0);
      resume = false;
    }
  }
  // The operation may have ended while the question was open.
  if (resume && isVisible()) {
    animation_->Play();
    timer_.start(1000);
  }
  // Resumed on every path, including Yes, because the worker must pass the gate to see the cleared
  // flag and end.
  if (resumeWorker_) resumeWorker_();
}

// The close box and Alt+F4 ask, as Stop does; the window stays until the
// operation has ended.
void CThreadControllerDialog::closeEvent(QCloseEvent* event) {
  // Ignored so the close box never closes the window; only CloseProgress does.
  event->ignore();
  if (isVisible()) OnStop();
}

QString CThreadControllerDialog::elapsedText() const { return elapsed_->text(); }
QString CThreadControllerDialog::percentageText() const { return percentage_->text(); }
QString CThreadControllerDialog::phaseText() const { return phase_->text(); }
QString CThreadControllerDialog::rateText() const { return rate_->text(); }
QString CThreadControllerDialog::timeLeftText() const { return timeLeft_->text(); }
// Steps are turned into whole percent by integer division, so 995 steps read as 99.
int CThreadControllerDialog::barValue() const { return bar_->value() * 100 / kBarSteps; }
QString CThreadControllerDialog::imagingText() const { return imaging_->text(); }
bool CThreadControllerDialog::isAnimationPlaying() const { return animation_->isPlaying(); }
