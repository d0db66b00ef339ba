// The base record: first values, the attachment mark and the record colour.
#include "model/vmappointment.h"

#include <gtest/gtest.h>

#include "platform/calendarstore/model.h"
#include "tests/model/recordfixtures.h"

namespace {

struct Shades {
  float hue, saturation, brightness, alpha;
};

// Converts to HSV first, so that colours held in another form, such as CMYK, can be compared by
// the same components, each from 0 to 1. Greys have no hue, for which Qt reports -1.
Shades shadesOf(const QColor& c) {
  float h, s, v, a;
  c.toHsv().getHsvF(&h, &s, &v, &a);
  return {h, s, v, a};
}

// The shared pointer has to live through the call, since applyRecordColor() is given only a raw
// pointer to the calendar.
VMAppointment coloured(const QColor& calendarColor, const QString& notes = {}) {
  VMAppointment record;
  const calendarstore::CalendarPtr calendar = recordtest::calendarWithColor(calendarColor);
  record.applyRecordColor(notes, calendar.get());
  return record;
}

}  // namespace

TEST(VMAppointment, newRecordsAndMessageRowsStartFromTheFirstValues) {
  for (const VMAppointment& record : {VMAppointment(), VMAppointment("Access denied")}) {
    EXPECT_EQ(record.color, QColor::fromRgbF(2 / 3.0f, 2 / 3.0f, 2 / 3.0f));
    EXPECT_EQ(record.darkerColor, QColor(29, 34, 41));
    EXPECT_EQ(record.lighterColor, QColor(Qt::white));
    EXPECT_FALSE(record.colorIsDark);
    EXPECT_FALSE(record.customColor);
    // The intervals are optionals, so this asks whether they are set: a stored interval of 0 would
    // fail here just as other values would.
    EXPECT_FALSE(record.startDateInterval || record.endDateInterval || record.sortStartDateInterval ||
                 record.normalizedStartDateInterval || record.normalizedEndDateInterval);
    EXPECT_FALSE(record.hasAttachment || record.isMultidayCopy || record.isReminder || record.allDay);
  }
  EXPECT_EQ(VMAppointment("Access denied").error, "Access denied");
  EXPECT_FALSE(VMAppointment().error);
}

TEST(VMAppointment, attachmentMarkFollowsTheCurrentList) {
  VMAppointment record;
  // The title without the mark is the source that fullTitle is rebuilt from on each call. That
  // keeps marks from piling up and lets an empty list bring back plain "Lunch".
  record.fullTitleNoAttachment = "Lunch";
  record.applyAttachmentMark({"/tmp/menu.pdf"});
  EXPECT_TRUE(record.hasAttachment);
  EXPECT_EQ(record.fullTitle, QString::fromUtf8("Lunch \u00B0"));
  EXPECT_EQ(record.fullTitleNoAttachment, "Lunch");
  record.applyAttachmentMark({});
  EXPECT_FALSE(record.hasAttachment);
  EXPECT_EQ(record.fullTitle, "Lunch");
}

TEST(VMAppointment, colourTagWinsOverTheCalendarUntilItIsRemoved) {
  VMAppointment record = coloured(QColor(0, 122, 255), "[!ff8000!] bring cake");
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(record.customColor);
  EXPECT_EQ(*record.customColor, QColor(255, 128, 0));
  EXPECT_EQ(record.color, QColor(255, 128, 0));

  // Saved without the tag and refreshed: the calendar's colour again.
  const calendarstore::CalendarPtr calendar = recordtest::calendarWithColor(QColor(0, 122, 255));
  // The same record is used again on purpose: a refresh has to clear the custom colour left by the
  // earlier notes, not just skip setting a new one.
  record.applyRecordColor("bring cake", calendar.get());
  EXPECT_FALSE(record.customColor);
  EXPECT_EQ(record.color, QColor(0, 122, 255));

  // Three hex digits make no colour tag, so the calendar's colour stays. In the next line the
  // short tag also keeps the valid one behind it from being used, whereas ordinary text before a
  // tag, as in the last line, does no harm.
  EXPECT_EQ(coloured(QColor(0, 122, 255), "[!F80!]").color, QColor(0, 122, 255));
  EXPECT_EQ(coloured(QColor(0, 122, 255), "[!F80!] [!ff8000!]").color, QColor(0, 122, 255));
  EXPECT_EQ(coloured(QColor(0, 122, 255), "notes [!00ff00!]").color, QColor(0, 255, 0));
}

TEST(VMAppointment, withoutACalendarColourTheColourStays) {
  VMAppointment record;
  record.applyRecordColor({}, nullptr);
  EXPECT_EQ(record.color, QColor::fromRgbF(2 / 3.0f, 2 / 3.0f, 2 / 3.0f));
  // A default QColor is invalid. It has to count as no colour, just like the missing calendar
  // above, and leave the record's first grey in place.
  const calendarstore::CalendarPtr noColour = recordtest::calendarWithColor(QColor());
  record.applyRecordColor({}, noColour.get());
  EXPECT_EQ(record.color, QColor::fromRgbF(2 / 3.0f, 2 / 3.0f, 2 / 3.0f));
}

// The darker shade halves the brightness and keeps the saturation: white, first lowered to 0.95,
// gives 0.475. The lighter shade lifts dark greys to a brightness of 0.55, while dark red keeps
// its 0.4 and drops in saturation from 1 to 0.3. The flag is not brightness alone: at 0.4 the red
// is dark and the grey is not.
TEST(VMAppointment, darkFlagAndShadesFollowTheColour) {
  struct Case {
    const char* name;
    QColor calendar;
    bool dark;
    float lighterSaturation, lighterBrightness;
  } cases[] = {
      {"white becomes a 0.95 grey", Qt::white, false, 0, 0.95f},
      {"black", Qt::black, true, 0, 0.55f},
      {"dark grey is lifted", QColor::fromHsvF(0, 0, 0.4f), false, 0, 0.55f},
      {"dark red pales", QColor::fromHsvF(0, 1, 0.4f), true, 0.3f, 0.4f},
  };
  // Twice: the second time from the shades the thread kept.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      const VMAppointment record = coloured(c.calendar);
      const Shades color = shadesOf(record.color), darker = shadesOf(record.darkerColor),
                   lighter = shadesOf(record.lighterColor);
      EXPECT_EQ(record.colorIsDark, c.dark) << c.name;
      // QColor stores its components as 16-bit integers, so values that went through it are
      // compared with a tolerance.
      EXPECT_NEAR(darker.brightness, color.brightness * 0.5f, 1e-3) << c.name;
      EXPECT_NEAR(darker.saturation, color.saturation, 1e-3) << c.name;
      EXPECT_NEAR(lighter.saturation, c.lighterSaturation, 1e-3) << c.name;
      EXPECT_NEAR(lighter.brightness, c.lighterBrightness, 1e-3) << c.name;
    }
  }
  EXPECT_EQ(coloured(Qt::white).color, QColor::fromRgbF(0.95f, 0.95f, 0.95f));
}

TEST(VMAppointment, cmykColoursAreNeverDarkButStillGetShades) {
  const QColor cmykBlack = QColor::fromCmykF(0, 0, 0, 1);
  EXPECT_TRUE(coloured(Qt::black).colorIsDark);  // the same black, kept as RGB, is no answer here
  const VMAppointment record = coloured(cmykBlack);
  EXPECT_FALSE(record.colorIsDark);
  // QColor's comparison includes the colour model, so this also proves that the colour was kept as
  // CMYK and not converted.
  EXPECT_EQ(record.color, cmykBlack);
  EXPECT_EQ(record.darkerColor.alphaF(), 1.0f);
  EXPECT_NEAR(shadesOf(record.lighterColor).brightness, 0.55f, 1e-3);
}

// Each page is handed the records of its own period: those that overlap it, at its edges too.
TEST(VMAppointment, recordsOverlappingKeepWhatMayShowInThePeriodInOrder) {
  // A record is kept when it starts before the period's end and ends at or after its start. With
  // 1000 to 2000, one ending at 1000 stays, while one ending at 999 or starting at 2000 goes.
  // Records without dates are kept whatever the period.
  const foundation::Date from = 1000, to = 2000;
  struct Case {
    const char* name;
    std::optional<double> start, end;
    bool kept;
  };
  const Case cases[] = {
      {"inside", 1200, 1300, true},
      {"across the start", 900, 1100, true},
      {"across the end", 1900, 2100, true},
      {"over the whole period", 500, 2500, true},
      {"ending at the start", 800, 1000, true},  // the page itself decides about its edge
      {"at the start, no length", 1000, 1000, true},
      {"before", 500, 999, false},
      {"starting at the end", 2000, 2100, false},
      {"after", 2500, 2600, false},
      {"without dates", std::nullopt, std::nullopt, true},
  };
  QList<VMAppointmentPtr> records;
  QStringList expected;
  for (const Case& c : cases) {
    auto record = std::make_shared<VMAppointment>();
    record->startDateInterval = c.start;
    record->endDateInterval = c.end;
    record->fullTitle = QString::fromLatin1(c.name);
    records.append(record);
    // Names are collected in table order, so the comparison below checks the order of the kept
    // records as well as their choice.
    if (c.kept) expected.append(c.name);
  }
  const auto titles = [](const QList<VMAppointmentPtr>& list) {
    QStringList kept;
    // The title is optional and dereferenced unchecked; each record in this test was given one
    // above.
    for (const VMAppointmentPtr& record : list) kept.append(*record->fullTitle);
    return kept;
  };
  EXPECT_EQ(titles(recordsOverlapping(records, from, to)), expected);
  // Several periods in one pass give each what it alone would.
  const Period periods[] = {{0, 1000}, {from, to}, {1950, 3000}, {3000, 3000}};
  const std::vector<QList<VMAppointmentPtr>> each = recordsOverlappingEach(records, periods);
  // Fatal, because the loop uses the same index for the results and for periods. These include
  // overlapping periods and an empty one, 3000 to 3000, which only the undated record gets into.
  ASSERT_EQ(each.size(), std::size(periods));
  for (size_t k = 0; k < each.size(); ++k)
    EXPECT_EQ(titles(each[k]), titles(recordsOverlapping(records, periods[k].from, periods[k].to))) << k;
}
