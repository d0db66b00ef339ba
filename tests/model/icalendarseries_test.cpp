// The text of a repeating event shared from one of its occurrences: another program that reads
// it gets the sender's dates from that occurrence on, the left-out and the moved ones included.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

#include "model/icalendarwriter.h"
#include "platform/calendarstore/store.h"
#include "tests/platform/calendarstore/fixtures.h"
#include "tests/support/khalpeer.h"

using calendarstore::Event;
using calendarstore::EventPtr;
using storetest::at;

namespace {

// Weekly, eight times, in another zone than the user's: the third left out, the fourth moved
// two days on with a title of its own. New York and Berlin change their clocks three weeks apart.
const QByteArray kWeekly = storetest::ics(
    "BEGIN:VEVENT\nUID:weekly-ny\nDTSTAMP:20260101T000000Z\n"
    "DTSTART;TZID=America/New_York:20260303T090000\nDTEND;TZID=America/New_York:20260303T100000\n"
    "RRULE:FREQ=WEEKLY;COUNT=8\nEXDATE;TZID=America/New_York:20260317T090000\nSUMMARY:Review\n"
    "END:VEVENT\n"
    "BEGIN:VEVENT\nUID:weekly-ny\nDTSTAMP:20260101T000000Z\n"
    "RECURRENCE-ID;TZID=America/New_York:20260324T090000\n"
    "DTSTART;TZID=America/New_York:20260326T110000\nDTEND;TZID=America/New_York:20260326T120000\n"
    "SUMMARY:Review, moved\nEND:VEVENT\n");

// All-day, six times, on the user's calendar: a day left out, one moved to the day after.
const QByteArray kMarket = storetest::ics(
    "BEGIN:VEVENT\nUID:market\nDTSTAMP:20260101T000000Z\n"
    "DTSTART;VALUE=DATE:20260306\nDTEND;VALUE=DATE:20260307\n"
    "RRULE:FREQ=WEEKLY;COUNT=6\nEXDATE;VALUE=DATE:20260320\nSUMMARY:Market\nEND:VEVENT\n"
    "BEGIN:VEVENT\nUID:market\nDTSTAMP:20260101T000000Z\nRECURRENCE-ID;VALUE=DATE:20260327\n"
    "DTSTART;VALUE=DATE:20260328\nDTEND;VALUE=DATE:20260329\nSUMMARY:Market, Saturday\nEND:VEVENT\n");

// Mondays, four times, and a Wednesday added: shared from the Wednesday, the rule would run
// on Wednesdays.
const QByteArray kWithDate = storetest::ics(
    storetest::event("with-date",
                     "DTSTART;TZID=Europe/Berlin:20260302T100000\nDTEND;TZID=Europe/Berlin:20260302T110000\n"
                     "RRULE:FREQ=WEEKLY;COUNT=4\nRDATE;TZID=Europe/Berlin:20260311T100000\nSUMMARY:Check"));

// The last day of each month, six times, from 31 January: where a month is shorter, the day
// before the one it lacks.
const QByteArray kMonthEnd = storetest::ics(
    storetest::event("month-end",
                     "DTSTART;TZID=Europe/Berlin:20260131T090000\nDTEND;TZID=Europe/Berlin:20260131T100000\n"
                     "RRULE:RSCALE=GREGORIAN;FREQ=MONTHLY;COUNT=6;SKIP=BACKWARD\nSUMMARY:Rent"));

// The first of January and of July, by a monthly rule limited to those months.
const QByteArray kHalfYear = storetest::ics(
    storetest::event("half-year",
                     "DTSTART;TZID=Europe/Berlin:20260101T080000\nDTEND;TZID=Europe/Berlin:20260101T090000\n"
                     "RRULE:FREQ=MONTHLY;BYMONTH=1,7;BYMONTHDAY=1\nSUMMARY:Report"));

// A rule of a leap month the Gregorian calendar has not: the start alone.
const QByteArray kNoMonth = storetest::ics(
    storetest::event("no-month",
                     "DTSTART;TZID=Europe/Berlin:20260105T080000\nDTEND;TZID=Europe/Berlin:20260105T090000\n"
                     "RRULE:RSCALE=GREGORIAN;FREQ=MONTHLY;BYMONTH=2L\nSUMMARY:Leap"));

// What a listing shows of an occurrence: khal's "{start}|{end}|{title}" on the user's clock.
QString line(foundation::Date start, foundation::Date end, bool allDay, const QString& title) {
  const QString format = allDay ? "yyyy-MM-dd" : "yyyy-MM-dd HH:mm";
  return foundation::toDateTime(start).toString(format) + "|" + foundation::toDateTime(end).toString(format) +
         "|" + title;
}

struct IcalFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, IcalFree>;

foundation::Date moment(time_t t) { return static_cast<foundation::Date>(t); }

// libical's own reading: each VEVENT's recurrences (it leaves out the EXDATEs), less the dates
// that a VEVENT with RECURRENCE-ID takes over, plus those VEVENTs.
QStringList libicalListing(const QByteArray& text) {
  const Component calendar(icalparser_parse_string(text.constData()));
  if (!calendar) return {"<unreadable>"};
  struct Found {
    time_t start, end;
    bool allDay, isOverride;
    QString title;
  };
  std::vector<Found> found;
  std::vector<time_t> taken;
  for (icalcomponent* e = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT); e;
       e = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT)) {
    icalproperty* rid = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY);
    const bool isOverride = rid != nullptr;
    if (rid) {
      const icaltimetype t = icalproperty_get_datetime_with_component(rid, e);
      taken.push_back(icaltime_as_timet_with_zone(t, t.zone));
    }
    struct Visit {
      std::vector<Found>* found;
      Found of;
    } visit{&found,
            {0, 0, icalcomponent_get_dtstart(e).is_date != 0, isOverride,
             QString::fromUtf8(icalcomponent_get_summary(e)).trimmed()}};
    icalcomponent_foreach_recurrence(
        e, icaltime_from_string("20260101T000000Z"), icaltime_from_string("20270101T000000Z"),
        [](icalcomponent*, icaltime_span* span, void* data) {
          auto* v = static_cast<Visit*>(data);
          Found f = v->of;
          f.start = span->start;
          f.end = span->end;
          v->found->push_back(f);
        },
        &visit);
  }
  QStringList out;
  for (const Found& f : found) {
    if (!f.isOverride && std::find(taken.begin(), taken.end(), f.start) != taken.end()) continue;
    // libical places a day at midnight UTC and ends it a second before the next; the listing
    // shows the days themselves.
    const auto day = [](time_t t) {
      return QDateTime::fromSecsSinceEpoch(t, QTimeZone::utc()).toString("yyyy-MM-dd");
    };
    out << (f.allDay ? day(f.start) + "|" + day(f.end - 86400) + "|" + f.title
                     : line(moment(f.start), moment(f.end), false, f.title));
  }
  out.sort();
  return out;
}

class SharedSeries : public ::testing::Test {
 protected:
  void SetUp() override {
    temp.put("weekly.ics", kWeekly);
    temp.put("market.ics", kMarket);
    temp.put("with-date.ics", kWithDate);
    temp.put("month-end.ics", kMonthEnd);
    temp.put("half-year.ics", kHalfYear);
    temp.put("no-month.ics", kNoMonth);
    store = std::make_unique<calendarstore::Store>(temp.root());
  }

  // The sender's occurrences of one item, in order.
  QList<EventPtr> occurrences(const QString& uid) const {
    QList<EventPtr> out;
    for (const EventPtr& e : store->events(at("2026-01-01T00:00"), at("2027-01-01T00:00")))
      if (e->calendarItemExternalIdentifier == uid) out << e;
    return out;
  }
  // What the sender lists from an occurrence on (or of it alone).
  QStringList sendersListing(const QString& uid, const Event& from, bool alone = false) const {
    QStringList out;
    for (const EventPtr& e : occurrences(uid))
      if (alone ? e->occurrenceDate == from.occurrenceDate : e->occurrenceDate >= from.occurrenceDate)
        out << line(e->startDate, e->endDate, e->isAllDay, e->title);
    out.sort();
    return out;
  }

  testsupport::ScopedTimeZone zone{"Europe/Berlin"};
  testsupport::ScopedLocale locale{"en_US"};
  storetest::TempStore temp;
  std::unique_ptr<calendarstore::Store> store;
};

struct Share {
  const char* name;
  const char* uid;
  int occurrence;      // among the sender's, counted from 0
  int expected;        // occurrences the recipient gets
  bool alone = false;  // the occurrence without the rest of the series
  bool khal = true;    // khal reads the rule: of one with RSCALE it imports nothing
};
const Share kShares[] = {
    {"weekly in New York, from the first", "weekly-ny", 0, 7},
    {"weekly in New York, from the moved one", "weekly-ny", 2, 5},
    {"weekly in New York, from a later one", "weekly-ny", 4, 3},
    {"all-day, from the first", "market", 0, 5},
    {"all-day, from the moved one", "market", 2, 3},
    {"all-day, from the last", "market", 4, 1},
    {"from a date no rule gives, alone", "with-date", 2, 1, true},
    {"last day of each month, from the first", "month-end", 0, 6, false, false},
    {"last day of each month, from a shorter month", "month-end", 1, 5, false, false},
    {"monthly in two months only", "half-year", 0, 2},
    {"a rule that names no date, alone", "no-month", 0, 1, true},
};

}  // namespace

TEST_F(SharedSeries, theSendersListingIsWhatTheStoreHas) {
  EXPECT_EQ(
      sendersListing("weekly-ny", *occurrences("weekly-ny").first()),
      QStringList({"2026-03-03 15:00|2026-03-03 16:00|Review", "2026-03-10 14:00|2026-03-10 15:00|Review",
                   "2026-03-26 16:00|2026-03-26 17:00|Review, moved",
                   "2026-03-31 15:00|2026-03-31 16:00|Review", "2026-04-07 15:00|2026-04-07 16:00|Review",
                   "2026-04-14 15:00|2026-04-14 16:00|Review", "2026-04-21 15:00|2026-04-21 16:00|Review"}));
}

TEST_F(SharedSeries, libicalReadsTheSendersDatesFromTheSharedOccurrenceOn) {
  for (const Share& share : kShares) {
    SCOPED_TRACE(share.name);
    const QList<EventPtr> all = occurrences(share.uid);
    ASSERT_GT(all.size(), share.occurrence);
    const Event& shared = *all[share.occurrence];
    const auto series = store->seriesFrom(shared);
    ASSERT_TRUE(series);
    const QByteArray text = iCalendarText(*series).toUtf8();
    const QStringList expected = sendersListing(share.uid, shared, share.alone);
    EXPECT_EQ(expected.size(), share.expected);
    EXPECT_EQ(libicalListing(text), expected) << text.constData();
  }
}

TEST_F(SharedSeries, khalImportsTheSendersDatesFromTheSharedOccurrenceOn) {
  if (!testsupport::Khal::installed()) GTEST_SKIP() << "khal is not installed";
  for (const Share& share : kShares) {
    if (!share.khal) continue;
    SCOPED_TRACE(share.name);
    const EventPtr shared = occurrences(share.uid).value(share.occurrence);
    ASSERT_TRUE(shared);
    const auto series = store->seriesFrom(*shared);
    ASSERT_TRUE(series);
    QTemporaryDir recipient;
    testsupport::Khal khal(recipient.path() + "/calendar");
    const QString file = recipient.path() + "/shared.ics";
    storetest::writeFile(file, iCalendarText(*series).toUtf8());
    khal.run({"import", "--batch", "-a", "test", file});
    EXPECT_EQ(khal.listing("2026-01-01", "2026-12-31"), sendersListing(share.uid, *shared, share.alone))
        << storetest::readFile(file).constData();
  }
}
