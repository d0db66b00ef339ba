/*
 * Exercises SearchView as a user would, typing, opening the settings area, picking dates and
 * flipping a switch, and checks what it stores and asks for. The search window and the filters
 * live in the shared defaults, so SetUp writes them before updateView() shows the panel. What the
 * panel wants done goes to the recorder, its delegate, which notes searches and refreshes. The
 * last test measures widget positions and samples pixels of the shown panel.
 */
#include "popover/searchview.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "controls/ogswitch.h"
#include "editors/panels/timeviewmiddle.h"
#include "model/theme.h"
#include "tests/agenda/agendafixture.h"

namespace {

using storetest::at;
using storetest::local;

class RecordingSearch : public SearchViewDelegate {
 public:
  void search(const QString& text) override { searches.append(text); }
  // Counts a refresh just when both options are set, so an expected count of one also proves the
  // options.
  void refresh(RefreshOptions options) override { refreshes += options.scrollToTop && options.focus; }
  QStringList searches;
  int refreshes = 0;
};

class SearchPanelTest : public agendatest::AgendaStore {
 protected:
  void SetUp() override {
    AgendaStore::SetUp();
    set("searchStart", at("2025-03-25T00:00"));
    set("searchEnd", at("2027-03-25T00:00"));
    set("searchTitle", true);
    set("searchLocation", true);
    set("searchNotes", true);
    panel.setDelegate(&recorder);
    panel.resize(350, 500);
    panel.updateView();
  }
  static double setting(const char* key) { return PlistManager::shared().defaults().doubleForKey(key); }
  // As the user picks a date: the picker shows it, then tells the panel.
  void pick(int tag, foundation::Date date) {
    QDateEdit* picker = tag == 0 ? panel.dateStartTime : panel.dateEndTime;
    // Without the blocker setDate() would emit the picker's change signal, and the panel could
    // hear of one pick twice.
    const QSignalBlocker quiet(picker);
    // The seconds are turned into a day in local time, so a local midnight gives the day it
    // begins.
    picker->setDate(QDateTime::fromSecsSinceEpoch(qint64(date)).date());
    panel.datePickerDidChange(tag, date);
  }

  SearchView panel;
  RecordingSearch recorder;
};

TEST_F(SearchPanelTest, theSettingsAreaOpensWithOrWithoutTheDateRows) {
  EXPECT_EQ(panel.height(), 32);
  panel.onSettings();
  EXPECT_EQ(panel.height(), 197);
  EXPECT_EQ(panel.dateStartTime->date(), QDate(2025, 3, 25));
  EXPECT_EQ(panel.dateStartDay->text(), "Tuesday");
  panel.onSettings();
  EXPECT_EQ(panel.height(), 32);
  panel.reminders = true;
  panel.onSettings();
  // For reminders the date rows are left out, which makes the open area 64 lower than the 197
  // above.
  EXPECT_EQ(panel.height(), 133);
  panel.updateView();
  EXPECT_EQ(panel.height(), 32) << "showing the layout closes the area";
}

TEST_F(SearchPanelTest, theWindowIncludesItsEndDayAndKeepsStartBeforeEnd) {
  panel.onSettings();
  pick(1, at("2026-04-10T00:00"));
  // The picked value is the midnight that begins 10 April; what is stored is the end of that day,
  // since a window ending at its midnight would leave the day out.
  EXPECT_EQ(local(setting("searchEnd")), "2026-04-10T23:59") << "the end day's items are found";
  EXPECT_EQ(recorder.refreshes, 1);
  // A start after the end moves the end along, to the end of that day.
  pick(0, at("2026-05-02T00:00"));
  EXPECT_EQ(local(setting("searchStart")), "2026-05-02T00:00");
  EXPECT_EQ(local(setting("searchEnd")), "2026-05-02T23:59");
  // The panel has to bring the other picker along as well as the stored value, or the two would
  // disagree.
  EXPECT_EQ(panel.dateEndTime->date(), QDate(2026, 5, 2));
  // An end before the start day moves the start to that day.
  pick(1, at("2026-04-20T00:00"));
  EXPECT_EQ(local(setting("searchStart")), "2026-04-20T00:00");
  EXPECT_EQ(panel.dateStartDay->text(), "Monday");
  // Across the change to summer time the end is still the day's last second.
  pick(1, at("2026-03-29T00:00"));
  // In a zone that changes to summer time on 29 March 2026 that day has 23 hours. Midnight plus
  // 86399 seconds would be 00:59:59 on the 30th, so the end has to come from the next day's
  // midnight.
  EXPECT_EQ(setting("searchEnd"), at("2026-03-30T00:00") - 1);
}

TEST_F(SearchPanelTest, typingAndSwitchingSearchAgain) {
  QTest::keyClicks(panel.field, "lun");
  EXPECT_EQ(recorder.searches.last(), "lun");
  // The count is taken after typing, so the checks below don't depend on how many searches the
  // three keys caused.
  const int before = int(recorder.searches.size());
  panel.onSettings();
  panel.notesSwitch->setOn(false, false);
  panel.onFilterChanged(panel.notesSwitch);
  EXPECT_FALSE(PlistManager::shared().defaults().boolForKey("searchNotes"));
  EXPECT_EQ(recorder.searches.size(), before + 1);
  EXPECT_EQ(recorder.searches.last(), "lun");
  // A change that names no switch must not start a search.
  panel.onFilterChanged(nullptr);
  EXPECT_EQ(recorder.searches.size(), before + 1);
}

// The chevron leads from the start day to the end day, and the settings button shows its
// images, open and closed.
TEST_F(SearchPanelTest, theSearchWindowShowsTheChevronBetweenItsDays) {
  panel.show();
  panel.onSettings();
  // Lets the pending show and layout events run, as the positions measured below are not settled
  // before.
  QCoreApplication::processEvents();
  ASSERT_TRUE(panel.dateMiddleView->isVisible());
  // The three widgets are mapped into the panel's coordinates, so they can be compared with one
  // another and used on the grabbed picture.
  const QRect middle(panel.dateMiddleView->mapTo(&panel, QPoint(0, 0)), panel.dateMiddleView->size());
  const QRect start(panel.dateStartTime->mapTo(&panel, QPoint(0, 0)), panel.dateStartTime->size());
  const QRect end(panel.dateEndTime->mapTo(&panel, QPoint(0, 0)), panel.dateEndTime->size());
  EXPECT_LT(start.right(), middle.left());
  EXPECT_LT(middle.right(), end.left());
  const QImage picture = panel.grab().toImage();
  QDir().mkpath("renders");
  picture.save("renders/search-settings.png");
  const QColor background = ThemeManager::shared().backgroundColor();
  // Adds up the differences of the three channels and allows less than 60, as a smoothed stroke
  // need not have the exact colour.
  const auto near = [](QColor a, QColor b) {
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 60;
  };
  // The chevron's upper stroke runs from the top left corner to the middle of the right edge.
  const QPoint onStroke = middle.topLeft() + QPoint(middle.width() / 2, middle.height() / 4);
  // A stroke from (0, 0) to (w, h/2) passes through (w/2, h/4) half way, and that is the point
  // sampled.
  EXPECT_TRUE(near(picture.pixelColor(onStroke), background))
      << picture.pixelColor(onStroke).name().toStdString();
  EXPECT_NE(picture.pixelColor(onStroke), QColor(Qt::white));
  // Near the right edge the stroke is already close to half the height, so a point two pixels
  // below the top lies clear of it.
  const QPoint aside = middle.topLeft() + QPoint(middle.width() - 2, 2);
  EXPECT_EQ(picture.pixelColor(aside), QColor(Qt::white)) << "the rows' colour beside the stroke";

  EXPECT_TRUE(panel.searchSettings->text().isEmpty());
  // The area is open at this point, and the next onSettings() closes it, so the two pictures are
  // of the two states.
  const QImage open = panel.searchSettings->icon().pixmap(16, 16).toImage();
  panel.onSettings();
  const QImage closed = panel.searchSettings->icon().pixmap(16, 16).toImage();
  EXPECT_FALSE(open.isNull());
  EXPECT_FALSE(closed.isNull());
  EXPECT_NE(open, closed);
}

}  // namespace
