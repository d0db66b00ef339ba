#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "controls/textfield.h"
#include "editors/panels/locationstableview.h"
#include "platform/calendarstore/model.h"
#include "platform/foundation/date.h"

class QProgressBar;
class QPushButton;

namespace panels {

class TravelTimeViewControllerDelegate {
 public:
  virtual ~TravelTimeViewControllerDelegate() = default;
  virtual void travelTimeViewDidFinish(const std::optional<calendarstore::StructuredLocation>& startLocation,
                                       const std::optional<QString>& routing, double travelTime) = 0;
};

// The travel-time panel: a start location (typed with suggestions, or the computer's own
// position) and the driving and walking times from it to the event, arriving at its start.
class TravelTimeViewController : public QWidget, public TextFieldDelegate, public LocationsTableViewDelegate {
  Q_OBJECT

 public:
  explicit TravelTimeViewController(maps::MapService& service, QWidget* parent = nullptr);

  TravelTimeViewControllerDelegate* delegate = nullptr;
  TextField* location;
  QPushButton* myLocationButton;
  LocationsTableView* eventLocationResults;
  QPushButton* carButton;
  QProgressBar* carSpinner;
  QPushButton* walkButton;
  QProgressBar* walkSpinner;
  QPointer<QWidget> popover;
  maps::Coordinate destinationLocation = maps::kInvalidCoordinate;
  foundation::Date destinationArrivalTime;
  std::optional<calendarstore::StructuredLocation> currentStartLocation;
  double currentTravelTime = 0;
  QString currentRouting;
  QString currentAddress;
  double carTravelTime = -1;
  double walkingTravelTime = -1;

  void viewDidLoad();
  void locationTextChanged();
  void locationsTableViewDidSelect(const maps::MapItem& item, const std::optional<QString>& address) override;
  void useCurrentLocation();
  void chooseCar();
  void chooseWalking();
  void cancel();
  void calculateTravelTimes();
  void updateView();

  void textFieldEditingChanged(TextField*, bool) override {}
  void textFieldDidReturn(TextField* field) override;
  bool textFieldArrowKey(TextField* field, int key) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void startFrom(const QString& title, maps::Coordinate coordinate);
  // The suggestions under the field.
  void showSuggestions();
  void finish(const std::optional<calendarstore::StructuredLocation>& start,
              const std::optional<QString>& routing, double time);

  maps::MapService& service_;
  bool loaded_ = false;
  // Every computation of the times counts up; answers that belong to an older one are
  // dropped. Only a computation drops another, so a pending one always ends or is replaced.
  quint64 startGeneration_ = 0;
  // Every search for a start (a contact's address, the computer's position) counts up: only
  // the newest may set the start.
  quint64 lookupGeneration_ = 0;
};

}  // namespace panels
