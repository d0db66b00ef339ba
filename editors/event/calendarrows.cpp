// The calendar row and the rows that follow the calendar: colour, availability, privacy, and
// whether attendees are offered.
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include "controls/tinting.h"
#include "editors/event/eventviewcontroller.h"
#include "model/calendarprobes.h"
#include "model/eventstoremanager.h"
#include "model/plistmanager.h"
#include "platform/calendarstore/store.h"
#include "platform/ui/plaintext.h"

namespace {

using calendarstore::Availability;

constexpr int kCalendarIdentifierRole = Qt::UserRole;
constexpr int kIndentationRole = Qt::UserRole + 1;
// QComboBox::addItem stores its data under Qt::UserRole, so this has to keep that value for
// findData and currentData to find the availabilities. The calendar menu uses the same number for
// its identifiers, but in a model of its own.
constexpr int kAvailabilityRole = Qt::UserRole;

// Calendars stand indented under the header of their account.
class IndentedItems : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem indented = option;
    // Moves the left edge by 12 pixels per level. Headers carry no data for this role, which reads
    // as 0, and calendars carry 1.
    indented.rect.adjust(index.data(kIndentationRole).toInt() * 12, 0, 0, 0);
    QStyledItemDelegate::paint(painter, indented, index);
  }
};

struct AvailabilityItem {
  const char* title;
  int flag;
  Availability availability;
  int setting;  // "defaultAvailability" numbers them apart
};
// The order counts: setDefaultAvailability falls back to the first entry the calendar supports, so
// Free comes before Busy.
constexpr AvailabilityItem kAvailabilities[] = {
    {"Free", calendarstore::AvailabilityMaskFree, Availability::Free, 0},
    {"Busy", calendarstore::AvailabilityMaskBusy, Availability::Busy, 1},
    {"Tentative", calendarstore::AvailabilityMaskTentative, Availability::Tentative, 2},
    {"Unavailable", calendarstore::AvailabilityMaskUnavailable, Availability::Unavailable, 3},
};

// CLASS is a standard property that every calendar folder keeps; only calendars that nothing is
// written to have no privacy to choose.
bool keepsPrivacy(const calendarstore::Calendar& calendar) {
  // A calendar without a source passes unless it is itself subscribed. The test of source has to
  // come first, as it guards the reads behind it.
  return !calendar.isSubscribed &&
         !(calendar.source && (calendar.source->sourceType == calendarstore::SourceType::Birthdays ||
                               calendar.source->sourceType == calendarstore::SourceType::Subscribed));
}

}  // namespace

void EventViewControllerMac::buildCalendarMenu() {
  auto* model = qobject_cast<QStandardItemModel*>(calendar->model());
  // IndentedItems has no Q_OBJECT macro, so dynamic_cast tells it from the delegate a combo box
  // starts with. The box is the parent and owns it.
  if (!calendar->itemDelegate() || !dynamic_cast<IndentedItems*>(calendar->itemDelegate()))
    calendar->setItemDelegate(new IndentedItems(calendar));
  if (limitedCalendars) calendar->setEnabled(false);
  // The event's calendar stands in the menu also where the calendar set hides it (a default
  // calendar the set does not show), so the row names where the event is saved.
  QList<calendarstore::CalendarPtr> offered = calendars.value_or(QList<calendarstore::CalendarPtr>());
  if (currentCalendar &&
      std::none_of(offered.begin(), offered.end(), [&](const calendarstore::CalendarPtr& c) {
        return c->calendarIdentifier == currentCalendar->calendarIdentifier;
      }))
    offered.append(currentCalendar);
  // A header is added where the account title differs from that of the calendar before: A, A, B
  // gives the headers A and B. Calendars of one account therefore have to stand together, or its
  // header appears again. Starting from the empty string, leading calendars without an account get
  // no header.
  QString lastHeader;
  for (const calendarstore::CalendarPtr& each : offered) {
    const QString account = each->source ? each->source->title : QString();
    if (account != lastHeader) {
      auto* header = new QStandardItem(ui::oneLine(account));
      // Headers are rows of the same model, so they are disabled to keep the user from choosing
      // one. They also carry no identifier that findData could match.
      header->setEnabled(false);
      header->setSelectable(false);
      model->appendRow(header);
      lastHeader = account;
    }
    auto* item = new QStandardItem(colorMark(each->color, 2), ui::oneLine(each->title));
    item->setData(each->calendarIdentifier, kCalendarIdentifierRole);
    item->setData(1, kIndentationRole);
    model->appendRow(item);
  }
}

// Brings the rows that depend on the calendar in line with currentCalendar. It also runs when the
// all-day layout or the colour changes, so it has to stand being repeated for the same calendar.
void EventViewControllerMac::applyCurrentCalendar() {
  if (!currentCalendar) return;
  const int index = calendar->findData(currentCalendar->calendarIdentifier, kCalendarIdentifierRole);
  // The calendar may not be in the menu, for instance before the menu is built. Its title and
  // colours then stay as they are, while the rows below are still updated.
  if (index >= 0) {
    calendar->setCurrentIndex(index);
    const QString account = currentCalendar->source ? currentCalendar->source->title : QString();
    calendar->setCustomTitle(
        QStringLiteral("%1 (%2)").arg(ui::oneLine(currentCalendar->title), ui::oneLine(account)));
    calendar->setTitleColor(currentCalendar->color);
    colorView->setCalendarColor(currentCalendar->color);
    colorView->setAllDay(allDay->isOn());
  }
  fitPopUp(calendar);
  updateNavigationTitleColor();

  // The store knows whether the calendar takes invitees; nothing is written to find out.
  attendeesOffered = supportsInvitees(*currentCalendar, storeManager().eventStore());
  // Has to precede showAttendeesRow, which empties the field but not this list. Nothing here
  // brings the attendees back if the user returns to the former calendar.
  if (!attendeesOffered) currentAttendees.reset();
  showAttendeesRow();
  if (keepsPrivacy(*currentCalendar)) {
    // Levels above 1 show as on, so an event stored with level 2 keeps that level until the user
    // turns the switch; OnPrivacyChanged then writes 3 or 0.
    privacy->setOn(currentPrivacyLevel > 1 ? OGSwitch::On : OGSwitch::Off, loaded_ && isVisible());
    rows.show(FormRow::privacy, true);
  } else {
    privacy->setOn(OGSwitch::Off, loaded_ && isVisible());
    // The row is hidden from here on, so a level left over from the calendar before must not stay
    // behind it.
    currentPrivacyLevel = 0;
    rows.show(FormRow::privacy, false);
  }
  relayout();
}

// Lists the availabilities whose bit is set in the calendar's mask. Without a calendar the menu
// stays empty, and selectAvailability then hides the row.
void EventViewControllerMac::buildAvailabilityMenu() {
  availabilty->clear();
  if (!currentCalendar) return;
  for (const AvailabilityItem& item : kAvailabilities)
    if (currentCalendar->supportedEventAvailabilities & item.flag)
      availabilty->addItem(QString::fromLatin1(item.title), int(item.availability));
}

void EventViewControllerMac::setDefaultAvailability() {
  currentAvailability = Availability::NotSupported;
  const int supported = currentCalendar ? currentCalendar->supportedEventAvailabilities : 0;
  if (!supported) {
    rows.show(FormRow::availability, false);
    return relayout();
  }
  const qint64 setting = PlistManager::shared().defaults().integerForKey("defaultAvailability");
  const AvailabilityItem* chosen = nullptr;
  // The first pass looks for the user's setting, the second takes the first supported entry if
  // that found none. With setting 2 (Tentative) and a calendar that supports Free and Busy, the
  // first pass finds nothing and the second chooses Free.
  for (const AvailabilityItem& item : kAvailabilities)
    if (item.setting == setting && (supported & item.flag)) chosen = &item;
  for (const AvailabilityItem& item : kAvailabilities)
    if (!chosen && (supported & item.flag)) chosen = &item;
  selectAvailability(chosen->availability);
}

// Looks the value up in the menu, so buildAvailabilityMenu has to have run for the current
// calendar. A value that is not there hides the row and leaves currentAvailability unchanged.
void EventViewControllerMac::selectAvailability(Availability availability) {
  const int index = availabilty->findData(int(availability), kAvailabilityRole);
  if (index < 0) {
    rows.show(FormRow::availability, false);
    return relayout();
  }
  currentAvailability = availability;
  availabilty->setCurrentIndex(index);
  rows.show(FormRow::availability, true);
  fitPopUp(availabilty);
  relayout();
}

void EventViewControllerMac::OnCalendarsChanged() {
  const QString identifier = calendar->currentData(kCalendarIdentifierRole).toString();
  if (calendars)
    for (const calendarstore::CalendarPtr& each : *calendars)
      if (each->calendarIdentifier == identifier) {
        currentCalendar = each;
        break;
      }
  // Another calendar: its own colour and defaults.
  colorView->setCurrentColor(std::nullopt);
  // The order matters: these calls read currentCalendar, set above, and setDefaultAvailability
  // chooses from the menu that buildAvailabilityMenu has just refilled.
  applyCurrentCalendar();
  buildAvailabilityMenu();
  setDefaultAvailability();
  fieldChanged();
}

void EventViewControllerMac::OnAvailabilityChanged() {
  const QVariant value = availabilty->currentData(kAvailabilityRole);
  // An empty menu has no current data, and the availability then stays as it was instead of
  // turning into the value 0.
  if (value.isValid()) currentAvailability = Availability(value.toInt());
  fitPopUp(availabilty);
  fieldChanged();
}

void EventViewControllerMac::OnPrivacyChanged() {
  currentPrivacyLevel = privacy->isOn() ? 3 : 0;
  fieldChanged();
}

void EventViewControllerMac::OnColorChosen() {
  edited_ = true;
  updateSaveButton();
  applyCurrentCalendar();
}
