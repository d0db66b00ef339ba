#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <atomic>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/notificationcenter.h"

using namespace foundation;

TEST(Dispatch, globalWorkHandsBackToTheMainQueue) {
  std::atomic<bool> ranInPool{false};
  bool ranOnMain = false;
  dispatch::globalAsync([&] {
    ranInPool = !dispatch::isMainThread();
    dispatch::mainAsync([&] { ranOnMain = dispatch::isMainThread(); });
  });
  ASSERT_TRUE(dispatch::runMainUntilIdle());
  EXPECT_TRUE(ranInPool);
  EXPECT_TRUE(ranOnMain);
}

TEST(Dispatch, afterWaitsAtLeastItsDelay) {
  QElapsedTimer timer;
  timer.start();
  qint64 firedAfter = -1;
  dispatch::after(0.05, [&] { firedAfter = timer.elapsed(); });
  ASSERT_TRUE(dispatch::runMainUntilIdle());
  EXPECT_GE(firedAfter, 45);
}

TEST(NotificationCenter, observersRunOnTheQueueTheyChoseAndStopWhenRemoved) {
  auto& center = NotificationCenter::shared();
  int posting = 0, onMain = 0;
  std::atomic<int> onGlobal{0};
  const auto a = center.addObserver("changed", NotificationCenter::Queue::Posting, [&](const Notification& n) {
    posting += n.userInfo.value("n").toInt();
  });
  const auto b = center.addObserver("changed", NotificationCenter::Queue::Main, [&](const Notification&) {
    if (dispatch::isMainThread()) ++onMain;
  });
  const auto c = center.addObserver("changed", NotificationCenter::Queue::Global, [&](const Notification&) {
    if (!dispatch::isMainThread()) ++onGlobal;
  });
  center.post("changed", {{"n", 2}});
  center.post("other");
  ASSERT_TRUE(dispatch::runMainUntilIdle());
  EXPECT_EQ(posting, 2);
  EXPECT_EQ(onMain, 1);
  EXPECT_EQ(onGlobal.load(), 1);
  center.removeObserver(a);
  center.removeObserver(b);
  center.removeObserver(c);
  center.post("changed", {{"n", 2}});
  ASSERT_TRUE(dispatch::runMainUntilIdle());
  EXPECT_EQ(posting, 2);
  EXPECT_EQ(onMain, 1);
}
