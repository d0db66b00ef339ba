#pragma once

#include <QColor>
#include <QObject>
#include <QVariantAnimation>
#include <functional>
#include <optional>

// One animated colour of a drawn control: the value it is heading for, and the
// colour shown now, which a transition moves from the old value to the new one.
// A fresh channel has no value and shows nothing.
class ColorChannel {
 public:
  // Called on every step of a transition; the owner repaints.
  explicit ColorChannel(std::function<void()> changed);

  std::optional<QColor> value() const { return value_; }
  // The colour to paint now; invalid while the channel has never had a value.
  QColor shown() const { return shown_; }
  bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }
  int transitions() const { return transitions_; }

  // Moves to the target over the duration (seconds); a target equal to the
  // present value starts nothing. Returns whether anything changed.
  bool transition(const QColor& target, double seconds);
  // Ends a running transition where it is heading.
  void finish();

 private:
  std::optional<QColor> value_;
  QColor shown_;
  QColor start_;
  QColor end_;
  QVariantAnimation animation_;
  std::function<void()> changed_;
  int transitions_ = 0;
};

// Linear blend of two colours in RGB with alpha; t outside 0 to 1 is clamped.
QColor blend(const QColor& from, const QColor& to, qreal t);
