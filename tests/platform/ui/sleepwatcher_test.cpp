/*
 * Runs the watcher on a private bus where one connection owns logind's service name and another
 * does not, and checks that only the owner's PrepareForSleep signals come out as willSleep and
 * didWake. The helper emits the signal, and the tests wait on signal spies because delivery goes
 * through the bus daemon. A last test hands over a connection that was never opened.
 */
#include "platform/ui/sleepwatcher.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QSignalSpy>

#include "tests/support/privatebus.h"

namespace {

void prepareForSleep(QDBusConnection& bus, bool sleeping) {
  QDBusMessage signal =
      QDBusMessage::createSignal(ui::SleepWatcher::kPath, ui::SleepWatcher::kInterface, "PrepareForSleep");
  signal << sleeping;
  bus.send(signal);
}

TEST(SleepWatcher, reportsSleepAndWakeFromLogindOnly) {
  testsupport::PrivateBus bus;
  if (!bus.isRunning()) GTEST_SKIP() << "dbus-daemon is not available";
  QDBusConnection logind = bus.connect("logind");
  ASSERT_TRUE(logind.registerService(ui::SleepWatcher::kService));
  QDBusConnection impostor = bus.connect("impostor");
  ui::SleepWatcher watcher(bus.connect("program"));
  ASSERT_TRUE(watcher.isWatching());
  QSignalSpy sleep(&watcher, &ui::SleepWatcher::willSleep);
  QSignalSpy wake(&watcher, &ui::SleepWatcher::didWake);

  // The impostor sends before logind does, so a watcher that ignored the sender would count two
  // sleeps.
  prepareForSleep(impostor, true);
  prepareForSleep(logind, true);
  ASSERT_TRUE(testsupport::waitUntil([&] { return sleep.size() == 1; }));
  prepareForSleep(logind, false);
  ASSERT_TRUE(testsupport::waitUntil([&] { return wake.size() == 1; }));
  // The condition never holds, so this waits out its whole limit and lets a late signal arrive
  // before the count.
  testsupport::waitUntil([] { return false; }, 100);
  EXPECT_EQ(sleep.size(), 1) << "a signal from another sender is not logind's";
}

TEST(SleepWatcher, withoutABusNothingIsWatched) {
  ui::SleepWatcher watcher(QDBusConnection(QStringLiteral("none")));
  EXPECT_FALSE(watcher.isWatching());
}

}  // namespace
