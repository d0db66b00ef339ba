#pragma once

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "platform/calendarstore/model.h"
#include "preferences/calendareditviewcontroller.h"
#include "preferences/preferencepane.h"

class DataHelper;
class EventStoreManager;
class QCheckBox;
class QComboBox;
class QFrame;
class QListWidget;
class QPushButton;

// One row of a calendar table or one entry of a default popup: an account's header (with
// its title) or a calendar.
struct GroupedCalendar {
  std::optional<QString> groupTitle;
  calendarstore::CalendarPtr calendar;
  bool hiddenBySet = false;  // a popup entry the active set does not show

  bool isHeader() const { return groupTitle.has_value(); }
};

class CalendarCellDelegate {
 public:
  virtual ~CalendarCellDelegate() = default;
  // `tag` 0: the calendars table's box, else the reminders table's.
  virtual void calendarCell(int tag, const calendarstore::CalendarPtr& calendar, bool visible) = 0;
};

// A calendar row: the box that shows or hides it in the active set, and its title in its colour.
class CalendarCell : public QWidget {
  Q_OBJECT

 public:
  CalendarCell(int tag, QWidget* parent = nullptr);

  CalendarCellDelegate* delegate = nullptr;  // not owned
  calendarstore::CalendarPtr calendar;
  QCheckBox* checkbox;
  QLabel* title;

  void OnCheckbox();

 private:
  int tag_;
};

// The "Calendars" pane: every event calendar and reminder list of the store under its
// account, each with a box that shows or hides it in the active calendar set; the set's
// default calendar and list; the calendar sets with their editor; and editors that rename,
// recolour and add calendars. Each change is written at once.
class CalendarsViewController : public QWidget,
                                public CalendarCellDelegate,
                                public CalendarEditDelegate,
                                public CalendarSetEditDelegate {
  Q_OBJECT

 public:
  // Over the shared store manager unless given one.
  explicit CalendarsViewController(QWidget* parent = nullptr, EventStoreManager* manager = nullptr);
  ~CalendarsViewController() override;
  static void registerInterface();

  DataHelper* dataHelper = nullptr;  // not owned; the default upkeep runs only while present

  QListWidget* calendarsTableView;  // tag 0
  QListWidget* remindersTableView;  // tag 1
  QFrame* popover;                  // hosts the edit pop-overs over the pane
  QList<GroupedCalendar> calendars, editableCalendars, lists, editableLists;
  calendarstore::CalendarPtr defaultEventCalendar, defaultReminderCalendar;
  QComboBox* calendarsList;  // tag 0
  QComboBox* listList;       // tag 1
  QComboBox* calendarSetsList;
  QPushButton* editCalendarSet;
  QPushButton* addCalendarSet;
  QPushButton* removeCalendarSet;
  QPushButton* addCalendar;  // a new calendar, a new list
  QPushButton* addList;
  QPushButton* manageAccounts;
  QLabel* note;  // what the pane did on its own, or could not do

  // Fills the pane; showing it the first time does, once the window has handed it over.
  void viewDidLoad();
  // Rebuilds the defaults, both tables and both default popups.
  void reloadCalendars();
  void fillCalendarTables();
  void fillDefaultPopups();
  void reloadCalendarSets();

  // A row of a table was chosen (tag 0: calendars).
  void tableViewSelectionDidChange(int tag);
  void DefaultCalendarChanged(int tag, int index);
  void OnManageAccounts();
  void OnChangeActiveSet(int index);
  void OnChangeCalendarSet();
  void OnRemoveCalendarSet();
  void OnAddCalendarSet();
  // Opens the calendar editor for a new calendar (Event) or list (Reminder), whose account
  // is chosen in the editor, at first the one on this computer.
  void OnAddCalendar(calendarstore::EntityType type);

  // The editor shown in the pop-over, if any.
  QWidget* shownEditor() const;

  // CalendarCellDelegate
  void calendarCell(int tag, const calendarstore::CalendarPtr& calendar, bool visible) override;
  // CalendarEditDelegate
  void calendarEditDidCancel() override;
  void calendarEditDidSave() override;
  // CalendarSetEditDelegate
  void calendarSetEditDidCancel() override;
  void calendarSetEditDidSave() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  EventStoreManager& manager() const;
  // Resolves (and when the store has none at all, makes) the active set's default of a kind.
  calendarstore::CalendarPtr keepDefault(calendarstore::EntityType type);
  void fillTable(calendarstore::EntityType type);
  void fillDefaultPopup(calendarstore::EntityType type);
  void openCalendarEditor(const calendarstore::CalendarPtr& calendar, QWidget* anchor, QPoint at);
  void openSetEditor(bool newSet, QWidget* anchor);
  void showPopover(QWidget* editor, QWidget* anchor, QPoint at);
  void closePopover();
  // The note tells what the pane made on its own while it is shown, and a problem until the
  // next change, which finds it again if it remains.
  void tellMade(const QString& text);
  void tellProblem(const QString& text);
  void clearProblems();
  void showNotes();

  QWidget* content_;  // everything but the pop-over; disabled while an editor is open
  QStringList made_, problems_;
  EventStoreManager* manager_;
  bool loaded_ = false;
};
