#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "controls/modalview.h"
#include "controls/textfield.h"
#include "editors/panels/attachmentsrow.h"
#include "editors/panels/colorrow.h"
#include "editors/panels/datepicker.h"
#include "editors/panels/locationrow.h"
#include "editors/panels/repeatcustomviewcontroller.h"
#include "editors/reminder/reminderpage.h"

class ColoredView;
class EventStoreManager;
class FlatButton;
class OGSwitch;
class PopUpButton;
class QLabel;
class QScrollArea;
class QToolButton;
class QButtonGroup;
class QVBoxLayout;

namespace panels {
class TimeViewMiddle;
}

// A row of exclusive segments, as the priority and proximity choices show them.
class SegmentedControl : public QWidget {
  Q_OBJECT
 public:
  SegmentedControl(const QStringList& titles, QWidget* parent = nullptr);
  int selectedSegment() const;
  void setSelectedSegment(int segment);
  QToolButton* segment(int index) const;

 Q_SIGNALS:
  // The user chose a segment.
  void segmentChosen(int segment);

 private:
  QButtonGroup* group_;
};

// The reminder page: one reminder created, edited, completed or deleted inside the popover.
// It keeps its whole edit state in its controls and `current…` values and hands itself to its
// delegate (the popover controller), which reads `fields()` and writes the store.
class ReminderViewControllerMac : public QWidget,
                                  public ReminderPage,
                                  public TextFieldDelegate,
                                  public panels::DatePickerDelegate,
                                  public panels::RepeatCustomViewDelegate,
                                  public ModalViewMouseDelegate,
                                  public ModalViewDragDelegate,
                                  public panels::LocationRowDelegate,
                                  public panels::AttachmentsRowDelegate {
  Q_OBJECT

 public:
  explicit ReminderViewControllerMac(QWidget* parent = nullptr);
  ~ReminderViewControllerMac() override;

  // Registers the page as ("Main", "ReminderViewController").
  static void registerInterfaces();

  // ReminderPage
  QWidget* pageWidget() override { return this; }
  void setDelegate(ReminderViewDelegate* delegate) override { delegate_ = delegate; }
  void setDataHelper(DataHelper* dataHelper) override { dataHelper_ = dataHelper; }
  void setCurrentReminder(const VMReminderPtr& reminder) override { currentReminder_ = reminder; }
  void setCurrentCalendar(const calendarstore::CalendarPtr& calendar) override { currentCalendar = calendar; }
  void setStartDate(std::optional<foundation::Date> start) override { startDate = start; }
  void setForceDate(bool forceDate) override { forceDate_ = forceDate; }
  void setBackButtonHidden(bool hidden) override;
  VMReminderPtr currentReminder() const override { return currentReminder_; }
  bool forceDate() const override { return forceDate_; }
  bool closePopover() const override { return closePopover_; }
  ReminderPageFields fields() const override;

  // Fills the page; runs once, at the latest when the page is first shown.
  void viewDidLoad();
  bool isLoaded() const { return loaded_; }

  // Edit state (the controls hold the rest).
  std::optional<calendarstore::RecurrenceRule> currentRepeat;
  std::optional<calendarstore::RecurrenceEnd> currentEnd;
  calendarstore::CalendarPtr currentCalendar;
  QStringList currentAttachments;
  std::optional<foundation::Date> startDate;
  std::optional<QList<calendarstore::CalendarPtr>> calendars;
  bool dueActive = false;
  // The natural-language line: a parse runs; another is wanted once it ends.
  bool refreshing = false;
  bool refreshingWait = false;
  QString query;

  // Controls, in the order of the form.
  ColoredView* navigationView;
  QPushButton* backButton;
  FlatButton* cancelButton;
  QLabel* navigationTitle;
  FlatButton* saveButton;
  ColoredView* toolbarView;
  FlatButton* deleteButton;
  TextField* naturalInput;
  QScrollArea* scrollView;
  ColoredView* theTitleView;
  TextField* theTitle;
  ColoredView* locationView;
  panels::LocationRow* locationRow;
  SegmentedControl* proximity;
  ColoredView* onADayView;
  QLabel* onADayLabel;
  OGSwitch* onADay;
  ColoredView* allDayView;
  QLabel* allDayLabel;
  OGSwitch* allDay;
  ColoredView* dateStartView;
  panels::DatePicker* dateStart;
  QLabel* dateStartDay;
  panels::DatePicker* dateStartTime;
  panels::TimeViewMiddle* dateMiddleView;
  ColoredView* dateEndView;
  panels::DatePicker* dateEnd;
  QLabel* dateEndDay;
  panels::DatePicker* dateEndTime;
  ColoredView* repeatingView;
  QLabel* repeatingLabel;
  PopUpButton* repeating;
  ColoredView* repeatingEndView;
  QLabel* repeatingEndLabel;
  PopUpButton* repeatingEnd;
  panels::DatePicker* repeatingEndDate;
  QLineEdit* repeatingEndCount;
  QLabel* repeatingEndCountX;
  ColoredView* priorityView;
  QLabel* priorityLabel;
  SegmentedControl* priority;
  ColoredView* calendarView;
  QLabel* calendarLabel;
  PopUpButton* calendar;
  panels::ColorRow* colorView;  // the own colour, and the user's custom colours
  ColoredView* urlView;
  TextField* url;
  QPushButton* openURL;
  ColoredView* notesView;
  TextView* notes;
  ColoredView* attachmentsView;
  panels::AttachmentsRow* attachmentsRow;
  QPointer<QWidget> repeatPopover;  // the custom repeat panel while it is up

  // Actions.
  void OnBack();
  void OnCancel();
  void OnDelete();
  void OnSave();
  void OnNaturalInputEnter();
  void OnOnADayChanged();
  void OnAllDayChanged(bool bySender);
  void OnRepeatChanged();
  void OnRepeatEndChanged();
  void OnPriorityChanged();
  void OnCalendarsChanged();
  void OnOpenURL();
  void cancelOperation();

  // Operations the Parts of the page share.
  void fillCalendarMenu();
  void selectCurrentCalendar();
  void prepareNewReminder();
  void fillFromReminder();
  void notesDidChange();
  void titleDidChange();
  void repeatEndCountDidChange();
  void naturalInputChanged();
  void applyParsedReminder(const calendarstore::ReminderPtr& parsed);
  void syncRepeatPopup();
  void updateOnADayRows();
  void keepDueAfterStart(foundation::Date start);
  void keepStartBeforeDue(foundation::Date due);
  void updateSaveButton();
  void updateKeyViewLoop();
  void showToolbar(bool showDelete, bool showNaturalInput);
  void fitPopUpButton(PopUpButton* button);
  void updateNavigationTitleColor();
  void commonEnding();
  void showAllDayRow(bool shown);
  void clearParsedDates();

  // TextFieldDelegate (the title, the link and the natural-language line)
  void textFieldEditingChanged(TextField* field, bool editing) override;
  void textFieldDidReturn(TextField* field) override;
  bool textFieldArrowKey(TextField* field, int key) override;
  // DatePickerDelegate
  void datePickerDidChange(panels::DatePicker* picker) override;
  // RepeatCustomViewDelegate
  void repeatCustomViewDidFinish(std::optional<calendarstore::RecurrenceRule> rule) override;
  // The colour row's answer to a choice.
  void colorChosen();
  // ModalViewMouseDelegate, ModalViewDragDelegate
  void modalViewClicked() override;
  void modalViewDidReceiveFiles(const QList<QUrl>& files) override;
  // LocationRowDelegate
  void locationRowDidChange(bool collapseToolbar) override;
  void locationRowMapShown(bool shown) override;
  void locationRowOpenInMaps() override;
  // AttachmentsRowDelegate
  void attachmentsRowDidChange() override;
  void attachmentsRowWillOpenApplication() override;
  void attachmentsRowPanelShown(bool shown) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void buildForm();
  // The rows, each built by its own file, top to bottom.
  void buildBars(QVBoxLayout* root);
  void buildTitleRows(QVBoxLayout* column);
  void buildDateRows(QVBoxLayout* column);
  void buildRepeatRows(QVBoxLayout* column);
  void buildListRows(QVBoxLayout* column);
  void buildMoreRows(QVBoxLayout* column);
  void fillPlaceFromReminder();
  void fillDatesFromReminder();
  void fillRepeatFromReminder();
  void applyTheme();
  // The fields' own backgrounds: clear over their rows, or the row's colour where mixed from it.
  void applyFieldBases(const QColor& rowColor);
  void applyBarColors();
  void focusFirstField();
  void startParse();
  void leavingForApplication();
  void setPopoverTransient(bool transient);
  void openRepeatPanel();
  void showRepeatEndRow(bool shown);
  void showRepeatEndDetail(int row);
  // The end picker's earliest date and date, set without it counting as the user's choice.
  void showRepeatEndDate(foundation::Date earliest, foundation::Date shown);
  void saveFromLine();
  void setDueColor();
  void setDateMode();
  EventStoreManager& manager() const;

  ReminderViewDelegate* delegate_ = nullptr;
  DataHelper* dataHelper_ = nullptr;
  VMReminderPtr currentReminder_;
  bool forceDate_ = false;
  bool closePopover_ = false;
  bool loaded_ = false;
  bool backHidden_ = false;
  bool saveAfterParse_ = false;
  bool settingRepeatEnd_ = false;
  bool datesEdited_ = false;  // the user changed a date row (on a day, all-day, start, due)
  QString saveTitle_;
  QList<QWidget*> keyOrder_;  // the Tab loop, as updateKeyViewLoop() last laid it
};
