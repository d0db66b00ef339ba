// The display order of one day's items, over records loaded from a real store.
#include "agenda/appointmentorder.h"

#include <random>

#include "tests/agenda/agendafixture.h"

using namespace agendatest;

namespace {

using AppointmentOrder = AgendaStore;

QString nameOf(const VMAppointmentPtr& x) {
  if (auto e = std::dynamic_pointer_cast<VMEvent>(x))
    return e->event->title + (e->isMultidayCopy ? " copy" : "");
  if (auto r = std::dynamic_pointer_cast<VMReminder>(x)) return r->reminder->title;
  return "?";
}

}  // namespace

TEST_F(AppointmentOrder, putsADaysAllDayItemsFirstThenStartEndAndTitle) {
  auto timed = [](const char* from, const char* to) {
    return QByteArray("DTSTART;TZID=Europe/Berlin:") + from + "\nDTEND;TZID=Europe/Berlin:" + to;
  };
  // Wednesday 25 March.
  event("monfri", "SUMMARY:Mon-Fri\nDTSTART;VALUE=DATE:20260323\nDTEND;VALUE=DATE:20260328");
  event("tuewed", "SUMMARY:Tue-Wed\nDTSTART;VALUE=DATE:20260324\nDTEND;VALUE=DATE:20260326");
  event("wedfri", "SUMMARY:Wed-Fri\nDTSTART;VALUE=DATE:20260325\nDTEND;VALUE=DATE:20260328");
  event("wed", "SUMMARY:Wed\nDTSTART;VALUE=DATE:20260325\nDTEND;VALUE=DATE:20260326");
  event("span", "SUMMARY:Span\n" + timed("20260323T100000", "20260325T100000"));
  event("midnight", "SUMMARY:Midnight\n" + timed("20260325T000000", "20260325T003000"));
  event("early", "SUMMARY:Early\n" + timed("20260325T080000", "20260325T090000"));
  event("short", "SUMMARY:Short\n" + timed("20260325T090000", "20260325T093000"));
  event("banana", "SUMMARY:Banana\n" + timed("20260325T090000", "20260325T100000"));
  event("apple", "SUMMARY:apple\n" + timed("20260325T090000", "20260325T100000"));
  todo("undated", "SUMMARY:Undated");
  todo("due", "SUMMARY:Due\nDUE;TZID=Europe/Berlin:20260325T083000");
  open();
  const QList<VMEventPtr> events = loadEvents(at("2026-03-25T00:00"), at("2026-03-26T00:00"));
  const QList<VMReminderPtr> reminders = loadReminders(std::nullopt, std::nullopt, false);

  const double wednesday = at("2026-03-25T00:00");
  QList<VMAppointmentPtr> all = sorted(events, reminders);
  const QStringList expected{"Undated",   "Mon-Fri copy", "Tue-Wed copy", "Wed",   "Wed-Fri", "Midnight",
                             "Span copy", "Early",        "Due",          "Short", "apple",   "Banana"};
  std::mt19937 random(11);
  for (int round = 0; round < 10; ++round) {
    std::shuffle(all.begin(), all.end(), random);
    // The comparison with a standard sort, and the sort by keys read out once: one order.
    if (round % 2)
      std::sort(all.begin(), all.end(),
                [](const auto& a, const auto& b) { return appointmentPrecedes(a, b); });
    else
      sortByDisplayOrder(all);
    QStringList onWednesday;
    for (const VMAppointmentPtr& x : all) {
      const auto day = x->isMultidayCopy ? x->sortStartDateInterval : x->normalizedStartDateInterval;
      if (!day || *day == wednesday) onWednesday << nameOf(x);
    }
    EXPECT_EQ(onWednesday, expected);
  }
  // Each day's items follow the earlier day's.
  for (qsizetype i = 1; i < all.size(); ++i) EXPECT_FALSE(appointmentPrecedes(all[i], all[i - 1])) << i;
}

TEST_F(AppointmentOrder, anAllDayEventPrecedesATimedOneAtMidnightInBothOrders) {
  event("timed",
        "SUMMARY:A timed\nDTSTART;TZID=Europe/Berlin:20260329T000000\n"
        "DTEND;TZID=Europe/Berlin:20260329T010000");
  event("allday", "SUMMARY:Z all day\nDTSTART;VALUE=DATE:20260329\nDTEND;VALUE=DATE:20260330");
  open();
  // 29 March is the day of the spring change.
  const QList<VMEventPtr> events = loadEvents(at("2026-03-29T00:00"), at("2026-03-30T00:00"));
  ASSERT_EQ(events.size(), 2);
  const VMEventPtr timed = events[0]->allDay ? events[1] : events[0];
  const VMEventPtr allDay = events[0]->allDay ? events[0] : events[1];
  EXPECT_TRUE(appointmentPrecedes(*allDay, *timed));
  EXPECT_FALSE(appointmentPrecedes(*timed, *allDay));
  EXPECT_TRUE(pastEventPrecedes(*allDay, *timed));
  EXPECT_FALSE(pastEventPrecedes(*timed, *allDay));
  EXPECT_FALSE(appointmentPrecedes(*timed, *timed));
}

// A month's thousands are sorted in parts and merged: the same order as one stable sort,
// ties (equal times and titles) kept in the order they came.
TEST(AppointmentOrderMany, sortsInPartsAsOneStableSort) {
  std::mt19937 random(5);
  QList<VMAppointmentPtr> records;
  const QStringList titles{"a", "B", "b", "c"};
  for (int i = 0; i < 6000; ++i) {
    auto x = std::make_shared<VMAppointment>();
    const double day = 86400.0 * (random() % 10);
    const double start = day + 900.0 * (random() % 8);
    x->allDay = random() % 5 == 0;
    x->isMultidayCopy = random() % 7 == 0;
    x->sortStartDate = x->sortStartDateInterval = day;
    x->startDateInterval = x->allDay ? day - 86400.0 * (random() % 2) : start;
    x->endDateInterval = *x->startDateInterval + 1800.0 * (random() % 3);
    x->normalizedStartDateInterval = x->allDay ? *x->startDateInterval : day;
    x->normalizedEndDateInterval = day + 86400.0 * (random() % 2);
    x->fullTitleNoAttachment = titles[static_cast<qsizetype>(random() % 4)];
    records.append(x);
  }
  QList<VMAppointmentPtr> expected = records;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return appointmentPrecedes(a, b); });
  const QList<VMAppointmentPtr> copied = inDisplayOrder(records);
  sortByDisplayOrder(records);
  ASSERT_EQ(records.size(), expected.size());
  ASSERT_EQ(copied.size(), expected.size());
  qsizetype differing = 0;
  for (qsizetype i = 0; i < records.size(); ++i)
    differing += (records[i] != expected[i]) + (copied[i] != expected[i]);
  EXPECT_EQ(differing, 0);
}

// Patching a sorted list drops records and puts others in at positions of the old list: in place
// (moving what it holds) or copied, the result is one, also with inserts at either end, several at
// one position and every record dropped.
TEST(Splice, inPlaceAndCopiedAgree) {
  struct Case {
    std::vector<bool> dropped;
    std::vector<std::pair<qsizetype, int>> inserts;
    QList<int> expected;
  };
  const QList<int> list{10, 20, 30, 40, 50};
  const Case cases[] = {
      {{false, false, false, false, false}, {}, {10, 20, 30, 40, 50}},
      {{false, true, false, false, true}, {{0, 5}, {2, 25}, {2, 26}, {5, 60}}, {5, 10, 25, 26, 30, 40, 60}},
      {{true, true, true, true, true}, {{3, 35}}, {35}},
      {{false, false, true, false, false}, {{2, 29}, {3, 31}}, {10, 20, 29, 31, 40, 50}},
      {{true, false, false, false, false}, {{0, 1}, {1, 15}}, {1, 15, 20, 30, 40, 50}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(spliced<int>(list, c.dropped, c.inserts), c.expected);
    QList<int> own(list.begin(), list.end());  // a list of its own, so it changes in place
    spliceInPlace(own, c.dropped, c.inserts);
    EXPECT_EQ(own, c.expected);
  }
}
