/*
 * Records each response handed to the delegate, in arrival order, for tests to inspect.
 */
#pragma once

#include <functional>

#include "platform/notifications/usernotificationcenter.h"

namespace testsupport {

struct RecordingDelegate : notifications::UserNotificationCenterDelegate {
  QList<notifications::Response> responses;
  void didReceive(const notifications::Response& response, std::function<void()> completionHandler) override {
    responses.append(response);
    // Runs after the append, so the handler already finds the response in the list.
    completionHandler();
  }
};

}  // namespace testsupport
