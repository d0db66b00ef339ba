#include "controls/coloredviews.h"

#include <QPaintEvent>
#include <QPainterPath>
#include <QStyleOptionButton>

namespace {

const QColor kNearWhiteGrey = QColor::fromRgbF(0.95f, 0.95f, 0.95f, 1.0f);

// The colour in device RGB; an invalid colour has no such form and draws nothing.
QColor deviceRgb(const QColor& color) { return color.isValid() ? color.toRgb() : QColor(0, 0, 0, 0); }

void fillCircle(QPainter& painter, QPointF centre, qreal radius, const QColor& color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(centre, radius, radius);
}

}  // namespace

QPainter::CompositionMode currentCompositingOperation(const QPainter* painter) {
  if (!painter || !painter->isActive()) return QPainter::CompositionMode_SourceOver;
  return painter->compositionMode();
}

LampView::LampView(QWidget* parent) : QWidget(parent) {}

void LampView::setColor(const QColor& color) {
  color_ = color;
  update();
}

void LampView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor color = deviceRgb(color_);
  if (color.redF() > 0.95f && color.greenF() > 0.95f && color.blueF() > 0.95f) color = kNearWhiteGrey;
  const QPointF centre(width() / 2.0, height() / 2.0);
  if (!allDay_) {
    fillCircle(painter, centre, 6.0, color);
    return;
  }
  painter.setPen(QPen(color, 1.0));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(centre, 6.5, 6.5);
  fillCircle(painter, centre, 4.5, color);
}

LampButton::LampButton(QWidget* parent) : QPushButton(parent) {}

void LampButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor color = deviceRgb(color_);
  // Only exact opaque white is lightened; near-white set colours are drawn as they are.
  if (color == QColor(255, 255, 255, 255)) color = kNearWhiteGrey;
  fillCircle(painter, QPointF(width() / 2.0, height() / 2.0), 4.0, color);
}

ColoredCheckbox::ColoredCheckbox(QWidget* parent) : QCheckBox(parent) {}

void ColoredCheckbox::paintEvent(QPaintEvent* event) {
  if (checkState() == Qt::Checked) {
    QCheckBox::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = height() - 6.0;
  QPainterPath square;
  square.addRoundedRect(QRectF(3, 3, side, side), 2, 2);
  painter.strokePath(square, QPen(color_, 0.5));
  QColor fill = color_;
  if (!filled_) fill.setAlphaF(0.1f);
  painter.fillPath(square, fill);
}

ColoredView::ColoredView(QWidget* parent) : QWidget(parent) {}

void ColoredView::setColor(const QColor& color) {
  color_ = color;
  update();
}

void ColoredView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setCompositionMode(currentCompositingOperation(&painter));
  painter.fillRect(event->rect(), color_);
}
