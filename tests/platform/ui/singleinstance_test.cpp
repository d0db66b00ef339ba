#include "platform/ui/singleinstance.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

#include "tests/support/environment.h"
#include "tests/support/privatebus.h"

namespace {

// The second start runs the blocking hand-over while the first serves its event loop.
bool handOver(const QList<QUrl>& links, const QString& name) {
  std::atomic<bool> done{false};
  bool sent = false;
  std::thread second([&] {
    sent = ui::SingleInstance::sendToRunning(links, name);
    done = true;
  });
  testsupport::waitUntil([&] { return done.load(); });
  second.join();
  return sent;
}

TEST(SingleInstance, TheSocketLivesInTheUsersRuntimeFolder) {
  testsupport::ScopedXdg xdg;
  EXPECT_EQ(ui::SingleInstance::socketPath(), xdg.runtimeDir() + "/quenby.socket");
}

TEST(SingleInstance, ASecondStartHandsItsLinksToTheFirst) {
  testsupport::ScopedXdg xdg;
  ui::SingleInstance first("quenby-test");
  ASSERT_TRUE(first.listen());
  EXPECT_TRUE(QFileInfo(ui::SingleInstance::socketPath("quenby-test")).permissions() & QFile::WriteOwner);
  ui::SingleInstance second("quenby-test");
  EXPECT_FALSE(second.listen()) << "only one instance listens";

  QSignalSpy received(&first, &ui::SingleInstance::linksReceived);
  const QList<QUrl> links{QUrl("qnby:///show?id=abc&type=event&date=1700000000"),
                          QUrl("https://example.org/not-ours"), QUrl("qnby:///add?type=reminder&query=milk%20at%205")};
  ASSERT_TRUE(handOver(links, "quenby-test"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !received.isEmpty(); }));
  const auto got = received.first().first().value<QList<QUrl>>();
  ASSERT_EQ(got.size(), 2) << "a link of another scheme is dropped";
  EXPECT_EQ(got.at(0), links.at(0));
  EXPECT_EQ(got.at(1).query(QUrl::FullyDecoded), "type=reminder&query=milk at 5");
}

TEST(SingleInstance, NobodyListeningMeansNotRunningAndAStaleSocketIsTakenOver) {
  testsupport::ScopedXdg xdg;
  EXPECT_FALSE(ui::SingleInstance::isRunning("quenby-test", 200));
  EXPECT_FALSE(ui::SingleInstance::sendToRunning({QUrl("qnby:///add?type=event")}, "quenby-test", 200));

  // What a crashed instance leaves behind.
  QFile stale(ui::SingleInstance::socketPath("quenby-test"));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  ui::SingleInstance instance("quenby-test");
  EXPECT_TRUE(instance.listen());
}

TEST(SingleInstance, GarbageOnTheSocketIsSkipped) {
  testsupport::ScopedXdg xdg;
  ui::SingleInstance first("quenby-test");
  ASSERT_TRUE(first.listen());
  QSignalSpy received(&first, &ui::SingleInstance::linksReceived);
  QLocalSocket socket;
  socket.connectToServer(ui::SingleInstance::socketPath("quenby-test"));
  ASSERT_TRUE(socket.waitForConnected(1000));
  socket.write(QByteArray("not a url\n\x01\x02 qnby:\n") + QByteArray(70 * 1024, 'x'));
  socket.flush();
  testsupport::waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 1000);
  EXPECT_TRUE(received.isEmpty());
}

}  // namespace
