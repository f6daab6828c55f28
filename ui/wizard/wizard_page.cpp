/*
 * Builds the frame every wizard page shares, plus the wizard's styled description lists. The base
 * page constructor stacks a banner, a caption bar, a body layout that derived pages fill through
 * body(), and a bottom row holding an icon, a link and the run-on-startup check box. That check
 * box writes into the sheet only when the page asks for it at construction. Pages post wizard
 * button flags through SetButtons, and QWizard reads them back through isComplete.
 */
#include "ui/wizard/wizard_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/mainframe/controls.h"
#include "ui/mainframe/icons.h"
#include "ui/wizard/wizard_sheet.h"

namespace {

// The vendor's web address the hyperlink shows and opens.
const QString kVendorAddress = QStringLiteral("https://www.quorvel.com");

// The 30 px left padding keeps the caption text clear of the 16 px icon placed at x 8. In a 28 px
// bar, y 6 centres the icon, since (28 - 16) / 2 = 6.
QLabel* NewCaptionBar(QWidget* parent) {
  auto* bar = new QLabel(parent);
  bar->setObjectName(QStringLiteral("captionBar"));
  bar->setFixedHeight(28);
  bar->setStyleSheet(QStringLiteral("QLabel#captionBar { background: palette(mid); color: palette(base);"
                                    " border: 1px solid palette(button); padding-left: 30px;"
                                    " font-weight: bold; }"));
  auto* icon = new QLabel(bar);
  icon->setPixmap(AppIcon("retrova").pixmap(16, 16));
  icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
  icon->move(8, 6);
  return bar;
}

QWidget* NewBottomRow(QWidget* parent, QCheckBox*& startUpBox) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* icon = new QLabel(row);
  icon->setPixmap(AppIcon("retrova").pixmap(15, 15));
  auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(kVendorAddress), row);
  link->setObjectName(QStringLiteral("hyperlink"));
  link->setOpenExternalLinks(true);
  // startUpBox is an out reference, so the page's startUpBox_ is set here, before the constructor
  // connects its toggled signal.
  startUpBox = new QCheckBox(QStringLiteral("&Run wizard on startup"), row);
  layout->addWidget(icon);
  layout->addWidget(link);
  layout->addStretch(1);
  layout->addWidget(startUpBox);
  return row;
}

}  // namespace

CWizardPageBase::CWizardPageBase(CWizardSheet& sheet, bool storesStartUp) : sheet_(sheet) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The banner stretched across the header strip above the caption bar.
  auto* banner = new QLabel(this);
  banner->setObjectName(QStringLiteral("banner"));
  banner->setPixmap(AppPicture("banner", QSize(720, 60)));
  banner->setScaledContents(true);
  banner->setFixedHeight(60);
  // Stretched to whatever width the sheet has: its picture's own width must
  // not widen the sheet (it grew by the page margins from the second page on).
  banner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  layout->addWidget(banner);
  caption_ = NewCaptionBar(this);
  caption_->setText(QStringLiteral("Select appropriate Option"));
  layout->addWidget(caption_);
  body_ = new QVBoxLayout;
  body_->setContentsMargins(12, 4, 12, 4);
  // Stretch 1 gives the body all spare height, so the banner, caption bar and bottom row keep
  // their own sizes.
  layout->addLayout(body_, 1);
  layout->addWidget(NewBottomRow(this, startUpBox_));
  // The image page shows the setting but leaves it as it is.
  if (storesStartUp) {
    // The sheet holds the setting as 0 or 1, the form its destructor writes back to the settings.
    connect(startUpBox_, &QCheckBox::toggled, this, [this](bool on) { sheet_.runOnStartUp = on ? 1 : 0; });
  }
}

void CWizardPageBase::SetButtons(int flags) {
  buttons_ = flags;
  // QWizard re-reads isComplete on this signal. For example, 5 (Back | Finish) gives 5 & 6 = 4 and
  // enables Finish, while 9 (Back | Finish disabled) gives 9 & 6 = 0 and leaves it disabled.
  emit completeChanged();
}

void CWizardPageBase::SetCaption(const QString& text) { caption_->setText(text); }
QString CWizardPageBase::captionText() const { return caption_->text(); }

void CWizardPageBase::ShowStartUpSetting() {
  // Blocking toggled keeps this programmatic change from running the constructor's lambda, which
  // would write the same value back to the sheet.
  const QSignalBlocker quiet(startUpBox_);
  startUpBox_->setChecked(sheet_.runOnStartUp != 0);
}

CXtndListBox* NewDescriptionList(QWidget* parent) {
  auto* list = new CXtndListBox(parent);
  list->setFrameShape(QFrame::StyledPanel);
  return list;
}

void ShowDescription(CXtndListBox& list, const QString& header, const DescriptionLine* lines, int count,
                     int lineHeight) {
  list.clear();
  list.SetLineHeight(lineHeight);
  list.SetLineTextColour(QColor(30, 30, 30));
  list.SetBackColour(QColor(240, 240, 240));
  // The list is emptied first, so repeated calls replace the text rather than append to it. The
  // header goes on top with no icon and its text prefixed with HDR.
  list.AddLine(QString(), QStringLiteral("HDR") + header);
  for (int i = 0; i < count; ++i) {
    // Lines marked bullet get the status-info icon and the rest get none; text is read as UTF-8.
    // Exactly count entries are read from lines, so it must hold at least that many.
    list.AddLine(lines[i].bullet ? QStringLiteral("status-info") : QString(), QString::fromUtf8(lines[i].text));
  }
}
