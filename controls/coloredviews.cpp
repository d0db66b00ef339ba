/*
 * Small widgets that paint themselves from a stored colour: dots, a tick box and a plain fill.
 * Each paintEvent reads the stored colour afresh, so a new value shows at the next repaint;
 * LampView and ColoredView request that repaint in setColor. The two dot widgets convert through
 * deviceRgb first, so their near-white tests work on RGB channels whatever form the colour was set
 * in.
 */
#include "controls/coloredviews.h"

#include <QPaintEvent>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <algorithm>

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
  // All three channels must pass, so 0.97, 0.97, 0.97 turns grey while a pale yellow of 1.0, 1.0,
  // 0.8 stays as it is.
  if (color.redF() > 0.95f && color.greenF() > 0.95f && color.blueF() > 0.95f) color = kNearWhiteGrey;
  const QPointF centre(width() / 2.0, height() / 2.0);
  if (!allDay_) {
    fillCircle(painter, centre, 6.0, color);
    return;
  }
  painter.setPen(QPen(color, 1.0));
  painter.setBrush(Qt::NoBrush);
  // The 1 wide pen centred on radius 6.5 covers 6 to 7, which leaves a gap of 1.5 around the dot
  // of radius 4.5.
  painter.drawEllipse(centre, 6.5, 6.5);
  fillCircle(painter, centre, 4.5, color);
}

LampButton::LampButton(QWidget* parent) : QPushButton(parent) {}

void LampButton::paintEvent(QPaintEvent* event) {
  // The base class paints the button first, and is done before our painter opens, so the dot lies
  // on top.
  QPushButton::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor color = deviceRgb(color_);
  // Only exact opaque white is lightened; near-white set colours are drawn as they are.
  if (color == QColor(255, 255, 255, 255)) color = kNearWhiteGrey;
  fillCircle(painter, QPointF(width() / 2.0, height() / 2.0), 4.0, color);
}

ColoredCheckbox::ColoredCheckbox(QWidget* parent) : QCheckBox(parent) {}

void ColoredCheckbox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = height() - 6.0;
  const QRectF box(3, 3, side, side);
  QPainterPath square;
  square.addRoundedRect(box, 2, 2);
  painter.strokePath(square, QPen(color_, 0.5));
  // A partially checked box counts as not checked: faint and without a tick.
  const bool checked = checkState() == Qt::Checked;
  QColor fill = color_;
  if (!filled_ && !checked) fill.setAlphaF(0.1f);
  painter.fillPath(square, fill);
  if (!checked) return;
  // Ticked: the same square, full in its colour, with a tick that stands out on it
  // whatever the theme behind the row (the platform's box matched neither).
  const QColor rgb = deviceRgb(color_);
  // Weighted brightness: yellow gives 0.299 + 0.587 = 0.886 and gets the dark tick, pure green
  // gives 0.587 and gets the white one.
  const qreal luminance = 0.299 * rgb.redF() + 0.587 * rgb.greenF() + 0.114 * rgb.blueF();
  const QColor tick = luminance > 0.8 ? QColor(57, 57, 57) : QColor(Qt::white);
  QPainterPath mark;
  mark.moveTo(box.left() + side * 0.24, box.top() + side * 0.52);
  mark.lineTo(box.left() + side * 0.42, box.top() + side * 0.70);
  mark.lineTo(box.left() + side * 0.77, box.top() + side * 0.30);
  painter.strokePath(mark,
                     QPen(tick, std::max(1.5, side * 0.13), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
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
