// A second, independent vdir client writes the events; the store must list what it lists.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include "platform/calendarstore/store.h"
#include "tests/platform/calendarstore/fixtures.h"

using namespace calendarstore;
using namespace storetest;

namespace {

class Khal {
 public:
  explicit Khal(const QString& calendarFolder) {
    QDir().mkpath(calendarFolder);
    writeFile(xdg_.configHome() + "/khal/config",
              "[calendars]\n[[test]]\npath = " + calendarFolder.toUtf8() +
                  "\ntype = calendar\n\n[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
                  "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                  "longdatetimeformat = %Y-%m-%d %H:%M\nlocal_timezone = Europe/Berlin\n"
                  "default_timezone = Europe/Berlin\n");
  }

  QByteArray run(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", xdg_.configHome());
    env.insert("XDG_DATA_HOME", xdg_.dataHome());
    env.insert("TZ", "Europe/Berlin");
    p.setProcessEnvironment(env);
    p.start("khal", args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
      ADD_FAILURE() << "khal " << args.join(' ').toStdString() << ": "
                    << p.readAllStandardError().toStdString();
    }
    return p.readAllStandardOutput();
  }

 private:
  testsupport::ScopedXdg xdg_;
};

}  // namespace

TEST(StoreAgainstKhal, ListsTheSameOccurrences) {
  if (QStandardPaths::findExecutable("khal").isEmpty()) GTEST_SKIP() << "khal is not installed";
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  const QString folder = temp.calendarFolder("local", "khal");
  Khal khal(folder);
  const QList<QStringList> created = {
      {"2026-03-10", "10:00", "11:00", "Timed"},
      {"2026-03-12", "All day"},
      {"2026-03-13", "2026-03-15", "Trip"},
      {"-r", "weekly", "2026-03-02", "09:00", "10:00", "Weekly"},
      {"-r", "daily", "-u", "2026-03-21", "2026-03-19", "07:30", "08:00", "Until Saturday"},
      {"2026-03-11", "18:00", "19:00", "America/New_York", "New York call"},
      {"2026-03-28", "23:00", "2026-03-29", "04:00", "Across the change to summer time"},
  };
  for (const QStringList& args : created) khal.run(QStringList{"new", "-a", "test"} + args);

  QStringList expected = QString::fromUtf8(khal.run({"list", "--format", "{start}|{end}|{title}",
                                                     "--day-format", "", "2026-03-01", "2026-04-01"}))
                             .split('\n', Qt::SkipEmptyParts);
  expected.removeDuplicates();  // khal repeats a multi-day event on each of its days
  expected.sort();
  ASSERT_GE(expected.size(), 10);

  Store store(temp.root());
  QStringList got;
  for (const EventPtr& e : store.events(at("2026-03-01T00:00"), at("2026-04-01T00:00"))) {
    const QString format = e->isAllDay ? "yyyy-MM-dd" : "yyyy-MM-dd HH:mm";
    const QDateTime start = foundation::toDateTime(e->startDate), end = foundation::toDateTime(e->endDate);
    got << start.toString(format) + "|" + end.toString(format) + "|" + e->title;
  }
  got.sort();
  EXPECT_EQ(got, expected);
}
