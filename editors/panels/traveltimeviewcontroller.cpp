/*
 * Asks for a start, shows how long the drive and the walk from it to the destination take, then
 * hands the chosen time to the delegate and closes the popover. A start comes from a picked
 * suggestion, the computer's position or a value set before the first show; these meet in
 * calculateTravelTimes, whose answers arrive by callback and are drawn by updateView. Two counters
 * decide whether a late answer still counts: startGeneration_ for times, lookupGeneration_ for
 * searches that would set a start. Set destination, arrival time and delegate before the first
 * show, because a preset start is computed at that moment.
 */
#include "editors/panels/traveltimeviewcontroller.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "controls/tinting.h"
#include "editors/panels/mapservices.h"
#include "editors/panels/panellook.h"
#include "model/durationtexts.h"
#include "model/theme.h"
#include "platform/foundation/localization.h"
#include "resources/resourcefiles.h"

namespace panels {
namespace {

// Leaves geoLocation unset for an invalid coordinate; coordinateOf turns that back into
// kInvalidCoordinate, so the invalid value itself is not stored.
calendarstore::StructuredLocation structuredLocation(const QString& title, maps::Coordinate coordinate) {
  calendarstore::StructuredLocation location;
  location.title = title;
  if (maps::isValid(coordinate))
    location.geoLocation = calendarstore::Coordinate{coordinate.latitude, coordinate.longitude};
  return location;
}

maps::Coordinate coordinateOf(const calendarstore::StructuredLocation& location) {
  if (!location.geoLocation) return maps::kInvalidCoordinate;
  return {location.geoLocation->latitude, location.geoLocation->longitude};
}

QProgressBar* busyBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedSize(60, 4);
  bar->hide();
  return bar;
}

}  // namespace

TravelTimeViewController::TravelTimeViewController(maps::MapService& service, QWidget* parent)
    : QWidget(parent), destinationArrivalTime(foundation::now() + 3600), service_(service) {
  applyPopoverLook(*this);
  auto* layout = new QGridLayout(this);
  location = new TextField(this);
  location->setPlaceholderText(foundation::tr("Start location"));
  location->setMinimumWidth(240);
  myLocationButton = new QPushButton(QString::fromUtf8("\u27A4"), this);
  myLocationButton->setToolTip(foundation::tr("Current location"));
  myLocationButton->setFixedWidth(30);
  layout->addWidget(location, 0, 0, 1, 2);
  layout->addWidget(myLocationButton, 0, 2);
  carButton = new QPushButton(this);
  walkButton = new QPushButton(this);
  // Our own artwork, as the toolbar's: no desktop's icon theme is sure to name these.
  const QColor ink = palette().color(QPalette::ButtonText);
  carButton->setIcon(QIcon(QPixmap::fromImage(tinted(resources::image("car"), ink))));
  walkButton->setIcon(QIcon(QPixmap::fromImage(tinted(resources::image("walk"), ink))));
  carButton->setToolTip(foundation::tr("Car"));
  walkButton->setToolTip(foundation::tr("Walking"));
  carSpinner = busyBar(this);
  walkSpinner = busyBar(this);
  auto* carLabel = new QLabel(foundation::tr("By car"), this);
  auto* walkLabel = new QLabel(foundation::tr("On foot"), this);
  for (QLabel* label : {carLabel, walkLabel}) label->setForegroundRole(QPalette::PlaceholderText);
  layout->addWidget(carLabel, 1, 0, Qt::AlignHCenter);
  layout->addWidget(walkLabel, 1, 1, 1, 2, Qt::AlignHCenter);
  layout->addWidget(carButton, 2, 0);
  layout->addWidget(walkButton, 2, 1, 1, 2);
  layout->addWidget(carSpinner, 3, 0, Qt::AlignHCenter);
  layout->addWidget(walkSpinner, 3, 1, 1, 2, Qt::AlignHCenter);
  auto* cancelButton = new QPushButton(foundation::tr("Cancel"), this);
  layout->addWidget(cancelButton, 4, 2);
  layout->setColumnStretch(0, 1);
  layout->setColumnStretch(1, 1);
  // The suggestions lie over the panel, under the field.
  eventLocationResults = new LocationsTableView(service, this);
  eventLocationResults->setFixedHeight(LocationsTableView::kRowHeight * 3 + 4);

  // Text set before viewDidLoad is not taken as typing; without the loaded_ test it would wipe a
  // preset start.
  connect(location, &QLineEdit::textChanged, this, [this] {
    if (loaded_) locationTextChanged();
  });
  connect(myLocationButton, &QPushButton::clicked, this, [this] { useCurrentLocation(); });
  connect(carButton, &QPushButton::clicked, this, [this] { chooseCar(); });
  connect(walkButton, &QPushButton::clicked, this, [this] { chooseWalking(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
}

void TravelTimeViewController::showEvent(QShowEvent* event) {
  viewDidLoad();
  QWidget::showEvent(event);
}

void TravelTimeViewController::viewDidLoad() {
  if (loaded_) return;
  loaded_ = true;
  QPalette palette = location->palette();
  const bool darkest = ThemeManager::shared().isDarkest();
  palette.setColor(QPalette::Text,
                   darkest ? QColor(Qt::white) : QColor::fromRgbF(1 / 3.0f, 1 / 3.0f, 1 / 3.0f));
  if (darkest) palette.setColor(QPalette::PlaceholderText, QColor(199, 199, 205));
  location->setPalette(palette);
  location->customdelegate = this;
  eventLocationResults->customdelegate = this;
  eventLocationResults->hide();
  // A start handed over in advance is computed at once, with its title as the field's text.
  if (currentStartLocation && !currentStartLocation->title.isEmpty()) {
    currentAddress = currentStartLocation->title;
    calculateTravelTimes();
  }
  updateView();
}

// Runs for the user's edits, since updateView blocks the field's signals when it writes text
// itself. An empty field drops the start and its times, blanks keep them, and other text drops
// them and searches.
void TravelTimeViewController::locationTextChanged() {
  const QString text = location->text();
  if (text.isEmpty()) {
    eventLocationResults->hide();
    eventLocationResults->search({}, {});
    // Both counters move, so neither a pending route nor a pending lookup can bring back a time or
    // a start after the field was cleared.
    ++startGeneration_;
    ++lookupGeneration_;
    currentStartLocation.reset();
    currentAddress.clear();
    carTravelTime = walkingTravelTime = -1;
    updateView();
    return;
  }
  if (text.trimmed().isEmpty()) {
    // Blanks name no other start: the list shows, empty, and the start and its times stay.
    showSuggestions();
    eventLocationResults->search({}, {});
    return;
  }
  // Another start: the answers for the one before are dropped, and the text stays as typed.
  ++startGeneration_;
  ++lookupGeneration_;
  currentStartLocation.reset();
  currentAddress = text;
  // The value is -1 rather than 0 because nothing is being computed while the user types, so the
  // spinners stay hidden.
  carTravelTime = walkingTravelTime = -1;
  updateView();
  showSuggestions();
  const maps::Coordinate here = Surroundings::shared().currentLocation();
  eventLocationResults->search(text.trimmed(), maps::regionAround(here, 500, 500));
}

void TravelTimeViewController::showSuggestions() {
  eventLocationResults->move(location->geometry().bottomLeft() + QPoint(0, 2));
  // The field's left margin is repeated on the right: with the field at x = 10 in a panel 300
  // wide, the list is 280 wide.
  eventLocationResults->resize(width() - 2 * location->x(), eventLocationResults->height());
  eventLocationResults->show();
  eventLocationResults->raise();
}

// An item with a coordinate becomes the start at once. An address without one is searched for
// first, and the start is set in the callback. An item with neither is ignored.
void TravelTimeViewController::locationsTableViewDidSelect(const maps::MapItem& item,
                                                           const std::optional<QString>& address) {
  const maps::Coordinate coordinate = item.placemark.coordinate;
  if (address && !maps::isValid(coordinate)) {
    // A contact's address: find where it is first. Its own coordinate is invalid, so the
    // search has no region.
    eventLocationResults->search({}, {});
    eventLocationResults->hide();
    // The number is captured with the request. Typing, another pick or a newer lookup raises the
    // counter, and the callback then finds a mismatch and changes nothing.
    const quint64 lookup = ++lookupGeneration_;
    const QString text = *address;
    QPointer self(this);
    service_.search(text, maps::regionAround(coordinate, 200, 200), [self, lookup, text](auto answer) {
      if (!self || lookup != self->lookupGeneration_ || !answer || answer->isEmpty()) return;
      self->currentAddress = text;
      self->startFrom(text, answer->first().placemark.coordinate);
    });
    return;
  }
  if (!maps::isValid(coordinate)) return;
  eventLocationResults->search({}, {});
  eventLocationResults->hide();
  currentStartLocation.reset();
  // With neither a name nor address lines, currentAddress keeps what was typed and becomes the
  // title.
  if (!item.name.isEmpty())
    currentAddress = address ? item.name + ", " + *address : item.name;
  else if (!item.placemark.formattedAddressLines.isEmpty())
    currentAddress = item.placemark.formattedAddressLines.join(", ");
  startFrom(currentAddress, coordinate);
}

// Every newly chosen start ends here. calculateTravelTimes comes before updateView because it sets
// both times to 0, which is what makes the spinners appear.
void TravelTimeViewController::startFrom(const QString& title, maps::Coordinate coordinate) {
  ++lookupGeneration_;  // a start chosen now is not replaced by an earlier search's
  currentStartLocation = structuredLocation(title, coordinate);
  calculateTravelTimes();
  updateView();
}

void TravelTimeViewController::useCurrentLocation() {
  const maps::Coordinate here = Surroundings::shared().currentLocation();
  if (!maps::isValid(here)) return;
  const quint64 lookup = ++lookupGeneration_;
  QPointer self(this);
  service_.reverseGeocode(here, [self, lookup, here](auto answer) {
    if (!self || lookup != self->lookupGeneration_ || !answer || answer->isEmpty()) return;
    const QStringList lines = answer->first().placemark.formattedAddressLines;
    if (lines.isEmpty()) return;
    self->eventLocationResults->search({}, {});
    self->eventLocationResults->hide();
    self->currentAddress = lines.join(", ");
    // The start keeps the measured position; the geocoder's answer supplies the title alone.
    self->startFrom(self->currentAddress, here);
  });
}

// Marks both times as pending, then sends one request per transport type. The answers fill in
// independently and redraw the view; callers refresh it themselves to show the pending state.
void TravelTimeViewController::calculateTravelTimes() {
  carTravelTime = walkingTravelTime = 0;
  const quint64 generation = ++startGeneration_;
  if (!currentStartLocation) return;
  const maps::Coordinate from = coordinateOf(*currentStartLocation);
  QPointer self(this);
  // The pair carries a pointer to the member to fill. It leads into this panel, so the callback
  // may use it only after the self test.
  for (auto [type, time] : {std::pair{maps::TransportType::Automobile, &carTravelTime},
                            std::pair{maps::TransportType::Walking, &walkingTravelTime}}) {
    service_.directions(from, destinationLocation, type, destinationArrivalTime,
                        [self, generation, time = time](std::expected<maps::Route, maps::Error> route) {
                          // An older start's answer: the newer start's computation runs.
                          if (!self || generation != self->startGeneration_) return;
                          *time = route ? std::floor(route->expectedTravelTime / 60) * 60 : -1;
                          // Times are cut to whole minutes: 754 seconds become 720. 45 seconds
                          // become 0, which updateView would read as still pending and keep the
                          // spinner running, hence -1.
                          if (*time <= 0 && route) *time = -1;  // under a minute is no usable time
                          self->updateView();
                        });
  }
}

// Draws the state held in the members. A time above 0 is shown on its button, 0 means pending and
// shows the spinner, and -1 shows neither.
void TravelTimeViewController::updateView() {
  {
    // Without the blocker, setText would run locationTextChanged, which drops the start being
    // shown. The comparison spares the cursor, which setText moves to the end.
    const QSignalBlocker blocker(location);
    if (location->text() != currentAddress) location->setText(currentAddress);
  }
  myLocationButton->setEnabled(maps::isValid(Surroundings::shared().currentLocation()));
  for (auto [button, spinner, time] : {std::tuple{carButton, carSpinner, carTravelTime},
                                       std::tuple{walkButton, walkSpinner, walkingTravelTime}}) {
    button->setText(time > 0 ? durationText(time, false) : QString());
    spinner->setVisible(time == 0);
  }
}

void TravelTimeViewController::chooseCar() {
  if (carTravelTime > 0) finish(currentStartLocation, QString("CAR"), carTravelTime);
}

void TravelTimeViewController::chooseWalking() {
  if (walkingTravelTime > 0) finish(currentStartLocation, QString("WALKING"), walkingTravelTime);
}

void TravelTimeViewController::cancel() { finish(std::nullopt, std::nullopt, 0); }

void TravelTimeViewController::finish(const std::optional<calendarstore::StructuredLocation>& start,
                                      const std::optional<QString>& routing, double time) {
  // The delegate hears first, while the popover is still open. popover is read after that call, so
  // the delegate must not delete this panel during it.
  if (delegate) delegate->travelTimeViewDidFinish(start, routing, time);
  if (popover) popover->close();
}

void TravelTimeViewController::textFieldDidReturn(TextField*) {
  if (eventLocationResults->isVisible()) eventLocationResults->confirmSelection();
}

bool TravelTimeViewController::textFieldArrowKey(TextField*, int key) {
  if (!eventLocationResults->isVisible()) return false;
  eventLocationResults->moveSelection(key);
  return true;
}

}  // namespace panels
