/*
 * Drives a RefreshProtocol against an EventStoreManager on a temporary folder, with no popover
 * around it. One test takes a running reload, a queued one and a waiting rebuild through the
 * protocol and watches the manager's flags; the other asks which layouts a loaded event window
 * answers for. The callbacks just count, set flags and report back, so the order in which the
 * protocol runs them can be read off afterwards.
 */
#include "popover/refreshprotocol.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "model/eventstoremanager.h"
#include "tests/model/waituntil.h"
#include "tests/support/environment.h"

namespace {

using foundation::Date;

class RefreshProtocolTest : public ::testing::Test {
 protected:
  testsupport::ScopedXdg xdg;
  QTemporaryDir dir;
  // Members are built top down and destroyed bottom up: the manager needs the folder's path and
  // the protocol needs the manager, so this order has to stay.
  EventStoreManager manager{dir.path() + "/calendars"};
  RefreshProtocol protocol{manager};
};

TEST_F(RefreshProtocolTest, onlyTheReloadsOwnEndEndsItAndOneMoreWaitsBehindIt) {
  int started = 0;
  const auto start = [&] {
    ++started;
    protocol.begin();
  };
  ASSERT_TRUE(protocol.requestReload(start));
  ASSERT_TRUE(modeltest::waitUntil([&] { return started == 1; }));
  EXPECT_TRUE(protocol.reloading());
  EXPECT_TRUE(manager.refreshing);

  EXPECT_TRUE(protocol.requestReload(start)) << "one queued behind the running one";
  EXPECT_FALSE(protocol.requestReload(start)) << "a further request adds nothing";
  bool rebuilt = false;
  EXPECT_TRUE(protocol.requestRebuild([&] {
    rebuilt = true;
    manager.finishRebuild();
  }));

  // The end() called inside the redistribution must be swallowed, or the reload that still runs
  // would count as finished.
  protocol.redistribute([&] { protocol.end(); });
  EXPECT_TRUE(manager.refreshing) << "a redistribution ends no reload";
  protocol.end();
  ASSERT_TRUE(modeltest::waitUntil([&] { return started == 2; })) << "the queued one runs";
  EXPECT_FALSE(rebuilt) << "the rebuild waits for every queued or running reload";
  protocol.end();
  protocol.end();  // ending twice ends nothing more
  EXPECT_TRUE(modeltest::waitUntil([&] { return rebuilt; }));
  EXPECT_FALSE(manager.refreshing || manager.refreshingWait || manager.indexing || manager.indexingWait);
  EXPECT_EQ(started, 2);
}

TEST_F(RefreshProtocolTest, theLoadedEventsCoverTheLayoutsTheyWereLoadedFor) {
  // Midnight of 25 March 2026 in Berlin, which is 23:00 UTC on the 24th.
  const Date selected = 1774393200;  // a Wednesday
  const auto week = popover::eventWindow(ViewType::portrait_WeekWeek, selected, selected);
  ASSERT_TRUE(week);
  EXPECT_FALSE(protocol.covers(ViewType::portrait_WeekWeek, selected, selected)) << "nothing loaded yet";
  protocol.loading({*week, false});
  EXPECT_TRUE(protocol.covers(ViewType::portrait_WeekDay, selected, selected));
  EXPECT_FALSE(protocol.covers(ViewType::portrait_Month, selected, selected));
  protocol.cleared();
  EXPECT_FALSE(protocol.covers(ViewType::portrait_WeekDay, selected, selected));
}

}  // namespace
