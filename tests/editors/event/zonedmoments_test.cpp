// An event kept in another zone than the user's: the pickers show the event's own wall clock,
// and every moment derived from them (a fixed alarm, the repeat end) is shown in that wall clock
// and stored as the moment it names. Chosen with clicks and keys, read back with libical.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <functional>

#include "tests/editors/event/eventpagefixture.h"
#include "tests/support/typing.h"

namespace {

using eventpagetest::EventPageTest;

struct Zones {
  const char* name;
  QByteArray event;
  QByteArray user;
  const char* locale = "en_US";
  QString start = "11:00 AM";                // the start field's text
  QString endDay = "4/2/2026";               // the repeat end's field, "On Date" just chosen
  const char* stepped = "2026-05-02T12:00";  // the repeat end once Up stepped its first element
};

const Zones kZones[] = {
    {"New York event seen from Berlin", "America/New_York", "Europe/Berlin"},
    {"Berlin event seen from New York", "Europe/Berlin", "America/New_York"},
    {"Tokyo event seen from New York", "Asia/Tokyo", "America/New_York"},
    {"Berlin event seen from Berlin", "Europe/Berlin", "Europe/Berlin"},
    {"New York event seen from Berlin in German", "America/New_York", "Europe/Berlin", "de_DE", "11:00",
     "2.4.2026", "2026-04-03T12:00"},
};

// A wall-clock time of the event's zone as a moment.
qint64 wall(const char* iso, const QByteArray& zone) {
  QDateTime time = QDateTime::fromString(iso, Qt::ISODate);
  time.setTimeZone(QTimeZone(zone));
  return time.toSecsSinceEpoch();
}

QByteArray utc(qint64 seconds) {
  return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toString("yyyyMMddTHHmmssZ").toLatin1();
}

class ZonedMoments : public EventPageTest {
 protected:
  EventViewControllerMac* openIn(const Zones& zones) {
    const QByteArray alarm = utc(wall("2026-03-26T10:30", zones.event));
    event("zoned", "SUMMARY:Zoned\nDTSTART;TZID=" + zones.event +
                       ":20260326T110000\nDURATION:PT1H\nRRULE:FREQ=WEEKLY\n"
                       "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:x\nTRIGGER;VALUE=DATE-TIME:" +
                       alarm + "\nEND:VALARM");
    controller.reset();
    make();
    EventViewControllerMac* page = openExisting("Zoned");
    if (page) modeltest::waitUntil([&] { return page->geometry().topLeft() == QPoint(0, 0); });
    return page;
  }
  // The body once for each pair of zones, on the page opened on the event.
  void forEachZone(const std::function<void(const Zones&, EventViewControllerMac*)>& body) {
    for (const Zones& zones : kZones) {
      SCOPED_TRACE(zones.name);
      testsupport::ScopedTimeZone user(zones.user);
      testsupport::ScopedLocale locale(zones.locale);
      EventViewControllerMac* page = openIn(zones);
      ASSERT_TRUE(page);
      EXPECT_EQ(page->dateStartTime->text(), zones.start) << "the event's own wall clock";
      body(zones, page);
    }
  }
  void saveSeries(EventViewControllerMac* page) {
    page->navigationView->saveButton->click();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(modeltest::waitUntil([&] { return (box = alert()) != nullptr; }));
    answer(box, "Yes");  // the whole series
    ASSERT_TRUE(dismissed());
  }
  static icalcomponent* vevent(icalcomponent* calendar) {
    return calendar ? icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT) : nullptr;
  }
  qint64 until() {
    icalcomponent* calendar = icalparser_parse_string(file("Home/personal", "zoned.ics").constData());
    icalproperty* rule =
        vevent(calendar) ? icalcomponent_get_first_property(vevent(calendar), ICAL_RRULE_PROPERTY) : nullptr;
    const qint64 end = rule ? qint64(icaltime_as_timet(icalproperty_get_rrule(rule).until)) : 0;
    icalcomponent_free(calendar);
    return end;
  }
  // The fixed moments of the written alarms.
  QList<qint64> alarmMoments() {
    QList<qint64> moments;
    icalcomponent* calendar = icalparser_parse_string(file("Home/personal", "zoned.ics").constData());
    for (icalcomponent* alarm =
             vevent(calendar) ? icalcomponent_get_first_component(vevent(calendar), ICAL_VALARM_COMPONENT)
                              : nullptr;
         alarm; alarm = icalcomponent_get_next_component(vevent(calendar), ICAL_VALARM_COMPONENT)) {
      icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
      const icaltriggertype value = icalproperty_get_trigger(trigger);
      if (!icaltime_is_null_time(value.time))
        moments.append(qint64(icaltime_as_timet_with_zone(value.time, nullptr)));
    }
    icalcomponent_free(calendar);
    std::sort(moments.begin(), moments.end());
    return moments;
  }
};

TEST_F(ZonedMoments, theRepeatEndOnADateKeepsTheLastRepetitionInTheEventsZone) {
  forEachZone([&](const Zones& zones, EventViewControllerMac* page) {
    pick(page, page->repeatingEnd, "On Date");
    ASSERT_FALSE(page->repeatingEndDate->isHidden());
    EXPECT_TRUE(page->repeatingEndDate->text().startsWith(zones.endDay))
        << page->repeatingEndDate->text().toStdString();
    saveSeries(page);
    // The end of the first repetition, a week on in the event's zone: that repetition stays.
    EXPECT_EQ(until(), wall("2026-04-02T12:00", zones.event)) << utc(until()).constData();

    // A later day typed into the end's field, as a person steps its first element (the month in
    // English, the day in German).
    page = openExisting("Zoned");
    ASSERT_TRUE(page);
    QApplication::setActiveWindow(controller.get());  // back from the closed question
    page->scrollView->ensureWidgetVisible(page->repeatingEndDate);
    auto* text = page->repeatingEndDate->findChild<QLineEdit*>();
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(3, text->height() / 2));
    testsupport::pressKeys({Qt::Key_Up, Qt::Key_Return});
    saveSeries(page);
    EXPECT_EQ(until(), wall(zones.stepped, zones.event)) << utc(until()).constData();

    // The user's own zone chosen for the event: the start and end keep their wall clock, and so
    // does the repeat end, so the last repetition stays.
    if (zones.event == zones.user) return;
    page = openExisting("Zoned");
    ASSERT_TRUE(page);
    QApplication::setActiveWindow(controller.get());
    pick(page, page->timeZone, page->timeZone->itemText(0));
    saveSeries(page);
    EXPECT_EQ(until(), wall(zones.stepped, zones.user)) << utc(until()).constData();
  });
}

TEST_F(ZonedMoments, aFixedAlarmIsShownAndChosenInThePagesWallClock) {
  forEachZone([&](const Zones& zones, EventViewControllerMac* page) {
    // Beside a start at 11:00, the alarm half an hour before reads 10:30.
    EXPECT_TRUE(page->alarms[0]->shownTitle().contains("10:30"))
        << page->alarms[0]->shownTitle().toStdString();

    // A second alarm at a fixed moment, taken as the panel offers it: the start.
    pick(page, page->alarms[1], "Custom...");
    auto* panel =
        page->shownPanel() ? page->shownPanel()->findChild<panels::CustomAlarmViewController*>() : nullptr;
    ASSERT_TRUE(panel);
    QTabBar* tabs = panel->tabView->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_TRUE(panel->datePicker->text().endsWith(zones.start)) << panel->datePicker->text().toStdString();
    QTest::mouseClick(panel->okButton, Qt::LeftButton, {}, panel->okButton->rect().center());
    QApplication::processEvents();
    saveSeries(page);
    EXPECT_EQ(alarmMoments(),
              QList<qint64>({wall("2026-03-26T10:30", zones.event), wall("2026-03-26T11:00", zones.event)}));
  });
}

}  // namespace
