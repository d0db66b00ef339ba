/*
 * Runs the application delegate from launch to shut-down against private session and system buses
 * and a temporary home, with the test playing the tray and the sleep service. The fixture's
 * start() hands over the buses, the event store, the location manager and, if wanted, a fixed
 * contacts answer, then launches. Each step the delegate reports is added to trace_, which the
 * tests compare or wait on. Launching returns before the access requests are answered, so a test
 * that depends on them has to wait for "location started", the last step of that chain.
 */
#include "app/appdelegate.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <optional>

#include "model/eventstoremanager.h"
#include "model/locationmanager.h"
#include "model/plistmanager.h"
#include "platform/ui/sleepwatcher.h"
#include "platform/ui/statusitem.h"
#include "resources/interfaceregistry.h"
#include "tests/support/environment.h"
#include "tests/support/privatebus.h"
#include "tests/support/statusnotifierwatcher.h"

using foundation::UserDefaults;
using testsupport::waitUntil;

namespace {

// Stands in for the popover's content controller, which comes with a later layer.
class TestPopoverController : public QLabel, public ui::PopoverDelegate {
 public:
  // The object name is how the start-up test recognises that this widget became the popover's
  // content.
  TestPopoverController() : QLabel("popover") { setObjectName("TestPopoverController"); }
  // The count is static and runs on from test to test, so a test must compare it with a value it
  // noted earlier, not with zero.
  static inline int shows = 0;
  void popoverWillShow() override { ++shows; }
};

using Watcher = testsupport::StatusNotifierWatcher;

// Holds what a delegate needs around it: a temporary home, two buses, a tray watcher and the trace
// of steps. Tests create the store and the location manager themselves and launch through start().
class AppDelegateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here leaves out the test body, but TearDown() still runs, so it has to cope with a
    // delegate that was never made.
    if (!session_.isRunning() || !system_.isRunning()) GTEST_SKIP() << "dbus-daemon is not available";
    UserDefaults::resetForTesting();
    // The content factory must be registered before start(), because the delegate makes its
    // popover content while it launches.
    resources::InterfaceRegistry::shared().registerWidget("Main", "PopoverViewController",
                                                          [](QWidget*) { return new TestPopoverController; });
    tray_ = session_.connect("tray");
    // The tray has to be on the bus before launch, so that the status item finds a watcher and
    // picks the StatusNotifier backend.
    watcher_ = std::make_unique<Watcher>(tray_);
  }
  void TearDown() override {
    // The delegate goes first, while the bus connections, the registered factory and the settings
    // are still in place.
    delegate_.reset();
    resources::InterfaceRegistry::shared().unregister("Main", "PopoverViewController");
    UserDefaults::resetForTesting();
  }

  UserDefaults& settings() { return PlistManager::shared().defaults(); }

  // A store whose folder cannot be made: every access is refused.
  std::unique_ptr<EventStoreManager> refusingStore() {
    // A plain file stands where the parent folder would have to be, so creating the calendars
    // folder fails whatever rights the test runs with.
    QFile blocker(xdg_.dataHome() + "/not-a-folder");
    blocker.open(QIODevice::WriteOnly);
    return std::make_unique<EventStoreManager>(blocker.fileName() + "/calendars");
  }

  // With no contacts answer the program's own one is used.
  AppDelegate& start(EventStoreManager& store, LocationManager& location,
                     std::optional<bool> contactsGranted = true) {
    AppDelegate::Services services;
    // The program gets a connection of its own, apart from the tray's, so that the two talk over
    // the bus as separate peers.
    services.sessionBus = session_.connect("program");
    services.systemBus = system_.connect("program-system");
    services.eventStoreManager = &store;
    services.locationManager = &location;
    if (contactsGranted)
      services.requestContactsAccess = [granted = *contactsGranted](std::function<void(bool)> answer) {
        // The answer comes inside the request itself, not on a later turn of the event loop.
        answer(granted);
      };
    // The updating flag is read at the moment of the step, since the location state can change
    // again before the test gets to look.
    services.trace = [this, &location](const QString& step) {
      trace_.append(step);
      if (step == "location started") locationWasUpdating_ = location.locationManager().isUpdating();
    };
    delegate_ = std::make_unique<AppDelegate>(services);
    delegate_->applicationDidFinishLaunching();
    return *delegate_;
  }

  // Calls Activate on the item as a tray would on a click, and returns true only when a reply
  // without an error came back. The coordinates are the screen position the tray reports.
  bool activate(int x, int y) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(delegate_->statusItem()->serviceName(), ui::StatusItem::kItemPath,
                                       "org.kde.StatusNotifierItem", "Activate");
    call << x << y;
    // The item lives in this same process and needs the event loop to answer. A blocking call
    // would hold up the thread that has to make the reply.
    QDBusPendingCall pending = tray_.asyncCall(call);
    return testsupport::waitFor(pending) && !pending.isError();
  }

  // Plays logind: true announces that the machine is about to sleep, false that it has woken.
  void sendPrepareForSleep(bool sleeping) {
    QDBusConnection logind = system_.connect("logind");
    // The name is taken before sending, so that the signal comes from the owner of the service
    // name that SleepWatcher declares.
    logind.registerService(ui::SleepWatcher::kService);
    QDBusMessage signal =
        QDBusMessage::createSignal(ui::SleepWatcher::kPath, ui::SleepWatcher::kInterface, "PrepareForSleep");
    signal << sleeping;
    logind.send(signal);
  }

  // Members are destroyed from the last to the first, so the delegate and the watcher go before
  // the buses they use. Keep the buses above them.
  testsupport::ScopedXdg xdg_;
  testsupport::PrivateBus session_;
  testsupport::PrivateBus system_;
  // QDBusConnection has no default constructor, so this holds an unconnected placeholder until
  // SetUp() assigns the real one.
  QDBusConnection tray_{QStringLiteral("none")};
  std::unique_ptr<Watcher> watcher_;
  std::unique_ptr<AppDelegate> delegate_;
  QStringList trace_;
  bool locationWasUpdating_ = false;
};

// The steps traced before launching returns, in their required order. "access events" stands only
// for the request; its answer is traced later as "events granted" or "events refused".
const QStringList kStartup{
    "crash reporter",        "updates",        "default settings", "calendar sets",    "access events",
    "notification delegate", "status item",    "hot key",          "documents folder", "sleep observer",
    "popover content",       "desktop search", "wake observer",    "auto-open"};

// The store, location and contacts are all refused here, and each refusal must still lead to the
// next request.
TEST_F(AppDelegateTest, startUpRunsInOrderAndTheAccessChainGoesOnAfterEveryRefusal) {
  auto store = refusingStore();
  LocationManager location(std::make_unique<location::LocationProvider>(system_.connect("location")));
  // No GeoClue on the bus: the provider learns that location is denied.
  location.locationManager().startUpdatingLocation();
  // The denial has to be known before launch. An undecided status would start updates, as the next
  // test shows.
  ASSERT_TRUE(waitUntil([&] {
    return location.locationManager().authorizationStatus() == location::AuthorizationStatus::Denied;
  }));

  AppDelegate& delegate = start(*store, location, false);
  // Compared before the test waits for anything, so an answer that held up launching, or arrived
  // within it, would show as a difference.
  EXPECT_EQ(trace_, kStartup) << "start-up does not wait for the access answers";
  ASSERT_TRUE(waitUntil([&] { return trace_.contains("location started"); }));
  QStringList expected = kStartup;
  expected << "events refused"
           << "access reminders"
           << "reminders refused"
           << "access contacts"
           << "contacts refused"
           << "location"
           << "location started";
  // The whole list is compared, so a step that is repeated, extra or out of place fails too.
  EXPECT_EQ(trace_, expected);
  // "location started" marks the end of the chain and is traced on denial as well, so the step
  // alone does not tell whether updates run.
  EXPECT_FALSE(locationWasUpdating_) << "denied location starts no updates";
  EXPECT_EQ(location.locationManager().delegate(), &location);

  // Settings are in place, the item is in the tray, the popover has its content and size.
  EXPECT_TRUE(settings().hasKey("siClockFormat"));
  EXPECT_TRUE(waitUntil([&] { return !watcher_->items.isEmpty(); }));
  EXPECT_EQ(delegate.statusItem()->backend(), ui::StatusItem::Backend::StatusNotifier);
  EXPECT_FALSE(delegate.statusItem()->image().isNull());
  ASSERT_TRUE(delegate.popoverViewController());
  EXPECT_EQ(delegate.popoverViewController()->objectName(), "TestPopoverController");
  EXPECT_EQ(delegate.popover().contentSize(), QSize(350, 675));
  EXPECT_FALSE(delegate.popover().isShown());
  ASSERT_TRUE(delegate.updateTimer());
  // At most one minute is left until the next full minute; the other 100 ms are slack.
  EXPECT_LE(delegate.updateTimer()->interval(), 60'100) << "at the next minute";
}

// Nothing has asked the provider for a location before launch, so its status is still undecided,
// and that must be enough to start updates.
TEST_F(AppDelegateTest, grantedAccessAndUndecidedLocationStartUpdates) {
  EventStoreManager store(xdg_.dataHome() + "/calendars");
  LocationManager location(std::make_unique<location::LocationProvider>(system_.connect("location")));
  start(store, location);
  ASSERT_TRUE(waitUntil([&] { return trace_.contains("location started"); }));
  EXPECT_TRUE(trace_.contains("events granted"));
  EXPECT_TRUE(trace_.contains("reminders granted"));
  EXPECT_TRUE(trace_.contains("contacts granted"));
  // Uses the value noted at the step itself. No GeoClue runs on this bus, so a denial can follow
  // and a reading taken now might miss the updates.
  EXPECT_TRUE(locationWasUpdating_);
}

TEST_F(AppDelegateTest, shutDownRemovesTheStoreObserverOnlyWhenItWasInstalled) {
  EventStoreManager store(xdg_.dataHome() + "/calendars");
  LocationManager location(std::make_unique<location::LocationProvider>(system_.connect("location")));
  AppDelegate& delegate = start(store, location);
  // The observer is in place as soon as start() returns, without a wait. Otherwise the removal
  // below would prove nothing.
  ASSERT_TRUE(store.observerStarted());
  delegate.applicationWillTerminate();
  EXPECT_FALSE(store.observerStarted());
  EXPECT_EQ(trace_.count("remove store observer"), 1);
  // Terminating twice must do no harm: the observer is gone, so the removal is not traced again.
  delegate.applicationWillTerminate();
  EXPECT_EQ(trace_.count("remove store observer"), 1) << "nothing to remove the second time";
}

TEST_F(AppDelegateTest, activateFromTheTrayTogglesThePopoverBelowTheItem) {
  EventStoreManager store(xdg_.dataHome() + "/calendars");
  LocationManager location(std::make_unique<location::LocationProvider>(system_.connect("location")));
  AppDelegate& delegate = start(store, location);
  ASSERT_TRUE(waitUntil([&] { return !watcher_->items.isEmpty(); }));
  // Set after launch, so the check of animates() below also shows that the setting is read when
  // the popover opens.
  settings().set(false, "popoverAnimations");
  const int shows = TestPopoverController::shows;

  ASSERT_TRUE(activate(400, 12));
  EXPECT_TRUE(delegate.popover().isShown());
  EXPECT_EQ(TestPopoverController::shows, shows + 1) << "the content renews itself before each showing";
  EXPECT_FALSE(delegate.popover().animates());
  EXPECT_EQ(delegate.popover().behavior(), ui::PopoverWindow::Behavior::Transient);
  EXPECT_GT(delegate.popover().y(), 12) << "below the item";
  EXPECT_LE(delegate.popover().x(), 400);
  // Together with the line before, this means the popover's width spans the clicked x of 400,
  // whatever its exact offset.
  EXPECT_GE(delegate.popover().geometry().right(), 400);

  ASSERT_TRUE(activate(400, 12));
  EXPECT_FALSE(delegate.popover().isShown());
  // The position 0, 0 stands for a tray that gives none. The popover must open all the same.
  ASSERT_TRUE(activate(0, 0));
  EXPECT_TRUE(delegate.popover().isShown()) << "at the pointer when the tray does not say where it is";
}

TEST_F(AppDelegateTest, autoOpenClosesOnlyThePopoverItOpened) {
  EventStoreManager store(xdg_.dataHome() + "/calendars");
  LocationManager location(std::make_unique<location::LocationProvider>(system_.connect("location")));
  AppDelegate& delegate = start(store, location);
  settings().set(true, "autoOpen");
  // Even with a delay of 0 the closing waits for a turn of the event loop, so the check right
  // after autoOpen() still finds the popover open.
  settings().set(qint64(0), "autoOpenDelay");

  delegate.autoOpen();
  EXPECT_TRUE(delegate.popover().isShown());
  EXPECT_TRUE(waitUntil([&] { return !delegate.popover().isShown(); }, 2000)) << "closed after the delay";

  // Opened by the user, then a wake: the auto-open leaves it open.
  delegate.togglePopover(nullptr);
  ASSERT_TRUE(delegate.popover().isShown());
  sendPrepareForSleep(false);
  // The condition is never true, so this is a fixed pause that keeps events running. It gives a
  // wrong closing time to happen before the check.
  waitUntil([] { return false; }, 300);
  EXPECT_TRUE(delegate.popover().isShown());

  // Auto-opened, closed and opened again by the user before the delay ends.
  delegate.togglePopover(nullptr);
  settings().set(qint64(1), "autoOpenDelay");
  delegate.autoOpen();
  // Closes the auto-opened popover, and the next call opens it again as the user's own. The
  // closing still due from autoOpen() belongs to the earlier showing and must not touch this one.
  delegate.togglePopover(nullptr);
  delegate.togglePopover(nullptr);
  ASSERT_TRUE(delegate.popover().isShown());
  // 1300 ms outlasts the one-second delay, so the pending closing has come due by the time of the
  // check.
  waitUntil([] { return false; }, 1300);
  EXPECT_TRUE(delegate.popover().isShown());
}

TEST_F(AppDelegateTest, sleepAsksForAFreshLocationAndWakeOpensWhenAsked) {
  EventStoreManager store(xdg_.dataHome() + "/calendars");
  LocationManager location(std::make_unique<location::LocationProvider>(system_.connect("location")));
  AppDelegate& delegate = start(store, location);
  // Switched on only after start(), whose own auto-open step has already run, so the popover is
  // still closed when the sleep signal arrives.
  settings().set(true, "autoOpen");
  // A long delay keeps the popover from closing again before the test has seen it open.
  settings().set(qint64(5), "autoOpenDelay");
  EXPECT_FALSE(settings().boolForKey("requestLocation"));
  sendPrepareForSleep(true);
  ASSERT_TRUE(waitUntil([&] { return settings().boolForKey("requestLocation"); }));
  // Going to sleep only sets the flag for a new location; opening is left to the wake signal.
  EXPECT_FALSE(delegate.popover().isShown());
  sendPrepareForSleep(false);
  EXPECT_TRUE(waitUntil([&] { return delegate.popover().isShown(); }));
}

TEST_F(AppDelegateTest, onlyTheFirstLinkOfABatchCounts) {
  EventStoreManager store(xdg_.dataHome() + "/calendars");
  LocationManager location(std::make_unique<location::LocationProvider>(system_.connect("location")));
  AppDelegate& delegate = start(store, location);
  QSignalSpy opened(&delegate, &AppDelegate::linksOpened);
  // An empty batch must emit nothing. The count of one after the next call covers this as well as
  // the dropped second link.
  delegate.openURLs({});
  delegate.openURLs({"qnby:///show?id=a%7e&type=reminder", "qnby:///add?type=event"});
  ASSERT_EQ(opened.size(), 1);
  // "%7e" must arrive neither decoded to "~" nor changed to capitals.
  EXPECT_EQ(opened.first().first().toString(), "qnby:///show?id=a%7e&type=reminder") << "the text as written";

  // The scheme is compared as written: these are no links of ours, nor is what follows them.
  delegate.openURLs({"QNBY:///show?id=a&type=reminder", "qnby:///add?type=event"});
  delegate.openURLs({"Qnby:///add?type=event"});
  delegate.openURLs({"https://example.org/"});
  // Still the one signal from the first batch. A valid link in second place does not rescue a
  // batch whose first link is foreign.
  EXPECT_EQ(opened.size(), 1);
}

TEST_F(AppDelegateTest, contactsAccessIsAnsweredByTheContactsFolder) {
  EventStoreManager store(xdg_.dataHome() + "/calendars");
  LocationManager location(std::make_unique<location::LocationProvider>(system_.connect("location")));
  start(store, location, std::nullopt);  // no contacts folder yet
  ASSERT_TRUE(waitUntil([&] { return trace_.contains("location started"); }));
  EXPECT_TRUE(trace_.contains("contacts refused"));
  EXPECT_FALSE(trace_.contains("contacts granted"));

  delegate_.reset();
  // Without this the wait below would succeed at once on the old "location started", and the steps
  // of both runs would mix.
  trace_.clear();
  // Creates the contacts folder with one address book folder inside. Its presence is all that
  // changes between the two runs.
  QDir().mkpath(xdg_.dataHome() + "/quenby/contacts/personal");
  start(store, location, std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return trace_.contains("location started"); }));
  EXPECT_TRUE(trace_.contains("contacts granted"));
}

TEST_F(AppDelegateTest, theStatusItemFollowsItsSettingsAndBlinks) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  testsupport::ScopedLocale locale("en_US");
  // Holds the clock at nine seconds past 14:05, which the timer intervals below are worked out
  // from.
  testsupport::ScopedNow now(testsupport::dateIn("2026-03-03T14:05:09", "Europe/Berlin"));
  EventStoreManager store(xdg_.dataHome() + "/calendars");
  LocationManager location(std::make_unique<location::LocationProvider>(system_.connect("location")));
  AppDelegate& delegate = start(store, location);
  EXPECT_EQ(delegate.lastDay(), 0) << "the next tick redraws the icon";
  EXPECT_TRUE(delegate.statusItem()->title().isEmpty());

  settings().set(qint64(1), "siType");
  settings().set(QString("HH:mm"), "siClockFormat");
  settings().set(true, "siFlashSeparators");
  delegate.updateStatusItem();
  EXPECT_TRUE(delegate.statusItem()->image().isNull());
  EXPECT_EQ(delegate.statusItem()->title(), "14:05");
  // A blinking separator needs a redraw each second, so the timer no longer waits for the full
  // minute.
  EXPECT_NEAR(delegate.updateTimer()->interval(), 1000, 50) << "at the next second";
  // The colon gives way to U+2008, a punctuation space. The escape takes exactly four hex digits,
  // so the 05 after it is the minutes.
  EXPECT_TRUE(waitUntil([&] { return delegate.statusItem()->title() == QString("14\u200805"); }, 2000));

  settings().set(qint64(2), "siType");
  settings().set(false, "siFlashSeparators");
  delegate.updateStatusItem();
  // Without blinking the next redraw is due at the full minute: 60 minus 9 seconds leaves 51,000
  // ms. The blink wait above does not shorten it, as the clock is held.
  EXPECT_NEAR(delegate.updateTimer()->interval(), 51'000, 50) << "at 14:06:00";
  EXPECT_FALSE(delegate.statusItem()->image().isNull());
  EXPECT_EQ(delegate.statusItem()->title(), "14:05");
  // updateStatusItem() leaves the remembered day alone. Only the tick below stores it, as 3 for 3
  // March.
  EXPECT_EQ(delegate.lastDay(), 0);
  delegate.idleTimer();
  EXPECT_EQ(delegate.lastDay(), 3);

  // With this value neither icon nor text is drawn, and what the earlier type showed must be
  // cleared.
  settings().set(qint64(7), "siType");
  delegate.drawStatusItem();
  EXPECT_TRUE(delegate.statusItem()->image().isNull());
  EXPECT_TRUE(delegate.statusItem()->title().isEmpty());
}

// Takes the popover's place as the store's delegate and counts the change notices that reach it.
class RefreshCounter : public EventStoreManagerDelegate {
 public:
  int refreshes = 0;
  void eventStoreDidChange() override { ++refreshes; }
};

TEST_F(AppDelegateTest, theSyncedAttachmentFolderIsMadeAndWatchedOnlyWhenSyncIsOn) {
  QDir().mkpath(xdg_.home() + "/Documents");
  const QString folder = xdg_.home() + "/Documents/Quenby";
  for (const bool sync : {false, true}) {
    SCOPED_TRACE(sync ? "sync on" : "sync off");
    // Each round starts without the folder and with fresh settings, so the second cannot pass on
    // what the first left behind.
    QDir(folder).removeRecursively();
    UserDefaults::resetForTesting();
    // The setting must be in place before start(), because launching decides whether the folder is
    // watched.
    settings().set(sync, "iCloudSync");
    EventStoreManager store(xdg_.dataHome() + "/calendars");
    LocationManager location(std::make_unique<location::LocationProvider>(system_.connect("location")));
    RefreshCounter popover;
    AppDelegate& delegate = start(store, location);
    EXPECT_TRUE(QFileInfo(folder).isDir()) << "made whenever there is a documents folder";
    EXPECT_EQ(delegate.metaDataQuery() != nullptr, sync);
    if (!sync) continue;

    // Before the popover is the store's delegate, a change reaches nobody.
    QDir().mkpath(folder + "/early");
    // Lets the notice for "early" run out while no delegate is set. Otherwise it could arrive
    // later and be counted as the one for item-1.
    waitUntil([] { return false; }, 300);
    store.setDelegate(&popover);
    QDir().mkpath(folder + "/item-1");
    ASSERT_TRUE(waitUntil([&] { return popover.refreshes > 0; }));
    // Noted after the folder's own notice, so only a further one, for the file inside it, can
    // satisfy the last wait.
    const int afterFolder = popover.refreshes;
    QFile file(folder + "/item-1/note.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(waitUntil([&] { return popover.refreshes > afterFolder; }))
        << "files inside item folders count";

    delegate.applicationWillTerminate();
    // Terminating must drop the watch itself, not merely trace that it stopped.
    EXPECT_EQ(delegate.metaDataQuery(), nullptr);
    EXPECT_TRUE(trace_.contains("stop documents watch"));
    // The counter is declared after the store and so is destroyed before it. Clearing the delegate
    // keeps the store from pointing at a dead object.
    store.setDelegate(nullptr);
  }
}

}  // namespace

// Start-up keeps the desktop's dark preference current for the theme switch: with no
// settings portal on the bus, the light palette of the headless platform clears a
// "Dark" left over from an earlier run.
TEST_F(AppDelegateTest, startUpFollowsTheDesktopsDarkPreference) {
  // The leftover value has to be there before launch, since the test is about start-up replacing
  // it.
  UserDefaults::standard().set(QString("Dark"), "AppleInterfaceStyle");
  EventStoreManager store(xdg_.dataHome() + "/calendars");
  LocationManager location(std::make_unique<location::LocationProvider>(system_.connect("location")));
  start(store, location);
  // Light is expressed by removing the key, not by storing another value. The wait allows for the
  // removal to happen after start() has returned.
  EXPECT_TRUE(waitUntil([] { return !UserDefaults::standard().hasKey("AppleInterfaceStyle"); }));
}
