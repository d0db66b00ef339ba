// Priority, the list and the own colour.

#include <QStandardItemModel>
#include <QVBoxLayout>

#include "controls/popupbutton.h"
#include "editors/reminder/reminderrows.h"
#include "editors/reminder/reminderviewcontroller.h"
#include "platform/foundation/localization.h"
#include "platform/ui/plaintext.h"

using foundation::tr;
using namespace reminderrows;

void ReminderViewControllerMac::buildListRows(QVBoxLayout* column) {
  priority =
      new SegmentedControl({tr("None"), QStringLiteral("!"), QStringLiteral("!!"), QStringLiteral("!!!")});
  priorityView = labelledRow(column, tr("Priority"), priorityLabel, priority);
  calendar = new PopUpButton;
  calendarView = labelledRow(column, tr("List"), calendarLabel, calendar);
  colorView = new panels::ColorRow;
  colorView->onColorChosen = [this] { colorChosen(); };
  colorView->layout()->setContentsMargins(8, 0, 8, 0);
  column->addWidget(colorView);

  connect(priority, &SegmentedControl::segmentChosen, this, [this] { OnPriorityChanged(); });
  // proximity is connected here but not created here, so the row that makes it has to be built
  // first.
  connect(proximity, &SegmentedControl::segmentChosen, this, [this] { OnPriorityChanged(); });
  // activated is emitted for the user's choice and not for setCurrentIndex, so the selection made
  // in selectCurrentCalendar does not come back as a change.
  connect(calendar, &QComboBox::activated, this, [this] { OnCalendarsChanged(); });
}

// Appends to the menu, with one disabled header per run of lists from the same account. The lists
// should come grouped: accounts A, A, B give two headers, but A, B, A give three. Lists without an
// account at the top get no header, as previous starts empty.
void ReminderViewControllerMac::fillCalendarMenu() {
  if (!calendars) return;
  auto* model = qobject_cast<QStandardItemModel*>(calendar->model());
  QString previous;
  for (const calendarstore::CalendarPtr& list : *calendars) {
    const QString account = list->source ? list->source->title : QString();
    if (account != previous) {
      auto* header = new QStandardItem(ui::oneLine(account));
      header->setEnabled(false);
      model->appendRow(header);
      previous = account;
    }
    auto* item = new QStandardItem(QIcon(QPixmap::fromImage(calendarMark(list->color))),
                                   QStringLiteral("    ") + ui::oneLine(list->title));
    // Headers carry no identifier, which is how OnCalendarsChanged tells them from lists.
    item->setData(list->calendarIdentifier, kIdentifierRole);
    model->appendRow(item);
  }
}

void ReminderViewControllerMac::selectCurrentCalendar() {
  if (!currentCalendar) return;
  for (int i = 0; i < calendar->count(); ++i) {
    if (calendar->itemData(i, kIdentifierRole).toString() != currentCalendar->calendarIdentifier) continue;
    calendar->setCurrentIndex(i);
    break;
  }
  // Also a list the menu does not offer (one that takes no changes) is named as it is.
  const QString account = currentCalendar->source ? currentCalendar->source->title : QString();
  // Giving arg both strings fills the places in one pass, so a %2 inside a list's title is left as
  // it is.
  calendar->setCustomTitle(
      QStringLiteral("%1 (%2)").arg(ui::oneLine(currentCalendar->title), ui::oneLine(account)));
  calendar->setTitleColor(currentCalendar->color);
  colorView->setCalendarColor(currentCalendar->color);
  // Such lists keep no place: the field is closed, and what it holds stays for the save.
  if (isExchange(currentCalendar))
    locationRow->setSupported(false, tr("Not supported by Exchange"));
  else
    locationRow->setSupported(true, tr("Location"));
  fitPopUpButton(calendar);
  updateNavigationTitleColor();
}

// Finds the chosen list by its identifier; without a match currentCalendar stays.
void ReminderViewControllerMac::OnCalendarsChanged() {
  const QString identifier = calendar->currentData(kIdentifierRole).toString();
  if (calendars && !identifier.isEmpty()) {
    for (const calendarstore::CalendarPtr& list : *calendars) {
      if (list->calendarIdentifier != identifier) continue;
      currentCalendar = list;
      break;
    }
  }
  // The reminder's own colour is dropped first, then selectCurrentCalendar hands colorView the
  // colour of the list now chosen.
  colorView->setCurrentColor(std::nullopt);
  selectCurrentCalendar();
  commonEnding();
}

void ReminderViewControllerMac::OnPriorityChanged() { updateSaveButton(); }

// The navigation title's colour is refreshed through selectCurrentCalendar, which ends with that
// step.
void ReminderViewControllerMac::colorChosen() {
  updateSaveButton();
  selectCurrentCalendar();
}
