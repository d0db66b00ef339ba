/*
 * Edits a custom recurrence rule on four tabs, one per frequency. currentRepeat is the state they
 * share: a handler builds a new rule from its controls and the parts worth keeping, stores it, and
 * then refreshes the summary label from it. The constructor only creates and connects the
 * controls; viewDidLoad() fills them on the first show, so the opener has to set the rule, its end
 * and the event's start before that. OK passes the current rule to the delegate, Cancel passes
 * none.
 */
#include "editors/panels/repeatcustomviewcontroller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include "controls/focuswheel.h"
#include "editors/panels/panellook.h"
#include "editors/panels/stepper.h"
#include "model/recurrencetexts.h"
#include "model/vmcalendar.h"
#include "platform/foundation/localization.h"

namespace panels {
namespace {

using calendarstore::RecurrenceDayOfWeek;
using calendarstore::RecurrenceFrequency;
using namespace panels::recurrence;

const char* const kMainTabs[] = {"daily", "weekly", "monthly", "yearly"};

// The tag is what checkedTags() later reads: a list position 0 to 6 for weekdays, 1 to 31 for days
// of the month, 1 to 12 for months. The colours are fixed into the style sheet when the button is
// made.
QPushButton* toggle(const QString& title, int tag, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  button->setCheckable(true);
  button->setProperty("tag", tag);
  button->setFixedHeight(24);
  button->setMinimumWidth(28);
  // One look for both states, in the pop-over's colours (a style sheet's own palette lookup
  // would take the application's light one).
  const QPalette look = popoverPalette(popoverIsDark());
  button->setStyleSheet(
      QString("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 3px; "
              "padding: 2px 4px; }"
              "QPushButton:checked { background: %4; color: %5; border-color: %4; }")
          .arg(look.color(QPalette::Button).name(), look.color(QPalette::ButtonText).name(),
               look.color(QPalette::Mid).name(), look.color(QPalette::Highlight).name(),
               look.color(QPalette::HighlightedText).name()));
  return button;
}

// Sets a toggle without letting it report: the panel's own updates are no user changes.
void setOn(QPushButton* button, bool on) {
  // toggled also fires for setChecked(). Unblocked, loading a rule for Monday and Wednesday would
  // run OnWeekDayChanged() after the first button and replace the rule with that one day.
  const QSignalBlocker blocker(button);
  button->setChecked(on);
}

// Hands the new field and stepper back through the reference parameters; the row owns both. The
// tag tells OnStepper() which frequency the stepper belongs to.
QWidget* intervalRow(QWidget* parent, QLineEdit*& field, Stepper*& stepper, int tag, const char* unit) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(foundation::tr("Every"), row));
  field = new QLineEdit("1", row);
  field->setValidator(new QIntValidator(1, 999, field));
  field->setFixedWidth(44);
  field->setAlignment(Qt::AlignRight);
  stepper = new Stepper(tag, row);
  layout->addLayout(fieldWithStepper(field, stepper));
  layout->addWidget(new QLabel(foundation::tr(unit), row));
  layout->addStretch();
  return row;
}

QStringList rotatedWeekdayNames(QLocale::FormatType format) {
  const QLocale locale = VMCalendar::shared().calendar().locale();
  QStringList names;  // Sunday first, as the calendar lists them
  // Qt counts Monday as 1 and Sunday as 7, so 7 comes first. After the rotation an index here has
  // to mean the same day as a position in weekdayAt(), because buttons and combo boxes are
  // labelled by it.
  for (int qtDay : {7, 1, 2, 3, 4, 5, 6}) names << locale.standaloneDayName(qtDay, format);
  return rotatedToFirstWeekday(names);
}

}  // namespace

RepeatCustomViewController::RepeatCustomViewController(QWidget* parent) : QWidget(parent) {
  applyPopoverLook(*this);
  auto* layout = new QVBoxLayout(this);
  tabView = new QTabWidget(this);
  layout->addWidget(tabView);

  // Daily.
  auto* daily = new QWidget(tabView);
  auto* dailyLayout = new QVBoxLayout(daily);
  dailyLayout->addWidget(intervalRow(daily, dailyIntervalTextField, dailyIntervalStepper, 0, "day(s)"));
  dailyLayout->addStretch();
  tabView->addTab(daily, foundation::tr("Daily"));

  // Weekly.
  auto* weekly = new QWidget(tabView);
  auto* weeklyLayout = new QVBoxLayout(weekly);
  weeklyLayout->addWidget(
      intervalRow(weekly, weekyIntervalTextField, weekyIntervalStepper, 1, "week(s) on:"));
  auto* weekRow = new QHBoxLayout;
  weekRow->setSpacing(2);
  // Made without text, since the names depend on the calendar and are set in viewDidLoad(). The
  // tag is a position in the displayed week, not a weekday number.
  for (int i = 0; i < 7; ++i) {
    weeklyDays << toggle(QString(), i, weekly);
    weekRow->addWidget(weeklyDays.last());
    connect(weeklyDays.last(), &QPushButton::toggled, this, [this] { OnWeekDayChanged(); });
  }
  weeklyLayout->addLayout(weekRow);
  weeklyLayout->addStretch();
  tabView->addTab(weekly, foundation::tr("Weekly"));

  // Monthly.
  auto* monthly = new QWidget(tabView);
  auto* monthlyLayout = new QVBoxLayout(monthly);
  monthlyLayout->addWidget(
      intervalRow(monthly, monthlyIntervalTextField, monthlyIntervalStepper, 2, "month(s)"));
  monthlyTabView = new QTabWidget(monthly);
  auto* each = new QWidget(monthlyTabView);
  auto* grid = new QGridLayout(each);
  grid->setSpacing(2);
  // Seven to a row: day 31 lands in row 30 / 7 = 4, column 30 % 7 = 2.
  for (int day = 1; day <= 31; ++day) {
    monthlyDays << toggle(QString(), day, each);
    grid->addWidget(monthlyDays.last(), (day - 1) / 7, (day - 1) % 7);
    connect(monthlyDays.last(), &QPushButton::toggled, this, [this] { OnMonthDayChanged(); });
  }
  monthlyTabView->addTab(each, foundation::tr("Each"));
  auto* onThe = new QWidget(monthlyTabView);
  auto* onTheRow = new QHBoxLayout(onThe);
  monthlyOnThe = new QComboBox(onThe);
  monthlyOnDay = new QComboBox(onThe);
  onTheRow->addWidget(monthlyOnThe);
  onTheRow->addWidget(monthlyOnDay);
  onTheRow->addStretch();
  monthlyTabView->addTab(onThe, foundation::tr("On the…"));
  monthlyLayout->addWidget(monthlyTabView);
  tabView->addTab(monthly, foundation::tr("Monthly"));

  // Yearly.
  auto* yearly = new QWidget(tabView);
  auto* yearlyLayout = new QVBoxLayout(yearly);
  yearlyLayout->addWidget(
      intervalRow(yearly, yearlyIntervalTextField, yearlyIntervalStepper, 3, "year(s) in:"));
  auto* months = new QGridLayout;
  months->setSpacing(2);
  // Four to a row: month 12 lands in row 11 / 4 = 2, column 11 % 4 = 3.
  for (int month = 1; month <= 12; ++month) {
    yearlyMonths << toggle(QString(), month, yearly);
    months->addWidget(yearlyMonths.last(), (month - 1) / 4, (month - 1) % 4);
    connect(yearlyMonths.last(), &QPushButton::toggled, this, [this] { OnYearMonthChanged(); });
  }
  yearlyLayout->addLayout(months);
  yearlyDaysOfWeek = new QCheckBox(foundation::tr("On the:"), yearly);
  auto* yearlyRow = new QHBoxLayout;
  yearlyOnThe = new QComboBox(yearly);
  yearlyOnDay = new QComboBox(yearly);
  yearlyRow->addWidget(yearlyDaysOfWeek);
  yearlyRow->addWidget(yearlyOnThe);
  yearlyRow->addWidget(yearlyOnDay);
  yearlyRow->addStretch();
  yearlyLayout->addLayout(yearlyRow);
  tabView->addTab(yearly, foundation::tr("Yearly"));
  // clicked, unlike toggled, stays silent for setChecked(), so updateYearlyControls() can set the
  // box without starting this handler again.
  connect(yearlyDaysOfWeek, &QCheckBox::clicked, this, [this] { OnYearDaysOfWeekChanged(); });

  currentRepeatLabel = new QLabel(this);
  currentRepeatLabel->setWordWrap(true);
  layout->addWidget(currentRepeatLabel);
  std::tie(okButton, cancelButton) = addOkAndCancel(
      *layout, [this] { OnOk(); }, [this] { OnCancel(); });

  for (auto [field, stepper] : {std::pair{dailyIntervalTextField, dailyIntervalStepper},
                                {weekyIntervalTextField, weekyIntervalStepper},
                                {monthlyIntervalTextField, monthlyIntervalStepper},
                                {yearlyIntervalTextField, yearlyIntervalStepper}}) {
    connect(stepper, &Stepper::stepped, this, [this](Stepper* s) { OnStepper(s); });
    // A typed interval drives its stepper, so it enters the rule as a step would.
    connect(field, &QLineEdit::editingFinished, this, [this, field = field, stepper = stepper] {
      const std::optional<int> value = typedNumber(field->text());
      // Leaving the field also ends editing, so an unchanged number stops here and the rule is not
      // rebuilt for it.
      if (!value || *value == stepper->value()) return;
      // The stepper is set first because OnStepper() takes the new interval from it.
      stepper->setValue(*value);
      OnStepper(stepper);
    });
    showNumberWhenDone(field, [stepper = stepper] { return stepper->value(); });
  }
  // activated comes only from a choice by the user, so filling the boxes or selecting an item from
  // the rule does not rebuild the rule.
  for (QComboBox* box : {monthlyOnThe, monthlyOnDay})
    connect(box, &QComboBox::activated, this, [this] { OnMonthOnTheChanged(); });
  for (QComboBox* box : {yearlyOnThe, yearlyOnDay})
    connect(box, &QComboBox::activated, this, [this] { OnYearOnTheChanged(); });
  focuswheel::stepOnlyWhenFocusedBelow(this);
}

// Loads before the base class handles the event, so the controls are filled by the time the panel
// appears.
void RepeatCustomViewController::showEvent(QShowEvent* event) {
  viewDidLoad();
  QWidget::showEvent(event);
}

int RepeatCustomViewController::firstWeekday() const {
  return VMCalendar::shared().calendar().firstWeekday();
}

void RepeatCustomViewController::viewDidLoad() {
  // A second run would connect the tab signals again and refill the controls, so later shows
  // return here.
  if (loaded_) return;
  loaded_ = true;
  // The opener's end belongs in the default rule too: OK without a change must not drop it.
  if (!currentRepeat) currentRepeat = shortRule(RecurrenceFrequency::Daily, 1, currentEnd);
  // The frequency doubles as the tab index, so the tabs must stay in the enumeration's order;
  // mainTabChanged() casts the other way.
  tabView->setCurrentIndex(static_cast<int>(rule().frequency));
  // Connected after the tab is chosen: otherwise opening a monthly rule would run mainTabChanged()
  // and replace it with a bare one.
  connect(tabView, &QTabWidget::currentChanged, this, [this] { mainTabChanged(); });
  updateIntervals();
  updateSummary();

  const QStringList shortNames = rotatedWeekdayNames(QLocale::ShortFormat);
  for (int i = 0; i < 7; ++i) {
    weeklyDays[i]->setText(shortNames[i]);
    setOn(weeklyDays[i], false);
  }
  // The range check keeps the index within the seven buttons. With Monday (2) first, Sunday (1)
  // gives position 6, the last button.
  for (const RecurrenceDayOfWeek& day : rule().daysOfTheWeek)
    if (day.dayOfTheWeek >= 1 && day.dayOfTheWeek <= 7)
      setOn(weeklyDays[positionOf(day.dayOfTheWeek, firstWeekday())], true);

  fillOnThe(monthlyOnThe, monthlyOnDay);
  // Days of the week together with set positions make the "On the…" form, such as the first
  // Monday; anything else opens the grid of days.
  const bool onTheForm = !rule().daysOfTheWeek.isEmpty() && !rule().setPositions.isEmpty();
  monthlyTabView->setCurrentIndex(onTheForm ? 1 : 0);
  // Connected late for the same reason as the main tabs: monthlyTabChanged() would overwrite the
  // loaded rule.
  connect(monthlyTabView, &QTabWidget::currentChanged, this, [this] { monthlyTabChanged(); });
  updateMonthlyControls();

  fillOnThe(yearlyOnThe, yearlyOnDay);
  updateYearlyControls();
}

// The order is fixed by the item numbers in the recurrence functions: ordinals 0 to 4 and then
// "last" at 5, the seven weekdays at 0 to 6, then "day" 7, "weekday" 8 and "weekend day" 9. Moving
// an entry would change which rule it stands for.
void RepeatCustomViewController::fillOnThe(QComboBox* ordinal, QComboBox* day) {
  ordinal->clear();
  for (const char* key : {"first", "second", "third", "fourth", "fifth", "last"})
    ordinal->addItem(foundation::tr(key));
  day->clear();
  day->addItems(rotatedWeekdayNames(QLocale::LongFormat));
  for (const char* key : {"day", "weekday", "weekend day"}) day->addItem(foundation::tr(key));
}

// The same number goes to the controls of all four tabs.
void RepeatCustomViewController::updateIntervals() {
  const int value = interval();
  for (QLineEdit* field :
       {dailyIntervalTextField, weekyIntervalTextField, monthlyIntervalTextField, yearlyIntervalTextField})
    field->setText(QString::number(value));
  for (Stepper* stepper :
       {dailyIntervalStepper, weekyIntervalStepper, monthlyIntervalStepper, yearlyIntervalStepper})
    stepper->setValue(value);
}

void RepeatCustomViewController::updateSummary() { currentRepeatLabel->setText(readableText(rule(), true)); }

// A part of the rule that the lists cannot name leaves its box as it was.
void RepeatCustomViewController::selectOnThe(QComboBox* ordinal, QComboBox* day) {
  if (const auto item = ordinalItemFor(rule())) ordinal->setCurrentIndex(*item);
  if (const auto item = dayItemFor(rule(), firstWeekday())) day->setCurrentIndex(*item);
}

// For a rule by set position the grid is left alone. Otherwise days are only switched on, never
// off, so a caller that changes the rule has to clear the buttons first, as monthlyTabChanged()
// does.
void RepeatCustomViewController::updateMonthlyControls() {
  if (!rule().setPositions.isEmpty() && rule().daysOfTheMonth.isEmpty()) {
    if (!rule().daysOfTheWeek.isEmpty()) selectOnThe(monthlyOnThe, monthlyOnDay);
    return;
  }
  for (QPushButton* day : std::as_const(monthlyDays)) {
    const int n = day->property("tag").toInt();
    day->setText(QString::number(n));
    if (rule().daysOfTheMonth.contains(n)) setOn(day, true);
  }
}

void RepeatCustomViewController::updateYearlyControls() {
  // Disabled until the loop finds a chosen month, since "On the:" refines months.
  yearlyDaysOfWeek->setEnabled(false);
  const QLocale locale = VMCalendar::shared().calendar().locale();
  for (QPushButton* month : std::as_const(yearlyMonths)) {
    const int m = month->property("tag").toInt();
    month->setText(locale.standaloneMonthName(m, QLocale::ShortFormat));
    const bool on = rule().monthsOfTheYear.contains(m);
    setOn(month, on);
    if (on) yearlyDaysOfWeek->setEnabled(true);
  }
  const bool onTheForm = !rule().daysOfTheWeek.isEmpty() && !rule().setPositions.isEmpty();
  yearlyDaysOfWeek->setChecked(onTheForm);
  yearlyOnThe->setEnabled(onTheForm);
  yearlyOnDay->setEnabled(onTheForm);
  if (onTheForm) selectOnThe(yearlyOnThe, yearlyOnDay);
}

// Another frequency starts afresh with interval 1 and keeps only the end. The new rule is stored
// before the controls are updated, because they are filled from it; the day buttons are cleared to
// match its empty lists. An index outside the four tabs changes no rule.
void RepeatCustomViewController::mainTabChanged() {
  const int index = tabView->currentIndex();
  if (index < 0 || index > 3) {
    updateIntervals();
    updateSummary();
    return;
  }
  currentRepeat = shortRule(static_cast<RecurrenceFrequency>(index), 1, currentEnd);
  if (index == 1)
    for (QPushButton* day : std::as_const(weeklyDays)) setOn(day, false);
  if (index == 2)
    for (QPushButton* day : std::as_const(monthlyDays)) setOn(day, false);
  if (index == 3) updateYearlyControls();
  updateIntervals();
  updateSummary();
}

// Keeps the interval, unlike a change of the main tab. The grid starts empty; the other form
// starts with the first such weekday as the event's own, so an event starting on a Wednesday gives
// the first Wednesday of the month. Without a start date the user's first weekday is used.
void RepeatCustomViewController::monthlyTabChanged() {
  if (monthlyTabView->currentIndex() == 0) {
    currentRepeat = shortRule(RecurrenceFrequency::Monthly, interval(), currentEnd);
    for (QPushButton* day : std::as_const(monthlyDays)) setOn(day, false);
  } else {
    const int weekday =
        eventStartDate ? VMCalendar::shared().calendar().weekday(*eventStartDate) : firstWeekday();
    currentRepeat = fullRule(RecurrenceFrequency::Monthly, interval(), {RecurrenceDayOfWeek{weekday, 0}}, {},
                             {}, {1}, currentEnd);
  }
  updateMonthlyControls();
  updateIntervals();
  updateSummary();
}

// Rebuilds the rule with the new interval and carries over the parts that suit the frequency:
// weekdays for a week, days of the month or a set position for a month, months and a set position
// for a year.
void RepeatCustomViewController::OnStepper(Stepper* stepper) {
  const int v = stepper->value();
  const calendarstore::RecurrenceRule old = rule();
  switch (stepper->tag()) {
    case 0:
      currentRepeat = shortRule(RecurrenceFrequency::Daily, v, currentEnd);
      break;
    case 1:
      currentRepeat = fullRule(RecurrenceFrequency::Weekly, v, old.daysOfTheWeek, {}, {}, {}, currentEnd);
      break;
    case 2:
      currentRepeat = fullRule(RecurrenceFrequency::Monthly, v,
                               old.setPositions.isEmpty() ? QList<RecurrenceDayOfWeek>{} : old.daysOfTheWeek,
                               old.daysOfTheMonth, {}, old.setPositions, currentEnd);
      break;
    case 3:
      currentRepeat = fullRule(RecurrenceFrequency::Yearly, v, old.daysOfTheWeek, {}, old.monthsOfTheYear,
                               old.setPositions, currentEnd);
      break;
    default:
      break;
  }
  for (QLineEdit* field :
       {dailyIntervalTextField, weekyIntervalTextField, monthlyIntervalTextField, yearlyIntervalTextField})
    field->setText(QString::number(v));
  updateSummary();
}

// Tags come in the order the buttons were made, which is ascending.
QList<int> RepeatCustomViewController::checkedTags(const QList<QPushButton*>& toggles) const {
  QList<int> tags;
  for (QPushButton* button : toggles)
    if (button->isChecked()) tags << button->property("tag").toInt();
  return tags;
}

// Positions become weekday numbers: with Monday first, buttons 0 and 6 give weekdays 2 and 1. With
// no button on, the rule is weekly without named days.
void RepeatCustomViewController::OnWeekDayChanged() {
  QList<RecurrenceDayOfWeek> days;
  for (int position : checkedTags(weeklyDays))
    days << RecurrenceDayOfWeek{weekdayAt(position, firstWeekday()), 0};
  currentRepeat = fullRule(RecurrenceFrequency::Weekly, interval(), days, {}, {}, {}, currentEnd);
  updateSummary();
}

// Leaves out weekdays and set positions, so the rule is of the grid's form alone.
void RepeatCustomViewController::OnMonthDayChanged() {
  currentRepeat =
      fullRule(RecurrenceFrequency::Monthly, interval(), {}, checkedTags(monthlyDays), {}, {}, currentEnd);
  updateSummary();
}

// The box indexes serve as item numbers: "last" (5) with "weekday" (8) gives Monday to Friday with
// position -1, the last working day of the month.
void RepeatCustomViewController::OnMonthOnTheChanged() {
  currentRepeat =
      fullRule(rule().frequency, interval(), daysFor(monthlyOnDay->currentIndex(), firstWeekday()), {}, {},
               {setPositionFor(monthlyOnThe->currentIndex())}, currentEnd);
  updateSummary();
}

// Weekdays and set position are taken over from the old rule, so exchanging March for June keeps
// "first Monday". The two boxes are usable only while a month is chosen and "On the:" is ticked.
void RepeatCustomViewController::OnYearMonthChanged() {
  const QList<int> months = checkedTags(yearlyMonths);
  yearlyDaysOfWeek->setEnabled(!months.isEmpty());
  const bool onThe = !months.isEmpty() && yearlyDaysOfWeek->isChecked();
  yearlyOnThe->setEnabled(onThe);
  yearlyOnDay->setEnabled(onThe);
  currentRepeat = fullRule(RecurrenceFrequency::Yearly, interval(), rule().daysOfTheWeek, {}, months,
                           rule().setPositions, currentEnd);
  updateSummary();
}

// Ticking starts with the first weekday matching the event's start, as on the monthly tab;
// unticking removes weekdays and position but keeps the months. The rule has to be stored before
// updateYearlyControls(), which sets the check box again from it.
void RepeatCustomViewController::OnYearDaysOfWeekChanged() {
  const bool on = yearlyDaysOfWeek->isChecked();
  yearlyOnThe->setEnabled(on);
  yearlyOnDay->setEnabled(on);
  if (on) {
    const int weekday =
        eventStartDate ? VMCalendar::shared().calendar().weekday(*eventStartDate) : firstWeekday();
    currentRepeat = fullRule(RecurrenceFrequency::Yearly, interval(), {RecurrenceDayOfWeek{weekday, 0}}, {},
                             rule().monthsOfTheYear, {1}, currentEnd);
  } else {
    currentRepeat =
        fullRule(RecurrenceFrequency::Yearly, interval(), {}, {}, rule().monthsOfTheYear, {}, currentEnd);
  }
  updateYearlyControls();
  updateSummary();
}

// Works like OnMonthOnTheChanged(), but passes the chosen months on, which would otherwise be lost
// with each choice.
void RepeatCustomViewController::OnYearOnTheChanged() {
  currentRepeat =
      fullRule(rule().frequency, interval(), daysFor(yearlyOnDay->currentIndex(), firstWeekday()), {},
               rule().monthsOfTheYear, {setPositionFor(yearlyOnThe->currentIndex())}, currentEnd);
  updateSummary();
}

// viewDidLoad() has given currentRepeat a value before the button can be clicked, so the delegate
// can take an empty answer as Cancel.
void RepeatCustomViewController::OnOk() {
  if (delegate) delegate->repeatCustomViewDidFinish(currentRepeat);
}

void RepeatCustomViewController::OnCancel() {
  if (delegate) delegate->repeatCustomViewDidFinish(std::nullopt);
}

}  // namespace panels
