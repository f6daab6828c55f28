/*
 * Reads tips from a UTF-8 text file and shows them one at a time in a dialog, starting from the
 * tip after the one shown last time. The tip position and the start-up checkbox are kept in the
 * application settings.
 */
#include "ui/mainframe/tip_dlg.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "ui/mainframe/icons.h"
#include "ui/mainframe/settings.h"

namespace {
const QString kStartUpKey = QStringLiteral("Tips/StartUp");
const QString kIndexKey = QStringLiteral("Tips/Index");
}  // namespace

QStringList CTipDlg::ReadTips(const QString& path) {
  QFile file(path);
  QStringList tips;
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return tips;
  // In Text mode CR LF arrives as LF, and trimmed also drops any stray carriage return and
  // indentation.
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    const QString tip = line.trimmed();
    if (!tip.isEmpty() && !tip.startsWith(QLatin1Char('#'))) tips << tip;
  }
  return tips;
}

bool CTipDlg::ShowTipsAtStartUp() { return AppSettings().value(kStartUpKey, true).toBool(); }

CTipDlg::CTipDlg(const QStringList& tips, QWidget* parent) : QDialog(parent), tips_(tips) {
  setObjectName(QStringLiteral("CTipDlg"));
  setWindowTitle(QStringLiteral("Tip of the Day"));
  auto* bulb = new QLabel(this);
  bulb->setPixmap(AppIcon("tip").pixmap(48, 48));
  bulb->setAlignment(Qt::AlignTop);
  auto* heading = new QLabel(QStringLiteral("Did you know..."), this);
  QFont headingFont = heading->font();
  headingFont.setPointSize(headingFont.pointSize() + 4);
  headingFont.setBold(true);
  heading->setFont(headingFont);
  tip_ = new QLabel(this);
  tip_->setObjectName(QStringLiteral("tipText"));
  tip_->setWordWrap(true);
  tip_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  tip_->setMinimumSize(360, 96);
  startUp_ = new QCheckBox(QStringLiteral("&Show tips at start-up"), this);
  startUp_->setChecked(ShowTipsAtStartUp());
  auto* next = new QPushButton(QStringLiteral("&Next Tip"), this);
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  close->setDefault(true);
  connect(next, &QPushButton::clicked, this, &CTipDlg::NextTip);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // Store is tied to finished, so Close, Escape and the title-bar button all save the index and
  // the checkbox.
  connect(this, &QDialog::finished, this, &CTipDlg::Store);

  auto* text = new QVBoxLayout;
  text->addWidget(heading);
  text->addWidget(tip_, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(bulb);
  top->addSpacing(12);
  top->addLayout(text, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(startUp_);
  bottom->addStretch(1);
  bottom->addWidget(next);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);

  // -1 means no tip has been shown yet. A stored index outside the current list resets to -1, so
  // NextTip starts at tip 0; for example, a stored 4 with 3 tips becomes -1 and then 0.
  index_ = AppSettings().value(kIndexKey, -1).toInt();
  if (index_ < -1 || index_ >= tips_.size()) index_ = -1;
  NextTip();
}

void CTipDlg::NextTip() {
  // With no tips the label stays empty and the index keeps its value.
  if (tips_.isEmpty()) return;
  // Wraps around: with 3 tips, index 2 goes to 0, and -1 goes to 0.
  index_ = (index_ + 1) % tips_.size();
  tip_->setText(tips_.at(index_));
}

QString CTipDlg::currentTip() const { return tip_->text(); }

bool CTipDlg::showAtStartUp() const { return startUp_->isChecked(); }

void CTipDlg::Store() {
  QSettings& settings = AppSettings();
  settings.setValue(kStartUpKey, startUp_->isChecked());
  settings.setValue(kIndexKey, index_);
}
