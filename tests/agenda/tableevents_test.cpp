// List rows: their kinds, locations and time texts.
#include "agenda/tableevents.h"

#include <QSet>

#include "tests/agenda/agendafixture.h"

using namespace agendatest;

namespace {

using TableRows = AgendaStore;

// Events and reminders keep their title in different members, so the caller passes titleOf to read
// it. The first record that matches both the title and the copy flag wins.
template <typename Record, typename Title>
std::shared_ptr<Record> find(const QList<std::shared_ptr<Record>>& records, const QString& title,
                             Title titleOf, bool copy = false) {
  for (const auto& r : records)
    if (titleOf(*r) == title && r->isMultidayCopy == copy) return r;
  // This marks the test as failed but does not stop it, so a null pointer goes back to the caller.
  // The case loops check for it with ASSERT_TRUE before they build a row.
  ADD_FAILURE() << "no record " << title.toStdString();
  return nullptr;
}

// A multi-day event has several records with the same title. With copy false this finds the
// original, with true the first of its day copies.
VMEventPtr findEvent(const QList<VMEventPtr>& records, const QString& title, bool copy = false) {
  return find(
      records, title, [](const VMEvent& e) { return e.event->title; }, copy);
}

VMReminderPtr findReminder(const QList<VMReminderPtr>& records, const QString& title) {
  return find(records, title, [](const VMReminder& r) { return r.reminder->title; });
}

QByteArray timed(const char* from, const char* to) {
  return QByteArray("DTSTART;TZID=Europe/Berlin:") + from + "\nDTEND;TZID=Europe/Berlin:" + to + "\n";
}

}  // namespace

TEST(TableTypeTest, rawValuesAndCellIdentifiers) {
  QSet<QString> identifiers;
  // Raw values 0 to 11 are the whole range, and each must survive the way to the enum and back.
  for (unsigned raw = 0; raw < 12; ++raw) {
    const auto type = tableTypeFromRawValue(raw);
    ASSERT_TRUE(type) << raw;
    EXPECT_EQ(rawValue(*type), raw);
    // The set drops duplicates, so twelve kinds give eleven identifiers: TableType::Date and
    // TableType::Calendar both use "date".
    identifiers.insert(tableIdentifier(*type));
  }
  // Both headers share one layout; every item kind has its own.
  EXPECT_EQ(identifiers.size(), 11);
  EXPECT_EQ(tableIdentifier(TableType::Calendar), "date");
  EXPECT_EQ(tableIdentifier(TableType::ReminderWithDateAndLocation), "reminderDateLocation");
  // 12 is the first number past the range. A number outside it gives no value instead of an enum
  // with no matching kind.
  EXPECT_EQ(tableTypeFromRawValue(12), std::nullopt);
  EXPECT_EQ(tableTypeFromRawValue(1000), std::nullopt);

  // With no reminder the header is a Date row. The same constructor makes a Calendar row when it
  // gets one, as the end of the reminder test checks.
  const TableEvents header("Wednesday, March 25, 2026", true, nullptr);
  EXPECT_EQ(header.tableType, TableType::Date);
  EXPECT_EQ(header.tableIdentifier, "date");
  EXPECT_TRUE(header.today);
  EXPECT_FALSE(header.middleAllDay);
  EXPECT_EQ(header.normalizedDate, std::nullopt);
}

TEST_F(TableRows, eventRowsTakeTheirKindFromTheStoreEventAndCountOnlyRealLocations) {
  // The literal text "null" counts as no location, so this row must stay a plain Event.
  event("plain", "SUMMARY:Plain\n" + timed("20260325T090000", "20260325T100000") + "LOCATION:null");
  event("blank", "SUMMARY:Blank\n" + timed("20260325T090000", "20260325T100000"));
  event("room", "SUMMARY:Room\n" + timed("20260325T090000", "20260325T100000") + "LOCATION:Room 4");
  event("day", "SUMMARY:Day\nDTSTART;VALUE=DATE:20260325\nDTEND;VALUE=DATE:20260326\nLOCATION:Park");
  event("days", "SUMMARY:Days\nDTSTART;VALUE=DATE:20260325\nDTEND;VALUE=DATE:20260327");
  event("span", "SUMMARY:Span\n" + timed("20260324T100000", "20260326T100000"));
  open();
  const QList<VMEventPtr> events = loadEvents(at("2026-03-24T00:00"), at("2026-03-27T00:00"));
  // A single space has to be set on the loaded record, before the row is built from it. It still
  // counts as a location and is kept as it is.
  findEvent(events, "Blank")->event->location = " ";  // a file's value is trimmed
  struct Case {
    const char* title;
    bool copy;
    TableType type;
    std::optional<QString> location;
  };
  // DTEND of an all-day event is the day after the last one. Day, 25 to 26 March, therefore lasts
  // one day and gets the all-day kind, while Days, 25 to 27 March, lasts two and gets the timed
  // kind.
  const Case cases[] = {
      {"Plain", false, TableType::Event, std::nullopt},
      {"Blank", false, TableType::EventWithLocation, " "},
      {"Room", false, TableType::EventWithLocation, "Room 4"},
      {"Day", false, TableType::EventAlldayWithLocation, "Park"},
      {"Days", false, TableType::Event, std::nullopt},  // all-day over two days
      {"Span", true, TableType::Event, std::nullopt},   // the middle day: all-day record, timed row
  };
  for (const Case& c : cases) {
    const VMEventPtr record = findEvent(events, c.title, c.copy);
    ASSERT_TRUE(record);
    const TableEvents row(record, "text");
    EXPECT_EQ(row.tableType, c.type) << c.title;
    EXPECT_EQ(row.tableIdentifier, tableIdentifier(c.type)) << c.title;
    EXPECT_EQ(row.location, c.location) << c.title;
    // The time text of an event row is the caller's and is taken over unchanged. A reminder row
    // works out its own from the dates.
    EXPECT_EQ(row.startEndDate, "text");
    EXPECT_EQ(row.event, record);
  }
}

TEST_F(TableRows, reminderRowsTakeKindLocationAndTimeText) {
  todo("undated", "SUMMARY:Undated");
  todo("undatedplace", "SUMMARY:Undated place\nLOCATION:Shop");
  todo("same", "SUMMARY:Same\nDUE;TZID=Europe/Berlin:20260325T090000");
  todo("later",
       "SUMMARY:Later\nDTSTART;TZID=Europe/Berlin:20260325T090000\nDUE;TZID=Europe/Berlin:20260325T170000");
  todo(
      "nextday",
      "SUMMARY:Next day\nDTSTART;TZID=Europe/Berlin:20260325T090000\nDUE;TZID=Europe/Berlin:20260327T170000");
  todo("tomorrow", "SUMMARY:Tomorrow\nDUE;TZID=Europe/Berlin:20260326T090000");
  todo("alldaytoday", "SUMMARY:All day today\nDUE;VALUE=DATE:20260325");
  todo("alldaypast", "SUMMARY:All day past\nDUE;VALUE=DATE:20260320");
  todo("alldayfuture", "SUMMARY:All day future\nDUE;VALUE=DATE:20260330");
  todo("alldayspan", "SUMMARY:All day span\nDTSTART;VALUE=DATE:20260323\nDUE;VALUE=DATE:20260325");
  todo("alldaylong", "SUMMARY:All day long\nDTSTART;VALUE=DATE:20260325\nDUE;VALUE=DATE:20260327");
  // Shared start of the three location alarms. It leaves the VALARM open, so each user must add
  // its structured location line and END:VALARM.
  const QByteArray place = "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:PT0S\nX-APPLE-PROXIMITY:ARRIVE\n";
  // The three alarm reminders differ only in X-TITLE. A filled title, Home, wins over the
  // reminder's own LOCATION, and an empty one falls back to it, giving Own. With no X-TITLE at all
  // the row has no location, although LOCATION is set.
  todo("alarmtitle", "SUMMARY:Alarm title\nLOCATION:Own\n" + place +
                         "X-APPLE-STRUCTURED-LOCATION;X-TITLE=Home:geo:52.5,13.4\nEND:VALARM");
  todo("alarmempty", "SUMMARY:Alarm empty\nLOCATION:Own\n" + place +
                         "X-APPLE-STRUCTURED-LOCATION;X-TITLE=\"\":geo:52.5,13.4\nEND:VALARM");
  todo("alarmnone", "SUMMARY:Alarm none\nLOCATION:Own\n" + place +
                        "X-APPLE-STRUCTURED-LOCATION:geo:52.5,13.4\nEND:VALARM");
  open();
  // No start and no end is given, so undated, past and future reminders arrive in one list.
  const QList<VMReminderPtr> reminders = loadReminders(std::nullopt, std::nullopt, false);

  struct Case {
    const char* title;
    // showDate puts the date into the text, and relativeToday writes today's date as "Today". For
    // Same, due at 9:00 on the current day, this gives "9:00 AM" with neither, "Today, 9:00 AM"
    // with both and "Mar 25, 2026, 9:00 AM" with showDate alone.
    bool showDate, relativeToday;
    TableType type;
    std::optional<QString> text;
    std::optional<QString> location;
  };
  // A range names the end date only when it falls on another day: Later ends in "5:00 PM", Next
  // day in "Mar 27, 2026, 5:00 PM". All-day reminders say "Today" whatever relativeToday is. A
  // one-day one has the all-day kind only while showDate is off; with it on, or over several days,
  // it becomes ReminderWithDate.
  const Case cases[] = {
      {"Undated", false, false, TableType::Reminder, std::nullopt, std::nullopt},
      {"Undated", true, true, TableType::Reminder, std::nullopt, std::nullopt},
      {"Undated place", false, false, TableType::ReminderWithLocation, std::nullopt, "Shop"},
      {"Same", false, false, TableType::ReminderWithDate, "9:00 AM", std::nullopt},
      {"Later", false, false, TableType::ReminderWithDate, "9:00 AM - 5:00 PM", std::nullopt},
      {"Next day", false, false, TableType::ReminderWithDate, "9:00 AM - Mar 27, 2026, 5:00 PM",
       std::nullopt},
      {"Same", true, true, TableType::ReminderWithDate, "Today, 9:00 AM", std::nullopt},
      {"Same", true, false, TableType::ReminderWithDate, "Mar 25, 2026, 9:00 AM", std::nullopt},
      {"Tomorrow", true, true, TableType::ReminderWithDate, "Mar 26, 2026, 9:00 AM", std::nullopt},
      {"All day today", false, false, TableType::ReminderAllday, "Today", std::nullopt},
      {"All day today", true, false, TableType::ReminderWithDate, "Today", std::nullopt},
      {"All day today", true, true, TableType::ReminderWithDate, "Today", std::nullopt},
      {"All day past", false, false, TableType::ReminderAllday, "Mar 20, 2026", std::nullopt},
      {"All day future", false, false, TableType::ReminderAllday, "Mar 30, 2026", std::nullopt},
      {"All day span", false, false, TableType::ReminderWithDate, "Mar 23, 2026 - Today", std::nullopt},
      {"All day long", false, false, TableType::ReminderWithDate, "Today - Mar 27, 2026", std::nullopt},
      {"Alarm title", false, false, TableType::ReminderWithLocation, std::nullopt, "Home"},
      {"Alarm empty", false, false, TableType::ReminderWithLocation, std::nullopt, "Own"},
      {"Alarm none", false, false, TableType::Reminder, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const VMReminderPtr record = findReminder(reminders, c.title);
    ASSERT_TRUE(record);
    const TableEvents row(record, c.showDate, c.relativeToday);
    // Titles repeat in the table with other flags, so a failure message needs the flags to point
    // to one case.
    const std::string label =
        std::string(c.title) + (c.showDate ? " showDate" : "") + (c.relativeToday ? " relative" : "");
    EXPECT_EQ(row.tableType, c.type) << label;
    EXPECT_EQ(row.startEndDate, c.text) << label;
    EXPECT_EQ(row.location, c.location) << label;
    EXPECT_EQ(row.reminder, record);
  }

  // Now the header carries a reminder, which alone turns it into a Calendar header. The layout
  // stays that of a date header.
  const TableEvents header("Tasks (Home)", false, findReminder(reminders, "Same"));
  EXPECT_EQ(header.tableType, TableType::Calendar);
  EXPECT_EQ(header.tableIdentifier, "date");
}
