// Mutates calendar files and reads them through the real store in a child process, reporting
// any crash, hang or runaway memory with the input saved.
//
//   store_fuzz --seconds N --seed S [--out DIR] [--batch K] [--timeout T] [--memory MB]
//
// Seeds are the hostile-file corpus of the tests and a small generated store. Each child reads
// a batch of mutated files as one calendar and queries it over several windows; when a child
// fails, every file of its batch is read again alone, so the file that fails is the one saved.
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/store_generator.h"
#include "platform/calendarstore/store.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// ---- the child: read one folder of files through the store, as the program does ----

int readStore(const QString& root) {
  using namespace calendarstore;
  qputenv("TZ", "Europe/Berlin");  // a zone with daylight-saving days
  int argc = 1;
  char name[] = "store_fuzz";
  char* argv[] = {name, nullptr};
  // QCoreApplication keeps references to argc and argv, so both are locals that live as long as it
  // does; the child's real arguments stay out of it.
  QCoreApplication app(argc, argv);
  Store store(root);
  const auto at = [](int y, int m, int d) {
    return static_cast<Date>(
        QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone("Europe/Berlin")).toSecsSinceEpoch());
  };
  // The windows hold both clock changes of 2026 (29 March and 25 October), a span of two years,
  // the first days of 1970, which start at -3600 because Berlin is an hour ahead of UTC, and dates
  // far in the past and future.
  const std::pair<Date, Date> windows[] = {
      {at(2026, 1, 1), at(2026, 2, 1)},    {at(2026, 3, 1), at(2026, 4, 30)},
      {at(2025, 1, 1), at(2027, 1, 1)},    {at(1970, 1, 1), at(1970, 1, 8)},
      {at(1601, 1, 1), at(1601, 2, 1)},    {at(2500, 1, 1), at(2500, 2, 1)},
      {at(2026, 10, 24), at(2026, 10, 27)}};
  size_t seen = 0;
  for (const auto& [from, to] : windows) {
    for (const EventPtr& e : store.events(from, to)) {
      seen += static_cast<size_t>(e->title.size() + e->notes.size() + e->attendees.size() + e->alarms.size());
      if (const auto again = store.event(e->eventIdentifier)) seen += again->isAllDay;
    }
  }
  for (const ReminderPtr& r : store.reminders(ReminderPredicate::all())) {
    seen += static_cast<size_t>(r->title.size());
    if (store.calendarItem(r->calendarItemIdentifier)) ++seen;
  }
  store.reminders(ReminderPredicate::incomplete(at(2026, 1, 1), at(2026, 2, 1)));
  std::printf("%zu\n", seen);
  return 0;
}

// ---- the parent: seeds, mutations, children ----

struct Outcome {
  // Ok is the default, so `return {}` in runChild reports a child that ended well.
  enum Kind { Ok, Crash, Hang, Memory } kind = Ok;
  QString detail;
};

const char* kindName(Outcome::Kind k) {
  switch (k) {
    case Outcome::Crash:
      return "crash";
    case Outcome::Hang:
      return "hang";
    case Outcome::Memory:
      return "memory";
    default:
      return "ok";
  }
}

// Reads the VmRSS line of the process's status: `VmRSS: 204800 kB` gives 200. A process that has
// ended has no such line and counts as using 0 MB.
long residentMegabytes(pid_t pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
  return 0;
}

struct Limits {
  double timeoutSeconds = 20;
  long memoryMegabytes = 2048;
};

// Runs this program on `root` as a child; waits on the child's process descriptor, waking
// every tenth of a second to look at its memory.
Outcome runChild(const QString& self, const QString& root, const QString& log, const Limits& limits) {
  const QByteArray selfPath = QFile::encodeName(self), rootPath = QFile::encodeName(root),
                   logPath = QFile::encodeName(log);
  const pid_t pid = fork();
  if (pid < 0) return {Outcome::Crash, "fork failed"};
  if (pid == 0) {
    // The child's stderr, with any sanitizer report, goes to the log that save() later copies
    // beside the input.
    FILE* out = std::freopen(logPath.constData(), "w", stderr);
    if (!out || !std::freopen("/dev/null", "w", stdout)) _exit(120);
    // The last argument 0 lets options already set in the environment win; the logging rule below
    // is forced with 1. Exit codes 86 and 87 tell an address error from undefined behaviour in the
    // detail that is saved.
    setenv("ASAN_OPTIONS", "exitcode=86:detect_leaks=0:allocator_may_return_null=0", 0);
    setenv("UBSAN_OPTIONS", "halt_on_error=1:exitcode=87:print_stacktrace=1", 0);
    setenv("QT_LOGGING_RULES", "quenby.calendarstore=false", 1);
    execl(selfPath.constData(), selfPath.constData(), "--child", rootPath.constData(),
          static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves without running the parent's exit handlers or
    // flushing its buffers a second time; like 120 above, the code reaches the parent as a crash.
    _exit(121);
  }
  // Gives -1 on a kernel without pidfd_open; the loop then asks waitpid instead.
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  const auto start = std::chrono::steady_clock::now();
  Outcome outcome;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The descriptor becomes readable when the child ends; a timeout of 100 ms gives 0 and falls
    // through to the checks of memory and time.
    if (fd >= 0 && poll(&p, 1, 100) > 0) break;
    int status = 0;
    if (fd < 0 && waitpid(pid, &status, WNOHANG) == pid) {  // no process descriptors: ask
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
      return {Outcome::Crash, QStringLiteral("status %1").arg(status)};
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long rss = residentMegabytes(pid);
    if (rss > limits.memoryMegabytes) {
      outcome = {Outcome::Memory, QStringLiteral("%1 MB resident").arg(rss)};
      kill(pid, SIGKILL);
      break;
    }
    if (elapsed > limits.timeoutSeconds) {
      outcome = {Outcome::Hang, QStringLiteral("still reading after %1 s").arg(elapsed)};
      kill(pid, SIGKILL);
      break;
    }
  }
  int status = 0;
  // Collects the status and frees the process entry, whether the child ended by itself or was
  // killed above.
  waitpid(pid, &status, 0);
  if (fd >= 0) close(fd);
  // Tested first, since a child killed for its memory or time would otherwise be reported as a
  // crash by signal 9.
  if (outcome.kind != Outcome::Ok) return outcome;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFSIGNALED(status)) return {Outcome::Crash, QStringLiteral("signal %1").arg(WTERMSIG(status))};
  return {Outcome::Crash, QStringLiteral("exit %1").arg(WEXITSTATUS(status))};
}

// Pieces that hostile and broken files are made of.
const char* const kLines[] = {
    "RRULE:FREQ=YEARLY;BYWEEKNO=-41,-8",
    "RRULE:FREQ=YEARLY;BYWEEKNO=53,1,-1;BYDAY=MO,SU;WKST=SU;COUNT=30",
    "RRULE:FREQ=DAILY;COUNT=1000000000",
    "RRULE:FREQ=WEEKLY;INTERVAL=32767;BYDAY=MO,TU,WE,TH,FR,SA,SU",
    "RRULE:FREQ=MONTHLY;BYDAY=-1FR;BYSETPOS=-1,1,2;COUNT=100000",
    "RRULE:FREQ=YEARLY;BYYEARDAY=-1,366,1;BYMONTH=2;BYMONTHDAY=29,30,31",
    "RRULE:FREQ=MINUTELY;INTERVAL=1",
    "RRULE:FREQ=DAILY;BYHOUR=0,6,12,18;BYMINUTE=0,30;BYSECOND=0,59",
    "RRULE:FREQ=MONTHLY;BYMONTHDAY=-31,31;UNTIL=99991231T235959Z",
    "RRULE:FREQ=YEARLY;UNTIL=16010101",
    "EXRULE:FREQ=DAILY",
    "EXDATE;VALUE=DATE:20260105,20260106,20260107",
    "EXDATE;TZID=Europe/Berlin:20260329T020000",
    "RDATE;VALUE=PERIOD:20260105T100000Z/PT1H,20260106T100000Z/20260105T100000Z",
    "RDATE;VALUE=DATE:00010101,99991231",
    "RECURRENCE-ID;RANGE=THISANDFUTURE:20260112T100000Z",
    "RECURRENCE-ID;VALUE=DATE:20260112",
    "DTSTART;TZID=/mozilla.org/20050126_1/Europe/Berlin:20260329T023000",
    "DTSTART;TZID=Hostile/Zone:20261025T023000",
    "DTSTART;VALUE=DATE:99991231",
    "DTSTART:00000101T000000",
    "DTEND;TZID=America/New_York:20260308T023000",
    "DURATION:-P1000000W",
    "DURATION:P99999999DT99H",
    "DUE;TZID=Asia/Kolkata:20260105T100000",
    "TRIGGER;VALUE=DATE-TIME:20260105T090000Z",
    "TRIGGER;RELATED=END:-P10000000D",
    "BEGIN:VALARM",
    "END:VALARM",
    "BEGIN:VEVENT",
    "END:VEVENT",
    "BEGIN:VTODO",
    "END:VTODO",
    "BEGIN:VTIMEZONE\r\nTZID:Hostile/Zone\r\nBEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nTZOFFSETFROM:+1400"
    "\r\nTZOFFSETTO:-1200\r\nRRULE:FREQ=MINUTELY;BYMONTH=3\r\nRDATE:20260101T000000,99991231T235959\r\nEND:"
    "STANDARD"
    "\r\nBEGIN:DAYLIGHT\r\nDTSTART:20000101T000000\r\nTZOFFSETFROM:-1200\r\nTZOFFSETTO:+9959\r\nRRULE:FREQ="
    "YEARLY;"
    "BYMONTH=13;BYDAY=5SU;COUNT=2147483647\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE",
    "ATTENDEE;CN=\"a;b:c\";PARTSTAT=ACCEPTED;CUTYPE=ROOM:mailto:a@b",
    "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=x;X-APPLE-RADIUS=1e308:geo:91,181",
    "X-APPLE-TRAVEL-START;ROUTING=CAR;VALUE=URI:geo:1,2",
    "X-APPLE-TRAVEL-DURATION;VALUE=DURATION:PT99999999H",
    "CLASS:PRIVATE",
    "PRIORITY:-2147483648",
    "COMPLETED:20260105T100000Z",
    "STATUS:COMPLETED",
    " continued",
    "\t",
    ":",
    ";;;",
    "UID:",
};

const char* const kNumbers[] = {"0",     "-1",         "1",           "53",          "-53",        "366",
                                "99999", "2147483647", "-2147483648", "4294967296",  "1000000000", "00",
                                "9999",  "1601",       "2582",        "10000000000", "-0",         "60"};

// Makes broken files out of the seeds. The result depends only on the seed number, the seeds with
// their order, and the order of the pick() calls, so adding or moving a pick() changes the files
// that follow for a given --seed.
class Mutator {
 public:
  Mutator(quint32 seed, std::vector<QByteArray> seeds) : rng_(seed), seeds_(std::move(seeds)) {}

  QByteArray next() {
    // A copy is changed, so the seeds stay whole. The list of seeds must not be empty; fuzz()
    // returns before making a Mutator without any.
    QByteArray data = seeds_[pick(seeds_.size())];
    const int steps = 1 + pick(4);
    for (int i = 0; i < steps; ++i) mutate(data);
    // Repeated lines and long lines can multiply over up to four steps; the cap bounds the size of
    // a file.
    if (data.size() > 9 * 1024 * 1024) data.truncate(9 * 1024 * 1024);
    return data;
  }

 private:
  // A number from 0 to n - 1, and 0 for n = 0, which avoids a division by zero but is no valid
  // index into something empty.
  int pick(size_t n) { return n == 0 ? 0 : static_cast<int>(rng_() % n); }

  static QList<QByteArray> lines(const QByteArray& d) { return d.split('\n'); }
  static QByteArray join(const QList<QByteArray>& l) { return l.join('\n'); }

  // Makes one change of a random kind. Kinds that edit the bytes in d must return; those that edit
  // the lines in l break, so that the join at the end writes them back. A break after a byte edit
  // would put the old text back.
  void mutate(QByteArray& d) {
    QList<QByteArray> l = lines(d);
    const int at = pick(static_cast<size_t>(l.size()));
    switch (pick(11)) {
      case 0:  // bits
        for (int i = 0, n = 1 + pick(8); i < n && !d.isEmpty(); ++i)
          d[pick(static_cast<size_t>(d.size()))] ^= static_cast<char>(1 << pick(8));
        return;
      case 1: {  // a number made extreme
        // Up to 20 random places are tried for a digit. The replaced run goes from the digit hit
        // to the last one after it: in 2026, a hit on the first 0 with -1 gives 2-1. Without a hit
        // the file stays as it is.
        for (int tries = 0; tries < 20 && !d.isEmpty(); ++tries) {
          const int p = pick(static_cast<size_t>(d.size()));
          if (d[p] < '0' || d[p] > '9') continue;
          int e = p;
          while (e < d.size() && d[e] >= '0' && d[e] <= '9') ++e;
          d.replace(p, e - p, kNumbers[pick(std::size(kNumbers))]);
          return;
        }
        return;
      }
      case 2:  // a line repeated
        if (!l.isEmpty()) {
          const QByteArray line = l[at];
          for (int i = 0, n = 1 + pick(pick(2) ? 20 : 3000); i < n; ++i) l.insert(at, line);
        }
        break;
      case 3:
      // Two of the eleven kinds lead here, so a hostile piece comes twice as often as each other
      // change.
      case 4:  // a hostile piece
        // Splitting at the line feed leaves the carriage return on each line, so an added line
        // brings its own.
        l.insert(at, QByteArray(kLines[pick(std::size(kLines))]) + "\r");
        break;
      case 5:  // a line dropped
        if (!l.isEmpty()) l.removeAt(at);
        break;
      case 6: {  // lines from another seed
        const QList<QByteArray> other = lines(seeds_[pick(seeds_.size())]);
        const int from = pick(static_cast<size_t>(other.size())), n = 1 + pick(12);
        for (int i = 0; i < n && from + i < other.size(); ++i) l.insert(at + i, other[from + i]);
        break;
      }
      case 7:  // cut short
        d.truncate(pick(static_cast<size_t>(d.size()) + 1));
        return;
      case 8: {  // nested
        const int depth = 1 + pick(pick(4) ? 24 : 300);
        for (int i = 0; i < depth; ++i) {
          // Each round puts a BEGIN before the line and an END after it, past the i + 1 BEGIN
          // lines now standing there. At depth 2, line A becomes BEGIN, BEGIN, A, END, END.
          l.insert(at, "BEGIN:X-N\r");
          l.insert(std::min<qsizetype>(l.size(), at + i + 2), "END:X-N\r");
        }
        break;
      }
      case 9:  // a line made long
        if (!l.isEmpty()) {
          // The chunk is at most the line's last 40 bytes. One time in eight it may be repeated up
          // to 40000 times, which makes 1.6 MB at most.
          const QByteArray chunk = l[at].right(1 + pick(40));
          l[at] += chunk.repeated(1 + pick(pick(8) ? 100 : 40000));
        }
        break;
      case 10:  // two lines swapped
        if (l.size() > 1) l.swapItemsAt(at, pick(static_cast<size_t>(l.size())));
        break;
    }
    d = join(l);
  }

  std::mt19937 rng_;
  std::vector<QByteArray> seeds_;
};

std::vector<QByteArray> loadSeeds(const QString& corpus, const QString& scratch) {
  std::vector<QByteArray> seeds;
  // entryList sorts by name, so the seeds keep their order between runs, which Mutator needs to
  // repeat its choices.
  for (const QString& name : QDir(corpus).entryList({"*.ics"}, QDir::Files))
    seeds.push_back(readAll(corpus + "/" + name));
  const QString generated = scratch + "/generated";
  storebench::generateStore(generated, 60);
  for (const QString& folder : QDir(generated + "/account").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString dir = generated + "/account/" + folder;
    for (const QString& name : QDir(dir).entryList({"*.ics"}, QDir::Files))
      seeds.push_back(readAll(dir + "/" + name));
  }
  QDir(generated).removeRecursively();
  return seeds;
}

QString argument(const QStringList& args, const QString& name, const QString& fallback) {
  const qsizetype i = args.indexOf(name);
  return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

// Returns the exit code: 0 without findings, 1 with some, 2 when it cannot start.
int fuzz(const QStringList& args) {
  const double seconds = argument(args, "--seconds", "60").toDouble();
  const quint32 seed = argument(args, "--seed", "1").toUInt();
  const int batch = std::max(1, argument(args, "--batch", "16").toInt());
  const QString out = argument(args, "--out", QDir::currentPath() + "/store_fuzz_findings");
  Limits limits;
  limits.timeoutSeconds = argument(args, "--timeout", "20").toDouble();
  limits.memoryMegabytes = argument(args, "--memory", "2048").toLong();
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();

  QTemporaryDir scratch;
  if (!scratch.isValid()) return 2;
  std::vector<QByteArray> seeds =
      loadSeeds(argument(args, "--corpus", QStringLiteral(QUENBY_STORE_CORPUS)), scratch.path());
  if (seeds.empty()) {
    std::fprintf(stderr, "store_fuzz: no seeds\n");
    return 2;
  }
  Mutator mutator(seed, seeds);
  const QString root = scratch.path() + "/store", calendar = root + "/fuzz/calendar",
                log = scratch.path() + "/child.log";
  // The whole folder goes first, so no file of an earlier batch can be blamed for this one.
  auto freshStore = [&](const std::vector<QByteArray>& files) {
    QDir(root).removeRecursively();
    QDir().mkpath(calendar);
    for (size_t i = 0; i < files.size(); ++i) writeAll(calendar + QStringLiteral("/%1.ics").arg(i), files[i]);
  };

  const auto start = std::chrono::steady_clock::now();
  long runs = 0, inputs = 0;
  int findings = 0;
  // Reads the log of the child that ran last, so call it before another runChild() overwrites that
  // file. One file is saved as, say, crash-seed1-1.ics; a batch gets a further -0, -1 and so on.
  // The .log beside it holds the detail and the log's last 64 KB.
  auto save = [&](const std::vector<QByteArray>& data, const Outcome& o) {
    QDir().mkpath(out);
    const QString base =
        out + QStringLiteral("/%1-seed%2-%3").arg(kindName(o.kind)).arg(seed).arg(++findings);
    for (size_t i = 0; i < data.size(); ++i)
      writeAll(base + (data.size() == 1 ? QString() : QStringLiteral("-%1").arg(i)) + ".ics", data[i]);
    writeAll(base + ".log", o.detail.toUtf8() + "\n" + readAll(log).right(64 * 1024));
    std::fprintf(stderr, "store_fuzz: %s (%s), input saved as %s.ics\n", kindName(o.kind),
                 qPrintable(o.detail), qPrintable(base));
  };
  // The time is looked at between batches only, so a run goes past --seconds by the batch in hand.
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
    std::vector<QByteArray> files;
    for (int i = 0; i < batch; ++i) files.push_back(mutator.next());
    freshStore(files);
    ++runs;
    inputs += batch;
    const Outcome o = runChild(exe, root, log, limits);
    if (o.kind == Outcome::Ok) continue;
    // Which of the batch it was: each alone, then the batch itself if none fails alone.
    bool found = false;
    // The loop goes on after a hit, because one batch may hold several failing files, each a
    // finding of its own.
    for (const QByteArray& f : files) {
      freshStore({f});
      const Outcome alone = runChild(exe, root, log, limits);
      if (alone.kind != Outcome::Ok) {
        save({f}, alone);
        found = true;
      }
    }
    if (!found) {
      freshStore(files);
      const Outcome again = runChild(exe, root, log, limits);
      // If the batch passes the second time, the outcome of its first run is saved.
      save(files, again.kind == Outcome::Ok ? o : again);  // only together
    }
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("store_fuzz: %ld children read %ld mutated files in %.0f s (seed %u): %d finding%s\n", runs,
              inputs, took, seed, findings, findings == 1 ? "" : "s");
  return findings == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The child runs the same program with this flag and one folder, encoded by runChild(); it must
  // not reach the fuzzing below, which would start children of its own.
  if (argc == 3 && std::string(argv[1]) == "--child") return readStore(QFile::decodeName(argv[2]));
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return fuzz(args);
}
