#include "platform/calendarstore/store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>

#include "platform/calendarstore/internal.h"
#include "platform/calendarstore/logging.h"
#include "platform/calendarstore/watcher.h"
#include "platform/calendarstore/writer.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/memory.h"
#include "platform/foundation/notificationcenter.h"

Q_LOGGING_CATEGORY(lcCalendarStore, "quenby.calendarstore")

namespace calendarstore {

using namespace detail;

QString detail::calendarIdentifierFor(const QString& relativePath) {
  return QString::fromLatin1(
      QCryptographicHash::hash(relativePath.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
}

namespace {

constexpr auto kSourceMetadata = ".quenby-source";
constexpr auto kCalendarMetadata = ".quenby-calendar";
constexpr qint64 kShortSpan = 40 * 86400;  // longer spans go to the list scanned in full

// A metadata file's text, read as item files are: another program's folder may name a FIFO
// (which would block the open or the read for good) or a device that never ends. Only a plain
// file of at most `limit` bytes is read; otherwise why not (empty when there is no such file).
std::expected<QByteArray, QString> readMetadata(const QString& path, qsizetype limit) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return std::unexpected(errno == ENOENT || errno == ENOTDIR ? QString() : qt_error_string(errno));
  struct stat st;
  std::optional<QByteArray> data;
  QString why;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    why = QStringLiteral("a metadata file that is not a plain file");
  else if (st.st_size > limit || !(data = readUpTo(fd, static_cast<qsizetype>(st.st_size), limit)) ||
           data->size() > limit)
    why = QStringLiteral("a metadata file larger than %1 bytes or unreadable").arg(limit);
  ::close(fd);
  if (!why.isEmpty()) return std::unexpected(why);
  return *data;
}

QHash<QString, QString> keyValuesOf(const QByteArray& text) {
  QHash<QString, QString> out;
  for (const QByteArray& raw : text.split('\n')) {
    const QByteArray line = raw.trimmed();
    const qsizetype eq = line.indexOf('=');
    if (line.isEmpty() || line.startsWith('#') || eq <= 0) continue;
    out.insert(QString::fromUtf8(line.left(eq).trimmed()).toLower(),
               QString::fromUtf8(line.mid(eq + 1).trimmed()));
  }
  return out;
}

void writeSmallText(const QString& path, const QByteArray& text) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text);
}

bool isTrue(const QString& v) {
  return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == "1";
}

// vdir colours are "#RRGGBB" or "#RRGGBBAA" (as vdirsyncer writes them); anything else falls
// back to a default. A calendar's colour is drawn opaque: an alpha of 0 would hide its title.
QColor parseColor(const QString& text, const QString& seed) {
  static const QColor palette[] = {QColor(0x1b, 0xad, 0xf8), QColor(0x63, 0xda, 0x38),
                                   QColor(0xff, 0x95, 0x00), QColor(0xcc, 0x73, 0xe1),
                                   QColor(0xff, 0x2d, 0x55), QColor(0xa2, 0x84, 0x5e)};
  const QString t = text.trimmed();
  const auto hex = [](QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  };
  const bool wellFormed = (t.size() == 7 || t.size() == 9) && t.startsWith(QLatin1Char('#')) &&
                          std::all_of(t.begin() + 1, t.end(), hex);
  if (wellFormed) {
    const uint rgb = QStringView(t).mid(1, 6).toUInt(nullptr, 16);
    return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
  }
  return palette[qHash(seed) % std::size(palette)];
}

SourceType sourceTypeOf(const QString& name) {
  const QString n = name.toLower();
  if (n == "caldav") return SourceType::CalDAV;
  if (n == "exchange") return SourceType::Exchange;
  if (n == "subscribed") return SourceType::Subscribed;
  if (n == "birthdays") return SourceType::Birthdays;
  if (n == "mobileme") return SourceType::MobileMe;
  return SourceType::Local;
}

CalendarType calendarTypeOf(SourceType t) {
  switch (t) {
    case SourceType::CalDAV:
    case SourceType::MobileMe:
      return CalendarType::CalDAV;
    case SourceType::Exchange:
      return CalendarType::Exchange;
    case SourceType::Subscribed:
      return CalendarType::Subscription;
    case SourceType::Birthdays:
      return CalendarType::Birthday;
    default:
      return CalendarType::Local;
  }
}

QString identifierFor(const QString& relativePath) { return calendarIdentifierFor(relativePath); }

bool ignoredName(const char* name) { return name[0] == '.'; }

bool isItemName(const char* name) {
  const size_t len = strlen(name);
  return !ignoredName(name) && len >= 5 && strcasecmp(name + len - 4, ".ics") == 0;
}

// What a folder holds: its folders (a source's calendars), whether it holds items itself, and
// whether it carries a calendar's vdir metadata.
struct Listing {
  std::vector<QString> folders;
  qsizetype items = 0;
  bool calendarMetadata = false;
};

Listing listingOf(const QString& path) {
  Listing out;
  DIR* dir = opendir(QFile::encodeName(path).constData());
  if (!dir) return out;
  while (dirent* e = readdir(dir)) {
    if (ignoredName(e->d_name)) continue;
    bool isDir = e->d_type == DT_DIR;
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      struct stat st;
      isDir = fstatat(dirfd(dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    if (isDir)
      out.folders.push_back(QFile::decodeName(e->d_name));
    else if (isItemName(e->d_name))
      ++out.items;
    else if (strcmp(e->d_name, "displayname") == 0 || strcmp(e->d_name, "color") == 0)
      out.calendarMetadata = true;
  }
  closedir(dir);
  std::sort(out.folders.begin(), out.folders.end());
  return out;
}

std::vector<QString> subfolders(const QString& path) { return listingOf(path).folders; }

// A write killed between writing its hidden temporary file and renaming it leaves the file
// behind. Ours are ".<name>.<8 hex digits>.tmp"; those older than any write takes are removed
// when the store opens, and no other file.
bool isStaleTemporary(const char* name, const struct stat& st, time_t now) {
  constexpr time_t kOld = 3600;
  const size_t len = strlen(name);
  constexpr size_t kTail = 1 + 8 + 4;  // ".xxxxxxxx.tmp"
  if (len < 2 + kTail || name[0] != '.' || strcmp(name + len - 4, ".tmp") != 0 || name[len - kTail] != '.')
    return false;
  for (size_t i = len - kTail + 1; i < len - 4; ++i) {
    if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
  }
  return S_ISREG(st.st_mode) && st.st_mtime < now - kOld;
}

void removeStaleTemporaries(const QString& folder) {
  DIR* dir = opendir(QFile::encodeName(folder).constData());
  if (!dir) return;
  const time_t now = time(nullptr);
  while (dirent* e = readdir(dir)) {
    struct stat st;
    if (e->d_name[0] != '.' || fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (isStaleTemporary(e->d_name, st, now) && unlinkat(dirfd(dir), e->d_name, 0) == 0)
      qCInfo(lcCalendarStore) << "removed a temporary file left by an unfinished write:"
                              << folder + '/' + QFile::decodeName(e->d_name);
  }
  closedir(dir);
}

void removeStaleTemporariesBelow(const QString& root) {
  removeStaleTemporaries(root);
  for (const QString& source : subfolders(root)) {
    const QString sourceFolder = root + QLatin1Char('/') + source;
    removeStaleTemporaries(sourceFolder);
    for (const QString& calendar : subfolders(sourceFolder))
      removeStaleTemporaries(sourceFolder + QLatin1Char('/') + calendar);
  }
}

// What queries need of one calendar, rebuilt only when its files change.
struct CalendarIndex {
  struct Entry {
    qint64 spanStart, spanEnd;
    const FileRecord* record;
  };
  std::vector<Entry> shortEvents;  // by spanStart
  qint64 maxShortSpan = 0;
  std::vector<Entry> longEvents;
  std::vector<const FileRecord*> todos;
  // Sorted by the hash of the identifier or UID: cheap to rebuild after a write, unlike a hash
  // table of strings.
  using Key = std::pair<size_t, const FileRecord*>;
  std::vector<Key> byItemId, byUid;

  template <typename Match>
  static void find(const std::vector<Key>& keys, const QString& text, Match&& match) {
    const size_t h = qHash(text);
    for (auto it = std::lower_bound(keys.begin(), keys.end(), Key{h, nullptr});
         it != keys.end() && it->first == h; ++it) {
      if (!match(it->second)) return;
    }
  }

  explicit CalendarIndex(const QHash<QString, RecordPtr>& files) {
    byItemId.reserve(static_cast<size_t>(files.size()));
    byUid.reserve(static_cast<size_t>(files.size()));
    for (const RecordPtr& r : files) add(r.get());
    std::sort(byItemId.begin(), byItemId.end());
    std::sort(byUid.begin(), byUid.end());
    std::sort(shortEvents.begin(), shortEvents.end(), byStart);
  }

  // The old index with a few records replaced: what a single write or change needs, without
  // going over the whole calendar again.
  CalendarIndex(const CalendarIndex& old, const std::vector<const FileRecord*>& gone,
                const std::vector<const FileRecord*>& added)
      : maxShortSpan(old.maxShortSpan) {
    auto kept = [&](const FileRecord* r) { return std::find(gone.begin(), gone.end(), r) == gone.end(); };
    auto copy = [&](const auto& from, auto& to, auto record) {
      to.reserve(from.size() + added.size());
      for (const auto& x : from) {
        if (kept(record(x))) to.push_back(x);
      }
    };
    copy(old.shortEvents, shortEvents, [](const Entry& e) { return e.record; });
    copy(old.longEvents, longEvents, [](const Entry& e) { return e.record; });
    copy(old.todos, todos, [](const FileRecord* r) { return r; });
    copy(old.byItemId, byItemId, [](const Key& k) { return k.second; });
    copy(old.byUid, byUid, [](const Key& k) { return k.second; });
    const size_t shortFrom = shortEvents.size(), idFrom = byItemId.size(), uidFrom = byUid.size();
    for (const FileRecord* r : added) add(r);
    auto merge = [](auto& v, size_t from, auto less) {
      std::sort(v.begin() + static_cast<std::ptrdiff_t>(from), v.end(), less);
      std::inplace_merge(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(from), v.end(), less);
    };
    merge(shortEvents, shortFrom, byStart);
    merge(byItemId, idFrom, std::less<Key>());
    merge(byUid, uidFrom, std::less<Key>());
  }

 private:
  static bool byStart(const Entry& a, const Entry& b) { return a.spanStart < b.spanStart; }

  void add(const FileRecord* r) {
    byItemId.emplace_back(r->itemHash, r);
    if (!r->uid.isEmpty()) byUid.emplace_back(qHash(r->uid), r);
    if (r->isTodo) {
      todos.push_back(r);
    } else if (r->spanEnd - r->spanStart <= kShortSpan) {
      shortEvents.push_back({r->spanStart, r->spanEnd, r});
      maxShortSpan = std::max(maxShortSpan, r->spanEnd - r->spanStart);
    } else {
      longEvents.push_back({r->spanStart, r->spanEnd, r});
    }
  }
};

struct CalendarState {
  CalendarPtr calendar;
  QHash<QString, RecordPtr> files;   // by file name
  QHash<QString, FileStamp> failed;  // files that could not be read, so they are logged once
  std::shared_ptr<const CalendarIndex> index;
};

// One file to look at: stat it, and parse it unless it is as it was when last read.
struct ParseJob {
  QString folder, name, calendarId;
  RecordPtr previous;
  std::optional<FileStamp> previousFailure;
  FileStamp stamp;
  RecordPtr result;
  bool exists = false;
  bool failedAgain = false;
  bool regular = false;  // listed as a plain file, not a link
  bool changed() const { return exists ? !failedAgain && result != previous : previous != nullptr; }
};

FileStamp stampOf(const QString& path, const struct stat& st) {
  return {path, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, static_cast<qint64>(st.st_size),
          static_cast<quint64>(st.st_ino), st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

struct Snapshot {
  QList<SourcePtr> sources;
  QList<CalendarPtr> calendars;
  QHash<QString, CalendarState> states;               // by calendar folder
  QHash<QString, const CalendarState*> byCalendarId;  // into states
  std::vector<const CalendarState*> ordered;          // as `calendars`

  // The calendars a filter names (all when it names none), in listing order.
  std::vector<const CalendarState*> select(const CalendarFilter& filter) const {
    if (!filter) return ordered;
    QSet<QString> ids;
    for (const CalendarPtr& c : *filter) {
      if (c) ids.insert(c->calendarIdentifier);
    }
    std::vector<const CalendarState*> out;
    for (const CalendarState* s : ordered) {
      if (ids.contains(s->calendar->calendarIdentifier)) out.push_back(s);
    }
    return out;
  }
};
using SnapshotPtr = std::shared_ptr<const Snapshot>;

bool reminderMatches(const FileRecord& r, const ReminderPredicate& p, const Zone& user) {
  const ComponentData& c = r.components[0];
  const ComponentData::Rare& rare = c.rare();
  switch (p.kind) {
    case ReminderPredicate::Kind::All:
      return true;
    case ReminderPredicate::Kind::Completed: {
      if (!rare.completed) return false;
      if (!p.start && !p.end) return true;
      if (!rare.completionDate) return false;
      return (!p.start || *rare.completionDate >= *p.start) && (!p.end || *rare.completionDate < *p.end);
    }
    case ReminderPredicate::Kind::Incomplete: {
      if (rare.completed) return false;
      if (!p.start && !p.end) return true;
      if (!c.due.valid) return false;
      const Date due = static_cast<Date>(c.due.utc(user));
      return (!p.start || due >= *p.start) && (!p.end || due < *p.end);
    }
  }
  return false;
}

QList<ReminderPtr> remindersIn(const Snapshot& snap, const ReminderPredicate& predicate) {
  const Zone& user = userZone();
  QList<ReminderPtr> out;
  for (const CalendarState* state : snap.select(predicate.calendars)) {
    for (const FileRecord* r : state->index->todos) {
      if (reminderMatches(*r, predicate, user)) out.append(makeReminder(*r, state->calendar));
    }
  }
  return out;
}

void runJob(ParseJob& job, int folder) {
  const QByteArray name = QFile::encodeName(job.name);
  struct stat st;
  // A file new to the store is read anyway: opened at once and asked on its descriptor, its
  // name is walked once rather than twice. Whatever took its place meanwhile goes the long way.
  if (job.regular && !job.previous && !job.previousFailure) {
    const int fd =
        ::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd >= 0) {
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        job.exists = true;
        const QString path = job.folder + QLatin1Char('/') + job.name;
        job.stamp = stampOf(path, st);
        job.result = parseOpenFile(fd, path, job.stamp, job.calendarId);
        return;
      }
      ::close(fd);
    }
  }
  job.exists = ::fstatat(folder, name.constData(), &st, 0) == 0 && S_ISREG(st.st_mode);
  if (!job.exists) return;
  const QString path = job.folder + QLatin1Char('/') + job.name;
  job.stamp = stampOf(path, st);
  if (job.previous && job.previous->stamp == job.stamp) {
    job.result = job.previous;
  } else if (job.previousFailure == job.stamp) {
    job.failedAgain = true;  // still the file that failed: no second log line
  } else {
    job.result = parseFile(folder, name.constData(), path, job.stamp, job.calendarId);
  }
}

// Stats and parses files on the global queue's threads.
void parseAll(std::vector<ParseJob>& jobs) {
  if (jobs.empty()) return;
  // Each folder is opened once, so that a file's calls walk one name rather than its whole path.
  std::vector<int> folderOf(jobs.size());
  std::vector<int> opened;
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (i > 0 && jobs[i].folder == jobs[i - 1].folder) {
      folderOf[i] = folderOf[i - 1];
      continue;
    }
    folderOf[i] = ::open(QFile::encodeName(jobs[i].folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderOf[i] >= 0) opened.push_back(folderOf[i]);
  }
  // Claimed in runs, since most jobs are a single stat and the shared counter would be the cost.
  constexpr size_t kRun = 32;
  std::atomic<size_t> next{0};
  // Reading a file is mostly the library's allocations: more threads than the allocator's heaps
  // only queue for their locks. A rescan that finds its files as they were only stats them.
  const auto toRead = std::count_if(jobs.begin(), jobs.end(), [](const ParseJob& j) { return !j.previous; });
  const size_t width = static_cast<size_t>(toRead) * 2 > jobs.size()
                           ? foundation::dispatch::allocatingWidth()
                           : foundation::dispatch::concurrentWidth();
  const size_t parts = std::min(jobs.size() / 64 + 1, width);
  foundation::dispatch::concurrentPerform(parts, [&](size_t) {
    for (size_t first; (first = next.fetch_add(kRun)) < jobs.size();) {
      for (size_t i = first; i < std::min(first + kRun, jobs.size()); ++i) runJob(jobs[i], folderOf[i]);
    }
  });
  for (int fd : opened) ::close(fd);
}

}  // namespace

ReminderPredicate ReminderPredicate::all(CalendarFilter calendars) {
  return {Kind::All, std::nullopt, std::nullopt, std::move(calendars)};
}
ReminderPredicate ReminderPredicate::incomplete(std::optional<Date> start, std::optional<Date> end,
                                                CalendarFilter calendars) {
  return {Kind::Incomplete, start, end, std::move(calendars)};
}
ReminderPredicate ReminderPredicate::completed(std::optional<Date> start, std::optional<Date> end,
                                               CalendarFilter calendars) {
  return {Kind::Completed, start, end, std::move(calendars)};
}

class Store::Impl {
 public:
  explicit Impl(const QString& root)
      : root_(QDir::cleanPath(root)),
        watcher_([this](const QString& folder, const QString& name, bool finished) {
          {
            std::lock_guard lock(dirtyMutex_);
            if (folder.isEmpty())
              everything_ = true;
            else
              dirty_[folder].insert(name);
          }
          changeSeen(folder, name, finished);
        }) {
    debounce_.setSingleShot(true);
    debounce_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&debounce_, &QTimer::timeout, [this] {
      batchStarted_.invalidate();
      lastBatch_.start();
      rescanWatched();
    });
    makeFirstRunLayout();
    snapshot_ = std::make_shared<Snapshot>();
    // The sweep for files that unfinished writes left reads every folder once more; it runs beside
    // the first reading, which passes over such files.
    Scanned first;
    foundation::dispatch::concurrentPerform(2, [&](size_t part) {
      if (part == 0)
        first = compute(/*all=*/true, nullptr);
      else
        removeStaleTemporariesBelow(root_);
    });
    install(first);
  }

  SnapshotPtr snapshot() const {
    std::lock_guard lock(snapshotMutex_);
    return snapshot_;
  }

  // Returns whether anything changed. With `own`, only those entries are looked at again and the
  // watcher's pending ones stay for its own rescan.
  bool scan(bool all, const QHash<QString, QSet<QString>>* own = nullptr) {
    Scanned result = compute(all, own);
    install(result);
    return result.changed;
  }

  // A rescan whose stat'ing and parsing run on the global queue, so that no file is read on the
  // store's (the interface's) thread; the result is put in place on the store's thread, unless
  // the store changed meanwhile (an own write, another batch), in which case it is done again.
  // `names` are the entries to look at again (all of them with `all`).
  void rescanInBackground(bool all, QHash<QString, QSet<QString>> names = {}, int attempts = 4) {
    if (attempts == 0) {
      if (scan(all, &names))
        foundation::NotificationCenter::shared().post(QString::fromLatin1(changedNotification));
      return;
    }
    {
      std::lock_guard lock(backgroundMutex_);
      ++background_;
    }
    foundation::dispatch::globalAsync([this, all, names = std::move(names), attempts] {
      auto result = std::make_shared<Scanned>(compute(all, &names));
      QMetaObject::invokeMethod(
          &debounce_,
          [this, result, all, names, attempts] {
            if (snapshot() != result->base) {
              rescanInBackground(all, names, attempts - 1);
            } else {
              install(*result);
              if (result->changed)
                foundation::NotificationCenter::shared().post(QString::fromLatin1(changedNotification));
            }
          },
          Qt::QueuedConnection);
      std::lock_guard lock(backgroundMutex_);
      --background_;
      backgroundDone_.notify_all();
    });
  }

  // The watcher's batch: the names it gathered, read in the background.
  void rescanWatched() {
    QHash<QString, QSet<QString>> names;
    bool all = false;
    {
      std::lock_guard lock(dirtyMutex_);
      names.swap(dirty_);
      all = everything_;
      everything_ = false;
    }
    lastNames_ = names;
    rescanInBackground(all, std::move(names));
  }

  // Waits for scans still running on the global queue (their results are dropped with the store).
  void waitForBackground() {
    std::unique_lock lock(backgroundMutex_);
    backgroundDone_.wait(lock, [this] { return background_ == 0; });
  }

  struct Scanned {
    SnapshotPtr base;
    std::shared_ptr<Snapshot> next;
    QStringList watch;
    bool changed = false;
    std::optional<QList<ItemChange>> items;  // what changed, when it was items alone
  };

  Scanned compute(bool all, const QHash<QString, QSet<QString>>* own) {
    QHash<QString, QSet<QString>> dirty;
    if (own) {
      dirty = *own;
    } else {
      std::lock_guard lock(dirtyMutex_);
      dirty.swap(dirty_);
      all |= everything_;
      everything_ = false;
    }
    const SnapshotPtr old = snapshot();
    auto next = std::make_shared<Snapshot>();
    bool changed = false;
    std::vector<ParseJob> jobs;
    QSet<QString> touched;    // calendar folders whose files changed
    QSet<QString> patchable;  // of those, folders where only named files were looked at
    QHash<QString, std::pair<std::vector<const FileRecord*>, std::vector<const FileRecord*>>> replaced;
    QStringList watch{root_};
    // Folders read whole: listed side by side once all are known, each into jobs of its own.
    struct Listed {
      QString folder, calendarId;
      const CalendarState* previous = nullptr;
      std::vector<ParseJob> jobs;
      bool filesChanged = false;
    };
    std::vector<Listed> toList;

    auto addCalendar = [&](const QString& folder, const QString& name, const QString& relativePath,
                           const SourcePtr& source) {
      watch.append(folder);
      CalendarState& state = next->states[folder];
      const auto previous = old->states.constFind(folder);
      const bool known = previous != old->states.constEnd();
      const QString calendarId = identifierFor(relativePath);
      const auto names = dirty.constFind(folder);
      if (known && !all && names == dirty.constEnd()) {
        state = *previous;  // untouched folder: keep its records and index as they are
      } else if (known && !all && !names->contains(QString())) {
        state = *previous;
        patchable.insert(folder);
        updateFiles(folder, calendarId, *names, state, jobs);
      } else {
        toList.push_back({folder, calendarId, known ? &*previous : nullptr, {}, false});
      }
      if (!known) touched.insert(folder);
      state.calendar = std::make_shared<Calendar>(makeCalendar(folder, name, calendarId, source));
    };

    const Listing top = listingOf(root_);
    if (top.items > 0)
      skipped(root_, QStringLiteral("item files directly in the store's folder (%1): items belong in a "
                                    "calendar's folder below it")
                         .arg(top.items));
    std::vector<QString> rootCalendars;  // folders of items right below the root, as vdir storages write
    SourcePtr local;
    for (const QString& sourceName : top.folders) {
      const QString sourceFolder = root_ + QLatin1Char('/') + sourceName;
      const bool metadata =
          QFileInfo::exists(sourceFolder + QLatin1Char('/') + QLatin1String(kSourceMetadata));
      // A folder known as a calendar stays one until it changes; only then is it looked at again.
      const bool wasCalendar =
          !all && !dirty.contains(sourceFolder) && !metadata && old->states.contains(sourceFolder);
      const Listing listing = wasCalendar ? Listing{} : listingOf(sourceFolder);
      if (wasCalendar ||
          (!metadata && listing.folders.empty() && (listing.items > 0 || listing.calendarMetadata))) {
        rootCalendars.push_back(sourceName);
        continue;
      }
      if (listing.items > 0)
        skipped(sourceFolder, QStringLiteral("item files directly in the account folder %1 (%2): items "
                                             "belong in its calendars' folders")
                                  .arg(sourceName)
                                  .arg(listing.items));
      watch.append(sourceFolder);
      auto source = std::make_shared<Source>();
      const auto meta = readKeyValues(sourceFolder + QLatin1Char('/') + QLatin1String(kSourceMetadata));
      source->sourceIdentifier = identifierFor(sourceName);
      source->folder = sourceFolder;
      source->title = meta.value("title", sourceName);
      source->sourceType = sourceTypeOf(meta.value("type"));
      source->readOnly = isTrue(meta.value("readonly"));
      for (const QString& a : meta.value("addresses").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        source->ownAddresses.append(a.trimmed().toLower());
      }
      source->defaultCalendarFolder = meta.value("default-events");
      source->defaultReminderFolder = meta.value("default-reminders");
      next->sources.append(source);
      if (!local && meta.contains("type") && source->sourceType == SourceType::Local) local = source;

      for (const QString& calendarName : listing.folders)
        addCalendar(sourceFolder + QLatin1Char('/') + calendarName, calendarName,
                    sourceName + QLatin1Char('/') + calendarName, source);
    }
    if (!rootCalendars.empty()) {
      // The local account holds them; a store without one gets an account for the root itself.
      if (!local) {
        auto own = std::make_shared<Source>();
        own->sourceIdentifier = identifierFor(QString());
        own->folder = root_;
        own->title = QStringLiteral("On My Computer");
        next->sources.append(own);
        local = own;
      }
      for (const QString& name : rootCalendars)
        addCalendar(root_ + QLatin1Char('/') + name, name, name, local);
    }
    foundation::dispatch::concurrentPerform(toList.size(), [&](size_t i) {
      Listed& l = toList[i];
      l.filesChanged = listFiles(l.folder, l.calendarId, l.previous, l.jobs);
    });
    size_t listedJobs = jobs.size();
    for (const Listed& l : toList) listedJobs += l.jobs.size();
    jobs.reserve(listedJobs);
    for (Listed& l : toList) {
      if (l.filesChanged) touched.insert(l.folder);
      changed |= l.filesChanged;
      jobs.insert(jobs.end(), std::make_move_iterator(l.jobs.begin()), std::make_move_iterator(l.jobs.end()));
      l.jobs = {};  // each folder's own list goes as soon as it is moved
    }
    toList.clear();
    parseAll(jobs);
    // A folder's jobs lie together: its tables are looked up once for all of them.
    for (size_t first = 0, last; first < jobs.size(); first = last) {
      const QString& folder = jobs[first].folder;
      for (last = first + 1; last < jobs.size() && jobs[last].folder == folder; ++last) {
      }
      CalendarState* state = nullptr;
      std::pair<std::vector<const FileRecord*>, std::vector<const FileRecord*>>* replacedHere = nullptr;
      for (size_t i = first; i < last; ++i) {
        ParseJob& job = jobs[i];
        if (job.changed()) {
          changed = true;
          if (!replacedHere) {
            touched.insert(folder);
            replacedHere = &replaced[folder];
          }
          if (job.previous) replacedHere->first.push_back(job.previous.get());
          if (job.result) replacedHere->second.push_back(job.result.get());
        }
        if (!job.exists) continue;
        if (!state) {
          state = &next->states[folder];
          state->files.reserve(state->files.size() + static_cast<qsizetype>(last - i));
        }
        if (job.result)
          state->files.insert(job.name, std::move(job.result));
        else
          state->failed.insert(job.name, job.stamp);
      }
    }
    // Each calendar's index is its own: they are built side by side.
    std::vector<std::pair<const QString*, CalendarState*>> states;
    states.reserve(static_cast<size_t>(next->states.size()));
    for (auto it = next->states.begin(); it != next->states.end(); ++it) states.emplace_back(&it.key(), &*it);
    foundation::dispatch::concurrentPerform(states.size(), [&](size_t i) {
      const QString& folder = *states[i].first;
      CalendarState& state = *states[i].second;
      if (state.index && patchable.contains(folder)) {
        if (const auto r = replaced.constFind(folder); r != replaced.constEnd())
          state.index = std::make_shared<const CalendarIndex>(*state.index, r->first, r->second);
      } else if (touched.contains(folder) || !state.index) {
        state.index = std::make_shared<const CalendarIndex>(state.files);
      }
      // Entity types come from the content where the metadata is silent, so calendars are final only now.
      const auto meta = readKeyValues(folder + QLatin1Char('/') + QLatin1String(kCalendarMetadata));
      if (!meta.contains("entities") && !state.files.isEmpty()) {
        auto calendar = std::make_shared<Calendar>(*state.calendar);
        calendar->holdsEvents = !state.index->shortEvents.empty() || !state.index->longEvents.empty();
        calendar->holdsReminders = !state.index->todos.empty();
        state.calendar = calendar;
      }
    });
    for (const SourcePtr& source : next->sources) {
      std::vector<const CalendarState*> ofSource;
      for (const CalendarState& s : std::as_const(next->states)) {
        if (s.calendar->source == source) ofSource.push_back(&s);
      }
      std::sort(ofSource.begin(), ofSource.end(), [](const CalendarState* a, const CalendarState* b) {
        return a->calendar->folder < b->calendar->folder;
      });
      for (const CalendarState* s : ofSource) {
        next->calendars.append(s->calendar);
        next->ordered.push_back(s);
        next->byCalendarId.insert(s->calendar->calendarIdentifier, s);
      }
    }
    const bool calendarsChanged = calendarsDiffer(*old, *next);
    changed |= calendarsChanged;
    std::optional<QList<ItemChange>> items;
    if (changed && !calendarsChanged &&
        std::all_of(touched.begin(), touched.end(), [&](const QString& f) { return patchable.contains(f); }))
      items = itemChanges(replaced);
    return {old, next, watch, changed, std::move(items)};
  }

  // The items the replaced records belong to, each once, with its span before and after.
  static QList<ItemChange> itemChanges(
      const QHash<QString, std::pair<std::vector<const FileRecord*>, std::vector<const FileRecord*>>>&
          replaced) {
    QList<ItemChange> out;
    QHash<QString, qsizetype> at;
    auto span = [](const FileRecord& r) {
      const auto date = [](qint64 t) {
        return t >= kNoEnd ? std::numeric_limits<Date>::infinity() : static_cast<Date>(t);
      };
      return ItemChange::Span{date(r.spanStart), date(r.spanEnd)};
    };
    auto widen = [](std::optional<ItemChange::Span>& into, ItemChange::Span s) {
      into = into ? ItemChange::Span{std::min(into->first, s.first), std::max(into->second, s.second)} : s;
    };
    auto note = [&](const FileRecord& r, bool before) {
      auto it = at.constFind(r.itemIdentifier);
      if (it == at.constEnd()) {
        it = at.insert(r.itemIdentifier, out.size());
        out.append({r.itemIdentifier, r.calendarIdentifier, std::nullopt, std::nullopt});
      }
      widen(before ? out[*it].before : out[*it].after, span(r));
    };
    for (const auto& [gone, added] : replaced) {
      for (const FileRecord* r : gone) note(*r, true);
      for (const FileRecord* r : added) note(*r, false);
    }
    return out;
  }

  void install(const Scanned& result) {
    {
      std::lock_guard lock(snapshotMutex_);
      snapshot_ = result.next;
      if (result.changed) {
        changes_.push_back({++generation_, result.items});
        if (changes_.size() > kKeptChanges) changes_.pop_front();
      }
    }
    watcher_.setFolders(result.watch);
    // Reading files leaves their parse trees' memory free in the allocator's heaps.
    if (result.changed) foundation::memory::returnFreedSoon();
  }

  void rescan(bool all) {
    if (scan(all)) foundation::NotificationCenter::shared().post(QString::fromLatin1(changedNotification));
  }

  // Another program's change is read once it has been quiet for a while (a write, and a rename
  // after it, come as a burst of events): briefly after a change told complete (a file closed
  // or renamed into place), longer after one that may go on. A batch that starts with another
  // file right after the last batch was taken in belongs to a run of writes (a sync): such
  // batches come at most every `spacing_`. None waits longer than `longest_` after its first
  // event, so that a tool writing many files in a row is read in a few batches as it goes.
  void changeSeen(const QString& folder, const QString& name, bool finished) {
    if (!batchStarted_.isValid()) {
      batchStarted_.start();
      inRun_ =
          lastBatch_.isValid() && lastBatch_.elapsed() < kRunGap && !lastNames_.value(folder).contains(name);
    }
    qint64 wait = finished ? finishedQuiet_ : quiet_;
    if (inRun_) wait = std::max(wait, spacing_ - lastBatch_.elapsed());
    wait = std::min(wait, longest_ - batchStarted_.elapsed());
    debounce_.start(static_cast<int>(std::max<qint64>(0, wait)));
  }
  void setDebounce(int quiet) {
    quiet_ = finishedQuiet_ = quiet;
    spacing_ = std::min(quiet, kSpacing);
    longest_ = std::max(quiet, kLongestWait);
  }

  // Milliseconds.
  static constexpr int kQuietWait = 30, kFinishedWait = 5, kRunGap = 25, kSpacing = 100, kLongestWait = 300;
  QString root_;
  QTimer debounce_;
  QElapsedTimer batchStarted_;  // since the batch's first event; invalid while none is waiting
  QElapsedTimer lastBatch_;     // since the last batch was taken in
  bool inRun_ = false;          // the waiting batch started with another file right after the last one
  QHash<QString, QSet<QString>> lastNames_;  // what the last batch named
  int quiet_ = kQuietWait, finishedQuiet_ = kFinishedWait, spacing_ = kSpacing, longest_ = kLongestWait;
  FolderWatcher watcher_;

 private:
  // Lists a calendar's items, reusing the records of files that did not change.
  // Queues every item of a folder; returns whether files that were there are gone.
  bool listFiles(const QString& folder, const QString& calendarId, const CalendarState* previous,
                 std::vector<ParseJob>& jobs) {
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir) return previous && !previous->files.isEmpty();
    qsizetype seenBefore = 0;
    while (dirent* e = readdir(dir)) {
      if (e->d_type == DT_DIR && !ignoredName(e->d_name)) {
        skipped(folder + QLatin1Char('/') + QFile::decodeName(e->d_name),
                QStringLiteral("a folder inside a calendar: a calendar holds items, not folders"));
        continue;
      }
      if (!isItemName(e->d_name)) continue;
      if (e->d_type != DT_REG && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
      const QString name = QFile::decodeName(e->d_name);
      ParseJob job{folder, name, calendarId};
      job.regular = e->d_type == DT_REG;
      if (previous) {
        job.previous = previous->files.value(name);
        if (auto f = previous->failed.constFind(name); f != previous->failed.constEnd())
          job.previousFailure = *f;
        seenBefore += job.previous != nullptr;
      }
      jobs.push_back(std::move(job));
    }
    closedir(dir);
    return previous && seenBefore < previous->files.size();
  }

  // Queues only the entries the watcher named; the rest of the folder is as it was.
  static void updateFiles(const QString& folder, const QString& calendarId, const QSet<QString>& names,
                          CalendarState& state, std::vector<ParseJob>& jobs) {
    for (const QString& name : names) {
      if (name.startsWith(QLatin1Char('.')) || !name.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive))
        continue;
      ParseJob job{folder, name, calendarId};
      job.previous = state.files.take(name);
      if (state.failed.contains(name)) job.previousFailure = state.failed.take(name);
      jobs.push_back(std::move(job));
    }
  }

  Calendar makeCalendar(const QString& folder, const QString& name, const QString& id,
                        const SourcePtr& source) const {
    Calendar c;
    const auto meta = readKeyValues(folder + QLatin1Char('/') + QLatin1String(kCalendarMetadata));
    c.calendarIdentifier = id;
    c.folder = folder;
    c.source = source;
    c.title = readSmallText(folder + QLatin1String("/displayname"));
    if (c.title.isEmpty()) c.title = name;
    c.color = parseColor(readSmallText(folder + QLatin1String("/color")), id);
    c.type = calendarTypeOf(source->sourceType);
    c.isSubscribed = isTrue(meta.value("subscribed")) || source->sourceType == SourceType::Subscribed;
    c.isImmutable = isTrue(meta.value("immutable")) || source->sourceType == SourceType::Birthdays;
    c.allowsContentModifications = ::access(QFile::encodeName(folder).constData(), W_OK) == 0 &&
                                   !isTrue(meta.value("readonly")) && !source->readOnly && !c.isSubscribed &&
                                   !c.isImmutable;
    if (meta.contains("entities")) {
      const QString e = meta.value("entities").toLower();
      c.holdsEvents = e.contains(QLatin1String("event"));
      c.holdsReminders = e.contains(QLatin1String("reminder"));
    }
    if (source->sourceType == SourceType::Exchange) {
      c.supportedEventAvailabilities = AvailabilityMaskBusy | AvailabilityMaskFree |
                                       AvailabilityMaskTentative | AvailabilityMaskUnavailable;
    }
    return c;
  }

  static bool calendarsDiffer(const Snapshot& a, const Snapshot& b) {
    if (a.calendars.size() != b.calendars.size() || a.sources.size() != b.sources.size()) return true;
    for (qsizetype i = 0; i < a.sources.size(); ++i) {
      const Source& x = *a.sources[i];
      const Source& y = *b.sources[i];
      if (x.sourceIdentifier != y.sourceIdentifier || x.title != y.title || x.sourceType != y.sourceType ||
          x.readOnly != y.readOnly || x.ownAddresses != y.ownAddresses ||
          x.defaultCalendarFolder != y.defaultCalendarFolder ||
          x.defaultReminderFolder != y.defaultReminderFolder) {
        return true;
      }
    }
    for (qsizetype i = 0; i < a.calendars.size(); ++i) {
      const Calendar& x = *a.calendars[i];
      const Calendar& y = *b.calendars[i];
      if (x.calendarIdentifier != y.calendarIdentifier || x.title != y.title || x.color != y.color ||
          x.allowsContentModifications != y.allowsContentModifications || x.holdsEvents != y.holdsEvents ||
          x.holdsReminders != y.holdsReminders || x.isSubscribed != y.isSubscribed ||
          x.isImmutable != y.isImmutable) {
        return true;
      }
    }
    return false;
  }

  // An empty store gets one local account with a calendar and a reminder list.
  void makeFirstRunLayout() {
    QDir dir(root_);
    if (!dir.mkpath(QStringLiteral("."))) return;
    if (!subfolders(root_).empty()) return;
    const QString source = root_ + QLatin1String("/local");
    if (!QDir().mkpath(source + QLatin1String("/calendar")) ||
        !QDir().mkpath(source + QLatin1String("/reminders"))) {
      return;
    }
    writeSmallText(
        source + QLatin1Char('/') + QLatin1String(kSourceMetadata),
        "type=local\ntitle=On My Computer\ndefault-events=calendar\ndefault-reminders=reminders\n");
    writeSmallText(source + QLatin1String("/calendar/displayname"), "Calendar");
    writeSmallText(source + QLatin1String("/calendar/color"), "#1BADF8");
    writeSmallText(source + QLatin1String("/calendar/") + QLatin1String(kCalendarMetadata),
                   "entities=events\n");
    writeSmallText(source + QLatin1String("/reminders/displayname"), "Reminders");
    writeSmallText(source + QLatin1String("/reminders/color"), "#FF9500");
    writeSmallText(source + QLatin1String("/reminders/") + QLatin1String(kCalendarMetadata),
                   "entities=reminders\n");
  }

  std::optional<QByteArray> metadata(const QString& path, qsizetype limit) const {
    auto text = readMetadata(path, limit);
    if (!text && !text.error().isEmpty()) skipped(path, text.error());
    return text ? std::optional(*text) : std::nullopt;
  }
  QHash<QString, QString> readKeyValues(const QString& path) const {
    return keyValuesOf(metadata(path, 64 * 1024).value_or(QByteArray()));
  }
  QString readSmallText(const QString& path) const {
    return QString::fromUtf8(metadata(path, 4096).value_or(QByteArray())).trimmed();
  }

  // Logs once per folder and reason what of the store's folders is not read.
  void skipped(const QString& folder, const QString& why) const {
    {
      std::lock_guard lock(skippedMutex_);
      if (skipped_.contains(folder + why)) return;
      skipped_.insert(folder + why);
    }
    qCWarning(lcCalendarStore).noquote() << "skipped" << why << "(" + folder + ")";
  }

 public:
  quint64 generation() const {
    std::lock_guard lock(snapshotMutex_);
    return generation_;
  }
  std::optional<QList<ItemChange>> itemChangesSince(quint64 generation) const {
    std::lock_guard lock(snapshotMutex_);
    if (generation > generation_) return std::nullopt;
    if (generation == generation_) return QList<ItemChange>();
    if (changes_.empty() || changes_.front().generation > generation + 1) return std::nullopt;
    QList<ItemChange> out;
    for (const Change& change : changes_) {
      if (change.generation <= generation) continue;
      if (!change.items || out.size() + change.items->size() > kMostItemChanges) return std::nullopt;
      out.append(*change.items);
    }
    return out;
  }

 private:
  // A change of many items is as quick to load anew as to patch in.
  static constexpr qsizetype kMostItemChanges = 256;
  static constexpr size_t kKeptChanges = 64;
  struct Change {
    quint64 generation;
    std::optional<QList<ItemChange>> items;
  };
  mutable std::mutex snapshotMutex_;  // guards the snapshot and the changes below
  SnapshotPtr snapshot_;
  quint64 generation_ = 0;
  std::deque<Change> changes_;
  mutable std::mutex skippedMutex_;
  mutable QSet<QString> skipped_;
  std::mutex backgroundMutex_;
  std::condition_variable backgroundDone_;
  int background_ = 0;
  std::mutex dirtyMutex_;
  QHash<QString, QSet<QString>> dirty_;  // folder → changed names ("" = the folder as a whole)
  bool everything_ = false;
};

Store::Store(const QString& root)
    : impl_(std::make_unique<Impl>(root.isEmpty() ? defaultRoot() : root)),
      writer_(std::make_unique<Writer>(
          *this, [this](const QHash<QString, QSet<QString>>& names) { impl_->scan(false, &names); })) {}
Store::~Store() {
  writer_.reset();
  impl_->waitForBackground();
}

QString Store::defaultRoot() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QLatin1String("/quenby/calendars");
}

QString Store::root() const { return impl_->root_; }

QList<SourcePtr> Store::sources() const { return impl_->snapshot()->sources; }

QList<CalendarPtr> Store::calendars(EntityType type) const {
  QList<CalendarPtr> out;
  for (const CalendarPtr& c : impl_->snapshot()->calendars) {
    if (c->allowsEntityType(type)) out.append(c);
  }
  return out;
}

QList<CalendarPtr> Store::calendars(const SourcePtr& source, EntityType type) const {
  QList<CalendarPtr> out;
  for (const CalendarPtr& c : calendars(type)) {
    if (source && c->source->sourceIdentifier == source->sourceIdentifier) out.append(c);
  }
  return out;
}

CalendarPtr Store::calendar(const QString& calendarIdentifier) const {
  const SnapshotPtr snap = impl_->snapshot();
  const CalendarState* state = snap->byCalendarId.value(calendarIdentifier);
  return state ? state->calendar : nullptr;
}

namespace {
// A calendar a source's metadata names as its default wins (the local source's first); then the
// local source's first calendar; then the first calendar at all. Only writable calendars count.
CalendarPtr defaultCalendar(const QList<CalendarPtr>& calendars, EntityType type) {
  CalendarPtr named, local, any;
  for (const CalendarPtr& c : calendars) {
    if (!c->allowsEntityType(type) || !c->allowsContentModifications) continue;
    const bool isLocal = c->source->sourceType == SourceType::Local;
    const QString wanted =
        type == EntityType::Event ? c->source->defaultCalendarFolder : c->source->defaultReminderFolder;
    if (!wanted.isEmpty() && QFileInfo(c->folder).fileName() == wanted &&
        (!named || (isLocal && named->source->sourceType != SourceType::Local))) {
      named = c;
    }
    if (isLocal && !local) local = c;
    if (!any) any = c;
  }
  return named ? named : local ? local : any;
}
}  // namespace

CalendarPtr Store::defaultCalendarForNewEvents() const {
  return defaultCalendar(impl_->snapshot()->calendars, EntityType::Event);
}

CalendarPtr Store::defaultCalendarForNewReminders() const {
  return defaultCalendar(impl_->snapshot()->calendars, EntityType::Reminder);
}

AuthorizationStatus Store::authorizationStatus(EntityType) const {
  const QByteArray path = QFile::encodeName(impl_->root_);
  return ::access(path.constData(), R_OK | W_OK | X_OK) == 0 ? AuthorizationStatus::Authorized
                                                             : AuthorizationStatus::Denied;
}

void Store::requestAccess(EntityType type, std::function<void(bool granted)> completion) {
  const bool granted = authorizationStatus(type) == AuthorizationStatus::Authorized;
  foundation::dispatch::currentQueue()(
      [completion = std::move(completion), granted] { completion(granted); });
}

void Store::refreshSourcesIfNecessary() { impl_->rescan(true); }

void Store::refreshSourcesInBackground() { impl_->rescanInBackground(true); }

namespace {

constexpr size_t kParallelFrom = 512;  // candidate items; below this one thread is quicker

}  // namespace

// The finds are cut into ranges of start dates, merged each on its own thread: every find before
// a range's first start lies in an earlier range, so each range knows where its slices go.
template <typename Found, typename Precedes>
std::vector<Store::RecordsOfEvent> Store::mergeSorted(std::vector<std::vector<Found>>& parts,
                                                      const Precedes& precedes) {
  size_t total = 0;
  for (const auto& found : parts) total += found.size();
  std::vector<RecordsOfEvent> slices(total);
  constexpr size_t kLeastPerRange = 2048, kSamplesPerRange = 16;
  const size_t wanted =
      std::clamp<size_t>(total / kLeastPerRange, 1, foundation::dispatch::concurrentWidth());
  std::vector<Date> bounds;  // the first start of each range after the first
  if (wanted > 1) {
    const size_t step = std::max<size_t>(1, total / (wanted * kSamplesPerRange));
    std::vector<Date> sample;
    for (const auto& found : parts) {
      for (size_t i = step / 2; i < found.size(); i += step) sample.push_back(found[i].start);
    }
    std::sort(sample.begin(), sample.end());
    for (size_t r = 1; r < wanted; ++r) bounds.push_back(sample[sample.size() * r / wanted]);
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  }
  const auto startsBefore = [](const Found& f, Date start) { return f.start < start; };
  foundation::dispatch::concurrentPerform(bounds.size() + 1, [&](size_t range) {
    struct Run {
      Found *next, *end;
    };
    std::vector<Run> runs;
    runs.reserve(parts.size());
    size_t at = 0;
    for (auto& found : parts) {
      Found* first = found.data();
      Found* last = found.data() + found.size();
      if (range > 0) first = std::lower_bound(first, last, bounds[range - 1], startsBefore);
      if (range < bounds.size()) last = std::lower_bound(first, last, bounds[range], startsBefore);
      at += static_cast<size_t>(first - found.data());
      runs.push_back({first, last});
    }
    // Of finds that precede each other in neither direction, the earlier part's comes first.
    for (;;) {
      Run* best = nullptr;
      for (Run& run : runs) {
        if (run.next != run.end && (!best || precedes(*run.next, *best->next))) best = &run;
      }
      if (!best) break;
      Found& f = *best->next++;
      slices[at++] = {std::move(f.event), static_cast<size_t>(best - runs.data()), f.first, f.count};
    }
  });
  return slices;
}

QList<EventPtr> Store::events(Date start, Date end, const CalendarFilter& calendars) const {
  std::vector<RecordsOfEvent> slices = madeEvents(start, end, calendars, nullptr, queryParts(), true,
                                                  [](size_t, const EventPtr&) { return qsizetype(0); });
  QList<EventPtr> out;
  out.reserve(static_cast<qsizetype>(slices.size()));
  for (RecordsOfEvent& slice : slices) out.append(std::move(slice.event));
  return out;
}

size_t Store::queryParts() { return foundation::dispatch::concurrentWidth(); }

quint64 Store::generation() const { return impl_->generation(); }

std::optional<QList<ItemChange>> Store::itemChangesSince(quint64 generation) const {
  return impl_->itemChangesSince(generation);
}

namespace {

// The order of a query's finds; the tie is the hash of the item's identifier, as its record keeps it.
template <typename Find>
bool findPrecedes(const Find& a, const Find& b) {
  if (a.start != b.start) return a.start < b.start;
  if (a.end != b.end) return a.end < b.end;
  if (a.tie != b.tie) return a.tie < b.tie;
  if (const int c = a.identifier->compare(*b.identifier)) return c < 0;
  return a.occurrence < b.occurrence;
}

}  // namespace

bool Store::precedes(const Event& a, const Event& b) {
  struct Key {
    Date start, end;
    size_t tie;
    const QString* identifier;
    Date occurrence;
  };
  return findPrecedes(Key{a.startDate, a.endDate, qHash(a.calendarItemIdentifier), &a.calendarItemIdentifier,
                          a.occurrenceDate},
                      Key{b.startDate, b.endDate, qHash(b.calendarItemIdentifier), &b.calendarItemIdentifier,
                          b.occurrenceDate});
}

void Store::gatherInParallel(qsizetype count, const std::function<void(qsizetype, qsizetype)>& move) {
  constexpr qsizetype kLeast = 4096;  // slices; fewer are moved quicker by one thread
  foundation::dispatch::concurrentRanges(
      count, kLeast, [&](size_t, std::ptrdiff_t first, std::ptrdiff_t last) { move(first, last); });
}

std::vector<Store::RecordsOfEvent> Store::madeEvents(
    Date start, Date end, const CalendarFilter& calendars, const QSet<QString>* items, size_t maxParts,
    bool keepEvents, const std::function<qsizetype(size_t part, const EventPtr&)>& made) const {
  const SnapshotPtr snap = impl_->snapshot();
  const qint64 from = static_cast<qint64>(std::floor(start));
  const qint64 to = static_cast<qint64>(std::ceil(end));
  const Zone& user = userZone();
  struct Candidate {
    const FileRecord* record;
    const CalendarPtr* calendar;
  };
  std::vector<Candidate> candidates;
  for (const CalendarState* state : snap->select(calendars)) {
    const CalendarIndex& index = *state->index;
    auto overlaps = [&](const FileRecord& r) { return r.spanEnd > from && r.spanStart < to; };
    if (items) {
      for (const QString& item : *items) {
        CalendarIndex::find(index.byItemId, item, [&](const FileRecord* r) {
          if (!r->isTodo && r->itemIdentifier == item && overlaps(*r))
            candidates.push_back({r, &state->calendar});
          return true;
        });
      }
      continue;
    }
    auto take = [&](const CalendarIndex::Entry& entry) {
      if (entry.spanEnd > from && entry.spanStart < to)
        candidates.push_back({entry.record, &state->calendar});
    };
    auto it = std::lower_bound(index.shortEvents.begin(), index.shortEvents.end(), from - index.maxShortSpan,
                               [](const CalendarIndex::Entry& e, qint64 v) { return e.spanStart < v; });
    for (; it != index.shortEvents.end() && it->spanStart < to; ++it) take(*it);
    for (const auto& entry : index.longEvents) take(entry);
  }

  struct Found {
    Date start, end;
    size_t tie;
    const QString* identifier;  // the record's, which the snapshot keeps
    Date occurrence;            // apart two finds of one record at one time (an override moved onto another)
    EventPtr event;             // only when kept
    qsizetype first, count;
  };
  auto precedes = [](const Found& a, const Found& b) { return findPrecedes(a, b); };
  const size_t parts =
      candidates.size() < kParallelFrom
          ? 1
          // A repeating candidate makes many occurrences: a part's share of them is already worth a thread.
          : std::min(
                {candidates.size() / (kParallelFrom / 8), foundation::dispatch::concurrentWidth(), maxParts});
  std::vector<std::vector<Found>> results(parts);
  // Candidates are claimed a few at a time by the parts at work, so a part whose thread woke late
  // takes less, and the repeating items that make most occurrences (they sit together in the
  // list) are spread over them all; each part sorts its own finds, merged below.
  constexpr size_t kRun = 8;
  std::atomic<size_t> nextCandidate{0};
  foundation::dispatch::concurrentPerform(parts, [&](size_t part) {
    std::vector<Found> found;  // here, not in `results`: neighbours there share cache lines
    EventMaking making(!keepEvents);
    qsizetype added = 0;
    for (size_t first;
         (first = nextCandidate.fetch_add(kRun, std::memory_order_relaxed)) < candidates.size();) {
      for (size_t i = first; i < std::min(first + kRun, candidates.size()); ++i) {
        const Candidate& c = candidates[i];
        expand(*c.record, from, to, user, [&](const Occurrence& o) {
          EventPtr e = makeEvent(*c.record, o, *c.calendar, &making);
          const qsizetype count = made(part, e);
          // An event not kept is let go here, on the thread that made it, rather than after the merge.
          found.push_back({e->startDate, e->endDate, c.record->itemHash, &c.record->itemIdentifier,
                           e->occurrenceDate, keepEvents ? std::move(e) : nullptr, added, count});
          added += count;
        });
      }
    }
    std::sort(found.begin(), found.end(), precedes);
    results[part] = std::move(found);
  });
  return mergeSorted(results, precedes);
}

QList<ReminderPtr> Store::reminders(const ReminderPredicate& predicate) const {
  return remindersIn(*impl_->snapshot(), predicate);
}

void Store::fetchReminders(const ReminderPredicate& predicate,
                           std::function<void(QList<ReminderPtr>)> completion) const {
  SnapshotPtr snap = impl_->snapshot();
  foundation::dispatch::globalAsync([snap, predicate, completion = std::move(completion),
                                     answer = foundation::dispatch::currentQueue()]() mutable {
    answer(
        [completion = std::move(completion), found = remindersIn(*snap, predicate)] { completion(found); });
  });
}

namespace {

// The file of an item in a snapshot, with its calendar's state; none where it holds none.
std::pair<const FileRecord*, const CalendarState*> recordOf(const Snapshot& snap,
                                                            const QString& calendarItemIdentifier) {
  const CalendarState* state =
      snap.byCalendarId.value(calendarItemIdentifier.section(QLatin1Char('-'), 0, 0));
  const FileRecord* r = nullptr;
  if (state) {
    CalendarIndex::find(state->index->byItemId, calendarItemIdentifier, [&](const FileRecord* c) {
      if (c->itemIdentifier == calendarItemIdentifier) r = c;
      return !r;
    });
  }
  return {r, state};
}

}  // namespace

CalendarItemPtr Store::calendarItem(const QString& calendarItemIdentifier) const {
  const SnapshotPtr snap = impl_->snapshot();
  const auto [r, state] = recordOf(*snap, calendarItemIdentifier);
  return r ? makeItem(*r, state->calendar) : nullptr;
}

QList<CalendarItemPtr> Store::calendarItems(const QString& externalIdentifier) const {
  const SnapshotPtr snap = impl_->snapshot();
  QList<CalendarItemPtr> out;
  for (const CalendarState* state : snap->ordered) {
    CalendarIndex::find(state->index->byUid, externalIdentifier, [&](const FileRecord* c) {
      if (c->uid == externalIdentifier) out.append(makeItem(*c, state->calendar));
      return true;
    });
  }
  return out;
}

EventPtr Store::event(const QString& eventIdentifier) const {
  return std::dynamic_pointer_cast<Event>(calendarItem(eventIdentifier));
}

std::optional<SeriesFrom> Store::seriesFrom(const Event& occurrence) const {
  const SnapshotPtr snap = impl_->snapshot();
  const auto [r, state] = recordOf(*snap, occurrence.calendarItemIdentifier);
  if (!r) return std::nullopt;
  return detail::seriesFrom(*r, state->calendar, static_cast<qint64>(occurrence.occurrenceDate));
}

void Store::setDebounceForTesting(int milliseconds) { impl_->setDebounce(milliseconds); }
void Store::setFileSystemForTesting(FileSystem* fs) { writer_->setFileSystem(fs); }

EventPtr Store::newEvent() const {
  auto e = std::make_shared<Event>();
  e->calendar = defaultCalendarForNewEvents();
  return e;
}

ReminderPtr Store::newReminder() const {
  auto r = std::make_shared<Reminder>();
  r->calendar = defaultCalendarForNewReminders();
  return r;
}

std::shared_ptr<Calendar> Store::newCalendar(EntityType type, const SourcePtr& source) const {
  auto c = std::make_shared<Calendar>();
  c->source = source;
  if (!c->source) {
    // Unasked, a calendar stays on this computer: in the store's own account ("local"), else
    // in a local one that is no synced folder linked in, else in the first that takes calendars.
    const auto rank = [](const Source& s) {
      if (s.readOnly || s.sourceType == SourceType::Subscribed || s.sourceType == SourceType::Birthdays)
        return 3;
      const QFileInfo folder(s.folder);
      if (s.sourceType != SourceType::Local || folder.isSymLink()) return 2;
      return folder.fileName() == QLatin1String("local") ? 0 : 1;
    };
    int best = 3;
    for (const SourcePtr& s : sources()) {
      if (const int r = rank(*s); r < best) {
        best = r;
        c->source = s;
      }
    }
  }
  if (c->source) c->type = calendarTypeOf(c->source->sourceType);
  c->holdsEvents = type == EntityType::Event;
  c->holdsReminders = type == EntityType::Reminder;
  return c;
}

Result Store::saveEvent(const EventPtr& event, Span span, bool commit) {
  expectOwnThread(__func__);
  return writer_->saveEvent(event, span, commit);
}
Result Store::removeEvent(const EventPtr& event, Span span, bool commit) {
  expectOwnThread(__func__);
  return writer_->removeEvent(event, span, commit);
}
Result Store::saveReminder(const ReminderPtr& reminder, bool commit) {
  expectOwnThread(__func__);
  return writer_->saveReminder(reminder, commit);
}
Result Store::removeReminder(const ReminderPtr& reminder, bool commit) {
  expectOwnThread(__func__);
  return writer_->removeReminder(reminder, commit);
}
Result Store::saveCalendar(const std::shared_ptr<Calendar>& calendar, bool commit) {
  expectOwnThread(__func__);
  return writer_->saveCalendar(calendar, commit);
}
Result Store::removeCalendar(const CalendarPtr& calendar, bool commit) {
  expectOwnThread(__func__);
  return writer_->removeCalendar(calendar, commit);
}
Result Store::commit() {
  expectOwnThread(__func__);
  return writer_->commit();
}

void Store::expectOwnThread([[maybe_unused]] const char* where) const {
#ifndef NDEBUG
  if (QThread::currentThread() != ownThread_) qFatal("Store::%s runs off the store's thread", where);
#endif
}
void Store::reset() { writer_->reset(); }
bool Store::hasPendingChanges() const { return writer_->hasPendingChanges(); }

}  // namespace calendarstore
