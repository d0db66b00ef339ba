// On a day, all day, and the start and due rows.

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/ogswitch.h"
#include "controls/popupbutton.h"
#include "editors/panels/timeviewmiddle.h"
#include "editors/reminder/reminderrows.h"
#include "editors/reminder/reminderrules.h"
#include "editors/reminder/reminderviewcontroller.h"
#include "model/plistmanager.h"
#include "model/theme.h"
#include "model/vmcalendar.h"
#include "platform/foundation/localization.h"

using calendarstore::RecurrenceEnd;
using foundation::Date;
using foundation::tr;
using namespace reminderrows;

// Builds the two switches and the start and due columns. Both columns are children of one
// container, dates, which updateOnADayRows later finds as dateStartView's parent to show or hide
// them together.
void ReminderViewControllerMac::buildDateRows(QVBoxLayout* column) {
  onADay = rowSwitch();
  onADayView = labelledRow(column, tr("Remind me on a day"), onADayLabel, onADay);
  onADayLabel->setMinimumWidth(kLabelWidth);
  onADayLabel->setMaximumWidth(QWIDGETSIZE_MAX);
  allDay = rowSwitch();
  allDayView = labelledRow(column, tr("All-day"), allDayLabel, allDay);

  auto* dates = new QWidget;
  dates->setFixedHeight(2 * kRowHeight);
  auto* datesLine = new QHBoxLayout(dates);
  datesLine->setContentsMargins(0, 0, 0, 0);
  datesLine->setSpacing(0);
  const auto dateColumn = [&](ColoredView*& view, panels::DatePicker*& date, QLabel*& day,
                              panels::DatePicker*& time) {
    view = new ColoredView(dates);
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(12, 2, 12, 2);
    stack->setSpacing(0);
    // All day: the weekday over the date; otherwise the date over the time.
    day = new QLabel(view);
    day->hide();
    date = datePicker(false, view);
    time = datePicker(true, view);
    stack->addWidget(day);
    stack->addWidget(date);
    stack->addWidget(time);
    datesLine->addWidget(view, 1);
  };
  dateColumn(dateStartView, dateStart, dateStartDay, dateStartTime);
  dateMiddleView = new panels::TimeViewMiddle(dates);
  dateMiddleView->setFixedWidth(16);
  datesLine->addWidget(dateMiddleView);
  dateColumn(dateEndView, dateEnd, dateEndDay, dateEndTime);
  column->addWidget(dates);

  // Hidden until the page knows what it shows.
  allDayView->hide();
  dates->hide();
  connect(onADay, &QAbstractButton::clicked, this, [this] { OnOnADayChanged(); });
  connect(allDay, &QAbstractButton::clicked, this, [this] { OnAllDayChanged(true); });
  // A typed element applies when its editing ends, but the click that ends it saves it as an
  // update: the button says so from the first key.
  for (panels::DatePicker* picker : {dateStart, dateStartTime, dateEnd, dateEndTime}) {
    // textEdited is emitted for typing and not for setText, so text written by code does not count
    // as an edit. A picker without such a child is skipped.
    if (auto* text = picker->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
      connect(text, &QLineEdit::textEdited, this, [this] { commonEnding(); });
  }
}

// A line without dates: the switches go off and their rows with them.
void ReminderViewControllerMac::clearParsedDates() {
  onADay->setOn(OGSwitch::Off, false);
  allDay->setOn(OGSwitch::Off, false);
  showAllDayRow(false);
  // Comes after the switches are off, because it reads allDay to choose what is visible. Passing
  // false leaves datesEdited_ as it was, since the user did not make this change.
  OnAllDayChanged(false);
  updateOnADayRows();
  syncRepeatPopup();
}

void ReminderViewControllerMac::showAllDayRow(bool shown) { allDayView->setVisible(shown); }

void ReminderViewControllerMac::OnOnADayChanged() {
  datesEdited_ = true;
  showAllDayRow(onADay->isOn());
  // A rule left from before the switch went off is not handed over unseen.
  if (!onADay->isOn()) {
    currentRepeat.reset();
    currentEnd.reset();
    repeatingEnd->setCurrentIndex(0);
    showRepeatEndDetail(0);
  }
  updateOnADayRows();
  commonEnding();
}

// Switching on puts the repeat popups back to their first entry but leaves currentRepeat alone. A
// caller that has a rule to show must run syncRepeatPopup afterwards, as applyParsedReminder does.
void ReminderViewControllerMac::updateOnADayRows() {
  QWidget* dates = dateStartView->parentWidget();
  if (onADay->isOn()) {
    dates->show();
    repeating->setCurrentIndex(0);
    repeating->setCustomTitle(std::nullopt);
    repeatingEnd->setCurrentIndex(0);
    repeatingView->show();
  } else {
    dates->hide();
    repeatingView->hide();
    repeatingEndView->hide();
  }
}

// Shows the weekdays with all-day on and the time pickers otherwise. The weekday texts are copied
// from the date pickers at this moment, so it has to run again after a date changes.
void ReminderViewControllerMac::setDateMode() {
  const bool byDay = allDay->isOn();
  colorView->setAllDay(byDay);
  dateStartDay->setVisible(byDay);
  dateEndDay->setVisible(byDay);
  dateStartTime->setVisible(!byDay);
  dateEndTime->setVisible(!byDay);
  dateStartDay->setText(dates::weekdaySymbol(dateStart->dateValue()));
  dateEndDay->setText(dates::weekdaySymbol(dateEnd->dateValue()));
}

// bySender is true for the user's click and false when code fills in the form; only a click marks
// the dates as edited and refreshes the save button here.
void ReminderViewControllerMac::OnAllDayChanged(bool bySender) {
  if (bySender) datesEdited_ = true;
  setDateMode();
  if (allDay->isOn())
    dueActive = reminderrules::dueDiffers(dateStart->dateValue(), dateEnd->dateValue(), true);
  else
    dueActive = reminderrules::dueDiffers(dateStartTime->dateValue(), dateEndTime->dateValue(), false);
  setDueColor();
  if (bySender) updateSaveButton();
}

// Dims the due column while dueActive is false. The same dark gray is the dimmed colour on the
// darkest theme and the full one on the others, so both branches have to test the theme.
void ReminderViewControllerMac::setDueColor() {
  const bool darkest = ThemeManager::shared().isDarkest();
  QColor due;
  if (dueActive)
    due = darkest ? QColor(Qt::white) : platformcolors::darkGray();
  else
    due = darkest ? platformcolors::darkGray() : platformcolors::lightGray();
  for (QWidget* widget : std::initializer_list<QWidget*>{dateEnd, dateEndDay, dateEndTime})
    setTextColor(widget, due);
}

// Gives the date and time pickers of a side the same value, then adjusts the other side. The order
// matters: pickers first, then the weekdays in setDateMode, then dueActive, and last the colour
// that depends on it.
void ReminderViewControllerMac::datePickerDidChange(panels::DatePicker* picker) {
  // The end picker also reports where its earliest date moved it; only the end row's own
  // choice of a date is the user's.
  if (picker == repeatingEndDate && (settingRepeatEnd_ || repeatingEnd->currentIndex() != 2)) return;
  const Date d = picker->dateValue();
  if (picker != repeatingEndDate) datesEdited_ = true;
  if (picker == dateStart || picker == dateStartTime) {
    (picker == dateStart ? dateStartTime : dateStart)->setDateValue(d);
    // A due of its own goes through keepDueAfterStart. Otherwise it simply follows: with both at
    // 9:00, a start moved to 10:00 takes the due to 10:00.
    if (dueActive) {
      keepDueAfterStart(d);
    } else {
      dateEnd->setDateValue(dateStart->dateValue());
      dateEndTime->setDateValue(dateStartTime->dateValue());
    }
    // With a repeat, a moved due also shifts the earliest end of the repetition, which
    // keepStartBeforeDue works out in its second half.
    if (currentRepeat) keepStartBeforeDue(dateEnd->dateValue());
  } else if (picker == dateEnd || picker == dateEndTime) {
    (picker == dateEnd ? dateEndTime : dateEnd)->setDateValue(d);
    keepStartBeforeDue(d);
  } else if (picker == repeatingEndDate) {
    currentEnd = RecurrenceEnd{d, 0};
  }
  setDateMode();
  dueActive = reminderrules::dueDiffers(dateStart->dateValue(), dateEnd->dateValue(), false);
  setDueColor();
  commonEnding();
}

void ReminderViewControllerMac::keepDueAfterStart(Date start) {
  const double minutes = PlistManager::shared().defaults().doubleForKey("defaultDuration");
  const Date due = reminderrules::dueAfterStart(dateEnd->dateValue(), start, minutes);
  if (due == dateEnd->dateValue()) return;
  dateEnd->setDateValue(due);
  dateEndTime->setDateValue(due);
}

// Does two things: moves the start if the rule for the new due asks for it, then, for a repeating
// reminder, updates the earliest end date and what the end row shows.
void ReminderViewControllerMac::keepStartBeforeDue(Date due) {
  const double minutes = PlistManager::shared().defaults().doubleForKey("defaultDuration");
  const Date start = reminderrules::startBeforeDue(dateStart->dateValue(), due, minutes);
  if (start != dateStart->dateValue()) {
    dateStart->setDateValue(start);
    dateStartTime->setDateValue(start);
  }
  if (!currentRepeat) return;
  const std::optional<Date> earliest = reminderrules::firstEndAfter(dateEnd->dateValue(), *currentRepeat);
  if (!earliest) return;
  // An end date chosen before the new first occurrences moves with them; "never" and a count
  // stay what the end row shows.
  Date shown = *earliest;
  if (currentEnd && currentEnd->endDate && repeatingEnd->currentIndex() == 2) {
    // With an earliest end of 10 March, a chosen 3 March becomes 10 March and a chosen 20 March
    // stays. currentEnd is changed too, so the rule and the picker hold the same date.
    if (*currentEnd->endDate < *earliest) currentEnd->endDate = *earliest;
    shown = *currentEnd->endDate;
  }
  showRepeatEndDate(*earliest, shown);
}
