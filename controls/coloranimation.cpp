/*
 * Keeps a colour's target apart from the colour painted now, and moves the second to the first
 * with an animation that runs from 0 to 1. Each step blends the two end colours and calls the
 * owner back; that callback is called unchecked, so it must not be empty.
 */
#include "controls/coloranimation.h"

#include <algorithm>

QColor blend(const QColor& from, const QColor& to, qreal t) {
  t = std::clamp(t, 0.0, 1.0);
  const QColor a = from.toRgb();
  const QColor b = to.toRgb();
  auto mix = [t](float x, float y) { return x + (y - x) * float(t); };
  return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                          mix(a.alphaF(), b.alphaF()));
}

ColorChannel::ColorChannel(std::function<void()> changed) : changed_(std::move(changed)) {
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  QObject::connect(&animation_, &QVariantAnimation::valueChanged, [this](const QVariant& progress) {
    shown_ = blend(start_, end_, progress.toReal());
    changed_();
  });
}

bool ColorChannel::transition(const QColor& target, double seconds) {
  if (value_ && value_->toRgb() == target.toRgb()) return false;
  animation_.stop();
  const std::optional<QColor> from = value_;
  value_ = target;
  ++transitions_;
  const int milliseconds = int(seconds * 1000);
  // A first value has nothing to blend from, and 0.0005 seconds truncates to 0 milliseconds; both
  // jump straight to the target.
  if (!from || milliseconds <= 0) {
    shown_ = target;
    changed_();
    return true;
  }
  // A transition starts from the value the channel had, not from where a
  // running one had got to.
  start_ = *from;
  end_ = target;
  shown_ = *from;
  animation_.setDuration(milliseconds);
  animation_.start();
  return true;
}

void ColorChannel::finish() {
  if (!isAnimating()) return;
  // Stopping emits no last value, so the end colour is set by hand.
  animation_.stop();
  if (value_) shown_ = *value_;
  changed_();
}
