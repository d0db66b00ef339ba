/*
 * Builds small calendar-store objects with fixed identifiers, and a fixture that pins time zone,
 * locale and first weekday, so that expected texts do not depend on the machine. The builders fill
 * only the fields shown and leave the others at the store's defaults; eventAt() gets its calendar
 * from calendarWithColor().
 */
#pragma once
// Calendar-store items built in memory for the display records and writers.

#include <gtest/gtest.h>

#include <QColor>
#include <QString>
#include <memory>
#include <ostream>

#include "platform/calendarstore/model.h"
#include "platform/foundation/calendar.h"
#include "tests/support/environment.h"

// GoogleTest finds PrintTo() by the argument's namespace. QString is in the global one, so this
// overload has to stay outside recordtest.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace recordtest {

inline calendarstore::CalendarPtr calendarWithColor(const QColor& color) {
  auto c = std::make_shared<calendarstore::Calendar>();
  c->calendarIdentifier = "work";
  c->title = "Work";
  c->color = color;
  return c;
}

// A timed event between two local times ("2026-03-05T14:00") in the zone the test pinned.
inline calendarstore::EventPtr eventAt(const char* start, const char* end, const QString& title = "Lunch",
                                       const QByteArray& zone = "Europe/Berlin") {
  // Each event gets a calendar object of its own, though all of these carry the identifier "work";
  // compare identifiers, not pointers.
  auto e = std::make_shared<calendarstore::Event>();
  e->calendarItemIdentifier = "work-ABC123";
  e->calendarItemExternalIdentifier = "ABC123";
  e->title = title;
  e->startDate = testsupport::dateIn(start, zone);
  e->endDate = testsupport::dateIn(end, zone);
  e->calendar = calendarWithColor(QColor(0, 122, 255));
  return e;
}

inline calendarstore::Participant person(
    const QString& name, const QString& email,
    calendarstore::ParticipantStatus status = calendarstore::ParticipantStatus::Accepted,
    bool currentUser = false) {
  calendarstore::Participant p;
  p.name = name;
  p.emailAddress = email;
  p.participantStatus = status;
  p.isCurrentUser = currentUser;
  return p;
}

inline calendarstore::Alarm relative(double offset) {
  calendarstore::Alarm a;
  a.relativeOffset = offset;
  return a;
}

inline calendarstore::Alarm absolute(foundation::Date date) {
  calendarstore::Alarm a;
  a.absoluteDate = date;
  return a;
}

// Berlin's clock, a pinned locale and weeks that start on Monday.
class PinnedCalendarTest : public ::testing::Test {
 protected:
  // Weekdays count from Sunday as 1, so 2 is Monday. The zone and locale members are already in
  // force when this body runs.
  explicit PinnedCalendarTest(const char* locale = "en_GB") : locale_(locale) {
    foundation::Calendar::setFirstWeekdayForTesting(2);
  }
  // The first weekday is static state and outlives the fixture; nullopt takes the override away so
  // that later tests do not inherit it.
  ~PinnedCalendarTest() override { foundation::Calendar::setFirstWeekdayForTesting(std::nullopt); }

 private:
  testsupport::ScopedTimeZone zone_{"Europe/Berlin"};
  testsupport::ScopedLocale locale_;
};

}  // namespace recordtest
