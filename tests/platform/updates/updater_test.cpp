/*
 * Checks that the updater refuses to start without a usable feed address, and that from a local
 * RSS file it offers the highest version above the running one. A check is asynchronous and ends
 * in either updateAvailable or upToDate, so the test waits for whichever comes first.
 */
#include "platform/updates/updater.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "tests/support/privatebus.h"

namespace {

TEST(Updater, withoutAFeedAddressNothingIsChecked) {
  updates::Updater updater;
  updater.setFeedAddress("");
  EXPECT_FALSE(updater.checkForUpdates());
  // An address with this scheme is dropped when it is set, so the feed address reads as empty.
  updater.setFeedAddress("javascript:alert(1)");
  EXPECT_TRUE(updater.feedAddress().isEmpty());
  EXPECT_FALSE(updater.checkForUpdates());
}

TEST(Updater, theHighestVersionOfTheFeedAboveTheRunningOneIsOffered) {
  QTemporaryDir dir;
  QFile feed(dir.filePath("feed.xml"));
  ASSERT_TRUE(feed.open(QIODevice::WriteOnly));
  // As text 0.9.0 sorts after 0.10.1, so the right answer needs a comparison number by number. The
  // last item has no version and must be passed over.
  feed.write(R"(<?xml version="1.0"?><rss version="2.0"><channel><title>Quenby</title>
    <item><title>0.9.0</title><link>https://example.org/0.9</link></item>
    <item><title>0.10.1</title><link>https://example.org/0.10.1</link></item>
    <item><title>not a version</title></item>
  </channel></rss>)");
  // Closing flushes the file before the updater reads it.
  feed.close();

  updates::Updater updater;
  updater.setFeedAddress(QUrl::fromLocalFile(feed.fileName()).toString());
  const std::pair<const char*, bool> cases[] = {{"0.2.0", true}, {"0.10.1", false}, {"1.0", false}};
  for (const auto& [running, offered] : cases) {
    updater.setCurrentVersion(running);
    // New spies for each running version, so the counts start from zero.
    QSignalSpy available(&updater, &updates::Updater::updateAvailable);
    QSignalSpy current(&updater, &updates::Updater::upToDate);
    ASSERT_TRUE(updater.checkForUpdates());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !available.isEmpty() || !current.isEmpty(); }))
        << running;
    EXPECT_EQ(available.size(), offered ? 1 : 0) << running;
    if (offered) {
      EXPECT_EQ(available.first().at(0).toString(), "0.10.1");
      EXPECT_EQ(available.first().at(1).toUrl(), QUrl("https://example.org/0.10.1"));
    }
  }
}

}  // namespace
