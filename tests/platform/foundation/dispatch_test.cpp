/*
 * Exercises work that moves between the main thread and the pool, delayed work, notification
 * delivery and parallel loops. Where work is queued, dispatch::runMainUntilIdle() has to finish
 * before the results are read, since the callbacks write to the test's locals by reference. The
 * last test needs no such draining, because it relies on concurrentPerform() returning after its
 * parts are done.
 */
#include "platform/foundation/dispatch.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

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
  // firedAfter starts at -1, so a callback that did not run fails here too; 45 tolerates a timer
  // that fires up to 5 ms early.
  EXPECT_GE(firedAfter, 45);
}

TEST(NotificationCenter, observersRunOnTheQueueTheyChoseAndStopWhenRemoved) {
  auto& center = NotificationCenter::shared();
  int posting = 0, onMain = 0;
  std::atomic<int> onGlobal{0};
  const auto a = center.addObserver("changed", NotificationCenter::Queue::Posting,
                                    [&](const Notification& n) { posting += n.userInfo.value("n").toInt(); });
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
  // The center is shared and the observers hold references to this test's locals, so they have to
  // be removed before it returns.
  center.removeObserver(a);
  center.removeObserver(b);
  center.removeObserver(c);
  center.post("changed", {{"n", 2}});
  ASSERT_TRUE(dispatch::runMainUntilIdle());
  EXPECT_EQ(posting, 2);
  EXPECT_EQ(onMain, 1);
}

// Callers on several threads at once, with pauses that let the pool's threads fall asleep:
// every part of every call runs exactly once.
TEST(Dispatch, concurrentPerformRunsEveryPartOnceForCallersAtOnce) {
  auto caller = [](int seed) {
    bool allOnce = true;
    for (int call = 0; call < 150; ++call) {
      // Part counts lie between 1 and 37: with seed 0, call 5 gives 1 + 35 % 37 = 36 and call 6
      // gives 1 + 42 % 37 = 6.
      const size_t count = static_cast<size_t>(1 + (call * 7 + seed) % 37);
      std::vector<std::atomic<int>> runs(count);
      dispatch::concurrentPerform(count, [&](size_t part) { ++runs[part]; });
      for (const auto& r : runs) allOnce = allOnce && r.load() == 1;
      if (call % 40 == 0) QThread::msleep(3);
    }
    return allOnce;
  };
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int seed = 1; seed <= 4; ++seed) threads.emplace_back([&, seed] { good += caller(seed) ? 1 : 0; });
  const bool mainGood = caller(0);
  for (auto& t : threads) t.join();
  EXPECT_TRUE(mainGood);
  EXPECT_EQ(good.load(), 4);
}
