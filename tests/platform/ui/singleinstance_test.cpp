#include "platform/ui/singleinstance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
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

TEST(SingleInstance, theSocketLivesInTheUsersRuntimeFolder) {
  testsupport::ScopedXdg xdg;
  EXPECT_EQ(ui::SingleInstance::socketPath(), xdg.runtimeDir() + "/quenby.socket");
}

TEST(SingleInstance, aSecondStartHandsItsLinksToTheFirst) {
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

TEST(SingleInstance, aLinkIsOfTheSchemeOnlyAsWrittenAndWellFormed) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {{"qnby:///show?id=a", true},
                        {"qnby:", true},
                        {"QNBY:///show?id=a", false},
                        {"qnbyx:///show", false},
                        {"qnby", false},
                        {" qnby:///show", false},
                        {"qnby:///a\nqnby:///b", false},
                        {"qnby:///show?id=%zz", false}};
  for (const Case& c : cases)
    EXPECT_EQ(ui::isLinkOfScheme(QString::fromUtf8(c.text), "qnby"), c.accepted) << c.text;
}

TEST(SingleInstance, nobodyListeningMeansNotRunningAndAStaleSocketIsTakenOver) {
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

TEST(SingleInstance, garbageOnTheSocketIsSkipped) {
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

// The environment variable set (or unset, when empty) for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const QByteArray& value)
      : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    if (value.isEmpty())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
  ~ScopedVariable() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  QByteArray old_;
  bool had_;
};

// Without a usable runtime folder the socket goes to a folder under /tmp, which another local
// user may have made first: only a folder of ours alone (no link, mode 0700) is listened in.
TEST(SingleInstance, theFallbackFolderMustBeThisUsersAlone) {
  testsupport::ScopedXdg xdg;
  QTemporaryDir tmp;
  ScopedVariable runtime("XDG_RUNTIME_DIR", {});
  ScopedVariable tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
  const QString folder = QFileInfo(ui::SingleInstance::socketPath("quenby-test")).absolutePath();
  ASSERT_TRUE(folder.startsWith(tmp.path())) << folder.toStdString();
  QTemporaryDir elsewhere;

  for (const char* kind : {"open to others", "a link"}) {
    SCOPED_TRACE(kind);
    if (QByteArray(kind) == "a link") {
      QDir(folder).removeRecursively();
      ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    } else {
      ASSERT_TRUE(QDir().mkdir(folder));
      ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    }
    ui::SingleInstance instance("quenby-test");
    EXPECT_FALSE(instance.listen());
    EXPECT_FALSE(ui::SingleInstance::sendToRunning({"qnby:///add?type=event"}, "quenby-test", 200));
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
  }
  QFile::remove(folder);
  ui::SingleInstance instance("quenby-test");
  ASSERT_TRUE(instance.listen());
  struct stat st;
  ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// Thousands of idle connections cost descriptors and memory: at most 16 at once, each dropped
// when it has stayed open for a few seconds.
TEST(SingleInstance, idleAndExcessConnectionsAreDropped) {
  testsupport::ScopedXdg xdg;
  ui::SingleInstance first("quenby-test");
  first.setIdleTimeoutForTesting(60'000);
  ASSERT_TRUE(first.listen());
  std::vector<std::unique_ptr<QLocalSocket>> clients;
  for (int i = 0; i < 20; ++i) {
    clients.push_back(std::make_unique<QLocalSocket>());
    clients.back()->connectToServer(ui::SingleInstance::socketPath("quenby-test"));
    ASSERT_TRUE(clients.back()->waitForConnected(1000));
  }
  auto dropped = [&] {
    return std::count_if(clients.begin(), clients.end(),
                         [](const auto& c) { return c->state() == QLocalSocket::UnconnectedState; });
  };
  EXPECT_TRUE(testsupport::waitUntil([&] { return dropped() == 4; }, 5000)) << dropped();
  testsupport::waitUntil([] { return false; }, 200);
  EXPECT_EQ(dropped(), 4);
  clients.clear();

  first.setIdleTimeoutForTesting(100);
  QLocalSocket idle;
  idle.connectToServer(ui::SingleInstance::socketPath("quenby-test"));
  ASSERT_TRUE(idle.waitForConnected(1000));
  EXPECT_TRUE(testsupport::waitUntil([&] { return idle.state() == QLocalSocket::UnconnectedState; }, 5000));
  // A real hand-over still gets through.
  QSignalSpy received(&first, &ui::SingleInstance::linksReceived);
  ASSERT_TRUE(handOver({"qnby:///add?type=event"}, "quenby-test"));
  EXPECT_TRUE(testsupport::waitUntil([&] { return !received.isEmpty(); }));
}

}  // namespace
