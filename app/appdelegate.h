#pragma once

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QFileSystemWatcher>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "app/links.h"
#include "platform/calendarstore/model.h"
#include "platform/foundation/date.h"
#include "platform/notifications/usernotificationcenter.h"
#include "platform/ui/frontmostwindow.h"
#include "platform/ui/popoverwindow.h"

class EventStoreManager;
class ItemPresenter;
class LocationManager;
class DesktopAppearance;
namespace ui {
class StatusItem;
class SleepWatcher;
}  // namespace ui
namespace hotkey {
class GlobalHotkey;
}
namespace updates {
class Updater;
}
namespace search {
class DesktopSearch;
}

// The application delegate: starts the program in its fixed order, owns the
// status item with its timer, the popover and its content controller for the
// life of the process, and shuts down.
class AppDelegate : public QObject, public notifications::UserNotificationCenterDelegate {
  Q_OBJECT

 public:
  // Settings of the crash reporter and the update check; all empty by default.
  static constexpr const char* kCrashSecretKey = "crashReporterSecret";
  static constexpr const char* kCrashUploadKey = "crashReportAddress";
  static constexpr const char* kUpdateFeedKey = "updateFeedAddress";

  // What start-up talks to. The program uses the real services of the user's
  // session; tests hand in private buses and stores of their own.
  struct Services {
    QDBusConnection sessionBus = QDBusConnection::sessionBus();
    QDBusConnection systemBus = QDBusConnection::systemBus();
    EventStoreManager* eventStoreManager = nullptr;  // nullptr: the shared one
    LocationManager* locationManager = nullptr;      // nullptr: the shared one
    // Contacts access (answers on any thread). Without it the contacts folder answers.
    std::function<void(std::function<void(bool)>)> requestContactsAccess;
    // Every step of start-up and of the access chain, for tests that check the order.
    std::function<void(const QString& step)> trace;
    // nullptr: the program's own centre on the session bus.
    notifications::UserNotificationCenter* notificationCenter = nullptr;
    // The one-line parsers that "/add" links use (the editors' layer, above this one);
    // without them a typed line is not read and nothing is saved.
    std::function<void(const QString& line, foundation::Date start,
                       std::function<void(calendarstore::EventPtr)> completion)>
        parseEvent;
    std::function<void(const QString& line, std::function<void(calendarstore::ReminderPtr)> completion)>
        parseReminder;
  };

  static AppDelegate* shared();

  AppDelegate();
  explicit AppDelegate(Services services, QObject* parent = nullptr);
  ~AppDelegate() override;

  void applicationDidFinishLaunching();
  void applicationWillTerminate();

  // Links from a second start or the desktop, as written; only the first of a
  // batch counts, and only when its scheme is "qnby" exactly.
  void openURLs(const QStringList& links);
  void handleURLs(const QStringList& links);
  // A result of the desktop's search, by its item identifier.
  void continueSearchActivation(const QString& identifier);
  // The operations links and search results lead to, run once the popover has loaded.
  void showItem(const links::QueryParameters& parameters);
  void addItem(const links::QueryParameters& parameters);
  void openSpotlightEvent(const QStringList& fields);
  void openSpotlightReminder(const QStringList& fields);
  // The saves of a one-line entry from a link; a failure is shown in the popover.
  void saveEvent(const calendarstore::EventPtr& event);
  void saveReminder(const calendarstore::ReminderPtr& reminder);

  // Answers to alarm notifications (main thread).
  void didReceive(const notifications::Response& response, std::function<void()> completionHandler) override;
  void handleNotificationResponse(const notifications::Response& response, std::function<void()> completion);
  void openNotifiedEvent(const QString& id, double start, std::function<void()> completion);
  void openNotifiedReminder(const QString& id, std::function<void()> completion);
  void completeNotifiedReminder(bool granted, const notifications::Response& response,
                                std::function<void()> completion);

  // What opens items; the popover's content controller unless a test hands in another.
  void setItemPresenter(ItemPresenter* presenter) { presenter_ = presenter; }
  ItemPresenter* itemPresenter() const { return presenter_; }
  // How long after opening the popover an item is looked up (1 s, so the popover has loaded).
  void setOpeningDelayForTesting(int milliseconds) { openingDelayMs_ = milliseconds; }

  // Status item.
  void updateStatusItem();
  void drawStatusItem();
  void idleTimer();
  // Arms the update timer for the next tick of the clock as set.
  void scheduleNextTick();
  void drawClockTitle(const QString& text, bool monospace);

  // Popover.
  void togglePopover(QObject* sender = nullptr);
  void OnClickStatusItem(QObject* sender);
  void OnRightMenuQuit();
  void willSleep();
  void autoOpenWindow();
  void autoOpen();

  void startICloudQuery();
  void iCloudChanged();

  ui::StatusItem* statusItem() const { return statusItem_.get(); }
  QTimer* updateTimer() const { return updateTimer_; }
  ui::PopoverWindow& popover() { return popover_; }
  QWidget* popoverViewController() const { return popoverViewController_; }
  QMenu* rightClickMenu() { return &rightClickMenu_; }
  int lastDay() const { return lastDay_; }
  std::optional<ui::FrontmostWindow::WindowId> lastApp() const { return lastApp_; }
  void setLastApp(std::optional<ui::FrontmostWindow::WindowId> app) { lastApp_ = app; }
  // Gives the focus back to the window that had it before the popover opened, unless the
  // user has gone to another one meanwhile.
  void restoreLastApp();
  hotkey::GlobalHotkey* hotkey() const { return hotkey_.get(); }
  QFileSystemWatcher* metaDataQuery() const { return metaDataQuery_.get(); }

 Q_SIGNALS:
  // The link that reached the program, its text unchanged, for the part that opens it.
  void linksOpened(const QString& link);

 private:
  void step(const QString& name);
  void requestAccessChain();
  void loadPopoverContent();
  EventStoreManager& eventStoreManager() const;
  LocationManager& locationManager() const;
  notifications::UserNotificationCenter& notificationCenter() const;
  void openPopoverIfClosed();
  // The first loaded record of the item with the store identifier `id`, on the day of
  // `start` when given, opened in its page.
  // False when nothing loaded matches.
  bool openLoadedItem(calendarstore::EntityType type, const QString& id, std::optional<double> start);
  bool openSpotlightItem(calendarstore::EntityType type, const QStringList& fields);
  // Runs `work` on the main queue once the popover has had its time to load.
  void afterOpening(std::function<void()> work);
  // Tries `open` once the popover has had its time to load, and again while a load of the
  // popover goes on (a search result that started the program), within a bound.
  void openWhenLoaded(std::function<bool()> open);
  void retryWhileLoading(std::function<bool()> open, QDeadlineTimer deadline);
  void startDesktopSearch();
  void showPopover();
  // Whether the popover is shown or on its way (waiting for the status item's place).
  bool popoverOpening() const { return popover_.isShown() || placeWait_; }

  Services services_;
  std::unique_ptr<ui::StatusItem> statusItem_;
  QPointer<QTimer> updateTimer_;
  ui::PopoverWindow popover_;
  QPointer<QWidget> popoverViewController_;
  QMenu rightClickMenu_;
  int lastDay_ = 0;
  quint64 autoOpenGeneration_ = 0;  // changes with every toggle
  std::optional<ui::FrontmostWindow::WindowId> lastApp_;
  std::unique_ptr<QFileSystemWatcher> metaDataQuery_;
  std::unique_ptr<hotkey::GlobalHotkey> hotkey_;
  std::unique_ptr<ui::SleepWatcher> sleepWatcher_;
  std::unique_ptr<updates::Updater> updater_;
  std::unique_ptr<DesktopAppearance> appearance_;
  std::unique_ptr<search::DesktopSearch> desktopSearch_;
  std::unique_ptr<QTimer> placeWait_;  // while an opening waits for the status item's place
  ItemPresenter* presenter_ = nullptr;
  int openingDelayMs_ = 1000;
};
