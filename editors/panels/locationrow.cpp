/*
 * Edits the place of an item as a text field with a suggestion list and a map below it. Typing,
 * choosing a suggestion and picking a point on the map all end in the same state: the field's text
 * and currentLocation_, which is invalid while no point is known for the text. Searches and
 * reverse geocoding answer later through callbacks, which update that state and tell the delegate.
 * The delegate may be null.
 */
#include "editors/panels/locationrow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "editors/panels/mapservices.h"
#include "model/colorhelpers.h"
#include "platform/foundation/localization.h"

namespace panels {

namespace {

// True for an empty text as well, so the caller tests for that separately.
bool isDigitsOnly(const QString& text) {
  for (const QChar c : text)
    if (!c.isDigit()) return false;
  return true;
}

}  // namespace

// The map and the spinner are created as children of mapView, so the class has to declare mapView
// ahead of them: members are initialised in the order of declaration.
LocationRow::LocationRow(maps::MapService& service, QWidget* parent)
    : QWidget(parent),
      location(new TextField(this)),
      openMap(new QPushButton(this)),
      eventLocationResults(new LocationsTableView(service, this)),
      mapView(new QWidget(this)),
      map(new MapView(&service, mapView)),
      mapSpinner(new QProgressBar(mapView)),
      service_(service) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* line = new QHBoxLayout;
  line->setContentsMargins(8, 0, 8, 0);
  line->setSpacing(8);
  location->setFrame(false);
  location->setPlaceholderText(foundation::tr("Location"));
  location->setFixedHeight(32);
  location->customdelegate = this;
  line->addWidget(location, 1);
  openMap->setText(foundation::tr("Maps"));
  openMap->setFlat(true);
  openMap->setFixedWidth(kOpenButtonWidth);
  line->addWidget(openMap);
  column->addLayout(line);
  eventLocationResults->customdelegate = this;
  eventLocationResults->setFixedHeight(3 * LocationsTableView::kRowHeight + 3);
  column->addWidget(eventLocationResults);
  auto* box = new QVBoxLayout(mapView);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  // An empty range makes the bar a busy indicator with no percentage.
  mapSpinner->setRange(0, 0);
  mapSpinner->setFixedHeight(3);
  mapSpinner->setTextVisible(false);
  mapSpinner->hide();
  box->addWidget(mapSpinner);
  box->addWidget(map, 1);
  map->customdelegate = this;
  mapView->setFixedHeight(kMapHeight);
  mapView->hide();
  column->addWidget(mapView);
  openMap->hide();
  // textEdited, unlike textChanged, is not emitted for setText, so it marks the user's typing.
  connect(location, &QLineEdit::textEdited, this, [this] { textChanged(); });
  connect(openMap, &QPushButton::clicked, this, [this] {
    if (delegate && maps::isValid(currentLocation_)) delegate->locationRowOpenInMaps();
  });
}

// Requests still running are cancelled through the service, which therefore has to outlive the
// row.
LocationRow::~LocationRow() {
  if (search_) service_.cancel(*search_);
  if (geocoding_) service_.cancel(*geocoding_);
}

void LocationRow::showPlace(const QString& text, maps::Coordinate coordinate) {
  location->showText(text);
  // The coordinate first: the owner reads it when it hears of the map.
  currentLocation_ = coordinate;
  showMap(true);
  // With a valid coordinate this only sets the pin; with an invalid one the text is searched for
  // instead.
  showLocation(text, coordinate);
  showOpenButton(true);
}

void LocationRow::clearPlace() {
  currentLocation_ = maps::kInvalidCoordinate;
  map->removeAllAnnotations();
  showMap(false);
  mapSpinner->hide();
  location->clear();
  showOpenButton(false);
}

void LocationRow::showMap(bool shown) {
  // isHidden tells whether the widget itself was hidden, whatever its parents do, so the test also
  // holds before the page is on screen. The delegate hears of the map only when something changes.
  if (mapShown_ == shown && mapView->isHidden() == !shown) return;
  mapShown_ = shown;
  mapView->setVisible(shown);
  if (delegate) delegate->locationRowMapShown(shown);
}

void LocationRow::showOpenButton(bool shown) {
  openMap->setText(foundation::tr("Maps"));
  // A disabled field keeps the button hidden even when a caller asks for it.
  openMap->setVisible(shown && location->isEnabled());
}

void LocationRow::showPin(maps::Coordinate coordinate) {
  map->removeAllAnnotations();
  map->addAnnotation(coordinate);
  map->setRegion(maps::regionAround(coordinate, kRegionMetres, kRegionMetres));
}

// Three cases: a valid coordinate is pinned at once; an empty text only centres the map on the
// computer, if its position is known; any other text starts a search, whose answer moves the pin
// later.
void LocationRow::showLocation(const QString& text, maps::Coordinate coordinate) {
  map->removeAllAnnotations();
  const maps::Coordinate computer = Surroundings::shared().currentLocation();
  if (maps::isValid(coordinate)) return showPin(coordinate);
  if (text.isEmpty()) {
    if (maps::isValid(computer)) map->setRegion(maps::regionAround(computer, kRegionMetres, kRegionMetres));
    return;
  }
  // The coordinate stays invalid until the answer brings one, and also afterwards when nothing is
  // found.
  currentLocation_ = maps::kInvalidCoordinate;
  if (search_) service_.cancel(*search_);
  QPointer<LocationRow> self(this);
  search_ = service_.search(text, map->region(), [self, computer](auto answer) {
    if (!self) return;
    self->search_.reset();
    if (answer && !answer->isEmpty()) {
      const maps::MapItem* chosen = nullptr;
      // With the computer's position known the nearest result wins: distances of 900, 300 and 500
      // choose the second, and a tie keeps the earlier one. Without it the first result is taken,
      // and the check after the loop drops it if it has no valid coordinate.
      double nearest = 0;
      for (const maps::MapItem& item : *answer) {
        if (!maps::isValid(computer)) {
          chosen = &item;
          break;
        }
        if (!maps::isValid(item.placemark.coordinate)) continue;
        const double d = maps::distance(item.placemark.coordinate, computer);
        if (!chosen || d < nearest) {
          chosen = &item;
          nearest = d;
        }
      }
      if (chosen && maps::isValid(chosen->placemark.coordinate)) {
        self->currentLocation_ = chosen->placemark.coordinate;
        self->showPin(chosen->placemark.coordinate);
        self->foundTimeZone(chosen->placemark);
        // The caller returned long ago, so the delegate is told again now that the coordinate is
        // known.
        self->changed(false);
      }
    }
    self->updateSpinner();
  });
  updateSpinner();
}

void LocationRow::setSupported(bool supported, const QString& placeholder) {
  location->setPlaceholderText(placeholder);
  const bool was = location->isEnabled();
  location->setEnabled(supported);
  // Disabling hides the map but keeps currentLocation_, which lets a later enabling bring the map
  // and the button back. That happens only on the step from disabled to enabled.
  if (!supported) {
    hideSuggestions();
    showMap(false);
    openMap->hide();
  } else if (!was && maps::isValid(currentLocation_)) {
    showMap(true);
    showOpenButton(true);
  }
}

void LocationRow::textChanged() {
  const QString text = location->text();
  // A typed text is a new place: the coordinate of the one chosen before is not its.
  currentLocation_ = maps::kInvalidCoordinate;
  map->removeAllAnnotations();
  // "12" closes the list and the map, while "12 Main Street" is searched for near the region the
  // map shows.
  if (!text.isEmpty() && !isDigitsOnly(text)) {
    eventLocationResults->show();
    eventLocationResults->search(text, map->region());
  } else {
    hideSuggestions();
    showMap(false);
  }
  openMap->hide();
  changed(false);
}

void LocationRow::textFieldEditingChanged(TextField*, bool editing) {
  if (editing) {
    const maps::Coordinate computer = Surroundings::shared().currentLocation();
    if (!mapShown_ && maps::isValid(computer) && location->isEnabled()) {
      showMap(true);
      QPointer<LocationRow> self(this);
      // The position is read afresh when the timer fires. Passing the row as context drops the
      // timer if the row is destroyed first.
      QTimer::singleShot(1000, this, [self] {
        const maps::Coordinate now = Surroundings::shared().currentLocation();
        if (self && maps::isValid(now))
          self->map->setRegion(maps::regionAround(now, kRegionMetres, kRegionMetres));
      });
    }
    openMap->hide();
    return;
  }
  // A press on a suggestion takes the focus; the list stays for its click to choose.
  if (eventLocationResults->isAncestorOf(QApplication::focusWidget())) return;
  hideSuggestions();
  // Text that was typed without choosing a place stays in the field, but has no map or button.
  if (!maps::isValid(currentLocation_)) {
    map->removeAllAnnotations();
    showMap(false);
    openMap->hide();
  } else {
    showOpenButton(true);
  }
}

void LocationRow::textFieldDidReturn(TextField*) {
  if (eventLocationResults->isVisible()) eventLocationResults->confirmSelection();
}

// Returns whether the list took the key; while it is hidden the field is told that the key was not
// used.
bool LocationRow::textFieldArrowKey(TextField*, int key) {
  if (!eventLocationResults->isVisible()) return false;
  eventLocationResults->moveSelection(key);
  return true;
}

// The name "Cafe" with the address "Main Street 1" gives "Cafe, Main Street 1", while the address
// "Cafe, Main Street 1" already contains the name and is used alone. Without a name the
// placemark's own address lines are taken, and if they are empty the text passed as unchanged.
QString LocationRow::placeText(const maps::MapItem& item, const std::optional<QString>& address,
                               const QString& unchanged) {
  const QString& name = item.name;
  if (!name.isEmpty() && address) return address->contains(name) ? *address : name + ", " + *address;
  if (!name.isEmpty()) return name;
  const QString lines = maps::addressText(item.placemark);
  return lines.isEmpty() ? unchanged : lines;
}

void LocationRow::locationsTableViewDidSelect(const maps::MapItem& item,
                                              const std::optional<QString>& address) {
  const maps::Coordinate c = item.placemark.coordinate;
  if (address && !maps::isValid(c)) {
    // A contact's address: searched by its text.
    hideSuggestions();
    location->showText(*address);
    showMap(true);
    showLocation(*address, maps::kInvalidCoordinate);
    changed(false);
    return;
  }
  // A result with neither an address nor a valid coordinate is ignored, and the list stays open.
  if (!maps::isValid(c)) return;
  currentLocation_ = c;
  location->showText(placeText(item, address, location->text()));
  hideSuggestions();
  showMap(true);
  // The text can be empty because a valid coordinate goes straight to the pin without a search.
  showLocation(QString(), c);
  showOpenButton(true);
  foundTimeZone(item.placemark);
  changed(false);
}

// A new pick replaces a lookup still running. The delegate hears of the pick at once, but the row
// takes the picked coordinate only with the answer, even when no address was found, and then
// notifies the delegate through locationRowMapShown.
void LocationRow::mapViewDidPick(double latitude, double longitude) {
  const maps::Coordinate picked{latitude, longitude};
  if (geocoding_) service_.cancel(*geocoding_);
  QPointer<LocationRow> self(this);
  geocoding_ = service_.reverseGeocode(picked, [self, picked](auto answer) {
    if (!self) return;
    self->geocoding_.reset();
    // Nothing found (open water, offline): the field keeps what the user had.
    const QString found =
        answer && !answer->isEmpty() ? maps::addressText(answer->first().placemark) : QString();
    if (!found.isEmpty()) self->location->showText(found);
    self->currentLocation_ = picked;
    if (answer && !answer->isEmpty()) self->foundTimeZone(answer->first().placemark);
    if (self->delegate) self->delegate->locationRowMapShown(self->mapShown_);
    self->updateSpinner();
  });
  updateSpinner();
  changed(true);
}

void LocationRow::hideSuggestions() {
  eventLocationResults->search(QString(), map->region());
  eventLocationResults->hide();
}

void LocationRow::updateSpinner() { mapSpinner->setVisible(isSearching()); }

// A placemark without a time zone is not reported, so the delegate never receives an empty one.
void LocationRow::foundTimeZone(const maps::Placemark& placemark) {
  if (delegate && !placemark.timeZone.isEmpty()) delegate->locationRowFoundTimeZone(placemark.timeZone);
}

void LocationRow::changed(bool collapseToolbar) {
  if (delegate) delegate->locationRowDidChange(collapseToolbar);
}

}  // namespace panels
