// The one-week strip: its days and names, the selection rules of each layout, item marks
// and the day menu.
#include "views/month/weekview.h"

#include <QMenu>
#include <QTest>

#include "controls/platformcolors.h"
#include "tests/views/month/monthfixture.h"
#include "tests/views/month/recorders.h"

namespace monthtest {
namespace {

class WeekStrip : public Pages {
 protected:
  void settingsChanged(const ViewSettings& settings) override { strip.setViewSettings(settings); }
  void SetUp() override {
    Pages::SetUp();
    strip.resize(350, 52);
    strip.delegate = &owner;
    strip.visibleWeek = true;
  }
  QStringList days() const {
    QStringList out;
    for (const DateLabelView* cell : strip.dayLabels()) out.append(wall(cell->date).left(10));
    return out;
  }
  void click(int day, Qt::MouseButton button = Qt::LeftButton) {
    // The event goes to the native window, which exists only once the strip has been shown, so
    // showOnScreen must run first. The strip is that window itself, so a cell's frame needs no
    // mapping.
    QTest::mouseClick(strip.windowHandle(), button, {}, strip.dayLabels()[day]->frame().center().toPoint());
  }
  void showOnScreen() {
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
  }

  // Declared before the strip and so destroyed after it: the strip's delegate pointer stays valid
  // for the strip's whole life.
  WeekOwner owner;
  WeekView strip;
};

TEST_F(WeekStrip, showsTheWeekOfTheDateWithNamesByWidth) {
  strip.update(at("2026-03-25T00:00"), ViewType::portrait_WeekList);
  EXPECT_EQ(days().first(), "2026-03-22");
  EXPECT_EQ(strip.dayNames().first(), "SUN");
  strip.resize(551, 52);
  // 2 makes Monday the first day, so the week of Wednesday 25 March now begins on the 23rd instead
  // of Sunday the 22nd.
  foundation::Calendar::setFirstWeekdayForTesting(2);
  strip.update(at("2026-03-25T00:00"), ViewType::portrait_WeekList);
  EXPECT_EQ(days().first(), "2026-03-23");
  EXPECT_EQ(strip.dayNames().first(), "MONDAY");
  // The boundary itself: 550 still gets the short names, 551 the full ones.
  strip.resize(550, 52);
  strip.update(at("2026-03-25T00:00"), ViewType::portrait_WeekList);
  EXPECT_EQ(strip.dayNames().first(), "MON");
}

TEST_F(WeekStrip, theWeekAcrossTheYearEndIsWeekOneOfTheNewYear) {
  testsupport::ScopedLocale german("de_DE");
  set("showCalendarWeeks", true);
  // German weeks start on Monday, and week 1 is the one with the year's first Thursday. Here that
  // is 1 January 2026, so the last days of December count to it too.
  strip.update(at("2025-12-31T00:00"), ViewType::portrait_WeekList);
  EXPECT_EQ(days().first(), "2025-12-29");
  EXPECT_EQ(days().last(), "2026-01-04");
  EXPECT_EQ(strip.weekNumberLabel()->stringValue(), "1");
  EXPECT_FALSE(strip.weekNumberLabel()->hidden);
  // The week number takes its room from the left of the cells; once it is hidden, the first cell
  // starts at 0 again.
  EXPECT_GT(strip.dayLabels()[0]->frame().left(), 0);
  set("showCalendarWeeks", false);
  strip.update(at("2025-12-31T00:00"), ViewType::portrait_WeekList);
  EXPECT_TRUE(strip.weekNumberLabel()->hidden);
  EXPECT_EQ(strip.dayLabels()[0]->frame().left(), 0);
}

TEST_F(WeekStrip, theMiddleStripSelectsTheDateInListAndDayLayoutsOnly) {
  strip.update(at("2026-03-24T00:00"), ViewType::portrait_WeekDay);
  // The week starts on Sunday, so index 2 is Tuesday the 24th, the chosen day, and index 3 is
  // Wednesday the 25th, today.
  EXPECT_TRUE(strip.dayLabels()[2]->isSelected);
  EXPECT_EQ(strip.dayLabels()[2]->textColor, QColor(Qt::white));
  EXPECT_EQ(strip.dayNameColors()[3], QColor(221, 31, 41));  // today's name
  strip.update(at("2026-03-25T00:00"), ViewType::portrait_WeekList);
  EXPECT_EQ(strip.dayNameColors()[3], QColor(Qt::black));  // selected today keeps the plain colour
  strip.update(at("2026-03-25T00:00"), ViewType::portrait_WeekWeek);
  for (const DateLabelView* cell : strip.dayLabels()) EXPECT_FALSE(cell->isSelected);
  // With no day selected in this layout, today's name is red again although the date passed is
  // today.
  EXPECT_EQ(strip.dayNameColors()[3], QColor(221, 31, 41));
  setTheme(6);
  strip.update(at("2026-03-25T00:00"), ViewType::portrait_WeekWeek);
  EXPECT_EQ(strip.dayNameColors()[3], QColor(Qt::white));
  // A strip that is not the visible one selects nothing, even in the list layout that did so
  // above.
  strip.visibleWeek = false;
  strip.update(at("2026-03-25T00:00"), ViewType::portrait_WeekList);
  for (const DateLabelView* cell : strip.dayLabels()) EXPECT_FALSE(cell->isSelected);
}

TEST_F(WeekStrip, todaysNameIsMarkedInWhicheverMonthOfTheStripItLies) {
  // Today becomes Tuesday 31 March, index 2, while the chosen date is Thursday 2 April, index 4:
  // one strip, two months.
  testsupport::ScopedNow tuesday(at("2026-03-31T09:00"));
  tickClock();
  strip.update(at("2026-04-02T00:00"), ViewType::portrait_WeekList);  // 29 March to 4 April
  EXPECT_EQ(strip.dayNameColors()[2], QColor(221, 31, 41));
  EXPECT_EQ(strip.dayNameColors()[4], QColor(Qt::black));
  EXPECT_TRUE(strip.dayLabels()[4]->isSelected);
}

TEST_F(WeekStrip, weekendCellsAreTintedWithTheSetting) {
  set("highlightWeekend", true);
  strip.update(at("2026-03-25T00:00"), ViewType::portrait_WeekList);
  // Index 0 is Sunday, tinted with a faint black of alpha 10 out of 255; Monday beside it stays
  // fully transparent.
  EXPECT_EQ(strip.dayLabels()[0]->backgroundColor, QColor(0, 0, 0, 10));
  EXPECT_EQ(strip.dayLabels()[1]->backgroundColor.alpha(), 0);
}

TEST_F(WeekStrip, itemsMarkTheirDaysButNotTheWeekGridsStrip) {
  strip.update(at("2026-03-25T00:00"), ViewType::portrait_WeekList);
  // An end at midnight does not count for the day it begins. "Late" marks only Monday the 23rd,
  // and "Two nights" marks Monday and Tuesday but not Wednesday, which gives Monday 2 and Tuesday
  // 1. "Spring" runs on into Sunday the 29th, past the strip, and marks only Saturday.
  strip.setAppointments(QList<VMAppointmentPtr>{event("Late", "2026-03-23T22:00", "2026-03-24T00:00"),
                                                reminder("Rent", "2026-03-26T00:00", true),
                                                event("Spring", "2026-03-28T23:00", "2026-03-29T04:00"),
                                                event("Two nights", "2026-03-23T10:00", "2026-03-25T00:00")});
  QList<qsizetype> counts;
  for (const DateLabelView* cell : strip.dayLabels()) counts.append(cell->appointments().size());
  EXPECT_EQ(counts, QList<qsizetype>({0, 2, 1, 0, 1, 0, 1}));  // the strip ends on Saturday 28 March
  strip.update(at("2026-03-25T00:00"), ViewType::portrait_WeekWeek);
  strip.setAppointments(QList<VMAppointmentPtr>{event("Day", "2026-03-25T09:00", "2026-03-25T10:00")});
  for (const DateLabelView* cell : strip.dayLabels()) EXPECT_TRUE(cell->appointments().isEmpty());
}

TEST_F(WeekStrip, aClickSelectsInTheWeekListAndTogglesElsewhere) {
  showOnScreen();
  strip.update(at("2026-03-25T00:00"), ViewType::portrait_WeekList);
  click(3);
  click(3);
  EXPECT_TRUE(strip.dayLabels()[3]->isSelected);
  strip.update(at("2026-03-25T00:00"), ViewType::portrait_WeekDay);
  click(3);  // selected by the update: deselected
  click(5);
  EXPECT_TRUE(strip.dayLabels()[5]->isSelected);
  EXPECT_FALSE(strip.dayLabels()[3]->isSelected);
  // The landscape list toggles like the day layout: the update has selected the 25th, so the click
  // clears it and the owner gets no label, recorded as "day:none".
  strip.update(at("2026-03-25T00:00"), ViewType::landscape_WeekList);
  click(3);
  EXPECT_EQ(owner.calls,
            QStringList({"day:2026-03-25", "day:2026-03-25", "day:none", "day:2026-03-27", "day:none"}));
}

TEST_F(WeekStrip, onlyARightClickOpensTheDayMenu) {
  showOnScreen();
  strip.update(at("2026-03-25T00:00"), ViewType::portrait_WeekList);
  // Index 1 is Monday the 23rd. The left double click comes first, while no menu has been opened
  // that could hide a wrong one.
  QTest::mouseDClick(strip.windowHandle(), Qt::LeftButton, {},
                     strip.dayLabels()[1]->frame().center().toPoint());
  EXPECT_FALSE(strip.dayMenu());
  click(1, Qt::RightButton);
  ASSERT_TRUE(strip.dayMenu());
  EXPECT_EQ(strip.dayMenu()->actions()[0]->text(), "Mar 23, 2026, 12:00 PM");
  strip.dayMenu()->actions()[2]->trigger();
  // An open popup takes the mouse input, so the menu is closed and pending events are run before
  // the next click on the strip.
  strip.dayMenu()->close();
  QCoreApplication::processEvents();
  click(3, Qt::RightButton);
  ASSERT_TRUE(strip.dayMenu());
  strip.dayMenu()->actions()[3]->trigger();
  // Just the last two entries are compared, as the clicks themselves may record days too. The 23rd
  // gets noon, the time in its menu's first entry, while today gets 15:00.
  EXPECT_EQ(owner.calls.mid(owner.calls.size() - 2),
            QStringList({"event:2026-03-23T12:00", "reminder:2026-03-25T15:00"}));
}

}  // namespace
}  // namespace monthtest
