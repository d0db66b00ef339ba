// Writes that fail part way, or meet another program's write, or odd folders: nothing is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <map>
#include <string>

#include "platform/calendarstore/filesystem.h"
#include "platform/calendarstore/store.h"
#include "tests/platform/calendarstore/fixtures.h"

using namespace calendarstore;
using namespace storetest;

namespace {

// The real calls, except that the n-th call of a kind fails (n = 0: every call), and a hook
// may act when a file is opened.
class FaultyFileSystem : public FileSystem {
 public:
  void failAt(const std::string& kind, int n, int err) { failures_[kind] = {n, err}; }
  std::function<void(const QByteArray& path)> onOpen;
  QStringList log;  // "rename <name>", "sync <folder>", …

  int open(const QByteArray& path, int flags, mode_t mode) override {
    if (onOpen) onOpen(path);
    if (fails("open")) return -1;
    const int fd = FileSystem::open(path, flags, mode);
    if (fd >= 0 && (flags & O_DIRECTORY)) folders_[fd] = QString::fromLocal8Bit(path);
    return fd;
  }
  ssize_t write(int fd, const char* data, size_t size) override {
    return fails("write") ? -1 : FileSystem::write(fd, data, size);
  }
  int fsync(int fd) override {
    if (fails("fsync")) return -1;
    if (folders_.contains(fd)) log << "sync " + folders_[fd];
    return FileSystem::fsync(fd);
  }
  int close(int fd) override {
    folders_.erase(fd);
    return FileSystem::close(fd);
  }
  int rename(const QByteArray& from, const QByteArray& to) override {
    return step("rename", to) ? -1 : FileSystem::rename(from, to);
  }
  int renameNoReplace(const QByteArray& from, const QByteArray& to) override {
    return step("renameNoReplace", to) ? -1 : FileSystem::renameNoReplace(from, to);
  }
  int link(const QByteArray& from, const QByteArray& to) override {
    return step("link", to) ? -1 : FileSystem::link(from, to);
  }
  int unlink(const QByteArray& path) override { return step("unlink", path) ? -1 : FileSystem::unlink(path); }

 private:
  bool fails(const std::string& kind) {
    const int n = ++calls_[kind];
    const auto it = failures_.find(kind);
    if (it == failures_.end() || (it->second.first != 0 && it->second.first != n)) return false;
    errno = it->second.second;
    return true;
  }
  bool step(const std::string& kind, const QByteArray& path) {
    const bool failed = fails(kind);
    if (!failed)
      log << QString::fromStdString(kind) + " " + QFileInfo(QString::fromLocal8Bit(path)).fileName();
    return failed;
  }
  std::map<std::string, std::pair<int, int>> failures_;
  std::map<std::string, int> calls_;
  std::map<int, QString> folders_;
};

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

QStringList occurrences(const Store& store) {
  QStringList out;
  for (const auto& e : store.events(at("2026-03-01T00:00"), at("2026-06-01T00:00")))
    out << local(e->startDate) + " " + e->title + " " + e->calendar->title;
  return out;
}

CalendarPtr calendarTitled(const Store& store, const QString& title) {
  for (const CalendarPtr& c : store.calendars(EntityType::Event)) {
    if (c->title == title) return c;
  }
  return nullptr;
}

EventPtr occurrenceOn(const Store& store, const char* day) {
  const auto found = store.events(at(QByteArray(day) + "T00:00"), at(QByteArray(day) + "T23:59"));
  return found.size() == 1 ? found[0] : nullptr;
}

const QByteArray kSeries = ics(event("s", R"(SUMMARY:Ten
DTSTART;TZID=Europe/Berlin:20260302T100000
DTEND;TZID=Europe/Berlin:20260302T110000
RRULE:FREQ=WEEKLY;COUNT=10)"));

}  // namespace

// Each step of a move between calendars and of a series split, made to fail in turn: the
// store's files and what it shows are exactly as before, and no temporary file is left.
TEST(StoreWriteFaults, aFailedStepUndoesTheStepsBeforeIt) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  struct Case {
    const char* operation;
    std::string call;
    int n;
  };
  // The move links its new file in (the temporary then goes: unlink 1), then removes the old
  // one (unlink 2); the split writes the new series' file before the old one's.
  const Case cases[] = {
      {"move", "link", 1},  {"move", "unlink", 2},  {"move", "write", 1},  {"move", "fsync", 1},
      {"split", "link", 1}, {"split", "rename", 1}, {"split", "write", 2}, {"split", "open", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " with " + c.call + " failing");
    TempStore temp;
    const QString path = temp.put("s.ics", kSeries);
    QDir().mkpath(temp.calendarFolder("acct", "home"));
    Store store(temp.root());
    const QStringList before = occurrences(store);
    ASSERT_EQ(before.size(), 10);
    FaultyFileSystem fs;
    fs.failAt(c.call, c.n, EIO);
    store.setFileSystemForTesting(&fs);

    EventPtr e = occurrenceOn(store, "2026-03-16");
    ASSERT_TRUE(e);
    e->title = "Changed";
    Result result;
    if (std::string(c.operation) == "move") {
      e->calendar = calendarTitled(store, "home");
      result = store.saveEvent(e, Span::ThisEvent);
    } else {
      result = store.saveEvent(e, Span::FutureEvents);
    }
    EXPECT_FALSE(result);
    EXPECT_EQ(readFile(path), kSeries);
    EXPECT_EQ(entries(temp.calendarFolder()), QStringList({"s.ics"}));
    EXPECT_EQ(entries(temp.calendarFolder("acct", "home")), QStringList());
    EXPECT_EQ(occurrences(store), before);
    EXPECT_FALSE(store.hasPendingChanges());
  }
}

// A move to another calendar or list, or a split, refused by a failed write: the item keeps the
// identifiers the store knows it by (so the caller can read it back), and saved again it moves
// or splits once, as asked, with nothing shown twice.
TEST(StoreWriteFaults, aRefusedMoveOrSplitSavedAgainIsMadeOnce) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  for (const char* operation : {"move", "split", "reminder"}) {
    SCOPED_TRACE(operation);
    const bool reminder = QByteArray(operation) == "reminder";
    TempStore temp;
    const QString path =
        temp.put("s.ics", reminder ? ics("BEGIN:VTODO\nUID:r\nSUMMARY:Ten\nDUE:20260302T100000Z\nEND:VTODO")
                                   : kSeries);
    QDir().mkpath(temp.calendarFolder("acct", "home"));
    const QByteArray before = readFile(path);
    Store store(temp.root());
    const CalendarPtr home = calendarTitled(store, "home");
    ASSERT_TRUE(home);
    CalendarItemPtr item;
    if (reminder) {
      const auto all = store.reminders(ReminderPredicate::all());
      ASSERT_EQ(all.size(), 1);
      item = all[0];
    } else {
      item = occurrenceOn(store, "2026-03-16");
    }
    ASSERT_TRUE(item);
    const QString identifier = item->calendarItemIdentifier, uid = item->calendarItemExternalIdentifier;
    const FileStamp file = item->file;
    item->title = "Changed";
    if (QByteArray(operation) != "split") item->calendar = home;
    auto save = [&] {
      if (reminder) return store.saveReminder(std::static_pointer_cast<Reminder>(item));
      const auto e = std::static_pointer_cast<Event>(item);
      return store.saveEvent(e, QByteArray(operation) == "split" ? Span::FutureEvents : Span::ThisEvent);
    };

    FaultyFileSystem fs;
    fs.failAt("link", 1, EIO);
    store.setFileSystemForTesting(&fs);
    ASSERT_FALSE(save());
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(item->calendarItemIdentifier, identifier);
    EXPECT_EQ(item->calendarItemExternalIdentifier, uid);
    EXPECT_EQ(item->file, file);
    EXPECT_EQ(item->title, "Changed") << "what the caller asked for stays for the retry";
    ASSERT_TRUE(store.calendarItem(item->calendarItemIdentifier)) << "the caller can read it back";
    EXPECT_EQ(store.calendarItem(item->calendarItemIdentifier)->title, "Ten");

    store.setFileSystemForTesting(nullptr);
    ASSERT_TRUE(save());
    Store fresh(temp.root());
    if (reminder) {
      const auto all = fresh.reminders(ReminderPredicate::all());
      ASSERT_EQ(all.size(), 1);
      EXPECT_EQ(all[0]->title, "Changed");
      EXPECT_EQ(all[0]->calendar->title, "home");
      EXPECT_EQ(entries(temp.calendarFolder()), QStringList());
      continue;
    }
    const QStringList shown = occurrences(fresh);
    EXPECT_EQ(shown.size(), 10) << shown.join(", ").toStdString();
    if (QByteArray(operation) == "move") {
      EXPECT_EQ(shown.filter(" Changed home").size(), 10) << shown.join(", ").toStdString();
      EXPECT_EQ(entries(temp.calendarFolder()), QStringList());
    } else {
      EXPECT_EQ(shown.filter(" Ten work").size(), 2) << shown.join(", ").toStdString();
      EXPECT_EQ(shown.filter(" Changed work").size(), 8) << shown.join(", ").toStdString();
    }
  }
}

// vfat, exfat and many FUSE mounts have no hard links (EPERM), some no no-replace rename either.
TEST(StoreWriteFaults, newItemsAreSavedWhereTheFileSystemHasNoLinks) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  for (const bool noReplaceRename : {true, false}) {
    SCOPED_TRACE(noReplaceRename ? "no-replace rename" : "exclusive create");
    TempStore temp;
    temp.put("s.ics", kSeries);
    QDir().mkpath(temp.calendarFolder("acct", "home"));
    Store store(temp.root());
    FaultyFileSystem fs;
    fs.failAt("link", 0, EPERM);
    if (!noReplaceRename) fs.failAt("renameNoReplace", 0, EINVAL);
    store.setFileSystemForTesting(&fs);

    EventPtr fresh = store.newEvent();
    fresh->calendar = calendarTitled(store, "home");
    fresh->title = "New";
    fresh->startDate = at("2026-03-03T09:00");
    fresh->endDate = at("2026-03-03T10:00");
    ASSERT_TRUE(store.saveEvent(fresh, Span::ThisEvent));
    // A move, which makes a new file and removes the old one.
    EventPtr e = occurrenceOn(store, "2026-03-02");
    e->calendar = calendarTitled(store, "home");
    ASSERT_TRUE(store.saveEvent(e, Span::ThisEvent));

    const QStringList shown = occurrences(store);
    EXPECT_EQ(shown.size(), 11);
    EXPECT_TRUE(shown.contains("2026-03-03T09:00 New home"));
    EXPECT_TRUE(shown.contains("2026-05-04T10:00 Ten home"));
    EXPECT_EQ(entries(temp.calendarFolder()), QStringList());
    EXPECT_EQ(entries(temp.calendarFolder("acct", "home")).size(), 2);  // no temporary file left
  }
}

// Another program rewrites the file after the store's first look and before its rename, to the
// same size and with its old modification time put back: its text stays, and the save says so.
TEST(StoreWriteFaults, aWriteThatLandsJustBeforeTheRenameIsNotOverwritten) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  const QString path = temp.put("s.ics", kSeries);
  Store store(temp.root());
  FaultyFileSystem fs;
  QByteArray theirs = kSeries;
  theirs.replace("SUMMARY:Ten", "SUMMARY:Six");
  fs.onOpen = [&](const QByteArray& opened) {
    if (!opened.endsWith(".tmp") || readFile(path) == theirs) return;
    struct stat st;
    ::stat(QFile::encodeName(path).constData(), &st);
    writeFile(path, theirs);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
  };
  store.setFileSystemForTesting(&fs);
  EventPtr e = occurrenceOn(store, "2026-03-02");
  ASSERT_TRUE(e);
  e->title = "Mine";
  const Result result = store.saveEvent(e, Span::FutureEvents);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().localizedDescription().contains("changed by another program"));
  EXPECT_EQ(readFile(path), theirs);
  EXPECT_EQ(entries(temp.calendarFolder()), QStringList({"s.ics"}));
}

// A save reported as done survives a power cut: the folder is synced after its entries changed.
TEST(StoreWriteFaults, theFolderIsSyncedAfterItsEntriesChange) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  temp.put("s.ics", kSeries);
  Store store(temp.root());
  FaultyFileSystem fs;
  store.setFileSystemForTesting(&fs);
  EventPtr e = occurrenceOn(store, "2026-03-02");
  e->title = "Renamed";
  ASSERT_TRUE(store.saveEvent(e, Span::ThisEvent));
  const qsizetype renamed = fs.log.indexOf("rename s.ics");
  ASSERT_GE(renamed, 0) << fs.log.join(", ").toStdString();
  EXPECT_GT(fs.log.indexOf("sync " + temp.calendarFolder(), renamed), renamed)
      << fs.log.join(", ").toStdString();

  ASSERT_TRUE(store.removeEvent(occurrenceOn(store, "2026-03-02"), Span::FutureEvents));
  const qsizetype removed = fs.log.indexOf("unlink s.ics");
  ASSERT_GE(removed, 0);
  EXPECT_GT(fs.log.indexOf("sync " + temp.calendarFolder(), removed), removed);
}

// An item file that is a link (into a synced folder, say): the file it points to takes the edit
// and the link stays a link.
TEST(StoreWriteFaults, anItemThatIsALinkIsEditedWhereItPoints) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  QTemporaryDir elsewhere;
  const QString target = elsewhere.path() + "/real.ics";
  writeFile(target, kSeries);
  QDir().mkpath(temp.calendarFolder());
  const QString link = temp.calendarFolder() + "/s.ics";
  ASSERT_TRUE(QFile::link(target, link));
  Store store(temp.root());
  EventPtr e = occurrenceOn(store, "2026-03-02");
  ASSERT_TRUE(e);
  e->title = "Edited";
  ASSERT_TRUE(store.saveEvent(e, Span::FutureEvents));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(readFile(target).contains("SUMMARY:Edited"));
  EXPECT_EQ(entries(temp.calendarFolder()), QStringList({"s.ics"}));
  EXPECT_EQ(entries(elsewhere.path()), QStringList({"real.ics"}));
  EXPECT_EQ(occurrenceOn(store, "2026-03-09")->title, "Edited");
}

// A calendar linked in from elsewhere loses only its link; a real calendar folder only what
// the store keeps in it.
TEST(StoreWriteFaults, removingACalendarRemovesOnlyWhatTheStoreOwns) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  QTemporaryDir elsewhere;
  writeFile(elsewhere.path() + "/a.ics", ics(event("a", "SUMMARY:A\nDTSTART:20260305T100000Z")));
  writeFile(elsewhere.path() + "/notes.txt", "mine");
  writeFile(elsewhere.path() + "/sub/deep.txt", "mine too");
  QDir().mkpath(temp.root() + "/acct");
  ASSERT_TRUE(QFile::link(elsewhere.path(), temp.calendarFolder("acct", "linked")));
  temp.put("b.ics", ics(event("b", "SUMMARY:B\nDTSTART:20260306T100000Z")), "acct", "real");
  temp.put("displayname", "Real", "acct", "real");
  temp.put("color", "#FF0000", "acct", "real");
  temp.put("readme.txt", "not an item", "acct", "real");
  temp.put("photos/p.jpg", "jpeg", "acct", "real");
  temp.put("c.ics", ics(event("c", "SUMMARY:C\nDTSTART:20260307T100000Z")), "acct", "plain");
  Store store(temp.root());
  ASSERT_EQ(store.calendars(EntityType::Event).size(), 3);

  ASSERT_TRUE(store.removeCalendar(calendarTitled(store, "linked")));
  EXPECT_FALSE(QFileInfo::exists(temp.calendarFolder("acct", "linked")));
  EXPECT_EQ(entries(elsewhere.path()), QStringList({"a.ics", "notes.txt", "sub"}));
  EXPECT_TRUE(QFileInfo::exists(elsewhere.path() + "/sub/deep.txt"));

  ASSERT_TRUE(store.removeCalendar(calendarTitled(store, "Real")));
  EXPECT_EQ(entries(temp.calendarFolder("acct", "real")), QStringList({"photos", "readme.txt"}));
  EXPECT_TRUE(QFileInfo::exists(temp.calendarFolder("acct", "real") + "/photos/p.jpg"));

  ASSERT_TRUE(store.removeCalendar(calendarTitled(store, "plain")));
  EXPECT_EQ(entries(temp.root() + "/acct"), QStringList({"real"}));
  EXPECT_EQ(occurrences(store), QStringList());
}
