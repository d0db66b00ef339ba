#include "app/appdelegate.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QProcess>
#include <QScreen>

#include "agenda/itempresenter.h"
#include "app/defaultsettings.h"
#include "app/logging.h"
#include "app/statusdrawing.h"
#include "model/attachmentstore.h"
#include "model/calendarsets.h"
#include "model/desktopappearance.h"
#include "model/eventstoremanager.h"
#include "model/locationmanager.h"
#include "model/plistmanager.h"
#include "platform/contacts/contactstore.h"
#include "platform/crash/crashreporter.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/formatting.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/hotkey/globalhotkey.h"
#include "platform/notifications/usernotificationcenter.h"
#include "platform/search/desktopsearch.h"
#include "platform/ui/singleinstance.h"
#include "platform/ui/sleepwatcher.h"
#include "platform/ui/statusitem.h"
#include "platform/updates/updater.h"
#include "resources/interfaceregistry.h"

Q_LOGGING_CATEGORY(lcApp, "quenby.app", QtWarningMsg)

namespace {

AppDelegate* sharedDelegate = nullptr;

foundation::UserDefaults& settings() { return PlistManager::shared().defaults(); }

QString stringSetting(const char* key) { return settings().stringForKey(key).value_or(QString()); }

// How long an opening waits for the tray to take in the status item.
constexpr int kPlaceBoundMs = 3000;

// How long the desktop's search waits for the first index of a run that found none on disk.
constexpr int kFirstIndexBoundMs = 10000;

}  // namespace

AppDelegate* AppDelegate::shared() { return sharedDelegate; }

AppDelegate::AppDelegate() : AppDelegate(Services{}) {}

AppDelegate::AppDelegate(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  sharedDelegate = this;
  rightClickMenu_.addAction(foundation::tr("Quit Quenby"), this, [this] { OnRightMenuQuit(); });
  // Closing by itself (focus loss, Escape) hands the focus back as the toggle does.
  connect(&popover_, &ui::PopoverWindow::closed, this, [this] { restoreLastApp(); });
}

AppDelegate::~AppDelegate() {
  if (sharedDelegate == this) sharedDelegate = nullptr;
  if (services_.notificationCenter) services_.notificationCenter->setDelegate(nullptr);
}

void AppDelegate::startDesktopSearch() {
  desktopSearch_ = std::make_unique<search::DesktopSearch>(services_.sessionBus,
                                                           search::SearchableIndex::defaultSearchableIndex());
  desktopSearch_->setActivation([this](const QString& identifier) { continueSearchActivation(identifier); });
  desktopSearch_->setLaunchSearch([this] { openPopoverIfClosed(); });
  // The runner's second action: the preview program beside this one shows the item.
  desktopSearch_->setRunnerActions({{"preview", foundation::tr("Preview")}});
  desktopSearch_->setRunnerAction([](const QString& identifier, const QString& action) {
    if (action != u"preview") return;
    // One of the index's own identifiers, handed over as one argument, never through a shell.
    if (!QProcess::startDetached(QCoreApplication::applicationDirPath() + "/quenby-preview", {identifier}))
      qCWarning(lcApp) << "The preview program could not be started";
  });
  if (!desktopSearch_->registerOnBus())
    qCWarning(lcApp) << "The desktop's search cannot reach the program's items: its bus name is taken";
  // An index of an earlier run answers at once; an empty one first gets the store's items (or
  // the bound passes), so that a search that started the program finds them.
  if (!search::SearchableIndex::defaultSearchableIndex().items().isEmpty()) return;
  desktopSearch_->holdAnswers();
  auto observer = std::make_shared<std::optional<foundation::NotificationCenter::Token>>();
  auto release = [this, observer, guard = QPointer<AppDelegate>(this)] {
    if (!guard) return;
    if (*observer) foundation::NotificationCenter::shared().removeObserver(**observer);
    observer->reset();
    if (desktopSearch_) desktopSearch_->releaseAnswers();
  };
  *observer = foundation::NotificationCenter::shared().addObserver(
      search::SearchableIndex::didReplaceNotification, foundation::NotificationCenter::Queue::Main,
      [release](const foundation::Notification&) { release(); });
  QTimer::singleShot(kFirstIndexBoundMs, this, release);
}

void AppDelegate::step(const QString& name) {
  if (services_.trace) services_.trace(name);
}

EventStoreManager& AppDelegate::eventStoreManager() const {
  return services_.eventStoreManager ? *services_.eventStoreManager : EventStoreManager::shared();
}

notifications::UserNotificationCenter& AppDelegate::notificationCenter() const {
  return services_.notificationCenter ? *services_.notificationCenter
                                      : notifications::UserNotificationCenter::current();
}

LocationManager& AppDelegate::locationManager() const {
  return services_.locationManager ? *services_.locationManager : LocationManager::shared();
}

void AppDelegate::applicationDidFinishLaunching() {
  step("crash reporter");
  crash::CrashReporter::start({stringSetting(kCrashSecretKey), stringSetting(kCrashUploadKey)});

  step("updates");
  updater_ = std::make_unique<updates::Updater>();
  updater_->setFeedAddress(stringSetting(kUpdateFeedKey));
  connect(
      updater_.get(), &updates::Updater::updateAvailable, this,
      [](const QString& version, const QUrl& page) { qInfo() << "Update available:" << version << page; });
  updater_->setAutomaticallyChecksForUpdates(true);

  step("default settings");
  setupDefaultSettings();

  step("calendar sets");
  CalendarSets::shared().load();

  requestAccessChain();

  // Links arrive through openURLs(); the answers to notifications come here.
  step("notification delegate");
  notificationCenter().setDelegate(this);

  step("status item");
  // The theme switch and the day icon read the desktop's dark preference from the
  // standard suite; keep it current from here on.
  appearance_ = std::make_unique<DesktopAppearance>(services_.sessionBus);
  connect(appearance_.get(), &DesktopAppearance::changed, this, [this] {
    if (statusItem_) drawStatusItem();
  });
  appearance_->start();
  statusItem_ = std::make_unique<ui::StatusItem>(services_.sessionBus);
  connect(statusItem_.get(), &ui::StatusItem::activated, this,
          [this] { OnClickStatusItem(statusItem_.get()); });
  connect(
      statusItem_.get(), &ui::StatusItem::contextMenuRequested, this,
      [this](std::optional<QPoint> position) { rightClickMenu_.popup(position.value_or(QCursor::pos())); });
  statusItem_->show();
  updateStatusItem();

  step("hot key");
  hotkey_ = std::make_unique<hotkey::GlobalHotkey>(services_.sessionBus);
  connect(hotkey_.get(), &hotkey::GlobalHotkey::activated, this, [this] { togglePopover(nullptr); });
  const QString shortcut =
      foundation::UserDefaults::standard().stringForKey("customHotkey").value_or(QString());
  if (!shortcut.isEmpty()) hotkey_->bind(QKeySequence::fromString(shortcut, QKeySequence::PortableText));

  step("documents folder");
  if (const auto documents = FileManager::iCloudDocumentsURL()) {
    if (!QFileInfo::exists(*documents) && !QDir().mkpath(*documents))
      qCWarning(lcApp) << QStringLiteral("Cannot create the folder %1").arg(*documents);
    startICloudQuery();
  }

  step("sleep observer");
  sleepWatcher_ = std::make_unique<ui::SleepWatcher>(services_.systemBus);
  connect(sleepWatcher_.get(), &ui::SleepWatcher::willSleep, this, [this] { willSleep(); });

  step("popover content");
  loadPopoverContent();

  step("desktop search");
  startDesktopSearch();

  step("wake observer");
  connect(sleepWatcher_.get(), &ui::SleepWatcher::didWake, this, [this] {
    // Alarms that fell due while the machine slept go out now, not at the next timer.
    notifications::UserNotificationCenter::current().checkNow();
    autoOpenWindow();
  });

  step("auto-open");
  autoOpen();
}

void AppDelegate::requestAccessChain() {
  // Each answer arrives on a background thread; the next request always goes
  // out from the main queue, whatever the answer was.
  step("access events");
  QPointer<AppDelegate> self(this);
  eventStoreManager().eventStore().requestAccess(calendarstore::EntityType::Event, [self](bool granted) {
    foundation::dispatch::mainAsync([self, granted] {
      if (!self) return;
      self->step(granted ? "events granted" : "events refused");
      self->step("access reminders");
      self->eventStoreManager().eventStore().requestAccess(
          calendarstore::EntityType::Reminder, [self](bool granted) {
            foundation::dispatch::mainAsync([self, granted] {
              if (!self) return;
              self->step(granted ? "reminders granted" : "reminders refused");
              self->step("access contacts");
              auto contactsAnswered = [self](bool granted) {
                foundation::dispatch::mainAsync([self, granted] {
                  if (!self) return;
                  self->step(granted ? "contacts granted" : "contacts refused");
                  self->step("location");
                  self->locationManager().startUpdating();
                  self->step("location started");
                });
              };
              if (self->services_.requestContactsAccess)
                self->services_.requestContactsAccess(contactsAnswered);
              else
                contacts::ContactStore(contacts::ContactStore::folder(PlistManager::shared().defaults()))
                    .requestAccess(contactsAnswered);
            });
          });
    });
  });
}

void AppDelegate::loadPopoverContent() {
  auto* controller =
      resources::InterfaceRegistry::shared().instantiate<QWidget>("Main", "PopoverViewController");
  if (!controller) {
    qCritical("The popover's content controller is missing; the popover stays empty");
    controller = new QWidget;
  }
  popoverViewController_ = controller;
  if (!presenter_) presenter_ = dynamic_cast<ItemPresenter*>(controller);
  controller->ensurePolished();
  popover_.setContentWidget(controller);
  popover_.setDelegate(dynamic_cast<ui::PopoverDelegate*>(controller));
  popover_.setContentSize(
      QSizeF(settings().floatForKey("popoverWidth"), settings().floatForKey("popoverHeight")).toSize());
}

void AppDelegate::applicationWillTerminate() {
  EventStoreManager& manager = eventStoreManager();
  if (manager.observerStarted()) {
    step("remove store observer");
    manager.observeStoreChanges(false);
  }
  if (metaDataQuery_) {
    step("stop documents watch");
    metaDataQuery_->disconnect(this);
    metaDataQuery_.reset();
  }
}

void AppDelegate::openURLs(const QStringList& links) {
  if (links.isEmpty()) return;
  const QString& link = links.first();
  // Every link of the scheme opens the popover, well-formed or not; the rest are others'.
  if (!link.startsWith(QStringLiteral("qnby:"))) {
    qCInfo(lcApp) << "Ignored what is no qnby link:" << link.left(200);
    return;
  }
  qCInfo(lcApp) << "Link:" << link.left(200);
  Q_EMIT linksOpened(link);
  handleURLs(links);
}

// Status item ------------------------------------------------------------------------

void AppDelegate::updateStatusItem() {
  drawStatusItem();
  delete updateTimer_;
  lastDay_ = 0;
  updateTimer_ = new QTimer(this);
  // One shot per tick, aligned to the clock: a repeating timer would drift off the minute.
  updateTimer_->setSingleShot(true);
  updateTimer_->setTimerType(Qt::PreciseTimer);
  connect(updateTimer_, &QTimer::timeout, this, [this] { idleTimer(); });
  scheduleNextTick();
}

void AppDelegate::idleTimer() {
  drawStatusItem();
  scheduleNextTick();
}

void AppDelegate::scheduleNextTick() {
  if (!updateTimer_) return;
  const double interval = statusdrawing::timerInterval(stringSetting("siClockFormat"),
                                                       settings().boolForKey("siFlashSeparators"));
  updateTimer_->start(statusdrawing::millisecondsToNextTick(interval, foundation::now()));
}

void AppDelegate::drawStatusItem() {
  if (!statusItem_) return;
  const qint64 type = settings().integerForKey("siType");
  const foundation::Date now = foundation::now();

  if (statusdrawing::showsIcon(type)) {
    const int day = foundation::Calendar::current().components(now).day;
    if (day != lastDay_) {
      lastDay_ = day;
      const statusdrawing::DayIconOptions options = statusdrawing::currentDayIconOptions();
      // An image that cannot be loaded leaves the previous one in place.
      const QImage icon = statusdrawing::dayIcon(day, options);
      if (!icon.isNull()) {
        statusItem_->setImageIsTemplate(options.blackAndWhite);
        statusItem_->setImage(icon);
      }
      statusItem_->setToolTip(foundation::DateFormatter().format(now, foundation::FormatStyle::Full,
                                                                 foundation::FormatStyle::None));
    }
  } else {
    statusItem_->setImage({});
    statusItem_->setToolTip({});  // no date of the day the icon went
    lastDay_ = 0;
  }

  if (statusdrawing::showsClock(type)) {
    const bool flash = settings().boolForKey("siFlashSeparators");
    const QString format = stringSetting("siClockFormat");
    const QString text = statusdrawing::clockText(format, now);
    const bool monospace = statusdrawing::usesMonospace(format, settings().boolForKey("siForceMonospace"));
    const auto font = statusdrawing::clockFont(stringSetting("siFont"),
                                               settings().integerForKey("siFontBaseline"), monospace);
    statusItem_->setTitleFont(font.font, font.baselineOffset);
    // Where the tray shows only images the clock is drawn into one, in the desktop's colour.
    statusItem_->setTitleColor(statusdrawing::clockColor(statusdrawing::currentDayIconOptions()));
    statusItem_->setTitle(text);
    statusItem_->setSlotClock(statusdrawing::slotClockText(format, now), text);
    if (flash) QTimer::singleShot(500, this, [this, text, monospace] { drawClockTitle(text, monospace); });
  } else {
    statusItem_->setTitle({});
    statusItem_->setSlotClock({}, {});
  }
}

void AppDelegate::drawClockTitle(const QString& text, bool monospace) {
  if (!statusItem_) return;
  const auto font = statusdrawing::clockFont(stringSetting("siFont"),
                                             settings().integerForKey("siFontBaseline"), monospace);
  statusItem_->setTitleFont(font.font, font.baselineOffset);
  statusItem_->setTitle(statusdrawing::flashOffText(text));
}

// Popover ------------------------------------------------------------------------------

void AppDelegate::OnClickStatusItem(QObject* sender) { togglePopover(sender); }

void AppDelegate::OnRightMenuQuit() { QCoreApplication::quit(); }

void AppDelegate::togglePopover(QObject* sender) {
  if (!statusItem_) return;
  ++autoOpenGeneration_;
  if (sender && QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier)) {
    rightClickMenu_.popup(QCursor::pos());
    return;
  }
  if (popover_.isShown()) {
    restoreLastApp();
    popover_.closePopover();
    return;
  }
  // The click on the tray that took the focus away has already closed it.
  if (sender && popover_.justClosedByFocusLoss()) return;
  if (placeWait_) return;  // opens once the status item has its place
  lastApp_ = ui::FrontmostWindow::current();
  if (statusItem_->isPlacing()) {
    // Just started (a link, a search, a notification): the tray has yet to take in the icon.
    placeWait_ = std::make_unique<QTimer>();
    placeWait_->setSingleShot(true);
    connect(placeWait_.get(), &QTimer::timeout, this, [this] { showPopover(); });
    connect(statusItem_.get(), &ui::StatusItem::placed, placeWait_.get(), [this] { showPopover(); });
    placeWait_->start(kPlaceBoundMs);
    return;
  }
  showPopover();
}

void AppDelegate::showPopover() {
  // Where the tray gave no place within the bound, the popover opens at the pointer.
  placeWait_.reset();
  popover_.setAnimates(settings().boolForKey("popoverAnimations"));
  popover_.setBehavior(ui::PopoverWindow::Behavior::Transient);
  popover_.showRelativeTo(statusItem_->geometry());
}

void AppDelegate::restoreLastApp() {
  if (!lastApp_) return;
  const auto app = *lastApp_;
  lastApp_.reset();
  // When the user has gone to another window, that one keeps the focus.
  const auto active = ui::FrontmostWindow::current();
  if (active && *active != popover_.winId() && *active != app) return;
  ui::FrontmostWindow::activate(app);
}

void AppDelegate::willSleep() { settings().set(true, "requestLocation"); }

void AppDelegate::autoOpenWindow() { autoOpen(); }

void AppDelegate::autoOpen() {
  if (!settings().boolForKey("autoOpen")) return;
  // A popover the user has open stays open: no toggle, no delayed close.
  if (popover_.isShown()) return;
  togglePopover(nullptr);
  const quint64 generation = autoOpenGeneration_;
  const qint64 delay = qMax<qint64>(0, settings().integerForKey("autoOpenDelay"));
  QTimer::singleShot(int(qMin<qint64>(delay, 24 * 3600) * 1000), this, [this, generation] {
    // Only the popover this call opened; one the user opened since stays.
    if (generation == autoOpenGeneration_ && popover_.isShown()) popover_.closePopover();
  });
}

// Documents folder watch ---------------------------------------------------------------

void AppDelegate::startICloudQuery() {
  if (!settings().boolForKey("iCloudSync")) return;
  if (metaDataQuery_) return;
  const auto documents = FileManager::iCloudDocumentsURL();
  if (!documents) return;
  metaDataQuery_ = std::make_unique<QFileSystemWatcher>();
  auto watchTree = [this, root = *documents] {
    QStringList paths{root};
    for (const QFileInfo& folder : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
      paths.append(folder.absoluteFilePath());
    const QStringList watched = metaDataQuery_->directories();
    for (const QString& path : paths)
      if (!watched.contains(path)) metaDataQuery_->addPath(path);
  };
  watchTree();
  connect(metaDataQuery_.get(), &QFileSystemWatcher::directoryChanged, this, [this, watchTree] {
    watchTree();
    iCloudChanged();
  });
}

void AppDelegate::iCloudChanged() {
  if (EventStoreManagerDelegate* delegate = eventStoreManager().delegate()) delegate->eventStoreDidChange();
}
