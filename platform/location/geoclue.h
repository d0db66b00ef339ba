#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/foundation/date.h"

namespace location {

struct Coordinate {
  double latitude = 0;
  double longitude = 0;
  bool operator==(const Coordinate&) const = default;
};

// The "no fix yet" coordinate: outside every valid range, as readers test it.
inline constexpr Coordinate kInvalidCoordinate{-180.0, -180.0};
bool isValid(const Coordinate& coordinate);

struct Location {
  Coordinate coordinate;
  double horizontalAccuracy = -1;  // metres; negative when unknown
  foundation::Date timestamp = 0;
};

// Numbering as the platform's location interface has it, since callers compare raw values.
enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// GeoClue's accuracy levels.
enum class Accuracy : uint { Country = 1, City = 4, Neighborhood = 5, Street = 6, Exact = 8 };

class LocationProvider;

// What the provider reports, always on the thread that owns the provider (the main thread).
class LocationProviderDelegate {
 public:
  virtual ~LocationProviderDelegate() = default;
  virtual void didChangeAuthorizationStatus(LocationProvider& provider, AuthorizationStatus status) = 0;
  virtual void didUpdateLocations(LocationProvider& provider, const QList<Location>& locations) = 0;
  virtual void didFailWithError(LocationProvider& provider, const QString& error) = 0;
};

// A GeoClue2 client over D-Bus. Every call is asynchronous, so the event loop never waits
// for the location service. The status is learnt by asking: until the first answer it is
// not determined; a refusal by GeoClue (or its agent), or no GeoClue on the bus, is a denial.
class LocationProvider : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kService = "org.freedesktop.GeoClue2";

  // `bus` is the system bus in the program, a private bus in tests; `desktopId` is the
  // program's desktop file name without ".desktop", which GeoClue's agent shows the user.
  explicit LocationProvider(QDBusConnection bus = QDBusConnection::systemBus(),
                            QString desktopId = QStringLiteral("quenby"), QObject* parent = nullptr);
  ~LocationProvider() override;

  AuthorizationStatus authorizationStatus() const { return status_; }
  void setDelegate(LocationProviderDelegate* delegate) { delegate_ = delegate; }
  LocationProviderDelegate* delegate() const { return delegate_; }
  void setDesiredAccuracy(Accuracy accuracy) { accuracy_ = accuracy; }
  Accuracy desiredAccuracy() const { return accuracy_; }

  // Starts a session unless one is starting or running; fixes arrive through the delegate.
  void startUpdatingLocation();
  void stopUpdatingLocation();
  bool isUpdating() const { return state_ != State::Idle; }

 private Q_SLOTS:
  void onLocationUpdated(const QDBusObjectPath& oldPath, const QDBusObjectPath& newPath);

 private:
  enum class State { Idle, Starting, Running };

  void setClientProperty(const QString& name, const QVariant& value, std::function<void()> next);
  void callClient(const QString& method, std::function<void()> onSuccess);
  void fail(const QDBusError& error);
  void setStatus(AuthorizationStatus status);
  void connectClientSignal(bool on);

  QDBusConnection bus_;
  QString desktopId_;
  QString clientPath_;
  Accuracy accuracy_ = Accuracy::Street;
  AuthorizationStatus status_ = AuthorizationStatus::NotDetermined;
  State state_ = State::Idle;
  quint64 session_ = 0;  // answers of an older session are dropped
  LocationProviderDelegate* delegate_ = nullptr;
};

}  // namespace location
