/*
 * Exercises the UserDefaults store through its public interface against real files in temporary
 * XDG folders. Most tests follow one path: take a suite by name, change it, call synchronize, drop
 * the suites in memory with resetForTesting, then take the suite again so that its values must
 * come from the JSON file. Others plant a damaged, odd or half-written file first and check what
 * the suite reads, what it warns about and where the original ends up. The last ones drive the
 * event loop and the dispatch queues to cover delayed saving, saving at quit and reading from
 * several threads.
 */
#include "platform/foundation/userdefaults.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPoint>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <limits>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/notificationcenter.h"
#include "tests/support/environment.h"
#include "tests/support/messagecapture.h"

using foundation::UserDefaults;

namespace {

// Every test starts from fresh XDG folders and leaves no suite in memory behind.
class UserDefaultsTest : public ::testing::Test {
 protected:
  // The reset comes before the test body as well, so suites that other code in this process has
  // opened cannot answer with values from another folder.
  UserDefaultsTest() { UserDefaults::resetForTesting(); }
  ~UserDefaultsTest() override { UserDefaults::resetForTesting(); }

  // A file that cannot be opened reads as empty bytes, so a comparison with non-empty expected
  // bytes fails instead of passing by accident.
  static QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Creates the folder first, because fresh XDG folders need not contain it yet. A failed ASSERT
  // leaves only this helper: the calling test records the failure but runs on.
  static void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // Matches moved-aside files of whatever suite, which is enough because each test has its own
  // folder. QDir::Files does not list a FIFO, so the test with one does its own listing.
  QStringList asideFiles() const {
    return QDir(xdg_.configHome() + "/quenby").entryList({"*.corrupt-*"}, QDir::Files);
  }

  // As a member it is built before the constructor body and destroyed after the destructor body,
  // so both resets run while the temporary folders are in force.
  testsupport::ScopedXdg xdg_;
};

// Makes this thread's file accesses those of an ordinary user while it lives, so
// permission checks hold even when the tests run as root.
class ScopedUnprivilegedFiles {
 public:
  ScopedUnprivilegedFiles() : root_(geteuid() == 0) {
    // On Linux, leaving fsuid 0 also takes away the capabilities that let root pass file
    // permission checks; going back to 0 restores them. The change holds for the calling thread
    // only, so file work done on another thread would not be affected.
    if (root_) setfsuid(65534);
  }
  ~ScopedUnprivilegedFiles() {
    if (root_) setfsuid(0);
  }

 private:
  bool root_;
};

// One value for each stored kind, picked where a sloppy encoding would show: a float beside a
// double of the same decimal value, a whole double that could come back as an integer, infinity,
// which JSON has no number for, and a date with 123 milliseconds. The byte array gets an explicit
// length of 10 because it starts with a zero byte; the tenth byte is the literal's own terminator.
QVariantMap everyType() {
  QVariantMap nested{{"flag", false}, {"list", QVariantList{qint64(1), 2.5, QString("three")}}};
  return {
      {"bool", true},
      {"integer", qint64(-42)},
      {"bigInteger", qint64(4611686018427387905)},  // 2^62 + 1: not exact as a double
      {"float", 0.1f},
      {"double", 0.1},
      {"wholeDouble", 2.0},
      {"infinity", std::numeric_limits<double>::infinity()},
      {"string", QString("Grüße \"quoted\" \n line")},
      {"emptyString", QString()},
      {"data", QByteArray("\x00\xff\x10 bytes", 10)},
      {"date", QDateTime::fromMSecsSinceEpoch(1774747800123, Qt::UTC)},
      {"array", QVariantList{true, qint64(7), QVariantList{}, QVariantMap{}}},
      {"dictionary", nested},
  };
}

}  // namespace

TEST_F(UserDefaultsTest, everyValueTypeSurvivesTheFileExactly) {
  auto& defaults = UserDefaults::suite("group.roundtrip");
  const QVariantMap values = everyType();
  for (auto it = values.begin(); it != values.end(); ++it) ASSERT_TRUE(defaults.set(it.value(), it.key()));
  ASSERT_TRUE(defaults.synchronize());
  ASSERT_TRUE(QFile::exists(xdg_.configHome() + "/quenby/group.roundtrip.json"));

  // Without this the suite would answer from memory and the comparison below would say nothing
  // about the file.
  UserDefaults::resetForTesting();
  auto& reread = UserDefaults::suite("group.roundtrip");
  EXPECT_EQ(reread.keys().size(), values.size());
  for (auto it = values.begin(); it != values.end(); ++it) {
    const QVariant back = reread.objectForKey(it.key());
    // The type is compared separately because QVariant equality converts between numbers: a double
    // 2.0 that came back as the integer 2 would still pass the value check.
    EXPECT_EQ(back.typeId(), QVariant(it.value()).typeId()) << it.key().toStdString();
    EXPECT_EQ(back, it.value()) << it.key().toStdString();
  }
  EXPECT_EQ(reread.integerForKey("bigInteger"), 4611686018427387905);
  EXPECT_EQ(reread.floatForKey("float"), 0.1f);
  EXPECT_EQ(reread.doubleForKey("double"), 0.1);
  EXPECT_TRUE(std::isinf(reread.doubleForKey("infinity")));
  // The value went in as a null QString. It must come back as a present string, not as a missing
  // key; null and empty strings compare equal in Qt.
  EXPECT_EQ(reread.stringForKey("emptyString"), QString(""));
}

TEST_F(UserDefaultsTest, typedGettersReadMissingAndMistypedValuesAsNothing) {
  auto& d = UserDefaults::suite("group.typed");
  d.set(QString("12"), "text");
  d.set(qint64(3), "number");
  d.set(32400.75, "seconds");
  d.set(true, "flag");
  d.set(QVariantList{1}, "list");

  // One row per key with the answer of each getter. The number getters fall back to false, 0 and
  // 0.0, while the others return an empty optional, so only hasKey tells a missing key from a
  // mistyped one.
  struct Row {
    const char* key;
    bool asBool;
    qint64 asInteger;
    double asDouble;
    bool hasString, hasData, hasArray, hasDictionary;
  };
  // The string "12" is not parsed into a number. The double 32400.75 loses its fraction as an
  // integer and gives 32400, where rounding would give 32401. The boolean true counts as 1 and
  // 1.0.
  const Row rows[] = {
      {"missing", false, 0, 0.0, false, false, false, false},
      {"text", false, 0, 0.0, true, false, false, false},
      {"number", true, 3, 3.0, false, false, false, false},
      {"seconds", true, 32400, 32400.75, false, false, false, false},  // written as double, read as integer
      {"flag", true, 1, 1.0, false, false, false, false},
      {"list", false, 0, 0.0, false, false, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(d.boolForKey(row.key), row.asBool);
    EXPECT_EQ(d.integerForKey(row.key), row.asInteger);
    EXPECT_EQ(d.doubleForKey(row.key), row.asDouble);
    EXPECT_EQ(d.stringForKey(row.key).has_value(), row.hasString);
    EXPECT_EQ(d.dataForKey(row.key).has_value(), row.hasData);
    EXPECT_EQ(d.arrayForKey(row.key).has_value(), row.hasArray);
    EXPECT_EQ(d.dictionaryForKey(row.key).has_value(), row.hasDictionary);
    EXPECT_EQ(d.hasKey(row.key), std::string(row.key) != "missing");
  }

  d.removeObject("text");
  EXPECT_FALSE(d.hasKey("text"));
  d.set(QVariant(), "number");  // an invalid value removes too
  EXPECT_FALSE(d.hasKey("number"));
}

TEST_F(UserDefaultsTest, refusesValuesThatAreNoPropertyList) {
  testsupport::ScopedMessageCapture messages;
  auto& d = UserDefaults::suite("group.refuse");
  EXPECT_FALSE(d.set(QVariant::fromValue(QPoint(1, 2)), "point"));
  // One unsuitable element refuses the whole list; the valid 1 beside it is not stored on its own,
  // as the hasKey check on "nested" shows.
  EXPECT_FALSE(d.set(QVariantList{1, QVariant::fromValue(QPoint(1, 2))}, "nested"));
  EXPECT_FALSE(d.hasKey("point"));
  EXPECT_FALSE(d.hasKey("nested"));
  EXPECT_TRUE(messages.contains("not a property list"));
}

// What the views show by is built again from this notification, so every change posts one
// (naming its suite) and a refused value or the removal of a missing key posts none.
TEST_F(UserDefaultsTest, everyChangePostsItsSuiteAndNothingElseDoes) {
  // Filled by the observer and read without running an event loop, so the test also relies on
  // delivery happening during the change itself.
  QStringList posted;
  auto& center = foundation::NotificationCenter::shared();
  const auto token = center.addObserver(
      UserDefaults::kDidChangeNotification, foundation::NotificationCenter::Queue::Posting,
      [&](const foundation::Notification& note) { posted.append(note.userInfo.value("suite").toString()); });
  testsupport::ScopedMessageCapture messages;
  auto& d = UserDefaults::suite("group.posting");
  // Setting and then clearing "a" gives two posts, the missing key and the refused QPoint give
  // none, and the other suite gives one: three in all, in that order.
  d.set(1, "a");
  d.set(QVariant(), "a");
  d.removeObject("missing");
  d.set(QVariant::fromValue(QPoint(1, 2)), "point");
  UserDefaults::suite("group.other").set(true, "b");
  // The observer holds a reference to the local list, so it has to be removed before the test
  // returns.
  center.removeObserver(token);
  EXPECT_EQ(posted, QStringList({"group.posting", "group.posting", "group.other"}));
}

TEST_F(UserDefaultsTest, suitesAreSharedPerNameAndKeptApart) {
  EXPECT_EQ(&UserDefaults::suite("group.a"), &UserDefaults::suite("group.a"));
  // The empty name stands for the standard suite, so both calls must give the same object and not
  // two stores writing the same settings.
  EXPECT_EQ(&UserDefaults::standard(), &UserDefaults::suite(""));
  UserDefaults::suite("group.a").set(1, "key");
  EXPECT_FALSE(UserDefaults::suite("group.b").hasKey("key"));
  EXPECT_FALSE(UserDefaults::standard().hasKey("key"));
}

TEST_F(UserDefaultsTest, suiteNamesCannotLeaveTheSettingsFolder) {
  const QString folder = xdg_.configHome() + "/quenby/";
  for (const QString name : {"../escape", "/abs/path", ".hidden"}) {
    const QString path = UserDefaults::suite(name).filePath();
    // The prefix alone proves little, since a path like folder + "../escape.json" also starts with
    // the folder. The next check, that no slash follows, is what rules out climbing out or
    // entering a subfolder.
    EXPECT_TRUE(path.startsWith(folder)) << path.toStdString();
    EXPECT_FALSE(path.mid(folder.size()).contains('/')) << path.toStdString();
    EXPECT_FALSE(path.mid(folder.size()).startsWith('.')) << path.toStdString();
  }
}

TEST_F(UserDefaultsTest, aCorruptFileIsMovedAsideUntouchedAndTheSuiteStartsEmpty) {
  const QString path = xdg_.configHome() + "/quenby/group.corrupt.json";
  // Four ways to be unusable: broken JSON, valid JSON that is no object, an object with a foreign
  // format marker, and binary bytes. The last needs its length of 10 given, as it begins with a
  // zero byte and would otherwise be taken as empty.
  const QByteArray rows[] = {
      "{ this is not json",
      "[1, 2, 3]",
      R"({"format": "something-else", "values": {}})",
      QByteArray("\x00\x01\x02garbage", 10),
  };
  for (const QByteArray& bytes : rows) {
    SCOPED_TRACE(bytes.toStdString());
    // The suite of the previous row must leave memory, or the file written below would not be
    // read. The older aside files go too, so that exactly one can be expected per row.
    UserDefaults::resetForTesting();
    for (const QString& old : asideFiles()) QFile::remove(xdg_.configHome() + "/quenby/" + old);
    write(path, bytes);

    // The capture has to be in place before the suite is opened and first used, since that is when
    // the warning comes.
    testsupport::ScopedMessageCapture messages;
    auto& d = UserDefaults::suite("group.corrupt");
    EXPECT_TRUE(d.keys().isEmpty());
    EXPECT_TRUE(messages.contains("moved it to"));
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1);
    // Byte for byte the same, so the user's data can still be recovered by hand.
    EXPECT_EQ(read(xdg_.configHome() + "/quenby/" + aside.first()), bytes);

    d.set(QString("fresh"), "key");  // the suite works on, into a new file
    ASSERT_TRUE(d.synchronize());
    UserDefaults::resetForTesting();
    EXPECT_EQ(UserDefaults::suite("group.corrupt").stringForKey("key"), QString("fresh"));
  }
}

// A FIFO would block the read forever and hang the start; a huge file would fill the memory.
TEST_F(UserDefaultsTest, aFileThatIsNoRegularFileOrIsHugeIsMovedAsideUnread) {
  const QString folder = xdg_.configHome() + "/quenby";
  QDir().mkpath(folder);
  const QString path = folder + "/group.odd.json";
  for (const char* kind : {"fifo", "huge"}) {
    SCOPED_TRACE(kind);
    UserDefaults::resetForTesting();
    if (QByteArray(kind) == "fifo") {
      // Nothing opens the other end of this FIFO, so an ordinary blocking open for reading would
      // not return.
      ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
      QFile huge(path);
      ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
      ASSERT_TRUE(huge.resize(17LL * 1024 * 1024));  // sparse: costs no disk
    }
    testsupport::ScopedMessageCapture messages;
    auto& d = UserDefaults::suite("group.odd");
    EXPECT_TRUE(d.keys().isEmpty());
    EXPECT_TRUE(messages.contains("moved it to"));
    // The odd file must be gone from the suite's path, because the save further down puts a
    // regular file there.
    EXPECT_FALSE(QFileInfo::exists(path));
    // QDir::System is needed to list the FIFO; with QDir::Files alone the first round would find
    // nothing.
    const QStringList aside =
        QDir(folder).entryList({"group.odd.json.corrupt-*"}, QDir::Files | QDir::System);
    ASSERT_EQ(aside.size(), 1);
    d.set(QString("fresh"), "key");
    EXPECT_TRUE(d.synchronize());
    // Clears both the newly saved file and the one moved aside, so the second round starts with an
    // empty folder and again expects exactly one aside file.
    QFile::remove(path);
    QFile::remove(folder + "/" + aside.first());
  }
}

TEST_F(UserDefaultsTest, malformedEntriesAreSkippedAndTheOriginalIsKept) {
  const QString path = xdg_.configHome() + "/quenby/group.partial.json";
  // Each value is an object with a single type tag. Five of the six entries are bad: an integer
  // with a fraction, an unknown tag, invalid data, an unreadable date, and an array with one wrong
  // element. The array counts once and is dropped whole, although its first element is fine.
  const QByteArray bytes = R"({"format": "quenby-defaults", "version": 1, "values": {
      "good": {"integer": 5},
      "fraction": {"integer": 1.5},
      "unknownTag": {"colour": "red"},
      "badData": {"data": "@@@"},
      "badDate": {"date": "yesterday"},
      "deepBad": {"array": [{"bool": true}, {"bool": "yes"}]}}})";
  write(path, bytes);

  testsupport::ScopedMessageCapture messages;
  auto& d = UserDefaults::suite("group.partial");
  EXPECT_EQ(d.keys(), QStringList{"good"});
  EXPECT_EQ(d.integerForKey("good"), 5);
  EXPECT_TRUE(messages.contains("skipped 5 malformed"));
  // The next save would write only "good", so the original is kept aside even though the file
  // could be partly read.
  const QStringList aside = asideFiles();
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(read(xdg_.configHome() + "/quenby/" + aside.first()), bytes);
}

TEST_F(UserDefaultsTest, anUnmovableBadFileIsNeverOverwritten) {
  // A read-only folder: the bad file can be neither read, renamed nor replaced.
  const QString folder = xdg_.configHome() + "/quenby";
  const QString path = folder + "/group.stuck.json";
  write(path, "not json");
  // Renaming or replacing a file needs write permission on its folder, not on the file, so the
  // folder is what gets locked.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
  testsupport::ScopedMessageCapture messages;
  auto& d = UserDefaults::suite("group.stuck");
  {
    ScopedUnprivilegedFiles unprivileged;  // root ignores the permissions otherwise
    d.set(1, "key");
    EXPECT_FALSE(d.synchronize());
  }
  // With the permission back, the file system would allow the write. The refusal that follows must
  // therefore come from what the suite remembers about the file.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_FALSE(d.synchronize());  // still refuses: the bad file was never moved aside
  EXPECT_EQ(read(path), "not json");
  EXPECT_TRUE(messages.contains("could not be moved aside"));
}

TEST_F(UserDefaultsTest, anInterruptedWriteLeavesTheOldFileReadable) {
  auto& d = UserDefaults::suite("group.interrupted");
  d.set(QString("old"), "key");
  ASSERT_TRUE(d.synchronize());
  const QString path = d.filePath();

  // What a crash between writing the temporary file and the rename leaves behind.
  write(path + ".Ab12Cd", R"({"format": "quenby-defaults", "version": 1, "values": {"key": {"str)");
  // Makes the suite read its folder again with the half-written file lying beside the real one.
  UserDefaults::resetForTesting();
  testsupport::ScopedMessageCapture messages;
  auto& reread = UserDefaults::suite("group.interrupted");
  EXPECT_EQ(reread.stringForKey("key"), QString("old"));
  // The leftover has the suite's file name plus a suffix. It must be ignored silently, not treated
  // as a damaged settings file.
  EXPECT_TRUE(messages.warnings().isEmpty());

  reread.set(QString("new"), "key");
  ASSERT_TRUE(reread.synchronize());
  UserDefaults::resetForTesting();
  EXPECT_EQ(UserDefaults::suite("group.interrupted").stringForKey("key"), QString("new"));
  // The later save must have replaced the file as a whole, leaving one complete JSON object.
  EXPECT_TRUE(QJsonDocument::fromJson(read(path)).isObject());
}

TEST_F(UserDefaultsTest, aChangeIsSavedWithoutSynchronize) {
  UserDefaults::setSaveDelayForTesting(50);  // the periodic save, without its 3 s
  auto& d = UserDefaults::suite("group.periodic");
  d.set(qint64(9), "key");
  const QString path = d.filePath();
  // The change does not write the file by itself; the save waits for the event loop, which has not
  // run yet.
  EXPECT_FALSE(QFile::exists(path));
  // An upper limit for slow machines. The loop ends as soon as the file appears, normally soon
  // after the 50 ms delay.
  QDeadlineTimer deadline(10000);
  while (!QFile::exists(path) && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  // Put back before the assertion, because a failing ASSERT returns at once and would leave the
  // short delay in force for later tests.
  UserDefaults::setSaveDelayForTesting(3000);
  ASSERT_TRUE(QFile::exists(path));
  UserDefaults::resetForTesting();
  EXPECT_EQ(UserDefaults::suite("group.periodic").integerForKey("key"), 9);
}

TEST_F(UserDefaultsTest, pendingChangesAreSavedWhenTheApplicationQuits) {
  auto& d = UserDefaults::suite("group.quit");
  d.set(QString("kept"), "key");
  // Quit has an effect only on a running loop, so it is queued to fire once exec has started.
  QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
  QCoreApplication::exec();  // returns long before the periodic save is due
  UserDefaults::resetForTesting();
  EXPECT_EQ(UserDefaults::suite("group.quit").stringForKey("key"), QString("kept"));
}

TEST_F(UserDefaultsTest, readersOnTheGlobalQueueSeeConsistentValuesWhileTheMainQueueWrites) {
  auto& d = UserDefaults::suite("group.threads");
  constexpr int kWrites = 2000;
  std::atomic<bool> done{false};
  std::atomic<int> inconsistent{0};
  std::atomic<int> backwards{0};
  std::atomic<int> reads{0};

  // Four readers spin until the last main-queue block sets the flag. They hold references to
  // locals of this test, so none may still be running when it returns.
  for (int reader = 0; reader < 4; ++reader) {
    foundation::dispatch::globalAsync([&] {
      qint64 last = 0;
      while (!done.load()) {
        const qint64 counter = d.integerForKey("counter");
        // The writer only counts up, so a lower value than the last one this reader saw would mean
        // it was given stale data.
        if (counter < last) ++backwards;
        last = counter;
        if (auto pair = d.dictionaryForKey("pair")) {
          // Both entries are written by one set call with the same number. A difference would mean
          // that a reader saw a half-replaced dictionary.
          if (pair->value("a") != pair->value("b")) ++inconsistent;
        }
        // The counter is shared by all readers, so about one read in 97 saves, starting with the
        // very first. This puts file writes in between the changes.
        if (reads.fetch_add(1) % 97 == 0) d.synchronize();
      }
    });
  }
  for (qint64 i = 1; i <= kWrites; ++i) {
    foundation::dispatch::mainAsync([&d, i] {
      d.set(i, "counter");
      d.set(QVariantMap{{"a", i}, {"b", i}}, "pair");
      d.set(QVariantList{i}, "list");
    });
  }
  // Queued after the 2000 write blocks, so the readers are stopped once the writes are through.
  foundation::dispatch::mainAsync([&] { done = true; });
  ASSERT_TRUE(foundation::dispatch::runMainUntilIdle(60));

  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(inconsistent.load(), 0);
  EXPECT_EQ(backwards.load(), 0);
  ASSERT_TRUE(d.synchronize());
  UserDefaults::resetForTesting();
  EXPECT_EQ(UserDefaults::suite("group.threads").integerForKey("counter"), kWrites);
}
