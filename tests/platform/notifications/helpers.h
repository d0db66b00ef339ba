#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

#include "platform/notifications/usernotificationcenter.h"

namespace testsupport {

// Runs the event loop until the condition holds; false on time-out.
inline bool waitFor(const std::function<bool()>& condition, int milliseconds = 8000) {
  QDeadlineTimer deadline(milliseconds);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

struct RecordingDelegate : notifications::UserNotificationCenterDelegate {
  QList<notifications::Response> responses;
  void didReceive(const notifications::Response& response, std::function<void()> completionHandler) override {
    responses.append(response);
    completionHandler();
  }
};

}  // namespace testsupport
