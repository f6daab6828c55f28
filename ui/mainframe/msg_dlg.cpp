/*
 * Builds the notice dialog: an information icon beside the warning text and a link to a local help
 * page, with one OK button that accepts. NoticeText keeps the warning once, as a function-local
 * static built on first use, so the dialog and any other caller get the same string. The dialog is
 * sized once, to its layout's hint, and cannot be resized afterwards.
 */
#include "ui/mainframe/msg_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/mainframe/app_paths.h"

const QString& CMsgDlg::NoticeText() {
  static const QString text = QStringLiteral(
      "It is recommended that you don't try and recover drives\n"
      "with physical problems which prevent access to all or some\n"
      "portion of hard disk. If your drive is not getting recognized\n"
      "by BIOS or Windows, most probably the drive is experiencing\n"
      "physical problems. We suggest you to contact our data recovery\n"
      "labs for submitting your data recovery services request.");
  return text;
}

CMsgDlg::CMsgDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CMsgDlg"));
  setWindowTitle(QStringLiteral("Information"));
  auto* icon = new QLabel(this);
  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(iconSize));
  icon->setAlignment(Qt::AlignTop);
  auto* notice = new QLabel(NoticeText(), this);
  notice->setObjectName(QStringLiteral("notice"));
  // The help page path becomes a file URL because, with external links opened, clicking the label
  // hands the URL to the system's handler instead of to the dialog.
  const QString contact = QUrl::fromLocalFile(HelpPagePath(QStringLiteral("contact.htm"))).toString();
  auto* link = new QLabel(QStringLiteral("<a href=\"%1\">How to reach our data recovery labs</a>").arg(contact), this);
  link->setOpenExternalLinks(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* text = new QVBoxLayout;
  text->addWidget(notice);
  text->addSpacing(8);
  text->addWidget(link);
  auto* row = new QHBoxLayout;
  row->addWidget(icon);
  row->addSpacing(12);
  row->addLayout(text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addLayout(row);
  layout->addSpacing(12);
  layout->addWidget(buttons);
  // Taken only after every widget and spacing is in the layout, so the hint covers the whole
  // notice, the link and the button row.
  setFixedSize(sizeHint());
}
