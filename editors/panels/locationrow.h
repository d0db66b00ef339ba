#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "controls/textfield.h"
#include "editors/panels/locationstableview.h"
#include "editors/panels/mapview.h"
#include "platform/maps/mapservice.h"

class QProgressBar;
class QPushButton;

namespace panels {

class LocationRowDelegate {
 public:
  virtual ~LocationRowDelegate() = default;
  // The user changed the place (the text, a suggestion, a search's pin), or picked one on the map,
  // which also collapses the owner's toolbar.
  virtual void locationRowDidChange(bool collapseToolbar) = 0;
  // The map box was shown or hidden.
  virtual void locationRowMapShown(bool shown) = 0;
  // The open button: the owner hands the place to the user's map service.
  virtual void locationRowOpenInMaps() = 0;
  // The place now shown lies in this zone (an IANA name), as the map service tells it.
  virtual void locationRowFoundTimeZone(const QString& zone) { Q_UNUSED(zone); }
};

// The place of an item, as the editor pages edit it: the text field with the suggestions under
// it, the small map with its pin and spinner, and the open-in-maps button. It keeps the
// coordinate of its text (invalid: none) and never writes anything.
class LocationRow : public QWidget,
                    public TextFieldDelegate,
                    public LocationsTableViewDelegate,
                    public MapViewDelegate {
  Q_OBJECT

 public:
  static constexpr int kOpenButtonWidth = 80;
  static constexpr int kMapHeight = 150;
  static constexpr int kRegionMetres = 200;

  explicit LocationRow(maps::MapService& service, QWidget* parent = nullptr);
  ~LocationRow() override;

  LocationRowDelegate* delegate = nullptr;  // not owned

  TextField* location;
  QPushButton* openMap;
  LocationsTableView* eventLocationResults;
  QWidget* mapView;  // the map box: the map and its spinner
  MapView* map;
  QProgressBar* mapSpinner;

  maps::Coordinate currentLocation() const { return currentLocation_; }
  void setCurrentLocation(maps::Coordinate coordinate) { currentLocation_ = coordinate; }
  bool mapShown() const { return mapShown_; }
  bool isSearching() const { return search_.has_value() || geocoding_.has_value(); }

  // An item's place with its coordinate: the text, the pin and the open button.
  void showPlace(const QString& text, maps::Coordinate coordinate);
  // No place: text, pin, map and open button go.
  void clearPlace();
  void showMap(bool shown);
  // A pin at a valid coordinate; otherwise a search for the text, whose nearest answer gets
  // the pin; with neither, the map centres on the computer.
  void showLocation(const QString& text, maps::Coordinate coordinate);
  void showOpenButton(bool shown);
  // Lists whose store keeps no place: the field is disabled, and what it holds is kept.
  void setSupported(bool supported, const QString& placeholder);

  // The field's own edits, and its focus.
  void textChanged();
  // TextFieldDelegate
  void textFieldEditingChanged(TextField* field, bool editing) override;
  void textFieldDidReturn(TextField* field) override;
  bool textFieldArrowKey(TextField* field, int key) override;
  // LocationsTableViewDelegate
  void locationsTableViewDidSelect(const maps::MapItem& item, const std::optional<QString>& address) override;
  // MapViewDelegate
  void mapViewDidPick(double latitude, double longitude) override;

  // The text a chosen place gives the field.
  static QString placeText(const maps::MapItem& item, const std::optional<QString>& address,
                           const QString& unchanged);

 private:
  void hideSuggestions();
  void updateSpinner();
  void showPin(maps::Coordinate coordinate);
  void changed(bool collapseToolbar);
  void foundTimeZone(const maps::Placemark& placemark);

  maps::MapService& service_;
  maps::Coordinate currentLocation_ = maps::kInvalidCoordinate;
  bool mapShown_ = false;
  std::optional<maps::MapService::Ticket> search_;
  std::optional<maps::MapService::Ticket> geocoding_;
};

}  // namespace panels
