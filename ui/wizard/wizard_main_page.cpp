/*
 * Shows the four recovery options as check buttons beside a description list and stores the chosen
 * one in sheet().mode. On the first visit, initializePage queues OnLoadDrives, which fills
 * sheet().drives through the discovery service while the options are disabled. nextId then goes to
 * the image page for option 4 and to the drive page for the others.
 */
#include "ui/wizard/wizard_main_page.h"

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/mainframe/controls.h"
#include "ui/mainframe/icons.h"
#include "ui/wizard/wizard_descriptions.h"
#include "ui/wizard/wizard_sheet.h"

namespace {

// The icon of each recovery type, in kRecoveryTypeNames order.
constexpr const char* kOptionIcons[4] = {"find", "open-scan", "features", "image-file"};

constexpr DescriptionLine kLoading[] = {{false, ""}, {true, "Loading Drives..."}};

}  // namespace

CWizardMainPage::CWizardMainPage(CWizardSheet& sheet) : CWizardPageBase(sheet, true) {
  auto* row = new QHBoxLayout;
  auto* column = new QVBoxLayout;
  QFont bold = font();
  bold.setBold(true);
  // Modes run from 1 to 4 while the arrays are indexed from 0, hence mode - 1.
  for (int mode = 1; mode <= 4; ++mode) {
    const QString name = QString::fromUtf8(kRecoveryTypeNames[mode - 1]);
    auto* button = new QPushButton(AppIcon(kOptionIcons[mode - 1]), name, this);
    button->setCheckable(true);
    button->setFont(bold);
    button->setIconSize(QSize(32, 32));
    button->setMinimumSize(210, 52);
    button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 10px;"));
    connect(button, &QPushButton::clicked, this, [this, mode] { OnOption(mode); });
    options_[mode - 1] = button;
    column->addWidget(button);
  }
  column->addStretch(1);
  description_ = NewDescriptionList(this);
  row->addLayout(column);
  row->addWidget(description_, 1);
  body().addLayout(row);
}

void CWizardMainPage::initializePage() {
  sheet().setWindowTitle(kWizardTitle);
  ShowStartUpSetting();
  // Next is offered only when a mode was chosen already, as after coming Back.
  SetButtons(sheet().mode != 0 ? WIZB_NEXT : 0);
  if (!drivesLoaded_) {
    drivesLoaded_ = true;
    // Queued with a zero delay so the page shows before discovery blocks the event loop.
    QTimer::singleShot(0, this, &CWizardMainPage::OnLoadDrives);
  }
}

void CWizardMainPage::OnLoadDrives() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ShowDescription(*description_, QStringLiteral("Please wait..."), kLoading);
  for (QPushButton* button : options_) button->setEnabled(false);
  // Repaints at once so "Loading Drives..." is drawn before discovery runs.
  description_->repaint();
  if (sheet().services().discoverDrives) sheet().services().discoverDrives(sheet().drives);
  for (QPushButton* button : options_) button->setEnabled(true);
  ShowModeDescription(sheet().mode);
  QApplication::restoreOverrideCursor();
}

void CWizardMainPage::OnOption(int mode) {
  // Checks only the clicked button, so exactly one option shows as chosen.
  for (int other = 1; other <= 4; ++other) options_[other - 1]->setChecked(other == mode);
  SetCaption(options_[mode - 1]->text());
  sheet().mode = static_cast<std::uint8_t>(mode);
  ShowModeDescription(mode);
  SetButtons(WIZB_NEXT);
}

void CWizardMainPage::ShowModeDescription(int mode) { ::ShowModeDescription(*description_, mode); }

int CWizardMainPage::nextId() const { return sheet().mode == 4 ? PAGE_IMAGE : PAGE_DRIVES; }
