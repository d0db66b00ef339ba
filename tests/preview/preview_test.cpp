// The preview of one search result, read from a real store in a temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyle>

#include "controls/coloredviews.h"
#include "editors/panels/mapview.h"
#include "platform/calendarstore/store.h"
#include "preview/previewviewcontroller.h"
#include "tests/agenda/agendafixture.h"
#include "tests/support/render.h"

using agendatest::AgendaStore;
using storetest::at;

namespace {

// Fills a store with one item for each kind of form: a timed event with place and link, all-day
// events of one and of several days, a weekly series, and reminders with and without a date. The
// tests name them by UID and turn that into the store's identifier with id().
class Preview : public AgendaStore {
 protected:
  void SetUp() override {
    AgendaStore::SetUp();
    event("meeting",
          "DTSTART;TZID=Europe/Berlin:20260325T140000\nDTEND;TZID=Europe/Berlin:20260325T150000\n"
          "SUMMARY:Planning\nLOCATION:Room 4\\, Main St\nURL:https://example.org/plan?id=4\n"
          "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Room 4:geo:52.52,13.405");
    // The end date of an all-day event is exclusive in iCalendar: 27 to 28 March is one day, and
    // the trip below, 27 to 30 March, shows as ending on the 29th.
    event("holiday", "DTSTART;VALUE=DATE:20260327\nDTEND;VALUE=DATE:20260328\nSUMMARY:Holiday");
    event("trip", "DTSTART;VALUE=DATE:20260327\nDTEND;VALUE=DATE:20260330\nSUMMARY:Trip");
    // Ten Mondays from 23 March, so the last is 25 May. The tests ask for 6 April, the third, and
    // for 1 June, one week after the end.
    event("standup",
          "DTSTART;TZID=Europe/Berlin:20260323T090000\nDTEND;TZID=Europe/Berlin:20260323T103000\n"
          "RRULE:FREQ=WEEKLY;COUNT=10\nSUMMARY:Standup");
    event("nextyear",
          "DTSTART;TZID=Europe/Berlin:20270110T090000\nDTEND;TZID=Europe/Berlin:20270110T100000\n"
          "SUMMARY:Next year");
    todo("call",
         "SUMMARY:Call Bo\nPRIORITY:1\nDTSTART;TZID=Europe/Berlin:20260326T100000\n"
         "DUE;TZID=Europe/Berlin:20260326T100000");
    todo("someday", "SUMMARY:Someday");
    open();
  }
  // The store's item identifier of a UID.
  QString id(const QString& uid) {
    // The UID must be one that SetUp wrote: for an unknown one the list is empty, value(0) is a
    // null pointer and this line would dereference it.
    return manager->eventStore().calendarItems(uid).value(0)->calendarItemIdentifier;
  }

  // Shows and waits until the form is filled or refused; the error, if any.
  std::optional<QString> show(PreviewViewController& preview, const QString& identifier) {
    bool done = false;
    std::optional<QString> error;
    // The answer may come later, so the callback writes to locals that stay alive while waitUntil
    // runs. A nullopt result means the form was filled; a wait that runs out also leaves nullopt,
    // but fails the expectation below.
    preview.preparePreview(identifier, [&](std::optional<QString> e) {
      error = e;
      done = true;
    });
    EXPECT_TRUE(modeltest::waitUntil([&] { return done; }));
    return error;
  }
};

// The rules in the table: a single day in the current year is written without its year, a range of
// days carries the year at both ends, an all-day event has no time line, and equal start and end
// give one time instead of a range.
TEST(PreviewDateLines, followTheFormsTable) {
  testsupport::ScopedTimeZone zone{"Europe/Berlin"};
  testsupport::ScopedLocale locale{"en_US"};
  // A fixed present, so that 2026 is the current year and 2027 another one whenever the test runs.
  const auto now = at("2026-03-25T10:00");
  struct Case {
    const char* name;
    const char* start;
    const char* end;
    bool allDay;
    PreviewDateLines lines;
  };
  const Case cases[] = {
      {"all-day, one day",
       "2026-03-27T00:00",
       "2026-03-27T23:59:59",
       true,
       {"Friday, March 27", std::nullopt}},
      {"all-day, days",
       "2026-03-27T00:00",
       "2026-03-29T23:59:59",
       true,
       {"Mar 27, 2026 - Mar 29, 2026", std::nullopt}},
      {"timed, same day",
       "2026-03-25T14:00",
       "2026-03-25T15:00",
       false,
       {"Wednesday, March 25", QString("2:00 PM - 3:00 PM")}},
      {"timed, no length",
       "2026-03-25T14:00",
       "2026-03-25T14:00",
       false,
       {"Wednesday, March 25", QString("2:00 PM")}},
      {"timed, another year keeps its year",
       "2027-01-10T09:00",
       "2027-01-10T10:00",
       false,
       {"Sunday, January 10, 2027", QString("9:00 AM - 10:00 AM")}},
  };
  // ICU writes a narrow no-break space before the day period in some versions.
  const auto plain = [](PreviewDateLines lines) {
    if (lines.time) lines.time->replace(QChar(0x202f), u' ');
    return lines;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides go through plain, so the kind of space before AM or PM cannot decide the
    // comparison.
    EXPECT_EQ(plain(previewDateLines(at(c.start), at(c.end), c.allDay, now)), plain(c.lines));
  }
}

TEST_F(Preview, anEventShowsItsFormAndEveryPreviewStartsFromAnEmptyOne) {
  PreviewViewController preview(root());
  // An event's identifier is the kind 0, the item's identifier and the start in seconds since 1970
  // with its fraction, joined by dots. 1774443600.0 is 25 March 2026, 14:00 in Berlin, the start
  // of this meeting.
  EXPECT_EQ(show(preview, "0." + id("meeting") + ".1774443600.0"), std::nullopt);
  EXPECT_EQ(preview.titleLabel()->text(), "Planning");
  EXPECT_FALSE(preview.locationLabel()->isHidden());
  EXPECT_EQ(preview.locationLabel()->text(), "Room 4, Main St");
  EXPECT_FALSE(preview.mapView()->isHidden());
  ASSERT_EQ(preview.mapView()->annotations().size(), 1);
  EXPECT_DOUBLE_EQ(preview.mapView()->annotations()[0].latitude, 52.52);
  EXPECT_EQ(preview.dateLabel()->text(), "Wednesday, March 25");
  EXPECT_TRUE(preview.timeLabel()->text().startsWith("2:00"));
  EXPECT_TRUE(preview.repeatLabel()->isHidden());
  EXPECT_EQ(preview.calendarLabel()->text(), "Personal (Home)");
  EXPECT_EQ(preview.calendarLamp()->color(), QColor("#1BADF8"));
  EXPECT_EQ(preview.urlLabel()->text(), "https://example.org/plan?id=4");

  // The next item has none of these: none of them stays.
  EXPECT_EQ(show(preview, "0." + id("holiday") + ".1774566000.0"), std::nullopt);
  EXPECT_EQ(preview.titleLabel()->text(), "Holiday");
  EXPECT_TRUE(preview.locationLabel()->isHidden());
  EXPECT_TRUE(preview.mapView()->isHidden());
  // Hiding the map is not enough; its pin has to go too, as the text of the hidden time label does
  // below.
  EXPECT_TRUE(preview.mapView()->annotations().isEmpty());
  EXPECT_EQ(preview.dateLabel()->text(), "Friday, March 27");
  EXPECT_TRUE(preview.timeLabel()->isHidden());
  EXPECT_TRUE(preview.timeLabel()->text().isEmpty());
  EXPECT_TRUE(preview.urlLabel()->isHidden());
}

TEST_F(Preview, aRepeatingEventShowsTheIndexedOccurrenceAndAReminderItsAlarm) {
  PreviewViewController preview(root());
  // The series starts in winter time and this occurrence lies after the clocks change. It still
  // begins at 9:00 by the clock in Berlin, and the identifier has to name that moment.
  const QString later = QString::number(qint64(at("2026-04-06T09:00")));
  EXPECT_EQ(show(preview, "0." + id("standup") + "." + later + ".0"), std::nullopt);
  EXPECT_EQ(preview.dateLabel()->text(), "Monday, April 6");
  EXPECT_TRUE(preview.timeLabel()->text().startsWith("9:00")) << preview.timeLabel()->text().toStdString();
  EXPECT_TRUE(preview.timeLabel()->text().contains("10:30")) << "the series' 90 minutes";
  EXPECT_FALSE(preview.repeatLabel()->isHidden());
  EXPECT_TRUE(preview.repeatLabel()->text().startsWith("Every Week"))
      << preview.repeatLabel()->text().toStdString();

  EXPECT_EQ(show(preview, "0." + id("trip") + ".1774566000.0"), std::nullopt);
  EXPECT_EQ(preview.dateLabel()->text(), "Mar 27, 2026 - Mar 29, 2026");

  // A reminder's identifier has two fields only, the kind 1 and the item's identifier, with no
  // start.
  EXPECT_EQ(show(preview, "1." + id("call")), std::nullopt);
  // The marks come from PRIORITY:1 in the stored reminder, not from its summary.
  EXPECT_EQ(preview.titleLabel()->text(), "!!! Call Bo");
  EXPECT_EQ(preview.dateLabel()->text(), "Thursday, March 26");
  EXPECT_EQ(preview.calendarLabel()->text(), "Tasks (Home)");

  // Without any date the rest of the form still shows.
  EXPECT_EQ(show(preview, "1." + id("someday")), std::nullopt);
  EXPECT_EQ(preview.titleLabel()->text(), "Someday");
  EXPECT_TRUE(preview.dateLabel()->text().isEmpty());
}

// Identifiers must match exactly the form the program writes, so spellings a lenient number parser
// would accept, such as "+0", "00" or "1e9", are refused too. Other rows are well formed but name
// the wrong kind of item or a moment when the series has no occurrence: 6 April at 10:00 is an
// hour late, and 1 June would be the eleventh of ten Mondays.
TEST_F(Preview, whatCannotBeShownIsSaid) {
  PreviewViewController preview(root());
  struct Case {
    const char* name;
    QString identifier;
  };
  const Case cases[] = {
      {"no such item", "0.nobody.1774443600.0"},
      {"one field", "0"},
      {"a kind that is no number", "x." + id("meeting")},
      {"a signed reminder kind", "-1." + id("call")},
      {"a signed event kind", "+0." + id("meeting") + ".1774443600.0"},
      {"a kind of leading zeros", "00." + id("meeting") + ".1774443600.0"},
      {"a kind the program never writes", "2." + id("call")},
      {"a reminder with more fields", "1." + id("call") + ".1774443600.0"},
      {"an event without its start", "0." + id("meeting")},
      {"a start without its fraction", "0." + id("meeting") + ".1774443600"},
      {"a start written as an exponent", "0." + id("meeting") + ".1e9.0"},
      {"a space before the kind", " 0." + id("meeting") + ".1774443600.0"},
      {"an event's identifier as a reminder", "1." + id("meeting")},
      {"a reminder's as an event", "0." + id("call") + ".1.0"},
      {"an occurrence start that is no time", "0." + id("standup") + ".inf"},
      {"no number at all, read as one", "0." + id("standup") + ".nan"},
      {"past the last time", "0." + id("meeting") + ".1e300"},
      {"before the first", "0." + id("meeting") + ".-1e12"},
      {"a Friday of a Monday series", "0." + id("standup") + ".30000000000.0"},
      {"the series' weekday at another hour",
       "0." + id("standup") + "." + QString::number(qint64(at("2026-04-06T10:00"))) + ".0"},
      {"after its last occurrence",
       "0." + id("standup") + "." + QString::number(qint64(at("2026-06-01T09:00"))) + ".0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show(preview, c.identifier), PreviewViewController::notFoundText());
    EXPECT_EQ(preview.messageLabel()->text(), PreviewViewController::notFoundText());
    EXPECT_FALSE(preview.messageLabel()->isHidden());
    // A refused item leaves no half-filled form beside the message.
    EXPECT_TRUE(preview.titleLabel()->text().isEmpty());
  }

  // A store whose folder is a file cannot be read.
  QFile blocker(dir.path() + "/blocker");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  PreviewViewController unreadable(blocker.fileName() + "/calendars");
  // The identifier comes from the fixture's readable store and is valid, so only the folder can
  // cause the error. It must be told apart from an item that is not found.
  EXPECT_EQ(show(unreadable, "0." + id("meeting") + ".1774443600.0"),
            PreviewViewController::cannotReadText());
}

TEST_F(Preview, rendersLightAndDark) {
  const QString folder = QDir::current().filePath("renders");
  for (const bool dark : {false, true}) {
    QPalette palette = QApplication::style()->standardPalette();
    if (dark) {
      palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
      palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    }
    PreviewViewController preview(root());
    preview.setPalette(palette);
    preview.setAutoFillBackground(true);
    preview.resize(360, 420);
    // This is the fixture's helper, which fills the form; preview.show() below is the widget's own
    // and puts it on screen.
    EXPECT_EQ(show(preview, "0." + id("meeting") + ".1774443600.0"), std::nullopt);
    preview.show();
    // The condition is never true, so this just lets events run for 50 ms and the layout settle.
    // The result is ignored because running out of time is expected.
    modeltest::waitUntil([] { return false; }, 50);
    const QImage image = testsupport::renderAndSave(preview, folder, dark ? "preview-dark" : "preview-light");
    // The calendar's colour mark sits where the calendar row is.
    const QPoint lamp = preview.calendarLamp()->geometry().center();
    EXPECT_EQ(testsupport::pixelAt(image, lamp.x(), lamp.y()).name(), QColor("#1BADF8").name().toLower());
    // The background is the palette's.
    EXPECT_EQ(testsupport::pixelAt(image, 2, 2), palette.color(QPalette::Window));
  }
}

}  // namespace
