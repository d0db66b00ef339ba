#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>

#include "platform/notifications/request.h"

namespace notifications {

class WallClockTimer;

// What the program answers when the user acts on one of its notifications.
class UserNotificationCenterDelegate {
 public:
  virtual ~UserNotificationCenterDelegate() = default;
  // On the main thread. `completionHandler` must be called once the work has ended.
  virtual void didReceive(const Response& response, std::function<void()> completionHandler) = 0;
};

// The program's notification centre on the desktop's notification server
// (org.freedesktop.Notifications). It keeps the pending requests itself, persisted in
// one file, and hands each to the server with Notify when its trigger's moment comes;
// the server shows it. Actions become the server's action keys. A click or an action is
// believed only when it comes from the server that showed the notification and names
// an id that server gave us.
//
// Every public member is safe to call from any thread; the centre's own work (timers,
// bus replies, delegate calls) runs on the thread that made it, the main thread.
class UserNotificationCenter : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* serviceName = "org.freedesktop.Notifications";
  static constexpr const char* objectPath = "/org/freedesktop/Notifications";

  // The program's centre: the session bus, state under $XDG_DATA_HOME/quenby/.
  static UserNotificationCenter& current();
  UserNotificationCenter(const QDBusConnection& bus, QString stateFile, QObject* parent = nullptr);
  ~UserNotificationCenter() override;

  // There is no permission to ask for on the desktop: granted whenever the bus is there.
  // The answer arrives on a background thread.
  void requestAuthorization(std::function<void(bool granted)> completion);

  void setNotificationCategories(const QList<Category>& categories);
  QList<Category> notificationCategories() const;

  // A request with the identifier of a pending one replaces it.
  void add(const Request& request);
  QList<Request> pendingRequests() const;
  void removePendingRequests(const QStringList& identifiers);
  void removeAllPendingRequests();

  // Shown by the server and not yet closed, by request identifier.
  QList<DeliveredNotification> deliveredNotifications() const;
  void removeDeliveredNotifications(const QStringList& identifiers);
  void removeAllDeliveredNotifications();

  void setDelegate(UserNotificationCenterDelegate* delegate);
  // Plays a named sound of the program; false when it could not, and the server's
  // default sound is asked for instead.
  void setSoundPlayer(std::function<bool(const QString& name)> player);

  // Delivers what fell due (the shell calls this at wake) and re-arms the timer.
  void checkNow();
  // The moment the next pending request fires, if any.
  std::optional<Date> nextFireDate() const;

  // Details of the desktop side, fixed for the program.
  void setApplicationName(const QString& name) { applicationName_ = name; }
  void setApplicationIcon(const QString& icon) { applicationIcon_ = icon; }

 private Q_SLOTS:
  void onActionInvoked(const QDBusMessage& message);
  void onNotificationClosed(const QDBusMessage& message);
  void onServerOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

 private:
  struct Pending {
    Request request;
    Date added = 0;  // interval triggers count from here
  };
  struct Shown {
    DeliveredNotification notification;
    uint serverId = 0;
    // The server instance that issued serverId: its unique name, and the bus's own id,
    // since a fresh bus hands out the same unique names again.
    QString server;
    QString bus;
  };

  static std::optional<Date> fireDate(const Pending& pending);
  void changed();
  void commit();
  void rearm();
  void deliverDue();
  // `again`: the moment it was first delivered, for one shown once more; it makes no sound.
  void deliver(const Request& request, std::optional<Date> again = std::nullopt);
  void notify(const Request& request, const QStringList& capabilities, std::optional<Date> again);
  // Closes what an earlier run showed and shows it again once the server proves it still
  // showed it; anything unproven is forgotten.
  void showAgain(const Shown& earlier);
  void showAgainNow(const Shown& earlier);
  std::optional<Shown> takeClosing(const QString& server, uint serverId);
  bool stillClosing(const QString& server, uint serverId) const;
  // The ids in the server's history of closed notifications, where it keeps one for others to
  // read (dunst); nothing where it does not.
  void historyIds(const QString& server, std::function<void(std::optional<QSet<uint>>)> done);
  void closeOnServer(const QList<Shown>& shown);
  void reportResponse(const Shown& shown, const QString& actionIdentifier);
  std::optional<Shown> takeShown(const QDBusMessage& signal, uint serverId);
  void load();
  void save();

  QDBusConnection bus_;
  const QString busId_;  // empty when the bus did not say
  const QString stateFile_;
  QString applicationName_ = QStringLiteral("Quenby");
  QString applicationIcon_ = QStringLiteral("quenby");
  WallClockTimer* timer_ = nullptr;
  // Calendar triggers follow the user's zone; a zone change sets no clock, so while
  // anything is pending the moments are resolved again now and then.
  QTimer zoneCheck_;
  std::atomic<bool> commitQueued_{false};
  bool saveBlocked_ = false;  // the state file on disk must not be written over

  mutable QMutex mutex_;  // guards everything below
  QList<Category> categories_;
  QList<Pending> pending_;
  QList<Shown> shown_;
  QList<Shown> closingToShowAgain_;
  UserNotificationCenterDelegate* delegate_ = nullptr;
  std::function<bool(const QString&)> soundPlayer_;
};

// Body text for a server that reads markup in the body.
QString escapedMarkup(const QString& text);

}  // namespace notifications
