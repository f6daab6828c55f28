/*
 * Draws a turning disk. While playing, a timer advances a frame counter through 0-59 every 50 ms,
 * so one turn takes three seconds. Each paint derives the lit sector's angle and the head's swing
 * from that counter. Stop freezes the picture at its current frame.
 */
#include "ui/runner/busy_animation.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
constexpr int kFrames = 60;
}

CBusyAnimation::CBusyAnimation(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("animation"));
  // Fixed at the 72 by 72 hint, so layouts never stretch the drawing.
  setFixedSize(sizeHint());
  connect(&timer_, &QTimer::timeout, this, [this] {
    frame_ = (frame_ + 1) % kFrames;
    update();
  });
}

void CBusyAnimation::Play() { timer_.start(50); }

void CBusyAnimation::Stop() { timer_.stop(); }

void CBusyAnimation::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF platter = QRectF(rect()).adjusted(4, 4, -4, -4);
  const QPointF centre = platter.center();
  QRadialGradient metal(centre, platter.width() / 2);
  metal.setColorAt(0.0, QColor(0xF4F7FB));
  metal.setColorAt(1.0, QColor(0x9AA8BA));
  painter.setPen(QPen(QColor(0x55657A), 1.5));
  painter.setBrush(metal);
  painter.drawEllipse(platter);
  painter.setPen(QPen(QColor(0xB8C4D3), 1));
  painter.setBrush(Qt::NoBrush);
  // Track rings every 6 pixels inward, stopping short of the centre. With the 64-pixel platter the
  // limit is 26, so rings are drawn at insets 8, 14 and 20.
  for (qreal inset = 8; inset < platter.width() / 2 - 6; inset += 6) {
    painter.drawEllipse(platter.adjusted(inset, inset, -inset, -inset));
  }
  // The sector being read lights up as the platter turns under the head.
  const qreal angle = 360.0 * frame_ / kFrames;
  QPainterPath sector;
  sector.moveTo(centre);
  // A 40-degree wedge. Negative angles run clockwise in Qt, so the sector moves clockwise as
  // frame_ grows.
  sector.arcTo(platter.adjusted(3, 3, -3, -3), -angle, -40);
  sector.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x2F7DE1).lighter(120));
  painter.setOpacity(0.55);
  painter.drawPath(sector);
  painter.setOpacity(1.0);
  painter.setBrush(QColor(0x33414F));
  painter.drawEllipse(centre, 5, 5);
  // The head swings between the inner and the outer track.
  const qreal swing = 12 * qSin(2 * M_PI * frame_ / kFrames);
  painter.save();
  painter.translate(platter.right() - 2, platter.bottom() - 2);
  painter.rotate(-135 + swing);
  painter.setBrush(QColor(0x46525E));
  painter.drawRoundedRect(QRectF(-3, -2, 34, 5), 2, 2);
  painter.setBrush(QColor(0xE0A020));
  painter.drawEllipse(QPointF(32, 0.5), 3.5, 3.5);
  painter.restore();
}
