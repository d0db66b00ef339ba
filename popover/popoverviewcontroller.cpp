/*
 * Runs the popover: it turns toolbar, menu, key and mouse input into a selected day and a layout,
 * then loads and hands out the records for them. A change either calls refresh, which asks
 * protocol_ for a reload, or showLoadedOrReload, which reuses the loaded events if they cover the
 * layout. A reload passes through startRefresh and loadAppointments, and its answer arrives in
 * eventsLoaded or remindersLoaded. setAppointments then feeds the pages, and
 * distributeAppointments fills the day list and ends the reload. Paths that load nothing must end
 * it too.
 */
#include "popover/popoverviewcontroller.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "agenda/appointmentorder.h"
#include "model/calendarsets.h"
#include "model/locationmanager.h"
#include "model/plistmanager.h"
#include "model/texthelpers.h"
#include "model/theme.h"
#include "model/vmcalendar.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/memory.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/ui/plaintext.h"
#include "popover/listdistribution.h"
#include "popover/loadspans.h"
#include "popover/logging.h"
#include "popover/mainviewlayouts.h"
#include "popover/popovertoolbar.h"
#include "resources/interfaceregistry.h"
#include "views/month/datelabelview.h"

Q_LOGGING_CATEGORY(lcPopover, "quenby.popover", QtWarningMsg)

namespace {

using foundation::Calendar;
using foundation::Date;
using foundation::tr;

// Bounds that leave out reminders without a due date but no dated one.
constexpr Date kDistantPast = -62135596800.0;   // 0001-01-01
constexpr Date kDistantFuture = 64092211200.0;  // 4001-01-01

foundation::UserDefaults& settings() { return PlistManager::shared().defaults(); }

// Portrait layouts are covered as well: layoutKind maps a layout to its landscape name, so
// comparing with the landscape values is enough here and in the other switches.
bool showsDayList(ViewType type) {
  switch (layoutKind(type)) {
    case ViewType::landscape_MonthList:
    case ViewType::landscape_WeekList:
    case ViewType::landscape_List:
      return true;
    default:
      return false;
  }
}

bool isKind(ViewType type, ViewType landscapeKind) { return layoutKind(type) == landscapeKind; }

// Layout tags of the buttons and the menu, 0 to 7.
ViewType layoutForTag(int tag, bool portrait) {
  static constexpr ViewType kPortrait[] = {ViewType::portrait_Year,      ViewType::portrait_Month,
                                           ViewType::portrait_MonthList, ViewType::portrait_WeekAgenda,
                                           ViewType::portrait_WeekWeek,  ViewType::portrait_WeekList,
                                           ViewType::portrait_WeekDay,   ViewType::portrait_List};
  // The index is not checked, so callers must pass 0 to 7. The order here must match the menu
  // titles in buildMoreMenu and the numbers in tagForLayout.
  const ViewType type = kPortrait[tag];
  // A landscape layout has the raw value of its portrait twin with bit 8 set; yearDayClicked
  // relies on the same rule.
  return portrait ? type : static_cast<ViewType>(rawValue(type) | 8);
}

int tagForLayout(ViewType type) {
  switch (layoutKind(type)) {
    case ViewType::landscape_Year:
      return 0;
    case ViewType::landscape_Month:
      return 1;
    case ViewType::landscape_MonthList:
      return 2;
    case ViewType::landscape_WeekAgenda:
      return 3;
    case ViewType::landscape_WeekWeek:
      return 4;
    case ViewType::landscape_WeekList:
      return 5;
    case ViewType::landscape_WeekDay:
      return 6;
    case ViewType::landscape_List:
      return 7;
    // A layout without a tag gives -1, for which OnMenu checks no entry.
    default:
      return -1;
  }
}

QImage calendarSetImage(const QColor& color) {
  QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
  // The 20 pixels become 10 by 10 logical units, sharp on a dense screen. This has to be set
  // before the painter starts, as the circle is drawn in those units.
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath circle;
  circle.addRoundedRect(QRectF(0, 0, 10, 10), 5, 5);
  painter.fillPath(circle, color);
  return image;
}

// An editor page that handed something to another application waits for the user's return.
bool outlivesClosing(QWidget* presented) {
  // closePopover is called on the page, so this is a request and not a plain query. It runs when
  // closing is asked for and again when the popover has closed.
  if (auto* event = dynamic_cast<EventPage*>(presented)) return event->closePopover();
  if (auto* reminder = dynamic_cast<ReminderPage*>(presented)) return reminder->closePopover();
  return false;
}

}  // namespace

// Construction ------------------------------------------------------------------------------

PopoverViewController::PopoverViewController(std::unique_ptr<PopoverLayouts> layouts,
                                             EventStoreManager& manager, QWidget* parent)
    : QWidget(parent),
      dataHelper(manager),
      manager_(manager),
      layouts_(std::move(layouts)),
      protocol_(manager) {
  setObjectName("PopoverViewController");
  // The manager and the data helper report back to this object, so both are connected before
  // anything below can ask for data.
  manager_.setDelegate(this);
  dataHelper.setDelegate(this);

  popoverView_ = new PopoverView(this);
  popoverView_->setMouseDelegate(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(popoverView_);

  toolbar_ = new PopoverToolbar(popoverView_);
  // Without layouts an empty widget takes the place of the pages. Code that uses layouts_ has to
  // allow for null; refresh then still rebuilds the notifications.
  body_ = layouts_ ? layouts_->widget() : new QWidget;
  body_->setParent(popoverView_);
  auto* column = new QVBoxLayout(popoverView_);
  // The margins leave a strip of the root view uncovered at the sides and the bottom, where
  // presses reach it and can start a resize. The top has none, since it is no resize edge.
  column->setContentsMargins(PopoverView::kFrame, 0, PopoverView::kFrame, PopoverView::kFrame);
  column->setSpacing(0);
  column->addWidget(toolbar_);
  column->addWidget(body_, 1);

  connect(toolbar_->todayButton, &QAbstractButton::clicked, this, [this] { OnNavigationString(); });
  connect(toolbar_->prevButton, &QAbstractButton::clicked, this, [this] { OnDecrement(); });
  connect(toolbar_->nextButton, &QAbstractButton::clicked, this, [this] { OnIncrement(); });
  connect(toolbar_->toolbarMore, &QAbstractButton::clicked, this, [this] { OnMenu(); });
  connect(toolbar_->toolbarReminders, &QAbstractButton::clicked, this, [this] { OnReminders(); });
  connect(toolbar_->toolbarCompletedReminders, &QAbstractButton::clicked, this,
          [this] { OnRemindersCompleted(); });
  connect(toolbar_->toolbarCalendarSets, &QAbstractButton::clicked, this, [this] { OnCalendarSet(); });
  // The clicked signal carries no modifiers, so the Shift key is asked for at the moment of the
  // click.
  connect(toolbar_->toolbarAdd, &QAbstractButton::clicked, this,
          [this] { OnAdd(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier)); });
  buildMoreMenu();
  updateAddButton();
  applyToolbarImages();
  layoutToolbar();
  setFocusPolicy(Qt::StrongFocus);

  // The pages show by one value of the settings and the clock, built again whenever a setting
  // changes (by the preferences, the theme or the popover's own text size and zoom) and each
  // minute while the popover is shown.
  clockTick_.setSingleShot(true);
  // A coarse timer may be off by up to 5 percent, which is 3 seconds in a minute. Firing early
  // would read the old minute again.
  clockTick_.setTimerType(Qt::PreciseTimer);
  connect(&clockTick_, &QTimer::timeout, this, [this] {
    // Kept before tickClock replaces clock_, since the comparison below needs the day that the
    // list was made for.
    const Date shownToday = clock_.today;
    tickClock();
    // The list's day headers ("Today", "Tomorrow") are texts of the day they were made on.
    // The new day changes no period: the list and the grids stay where the user scrolled, as
    // for an outside change, and a reload under way keeps its own wish.
    if (clock_.today != shownToday) {
      const bool wished = std::exchange(scrollTableToTop, false);
      redistribute();
      scrollTableToTop = wished;
    }
  });
  handViewSettings();
  QPointer<PopoverViewController> observer(this);
  settingsObserver_ = foundation::NotificationCenter::shared().addObserver(
      foundation::UserDefaults::kDidChangeNotification, foundation::NotificationCenter::Queue::Main,
      [observer](const foundation::Notification& note) {
        // Other settings suites send the same notification; only changes to the popover's own
        // suite matter. The observer is held weakly and removed in the destructor.
        if (observer && note.userInfo.value("suite").toString() == settings().name())
          observer->handViewSettings();
      });

  // The alarms are scheduled once the store has answered for access, not first when the user
  // opens the popover.
  QPointer<PopoverViewController> self(this);
  manager_.eventStore().requestAccess(calendarstore::EntityType::Event, [self](bool) {
    if (self) self->requestRebuild();
  });
}

PopoverViewController::~PopoverViewController() {
  foundation::NotificationCenter::shared().removeObserver(settingsObserver_);
  // Cleared only while it still points here, so that another delegate registered in the meantime
  // keeps its place.
  if (manager_.delegate() == this) manager_.setDelegate(nullptr);
  // A scan never waits for the main thread, so this wait ends.
  std::unique_lock lock(scans_->mutex);
  scans_->ended.wait(lock, [this] { return scans_->count == 0; });
}

void PopoverViewController::registerInterfaces(PopoverHost* host) {
  SearchView::registerInterfaces();
  InvitationsViewController::registerInterfaces();
  // The host is captured as a plain pointer and given to each controller built later, so it must
  // live as long as this registration can be used.
  resources::InterfaceRegistry::shared().registerWidget(
      "Main", "PopoverViewController", [host](QWidget* parent) {
        auto* controller = new PopoverViewController(std::make_unique<MainViewLayouts>(),
                                                     EventStoreManager::shared(), parent);
        controller->setHost(host);
        return controller;
      });
}

void PopoverViewController::buildMoreMenu() {
  QMenu* menu = toolbar_->moreMenu;
  static const char* const kTitles[] = {
      "Year", "Month", "Month and List", "Week Agenda", "Week", "Week and List", "Day", "List"};
  // The position of a title is its layout tag. The tag is also stored as the action's data, by
  // which OnMenu finds the entry to check. Tags 8 and 9 are taken by the preferences and quit
  // entries below.
  for (int tag = 0; tag < 8; ++tag) {
    QAction* action = menu->addAction(tr(kTitles[tag]));
    action->setData(tag);
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, tag] { OnMenuSelected(tag); });
  }
  menu->addSeparator();
  QMenu* textSize = menu->addMenu(tr("Text Size"));
  connect(textSize->addAction(tr("Bigger")), &QAction::triggered, this, [this] { OnIncreaseTextSize(); });
  connect(textSize->addAction(tr("Smaller")), &QAction::triggered, this, [this] { OnDecreaseTextSize(); });
  connect(textSize->addAction(tr("Actual Size")), &QAction::triggered, this, [this] { OnResetTextSize(); });
  QMenu* zoom = menu->addMenu(tr("Zoom"));
  connect(zoom->addAction(tr("Zoom In")), &QAction::triggered, this, [this] { OnZoomIn(); });
  connect(zoom->addAction(tr("Zoom Out")), &QAction::triggered, this, [this] { OnZoomOut(); });
  menu->addSeparator();
  QAction* preferences = menu->addAction(tr("Preferences…"));
  preferences->setData(8);
  connect(preferences, &QAction::triggered, this, [this] { OnMenuSelected(8); });
  QAction* quit = menu->addAction(tr("Quit"));
  quit->setData(9);
  connect(quit, &QAction::triggered, this, [this] { OnMenuSelected(9); });
}

// Lifecycle ---------------------------------------------------------------------------------

void PopoverViewController::popoverWillShow() {
  // This only schedules the painting, or makes a new background. The theme may still change in
  // viewWillAppear, and the paint that follows picks up the new colour.
  popoverView_->updateBackgroundView();
  viewWillAppear();
  // The pages laid out anew for the opening leave their old layouts' memory free.
  foundation::memory::returnFreedSoon();
}

void PopoverViewController::viewWillAppear() {
  // Set at sleep: the place may have changed while the machine slept.
  if (settings().boolForKey("requestLocation")) {
    // The request is cleared before it is carried out, so one sleep leads to one location update.
    settings().set(false, "requestLocation");
    LocationManager::shared().startUpdating();
  }
  if (!layouts_) return;
  // The clock comes first because showing a layout hands out the view settings, and these contain
  // the clock. It also starts the minute timer again that viewDidDisappear stopped.
  tickClock();
  layouts_->setDelegates(this);

  const qint64 startView = settings().integerForKey("startView");
  // -1 means the layout used last. Any other number is looked up, and one that names no layout
  // also ends up there.
  const auto stored = startView == -1 ? std::nullopt : viewTypeFromRawValue(startView);
  // A value outside -1 to 18 (written by hand) opens the last used layout.
  if (stored)
    setViewType(*stored, {.force = true, .save = true});
  else
    setViewType(ViewType::userDefaults, {.save = true});
  if (!showsDayList(currentLayout())) remindersActive = false;

  // Only the week and day grids need their timers here; viewDidDisappear turns them off again for
  // any layout.
  if (isKind(currentLayout(), ViewType::landscape_WeekWeek) ||
      isKind(currentLayout(), ViewType::landscape_WeekDay))
    layouts_->setGridTimersActive(true, true);

  // A running reload installs past events of its own; clearing them now would drop its
  // answer, and the reload would never end.
  if (!protocol_.reloading()) dataHelper.clearPastEvents();
  searchFilter.clear();

  const Date today = dates::today();
  // The first showing has no selected day yet, and forceReload is left behind when the List layout
  // is chosen. Both start afresh at today. The setting is cleared first, so it works for one
  // opening.
  if (!selectedDate || settings().boolForKey("forceReload")) {
    settings().set(false, "forceReload");
    selectedDate = today;
    refresh({.scrollToTop = true, .focus = true});
  } else {
    const Date old = *selectedDate;
    // When this moves the day, the old period may no longer be the right one and everything is
    // reloaded. When the day stays, the loaded events are used again if they still cover the
    // layout.
    if (settings().boolForKey("jumpToToday")) selectedDate = today;
    if (*selectedDate != old) {
      refresh({.scrollToTop = true, .focus = true});
    } else {
      // On a day other than today the list keeps its scroll position. This holds if the loaded
      // events are merely redistributed; a reload from showLoadedOrReload asks for the top itself.
      if (*selectedDate != today) scrollTableToTop = false;
      showLoadedOrReload();
    }
  }
  shownOnce_ = true;

  applyToolbarImages();
  // The arrows step the period under the page; a page kept over the closing leaves them off.
  toolbar_->prevButton->setEnabled(!editorPageShown());
  toolbar_->nextButton->setEnabled(!editorPageShown());
  // Puts the focus on the controller so that its keys work at once.
  setFocus();
  layoutToolbar();
}

void PopoverViewController::viewDidDisappear() {
  clockTick_.stop();
  if (layouts_) layouts_->setGridTimersActive(false, false);
}

bool PopoverViewController::popoverShouldClose() {
  // An open alert refuses the close before any page is touched.
  if (alertOpen) return false;
  // A page handing something to another application stays, with the sheet it stands in.
  for (QWidget* presented : presentations_.presented())
    if (outlivesClosing(presented)) return true;
  // Otherwise the first page or sheet shown decides: an editor page is closed without saving;
  // the invitations sheet goes.
  for (QWidget* presented : presentations_.presented()) {
    if (auto* page = dynamic_cast<EventPage*>(presented)) {
      closeEventEditor(page);
      // If the popover is still the active window, the request closes the page and the popover
      // stays open. If the user has moved to another window, both go.
      return !window()->isActiveWindow();
    }
    if (auto* page = dynamic_cast<ReminderPage*>(presented)) {
      cancelReminderEditor(page);
      return !window()->isActiveWindow();
    }
    if (auto* sheet = qobject_cast<InvitationsViewController*>(presented)) {
      closeInvitations(sheet);
      invitationsViewController_ = nullptr;
      return true;
    }
  }
  return true;
}

void PopoverViewController::popoverDidClose() {
  viewDidDisappear();
  // Reset so that the next showing, attached again, can be resized.
  detached_ = false;
  // Pages and sheets do not outlive the popover they were shown in, but for an editor page that
  // handed something to another application: it waits for the user's return.
  presentations_.dismissAll(outlivesClosing);
  if (!presentations_.isPresented(invitationsViewController_)) invitationsViewController_ = nullptr;
  if (!editorPageShown()) restoreToolbar();
  if (host_) host_->restoreLastApp();
}

bool PopoverViewController::popoverShouldDetach(QPoint pointer) {
  const QWidget* popover = window();
  if (!popover) return false;
  // Both values are in screen coordinates. With the frame's top at 100, a drag from y = 169
  // detaches the popover and one from 170 does not.
  return pointer.y() < popover->frameGeometry().top() + 70;
}

void PopoverViewController::popoverDidDetach() {
  detached_ = true;
  popoverView_->fitBackgroundToView();
}

void PopoverViewController::applyToolbarImages() {
  toolbar_->applyTheme(ThemeManager::shared().currentTheme(), remindersActive);
}

// Toolbar -----------------------------------------------------------------------------------

void PopoverViewController::OnNavigationString() {
  if (!layouts_ || !selectedDate) return;
  const ViewType layout = currentLayout();
  // The List layout has no period to bring back to today.
  if (isKind(layout, ViewType::landscape_List)) return;
  const Date today = dates::today();
  const Calendar calendar = VMCalendar::shared().calendar();
  const Date selected = *selectedDate;
  const bool sameWeek = inWeekOf(selected, today);
  // The month number alone would take May of last year for the current month, so the year is
  // compared too.
  const bool sameMonth = dates::month(selected) == dates::month(today) &&
                         calendar.components(selected).year == calendar.components(today).year;
  const bool sameYear = calendar.components(selected).year == calendar.components(today).year;
  // In these layouts today already lies in the period on show, so moving the day there can usually
  // reuse the loaded events. In the others, or from another period, the day changes with a full
  // reload.
  if ((isKind(layout, ViewType::landscape_WeekDay) && sameWeek) ||
      (isKind(layout, ViewType::landscape_WeekList) && sameWeek) ||
      (isKind(layout, ViewType::landscape_MonthList) && sameMonth) ||
      (isKind(layout, ViewType::landscape_Year) && sameYear)) {
    selectedDate = today;
    return showLoadedOrReload();
  }
  selectedDate = today;
  refresh({.scrollToTop = true, .focus = true});
}

void PopoverViewController::OnDecrement() { stepPeriod(-1); }

void PopoverViewController::OnIncrement() { stepPeriod(1); }

void PopoverViewController::stepPeriod(int direction) {
  const bool back = direction < 0;
  switch (layoutKind(currentLayout())) {
    case ViewType::landscape_Month:
    case ViewType::landscape_MonthList:
      return back ? previousMonth() : nextMonth();
    case ViewType::landscape_WeekList:
    case ViewType::landscape_WeekWeek:
      return back ? previousWeek(true) : nextWeek(true);
    case ViewType::landscape_WeekAgenda:
      return back ? previousWeek(false) : nextWeek(false);
    case ViewType::landscape_WeekDay:
      return back ? previousDay() : nextDay();
    case ViewType::landscape_Year:
      return back ? previousYear() : nextYear();
    case ViewType::landscape_List:
      return stepListSpan(direction);
    default:
      return;
  }
}

// Moves the selected day by the span that the showEvents setting gives the list. Values 0 to 2
// mean 1 to 3 days, 3 and 4 mean 1 and 2 weeks, 5 to 7 mean 1, 3 and 6 months, and 8 means a year.
void PopoverViewController::stepListSpan(int direction) {
  if (!selectedDate) return;
  using Unit = Calendar::Unit;
  const int sign = direction > 0 ? 1 : -1;
  const qint64 showEvents = settings().integerForKey("showEvents");
  const Date selected = *selectedDate;
  const Date monthStart = dates::startOfMonth(selected);
  switch (showEvents) {
    case 0:
    case 1:
    case 2:
      // With showEvents = 2, a step back is -1 * (2 + 1), so three days earlier.
      selectedDate = dates::adding(selected, sign * int(showEvents + 1), Unit::Day);
      break;
    case 3:
    case 4:
      selectedDate = dates::adding(selected, sign * int(showEvents - 2), Unit::Week);
      break;
    case 5:
      // Month spans count from the first of the month: from 31 January one step forward gives 1
      // February, with no day that the shorter month lacks.
      selectedDate = dates::adding(monthStart, sign, Unit::Month);
      break;
    case 6:
      selectedDate = dates::adding(monthStart, sign * 3, Unit::Month);
      break;
    case 7:
      selectedDate = dates::adding(monthStart, sign * 6, Unit::Month);
      break;
    case 8:
      selectedDate = dates::adding(monthStart, sign, Unit::Year);
      break;
    // An unknown value leaves the day where it is; the reload below still runs.
    default:
      break;
  }
  refresh({.scrollToTop = true, .focus = true});
}

void PopoverViewController::OnMenu() {
  const int shown = tagForLayout(currentLayout());
  for (QAction* action : toolbar_->moreMenu->actions()) {
    // Skips the separators, the submenus and the last two entries, which are not checkable and
    // have no layout to compare.
    if (!action->isCheckable()) continue;
    // The List layout is not marked.
    action->setChecked(shown >= 0 && shown < 7 && action->data().toInt() == shown);
  }
  // popup returns at once. The menu belongs to the toolbar and therefore outlives this call.
  toolbar_->moreMenu->popup(QCursor::pos() + QPoint(15, 90));
}

void PopoverViewController::OnChangeLayout(int tag) {
  if (tag == 8)
    showPreferences();
  else
    selectLayout(tag);
}

void PopoverViewController::OnMenuSelected(int tag) {
  if (tag == 9) return OnQuit();
  OnChangeLayout(tag);
}

void PopoverViewController::selectLayout(int tag) {
  if (!layouts_) return;
  // Choosing List turns the arrows off, so any choice first turns them on again and the List
  // branch below has the last word.
  toolbar_->prevButton->setEnabled(true);
  toolbar_->nextButton->setEnabled(true);
  // Read before setViewType changes it; the comparison of loading windows below needs both
  // layouts.
  const ViewType old = currentLayout();
  if (tag >= 0 && tag <= 7) {
    if (tag == 7) {
      if (TableView* list = layouts_->dayList()) {
        // Empties the rows before the list comes into view, so that those of the previous layout
        // are not shown as its content while the new load runs.
        list->currentTableEvents.clear();
        list->reloadData();
      }
      toolbar_->prevButton->setEnabled(false);
      toolbar_->nextButton->setEnabled(false);
      // viewWillAppear reads this at the next opening and starts again at today.
      settings().set(true, "forceReload");
    }
    setViewType(layoutForTag(tag, isPortrait()), {.save = true});
  }
  // Still true only if the new layout can show reminders; setViewType has ended the mode
  // otherwise.
  if (remindersActive) return loadReminders();
  // What is loaded may reach further than the layout left needed: a layout with a shorter
  // window only redistributes, so the longer load it was shown from is still there.
  if (popover::daysToLoad(old) >= popover::daysToLoad(currentLayout()) ||
      loadedEventsCover(currentLayout())) {
    // Set just for this call. It lets eventsLoaded keep the sorted records when the loaded version
    // has not changed, which saves sorting them again for a mere change of layout.
    keepsDisplayOrder_ = true;
    showLoadedOrReload();
    keepsDisplayOrder_ = false;
  } else
    refresh({.scrollToTop = true, .focus = true});
}

void PopoverViewController::showPreferences() {
  // Closing the popover leads to popoverDidClose, which asks the host to restore the last
  // application. Forgetting it first keeps that application from coming up over the preferences.
  if (host_) host_->forgetLastApp();
  if (auto* window = popoverWindow()) window->closePopover();
  QWidget* preferences =
      resources::InterfaceRegistry::shared().instantiate<QWidget>("Preferences", "PreferencesWindow");
  if (!preferences) {
    qCWarning(lcPopover, "\"The preferences window is not available\"");
    return;
  }
  // Nothing here keeps the pointer: the window deletes itself when it is closed, and the next call
  // makes a new one.
  preferences->setAttribute(Qt::WA_DeleteOnClose);
  preferences->show();
  preferences->raise();
  preferences->activateWindow();
}

void PopoverViewController::setTextSizeOffset(int change, bool reset) {
  const char* key = nullptr;
  switch (layoutKind(currentLayout())) {
    case ViewType::landscape_Month:
      key = "fontMonth";
      break;
    case ViewType::landscape_MonthList:
    case ViewType::landscape_WeekList:
    case ViewType::landscape_List:
      key = "fontLists";
      break;
    case ViewType::landscape_WeekWeek:
      key = "fontWeek";
      break;
    case ViewType::landscape_WeekAgenda:
      key = "fontAgenda";
      break;
    case ViewType::landscape_WeekDay:
      key = "fontDay";
      break;
    default:
      // The Year layout has no text size of its own, so the commands do nothing there.
      return;
  }
  const qint64 stored = settings().integerForKey(key);
  qint64 value = stored;
  if (reset)
    value = 0;
  else if (change > 0 && stored <= 3)
    value = stored + 1;
  else if (change < 0 && stored >= -3)
    value = stored - 1;
  settings().set(value, key);
  if (!layouts_) return;
  // The settings observer would hand these over too, but the redraw below must already find the
  // new size.
  handViewSettings();
  if (TableView* list = layouts_->dayList())
    list->reloadData();
  else
    layouts_->redisplay();
}

void PopoverViewController::OnIncreaseTextSize() { setTextSizeOffset(1, false); }
void PopoverViewController::OnDecreaseTextSize() { setTextSizeOffset(-1, false); }
void PopoverViewController::OnResetTextSize() { setTextSizeOffset(0, true); }

void PopoverViewController::OnZoomIn() {
  if (layouts_) layouts_->zoom(true);
}

void PopoverViewController::OnZoomOut() {
  if (layouts_) layouts_->zoom(false);
}

void PopoverViewController::OnReminders() {
  const Theme theme = ThemeManager::shared().currentTheme();
  // Uses the negated flag because the mode is switched on the next line.
  toolbar_->setRemindersImage(theme, !remindersActive);
  remindersActive = !remindersActive;
  toolbar_->toolbarCompletedReminders->setVisible(remindersActive);
  // Each switch starts with the completed reminders hidden, so the button's title is set back
  // along with the flag.
  remindersCompleted = false;
  setCompletedButtonTitle(tr("Show Completed"));
  if (layouts_) layouts_->setSearchReminders(remindersActive);
  if (remindersActive) {
    const ViewType layout = currentLayout();
    if (layouts_ && !showsDayList(layout)) {
      searchFilter.clear();
      // Reminders need a day list. This goes through showLayout without asking to save, so the
      // stored layout remains the user's own, and switching reminders off below returns to it.
      showLayout(ViewType::portrait_List, {});
    }
    loadReminders();
  } else {
    setViewType(ViewType::userDefaults, {.save = true});
    refresh({.scrollToTop = true, .focus = true});
  }
  // Runs last, as the tool tips of the reminders and add buttons depend on the new mode.
  updateAddButton();
}

void PopoverViewController::OnRemindersCompleted() {
  // The button has two uses: in reminders mode it shows or hides the completed ones, outside it
  // opens the invitations.
  if (remindersActive) {
    remindersCompleted = !remindersCompleted;
    setCompletedButtonTitle(remindersCompleted ? tr("Hide Completed") : tr("Show Completed"));
    loadReminders();
    return;
  }
  // Outside reminders mode the button lists the pending invitations.
  if (openInvitations.isEmpty()) return;
  showInvitations();
}

std::unique_ptr<QMenu> PopoverViewController::calendarSetMenu() const {
  auto menu = std::make_unique<QMenu>();
  CalendarSets& sets = CalendarSets::shared();
  const auto active = sets.activeId();
  for (int index = 0; index < sets.count(); ++index) {
    const CalendarSetPtr set = sets.set(index);
    // An empty slot is skipped but still counts, so the index passed to OnSelectCalendarSet
    // remains the set's real position.
    if (!set) continue;
    QAction* action =
        menu->addAction(QIcon(QPixmap::fromImage(calendarSetImage(set->color().value_or(Qt::gray)))),
                        ui::menuText(set->name().value_or(QString())));
    action->setData(index);
    action->setCheckable(true);
    action->setChecked(active && *active == index);
    // The method is const as it only builds the menu, yet choosing an entry changes the
    // controller. As the receiver of the connection, the controller also ends it when it is
    // destroyed.
    auto* self = const_cast<PopoverViewController*>(this);
    connect(action, &QAction::triggered, self, [self, index] { self->OnSelectCalendarSet(index); });
    // A separator sets the first entry apart when others follow.
    if (index == 0 && sets.count() > 1) menu->addSeparator();
  }
  return menu;
}

void PopoverViewController::OnCalendarSet() {
  std::unique_ptr<QMenu> menu = calendarSetMenu();
  // exec returns once the menu has closed, so the unique_ptr can free it at the end of the
  // function. A chosen entry has been handled by then.
  menu->exec(toolbar_->toolbarCalendarSets->mapToGlobal(QPoint(0, toolbar_->toolbarCalendarSets->height())));
}

void PopoverViewController::OnSelectCalendarSet(int tag) {
  CalendarSets::shared().setActive(tag);
  // Besides reloading, refresh calls layoutToolbar, which gives the button the colour of the new
  // set.
  refresh({.scrollToTop = true, .focus = true});
}

void PopoverViewController::OnAdd(bool shift) {
  // Shift asks for a reminder from the events view. In reminders mode a reminder is made with or
  // without it.
  if (!remindersActive && !shift)
    newEvent(std::nullopt, nullptr);
  else
    newReminder(std::nullopt, nullptr);
}

void PopoverViewController::OnQuit() { QCoreApplication::quit(); }

// Switches the layout and ends reminders mode if the layout asked for cannot show it. Every part
// of that mode is reset together: flag, icon, completed button, search field and action names.
void PopoverViewController::setViewType(ViewType type, LayoutOptions options) {
  searchFilter.clear();
  // ViewType::userDefaults is not among these, so going back to the stored layout ends reminders
  // mode, whichever layout that is.
  const bool keepsReminders = type == ViewType::portrait_MonthList || type == ViewType::portrait_List ||
                              type == ViewType::landscape_MonthList || type == ViewType::landscape_List;
  if (remindersActive && !keepsReminders) {
    remindersActive = false;
    toolbar_->setRemindersImage(ThemeManager::shared().currentTheme(), false);
    toolbar_->toolbarCompletedReminders->hide();
    setCompletedButtonTitle(tr("Show Completed"));
    remindersCompleted = false;
    if (layouts_) layouts_->setSearchReminders(false);
    updateAddButton();
  }
  // The switcher tells the orientation by its own size; before the popover is first shown its
  // parts still have the size they were made with.
  for (QLayout* layout : {this->layout(), popoverView_->layout()}) {
    layout->invalidate();
    layout->activate();
  }
  if (layouts_) showLayout(type, options);
}

// Callers check layouts_ before coming here. The order matters: the view settings include the
// theme, so the theme is updated first, and the pages have both before the layout is shown.
void PopoverViewController::showLayout(ViewType type, LayoutOptions options) {
  // The theme changes only here, as a layout is shown: between two layouts every page and the
  // popover's own parts keep one theme.
  ThemeManager::shared().update();
  handViewSettings();
  layouts_->setLayout(type, options.force, options.save, options.portrait);
}

void PopoverViewController::layoutToolbar() {
  CalendarSets& sets = CalendarSets::shared();
  if (sets.count() < 2) {
    toolbar_->setCalendarSetsButton(false, {});
  } else {
    const auto active = sets.activeId();
    const CalendarSetPtr set = active ? sets.set(*active) : nullptr;
    // Grey stands in when no set is active or the active one has no colour.
    toolbar_->setCalendarSetsButton(true, set ? set->color().value_or(Qt::gray) : QColor(Qt::gray));
  }
  toolbar_->update();
}

// The names follow remindersActive, so this has to be called after every change of that flag.
void PopoverViewController::updateAddButton() {
  const QString control = QStringLiteral("Ctrl");
  PopoverToolbar::setActionName(
      toolbar_->toolbarReminders,
      fillFormat(tr("%@ %@+R"), {remindersActive ? tr("Events") : tr("Reminders"), control}));
  PopoverToolbar::setActionName(
      toolbar_->toolbarAdd,
      fillFormat(tr("%@ %@+N"), {remindersActive ? tr("New Reminder") : tr("New Event"), control}));
}

void PopoverViewController::setCompletedButtonTitle(const QString& title) {
  toolbar_->setCompletedButtonTitle(title, ThemeManager::shared().currentTheme());
}

// Coalesced refresh and loading --------------------------------------------------------------

void PopoverViewController::eventStoreDidChange() {
  // Of a change of the store alone, what is loaded may take in just the items that changed.
  const bool asked = fullReloadAsked_;
  // refresh marks a full reload as asked for. The earlier value is put back afterwards: a full
  // reload that was already pending stays pending, and a change of the store alone does not count
  // as one.
  refresh({});
  fullReloadAsked_ = asked;
}

void PopoverViewController::refresh(RefreshOptions options) {
  fullReloadAsked_ = true;
  const bool scrollToTop = options.scrollToTop;
  // The pages wait for the first showing; the alarms do not, or an item synced in before the
  // user ever opens the popover would never ring.
  const bool reloads = layouts_ && selectedDate;
  if (reloads) {
    QPointer<PopoverViewController> self(this);
    // Kept as a plain pointer, so the manager has to outlive the queued request. If the controller
    // is gone when its turn comes, the manager must still be told that the refresh is finished, or
    // it would wait for an end that nobody reports.
    EventStoreManager* manager = &manager_;
    protocol_.requestReload([self, manager, scrollToTop] {
      if (self)
        self->startRefresh(scrollToTop);
      else
        manager->finishRefresh();
    });
  }
  // Asked for before the early return, so the notifications are rebuilt even without a reload.
  requestRebuild();
  if (!reloads) return;
  if (options.focus && window()) setFocus();
  layoutToolbar();
}

void PopoverViewController::requestRebuild() {
  // The same pattern as in refresh: a controller that is gone leaves the manager to finish the
  // rebuild.
  QPointer<PopoverViewController> self(this);
  EventStoreManager* manager = &manager_;
  protocol_.requestRebuild([self, manager] {
    if (self)
      self->rebuildNotifications();
    else
      manager->finishRebuild();
  });
}

void PopoverViewController::startRefresh(bool scrollToTop) {
  // From here on each path has to reach protocol_.end(), mostly through distributeAppointments.
  protocol_.begin();
  // Takes the request and clears it in one step. A full reload asked for after this point sets the
  // flag again and belongs to the next round.
  patchesStoreChanges_ = !std::exchange(fullReloadAsked_, false);
  scrollTableToTop = scrollToTop;
  if (remindersActive) return loadReminders();
  // A patch shows the same period: its pages keep what they show unless the patch falls through.
  if (patchesStoreChanges_)
    updateNavigationTitle(std::nullopt);
  else
    updateGridRange();
  // With access already given the load starts at once, so that the pool loads while the new
  // period's grid is painted; the question would first wait for that paint.
  if (manager_.eventStore().authorizationStatus(calendarstore::EntityType::Event) ==
      calendarstore::AuthorizationStatus::Authorized)
    return loadAppointments();
  QPointer<PopoverViewController> self(this);
  manager_.eventStore().requestAccess(calendarstore::EntityType::Event, [self](bool granted) {
    if (!self) return;
    if (granted)
      self->loadAppointments();
    else
      self->showAccessDenied();
  });
}

void PopoverViewController::showAccessDenied() {
  // Zero means that the records on show belong to no loaded version, so showPatchedEvents will not
  // apply a patch to this placeholder.
  shownEvents_ = 0;
  currentAppointments = {std::make_shared<VMAppointment>(tr("Access denied"))};
  setAppointments(std::nullopt);
  distributeAppointments();
}

// Picks what to load for the current layout: a patch of what is there, reminders alone, the List
// layout's range in two stages, or the layout's own window of days.
void PopoverViewController::loadAppointments() {
  if (!layouts_ || !selectedDate) return protocol_.end();
  // The wish for a patch counts once. If the patch cannot be used, the grid update that
  // startRefresh left out is made up for before the full load.
  if (std::exchange(patchesStoreChanges_, false)) {
    if (patchStoreChanges()) return;
    updateGridRange();
  }
  // No event calendars to read: the old events are cleared, and reminders are loaded on their own
  // if the settings mix them in with events.
  if (!manager_.calendars(calendarstore::EntityType::Event, false)) {
    clearEvents();
    shownEvents_ = 0;
    currentAppointments.clear();
    if (settings().boolForKey("showOnADayRemindersWithEvents")) {
      loadReminders();
    } else {
      distributeAppointments();
    }
    setAppointments(std::nullopt);
    return;
  }
  const ViewType layout = currentLayout();
  const Date selected = *selectedDate;
  if (isKind(layout, ViewType::landscape_List)) {
    const Date start = settings().doubleForKey("searchStart");
    const Date end = settings().doubleForKey("searchEnd");
    // The List range is split at the selected day. For a range of 1 March to 30 June and 10 April
    // selected, the past part is 1 March to 10 April and pastEventsLoaded then loads the rest. A
    // day beyond the end limits the past part to the end.
    if (selected > start) {
      dataHelper.loadPastEvents(start, selected > end ? end : selected);
    } else {
      dataHelper.clearPastEvents();
      // With nothing before the selected day no load will answer, so the next stage is started by
      // hand.
      pastEventsLoaded();
    }
    return;
  }
  const auto window = popover::eventWindow(layout, selected, dataHelper.endDate(selected));
  // This layout has no window to load, so the reload ends here with empty pages.
  if (!window) {
    setAppointments(std::nullopt);
    return protocol_.end();
  }
  loadEvents(*window, false);
}

// Tries to take in just the changed items for the current window. False sends loadAppointments on
// to a full load. The List layout is left out, as its events come in two parts.
bool PopoverViewController::patchStoreChanges() {
  const ViewType layout = currentLayout();
  if (isKind(layout, ViewType::landscape_List)) return false;
  const auto window = popover::eventWindow(layout, *selectedDate, dataHelper.endDate(*selectedDate));
  if (!window || !dataHelper.patchEvents(window->from, window->to, false)) return false;
  protocol_.loading(popover::LoadedEvents{*window, false});
  return true;
}

void PopoverViewController::loadEvents(popover::EventWindow window, bool singleCopies) {
  // The window is recorded before the load starts, since loadedEventsCover judges by this record.
  protocol_.loading(popover::LoadedEvents{window, singleCopies});
  dataHelper.loadEvents(window.from, window.to, singleCopies);
}

void PopoverViewController::clearEvents() {
  // Both sides must be cleared together. If the helper alone were emptied, protocol_ would still
  // report the old window as covered, and a layout would show no events instead of loading them.
  protocol_.cleared();
  dataHelper.clearEvents();
}

bool PopoverViewController::loadedEventsCover(ViewType layout) const {
  return selectedDate && protocol_.covers(layout, *selectedDate, dataHelper.endDate(*selectedDate));
}

// Reminders are not bound to a window of days, so in that mode the new day is shown from what is
// loaded without asking about coverage.
void PopoverViewController::showLoadedOrReload() {
  if (remindersActive || loadedEventsCover(currentLayout())) {
    updateGridRange();
    redistribute();
  } else {
    refresh({.scrollToTop = true, .focus = true});
  }
}

void PopoverViewController::pastEventsLoaded() {
  // The loader calls from its own thread; everything here reads the controller's state.
  QPointer<PopoverViewController> self(this);
  foundation::dispatch::mainAsync([self] {
    if (!self || !self->selectedDate) return;
    const Date start = settings().doubleForKey("searchStart");
    const Date end = settings().doubleForKey("searchEnd");
    const Date selected = *self->selectedDate;
    // The range ends on or before the selected day, so the past part is all there is. The events
    // ahead are cleared and the list is filled at once.
    if (end <= selected) {
      self->clearEvents();
      self->shownEvents_ = 0;
      self->currentAppointments.clear();
      self->distributeAppointments();
      return;
    }
    // Starts at the later of the range's start and the selected day, so the two parts do not
    // overlap. True asks for single copies.
    self->loadEvents({start >= selected ? start : selected, end}, true);
  });
}

// Takes loaded events to the pages and the list. It first tries the cheap ways, a patch and then
// the order already sorted, and builds the records anew if neither fits. reloadReminders is false
// when redistributing, so reminders are then filtered from those already loaded.
void PopoverViewController::eventsLoaded(bool reloadReminders) {
  if (showPatchedEvents()) return;
  // Cleared at the start, so branches whose records are filtered or mixed with reminders leave 0
  // behind and are not patched later.
  const quint64 shown = std::exchange(shownEvents_, 0);
  const ViewType layout = currentLayout();
  const bool withReminders = settings().boolForKey("showOnADayRemindersWithEvents") || remindersActive;
  // Besides the flag from selectLayout, the version must match: a load in between would have
  // changed the records.
  if (keepsDisplayOrder_ && shown && !withReminders && !isKind(layout, ViewType::landscape_List) &&
      dataHelper.versionedEvents().second == shown) {
    // The records shown are still the ones loaded: sorting them again would give the same order.
    shownEvents_ = shown;
    setAppointments(currentAppointments);
    return distributeAppointments();
  }
  // Freeing a long list of records takes time, so it is handed to the pool instead of holding up
  // the main thread.
  foundation::dispatch::releaseOnPool(std::exchange(currentAppointments, {}));
  if (withReminders) {
    if (reloadReminders)
      loadReminders();
    else
      remindersLoaded();
    return;
  }
  if (isKind(layout, ViewType::landscape_List)) {
    // The List layout applies the search text here, so its records are a selection and belong to
    // no version.
    currentAppointments =
        inDisplayOrder(dataHelper.filterEvents(searchFilter, false).value_or(QList<VMEventPtr>()));
    setAppointments(currentAppointments);
    return distributeAppointments();
  }
  // Records and version are fetched in one call, so the number kept is the one that belongs to
  // these records.
  const auto [loaded, version] = dataHelper.versionedEvents();
  // Kept even if nothing was loaded: a first event added later can then still arrive as a patch.
  shownEvents_ = version;
  if (loaded.isEmpty()) {
    setAppointments(std::nullopt);
    return distributeAppointments();
  }
  currentAppointments = inDisplayOrder(loaded);
  setAppointments(currentAppointments);
  distributeAppointments();
}

// Of a patch of the events shown, what it changed alone: the records it kept keep their places,
// and the pages are handed the records only where it changed any.
bool PopoverViewController::showPatchedEvents() {
  if (!shownEvents_ || remindersActive || settings().boolForKey("showOnADayRemindersWithEvents") ||
      isKind(currentLayout(), ViewType::landscape_List))
    return false;
  const std::shared_ptr<const DataHelper::EventsPatch> patch = dataHelper.lastPatch();
  // A patch fits only the version it was made from. Applied to any other list it would remove or
  // insert the wrong records, so a mismatch falls back to the full path in eventsLoaded.
  if (!patch || patch->basedOn != shownEvents_) return false;
  shownEvents_ = patch->version;
  // A patch without items changes nothing on the pages; just the version moves on, so that the
  // next patch finds its base.
  if (!patch->items.isEmpty()) {
    patchDisplayOrder(currentAppointments, patch->removed, patch->fresh);
    if (currentAppointments.isEmpty())
      setAppointments(std::nullopt);
    else if (layouts_ && selectedDate)
      layouts_->patchAppointments(currentAppointments, *selectedDate, scrollTableToTop, patch->touched);
  }
  distributeAppointments();
  return true;
}

void PopoverViewController::loadReminders() {
  if (remindersActive) {
    // Takes the events off the pages at once, before the access question and the load are
    // answered.
    setAppointments(std::nullopt);
    if (selectedDate) updateGridRange();
  }
  QPointer<PopoverViewController> self(this);
  manager_.eventStore().requestAccess(calendarstore::EntityType::Reminder, [self](bool granted) {
    if (!self) return;
    // Without access or reminder lists the answer is still passed on. remindersLoaded then shows
    // what there is and ends the reload.
    if (!granted || !self->manager_.calendars(calendarstore::EntityType::Reminder, false))
      return self->remindersLoaded();
    // Without bounds, reminders that have no due date come along too. When mixed with events they
    // are kept out by the two distant dates, which let every dated one through.
    if (self->remindersActive)
      self->dataHelper.loadReminders(std::nullopt, std::nullopt, self->remindersCompleted);
    else
      self->dataHelper.loadReminders(kDistantPast, kDistantFuture, self->remindersCompleted);
  });
}

void PopoverViewController::remindersLoaded() {
  // Lists with reminders in them have no events version and are rebuilt on each change.
  shownEvents_ = 0;
  const QList<VMReminderPtr> reminders =
      dataHelper.filterReminders(searchFilter).value_or(QList<VMReminderPtr>());
  if (remindersActive) {
    foundation::dispatch::releaseOnPool(std::exchange(currentAppointments, {}));
    if (reminders.isEmpty()) {
      currentAppointments = {std::make_shared<VMAppointment>(tr("No reminders"))};
      setAppointments(std::nullopt);
    } else {
      currentAppointments = popover::asAppointments(reminders);
      if (!remindersCompleted) {
        QList<VMAppointmentPtr> placed;
        // The list shows every reminder, but a place on the pages needs both a start and a due
        // date, so only those are sorted and handed over.
        for (const VMReminderPtr& reminder : reminders)
          if (reminder->startDate && reminder->dueDate) placed.append(reminder);
        sortByDisplayOrder(placed);
        setAppointments(placed);
      }
    }
    return distributeAppointments();
  }
  // The same search text is applied to events and reminders, so the two halves of the merged list
  // match.
  const QList<VMEventPtr> events = dataHelper.filterEvents(searchFilter, false).value_or(QList<VMEventPtr>());
  if (events.isEmpty() && reminders.isEmpty()) {
    setAppointments(std::nullopt);
    return distributeAppointments();
  }
  QList<VMAppointmentPtr> merged = popover::asAppointments(events);
  sortByDisplayOrder(merged);
  merged.append(popover::asAppointments(reminders));
  sortByDisplayOrder(merged);
  currentAppointments = merged;
  setAppointments(currentAppointments);
  distributeAppointments();
}

void PopoverViewController::search(const QString& text) {
  // Set at once, so a reload that ends before the queued step below already filters by the new
  // text. No new load is needed, as the filter works on what is loaded.
  searchFilter = text;
  QPointer<PopoverViewController> self(this);
  manager_.afterRefresh([self] {
    if (!self) return;
    self->redistribute();
  });
}

// A new picture from what is loaded: it never ends a running reload.
void PopoverViewController::redistribute() {
  protocol_.redistribute([this] {
    if (remindersActive)
      remindersLoaded();
    else
      eventsLoaded(false);
  });
}

// Period, title and distribution --------------------------------------------------------------

void PopoverViewController::updateGridRange() {
  if (!selectedDate) return;
  showDate(*selectedDate);
  firstGridMonthDay = dates::startOfWeek(dates::startOfMonth(*selectedDate));
  // The month grid has six weeks of seven days, 42 in all, so the last is 41 days after the first.
  // With weeks starting on Monday, May 2024 runs from 29 April to 9 June.
  lastGridMonthDay = dates::addingDays(*firstGridMonthDay, 41);
  updateNavigationTitle(std::nullopt);
}

void PopoverViewController::showDate(Date date) {
  if (!layouts_) return;
  // The pages get the current clock and settings before the date, so that they lay out the new
  // period with these.
  handViewSettings();
  layouts_->showDate(date);
}

ViewSettings PopoverViewController::viewSettings() const {
  return ViewSettings::read(settings(), clock_, ThemeManager::shared().currentTheme());
}

void PopoverViewController::handViewSettings() {
  if (layouts_) layouts_->setViewSettings(viewSettings());
}

void PopoverViewController::tickClock() {
  clock_ = ViewClock::current();
  handViewSettings();
  // At the next whole minute, as the clock turns: a repeating timer would drift off it.
  const double next = (std::floor(clock_.now / 60) + 1) * 60;
  clockTick_.start(std::max(1, int(std::ceil((next - clock_.now) * 1000))));
}

// A given text is shown as a hover title; without one the title returns to the period of the
// current layout. If there is no period title, the previous title stays.
void PopoverViewController::updateNavigationTitle(const std::optional<QString>& title) {
  const Theme theme = ThemeManager::shared().currentTheme();
  if (title) {
    title_ = popover::hoverTitle(*title, theme);
  } else {
    if (!selectedDate) return;
    const auto period = popover::periodTitle(currentLayout(), *selectedDate, theme);
    if (!period) return;
    title_ = *period;
  }
  toolbar_->todayButton->setNavigationTitle(title_);
}

const popover::NavigationTitle& PopoverViewController::navigationTitle() const { return title_; }

void PopoverViewController::setAppointments(const std::optional<QList<VMAppointmentPtr>>& appointments) {
  // An empty optional clears the pages. The scroll wish is read here and set back to true by
  // distributeAppointments, so a caller that wants its wish respected calls this first.
  if (layouts_ && selectedDate) layouts_->setAppointments(appointments, *selectedDate, scrollTableToTop);
}

// The last step of each load or redistribution. The day list is filled if the layout has one, and
// the reload is ended either way.
void PopoverViewController::distributeAppointments() {
  const ViewType layout = currentLayout();
  TableView* list = layouts_ && showsDayList(layout) ? layouts_->dayList() : nullptr;
  if (list && selectedDate)
    popover::distributeToList(*list, dataHelper,
                              {layout, *selectedDate, currentAppointments, remindersActive, searchFilter,
                               scrollTableToTop, layouts_->monthPage()});
  // Scrolling to the top is the default, so a wish to stay in place holds for one distribution.
  scrollTableToTop = true;
  protocol_.end();
  qCInfo(lcPopover, "showing %lld records of \"%s\"", qint64(currentAppointments.size()),
         qPrintable(title_.text));
  // Sent after the state is settled, so a receiver may ask for a new refresh.
  Q_EMIT distributed();
}

// Period steps --------------------------------------------------------------------------------

bool PopoverViewController::inWeekOf(Date date, Date other) const {
  // The week-of-year's own year: 29 December can lie in week 1 of the next year.
  const Calendar calendar = VMCalendar::shared().calendar();
  return calendar.weekOfYear(date) == calendar.weekOfYear(other) &&
         calendar.yearForWeekOfYear(date) == calendar.yearForWeekOfYear(other);
}

void PopoverViewController::stepYear(int direction) {
  if (!selectedDate) return;
  // Steps from the first of the month, which exists in every year, unlike 29 February.
  const Date date = dates::adding(dates::startOfMonth(*selectedDate), direction, Calendar::Unit::Year);
  const Calendar calendar = VMCalendar::shared().calendar();
  // Arriving in the current year selects today itself. With today 10 May 2024, a step forward from
  // 31 March 2023 first gives 1 March 2024 and then becomes 10 May.
  selectedDate =
      calendar.components(date).year == calendar.components(dates::today()).year ? dates::today() : date;
  refresh({.scrollToTop = true, .focus = true});
}

void PopoverViewController::stepMonth(int direction) {
  if (!selectedDate) return;
  const Date date = dates::adding(dates::startOfMonth(*selectedDate), direction, Calendar::Unit::Month);
  // Comparing the first days of the months takes the year into account too.
  selectedDate = dates::startOfMonth(date) == dates::startOfMonth(dates::today()) ? dates::today() : date;
  refresh({.scrollToTop = true, .focus = true});
}

void PopoverViewController::stepWeek(int direction, bool fromWeekStart) {
  if (!selectedDate) return;
  // From a Thursday, a step forward from the week start selects the first day of next week, and
  // otherwise next Thursday. If the week reached is the current one, today is selected in either
  // case.
  const Date base = fromWeekStart ? dates::startOfWeek(*selectedDate) : *selectedDate;
  const Date date = dates::adding(base, direction, Calendar::Unit::Week);
  selectedDate = inWeekOf(date, dates::today()) ? dates::today() : date;
  refresh({.scrollToTop = true, .focus = true});
}

void PopoverViewController::stepDay(int direction) {
  if (!selectedDate) return;
  const Date old = *selectedDate;
  selectedDate = dates::addingDays(old, direction);
  // Within one week the loaded events will often do, which showLoadedOrReload checks; crossing
  // into another week reloads.
  if (inWeekOf(old, *selectedDate)) {
    showLoadedOrReload();
  } else {
    refresh({.scrollToTop = true, .focus = true});
  }
}

// Answers to the calendar views -------------------------------------------------------------

void PopoverViewController::yearDayClicked(Date day) {
  selectedDate = day;
  // Read before setViewType below replaces the layout.
  const bool portrait = currentLayout() == ViewType::portrait_Year;
  static constexpr ViewType kTargets[] = {ViewType::portrait_Month,      ViewType::portrait_MonthList,
                                          ViewType::portrait_WeekAgenda, ViewType::portrait_WeekWeek,
                                          ViewType::portrait_WeekList,   ViewType::portrait_WeekDay};
  const qint64 yearToView = settings().integerForKey("yearToView");
  // For any other value the year stays on show and only the selected day changes.
  if (yearToView >= 0 && yearToView <= 5) {
    const ViewType target = kTargets[yearToView];
    setViewType(portrait ? target : static_cast<ViewType>(rawValue(target) | 8), {.save = true});
  }
  refresh({.scrollToTop = true, .focus = true});
}

void PopoverViewController::dateLabelClicked(Date day) {
  if (!selectedDate) return;
  const bool sameMonth = dates::month(day) == dates::month(*selectedDate);
  selectedDate = day;
  // A day in the same month is likely to be loaded already; showLoadedOrReload makes sure and
  // reloads if not.
  if (sameMonth) {
    showLoadedOrReload();
  } else {
    refresh({.scrollToTop = true, .focus = true});
  }
}

bool PopoverViewController::editorPageShown() const {
  for (QWidget* page : presentations_.presented())
    if (dynamic_cast<EventPage*>(page) || dynamic_cast<ReminderPage*>(page)) return true;
  return false;
}

void PopoverViewController::openAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) {
  // While an editor page is open, a click on another item is ignored, so the page with its unsaved
  // entries is not covered or replaced.
  if (!editorPageShown()) showAppointment(event, reminder);
}

void PopoverViewController::openRow(const VMEventPtr& event, const VMReminderPtr& reminder) {
  if (!editorPageShown()) showAppointment(event, reminder);
}

void PopoverViewController::weekStripDateClicked(std::optional<Date> day) {
  // The portrait week list stays as it is and moves to the day. In other layouts a click on a day
  // opens the day view.
  if (currentLayout() == ViewType::portrait_WeekList && day) {
    selectedDate = *day;
  } else if (day) {
    selectedDate = *day;
    setViewType(ViewType::portrait_WeekDay, {.save = true});
    updateNavigationTitle(std::nullopt);
  } else {
    // No day means that the whole week was asked for. The selected day is kept, but if it lies in
    // the current week, today takes its place.
    const Date weekStart = dates::startOfDay(dates::startOfWeek(foundation::now()));
    const Date weekEnd = dates::adding(weekStart, 1, Calendar::Unit::Week);
    if (selectedDate && weekStart <= *selectedDate && *selectedDate < weekEnd) selectedDate = dates::today();
    setViewType(ViewType::portrait_WeekWeek, {.save = true});
    updateNavigationTitle(std::nullopt);
  }
  showLoadedOrReload();
}

void PopoverViewController::duplicate(const TableEventsPtr& row) {
  if (!row) return;
  // A copy starts from the original's date if its stored event is there, and without a date
  // otherwise.
  if (row->event)
    newEvent(row->event->event ? std::optional<Date>(row->event->event->startDate) : std::nullopt,
             row->event);
  else if (row->reminder)
    newReminder(row->reminder->startDate, row->reminder);
}

void PopoverViewController::dateLabelClicked(DateLabelView* label) {
  if (label) dateLabelClicked(label->date);
}

void PopoverViewController::monthClicked(Date month) {
  selectedDate = month;
  refresh({.scrollToTop = true, .focus = true});
}

void PopoverViewController::weekStripDateClicked(DateLabelView* label) {
  // A missing label is passed on as no day, which opens the week view.
  weekStripDateClicked(label ? std::optional<Date>(label->date) : std::nullopt);
}

void PopoverViewController::selectDay(Date day) {
  selectedDate = dates::startOfDay(day);
  refresh({.scrollToTop = true, .focus = true});
}

// The day sheet, maps and mail are in popoverpages.cpp, the item writes in popover/writes.cpp.

void PopoverViewController::copyLink(const VMEventPtr& event, const VMReminderPtr& reminder) {
  const auto link = popover::itemLink(event.get(), reminder.get());
  // Without a link the clipboard keeps what it holds.
  if (!link) return;
  QGuiApplication::clipboard()->setText(*link);
}

void PopoverViewController::requestReminderAccess(std::function<void(bool granted)> answer) {
  manager_.eventStore().requestAccess(calendarstore::EntityType::Reminder, std::move(answer));
}

// Resizing -------------------------------------------------------------------------------------

ui::PopoverWindow* PopoverViewController::popoverWindow() const {
  return qobject_cast<ui::PopoverWindow*>(window());
}

QSizeF PopoverViewController::layoutAreaSize() const {
  // Measures the pages without toolbar and frame, because the layouts have to fit into that area.
  return body_ ? QSizeF(body_->size()) : QSizeF(size());
}

bool PopoverViewController::isPortrait() const {
  const QSizeF area = layoutAreaSize();
  // A square area counts as portrait.
  return area.height() >= area.width();
}

bool PopoverViewController::mouseDown(QMouseEvent* event) {
  // The event comes from the root view, so the point goes through screen coordinates into those of
  // the controller, whose size is used for the edges.
  const QPointF point = mapFromGlobal(event->globalPosition());
  const popover::ResizeGrip grip = popover::resizeGripAt(point, size());
  resizeHorizontal = grip.horizontal;
  resizeVertival = grip.vertical;
  resizeFromLeft_ = grip.horizontal && point.x() < PopoverView::kFrame;
  // A detached popover resizes as an ordinary window, so the press is left to it.
  return grip.active() && !detached_;
}

void PopoverViewController::mouseUp(QMouseEvent*) {
  resizeHorizontal = false;
  resizeVertival = false;
}

void PopoverViewController::mouseDragged(QMouseEvent* event) {
  ui::PopoverWindow* popover = popoverWindow();
  if (detached_ || !popover || (!resizeHorizontal && !resizeVertival)) return;
  // Taken before the size changes; it selects the minimum size and is compared afterwards to
  // notice a turn.
  const bool portraitBefore = isPortrait();
  const QRect frame(mapToGlobal(QPoint(0, 0)), size());
  const QScreen* screen = popover->screen();
  // QRect::right() is the last column inside, hence the + 1. On a screen 1920 wide that starts at
  // 0, a frame ending at 1907 or beyond counts as being at the edge.
  const bool atRightEdge = screen && frame.x() + frame.width() + 13 >= screen->geometry().right() + 1;
  // Mapped anew for each event, because the last step may have moved or resized the view.
  const QPointF pointer = mapFromGlobal(event->globalPosition());
  const QSizeF content = popover->contentSize();
  QSizeF next = popover::resizedContent(content, {resizeHorizontal, resizeVertival}, pointer, size(),
                                        portraitBefore, atRightEdge);
  // The grabbed left edge moves with the pointer; the right and bottom edges grow away from the top left.
  const auto apply = [&](QSizeF wanted) {
    const QSize target = wanted.toSize();
    QPoint origin = popover->pos();
    // Growing from 400 to 420 moves the origin 20 to the left, so the right edge stays where it
    // was. The old width must be read before setContentSize changes it.
    if (resizeFromLeft_) origin.rx() -= target.width() - popover->width();
    popover->setContentSize(target);
    popover->setGeometry(QRect(origin, target));
    // The layouts are settled at once, outer before inner, as isPortrait below measures the pages
    // and would otherwise see their old size.
    if (layout()) layout()->activate();
    if (popoverView_->layout()) popoverView_->layout()->activate();
    settings().set(double(target.width()), "popoverWidth");
    settings().set(double(target.height()), "popoverHeight");
  };
  apply(next);
  const bool portraitAfter = isPortrait();
  if (portraitAfter == portraitBefore) return;
  // The turn shows the stored layout in its other orientation.
  setViewType(ViewType::userDefaults, {.save = true});
  // resizedContent used the minimum of the old orientation. A landscape popover may be 430 high,
  // which is too low once it is portrait, so it is raised to 535 and applied again; the next line
  // does the same for the width.
  if (portraitAfter && next.height() < 535) next.setHeight(535), apply(next);
  if (!portraitAfter && next.width() < 400) next.setWidth(400), apply(next);
  refresh({.scrollToTop = true, .focus = true});
}

// Keys -----------------------------------------------------------------------------------------

void PopoverViewController::keyPressEvent(QKeyEvent* event) {
  const bool control = event->modifiers().testFlag(Qt::ControlModifier);
  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  switch (event->key()) {
    case Qt::Key_Left:
      // A handled key returns here and so stays accepted. The arrow keys work with any modifier,
      // the letters need Ctrl.
      return OnDecrement();
    case Qt::Key_Right:
      return OnIncrement();
    case Qt::Key_R:
      if (control) return OnReminders();
      break;
    case Qt::Key_N:
      if (control) return OnAdd(shift);
      break;
    case Qt::Key_T:
      if (control) return OnNavigationString();
      break;
    case Qt::Key_Plus:
    // On many keyboards plus is the shifted equals key, so Ctrl with either one enlarges the text.
    case Qt::Key_Equal:
      if (control) return OnIncreaseTextSize();
      break;
    case Qt::Key_Minus:
      if (control) return OnDecreaseTextSize();
      break;
    case Qt::Key_0:
      if (control) return OnResetTextSize();
      break;
    default:
      break;
  }
  // Keys not used here, including the letters without Ctrl, go to the base class, which ignores
  // them so that the parent gets its turn.
  QWidget::keyPressEvent(event);
}
