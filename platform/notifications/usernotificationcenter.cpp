/*
 * Keeps notification requests until they are due, shows them through the desktop's notification
 * server and reports what the user does with them. Methods that change the lists do so under the
 * mutex and then call changed(), which queues one checkNow() on the centre's own thread; that
 * delivers what is due, saves the state and arms the timer again. Delivery is a chain of bus calls
 * that do not block: capabilities, then Notify, and the reply enters the notification in shown_.
 * Signals from the server are matched to that list by id and sender. The mutex is released before
 * bus calls and before the delegate or sound player runs.
 */
#include "platform/notifications/usernotificationcenter.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cmath>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/oneline.h"
#include "platform/foundation/statefile.h"
#include "platform/notifications/wallclocktimer.h"

namespace notifications {
namespace {

// Calls the server without waiting: `done` gets the reply, a failure is logged and dropped.
template <typename T, typename Done>
void callServer(const QDBusConnection& bus, const QDBusMessage& message, QObject* context,
                const char* failure, Done done) {
  // The watcher is a child of `context` and the connection ends with it, so `done` may use the
  // context freely: it does not run once that is gone. `failure` is kept as a bare pointer until
  // the reply, so pass a string literal.
  auto* call = new QDBusPendingCallWatcher(bus.asyncCall(message), context);
  QObject::connect(call, &QDBusPendingCallWatcher::finished, context,
                   [failure, done = std::move(done)](QDBusPendingCallWatcher* call) {
                     // The watcher is still emitting this signal, so it may not be deleted on the
                     // spot.
                     call->deleteLater();
                     // A reply whose types do not fit T also counts as an error, so `done` can
                     // read its value without checking.
                     const QDBusPendingReply<T> reply = *call;
                     if (reply.isError()) {
                       qWarning() << "notifications:" << failure << reply.error().message();
                       return;
                     }
                     done(reply);
                   });
}

// A moment read from the state file, kept within the years a timer can wait for.
foundation::Date clampedDate(double date) {
  constexpr double kFar = 1e11;  // about the year 5000
  return std::isfinite(date) ? std::clamp(date, -kFar, kFar) : 0.0;
}

constexpr auto kFormat = "quenby-notifications";
// load() leaves a file with a higher number alone, and reads a missing number as this one.
constexpr int kVersion = 1;
constexpr auto kInterface = "org.freedesktop.Notifications";
// The freedesktop sound theme's name for the desktop's usual notification sound.
constexpr auto kDefaultSoundName = "message-new-instant";
// A timer may wake a hair before the moment it was armed for.
constexpr double kFireSlack = 0.001;
// Once a minute rearm() works out the next moment afresh, because a change of the user's zone
// moves the calendar triggers that have no zone of their own.
constexpr int kZoneCheckMs = 60'000;

// The server's proof that a notification closed to be shown again still existed.
constexpr int kProofMs = 5000;
// The reason the protocol gives in NotificationClosed when a CloseNotification call, not the user
// or a timeout, ended it.
constexpr uint kClosedByCall = 3;

// The bus's own id, new with every bus daemon; empty when it gives none in time.
QString busIdOf(const QDBusConnection& bus) {
  const QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                           "org.freedesktop.DBus", "GetId");
  // Blocks the caller for up to two seconds. The constructor treats an empty answer as a different
  // bus and forgets what was shown earlier.
  const QDBusReply<QString> reply = bus.call(call, QDBus::Block, 2000);
  return reply.isValid() ? reply.value() : QString();
}

// The destination is the service's well-known name for a new notification, but the unique name of
// the server that showed it for an existing one, so that a successor using the same id is not
// addressed.
QDBusMessage serverCall(const QString& destination, const QString& method) {
  return QDBusMessage::createMethodCall(destination, UserNotificationCenter::objectPath, kInterface, method);
}

}  // namespace

QString escapedMarkup(const QString& text) { return text.toHtmlEscaped(); }

// The application object must exist before the first call. From another thread that call waits
// until the main event loop has run `make`; later calls just return the same object.
UserNotificationCenter& UserNotificationCenter::current() {
  static UserNotificationCenter* center = [] {
    UserNotificationCenter* made = nullptr;
    auto make = [&made] {
      const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/quenby";
      made = new UserNotificationCenter(QDBusConnection::sessionBus(), dir + "/notifications.json");
    };
    // Its timers and bus replies belong to the main thread, whoever asks first.
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
      make();
    } else {
      QMetaObject::invokeMethod(QCoreApplication::instance(), make, Qt::BlockingQueuedConnection);
    }
    return made;
  }();
  return *center;
}

// The order matters: load() fills shown_, then the entries of other servers are dropped, and only
// the rest is closed and shown again. Nothing is delivered in here; changed() queues the first
// check, which also picks up requests that came due while the program was not running.
UserNotificationCenter::UserNotificationCenter(const QDBusConnection& bus, QString stateFile, QObject* parent)
    : QObject(parent),
      bus_(bus),
      busId_(busIdOf(bus_)),
      stateFile_(std::move(stateFile)),
      timer_(new WallClockTimer(this)) {
  connect(timer_, &WallClockTimer::fired, this, &UserNotificationCenter::checkNow);
  connect(timer_, &WallClockTimer::clockChanged, this, &UserNotificationCenter::checkNow);
  zoneCheck_.setInterval(kZoneCheckMs);
  connect(&zoneCheck_, &QTimer::timeout, this, &UserNotificationCenter::rearm);
  // Any sender is heard here; onActionInvoked and onNotificationClosed decide whom to believe.
  bus_.connect(QString(), objectPath, kInterface, "ActionInvoked", this, SLOT(onActionInvoked(QDBusMessage)));
  bus_.connect(QString(), objectPath, kInterface, "NotificationClosed", this,
               SLOT(onNotificationClosed(QDBusMessage)));
  auto* watcher = new QDBusServiceWatcher(serviceName, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
          &UserNotificationCenter::onServerOwnerChanged);
  load();
  // What a server of an earlier run showed is gone unless that very server still runs: on
  // another bus, or from another server, the same id is someone else's notification.
  const QString owner = bus_.interface() ? bus_.interface()->serviceOwner(serviceName).value() : QString();
  // Both sides are unique bus names, which a server does not share with its successor on the same
  // bus. A new bus hands such names out afresh, hence the test of the bus id as well.
  shown_.removeIf([&](const Shown& shown) {
    return owner.isEmpty() || busId_.isEmpty() || shown.server != owner || shown.bus != busId_;
  });
  // The server answers what was shown by an earlier run to that run's bus name, which is gone:
  // each is closed and shown again by this run, so that every notification on screen answers.
  QList<Shown> earlier;
  // The list is emptied first because these ids end with the close; each notification returns
  // under a new id once the server has taken it again.
  earlier.swap(shown_);
  for (const Shown& shown : earlier) showAgain(shown);
  changed();
}

// Catches a change whose queued checkNow() has not run yet.
UserNotificationCenter::~UserNotificationCenter() { save(); }

// Authorization means no more than a connected bus, and the user is not asked. The state is read
// at the call, and the completion gets that value later even if the connection has changed since.
void UserNotificationCenter::requestAuthorization(std::function<void(bool)> completion) {
  const bool connected = bus_.isConnected();
  foundation::dispatch::globalAsync(
      [completion = std::move(completion), connected] { completion(connected); });
}

void UserNotificationCenter::setNotificationCategories(const QList<Category>& categories) {
  {
    QMutexLocker lock(&mutex_);
    categories_ = categories;
  }
  changed();
}

QList<Category> UserNotificationCenter::notificationCategories() const {
  QMutexLocker lock(&mutex_);
  return categories_;
}

// A request with the same identifier replaces the waiting one and starts its interval again: 60
// seconds added at 100 and once more at 130 fire at 190, not at 160. Even one that is due at once
// is delivered only by the queued check.
void UserNotificationCenter::add(const Request& request) {
  {
    QMutexLocker lock(&mutex_);
    pending_.removeIf([&request](const Pending& p) { return p.request.identifier == request.identifier; });
    pending_.append({request, foundation::now()});
  }
  changed();
}

QList<Request> UserNotificationCenter::pendingRequests() const {
  QMutexLocker lock(&mutex_);
  QList<Request> requests;
  for (const Pending& p : pending_) requests.append(p.request);
  return requests;
}

// Reaches only what still waits. A request that deliverDue() has taken out is on its way to the
// server and is not held back.
void UserNotificationCenter::removePendingRequests(const QStringList& identifiers) {
  {
    QMutexLocker lock(&mutex_);
    pending_.removeIf(
        [&identifiers](const Pending& p) { return identifiers.contains(p.request.identifier); });
  }
  changed();
}

void UserNotificationCenter::removeAllPendingRequests() {
  {
    QMutexLocker lock(&mutex_);
    pending_.clear();
  }
  changed();
}

// A notification is listed here once the server has answered with its id, so one that has just
// been sent is not in it yet.
QList<DeliveredNotification> UserNotificationCenter::deliveredNotifications() const {
  QMutexLocker lock(&mutex_);
  QList<DeliveredNotification> delivered;
  for (const Shown& s : shown_) delivered.append(s.notification);
  return delivered;
}

// The entries leave shown_ before the server is told to close them, so its closing signal finds
// none and nothing is reported to the delegate.
void UserNotificationCenter::removeDeliveredNotifications(const QStringList& identifiers) {
  QList<Shown> closing;
  {
    QMutexLocker lock(&mutex_);
    shown_.removeIf([&](const Shown& s) {
      if (!identifiers.contains(s.notification.request.identifier)) return false;
      closing.append(s);
      return true;
    });
  }
  closeOnServer(closing);
  changed();
}

void UserNotificationCenter::removeAllDeliveredNotifications() {
  QList<Shown> closing;
  {
    QMutexLocker lock(&mutex_);
    closing.swap(shown_);
  }
  closeOnServer(closing);
  changed();
}

// The delegate is not owned and must stay valid until another one, or null, is set. With null,
// responses are dropped.
void UserNotificationCenter::setDelegate(UserNotificationCenterDelegate* delegate) {
  QMutexLocker lock(&mutex_);
  delegate_ = delegate;
}

// The player returns true when it has taken care of the sound; notify() then asks the server to
// stay quiet. On false the name goes to the server instead.
void UserNotificationCenter::setSoundPlayer(std::function<bool(const QString&)> player) {
  QMutexLocker lock(&mutex_);
  soundPlayer_ = std::move(player);
}

void UserNotificationCenter::checkNow() {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, &UserNotificationCenter::checkNow, Qt::QueuedConnection);
    return;
  }
  // Cleared before the work, not after it: a change made by another thread meanwhile then queues a
  // further round. Cleared at the end, it could leave that change unsaved and the timer armed for
  // the wrong moment.
  commitQueued_ = false;
  // Delivering comes first, as it takes the due requests out of pending_: the file is then written
  // without them and the timer armed for what is left.
  deliverDue();
  save();
  rearm();
}

// The dates are worked out anew on each call because calendar triggers can move with the zone. A
// trigger that forms no date is passed over here and removed by the next deliverDue().
std::optional<Date> UserNotificationCenter::nextFireDate() const {
  QMutexLocker lock(&mutex_);
  std::optional<Date> next;
  for (const Pending& p : pending_) {
    const auto date = fireDate(p);
    if (date && (!next || *date < *next)) next = date;
  }
  return next;
}

void UserNotificationCenter::onActionInvoked(const QDBusMessage& message) {
  const QList<QVariant> args = message.arguments();
  if (args.size() < 2) return;
  const uint serverId = args[0].toUInt();
  const QString key = args[1].toString();
  std::optional<Shown> shown;
  // A click on the notification itself needs no category; other keys must be among the actions of
  // its category as registered now, which may differ from when it was shown.
  bool known = key == Response::defaultActionIdentifier;
  {
    QMutexLocker lock(&mutex_);
    for (const Shown& s : shown_) {
      // An id is unique only within one server, so the sender's bus name has to match too.
      if (s.serverId == serverId && s.server == message.service()) shown = s;
    }
    if (!shown) return;  // not ours, or not from the server that showed it
    for (const Category& category : categories_) {
      if (category.identifier != shown->notification.request.content.categoryIdentifier) continue;
      for (const Action& action : category.actions) known = known || action.identifier == key;
    }
  }
  if (known) reportResponse(*shown, key);
}

// A notification being closed to be shown again is not in shown_, so that list is asked first. One
// found in shown_ is removed whatever the reason, but only a dismissal by the user can become a
// response.
void UserNotificationCenter::onNotificationClosed(const QDBusMessage& message) {
  const QList<QVariant> args = message.arguments();
  if (args.size() < 2) return;
  if (const auto closed = takeClosing(message.service(), args[0].toUInt())) {
    // Closed by our call, it was still on screen; closed otherwise, the user saw to it.
    if (args[1].toUInt() == kClosedByCall) showAgainNow(*closed);
    return;
  }
  const auto shown = takeShown(message, args[0].toUInt());
  if (!shown) return;
  changed();
  constexpr uint kDismissedByUser = 2;
  if (args[1].toUInt() != kDismissedByUser) return;
  bool reportDismissal = false;
  {
    QMutexLocker lock(&mutex_);
    for (const Category& category : categories_) {
      reportDismissal =
          reportDismissal || (category.identifier == shown->notification.request.content.categoryIdentifier &&
                              (category.options & Category::CustomDismissAction));
    }
  }
  if (reportDismissal) reportResponse(*shown, Response::dismissActionIdentifier);
}

// The old owner is the unique name that the entries of shown_ carry. It is empty when a server
// appears where none was, and then there is nothing to remove.
void UserNotificationCenter::onServerOwnerChanged(const QString&, const QString& oldOwner, const QString&) {
  // A server that left took its notifications with it.
  {
    QMutexLocker lock(&mutex_);
    shown_.removeIf([&oldOwner](const Shown& s) { return s.server == oldOwner; });
  }
  changed();
}

std::optional<Date> UserNotificationCenter::fireDate(const Pending& pending) {
  // An interval counts from the moment the request was added, which is saved with it, so a restart
  // does not prolong it: added at 1000 with 60 seconds, it is due at 1060 in a later run too.
  if (pending.request.trigger.kind == Trigger::Kind::TimeInterval) {
    return pending.added + pending.request.trigger.interval;
  }
  return pending.request.trigger.calendarDate();
}

void UserNotificationCenter::changed() {
  // exchange() returns the former value, so of ten changes in a row only the first queues a check,
  // and that one covers them all. It may be called from any thread, and being queued it does
  // nothing before the caller returns to the event loop.
  if (!commitQueued_.exchange(true)) {
    QMetaObject::invokeMethod(this, &UserNotificationCenter::checkNow, Qt::QueuedConnection);
  }
}

// Must run on the centre's thread, which owns the timers. With nothing pending both stop, so that
// an idle program is not woken every minute.
void UserNotificationCenter::rearm() {
  if (const auto next = nextFireDate()) {
    timer_->start(*next);
    // Starting a running QTimer begins its period again; frequent changes would then keep putting
    // the zone check off.
    if (!zoneCheck_.isActive()) zoneCheck_.start();
  } else {
    timer_->stop();
    zoneCheck_.stop();
  }
}

void UserNotificationCenter::deliverDue() {
  const Date now = foundation::now();
  QList<Request> due;
  {
    QMutexLocker lock(&mutex_);
    pending_.removeIf([&](const Pending& p) {
      const auto date = fireDate(p);
      // With a slack of 0.001, a request due at 100 goes out when the timer wakes at 99.9995.
      // Overdue requests pass as well, however late they are.
      if (date && *date > now + kFireSlack) return false;
      if (date) due.append(p.request);  // a trigger that forms no date is dropped
      return true;
    });
  }
  // Only now, with the mutex released and the requests out of pending_, so that a second check
  // cannot deliver the same one again.
  for (const Request& request : due) deliver(request);
}

// The capabilities are asked for each time, since another server may have taken over the name.
// `again` carries the original date of a notification that is shown once more.
void UserNotificationCenter::deliver(const Request& request, std::optional<Date> again) {
  // The server answers for itself what it can show: actions, markup.
  callServer<QStringList>(bus_, serverCall(serviceName, "GetCapabilities"), this, "no notification server:",
                          [this, request, again](const QDBusPendingReply<QStringList>& reply) {
                            notify(request, reply.value(), again);
                          });
}

// Closes a notification of an earlier run and shows it again only if it was still on screen. The
// record in closingToShowAgain_ is the token for that: the signal, the history and the deadline
// all go through takeClosing(), and whoever takes the record first decides, so it is shown again
// at most once.
void UserNotificationCenter::showAgain(const Shown& earlier) {
  {
    QMutexLocker lock(&mutex_);
    closingToShowAgain_.append(earlier);
  }
  // Without proof in this time the record is dropped, and a signal that comes later finds nothing
  // to show again.
  QTimer::singleShot(kProofMs, this, [this, earlier] { takeClosing(earlier.server, earlier.serverId); });
  // Many servers answer success also for an id they no longer show, so the reply proves
  // nothing; the closing signal for that id does. A server that sends that signal only to the
  // program that made the notification (dunst), gone now, proves it by its history instead:
  // the id is in it once closed, and was not before.
  historyIds(earlier.server, [this, earlier](std::optional<QSet<uint>> before) {
    // Past its deadline the record is gone, and a close now would take an alarm off the
    // screen that nothing shows again. One already in the history was closed by the user.
    if (!stillClosing(earlier.server, earlier.serverId)) return;
    if (before && before->contains(earlier.serverId))
      return void(takeClosing(earlier.server, earlier.serverId));
    QDBusMessage close = serverCall(earlier.server, "CloseNotification");
    close << earlier.serverId;
    // Not sent through callServer(), which only logs a failure: here an error must also give the
    // record up.
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(close, kProofMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, earlier, before](QDBusPendingCallWatcher* call) {
              call->deleteLater();
              if (QDBusPendingReply<>(*call).isError())
                return void(takeClosing(earlier.server, earlier.serverId));
              if (!before) return;  // the signal may still come
              historyIds(earlier.server, [this, earlier](std::optional<QSet<uint>> after) {
                // Not in the history is no proof against it; the record stays for the signal or
                // the deadline to settle.
                if (!after || !after->contains(earlier.serverId)) return;
                // If the signal was quicker the record is gone already, and it is not shown a
                // second time.
                if (const auto closed = takeClosing(earlier.server, earlier.serverId)) showAgainNow(*closed);
              });
            });
  });
}

// Gives the ids in the server's history of closed notifications. Nothing means that the server
// gave no such list, while an empty set means an empty history; showAgain() relies on the
// difference.
void UserNotificationCenter::historyIds(const QString& server,
                                        std::function<void(std::optional<QSet<uint>>)> done) {
  const QDBusMessage list =
      QDBusMessage::createMethodCall(server, objectPath, "org.dunstproject.cmd0", "NotificationListHistory");
  auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(list, kProofMs), this);
  connect(call, &QDBusPendingCallWatcher::finished, this,
          [done = std::move(done)](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusMessage reply = call->reply();
            // The signature is checked before the cast, since a reply of another shape could
            // otherwise pass for an empty history.
            if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("aa{sv}"))
              return done(std::nullopt);
            const auto entries = qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0));
            QSet<uint> ids;
            for (const QVariantMap& entry : entries) ids.insert(entry.value("id").toUInt());
            done(ids);
          });
}

bool UserNotificationCenter::stillClosing(const QString& server, uint serverId) const {
  QMutexLocker lock(&mutex_);
  return std::any_of(closingToShowAgain_.begin(), closingToShowAgain_.end(),
                     [&](const Shown& s) { return s.serverId == serverId && s.server == server; });
}

// Finding and removing happen under one lock, so of several callers only one gets the record.
std::optional<UserNotificationCenter::Shown> UserNotificationCenter::takeClosing(const QString& server,
                                                                                 uint serverId) {
  QMutexLocker lock(&mutex_);
  for (qsizetype i = 0; i < closingToShowAgain_.size(); ++i) {
    const Shown& s = closingToShowAgain_[i];
    if (s.serverId == serverId && s.server == server) return closingToShowAgain_.takeAt(i);
  }
  return std::nullopt;
}

// Takes the same way as a new request, so the present server's capabilities count, but the
// original date of delivery is kept.
void UserNotificationCenter::showAgainNow(const Shown& earlier) {
  deliver(earlier.notification.request, earlier.notification.date);
}

void UserNotificationCenter::notify(const Request& request, const QStringList& capabilities,
                                    std::optional<Date> again) {
  const Content& content = request.content;
  QString body = content.subtitle.isEmpty() ? content.body : content.subtitle + "\n" + content.body;
  // The summary is plain text in the protocol, whatever the server does with the body.
  const QString title = foundation::oneLine(content.title);
  // Only a server that reads markup gets escaped text, so that "<b>" shows as typed; others would
  // show "&lt;b&gt;" literally.
  if (capabilities.contains("body-markup")) body = escapedMarkup(body);
  QStringList actions;
  std::function<bool(const QString&)> player;
  {
    QMutexLocker lock(&mutex_);
    // Copied so that it can be called after the lock is released: it is outside code that may take
    // time or call the centre.
    player = soundPlayer_;
    if (capabilities.contains("actions")) {
      // The protocol wants a flat list in which each key is followed by its label. The first pair
      // stands for a click on the notification itself.
      actions << Response::defaultActionIdentifier << foundation::tr("Open");
      for (const Category& category : categories_) {
        if (category.identifier != content.categoryIdentifier) continue;
        for (const Action& action : category.actions) actions << action.identifier << action.title;
      }
    }
  }
  QVariantMap hints{{"desktop-entry", applicationIcon_}};
  if (content.sound) {
    const bool named = content.sound->kind == Sound::Kind::Named;
    // The player is asked only for a named sound. If there is none, or it returns false, the name
    // is left to the server.
    if (named && player && player(content.sound->name)) {
      hints.insert("suppress-sound", true);
    } else {
      // A name of the desktop's sound theme, which the server plays.
      hints.insert("sound-name", named ? content.sound->name : QString(kDefaultSoundName));
    }
  }
  // Shown once more, it has sounded already.
  if (again) {
    hints.remove("sound-name");
    hints.insert("suppress-sound", true);
  }
  QDBusMessage message = serverCall(serviceName, "Notify");
  // The protocol fixes the order and the exact types, hence the casts. The 0 means that it
  // replaces no earlier notification, the -1 that the server chooses how long it stays.
  message << applicationName_ << uint(0) << applicationIcon_ << title << body << actions << hints << int(-1);
  callServer<uint>(
      bus_, message, this,
      "the server refused a notification:", [this, request, again](const QDBusPendingReply<uint>& reply) {
        {
          // The call went to the well-known name, but the reply names the server that answered by
          // its unique name. That is the name later signals carry and close calls are sent to.
          QMutexLocker lock(&mutex_);
          shown_.append(
              {{request, again.value_or(foundation::now())}, reply.value(), reply.reply().service(), busId_});
        }
        changed();
      });
}

// Sends without waiting for an answer. Each call goes to the server that showed the notification,
// so if that one has left, its successor is not asked to close an id of its own.
void UserNotificationCenter::closeOnServer(const QList<Shown>& shown) {
  for (const Shown& s : shown) {
    QDBusMessage message = serverCall(s.server, "CloseNotification");
    message << s.serverId;
    bus_.send(message);
  }
}

void UserNotificationCenter::reportResponse(const Shown& shown, const QString& actionIdentifier) {
  UserNotificationCenterDelegate* delegate = nullptr;
  {
    QMutexLocker lock(&mutex_);
    delegate = delegate_;
  }
  // Called without the mutex, so the delegate may use the centre's methods from here. The
  // completion it receives does nothing, as nothing waits for the delegate to finish.
  if (delegate) delegate->didReceive({actionIdentifier, shown.notification}, [] {});
}

std::optional<UserNotificationCenter::Shown> UserNotificationCenter::takeShown(const QDBusMessage& signal,
                                                                               uint serverId) {
  QMutexLocker lock(&mutex_);
  for (qsizetype i = 0; i < shown_.size(); ++i) {
    if (shown_[i].serverId == serverId && shown_[i].server == signal.service()) return shown_.takeAt(i);
  }
  return std::nullopt;
}

// Fills the lists from the state file. Wherever a later save would destroy data of which there is
// no other copy, saveBlocked_ is set and this run writes nothing; a missing file is simply a first
// start.
void UserNotificationCenter::load() {
  const foundation::StateFile file = foundation::readStateFile(stateFile_);
  if (file.status == foundation::StateFile::Status::Missing) return;
  QJsonParseError error{};
  const QJsonObject root = file.status == foundation::StateFile::Status::Read
                               ? QJsonDocument::fromJson(file.data, &error).object()
                               : QJsonObject();
  // A refused file, broken JSON and the file of something else all end here, since each leaves a
  // root without the right format name.
  if (root.value("format").toString() != kFormat) {
    const QString aside = foundation::moveAside(stateFile_);
    const QString why =
        file.status == foundation::StateFile::Status::Refused ? file.problem : error.errorString();
    if (aside.isEmpty()) {
      saveBlocked_ = true;
      qWarning() << "notifications: unreadable state file" << stateFile_ << why << "could not be moved aside";
    } else {
      qWarning() << "notifications: unreadable state file moved aside to" << aside << why;
    }
    return;
  }
  if (root.value("version").toInt(kVersion) > kVersion) {
    // A later version of the program wrote it: left as it is, and never written over.
    saveBlocked_ = true;
    qWarning() << "notifications:" << stateFile_ << "is of a newer version; left alone";
    return;
  }
  int skipped = 0;
  QMutexLocker lock(&mutex_);
  for (const QJsonValue& value : root.value("categories").toArray()) {
    if (auto category = categoryFromJson(value.toObject())) categories_.append(*category);
  }
  for (const QJsonValue& value : root.value("pending").toArray()) {
    const QJsonObject entry = value.toObject();
    if (auto request = requestFromJson(entry.value("request").toObject())) {
      pending_.append({*request, clampedDate(entry.value("added").toDouble())});
    } else {
      ++skipped;
    }
  }
  for (const QJsonValue& value : root.value("delivered").toArray()) {
    const QJsonObject entry = value.toObject();
    if (auto request = requestFromJson(entry.value("request").toObject())) {
      // A missing server or bus reads as empty, which matches no running server, so the
      // constructor drops such an entry.
      shown_.append({{*request, clampedDate(entry.value("date").toDouble())},
                     uint(entry.value("serverId").toInteger()),
                     entry.value("server").toString(),
                     entry.value("bus").toString()});
    } else {
      ++skipped;
    }
  }
  if (skipped > 0) {
    // The next save drops the bad entries: the file as it was is kept first.
    const QString copy = foundation::copyAside(stateFile_);
    saveBlocked_ = copy.isEmpty();
    qWarning() << "notifications: skipped" << skipped << "unreadable entries of" << stateFile_
               << (copy.isEmpty() ? QStringLiteral("and could not keep a copy; it will not be saved")
                                  : QStringLiteral("kept a copy as ") + copy);
  }
}

void UserNotificationCenter::save() {
  // Set by load() when writing would overwrite the only copy of something it could not read.
  if (saveBlocked_) return;
  QJsonArray categories, pending, delivered;
  {
    // The lists are turned into JSON under the lock, but the file is written after it, so slow
    // storage does not hold up other threads.
    QMutexLocker lock(&mutex_);
    for (const Category& category : categories_) categories.append(toJson(category));
    for (const Pending& p : pending_)
      pending.append(QJsonObject{{"request", toJson(p.request)}, {"added", p.added}});
    for (const Shown& s : shown_) {
      delivered.append(QJsonObject{{"request", toJson(s.notification.request)},
                                   {"date", s.notification.date},
                                   {"serverId", qint64(s.serverId)},
                                   {"server", s.server},
                                   {"bus", s.bus}});
    }
  }
  const QJsonObject root{{"format", kFormat},
                         {"version", kVersion},
                         {"categories", categories},
                         {"pending", pending},
                         {"delivered", delivered}};
  // On a first run the directory may not exist yet, and QSaveFile does not create it.
  QDir().mkpath(QFileInfo(stateFile_).absolutePath());
  QSaveFile file(stateFile_);
  // QSaveFile writes to a temporary file and puts it in place only in commit(), so a failed write
  // leaves the former state whole.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
    qWarning() << "notifications: cannot write" << stateFile_ << file.errorString();
  }
}

}  // namespace notifications
