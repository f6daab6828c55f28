/*
 * Builds the caption bar from three parts: the application's window icon at 16 pixels, the bold
 * pane name taking the spare width, and, when closable, a flat × button whose click is passed on
 * as closeRequested.
 */
#include "ui/mainframe/browser/caption_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

CaptionBar::CaptionBar(const QString& text, bool closable, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("captionBar"));
  setFixedHeight(CAPTION_HEIGHT);
  setAutoFillBackground(true);
  // Roles, not colours, so the bar follows every theme.
  setBackgroundRole(QPalette::Highlight);
  setForegroundRole(QPalette::HighlightedText);

  auto* picture = new QLabel(this);
  // The window icon is read once here, so an icon set later does not reach the bar.
  picture->setPixmap(QApplication::windowIcon().pixmap(16, 16));
  label_ = new QLabel(text, this);
  label_->setForegroundRole(QPalette::HighlightedText);
  QFont bold = label_->font();
  bold.setBold(true);
  label_->setFont(bold);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 2, 2, 2);
  layout->addWidget(picture);
  layout->addWidget(label_, 1);
  if (closable) {
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("captionClose"));
    close->setAutoRaise(true);
    close->setText(QStringLiteral("\u00D7"));
    close->setToolTip(QStringLiteral("Hide the folder list"));
    layout->addWidget(close);
    connect(close, &QToolButton::clicked, this, &CaptionBar::closeRequested);
  }
}

QString CaptionBar::text() const { return label_->text(); }

void CaptionBar::SetCloseToolTip(const QString& text) {
  // The button is found by its object name; on a bar built without one, the call does nothing.
  if (auto* close = findChild<QToolButton*>(QStringLiteral("captionClose"))) close->setToolTip(text);
}
