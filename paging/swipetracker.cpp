#include "paging/swipetracker.h"

#include <cmath>

namespace paging {

void SwipeTracker::begin(qint64 timeMs) {
  samples_.clear();
  offset_ = 0;
  samples_.append({timeMs, 0});
}

void SwipeTracker::move(qint64 timeMs, double offset) {
  offset_ = offset;
  samples_.append({timeMs, offset});
  // Only the recent moves count for the speed; keep one sample older than the window.
  while (samples_.size() > 2 && samples_.last().timeMs - samples_[1].timeMs > kVelocityWindowMs)
    samples_.removeFirst();
}

double SwipeTracker::velocity() const {
  if (samples_.size() < 2) return 0;
  const Sample& last = samples_.last();
  // The oldest sample still inside the window, or the newest one before it.
  const Sample* first = &samples_.first();
  for (const Sample& sample : samples_) {
    if (last.timeMs - sample.timeMs <= kVelocityWindowMs) {
      first = &sample;
      break;
    }
  }
  if (first == &last) first = &samples_[samples_.size() - 2];
  const qint64 elapsed = std::max<qint64>(1, last.timeMs - first->timeMs);
  return (last.offset - first->offset) / double(elapsed);
}

int SwipeTracker::end(double pageWidth) const {
  const double v = velocity();
  const int towards = offset_ > 0 ? -1 : 1;
  const bool flickBack = std::abs(v) >= kFlickVelocity && (v > 0) != (offset_ > 0);
  if (offset_ == 0 || flickBack) return 0;
  if (std::abs(offset_) >= kThresholdFraction * pageWidth) return towards;
  if (std::abs(offset_) >= kFlickDistance && std::abs(v) >= kFlickVelocity) return towards;
  return 0;
}

}  // namespace paging
