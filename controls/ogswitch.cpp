/*
 * Draws a sliding switch and animates it between looks, a look being the knob's frame, two colours
 * and an opacity. Input and setters change the state or the drag flags, then call
 * reloadLayerAnimated(), which takes the look now shown as the start and targetLook() as the end.
 * The animation moves progress_ from 0 to 1, and paintEvent() draws the mix that shownLook()
 * returns. The icon fades on an animation of its own. Mouse and Space handling bypass the base
 * class, so the handlers here emit clicked() themselves.
 */
#include "controls/ogswitch.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "controls/coloranimation.h"
#include "controls/groupopacity.h"

namespace {

// t is not clamped: on the drag curve it rises to about 1.08, which carries the knob past its
// target before it settles.
QRectF lerp(const QRectF& a, const QRectF& b, qreal t) {
  auto mix = [t](qreal x, qreal y) { return x + (y - x) * t; };
  return QRectF(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height()));
}

// The curve of an ordinary implicit animation, and the one of a drag, which
// overshoots and settles.
QEasingCurve bezier(QPointF c1, QPointF c2) {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
  return curve;
}

}  // namespace

OGSwitch::OGSwitch(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::StrongFocus);
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    progress_ = value.toReal();
    update();
  });
  iconAnimation_.setStartValue(0.0);
  iconAnimation_.setEndValue(1.0);
  iconAnimation_.setDuration(500);
  connect(&iconAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    iconProgress_ = value.toReal();
    update();
  });
  setEnabled(true);
  // Until this is set, reloadLayerAnimated() and resizeLayers() return at once. resizeLayers()
  // comes first so that the reload has a real look to start from.
  built_ = true;
  resizeLayers();
  reloadLayerAnimated(true);
}

void OGSwitch::setState(int state) {
  state_ = state;
  reloadLayerAnimated(true);
}

void OGSwitch::setOn(int state, bool animated) {
  if (state == state_) return;
  setState(state);
  // setState() has already started an animated change; with `animated` false this second call
  // stops it and jumps to the end.
  reloadLayerAnimated(animated);
}

void OGSwitch::setLookColor(QColor& property, const QColor& color) {
  property = color;
  reloadLayerAnimated(true);
}

void OGSwitch::setInactiveIcon(const QImage& icon) {
  inactiveIcon_ = icon;
  reloadLayerAnimated(true);
}

void OGSwitch::setActiveIcon(const QImage& icon) {
  activeIcon_ = icon;
  reloadLayerAnimated(true);
}

void OGSwitch::awakeFromNib() {
  resizeLayers();
  // Without an inactive icon the frame is not set here, and paintEvent() draws no icon while the
  // frame is empty. The active icon is drawn into this same frame, whatever its own size.
  if (inactiveIcon_.isNull()) return;
  const QRectF knob = knobFrame();
  const QSizeF icon = inactiveIcon_.deviceIndependentSize();
  iconFrame_ = QRectF((knob.width() - icon.width()) * 0.5, (knob.height() - icon.height()) * 0.5,
                      icon.width(), icon.height());
  iconTo_ = inactiveIcon_;
  update();
}

QRectF OGSwitch::knobFrame() const {
  const qreal w = width();
  const qreal kh = height() - 2 * kBorderLineWidth;
  qreal kw = kh;
  // isActive_ picks the divisor, so a press changes the knob's width; with ignoreRatio the knob
  // stays as wide as it is high.
  if (!ignoreRatio) kw = (w - 2 * kBorderLineWidth) / (isActive_ ? kGoldenRatio : kDecreasedGoldenRatio);
  const bool onSide = hasDragged_ ? isDraggingTowardsOn_ : state_ != Off;
  // With a border of 1 and ignoreRatio, a 51 by 31 switch has a knob of 29, at x = 1 when off and
  // at 51 - 29 - 1 = 21 when on.
  const qreal x = onSide ? w - kw - kBorderLineWidth : kBorderLineWidth;
  return QRectF(x, kBorderLineWidth, kw, kh);
}

OGSwitch::Look OGSwitch::targetLook() const {
  Look look;
  look.knob = knobFrame();
  // Stricter than the side test in knobFrame(): a state that is neither On nor Off puts the knob
  // on the on side but keeps the disabled colours.
  const bool looksOn = hasDragged_ ? isDraggingTowardsOn_ : state_ == On;
  look.border = looksOn ? tintColor_ : disabledBorderColor_;
  look.fill = looksOn ? tintColor_ : disabledBackgroundColor_;
  look.opacity = isEnabled() ? kEnabledOpacity : kDisabledOpacity;
  return look;
}

OGSwitch::Look OGSwitch::shownLook() const {
  // The drag curve passes 1 midway, so progress alone does not prove that the change is over.
  if (progress_ >= 1 && !isAnimating()) return to_;
  Look look;
  look.knob = lerp(from_.knob, to_.knob, progress_);
  look.border = blend(from_.border, to_.border, progress_);
  look.fill = blend(from_.fill, to_.fill, progress_);
  // Clamped because an overshoot must not push the opacity beyond its two ends.
  look.opacity = from_.opacity + (to_.opacity - from_.opacity) * std::clamp(progress_, 0.0, 1.0);
  return look;
}

QRectF OGSwitch::shownKnobFrame() const { return shownLook().knob; }
QColor OGSwitch::shownTrackColor() const { return shownLook().fill; }
QColor OGSwitch::shownBorderColor() const { return shownLook().border; }
qreal OGSwitch::shownOpacity() const { return shownLook().opacity; }

void OGSwitch::reloadLayerAnimated(bool animated) {
  if (!built_) return;
  const Look target = targetLook();
  const int milliseconds = animated ? int(animationDuration * 1000) : 0;
  // Must be read before to_ and progress_ change: an interrupted transition then goes on from what
  // is on screen instead of jumping.
  from_ = shownLook();
  to_ = target;
  animation_.stop();
  if (milliseconds <= 0) {
    progress_ = 1;
  } else {
    progress_ = 0;
    animation_.setEasingCurve(hasDragged_ ? bezier({0.25, 1.5}, {0.5, 1.0})
                                          : bezier({0.25, 0.1}, {0.25, 1.0}));
    animation_.setDuration(milliseconds);
    animation_.start();
  }
  update();
  animateIcon();
}

void OGSwitch::animateIcon() {
  // Follows state_, not the drag direction, so the old icon stays on the knob until the release.
  const QImage& target = state_ == On ? activeIcon_ : inactiveIcon_;
  // Every drag step and colour change comes through here; without this test each would restart the
  // fade.
  if (target.cacheKey() == iconTo_.cacheKey() && !iconTo_.isNull()) return;
  iconFrom_ = iconTo_;
  iconTo_ = target;
  iconAnimation_.stop();
  iconProgress_ = 0;
  iconAnimation_.start();
}

void OGSwitch::resizeLayers() {
  if (!built_) return;
  // Sizes follow the frame at once; only state changes animate.
  animation_.stop();
  from_ = to_ = targetLook();
  progress_ = 1;
  update();
}

void OGSwitch::paintEvent(QPaintEvent*) {
  const Look look = shownLook();
  paintWithGroupOpacity(this, look.opacity, [&](QPainter& painter) {
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal trackRadius = height() / 2.0 - 0.5;
    painter.setPen(QPen(look.border, kBorderLineWidth));
    painter.setBrush(look.fill);
    painter.drawRoundedRect(track, trackRadius, trackRadius);

    const QRectF knob = look.knob;
    const qreal knobRadius = knob.height() / 2;
    // A soft shadow under the white face: black at 0.35, about one point wide.
    painter.setPen(Qt::NoPen);
    // The wider ring goes first: ring 2 grows by 1 with alpha 29, then ring 1 by 0.5 with alpha
    // 44, so the shadow darkens towards the knob.
    for (int ring = 2; ring >= 1; --ring) {
      const qreal grow = ring * 0.5;
      painter.setBrush(QColor(0, 0, 0, int(255 * 0.35 / (ring + 1))));
      painter.drawRoundedRect(knob.adjusted(-grow, -grow, grow, grow), knobRadius + grow, knobRadius + grow);
    }
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(knob, knobRadius, knobRadius);

    if (!iconFrame_.isEmpty()) {
      // The frame is relative to the knob's corner, so the icon travels with the knob.
      const QRectF iconRect = iconFrame_.translated(knob.topLeft());
      const qreal t = std::clamp(iconProgress_, 0.0, 1.0);
      if (!iconFrom_.isNull() && t < 1) {
        painter.setOpacity(1 - t);
        painter.drawImage(iconRect, iconFrom_);
      }
      if (!iconTo_.isNull()) {
        painter.setOpacity(t);
        painter.drawImage(iconRect, iconTo_);
      }
      // Restored so that the focus ring below is not drawn at the icon's fade value.
      painter.setOpacity(1);
    }
    if (showsFocusRing()) {
      // The ring hugs the rounded track, over the knob's edge, so it reads on either side.
      const qreal ringRadius = height() / 2.0 - 1;
      painter.setPen(QPen(palette().highlight().color(), 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), ringRadius, ringRadius);
    }
  });
}

void OGSwitch::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  resizeLayers();
}

void OGSwitch::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) reloadLayerAnimated(true);
}

void OGSwitch::mousePressEvent(QMouseEvent* event) {
  if (keyboardFocus_) {
    keyboardFocus_ = false;  // back on the pointer: the ring goes
    update();
  }
  if (event->button() != Qt::LeftButton || interactionBlocked()) return;
  isActive_ = true;
  reloadLayerAnimated(true);
}

// One drag event in four moves the knob, which keeps it from jittering.
void OGSwitch::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  // A press with fewer than four moves leaves hasDragged_ false and still counts as a click.
  if (++dragEvents_ < 4) return;
  dragEvents_ = 0;
  if (interactionBlocked() || !isActive_) return;
  hasDragged_ = true;
  // The exact middle counts as off: at width 50, x = 25 is off and 26 is on.
  isDraggingTowardsOn_ = event->position().x() > width() / 2.0;
  reloadLayerAnimated(true);
}

void OGSwitch::mouseReleaseEvent(QMouseEvent* event) {
  dragEvents_ = 0;
  if (event->button() != Qt::LeftButton || interactionBlocked() || !isActive_) return;
  isActive_ = false;
  const int old = state_;
  // A drag settles on the side it last pointed to, a click flips. Dragging out and back gives next
  // == old, so no clicked() is sent.
  const int next = hasDragged_ ? (isDraggingTowardsOn_ ? On : Off) : (state_ == On ? Off : On);
  setState(next);
  if (next != old) Q_EMIT clicked(isOn());
  // Cleared only after `next` was taken from them; the last reload then places the knob by state_
  // and uses the ordinary curve.
  hasDragged_ = false;
  isDraggingTowardsOn_ = false;
  reloadLayerAnimated(true);
}

void OGSwitch::focusInEvent(QFocusEvent* event) {
  QAbstractButton::focusInEvent(event);
  switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
      keyboardFocus_ = true;
      break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
      break;  // focus coming back to the window keeps the way it first came
    default:
      keyboardFocus_ = false;
  }
  update();
}

void OGSwitch::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  update();
}

void OGSwitch::keyPressEvent(QKeyEvent* event) {
  if (!keyboardFocus_) {
    keyboardFocus_ = true;  // the keyboard is in use: show where it acts
    update();
  }
  if (event->key() != Qt::Key_Space) {
    QAbstractButton::keyPressEvent(event);
    return;
  }
  // Accepted before the check below, so a blocked Space does not travel on to a parent widget.
  event->accept();
  // A disabled or locked switch must not flip from the keyboard either.
  if (interactionBlocked() || event->isAutoRepeat()) return;
  // This flip changes the state in each case, so clicked() needs no comparison with the old one.
  setState(state_ == On ? Off : On);
  Q_EMIT clicked(isOn());
}

void OGSwitch::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    // Space has acted on the press; the base class, which clicks on its release, must not see it.
    event->accept();
    return;
  }
  QAbstractButton::keyReleaseEvent(event);
}
