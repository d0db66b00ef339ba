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
bool handOver(const QStringList& links, const QString& name) {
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
  // The parsed form would lower-case "QNBY" and turn "%7e" into "~": links travel as written.
  const QStringList links{"qnby:///show?id=abc&type=event&date=1700000000.5", "https://example.org/not-ours",
                          "QNBY:///show?id=abc&type=event", "Qnby:///add?type=event",
                          "qnby://Host/add?type=reminder&query=milk%20at%205%7e"};
  ASSERT_TRUE(handOver(links, "quenby-test"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !received.isEmpty(); }));
  const auto got = received.first().first().toStringList();
  EXPECT_EQ(got, (QStringList{links.at(0), links.at(4)})) << "only links of the scheme as written pass";
}

TEST(SingleInstance, ALinkIsOfTheSchemeOnlyAsWrittenAndWellFormed) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {{"qnby:///show?id=a", true},       {"qnby:", true},
                        {"QNBY:///show?id=a", false},      {"qnbyx:///show", false},
                        {"qnby", false},                   {" qnby:///show", false},
                        {"qnby:///a\nqnby:///b", false}, {"qnby:///show?id=%zz", false}};
  for (const Case& c : cases)
    EXPECT_EQ(ui::isLinkOfScheme(QString::fromUtf8(c.text), "qnby"), c.accepted) << c.text;
}

TEST(SingleInstance, NobodyListeningMeansNotRunningAndAStaleSocketIsTakenOver) {
  testsupport::ScopedXdg xdg;
  EXPECT_FALSE(ui::SingleInstance::isRunning("quenby-test", 200));
  EXPECT_FALSE(ui::SingleInstance::sendToRunning({"qnby:///add?type=event"}, "quenby-test", 200));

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
