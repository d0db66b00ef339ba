#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace modeltest {

// Runs the event loop until the condition holds; false when it did not within the time.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace modeltest
