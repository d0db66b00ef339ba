#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "agenda/datahelper.h"
#include "agenda/itempresenter.h"
#include "editors/event/eventpage.h"
#include "editors/reminder/reminderpage.h"
#include "model/eventstoremanager.h"
#include "model/viewsettings.h"
#include "model/viewtype.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "paging/pagerprotocols.h"
#include "platform/ui/popoverwindow.h"
#include "popover/invitations.h"
#include "popover/loadspans.h"
#include "popover/navigationtitle.h"
#include "popover/popoverhost.h"
#include "popover/popoverlayouts.h"
#include "popover/popoverresize.h"
#include "popover/popoverview.h"
#include "popover/presentations.h"
#include "popover/refreshprotocol.h"
#include "popover/searchview.h"
#include "popover/writes.h"
#include "views/agenda/agendaviewdelegate.h"
#include "views/day-grid/daygridviewdelegate.h"
#include "views/day-list/tableview.h"
#include "views/month/minimonthviewdelegate.h"
#include "views/month/monthviewdelegate.h"
#include "views/month/weekviewdelegate.h"
#include "views/week-grid/weekgridviewdelegate.h"
#include "views/week-grid/weekviewalldaydelegate.h"

class InvitationsViewController;
class PopoverToolbar;
class SearchViewDelegate;
class QMenu;
namespace calendarstore {
struct Error;
}

// The popover's content controller: it owns the selected date, the toolbar, reminders mode
// and the records on screen, keeps the display current through one coalesced refresh, and
// answers the layouts, pagers and lists. Views never touch the store; every reload starts
// here. Main thread only.
class PopoverViewController : public QWidget,
                              public ui::PopoverDelegate,
                              public EventStoreManagerDelegate,
                              public DataHelperDelegate,
                              public TableViewDelegate,
                              public MonthViewDelegate,
                              public MiniMonthViewDelegate,
                              public WeekViewDelegate,
                              public AgendaViewDelegate,
                              public WeekGridViewDelegate,
                              public DayGridViewDelegate,
                              public WeekViewAllDayDelegate,
                              public MonthPageControllerDelegate,
                              public MonthPageControllerCWDelegate,
                              public MiniMonthPageControllerDelegate,
                              public WeekViewPageControllerDelegate,
                              public AgendaPageControllerDelegate,
                              public WeekWeekPageControllerDelegate,
                              public WeekDayPageControllerDelegate,
                              public YearPageControllerDelegate,
                              public PopoverViewMouseDelegate,
                              public EventViewDelegate,
                              public ReminderViewDelegate,
                              public InvitationsViewDelegate,
                              public SearchViewDelegate,
                              public ItemPresenter,
                              private popover::WritesPresenter {
  Q_OBJECT

 public:
  // The layout switcher comes from the paging layer; none gives an empty popover body,
  // which tests of the toolbar and the refresh protocol use.
  explicit PopoverViewController(std::unique_ptr<PopoverLayouts> layouts, EventStoreManager& manager,
                                 QWidget* parent = nullptr);
  ~PopoverViewController() override;

  // Registers ("Main", "PopoverViewController") for the application delegate; the controllers
  // made there ask the host for what lies outside the popover.
  static void registerInterfaces(PopoverHost* host = nullptr);
  void setHost(PopoverHost* host) { host_ = host; }

  DataHelper dataHelper;
  std::optional<foundation::Date> selectedDate;
  bool remindersActive = false;
  bool remindersCompleted = false;
  QList<VMAppointmentPtr> currentAppointments;
  std::optional<foundation::Date> firstGridMonthDay;
  std::optional<foundation::Date> lastGridMonthDay;
  QString searchFilter;
  bool alertOpen = false;
  // An event or reminder page is among the presented pages.
  bool editorPageShown() const;
  QList<VMEventPtr> openInvitations;
  bool scrollTableToTop = true;
  bool resizeVertival = false;
  bool resizeHorizontal = false;

  PopoverView* popoverView() const { return popoverView_; }
  // What answers the List layout's search panel.
  SearchViewDelegate* searchDelegate() const { return const_cast<PopoverViewController*>(this); }
  PopoverToolbar* toolbar() const { return toolbar_; }
  PopoverLayouts* mainViewController() const { return layouts_.get(); }
  ViewType currentLayout() const { return layouts_ ? layouts_->currentLayout() : ViewType::none; }
  EventStoreManager& storeManager() const { return manager_; }
  const RefreshProtocol& refreshProtocol() const { return protocol_; }
  // ItemPresenter: what links, search results and notifications open.
  const DataHelper& loadedItems() const override { return dataHelper; }
  void showWriteError(const QString& description) override { showStoreError(description); }

  // Lifecycle.
  void viewWillAppear();
  void viewDidDisappear();
  // ui::PopoverDelegate
  void popoverWillShow() override;
  bool popoverShouldClose() override;
  void popoverDidClose() override;
  bool popoverShouldDetach(QPoint pointer) override;
  void popoverDidDetach() override;

  // Toolbar.
  void OnNavigationString();
  void OnDecrement();
  void OnIncrement();
  void OnMenu();
  void OnChangeLayout(int tag);
  void OnMenuSelected(int tag);
  void selectLayout(int tag);
  void showPreferences();
  void OnIncreaseTextSize();
  void OnDecreaseTextSize();
  void OnResetTextSize();
  void OnZoomIn();
  void OnZoomOut();
  void OnReminders();
  void OnRemindersCompleted();
  void OnCalendarSet();
  void OnSelectCalendarSet(int tag);
  void OnAdd(bool shift);
  void OnQuit();
  // The calendar-set menu as OnCalendarSet builds it, for its tests.
  std::unique_ptr<QMenu> calendarSetMenu() const;

  // force: shown anew also when it is the shown layout; save: remembered as the orientation's
  // last layout; portrait: its portrait variant whatever the popover's shape.
  struct LayoutOptions {
    bool force = false;
    bool save = false;
    bool portrait = false;
  };
  void setViewType(ViewType type, LayoutOptions options);
  void layoutToolbar();
  void updateAddButton();
  void setCompletedButtonTitle(const QString& title);

  // Coalesced refresh and loading.
  // Store changes keep the list's place; what the user asked for shows from the top, focused.
  void refresh(RefreshOptions options) override;
  void startRefresh(bool scrollToTop);
  void loadAppointments();
  void showAccessDenied();
  void loadReminders();
  void pastEventsLoaded() override;
  void eventsLoaded(bool reloadReminders) override;
  void remindersLoaded() override;
  void search(const QString& text);
  void eventStoreDidChange() override;

  // Period, title and distribution.
  void updateGridRange();
  void showDate(foundation::Date date);
  const popover::NavigationTitle& navigationTitle() const;
  void setAppointments(const std::optional<QList<VMAppointmentPtr>>& appointments);
  void distributeAppointments();

  // Period steps.
  // A year or a month from the first day of the selected month, a week from the selected date
  // or its week's start, landing on today within the present period; a day step within one
  // week only redistributes.
  void previousYear() override { stepYear(-1); }
  void nextYear() override { stepYear(1); }
  void previousMonth() override { stepMonth(-1); }
  void nextMonth() override { stepMonth(1); }
  void previousWeek(bool fromWeekStart) override { stepWeek(-1, fromWeekStart); }
  void nextWeek(bool fromWeekStart) override { stepWeek(1, fromWeekStart); }
  void previousDay() override { stepDay(-1); }
  void nextDay() override { stepDay(1); }

  // Answers to the calendar views.
  void yearDayClicked(foundation::Date day) override;
  void dateLabelClicked(foundation::Date day);
  void dateLabelClicked(DateLabelView* label) override;
  void monthClicked(foundation::Date month) override;
  void openAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) override;
  // Paste or Duplicate on a day: at the copied item's time of day, else at noon (today: the
  // next full hour).
  void newEvent(foundation::Date on, const VMEventPtr& copying) override { writes_.newEventOn(on, copying); }
  void newReminder(foundation::Date on, const VMReminderPtr& copying) override {
    writes_.newReminderOn(on, copying);
  }
  // "New Event" / "New Reminder" of a month grid's day menu.
  void newEvent(foundation::Date on) override { writes_.newEventOn(on, nullptr); }
  void newReminder(foundation::Date on) override { writes_.newReminderOn(on, nullptr); }
  // A new item at a start (none: the next full hour, on the selected day when that is not
  // today), prefilled from the template.
  void newEvent(std::optional<foundation::Date> start, const VMEventPtr& templateEvent) override {
    writes_.newEvent(start, templateEvent);
  }
  void newReminder(std::optional<foundation::Date> start, const VMReminderPtr& templateReminder) override {
    writes_.newReminder(start, templateReminder);
  }
  // A strip day, or none when the selected day was clicked again.
  void weekStripDateClicked(std::optional<foundation::Date> day);
  void weekStripDateClicked(DateLabelView* label) override;
  void showAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) override {
    writes_.showAppointment(event, reminder);
  }
  void updateNavigationTitle(const std::optional<QString>& title) override;
  void selectDay(foundation::Date day) override;
  void showDay(foundation::Date day) override;
  void saveMovedEvent(const VMEventPtr& event) override { writes_.saveMovedEvent(event); }
  void saveMovedReminder(const VMReminderPtr& reminder) override { writes_.saveMovedReminder(reminder); }
  void saveMoved(const VMEventPtr& event, const VMReminderPtr& reminder) override {
    writes_.saveMoved(event, reminder);
  }
  void toggleCompleted(const VMReminderPtr& reminder) override { writes_.toggleCompleted(reminder); }
  void toggleCompleted(const VMReminderPtr& reminder, bool completed) override {
    writes_.toggleCompleted(reminder, completed);
  }

  // TableViewDelegate
  void openRow(const VMEventPtr& event, const VMReminderPtr& reminder) override;
  void duplicate(const TableEventsPtr& row) override;
  void openInMaps(const VMEventPtr& event, const VMReminderPtr& reminder) override;
  void shareByMail(const VMEventPtr& event, const VMReminderPtr& reminder) override;
  void toggleCompleted(bool granted, const VMReminderPtr& reminder, bool completed) override {
    writes_.toggleCompleted(granted, reminder, completed);
  }
  void deleteAppointment(const VMEventPtr& event, const VMReminderPtr& reminder) override {
    writes_.deleteAppointment(event, reminder);
  }
  void copyLink(const VMEventPtr& event, const VMReminderPtr& reminder) override;
  void requestReminderAccess(std::function<void(bool granted)> answer) override;

  // PopoverViewMouseDelegate: resizing by the edges.
  bool mouseDown(QMouseEvent* event) override;  // true when a resize starts
  void mouseDragged(QMouseEvent* event) override;
  void mouseUp(QMouseEvent* event) override;

  // Item actions and the editor pages' writes are popover::Writes; pages and sheets are shown
  // inside the popover (popoverpages.cpp), a page opened from the invitations or day sheet on it.
  InvitationsViewController* invitationsViewController() const;
  const Presentations& presentations() const { return presentations_; }
  // Dismisses the page when this controller presented it.
  void dismissPresented(QWidget* page) override;
  void confirmDelete(const VMEventPtr& event, EventPage* page) { writes_.confirmDelete(event, page); }
  void confirmDelete(const VMReminderPtr& reminder, ReminderPage* page) {
    writes_.confirmDelete(reminder, page);
  }
  void updateEvent(EventPage* page, bool replyOnly) { writes_.updateEvent(page, replyOnly); }
  void createEvent(EventPage* page) { writes_.createEvent(page); }
  void updateReminder(ReminderPage* page) { writes_.updateReminder(page); }
  void createReminder(ReminderPage* page) { writes_.createReminder(page); }
  void setCompleted(const VMReminderPtr& reminder, bool completed) {
    writes_.setCompleted(reminder, completed);
  }
  // EventViewDelegate
  void closeEventEditor(EventPage* page) override { writes_.closeEventEditor(page); }
  void cancelEventEditor(EventPage* page) override { writes_.cancelEventEditor(page); }
  void saveEditedEvent(EventPage* page, bool replyOnly) override { writes_.saveEditedEvent(page, replyOnly); }
  void saveNewEvent(EventPage* page) override { writes_.saveNewEvent(page); }
  void deleteEvent(EventPage* page) override { writes_.deleteEvent(page); }
  // ReminderViewDelegate
  void closeReminderEditor(ReminderPage* page) override { writes_.closeReminderEditor(page); }
  void cancelReminderEditor(ReminderPage* page) override { writes_.cancelReminderEditor(page); }
  void saveEditedReminder(ReminderPage* page) override { writes_.saveEditedReminder(page); }
  void saveNewReminder(ReminderPage* page) override { writes_.saveNewReminder(page); }
  void completeReminder(ReminderPage* page) override { writes_.completeReminder(page); }
  void deleteReminder(ReminderPage* page) override { writes_.deleteReminder(page); }

  // The one entry of the rebuild of alarm notifications and search items, followed by the
  // scan of unanswered invitations (invitationswrites.cpp).
  void rebuildNotifications();
  // Queues one rebuild behind any reload; also before the popover was first shown.
  void requestRebuild();
  // Scans for unanswered invitations; the list reaches the main thread whole.
  void loadInvitations(bool granted);
  void updateInvitationsButton();
  // The invitations button outside reminders mode.
  void showInvitations();
  // InvitationsViewDelegate
  void closeInvitations(InvitationsViewController* sheet) override;

 Q_SIGNALS:
  // Every distribution, the end of a reload or of a redistribution.
  void distributed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The invitation scans running on the pool read the store manager the controller was given;
  // the controller waits for them when it goes, so that manager outlives them.
  struct RunningScans {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
  };
  std::shared_ptr<RunningScans> scans_ = std::make_shared<RunningScans>();

  void buildMoreMenu();
  void applyToolbarImages();
  void setTextSizeOffset(int change, bool reset);
  void stepPeriod(int direction);
  void stepYear(int direction);
  void stepMonth(int direction);
  void stepWeek(int direction, bool fromWeekStart);
  void stepDay(int direction);
  // The List layout's step by the span of "showEvents", back (-1) or forward (1).
  void stepListSpan(int direction);
  void redistribute() override;
  // The layout shown by the switcher, with the theme put in force and the settings handed first.
  void showLayout(ViewType type, LayoutOptions options);
  // The settings the pages show by, read afresh, with the clock of the last tick.
  ViewSettings viewSettings() const;
  // That value handed to the layouts.
  void handViewSettings();
  // The clock set to now and handed down; the next tick at the next whole minute.
  void tickClock();
  // What is loaded redistributed where it serves the layout now shown, else a reload.
  void showLoadedOrReload();
  bool loadedEventsCover(ViewType layout) const;
  void loadEvents(popover::EventWindow window, bool singleCopies);
  void clearEvents();
  bool inWeekOf(foundation::Date date, foundation::Date other) const;
  bool isPortrait() const;
  ui::PopoverWindow* popoverWindow() const;
  QSizeF layoutAreaSize() const;

  EventStoreManager& manager_;
  PopoverHost* host_ = nullptr;
  std::unique_ptr<PopoverLayouts> layouts_;
  PopoverView* popoverView_ = nullptr;
  PopoverToolbar* toolbar_ = nullptr;
  QWidget* body_ = nullptr;
  popover::NavigationTitle title_;
  bool shownOnce_ = false;
  bool detached_ = false;
  bool resizeFromLeft_ = false;
  RefreshProtocol protocol_;
  quint64 settingsObserver_ = 0;
  ViewClock clock_ = ViewClock::current();
  QTimer clockTick_;
  // Whether a reload was asked for since the last one started for more than a change of the
  // store, and whether the running one may patch the store's changes into what is loaded.
  bool fullReloadAsked_ = true;
  bool patchesStoreChanges_ = false;
  // The version of the loaded events that currentAppointments shows in display order (0: they
  // show something else), which a patch of them may be applied to.
  quint64 shownEvents_ = 0;
  // While a layout switch shows what is loaded: the records keep the display order they have.
  bool keepsDisplayOrder_ = false;
  bool showPatchedEvents();
  // Patches the store's changes into the loaded events where it can, as a load would report.
  bool patchStoreChanges();

  // What the writes ask of the popover (popoverpages.cpp).
  EventViewDelegate* eventPageDelegate() override { return this; }
  ReminderViewDelegate* reminderPageDelegate() override { return this; }
  DataHelper* pageDataHelper() override { return &dataHelper; }
  std::optional<foundation::Date> selectedDay() const override { return selectedDate; }
  void presentPage(QWidget* page, PageOptions options) override;
  void dismissPage(QWidget* page) override;
  void setPopoverTransient(bool transient) override;
  void enablePeriodSteps() override { setPeriodStepsEnabled(true); }
  void restoreToolbar() override;
  void ask(const QString& title, const QString& question, const QStringList& buttons,
           std::function<void(int)> answered) override;
  void showStoreError(const QString& description) override;
  void setPeriodStepsEnabled(bool enabled);
  // A new invitations or day sheet with its rows, in place of one open before.
  InvitationsViewController* openSheet(InvitationsViewController::Kind kind,
                                       const QList<TableEventsPtr>& rows,
                                       std::optional<foundation::Date> day);
  Presentations presentations_;
  QPointer<InvitationsViewController> invitationsViewController_;
  popover::Writes writes_{manager_, *this};
};
