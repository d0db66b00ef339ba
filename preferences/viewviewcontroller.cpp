/*
 * Shows the display options for the calendar, the lists and the day and week grids, and stores
 * each change as the user makes it, then asks for a reload. keyOf() ties check boxes to their
 * setting keys for loading and saving alike, while popups store their row number, shifted for the
 * end of the day. The constructor fills the controls before it connects them. The two reminder
 * boxes are linked: the overdue one can be used only while the other is checked.
 */
#include "preferences/viewviewcontroller.h"

#include <QTimeZone>

#include "platform/foundation/formatting.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/userdefaults.h"
#include "resources/interfaceregistry.h"

using foundation::tr;

namespace {

// The end popup's first hour.
constexpr int kFirstEndHour = 13;

}  // namespace

ViewViewController::ViewViewController(QWidget* parent) : PreferencePane(parent) {
  setObjectName("View");
  calendarWeeks = new QCheckBox(tr("Show calendar weeks"));
  calendarWeekend = new QCheckBox(tr("Highlight weekends"));
  miniView = popup({tr("Dots"), tr("Time Bars")});
  hidePastEvents = new QCheckBox(tr("Hide today's past events"));
  showDeclinedEvents = new QCheckBox(tr("Show declined events"));
  remindersWithEvents = new QCheckBox(tr("Show reminders of a day with the events"));
  overdueReminders = new QCheckBox(tr("Show overdue reminders with the events"));
  previewTime = popup({tr("1 Day"), tr("2 Days"), tr("3 Days"), tr("1 Week"), tr("2 Weeks"), tr("1 Month"),
                       tr("3 Months"), tr("6 Months"), tr("1 Year")});
  highlightAllDay = new QCheckBox(tr("Tint all-day events"));
  dayStartsAt = new QComboBox;
  dayEndsAt = new QComboBox;
  showTimes = new QCheckBox(tr("Show times of items in the grids"));

  addSection(tr("Calendar"));
  form()->addRow("", calendarWeeks);
  form()->addRow("", calendarWeekend);
  form()->addRow(tr("Items in month days:"), miniView);
  addSection(tr("Events and Reminders"));
  form()->addRow("", hidePastEvents);
  form()->addRow("", showDeclinedEvents);
  form()->addRow("", remindersWithEvents);
  form()->addRow("", overdueReminders);
  form()->addRow(tr("Lists show:"), previewTime);
  form()->addRow("", highlightAllDay);
  addSection(tr("Day and Week Grids"));
  form()->addRow(tr("Day starts at:"), dayStartsAt);
  form()->addRow(tr("Day ends at:"), dayEndsAt);
  form()->addRow("", showTimes);

  // Filling, in the order the settings depend on each other.
  for (QCheckBox* box : {calendarWeeks, calendarWeekend, hidePastEvents, showDeclinedEvents,
                         remindersWithEvents, overdueReminders, highlightAllDay, showTimes})
    box->setChecked(settings().boolForKey(keyOf(box)));
  // The row number itself is the stored value, here and for the list range, so reordering the
  // titles would change what existing settings mean.
  selectIndex(miniView, settings().integerForKey("showDotsMicroTime"));
  selectIndex(previewTime, settings().integerForKey("showEvents"));
  if (!remindersWithEvents->isChecked()) {
    // Only on screen: the stored value stays until the user changes it.
    overdueReminders->setEnabled(false);
    // setChecked() does not emit clicked, so OnCheckbox() is not called and nothing is written.
    overdueReminders->setChecked(false);
  }
  // Rows 0 to 10 are the hours themselves. With the end popup starting at 13, the day always ends
  // at least three hours after it starts.
  for (int hour = 0; hour <= 10; ++hour) dayStartsAt->addItem(hourTitle(hour));
  for (int hour = kFirstEndHour; hour <= 24; ++hour) dayEndsAt->addItem(hourTitle(hour));
  selectIndex(dayStartsAt, settings().integerForKey("dayStartsAt"));
  // A stored 18 selects row 5. A value below 13 gives a negative index, which selectIndex()
  // ignores, so the popup stays on its first row.
  selectIndex(dayEndsAt, settings().integerForKey("dayEndsAt") - kFirstEndHour);

  // clicked and, below, activated come from user actions only, not from setChecked() or
  // setCurrentIndex(), so changing a control in code never stores a value by itself.
  for (QCheckBox* box : {calendarWeeks, calendarWeekend, hidePastEvents, showDeclinedEvents,
                         remindersWithEvents, overdueReminders, highlightAllDay, showTimes})
    connect(box, &QCheckBox::clicked, this, [this, box] { OnCheckbox(box); });
  for (QComboBox* box : {miniView, previewTime, dayStartsAt, dayEndsAt})
    connect(box, &QComboBox::activated, this, [this, box] { OnPopUpButton(box); });
}

void ViewViewController::registerInterface() {
  // PreferencesWindow::makePane() looks the pane up by this pair of names, so they must agree with
  // its identifier list.
  resources::InterfaceRegistry::shared().registerWidget(
      "Preferences", "View", [](QWidget* parent) { return new ViewViewController(parent); });
}

QString ViewViewController::hourTitle(int hour) {
  // An hour of a day without a clock change, in the user's locale.
  const foundation::Calendar current = foundation::Calendar::current();
  // UTC has no clock changes, so hour * 3600 seconds always reads as that hour: 9 gives 32400,
  // nine o'clock. Hour 24 is the next midnight and gets the same title as hour 0.
  const foundation::DateFormatter formatter(foundation::Calendar(QTimeZone::utc(), current.locale()));
  QString text = formatter.format(foundation::Date(hour) * 3600, foundation::FormatStyle::None,
                                  foundation::FormatStyle::Short);
  if (text == "12:00 PM") return tr("Noon");
  // Only titles with a day-period marker lose their minutes: "9:00 AM" becomes "9 AM", while a
  // 24-hour "09:00" stays whole, since a bare "09" would not read as a time.
  if (text.contains("AM") || text.contains("PM") || text.contains(QStringLiteral("上午")) ||
      text.contains(QStringLiteral("下午")))
    text.remove(":00");
  return text;
}

const char* ViewViewController::keyOf(QCheckBox* box) const {
  if (box == calendarWeeks) return "showCalendarWeeks";
  if (box == calendarWeekend) return "highlightWeekend";
  if (box == hidePastEvents) return "hidePastTodayEvents";
  if (box == showDeclinedEvents) return "showDeclinedEvents";
  if (box == remindersWithEvents) return "showOnADayRemindersWithEvents";
  if (box == overdueReminders) return "showOverdueRemindersWithEvents";
  if (box == highlightAllDay) return "highlightAllDay";
  if (box == showTimes) return "dayWeekTime";
  // A box without a key yields null, and OnCheckbox() then stores nothing.
  return nullptr;
}

void ViewViewController::OnCheckbox(QCheckBox* sender) {
  // This box comes before the keyOf() branch because it changes two settings. Unchecking it also
  // stores false for the overdue box; checking it again enables that box but leaves it unchecked,
  // so the earlier choice does not return.
  if (sender == remindersWithEvents) {
    settings().set(remindersWithEvents->isChecked(), "showOnADayRemindersWithEvents");
    overdueReminders->setEnabled(remindersWithEvents->isChecked());
    if (!remindersWithEvents->isChecked()) overdueReminders->setChecked(false);
    settings().set(overdueReminders->isChecked(), "showOverdueRemindersWithEvents");
  } else if (const char* key = keyOf(sender)) {
    settings().set(sender->isChecked(), key);
  }
  setForceReload();
}

void ViewViewController::OnPopUpButton(QComboBox* sender) {
  // The index is stored as it is except for the end of the day, where row 5 becomes 18, the
  // reverse of the subtraction in the constructor.
  const qint64 index = sender->currentIndex();
  if (sender == miniView)
    settings().set(index, "showDotsMicroTime");
  else if (sender == previewTime)
    settings().set(index, "showEvents");
  else if (sender == dayStartsAt)
    settings().set(index, "dayStartsAt");
  else if (sender == dayEndsAt)
    settings().set(index + kFirstEndHour, "dayEndsAt");
  setForceReload();
}
