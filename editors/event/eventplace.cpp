// The event page's place, link and attachment rows: the shared rows of the editor pages, and
// what the event page adds to them (its time zone, its toolbar, the popover's behaviour).
#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/appdelegate.h"
#include "editors/event/eventviewcontroller.h"
#include "editors/panels/mapservices.h"
#include "editors/panels/timezoneviewcontroller.h"
#include "platform/foundation/calendar.h"
#include "popover/mapslinks.h"

namespace {

// Hands the page a relayout when the suggestions under the place come or go.
class ShownWatcher : public QObject {
 public:
  ShownWatcher(QObject* parent, std::function<void()> changed)
      : QObject(parent), changed_(std::move(changed)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) changed_();
    return false;
  }

 private:
  std::function<void()> changed_;
};

ColoredView* rowHolder(QWidget* row, QWidget* parent) {
  auto* holder = new ColoredView(parent);
  auto* column = new QVBoxLayout(holder);
  // With the rows' own 8 points, the texts line up with the other rows' labels.
  column->setContentsMargins(6, 0, 8, 0);
  column->setSpacing(0);
  row->setParent(holder);
  column->addWidget(row);
  return holder;
}

}  // namespace

void EventViewControllerMac::makePlaceRows() {
  locationRow = new panels::LocationRow(panels::sharedMapService());
  locationRow->delegate = this;
  locationView = rowHolder(locationRow, form);
  location = locationRow->location;
  openMap = locationRow->openMap;
  locationRow->eventLocationResults->installEventFilter(
      new ShownWatcher(this, [this] { locationRowMapShown(locationRow->mapShown()); }));

  linkRow = new panels::LinkRow;
  linkRow->willOpen = [this] { leavingForApplication(); };
  urlView = rowHolder(linkRow, form);
  url = linkRow->url;
  openURL = linkRow->openURL;

  attachmentsRow = new panels::AttachmentsRow;
  attachmentsRow->nameLength = 15;
  attachmentsRow->delegate = this;
  attachmentsView = rowHolder(attachmentsRow, form);
}

void EventViewControllerMac::leavingForApplication() {
  if (AppDelegate* app = AppDelegate::shared()) app->setLastApp(std::nullopt);
  closePopover_ = true;
}

// The page's own copy of the place's coordinate, which the travel time reads. Another place is
// another way there: the travel time goes.
void EventViewControllerMac::syncLocation() {
  const maps::Coordinate place = locationRow->currentLocation();
  std::optional<calendarstore::Coordinate> now;
  if (maps::isValid(place)) now = calendarstore::Coordinate{place.latitude, place.longitude};
  if (now == currentLocation) return;
  currentLocation = now;
  currentTravelTime = 0;
  currentStartLocation.reset();
  currentRouting.reset();
  updateTravelTimeLocationItem();
  resetTravelTimePopup();
}

// Location ----------------------------------------------------------------------------------

void EventViewControllerMac::locationRowDidChange(bool collapseToolbar) {
  syncLocation();
  if (collapseToolbar || loaded_) showToolbar(false, false, false);
  edited_ = true;
  updateSaveButton();
}

void EventViewControllerMac::locationRowMapShown(bool shown) {
  syncLocation();
  int extra = shown ? mapDefaultHeight : 0;
  if (!locationRow->eventLocationResults->isHidden()) extra += locationRow->eventLocationResults->height();
  rows.mapHeight = extra;
  rows.show(FormRow::map, extra > 0);
  relayout();
}

void EventViewControllerMac::locationRowOpenInMaps() { OnOpenMaps(); }

void EventViewControllerMac::OnOpenMaps() {
  const maps::Coordinate at = locationRow->currentLocation();
  if (!maps::isValid(at)) return;
  popover::openPlace(
      {location->text(), calendarstore::Coordinate{at.latitude, at.longitude}, theTitle->text()},
      [this] { leavingForApplication(); });
}

void EventViewControllerMac::OnOpenURL() { linkRow->OnOpenURL(); }

void EventViewControllerMac::locationRowFoundTimeZone(const QString& zone) {
  applyPlaceTimeZone(QTimeZone(zone.toUtf8()));
}

// A place never moves an event that already keeps a zone: the user chose that zone, and the
// times would shift without a word. A floating event takes the place's zone, and the row says so.
void EventViewControllerMac::applyPlaceTimeZone(const QTimeZone& zone) {
  if (!zone.isValid() || currentTimeZone || allDay->isOn() || readOnly) return;
  currentTimeZone = zone;
  showTimeZone();
}

void EventViewControllerMac::showTimeZone() {
  const QTimeZone user = foundation::Calendar::current().timeZone();
  if (!currentTimeZone) {
    timeZone->setCurrentIndex(1);
    timeZone->setCustomTitle(std::nullopt);
  } else if (*currentTimeZone == user) {
    timeZone->setCurrentIndex(0);
    timeZone->setCustomTitle(std::nullopt);
  } else {
    timeZone->setCurrentIndex(3);
    timeZone->setCustomTitle(panels::genericZoneName(QString::fromUtf8(currentTimeZone->id())));
    rows.show(FormRow::timeZone, wallClockZone().has_value());
  }
  fitPopUp(timeZone);
  relayout();
}

// Attachments -------------------------------------------------------------------------------

void EventViewControllerMac::attachmentsRowDidChange() { fieldChanged(); }

void EventViewControllerMac::attachmentsRowWillOpenApplication() { leavingForApplication(); }

void EventViewControllerMac::attachmentsRowPanelShown(bool shown) {
  auto* popover = qobject_cast<ui::PopoverWindow*>(window());
  if (!popover) return;
  if (shown) {
    behaviorBeforePanel_ = popover->behavior();
    popover->setBehavior(ui::PopoverWindow::Behavior::ApplicationDefined);
  } else if (behaviorBeforePanel_) {
    popover->setBehavior(*behaviorBeforePanel_);
    behaviorBeforePanel_.reset();
  }
}

void EventViewControllerMac::modalViewDidReceiveFiles(const QList<QUrl>& files) {
  if (readOnly) return;
  attachmentsRow->appendDropped(files);
  fieldChanged();
  activateWindow();
}
