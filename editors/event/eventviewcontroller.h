#pragma once

#include <QPointer>
#include <QScrollArea>
#include <atomic>
#include <functional>
#include <optional>

#include "controls/modalview.h"
#include "controls/textfield.h"
#include "controls/tokenfield.h"
#include "editors/event/attendees.h"
#include "editors/event/eventpage.h"
#include "editors/event/eventrows.h"
#include "editors/event/morerows.h"
#include "editors/event/rowlayout.h"
#include "editors/panels/attachmentsrow.h"
#include "editors/panels/colorrow.h"
#include "editors/panels/customalarmviewcontroller.h"
#include "editors/panels/datepicker.h"
#include "editors/panels/linkrow.h"
#include "editors/panels/locationrow.h"
#include "editors/panels/repeatcustomviewcontroller.h"
#include "editors/panels/timeviewmiddle.h"
#include "editors/panels/timezoneviewcontroller.h"
#include "editors/panels/traveltimeviewcontroller.h"
#include "platform/contacts/contactstore.h"
#include "platform/ui/popoverwindow.h"

class EventStoreManager;

// The event page: the form in which one event is created, edited or duplicated. It keeps what
// the user chooses in its edit state (the members named current…) and its rows, and hands
// itself to its delegate to go back, cancel, save or delete; it never writes to the store.
class EventViewControllerMac : public ModalView,
                               public EventPage,
                               public ModalViewMouseDelegate,
                               public ModalViewDragDelegate,
                               public TextFieldDelegate,
                               public panels::DatePickerDelegate,
                               public panels::LocationRowDelegate,
                               public panels::AttachmentsRowDelegate,
                               public panels::CustomAlarmViewDelegate,
                               public panels::TimeZoneViewDelegate,
                               public panels::RepeatCustomViewDelegate,
                               public panels::TravelTimeViewControllerDelegate,
                               public TokenFieldDelegate {
  Q_OBJECT

 public:
  static constexpr int openBtnWidth = 80;
  static constexpr int mapDefaultHeight = 150;
  static constexpr int toolbarShownHeight = 41;
  static constexpr int kChevronWidth = 12;

  explicit EventViewControllerMac(QWidget* parent = nullptr);
  ~EventViewControllerMac() override;

  // EventPage
  QWidget* pageWidget() override { return this; }
  void setDelegate(EventViewDelegate* value) override { delegate = value; }
  void setDataHelper(DataHelper* value) override { dataHelper = value; }
  void setCurrentEvent(const VMEventPtr& event) override { currentEvent_ = event; }
  void setCurrentCalendar(const calendarstore::CalendarPtr& calendar) override { currentCalendar = calendar; }
  void setStartDate(std::optional<foundation::Date> start) override { startDate = start; }
  void setEndDate(std::optional<foundation::Date> end) override { endDate = end; }
  void setForceDate(bool value) override { forceDate_ = value; }
  void setBackButtonHidden(bool hidden) override;
  VMEventPtr currentEvent() const override { return currentEvent_; }
  bool currentEventIsCopy() const override { return currentEventIsCopy_; }
  bool forceDate() const override { return forceDate_; }
  bool closePopover() const override { return closePopover_; }
  EventPageFields fields() const override;

  // Inputs (set by the opener before the page shows).
  EventViewDelegate* delegate = nullptr;  // not owned
  DataHelper* dataHelper = nullptr;
  calendarstore::CalendarPtr currentCalendar;
  std::optional<foundation::Date> startDate;
  std::optional<foundation::Date> endDate;

  // Edit state.
  std::optional<calendarstore::Coordinate> currentLocation;
  std::optional<calendarstore::StructuredLocation> currentStartLocation;
  std::optional<QString> currentRouting;
  std::optional<QTimeZone> currentTimeZone;
  std::optional<calendarstore::RecurrenceRule> currentRepeat;
  std::optional<calendarstore::RecurrenceEnd> currentEnd;
  double currentTravelTime = 0;
  std::optional<QList<calendarstore::Alarm>> currentAlarms;
  std::optional<QList<calendarstore::Participant>> currentAttendees;
  calendarstore::Availability currentAvailability = calendarstore::Availability::NotSupported;
  int currentPrivacyLevel = 0;
  QStringList currentAttachments;

  // Working state.
  std::optional<QList<calendarstore::CalendarPtr>> calendars;
  bool limitedCalendars = false;
  bool readOnly = false;
  bool attendeesOffered = false;  // the calendar takes invitees
  bool endActive = false;
  std::atomic<bool> refreshing{false};
  std::atomic<bool> refreshingWait{false};
  QString query;

  // The rows, in the order of the form.
  eventrows::NavigationBar* navigationView;
  QScrollArea* scrollView;
  QWidget* form;
  eventrows::TextRow* theTitleView;
  ColoredView* locationView;  // the place and, under it, its suggestions and map
  panels::LocationRow* locationRow;
  eventrows::SwitchRow* allDayView;
  eventrows::DateRow* dateStartView;
  panels::TimeViewMiddle* dateMiddleView;  // the chevron from start to end
  eventrows::DateRow* dateEndView;
  eventrows::DurationRow* durationView;
  eventrows::PopUpRow* timeZoneView;
  eventrows::PopUpRow* repeatingView;
  eventrows::RepeatEndRow* repeatingEndView;
  eventrows::PopUpRow* travelTimeView;
  eventrows::PopUpRow* calendarView;
  panels::ColorRow* colorView;
  eventrows::PopUpRow* availabiltyView;
  eventrows::TokenRow* attendeesView;
  eventrows::SwitchRow* privacyView;
  QList<eventrows::PopUpRow*> alarmViews;  // rows 1 to 5
  ColoredView* urlView;
  panels::LinkRow* linkRow;
  eventrows::NotesRow* notesView;
  ColoredView* attachmentsView;
  panels::AttachmentsRow* attachmentsRow;
  eventrows::Toolbar* toolbarView;

  // The controls the delegate and the other rows read.
  TextField* theTitle;
  TextField* location;
  OGSwitch* allDay;
  panels::DatePicker* dateStart;
  panels::DatePicker* dateStartTime;
  panels::DatePicker* dateEnd;
  panels::DatePicker* dateEndTime;
  QList<FlatButton*> durations;  // duration1 to duration7
  PopUpButton* timeZone;
  PopUpButton* repeating;
  PopUpButton* repeatingEnd;
  panels::DatePicker* repeatingEndDate;
  QLineEdit* repeatingEndCount;
  PopUpButton* travelTime;
  PopUpButton* calendar;
  PopUpButton* availabilty;
  TokenField* attendees;  // tag 0
  OGSwitch* privacy;
  QList<PopUpButton*> alarms;  // alarm1 to alarm5
  TextField* url;
  QPushButton* openMap;
  QPushButton* openURL;
  TextView* notes;

  FormRows rows;  // which rows show; relayout() places them
  int toolbarHeight = 0;

  // Set-up and layout operations.
  void viewDidLoad();
  void viewDidAppear();
  bool isViewLoaded() const { return loaded_; }
  void updateSaveButton();
  bool saveShown() const;
  // The event's calendar takes no changes.
  bool calendarLocked() const;
  void updateKeyViewLoop();
  void showToolbar(bool showDelete, bool naturalInputShown, bool invitation);
  void fitPopUp(PopUpButton* popup);
  void updateNavigationTitleColor();
  void relayout();

  // Filling the form.
  void setNewEventDefaults();
  void fillFormFromEvent();
  // The zone whose wall clock the date pickers show, when it is not the user's.
  std::optional<QTimeZone> wallClockZone() const;
  // A stored moment as the pickers show it, and a shown one as it is stored.
  foundation::Date shownDate(foundation::Date stored) const;
  foundation::Date storedDate(foundation::Date shown) const;
  // The second part of the form from the edit state, once the first is filled.
  void fillSecondRows();

  // Calendar, availability, privacy and colour.
  void buildCalendarMenu();
  void applyCurrentCalendar();
  void buildAvailabilityMenu();
  void setDefaultAvailability();
  void selectAvailability(calendarstore::Availability availability);
  void OnCalendarsChanged();
  void OnAvailabilityChanged();
  void OnPrivacyChanged();
  void OnColorChosen();

  // Dates, all-day and the quick durations.
  void OnAllDay();
  // `byUser`: the switch was flipped, rather than a parsed event applied.
  void updateAllDayLayout(bool byUser = false);
  void adjustEndForNewStart(foundation::Date start);
  void adjustStartForNewEnd(foundation::Date end);
  // The repeat end's earliest day follows the event's end.
  void keepRepeatEndInStep();
  void OnDurationChanged(int tag);
  void updateDurationButtons();

  // Alarms.
  // Rebuilds the menus for the layout; `addDefaultAlarm` appends the layout's default alarm.
  void setupAlarmMenus(bool addDefaultAlarm);
  void updateAlarmPopups();
  void OnAlarmChanged(int row);
  void customAlarmViewDidFinish(const panels::CustomAlarmAnswer& answer) override;

  // Time zone, repeat and travel time.
  void OnTimeZoneChanged();
  void timeZoneViewDidFinish(std::optional<QTimeZone> zone) override;
  void setTimeZoneKeepingRepeatEnd(std::optional<QTimeZone> zone);
  void showStoredMomentsInZone();
  void OnRepeatChanged();
  void OnRepeatEndChanged();
  void updateRepeatPopup();
  void showRepeatEnd();
  void repeatCustomViewDidFinish(std::optional<calendarstore::RecurrenceRule> rule) override;
  void repeatingEndCountChanged();
  void OnTravelTimeChanged();
  // The "Location" item, offered while the event's place has a coordinate.
  void updateTravelTimeLocationItem();
  // The popup as `currentTravelTime` stands.
  void resetTravelTimePopup();
  void travelTimeViewDidFinish(const std::optional<calendarstore::StructuredLocation>& startLocation,
                               const std::optional<QString>& routing, double travelTime) override;
  // Attendees and contacts.
  std::shared_ptr<contacts::ContactStore> contactStore;  // none once access is refused
  std::optional<QList<contacts::Contact>> contacts;      // none until access is known
  AttendeesTokenPtr menuToken;
  std::optional<QPoint> menuPosition;
  void loadContactsWhenAllowed();
  void showAttendeesRow();
  QList<AttendeesTokenPtr> attendeeTokens() const;
  void OnAttendeeRemove();
  void OnAttendeeContact();
  // The contact card "Show Contact" opened, while it shows.
  QWidget* contactCard() const { return card_; }
  // TokenFieldDelegate
  QStringList completionsForSubstring(TokenField* field, const QString& substring, int tokenIndex) override;
  QVariant representedObjectForEditingString(TokenField* field, const QString& editingString) override;
  QVariantList shouldAddObjects(TokenField* field, const QVariantList& objects, int index) override;
  std::optional<QString> displayStringForRepresentedObject(TokenField* field,
                                                           const QVariant& object) override;
  bool hasMenuForRepresentedObject(TokenField*, const QVariant&) override { return true; }
  QMenu* menuForRepresentedObject(TokenField* field, const QVariant& object) override;

  // The panel shown over the page, if any; one at a time.
  QWidget* shownPanel() const { return panel_ && panel_->isVisible() ? panel_.data() : nullptr; }

  // The exits.
  void cancelOperation();
  void OnBack();
  void OnCancel();
  void OnSave();
  void OnNaturalInputEnter();
  void OnDelete();

  // The one-line entry: at most one parse runs and one waits; a save asked for meanwhile
  // follows the parse.
  void naturalInputChanged();
  void parseNaturalInput();
  void applyParsedEvent(const calendarstore::EventPtr& event);
  void titleChanged();
  void updateNotesHeight();
  bool savesAfterParse() const { return saveAfterParse_; }

  // Sharing and the reply to an invitation.
  void OnAttendeeSendEmail();
  // The status from the reply buttons' tags: 0 accepted, 1 tentative, 2 declined.
  void OnChangeInvitationStatus(int tag);
  // The message's date line, as the form shows the dates.
  QString eventMailDateText() const;

  // Location, map and link.
  void OnOpenMaps();
  void OnOpenURL();
  // The zone of a chosen place: taken only where the event has none (floating).
  void applyPlaceTimeZone(const QTimeZone& zone);
  void showTimeZone();

  // The navigation bar and the toolbar in the theme's colours, at every appearance.
  void viewWillAppear();

  // ModalViewMouseDelegate
  void modalViewClicked() override;
  // ModalViewDragDelegate
  void modalViewDidReceiveFiles(const QList<QUrl>& files) override;
  // LocationRowDelegate
  void locationRowDidChange(bool collapseToolbar) override;
  void locationRowMapShown(bool shown) override;
  void locationRowOpenInMaps() override;
  void locationRowFoundTimeZone(const QString& zone) override;
  // AttachmentsRowDelegate
  void attachmentsRowDidChange() override;
  void attachmentsRowWillOpenApplication() override;
  void attachmentsRowPanelShown(bool shown) override;
  // TextFieldDelegate
  void textFieldEditingChanged(TextField* field, bool editing) override;
  void textFieldDidReturn(TextField* field) override;
  bool textFieldArrowKey(TextField* field, int key) override;
  // DatePickerDelegate
  void datePickerDidChange(panels::DatePicker* picker) override;

  EventStoreManager& storeManager() const;
  // The invitee's own status, when someone else organises the event.
  std::optional<calendarstore::ParticipantStatus> invitationStatus() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void makeRows();
  void applyTheme();
  void loadFromEvent();
  void lockForReadOnly();
  void showDates();
  void fieldChanged();
  void save();
  void startParseWhenIdle();
  void makePlaceRows();
  void leavingForApplication();
  void syncLocation();
  void makeSecondRows();
  void showRow(FormRow row, bool shown);
  void showDateValue(panels::DatePicker* picker, foundation::Date value);
  void setDateValues(bool start, foundation::Date value);
  double allDayAlarmTime() const;
  void openCustomAlarm(int row);
  // Shows `panel` in a frame under `anchor`; the frame is the panel's pop-over. Escape while it
  // shows runs `cancel`, the panel's own Cancel.
  QWidget* showPanel(QWidget* panel, QWidget* anchor, std::function<void()> cancel);
  void closePanel();

  // The times as the page opened them, shown and stored.
  struct LoadedTimes {
    foundation::Date shownStart, shownEnd, storedStart, storedEnd;
    std::optional<QTimeZone> zone;
    bool allDay;
  };
  std::optional<LoadedTimes> loadedTimes_;
  QList<QWidget*> keyOrder_;  // the Tab loop
  // The layout the rows have, what each layout last held, and the zone of the timed one.
  bool layoutAllDay_ = false;
  std::optional<std::optional<QList<calendarstore::Alarm>>> layoutAlarms_[2];
  std::optional<std::optional<QTimeZone>> timedZone_;

  VMEventPtr currentEvent_;
  bool forceDate_ = false;
  bool currentEventIsCopy_ = false;
  bool closePopover_ = false;
  bool loaded_ = false;
  bool saveAfterParse_ = false;
  bool edited_ = false;  // the user changed something since the page opened
  std::optional<ui::PopoverWindow::Behavior> behaviorBeforePanel_;
  QColor labelColor_;
  QPointer<QWidget> panel_;
  std::function<void()> panelCancel_;
  QPointer<QWidget> card_;
  quint64 contactLoads_ = 0;  // only the newest load fills `contacts`
};

namespace eventpage {
// Registers the page as ("Main", "EventViewController").
void registerInterfaces();
}  // namespace eventpage
