/*
 * Tests the custom repeat panel in both directions: a given rule must set the right tab, toggles,
 * pop-ups and fields, and using those controls must rebuild the rule. The fixture opens a panel on
 * a fixed start date and records what its delegate receives. Most tests compare the panel's
 * current rule after an action, while those for OK and Cancel look at the recorded answers. Tests
 * that depend on weekday order set the first weekday before opening a panel.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "editors/panels/recurrencerules.h"
#include "editors/panels/repeatcustomviewcontroller.h"
#include "editors/panels/stepper.h"
#include "tests/editors/panels/panelfixture.h"
#include "tests/support/typing.h"

namespace {

using calendarstore::RecurrenceDayOfWeek;
using calendarstore::RecurrenceEnd;
using calendarstore::RecurrenceFrequency;
using calendarstore::RecurrenceRule;
using panels::RepeatCustomViewController;
using namespace panels::recurrence;

// An empty rule is stored as an entry too, so a cancelled panel (one empty entry) differs from one
// that has not answered (no entries).
struct Answers : panels::RepeatCustomViewDelegate {
  void repeatCustomViewDidFinish(std::optional<RecurrenceRule> rule) override { answers.append({rule}); }
  QList<std::optional<RecurrenceRule>> answers;
};

// Weekdays count from 1 for Sunday to 7 for Saturday, so days({2, 5}) is Monday and Thursday. The
// second number stays 0 because these rules put "first" or "last" in their set positions.
QList<RecurrenceDayOfWeek> days(std::initializer_list<int> weekdays) {
  QList<RecurrenceDayOfWeek> list;
  for (int w : weekdays) list << RecurrenceDayOfWeek{w, 0};
  return list;
}

class RepeatPanelTest : public panelstest::PanelTest {
 protected:
  // The start date, rule and end must be set before viewDidLoad, which fills the controls from
  // them. The start is a Wednesday, weekday 4, and that is why rules the panel completes by itself
  // contain days({4}).
  std::unique_ptr<RepeatCustomViewController> open(std::optional<RecurrenceRule> rule,
                                                   std::optional<RecurrenceEnd> end = std::nullopt) {
    auto panel = std::make_unique<RepeatCustomViewController>();
    panel->delegate = &answers;
    panel->eventStartDate = testsupport::dateIn("2026-03-18T10:00", "Europe/Berlin");  // a Wednesday
    panel->currentRepeat = rule;
    panel->currentEnd = end;
    panel->viewDidLoad();
    return panel;
  }
  static QList<bool> checked(const QList<QPushButton*>& toggles) {
    QList<bool> states;
    for (auto* t : toggles) states << t->isChecked();
    return states;
  }
  // Clicks the real arrow button, so each step takes the same path as a user's click.
  static void step(panels::Stepper* stepper, int times) {
    for (int i = 0; i < times; ++i) stepper->upButton()->click();
  }
  Answers answers;
};

TEST_F(RepeatPanelTest, noRuleOpensDailyAndOkKeepsTheOpenersEnd) {
  // No end date and a count of 10, which the label shows as "(10 x)".
  const RecurrenceEnd end{std::nullopt, 10};
  auto panel = open(std::nullopt, end);
  EXPECT_EQ(panel->tabView->currentIndex(), 0);
  for (auto* field : {panel->dailyIntervalTextField, panel->weekyIntervalTextField,
                      panel->monthlyIntervalTextField, panel->yearlyIntervalTextField})
    EXPECT_EQ(field->text(), "1");
  EXPECT_EQ(panel->currentRepeatLabel->text(), "Every Day (10 x)");
  panel->okButton->click();
  ASSERT_EQ(answers.answers.size(), 1);
  // OK gives a complete daily rule even though none was passed in and nothing was changed.
  EXPECT_EQ(answers.answers[0], shortRule(RecurrenceFrequency::Daily, 1, end));
}

TEST_F(RepeatPanelTest, everyFrequencyOpensOnItsTabAndOkUnchangedGivesTheSameRule) {
  const RecurrenceEnd end{testsupport::dateIn("2026-12-31T00:00", "Europe/Berlin"), 0};
  // The lists given to fullRule are, in order, weekdays, days of the month, months and set
  // positions. The yearly rule therefore means the last weekend day of March and of September.
  const QList<RecurrenceRule> rules = {
      shortRule(RecurrenceFrequency::Daily, 3, end),
      fullRule(RecurrenceFrequency::Weekly, 2, days({2, 5}), {}, {}, {}, end),
      fullRule(RecurrenceFrequency::Monthly, 1, {}, {1, 15}, {}, {}, end),
      fullRule(RecurrenceFrequency::Yearly, 1, days({1, 7}), {}, {3, 9}, {-1}, end),
  };
  for (const RecurrenceRule& rule : rules) {
    // The recorder outlives each panel, so without this the first entry would still be the
    // previous rule's answer.
    answers.answers.clear();
    auto panel = open(rule, end);
    // The tabs stand in the order of the frequency values, from daily at 0 to yearly at 3.
    EXPECT_EQ(panel->tabView->currentIndex(), int(rule.frequency));
    EXPECT_EQ(panel->dailyIntervalTextField->text(), QString::number(rule.interval));
    panel->okButton->click();
    EXPECT_EQ(answers.answers.value(0), rule);
  }
}

TEST_F(RepeatPanelTest, monthlyOnDaysShowsTheirTogglesAndOnTheTakesTheStartsWeekday) {
  auto panel = open(fullRule(RecurrenceFrequency::Monthly, 2, {}, {1, 15}, {}, {}, std::nullopt));
  EXPECT_EQ(panel->monthlyTabView->currentIndex(), 0);
  QList<bool> expected(31, false);
  // A toggle's index is its day less one, so days 1 and 15 light toggles 0 and 14.
  expected[0] = expected[14] = true;
  EXPECT_EQ(checked(panel->monthlyDays), expected);
  // Switching the inner tab drops the month days and puts the first Wednesday in their place,
  // taken from the start date. The interval of 2 survives.
  panel->monthlyTabView->setCurrentIndex(1);
  EXPECT_EQ(*panel->currentRepeat,
            fullRule(RecurrenceFrequency::Monthly, 2, days({4}), {}, {}, {1}, std::nullopt));
  EXPECT_EQ(panel->monthlyOnThe->currentIndex(), 0);
}

// The day groups are read by their days, not by how many there are.
TEST_F(RepeatPanelTest, setPositionsAndDayGroupsReadBack) {
  // The day pop-up lists the seven weekdays from the first weekday on. Starting on Monday, index 0
  // is Monday, 2 is Wednesday and 6 is Sunday.
  foundation::Calendar::setFirstWeekdayForTesting(2);
  // Positions 1 to 5 stand at index 0 to 4 of the ordinal pop-up, and -1, the last, at index 5. A
  // set of days that forms no known group shows as its first day.
  struct Case {
    QList<int> positions;
    std::initializer_list<int> weekdays;
    int ordinal, day;
  } cases[] = {
      {{-1}, {2, 3, 4, 5, 6}, 5, kWeekdayItem},
      {{2}, {1, 7}, 1, kWeekendDayItem},
      {{3}, {1, 2, 3, 4, 5, 6, 7}, 2, kDayItem},
      {{2}, {2, 3}, 1, 0 /* Monday, first of the two */},
      {{5}, {4}, 4, 2 /* Wednesday from Monday */},
      {{1}, {3, 4, 5, 6, 7}, 0, 1 /* five days, not weekdays */},
  };
  for (const Case& c : cases) {
    auto panel =
        open(fullRule(RecurrenceFrequency::Monthly, 1, days(c.weekdays), {}, {}, c.positions, std::nullopt));
    EXPECT_EQ(panel->monthlyTabView->currentIndex(), 1);
    EXPECT_EQ(panel->monthlyOnThe->currentIndex(), c.ordinal) << c.positions.value(0);
    EXPECT_EQ(panel->monthlyOnDay->currentIndex(), c.day) << c.positions.value(0);
  }
}

TEST_F(RepeatPanelTest, onThePopUpsBuildEveryOrdinalAndDayKind) {
  foundation::Calendar::setFirstWeekdayForTesting(2);
  auto panel = open(fullRule(RecurrenceFrequency::Monthly, 1, days({2}), {}, {}, {1}, std::nullopt));
  struct Case {
    int ordinal, day;
    int position;
    // These cases go the other way. In the last one, ordinal index 2 gives position 3 and day
    // index 6 gives Sunday, so the rule is the third Sunday.
    QList<RecurrenceDayOfWeek> days;
  } cases[] = {{5, kWeekendDayItem, -1, days({1, 7})},
               {1, kWeekdayItem, 2, days({2, 3, 4, 5, 6})},
               {4, kDayItem, 5, days({1, 2, 3, 4, 5, 6, 7})},
               {2, 6, 3, days({1})}};
  for (const Case& c : cases) {
    panel->monthlyOnThe->setCurrentIndex(c.ordinal);
    panel->monthlyOnDay->setCurrentIndex(c.day);
    // Setting an index from code does not emit activated, which Qt keeps for a user's choice, so
    // the test emits it. One signal after both changes must be enough for the panel to read both
    // pop-ups.
    Q_EMIT panel->monthlyOnDay->activated(c.day);
    EXPECT_EQ(panel->currentRepeat->setPositions, QList<int>{c.position});
    EXPECT_EQ(panel->currentRepeat->daysOfTheWeek, c.days);
    EXPECT_EQ(panel->currentRepeat->frequency, RecurrenceFrequency::Monthly);
  }
}

TEST_F(RepeatPanelTest, weekdayTogglesFollowTheFirstWeekday) {
  for (int first : {1, 2}) {
    // Set before the panel opens, so that its toggles are built in this order.
    foundation::Calendar::setFirstWeekdayForTesting(first);
    auto panel = open(shortRule(RecurrenceFrequency::Weekly, 1, std::nullopt));
    EXPECT_EQ(panel->weeklyDays[0]->text(), first == 2 ? "Mon" : "Sun");
    panel->weeklyDays[0]->click();
    EXPECT_EQ(panel->currentRepeat->daysOfTheWeek, days({first}));
    // A second click takes the day out again and leaves the list empty; no default day is put in
    // its place.
    panel->weeklyDays[0]->click();
    EXPECT_TRUE(panel->currentRepeat->daysOfTheWeek.isEmpty());
  }
  // The toggles follow the days of any rule: a monthly one on Wednesdays lights Wednesday.
  foundation::Calendar::setFirstWeekdayForTesting(2);
  auto panel = open(fullRule(RecurrenceFrequency::Monthly, 1, days({4}), {}, {}, {2}, std::nullopt));
  // With Monday first, toggle 2 is Wednesday.
  EXPECT_TRUE(panel->weeklyDays[2]->isChecked());
}

TEST_F(RepeatPanelTest, stepperSetsEveryIntervalAndATabChangeStartsAgain) {
  auto panel = open(fullRule(RecurrenceFrequency::Weekly, 1, days({2}), {}, {}, {}, std::nullopt));
  // Two steps from 1 give 3, and the fields of the other tabs must follow because all four show
  // the one interval of the rule.
  step(panel->weekyIntervalStepper, 2);
  EXPECT_EQ(*panel->currentRepeat,
            fullRule(RecurrenceFrequency::Weekly, 3, days({2}), {}, {}, {}, std::nullopt));
  for (auto* field :
       {panel->dailyIntervalTextField, panel->monthlyIntervalTextField, panel->yearlyIntervalTextField})
    EXPECT_EQ(field->text(), "3");
  EXPECT_EQ(panel->currentRepeatLabel->text(), "Every 3 Weeks on Monday");
  panel->tabView->setCurrentIndex(3);
  // Changing the tab starts a new plain rule: the interval returns to 1 and Monday is dropped.
  EXPECT_EQ(*panel->currentRepeat, shortRule(RecurrenceFrequency::Yearly, 1, std::nullopt));
  EXPECT_EQ(panel->weekyIntervalTextField->text(), "1");
}

TEST_F(RepeatPanelTest, typedIntervalEntersTheRuleAsAStepWould) {
  auto panel = open(shortRule(RecurrenceFrequency::Daily, 1, std::nullopt));
  panel->dailyIntervalTextField->setText("12");
  // setText alone does not emit editingFinished, so the test sends the signal that leaving the
  // field would cause.
  Q_EMIT panel->dailyIntervalTextField->editingFinished();
  EXPECT_EQ(panel->currentRepeat->interval, 12);
  EXPECT_EQ(panel->yearlyIntervalTextField->text(), "12");
}

TEST_F(RepeatPanelTest, monthTogglesDriveTheYearlyDaysOfWeek) {
  auto panel = open(fullRule(RecurrenceFrequency::Yearly, 1, {}, {}, {3}, {}, std::nullopt));
  // Month toggles are also indexed from 0, so March, month 3, is toggle 2.
  EXPECT_TRUE(panel->yearlyMonths[2]->isChecked());
  EXPECT_TRUE(panel->yearlyDaysOfWeek->isEnabled());
  EXPECT_FALSE(panel->yearlyOnThe->isEnabled());
  panel->yearlyDaysOfWeek->click();
  // Ticking the box adds the start's weekday at position 1, which makes the rule the first
  // Wednesday of March.
  EXPECT_EQ(*panel->currentRepeat,
            fullRule(RecurrenceFrequency::Yearly, 1, days({4}), {}, {3}, {1}, std::nullopt));
  EXPECT_TRUE(panel->yearlyOnThe->isEnabled());
  // March was the only month, so switching it off must disable the box and the pop-up that depends
  // on it.
  panel->yearlyMonths[2]->click();
  EXPECT_FALSE(panel->yearlyDaysOfWeek->isEnabled());
  EXPECT_FALSE(panel->yearlyOnThe->isEnabled());
  EXPECT_TRUE(panel->currentRepeat->monthsOfTheYear.isEmpty());
}

TEST_F(RepeatPanelTest, cancelAnswersNothingWhateverChanged) {
  auto panel = open(std::nullopt);
  panel->tabView->setCurrentIndex(1);
  panel->weeklyDays[3]->click();
  panel->cancelButton->click();
  // Cancel still answers exactly once, but without a rule, so the changed tab and day are not
  // passed on.
  ASSERT_EQ(answers.answers.size(), 1);
  EXPECT_FALSE(answers.answers[0].has_value());
}

TEST_F(RepeatPanelTest, renders) {
  foundation::Calendar::setFirstWeekdayForTesting(2);
  for (int tab : {1, 2}) {
    renderBoth(
        QString("repeat-custom-%1").arg(tab == 1 ? "weekly" : "monthly"),
        [&] {
          auto panel =
              open(tab == 1 ? fullRule(RecurrenceFrequency::Weekly, 2, days({2, 4}), {}, {}, {}, std::nullopt)
                            : fullRule(RecurrenceFrequency::Monthly, 1, {}, {1, 15, 31}, {}, {},
                                       RecurrenceEnd{std::nullopt, 5}));
          return panel;
        },
        [&](const RepeatCustomViewController& panel, const QImage& image, bool) {
          // The rule's days are the toggles drawn in the accent colour.
          int shown = 0;
          for (const QPushButton* toggle : tab == 1 ? panel.weeklyDays : panel.monthlyDays) {
            // A point near the toggle's corner shows its fill and avoids the label in the middle.
            const QPointF corner = toggle->mapTo(&panel, QPoint(5, 5));
            const bool accent = testsupport::isBluish(testsupport::pixelAt(image, corner.x(), corner.y()));
            EXPECT_EQ(accent, toggle->isChecked()) << toggle->text().toStdString();
            shown += accent;
          }
          // Counting as well as comparing catches a picture in which no toggle is lit: the weekly
          // rule has two days and the monthly one three.
          EXPECT_EQ(shown, tab == 1 ? 2 : 3);
          // The stepper's arrows sit against the interval they step, drawn where they are.
          const QLineEdit* field = tab == 1 ? panel.weekyIntervalTextField : panel.monthlyIntervalTextField;
          const panels::Stepper* stepper =
              tab == 1 ? panel.weekyIntervalStepper : panel.monthlyIntervalStepper;
          const QRect number(field->mapTo(&panel, QPoint()), field->size());
          const QRect arrows(stepper->mapTo(&panel, QPoint()), stepper->size());
          // QRect::right() is the last pixel inside the rectangle, so one more is taken off to get
          // the gap. A field ending at 99 with arrows starting at 100 gives 0.
          EXPECT_LE(arrows.left() - number.right() - 1, 3) << "apart from the field";
          EXPECT_GE(arrows.top(), number.top() - 1);
          EXPECT_LE(arrows.bottom(), number.bottom() + 1);
          // The casts give both buttons one pointer type, which the braced list needs. The
          // background is sampled at (1, 1), so anything that differs from it counts as the drawn
          // arrow.
          for (const QWidget* button : {(QWidget*)stepper->upButton(), (QWidget*)stepper->downButton()})
            EXPECT_GT(inkOf(panel, *button, image, QPointF(1, 1)), 0) << "an arrow is drawn";
        });
  }
}

}  // namespace

namespace {

// The interval is typed over like any text; emptied and left, it shows the interval it holds.
TEST_F(RepeatPanelTest, theIntervalIsTypedOverAndAnEmptyFieldShowsItsIntervalAgain) {
  auto panel = open(std::nullopt);
  panel->show();
  panel->activateWindow();
  // Key presses reach a field only in an active window, so nothing is typed before the window is
  // active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
  QLineEdit* field = panel->dailyIntervalTextField;
  const auto keys = [](QList<int> keys) { testsupport::pressKeys(keys); };
  QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
  // End puts the caret behind the "1", Backspace empties the field, and Tab leaves it, which
  // enters the typed 3 into the rule.
  keys({Qt::Key_End, Qt::Key_Backspace, Qt::Key_3, Qt::Key_Tab});
  EXPECT_EQ(field->text(), "3");
  EXPECT_EQ(panel->currentRepeat->interval, 3);
  QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
  // This time the field is left empty, so the rule must keep its 3 and the field must show it
  // again.
  keys({Qt::Key_End, Qt::Key_Backspace, Qt::Key_Tab});
  EXPECT_EQ(field->text(), "3") << "what the field shows is the interval";
  EXPECT_EQ(panel->currentRepeat->interval, 3);
}

}  // namespace
