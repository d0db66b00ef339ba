/*
 * Turns GeoClue2's D-Bus interface into delegate callbacks. startUpdatingLocation() runs a chain
 * in which each call waits for the reply before it: GetClient, the DesktopId and accuracy
 * properties, then Start. After that, LocationUpdated signals name location objects, whose
 * properties onLocationUpdated() reads and passes on as fixes. Reply handlers compare the session
 * number they captured with session_, which starting, stopping and failing all raise, so a late
 * answer has no effect. An error within the chain goes to fail(), which returns the provider to
 * Idle.
 */
#include "platform/location/geoclue.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <cmath>

namespace location {

namespace {

Q_LOGGING_CATEGORY(lcLocation, "quenby.location")

const QString kManagerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString kManagerInterface = QStringLiteral("org.freedesktop.GeoClue2.Manager");
const QString kClientInterface = QStringLiteral("org.freedesktop.GeoClue2.Client");
const QString kLocationInterface = QStringLiteral("org.freedesktop.GeoClue2.Location");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Errors that mean "no location for this program": GeoClue or its agent said no,
// or there is no GeoClue to ask.
bool isDenial(const QDBusError& error) {
  // Other errors, such as a timeout, still reach the delegate through fail() but leave the
  // authorization status as it was.
  switch (error.type()) {
    case QDBusError::AccessDenied:
    case QDBusError::ServiceUnknown:
    case QDBusError::Disconnected:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
      return true;
    default:
      // QDBusError has no type for this error, so it is recognised by name.
      return error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
  }
}

// Reads a structure of seconds and microseconds: 12 and 500000 give 12.5. A value that is not a
// D-Bus structure, such as a missing property, gives 0.
foundation::Date timestampFrom(const QVariant& value) {
  if (!value.canConvert<QDBusArgument>()) return 0;
  const QDBusArgument argument = value.value<QDBusArgument>();
  quint64 seconds = 0;
  quint64 microseconds = 0;
  argument.beginStructure();
  argument >> seconds >> microseconds;
  argument.endStructure();
  return double(seconds) + double(microseconds) / 1e6;
}

// Runs `handler` with the reply of `call` on the caller's thread, unless `owner` is gone.
template <typename Handler>
void whenAnswered(QObject* owner, const QDBusPendingCall& call, Handler handler) {
  // As a child of the owner the watcher dies with it, and the handler then never runs.
  auto* watcher = new QDBusPendingCallWatcher(call, owner);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner, [watcher, handler]() {
    // The watcher is emitting the signal at this moment, so it must not be deleted directly.
    watcher->deleteLater();
    handler(QDBusMessage(watcher->reply()));
  });
}

}  // namespace

// The limits themselves are valid: latitude 90 with longitude -180 passes, latitude 90.1 does not.
// NaN and infinity are refused.
bool isValid(const Coordinate& c) {
  return std::isfinite(c.latitude) && std::isfinite(c.longitude) && c.latitude >= -90 && c.latitude <= 90 &&
         c.longitude >= -180 && c.longitude <= 180 && c != kInvalidCoordinate;
}

LocationProvider::LocationProvider(QDBusConnection bus, QString desktopId, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), desktopId_(std::move(desktopId)) {}

// The shared provider goes at exit, when telling GeoClue is no longer possible or needed:
// it drops a client when its connection closes.
LocationProvider::~LocationProvider() {
  // Without an application object no Stop is sent.
  if (state_ != State::Idle && QCoreApplication::instance()) stopUpdatingLocation();
}

void LocationProvider::startUpdatingLocation() {
  // A second call while starting or running changes nothing; after a stop or a failure it begins a
  // new session.
  if (state_ != State::Idle) return;
  state_ = State::Starting;
  const quint64 session = ++session_;
  const QDBusMessage getClient =
      QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface, QStringLiteral("GetClient"));
  whenAnswered(this, bus_.asyncCall(getClient), [this, session](const QDBusMessage& reply) {
    if (session != session_) return;
    if (reply.type() == QDBusMessage::ErrorMessage) return fail(QDBusError(reply));
    // value(0) on an empty argument list gives an invalid variant, so a reply without arguments
    // ends in the empty-path failure below.
    const QDBusObjectPath path = reply.arguments().value(0).value<QDBusObjectPath>();
    if (path.path().isEmpty())
      return fail(QDBusError(QDBusError::InvalidSignature, "GetClient gave no client"));
    // Kept after a stop or failure, until the next GetClient answer replaces it.
    clientPath_ = path.path();
    // The agent shows this id to the user, so it goes first; the signal is wired before Start
    // so that the first fix cannot slip past.
    setClientProperty(QStringLiteral("DesktopId"), desktopId_, [this, session]() {
      // The accuracy is read when this step runs, so a setDesiredAccuracy() call made later counts
      // from the next start. The property is an unsigned integer on the bus, hence the cast.
      setClientProperty(QStringLiteral("RequestedAccuracyLevel"), uint(accuracy_), [this, session]() {
        connectClientSignal(true);
        callClient(QStringLiteral("Start"), [this, session]() {
          if (session != session_) return;
          // Set before the delegate is told, so that a stop called from its callback is not
          // overwritten with Running.
          state_ = State::Running;
          setStatus(AuthorizationStatus::Authorized);
        });
      });
    });
  });
}

void LocationProvider::stopUpdatingLocation() {
  if (state_ == State::Idle) return;
  // Replies still under way now carry an old number and are dropped, including those of a
  // half-finished start.
  ++session_;
  state_ = State::Idle;
  connectClientSignal(false);
  // Empty when the first GetClient has not been answered yet; there is no client to stop then.
  if (!clientPath_.isEmpty()) {
    bus_.asyncCall(
        QDBusMessage::createMethodCall(kService, clientPath_, kClientInterface, QStringLiteral("Stop")));
  }
}

// Runs `next` only if the property was set and the session is still the same; an error ends the
// whole start through fail().
void LocationProvider::setClientProperty(const QString& name, const QVariant& value,
                                         std::function<void()> next) {
  QDBusMessage set =
      QDBusMessage::createMethodCall(kService, clientPath_, kPropertiesInterface, QStringLiteral("Set"));
  // Properties.Set expects its value as a D-Bus variant; without the QDBusVariant wrapper it would
  // go out as a bare string or integer and the signature would not match.
  set << kClientInterface << name << QVariant::fromValue(QDBusVariant(value));
  const quint64 session = session_;
  whenAnswered(this, bus_.asyncCall(set), [this, session, next](const QDBusMessage& reply) {
    if (session != session_) return;
    if (reply.type() == QDBusMessage::ErrorMessage) return fail(QDBusError(reply));
    next();
  });
}

// The counterpart of setClientProperty() for client methods without arguments, with the same
// session check and error path.
void LocationProvider::callClient(const QString& method, std::function<void()> onSuccess) {
  const quint64 session = session_;
  const QDBusMessage call = QDBusMessage::createMethodCall(kService, clientPath_, kClientInterface, method);
  whenAnswered(this, bus_.asyncCall(call), [this, session, onSuccess](const QDBusMessage& reply) {
    if (session != session_) return;
    if (reply.type() == QDBusMessage::ErrorMessage) return fail(QDBusError(reply));
    onSuccess();
  });
}

void LocationProvider::onLocationUpdated(const QDBusObjectPath&, const QDBusObjectPath& newPath) {
  // The path "/" is how GeoClue says that there is no location, so there is nothing to read.
  if (state_ == State::Idle || newPath.path().isEmpty() || newPath.path() == QLatin1String("/")) return;
  QDBusMessage getAll = QDBusMessage::createMethodCall(kService, newPath.path(), kPropertiesInterface,
                                                       QStringLiteral("GetAll"));
  getAll << kLocationInterface;
  const quint64 session = session_;
  whenAnswered(this, bus_.asyncCall(getAll), [this, session](const QDBusMessage& reply) {
    if (session != session_ || state_ == State::Idle) return;
    if (reply.type() == QDBusMessage::ErrorMessage) {
      qCWarning(lcLocation) << "reading the location failed:" << QDBusError(reply).message();
      // One unreadable fix does not end the session, so this reports the error without going
      // through fail().
      if (delegate_) delegate_->didFailWithError(*this, QDBusError(reply).message());
      return;
    }
    const QVariantMap values = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    // A missing latitude or longitude becomes 1000, which isValid() refuses; a default of 0 would
    // pass as a real place.
    Location fix;
    fix.coordinate = {values.value(QStringLiteral("Latitude"), 1000.0).toDouble(),
                      values.value(QStringLiteral("Longitude"), 1000.0).toDouble()};
    fix.horizontalAccuracy = values.value(QStringLiteral("Accuracy"), -1.0).toDouble();
    fix.timestamp = timestampFrom(values.value(QStringLiteral("Timestamp")));
    if (!isValid(fix.coordinate)) {
      qCWarning(lcLocation) << "the location service sent an impossible coordinate" << fix.coordinate.latitude
                            << fix.coordinate.longitude;
      // An impossible coordinate is only logged: the delegate hears nothing and the next update is
      // awaited.
      return;
    }
    if (delegate_) delegate_->didUpdateLocations(*this, {fix});
  });
}

// The provider is Idle under a new session number before any callback runs, so the delegate may
// start it again from there. On a denial the status change is reported before the error.
void LocationProvider::fail(const QDBusError& error) {
  state_ = State::Idle;
  ++session_;
  connectClientSignal(false);
  qCWarning(lcLocation) << "location updates failed:" << error.name() << error.message();
  if (isDenial(error)) setStatus(AuthorizationStatus::Denied);
  if (delegate_)
    delegate_->didFailWithError(*this, error.message().isEmpty() ? error.name() : error.message());
}

void LocationProvider::setStatus(AuthorizationStatus status) {
  // A restart that is authorized again therefore makes no callback.
  if (status_ == status) return;
  status_ = status;
  if (delegate_) delegate_->didChangeAuthorizationStatus(*this, status);
}

void LocationProvider::connectClientSignal(bool on) {
  // No path is known until GetClient has first answered, as when that very call fails.
  if (clientPath_.isEmpty()) return;
  if (on) {
    bus_.connect(kService, clientPath_, kClientInterface, QStringLiteral("LocationUpdated"), this,
                 SLOT(onLocationUpdated(QDBusObjectPath, QDBusObjectPath)));
  } else {
    // The arguments must equal those of connect() above, or the subscription stays in place.
    bus_.disconnect(kService, clientPath_, kClientInterface, QStringLiteral("LocationUpdated"), this,
                    SLOT(onLocationUpdated(QDBusObjectPath, QDBusObjectPath)));
  }
}

}  // namespace location
