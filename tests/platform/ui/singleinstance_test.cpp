/*
 * Tests the hand-over of links from a second start of a program to the one already running, over a
 * local socket named after the instance. The environment decides the socket's folder, so a test
 * that touches the socket sets up ScopedXdg before it asks for a path or listens. One object
 * listens, handOver() or a raw QLocalSocket sends, and a QSignalSpy on linksReceived shows what
 * came through. Other tests look at the folder itself: which one is chosen, with which mode, and
 * when it is refused.
 */
#include "platform/ui/singleinstance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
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
  // Only done is read while the thread runs, so only it is atomic; sent is read after join(),
  // which makes the thread's write visible. The join also has to come before the return because
  // the lambda refers to local variables.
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

TEST(SingleInstance, aLinkArrivesByteForByteMalformedOrNotAndOneTooLongIsNotSent) {
  testsupport::ScopedXdg xdg;
  ui::SingleInstance first("quenby-test");
  ASSERT_TRUE(first.listen());
  QSignalSpy received(&first, &ui::SingleInstance::linksReceived);
  // The receiver decides what to make of them: each arrives as it was written.
  const QStringList links{"qnby:///add?type=event&query=Tea at 5 ", "qnby:///add?query=a\nb\x01%zz%25",
                          ui::linkFromBytes("qnby:///add?query=Tea\xff\xfe")};
  // The second link holds a line feed and still arrives as one entry, so a bare line feed cannot
  // be what separates links on the way.
  ASSERT_TRUE(handOver(links, "quenby-test"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !received.isEmpty(); }));
  EXPECT_EQ(received.first().first().toStringList(), links);
  // The bytes ff and fe are not UTF-8. They survive in a string that is not valid UTF-16, from
  // which bytesOfLink() gets them back; a replacement character would be valid but would lose
  // them.
  EXPECT_EQ(ui::bytesOfLink(links[2]), QByteArray("qnby:///add?query=Tea\xff\xfe"));
  EXPECT_FALSE(QStringView(links[2]).isValidUtf16()) << "no replacement characters";
  EXPECT_EQ(ui::linkFromBytes("qnby:///show?id=J\xc3\xbcrgen"), QString::fromUtf8("qnby:///show?id=Jürgen"));

  // The prefix adds 18 bytes, so this link has 71,698 and the one that fits has 61,458; the limit
  // lies between them.
  const QStringList tooLong{"qnby:///add?query=" + QString(70 * 1024, 'a')};
  EXPECT_FALSE(ui::SingleInstance::fitsHandOver(tooLong));
  EXPECT_TRUE(ui::SingleInstance::fitsHandOver({"qnby:///add?query=" + QString(60 * 1024, 'a')}));
  EXPECT_FALSE(handOver(tooLong, "quenby-test"));
}

// This check is stricter than the hand-over, which delivers a line feed or a bad percent escape
// untouched: here both make the text no link. The scheme is compared with its case, and its colon
// is required.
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
  // A plain file now sits at the path. Binding a socket to a path that exists fails, so listen()
  // has to clear it first.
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
  // None of this is a link: " qnby:" starts with a space, and the 70 KiB after it never reach a
  // line feed.
  socket.write(QByteArray("not a url\n\x01\x02 qnby:\n") + QByteArray(70 * 1024, 'x'));
  socket.flush();
  // The result of the wait is not checked; it just gives the listener time to read the data or
  // hang up.
  testsupport::waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 1000);
  EXPECT_TRUE(received.isEmpty());
}

// The environment variable set (or unset, when empty) for the life of the object.
class ScopedVariable {
 public:
  // The old value is saved before the body changes anything. had_ is kept as well because
  // qgetenv() returns an empty array both for an unset variable and for an empty one. Only the
  // pointer to the name is stored, so the name must outlive the object, as a string literal does.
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

QString cacheHome() { return qEnvironmentVariable("XDG_CACHE_HOME"); }

// lstat() looks at a link itself and not at its target. The mask drops the file type and keeps the
// permission, setuid, setgid and sticky bits; if the call fails, the zeroed struct gives 0.
mode_t modeOf(const QString& path) {
  struct stat st {};
  ::lstat(QFile::encodeName(path).constData(), &st);
  return st.st_mode & 07777;
}

// Without a runtime folder of the user's alone the socket goes to a folder of its own under the
// user's cache folder, made for nobody else.
TEST(SingleInstance, withoutAPrivateRuntimeFolderTheSocketIsInTheCache) {
  testsupport::ScopedXdg xdg;
  const QString folder = cacheHome() + "/quenby-test/instance";
  for (const char* runtimeFolder : {"unset", "open to others"}) {
    SCOPED_TRACE(runtimeFolder);
    ScopedVariable runtime("XDG_RUNTIME_DIR", QByteArray(runtimeFolder) == "unset"
                                                  ? QByteArray()
                                                  : QFile::encodeName(xdg.runtimeDir()));
    // Mode 0755 lets other users into the folder, so it no longer counts as private even when the
    // variable names it.
    ASSERT_EQ(::chmod(QFile::encodeName(xdg.runtimeDir()).constData(), 0755), 0);
    EXPECT_EQ(ui::SingleInstance::socketPath("quenby-test"), folder + "/quenby-test.socket");
    ui::SingleInstance instance("quenby-test");
    ASSERT_TRUE(instance.listen());
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(cacheHome() + "/quenby-test"), 0700u);
    EXPECT_TRUE(ui::SingleInstance::isRunning("quenby-test", 1000));
  }
}

// Another local user who makes the folder first (or a folder open to everyone) could listen
// there and receive every link, or keep the program from starting: such a folder is never
// used, and the reason is said plainly instead of "seems to run already".
TEST(SingleInstance, aSocketFolderThatIsNotTheUsersAloneIsRefusedWithItsReason) {
  const bool root = ::getuid() == 0;
  const struct {
    const char* name;
    const char* path;  // under the cache folder
    const char* made;  // "folder", "file" or "link"
    // 0 leaves the mode as it is; the link needs that because chmod() would follow it and change
    // the target.
    mode_t mode;
    bool givenAway;  // to nobody: needs root
    const char* reason;
  } cases[] = {
      {"another user's folder", "quenby-test/instance", "folder", 0700, true, "belongs to nobody"},
      {"another user's program folder", "quenby-test", "folder", 0700, true, "belongs to nobody"},
      {"open to others", "quenby-test/instance", "folder", 0777, false, "mode 0777"},
      {"a program folder open to writes", "quenby-test", "folder", 0777, false, "mode 0777"},
      {"a link", "quenby-test/instance", "link", 0, false, "is a link"},
      {"a file", "quenby-test/instance", "file", 0600, false, "is not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.givenAway && !root) continue;
    testsupport::ScopedXdg xdg;
    ScopedVariable runtime("XDG_RUNTIME_DIR", {});
    QTemporaryDir elsewhere;
    const QString path = cacheHome() + "/" + c.path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (QByteArray(c.made) == "link") {
      ASSERT_TRUE(QFile::link(elsewhere.path(), path));
    } else if (QByteArray(c.made) == "file") {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    } else {
      ASSERT_TRUE(QDir().mkdir(path));
    }
    if (c.mode) {
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
    }
    if (c.givenAway) {
      ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }

    ui::SingleInstance instance("quenby-test");
    const auto listening = instance.listen();
    ASSERT_FALSE(listening);
    EXPECT_EQ(listening.error().kind, ui::SingleInstance::ListenError::Kind::NoPrivateFolder);
    // The space after the path makes the whole path count: without it a complaint about
    // quenby-test/instance would also pass for the row on quenby-test.
    EXPECT_TRUE(listening.error().description.contains(path + " "))
        << listening.error().description.toStdString();
    EXPECT_TRUE(listening.error().description.contains(c.reason))
        << listening.error().description.toStdString();
    EXPECT_FALSE(ui::SingleInstance::isRunning("quenby-test", 200));
    EXPECT_FALSE(ui::SingleInstance::sendToRunning({"qnby:///add?type=event"}, "quenby-test", 200));
    // The link leads here, so an entry would mean that listen() had followed it.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
    // On Linux a link has mode 0777 of its own, which is what modeOf() sees for the row with mode
    // 0.
    EXPECT_EQ(modeOf(path), c.mode ? c.mode : 0777u) << "nothing is changed in another's folder";
  }
}

// Thousands of idle connections cost descriptors and memory: at most 16 at once, each dropped
// when it has stayed open for a few seconds.
TEST(SingleInstance, idleAndExcessConnectionsAreDropped) {
  testsupport::ScopedXdg xdg;
  ui::SingleInstance first("quenby-test");
  // A minute is far longer than this part should take, so connections dropped here go for their
  // number and not for idling.
  first.setIdleTimeoutForTesting(60'000);
  ASSERT_TRUE(first.listen());
  std::vector<std::unique_ptr<QLocalSocket>> clients;
  for (int i = 0; i < 20; ++i) {
    clients.push_back(std::make_unique<QLocalSocket>());
    clients.back()->connectToServer(ui::SingleInstance::socketPath("quenby-test"));
    // This holds for the clients over the limit too: the system completes a connection before the
    // listener accepts it, and the listener drops it later.
    ASSERT_TRUE(clients.back()->waitForConnected(1000));
  }
  auto dropped = [&] {
    return std::count_if(clients.begin(), clients.end(),
                         [](const auto& c) { return c->state() == QLocalSocket::UnconnectedState; });
  };
  EXPECT_TRUE(testsupport::waitUntil([&] { return dropped() == 4; }, 5000)) << dropped();
  // The condition is never met, so this just lets events run for the full time given, in which a
  // fifth drop would show.
  testsupport::waitUntil([] { return false; }, 200);
  EXPECT_EQ(dropped(), 4);
  // Frees the 16 places, so that the next connection is dropped for idling and not for being one
  // too many.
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
