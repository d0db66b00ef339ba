#pragma once

#include <QList>
#include <QtGlobal>

namespace paging {

// Decides where a swipe of the page strip settles, from the horizontal distance the
// pointer or the scroll has moved (positive: towards the previous page) and how fast it
// moved at the end. Pure, so the rules are tested with numbers alone.
class SwipeTracker {
 public:
  // A release past this share of the page width goes to the neighbour.
  static constexpr double kThresholdFraction = 0.5;
  // A flick: at least this fast (pixels per millisecond) over the last moves, in the
  // direction of the swipe, and at least this far.
  static constexpr double kFlickVelocity = 0.5;
  static constexpr double kFlickDistance = 16.0;
  static constexpr qint64 kVelocityWindowMs = 50;

  void begin(qint64 timeMs);
  void move(qint64 timeMs, double offset);
  double offset() const { return offset_; }
  // Pixels per millisecond over the last moves; positive towards the previous page.
  double velocity() const;
  // -1 previous page, +1 next page, 0 back to the page the swipe began on.
  int end(double pageWidth) const;

 private:
  struct Sample {
    qint64 timeMs;
    double offset;
  };
  QList<Sample> samples_;
  double offset_ = 0;
};

}  // namespace paging
