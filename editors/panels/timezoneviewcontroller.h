#pragma once

#include <QTimeZone>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace panels {

// "America/New_York" ↔ "New York / America": city first, blanks for underscores.
QString displayName(const QString& identifier);
QString identifierFromDisplayName(const QString& displayName);
// The zone's long generic name in the user's locale ("Eastern Time"); empty when unknown.
QString genericZoneName(const QString& identifier);

class TimeZoneViewDelegate {
 public:
  virtual ~TimeZoneViewDelegate() = default;
  // The chosen zone on OK, nothing on Cancel. The opener closes the pop-over.
  virtual void timeZoneViewDidFinish(std::optional<QTimeZone> zone) = 0;
};

// The time-zone panel: every zone the system knows, by display name, with the localized
// name of the zone being chosen below.
class TimeZoneViewControllerMac : public QWidget {
  Q_OBJECT

 public:
  explicit TimeZoneViewControllerMac(QWidget* parent = nullptr);

  TimeZoneViewDelegate* delegate = nullptr;
  std::optional<QTimeZone> currentTimeZone;

  QComboBox* popUpButton;
  QLabel* timeZone;
  QPushButton *okButton, *cancelButton;

  void viewDidLoad();
  void controlTextDidChange();
  void comboBoxSelectionDidChange();
  void OnOk();
  void OnCancel();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void updateName(const QString& identifier);
  bool loaded_ = false;
};

}  // namespace panels
