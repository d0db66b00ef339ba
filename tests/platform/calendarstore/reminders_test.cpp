// Reminders and their predicates.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>

#include "platform/calendarstore/store.h"
#include "platform/foundation/dispatch.h"
#include "tests/platform/calendarstore/fixtures.h"

using namespace calendarstore;
using namespace storetest;

namespace {

// Writes small VTODO files into a temporary store, opens a Store on them and checks the reminders
// it returns: their fields, which of them each predicate picks, and how alarms counted from the
// due date are read and written. Both tests pin the time zone to Europe/Berlin first, since day
// bounds and due times are compared in local time, and put their files in place before the Store
// is built. Later lookups query the store again, so they show what a save left behind.
QByteArray todo(const QByteArray& uid, const QByteArray& lines) {
  // Trimming lets callers end their lines with a newline or not; either way no blank line lands
  // before END:VTODO.
  return ics("BEGIN:VTODO\nUID:" + uid + "\n" + lines.trimmed() + "\nEND:VTODO");
}

QStringList titles(QList<ReminderPtr> list) {
  QStringList out;
  for (const auto& r : list) out << r->title;
  // Sorted, so the expectations hold whatever order the store returns.
  out.sort();
  return out;
}

}  // namespace

TEST(StoreReminders, fieldsAndPredicates) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  temp.put("a.ics",
           todo("a",
                "SUMMARY:Due timed\nPRIORITY:1\nDUE;TZID=Europe/Berlin:20260310T143000\n"
                "DTSTART;VALUE=DATE:20260301\nDESCRIPTION:n\nLOCATION:Shop\nURL:https://x.org\n"
                "RRULE:FREQ=WEEKLY\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT5M\nEND:VALARM"),
           "acct", "list");
  temp.put("b.ics", todo("b", "SUMMARY:Due date\nDUE;VALUE=DATE:20260320"), "acct", "list");
  temp.put("c.ics", todo("c", "SUMMARY:Undated"), "acct", "list");
  temp.put("d.ics",
           todo("d", "SUMMARY:Done\nSTATUS:COMPLETED\nCOMPLETED:20260305T100000Z\nPERCENT-COMPLETE:100"),
           "acct", "list");
  // 10:00 UTC is 11:00 in Berlin on 11 March, and the list differs from the others': the range and
  // calendar checks below use both.
  temp.put("e.ics", todo("e", "SUMMARY:Elsewhere\nDUE:20260311T100000Z"), "acct", "other");
  Store store(temp.root());

  // Takes in the completed and the undated reminder too, hence five.
  const auto all = store.reminders(ReminderPredicate::all());
  ASSERT_EQ(all.size(), 5);
  ReminderPtr timed;
  for (const auto& r : all) {
    if (r->calendarItemExternalIdentifier == "a") timed = r;
  }
  ASSERT_TRUE(timed);
  EXPECT_EQ(timed->priority, 1);
  EXPECT_EQ(timed->notes, "n");
  EXPECT_EQ(timed->location, "Shop");
  EXPECT_EQ(timed->url, QUrl("https://x.org"));
  EXPECT_EQ(timed->alarms.size(), 1);
  EXPECT_EQ(timed->recurrenceRules.size(), 1);
  // The components are optional, so this must stop the test before they are dereferenced.
  ASSERT_TRUE(timed->dueDateComponents);
  EXPECT_EQ(*timed->dueDateComponents->day, 10);
  EXPECT_EQ(*timed->dueDateComponents->hour, 14);
  EXPECT_EQ(*timed->dueDateComponents->minute, 30);
  EXPECT_EQ(timed->dueDateComponents->timeZone.id(), "Europe/Berlin");
  ASSERT_TRUE(timed->startDateComponents);
  EXPECT_FALSE(timed->startDateComponents->hasTime());
  EXPECT_EQ(timed->entityType(), EntityType::Reminder);
  EXPECT_EQ(store.calendarItem(timed->calendarItemIdentifier)->title, "Due timed");

  // With no bounds an undated reminder counts as incomplete; only the completed one is left out.
  EXPECT_EQ(titles(store.reminders(ReminderPredicate::incomplete(std::nullopt, std::nullopt))),
            QStringList({"Due date", "Due timed", "Elsewhere", "Undated"}));
  // The window is 10 March in Berlin: 14:30 that day is inside, 11:00 on the 11th is past its end.
  EXPECT_EQ(
      titles(store.reminders(ReminderPredicate::incomplete(at("2026-03-10T00:00"), at("2026-03-11T00:00")))),
      QStringList({"Due timed"}));
  // One bound is enough to drop the undated reminder.
  EXPECT_EQ(titles(store.reminders(ReminderPredicate::incomplete(std::nullopt, at("2026-03-15T00:00")))),
            QStringList({"Due timed", "Elsewhere"}));
  EXPECT_EQ(titles(store.reminders(ReminderPredicate::incomplete(at("2026-03-15T00:00"), std::nullopt))),
            QStringList({"Due date"}));
  const CalendarPtr list = store.calendarItem(timed->calendarItemIdentifier)->calendar;
  // Same bound as two checks above, but limited to one list, so "Elsewhere" falls away.
  EXPECT_EQ(titles(store.reminders(
                ReminderPredicate::incomplete(std::nullopt, at("2026-03-15T00:00"), QList{list}))),
            QStringList({"Due timed"}));
  const auto done = store.reminders(ReminderPredicate::completed(std::nullopt, std::nullopt));
  ASSERT_EQ(done.size(), 1);
  EXPECT_TRUE(done[0]->isCompleted);
  EXPECT_EQ(done[0]->completionDate, at("2026-03-05T10:00", "UTC"));
  // Completed on 5 March, a day before this range starts.
  EXPECT_TRUE(store.reminders(ReminderPredicate::completed(at("2026-03-06T00:00"), std::nullopt)).isEmpty());
  EXPECT_TRUE(store.events(at("2026-01-01T00:00"), at("2027-01-01T00:00")).isEmpty());

  // Read on the pool, answered on the caller's queue.
  std::atomic<int> count{-1};
  std::atomic<bool> onMain{false};
  // The callback writes to locals by reference, so the main queue has to be drained before the
  // test returns.
  store.fetchReminders(ReminderPredicate::all(), [&](QList<ReminderPtr> got) {
    onMain = foundation::dispatch::isMainThread();
    count = static_cast<int>(got.size());
  });
  ASSERT_TRUE(foundation::dispatch::runMainUntilIdle());
  EXPECT_EQ(count, 5);
  EXPECT_TRUE(onMain);
}

TEST(StoreReminders, alarmsRelatedToTheEndCountFromTheDue) {
  testsupport::ScopedTimeZone tz("Europe/Berlin");
  TempStore temp;
  const QByteArray beforeEnd = "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER;RELATED=END:-PT15M\nEND:VALARM";
  struct Case {
    const char* name;
    QByteArray lines;
    // Seconds from the due or the start, as relativeToDue says. For a two-hour duration and a
    // trigger 15 minutes before the end: 7200 - 900 = 6300 after the start.
    double offset;
    bool relativeToDue;
  } cases[] = {
      {"due only", "DUE;TZID=Europe/Berlin:20260310T100000\n" + beforeEnd, -900, true},
      {"start and due",
       "DTSTART;TZID=Europe/Berlin:20260309T080000\nDUE;TZID=Europe/Berlin:20260310T100000\n" + beforeEnd,
       -900, true},
      // Without a due, the end is the start and its duration.
      {"start and duration", "DTSTART;TZID=Europe/Berlin:20260309T080000\nDURATION:PT2H\n" + beforeEnd, 6300,
       false},
      {"related to the start",
       "DTSTART;TZID=Europe/Berlin:20260309T080000\nDUE;TZID=Europe/Berlin:20260310T100000\n"
       "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM",
       -900, false},
  };
  // The case name serves as file name, UID and title, and find() looks it up by title.
  for (const Case& c : cases)
    temp.put(QString(c.name) + ".ics", todo(c.name, "SUMMARY:" + QByteArray(c.name) + "\n" + c.lines), "acct",
             "list");
  Store store(temp.root());
  // Queries the store on every call, so after a save it returns the stored state; null if no title
  // matches.
  auto find = [&](const QString& title) {
    for (const auto& r : store.reminders(ReminderPredicate::all()))
      if (r->title == title) return r;
    return ReminderPtr();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReminderPtr r = find(c.name);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->alarms.size(), 1);
    EXPECT_EQ(r->alarms[0].relativeOffset, c.offset);
    EXPECT_EQ(r->alarms[0].relativeToDue, c.relativeToDue);
  }

  // An alarm the program makes before a due is written so, and reads back the same.
  ReminderPtr fresh = store.newReminder();
  fresh->calendar = find("due only")->calendar;
  fresh->title = "Fresh";
  fresh->dueDateComponents = DateComponents{2026, 3, 20, 9, 0, std::nullopt, {}};
  Alarm alarm;
  alarm.relativeOffset = -3600;
  alarm.relativeToDue = true;
  fresh->alarms = {alarm};
  ASSERT_TRUE(store.saveReminder(fresh));
  // The save fills in the file path of the reminder passed to it. -3600 seconds becomes -PT1H, and
  // matching the line end rules out trailing text.
  EXPECT_TRUE(readFile(fresh->file.path).contains("TRIGGER;RELATED=END:-PT1H\r\n"));
  EXPECT_EQ(find("Fresh")->alarms, fresh->alarms);

  // An edit that adds an alarm keeps the one before the due as it was.
  ReminderPtr due = find("due only");
  // An absolute alarm beside the relative one, so the written list mixes both kinds.
  due->alarms.append(Alarm{.absoluteDate = at("2026-03-10T08:00")});
  ASSERT_TRUE(store.saveReminder(due));
  EXPECT_EQ(find("due only")->alarms, due->alarms);
}
