/*
 * Lets the user set one alarm, either as an amount of time before or after the start or as a fixed
 * date, and hands the choice to the delegate. Each show runs viewWillAppear(), which breaks the
 * alarm down into count, unit, direction and time of day, so the alarm and the start date must be
 * set before. Typing, the stepper and the unit menu then change those same fields and call
 * updateFrequencyMenu(), which rebuilds the menu from them. OK packs them into an answer, which
 * relativeOffset() can turn into seconds; Cancel sends one with the index alone.
 */
#include "editors/panels/customalarmviewcontroller.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include "controls/focuswheel.h"
#include "editors/panels/datepicker.h"
#include "editors/panels/panellook.h"
#include "editors/panels/stepper.h"
#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "platform/foundation/localization.h"

namespace panels {
namespace {

// Indexed by the raw value of CustomIntervalType, as are kBefore and kAfter: the order of all
// three has to stay that of the enum.
constexpr double kUnitSeconds[] = {60, 3600, 86400, 604800};
constexpr double kDay = 86400, kWeek = 604800;

struct Titles {
  const char *singular, *plural;
};
constexpr Titles kBefore[] = {{"minute before", "minutes before"},
                              {"hour before", "hours before"},
                              {"day before", "days before"},
                              {"week before", "weeks before"}};
constexpr Titles kAfter[] = {{"minute after", "minutes after"},
                             {"hour after", "hours after"},
                             {"day after", "days after"},
                             {"week after", "weeks after"}};

// The units the menu offers: all four for timed events, days and weeks for all-day ones.
QList<CustomIntervalType> unitsFor(bool allDay) {
  if (allDay) return {CustomIntervalType::day, CustomIntervalType::week};
  return {CustomIntervalType::minute, CustomIntervalType::hour, CustomIntervalType::day,
          CustomIntervalType::week};
}

// fmod keeps the sign of the value, so a negative rest is moved up by one modulus: -54000 in a day
// of 86400 gives 32400, which is 9:00.
double positiveRemainder(double value, double modulus) {
  const double r = std::fmod(value, modulus);
  return r < 0 ? r + modulus : r;
}

}  // namespace

std::optional<CustomIntervalType> customIntervalTypeFromRawValue(int raw) {
  if (raw < 0 || raw > 3) return std::nullopt;
  return static_cast<CustomIntervalType>(raw);
}

// For an all-day event the time of day is added to the signed amount: 9:00 two days before is
// 32400 - 172800 = -140400. For a timed one only the amount counts. A missing unit is taken as
// minutes, a missing value or time as 0.
double relativeOffset(const CustomAlarmAnswer& answer, bool allDay) {
  const CustomIntervalType unit = answer.intervalType.value_or(CustomIntervalType::minute);
  const double amount = answer.value.value_or(0) * kUnitSeconds[static_cast<int>(unit)];
  const double signedAmount = answer.after ? amount : -amount;
  return allDay ? answer.timeOfDay.value_or(0) + signedAmount : signedAmount;
}

CustomAlarmViewController::CustomAlarmViewController(QWidget* parent) : QWidget(parent) {
  applyPopoverLook(*this);
  auto* layout = new QVBoxLayout(this);
  tabView = new QTabWidget(this);
  layout->addWidget(tabView);

  auto* relative = new QWidget(tabView);
  auto* relativeLayout = new QVBoxLayout(relative);
  auto* row = new QHBoxLayout;
  textField = new QLineEdit("1", relative);
  textField->setFixedWidth(44);
  textField->setAlignment(Qt::AlignRight);
  stepper = new Stepper(0, relative);
  frequency = new QComboBox(relative);
  frequency->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  frequency->setMinimumWidth(150);
  row->addLayout(fieldWithStepper(textField, stepper));
  row->addWidget(frequency, 1);
  relativeLayout->addLayout(row);
  auto* timeRow = new QHBoxLayout;
  timePicker = new DatePicker(DatePicker::Elements::Time, relative);
  timeRow->addWidget(timePicker);
  timeRow->addStretch();
  relativeLayout->addLayout(timeRow);
  relativeLayout->addStretch();
  tabView->addTab(relative, foundation::tr("Custom"));
  tabView->tabBar()->setTabData(0, "custom");

  auto* absolute = new QWidget(tabView);
  auto* absoluteLayout = new QVBoxLayout(absolute);
  datePicker = new DatePicker(absolute);
  absoluteLayout->addWidget(datePicker);
  absoluteLayout->addStretch();
  tabView->addTab(absolute, foundation::tr("Date"));
  tabView->tabBar()->setTabData(1, "date");

  std::tie(okButton, cancelButton) = addOkAndCancel(
      *layout, [this] { OnOk(); }, [this] { OnCancel(); });

  connect(textField, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
  showNumberWhenDone(textField, [this] { return customIntervalValue; });
  connect(stepper, &Stepper::stepped, this, [this] { OnStepper(); });
  connect(frequency, &QComboBox::activated, this, [this](int item) { OnFrequencyChanged(item); });
  focuswheel::stepOnlyWhenFocusedBelow(this);
}

void CustomAlarmViewController::showEvent(QShowEvent* event) {
  viewWillAppear();
  QWidget::showEvent(event);
}

void CustomAlarmViewController::showTimeOfDay() {
  timePicker->setTime(QTime(0, 0).addSecs(int(positiveRemainder(customIntervalTime, kDay))));
  timePicker->setVisible(isAllDay());
}

void CustomAlarmViewController::viewWillAppear() {
  // The default in seconds after midnight; an all-day alarm with an offset of its own replaces it
  // below.
  customIntervalTime = double(PlistManager::shared().defaults().integerForKey("defaultAllDayAlarmTime"));
  showTimeOfDay();
  if (startDate) {
    datePicker->setMaximumDateValue(*startDate);
    datePicker->setDateValue(*startDate);
  }
  customIntervalAfter = customIntervalOnTheDay = false;
  const CustomIntervalType smallest = isAllDay() ? CustomIntervalType::day : CustomIntervalType::minute;
  if (!alarm || alarm->absoluteDate) {
    tabView->setCurrentIndex(alarm ? 1 : 0);
    if (alarm) datePicker->setDateValue(*alarm->absoluteDate);
    customIntervalType = smallest;
  } else if (!isAllDay()) {
    tabView->setCurrentIndex(0);
    const double offset = alarm->relativeOffset;
    const double a = std::abs(offset);
    customIntervalAfter = offset > 0;
    customIntervalType = CustomIntervalType::minute;
    // The largest unit that divides the offset evenly wins: 7200 gives 2 hours, while 5400 is no
    // whole number of hours and stays 90 minutes.
    for (int unit = 3; unit >= 1; --unit) {
      if (std::fmod(a, kUnitSeconds[unit]) == 0) {
        customIntervalType = static_cast<CustomIntervalType>(unit);
        break;
      }
    }
    customIntervalValue = int(a / kUnitSeconds[static_cast<int>(*customIntervalType)]);
  } else {
    // An all-day alarm is a time of day on a day before or after the event's: the time of
    // day is the alarm's own, so that OK keeps it unless the user changes it.
    tabView->setCurrentIndex(0);
    const double offset = alarm->relativeOffset;
    customIntervalTime = positiveRemainder(offset, kDay);
    // Days back from the event's day: -140400 has the time 32400, and (32400 + 140400) / 86400 =
    // 2, so two days before. An offset of 118800 gives -1, the day after. Rounding keeps a tiny
    // floating point error from costing a day.
    const int days = int(std::llround((customIntervalTime - offset) / kDay));
    customIntervalAfter = days < 0;
    customIntervalOnTheDay = days == 0;
    // On the day itself the count is 0, but 1 is kept so that the field has a usable number if the
    // user picks another row.
    customIntervalValue = std::max(1, std::abs(days));
    customIntervalType = CustomIntervalType::day;
    // Whole weeks are shown as such: 14 days become 2 weeks, 10 days stay days.
    if (customIntervalValue % 7 == 0) {
      customIntervalType = CustomIntervalType::week;
      customIntervalValue /= 7;
    }
    // Needed a second time, since the picker still shows the default time from above.
    showTimeOfDay();
  }
  textField->setText(QString::number(customIntervalValue));
  stepper->setValue(customIntervalValue);
  updateFrequencyMenu();
}

void CustomAlarmViewController::updateFrequencyMenu() {
  const QSignalBlocker blocker(frequency);
  frequency->clear();
  const QList<CustomIntervalType> units = unitsFor(isAllDay());
  const int onTheDay = onTheDayItem();
  // All-day rows run day before, week before, on the day, day after, week after; timed ones are
  // four before and four after. OnFrequencyChanged() reads an item by the same order.
  for (const Titles* table : {kBefore, kAfter}) {
    for (CustomIntervalType unit : units) {
      const Titles& titles = table[static_cast<int>(unit)];
      frequency->addItem(foundation::tr(customIntervalValue == 1 ? titles.singular : titles.plural));
    }
    if (table == kBefore && onTheDay >= 0) frequency->addItem(foundation::tr("on the day"));
  }
  // On the day itself there is no number of days to give.
  textField->setEnabled(!customIntervalOnTheDay);
  stepper->setEnabled(!customIntervalOnTheDay);
  if (customIntervalOnTheDay) return frequency->setCurrentIndex(onTheDay);
  if (!customIntervalType) return;
  const qsizetype item = units.indexOf(*customIntervalType);
  // Rows to skip to reach the second table: 3 for all-day events, so week after is 1 + 3 = 4, and
  // 4 for timed ones.
  const qsizetype afterRows = units.size() + (onTheDay >= 0 ? 1 : 0);
  if (item >= 0) frequency->setCurrentIndex(int(item + (customIntervalAfter ? afterRows : 0)));
}

int CustomAlarmViewController::onTheDayItem() const { return isAllDay() ? int(unitsFor(true).size()) : -1; }

void CustomAlarmViewController::OnFrequencyChanged(int item) {
  const QList<CustomIntervalType> units = unitsFor(isAllDay());
  const int onTheDay = onTheDayItem();
  customIntervalOnTheDay = item == onTheDay;
  if (customIntervalOnTheDay) {
    customIntervalAfter = false;
    customIntervalType = CustomIntervalType::day;
  } else {
    // After the row of the day itself, the rows after the start.
    const int after = onTheDay >= 0 && item > onTheDay ? item - 1 : item;
    // All-day item 4 became 3 above: that is at least 2, so after, and 3 % 2 = 1 is week. Timed
    // item 5 is after too, with 5 % 4 = 1 for hour.
    customIntervalAfter = after >= units.size();
    customIntervalType = units.value(after % units.size(), CustomIntervalType::week);
  }
  updateFrequencyMenu();
}

void CustomAlarmViewController::controlTextDidChange() {
  const std::optional<int> value = typedNumber(textField->text());
  if (!value) return;  // being typed over; the end of the editing shows the value again
  stepper->setValue(*value);
  customIntervalValue = stepper->value();
  updateFrequencyMenu();
}

void CustomAlarmViewController::OnStepper() {
  textField->setText(QString::number(stepper->value()));
  customIntervalValue = stepper->value();
  updateFrequencyMenu();
}

void CustomAlarmViewController::OnOk() {
  CustomAlarmAnswer answer{index};
  if (tabView->currentIndex() == 0) {
    answer.intervalType = customIntervalType;
    // With 0 here, relativeOffset() is left with the time of day alone.
    answer.value = customIntervalOnTheDay ? 0 : customIntervalValue;
    answer.after = customIntervalAfter;
    if (isAllDay()) answer.timeOfDay = QTime(0, 0).secsTo(timePicker->time());
  } else {
    answer.date = datePicker->dateValue();
  }
  finish(answer);
}

void CustomAlarmViewController::OnCancel() { finish(CustomAlarmAnswer{index}); }

// The answer goes out before the popover closes; closing is the last step.
void CustomAlarmViewController::finish(const CustomAlarmAnswer& answer) {
  if (delegate) delegate->customAlarmViewDidFinish(answer);
  if (popover) popover->close();
}

}  // namespace panels
