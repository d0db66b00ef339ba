// The Calendars pane and its edit pop-overs against a real store of two accounts, one
// read-only; what they write is read back from the vdir files and by khal.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTest>

#include "platform/ui/plaintext.h"
#include "platform/ui/workspace.h"
#include "preferences/calendarsviewcontroller.h"
#include "tests/preferences/storefixture.h"
#include "tests/support/privatebus.h"
#include "tests/support/render.h"
#include "tests/support/typing.h"
#include "tests/support/wheel.h"

namespace {

using calendarstore::EntityType;
using prefstest::readFile;

// Each row as the user reads it: "# account" for a header, "[x] title" for a calendar.
QStringList rows(QListWidget* table) {
  // A header row has no cell widget, so the cast gives null and the item's own text is used. The
  // list has one entry per table row, in order, so an index into it is also a row number.
  QStringList out;
  for (int row = 0; row < table->count(); ++row) {
    QListWidgetItem* item = table->item(row);
    if (auto* cell = qobject_cast<CalendarCell*>(table->itemWidget(item)))
      out << QString(cell->checkbox->isChecked() ? "[x] " : "[ ] ") + cell->title->text();
    else
      out << "# " + item->text();
  }
  return out;
}

// A popup's items: "# account" for a disabled header, "---" for a separator.
QStringList items(QComboBox* popup) {
  // The separator is looked for first, by the mark that QComboBox puts on one. A separator is
  // disabled as well and would otherwise read as a header. Positions in the result are popup
  // indexes, which lets a test find an entry here and choose it by the same number.
  QStringList out;
  auto* model = qobject_cast<QStandardItemModel*>(popup->model());
  for (int i = 0; i < popup->count(); ++i) {
    const bool header = model && !model->item(i)->isEnabled();
    if (popup->itemData(i, Qt::AccessibleDescriptionRole).toString() == "separator")
      out << "---";
    else
      out << (header ? "# " : "") + popup->itemText(i);
  }
  return out;
}

// Looks at calendar rows only, so a header with the same text is never taken. With equal titles
// the first row wins. A title that is not there records a failure and gives -1, which is no row,
// so callers must pass a title that the table shows at that moment.
int rowOf(QListWidget* table, const QString& title) {
  for (int row = 0; row < table->count(); ++row)
    if (auto* cell = qobject_cast<CalendarCell*>(table->itemWidget(table->item(row))))
      if (cell->title->text() == title) return row;
  ADD_FAILURE() << "no row " << title.toStdString();
  return -1;
}

CalendarCell* cellOf(QListWidget* table, const QString& title) {
  return qobject_cast<CalendarCell*>(table->itemWidget(table->item(rowOf(table, title))));
}

// Clicks four pixels inside the row's right edge, at mid height, so the click falls on the row and
// not on its check box, which means something else. It goes to the viewport, where an item view
// takes its mouse input.
void clickRow(QListWidget* table, const QString& title) {
  const QRect rect = table->visualItemRect(table->item(rowOf(table, title)));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 4, rect.center().y()));
}

// Setting the index from code does not emit activated(), which Qt keeps for a choice by the user,
// so the signal is sent by hand. The index is set first, so a slot that reads the popup already
// finds the new entry.
void choose(QComboBox* popup, int index) {
  popup->setCurrentIndex(index);
  Q_EMIT popup->activated(index);
}

// Counts the store changes that the manager passes on to its delegate, to show that the pane's own
// writes are not among them.
struct ChangeCount : EventStoreManagerDelegate {
  void eventStoreDidChange() override { ++changes; }
  int changes = 0;
};

class CalendarsPane : public prefstest::StorePaneTest {
 protected:
  // The tests count on what this puts in the store: a writable account "local" with Home, Work and
  // the list Tasks, and a read-only account "shared" with Team and the list Chores.
  void SetUp() override {
    StorePaneTest::SetUp();
    addTwoAccounts();
  }
  // Built at the first call, so a test can still change files, sets or settings before the pane
  // loads them. After pane_.reset() the next call opens a new pane over the same manager, which is
  // how tests look at the pane being opened again.
  CalendarsViewController& pane() {
    if (!pane_) {
      pane_ = std::make_unique<CalendarsViewController>(nullptr, &manager());
      pane_->dataHelper = dataHelper();
      pane_->resize(640, 520);
      pane_->show();  // loads it
      // Keys go to the focus widget, which only an active window has.
      pane_->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(pane_.get()));
    }
    return *pane_;
  }
  // Null both when no editor is open and when the open one is a set editor, so a test that asserts
  // on it checks the kind of editor as well.
  CalendarEditViewController* calendarEditor() {
    return qobject_cast<CalendarEditViewController*>(pane().shownEditor());
  }
  CalendarSetEditViewController* setEditor() {
    return qobject_cast<CalendarSetEditViewController*>(pane().shownEditor());
  }
  // The pane holds a pointer to the manager, so it has to go before the base class takes the store
  // down.
  void TearDown() override {
    pane_.reset();
    StorePaneTest::TearDown();
  }
  std::unique_ptr<CalendarsViewController> pane_;
};

TEST_F(CalendarsPane, listsEveryCalendarByItsDisplaynameUnderItsAccount) {
  EXPECT_EQ(rows(pane().calendarsTableView),
            (QStringList{"# local", "[x] Home", "[x] Work", "# shared", "[x] Team"}));
  EXPECT_EQ(rows(pane().remindersTableView), (QStringList{"# local", "[x] Tasks", "# shared", "[x] Chores"}));
  // A header has no box and cannot be chosen.
  EXPECT_FALSE(pane().calendarsTableView->item(0)->flags() & Qt::ItemIsSelectable);
  EXPECT_EQ(pane().calendarsTableView->item(0)->sizeHint().height(), 17);
  EXPECT_EQ(pane().calendarsTableView->item(1)->sizeHint().height(), 22);
  // Titles in the calendar's colour.
  EXPECT_EQ(cellOf(pane().calendarsTableView, "Work")->title->palette().color(QPalette::WindowText),
            QColor("#FF2968"));
}

TEST_F(CalendarsPane, boxesHideAndShowACalendarInTheActiveSetOnly) {
  const QString work = identifierOf("Work"), tasks = identifierOf("Tasks");
  QCheckBox* box = cellOf(pane().calendarsTableView, "Work")->checkbox;
  // A real mouse click near the box's left edge, not click(), because this also checks that the
  // press does not go on to the row below and open the editor. The later boxes need only the
  // toggle.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
  EXPECT_TRUE(forceReload());
  EXPECT_EQ(pane().shownEditor(), nullptr) << "a box is no click on its row";
  // An entry holding only the flag that changed.
  EXPECT_EQ(activeSet()->calendars()->value(work).toMap(), (QVariantMap{{"eventsVisible", false}}));
  // The same entry is looked up in the shared list of sets too, so the change is known to have
  // been saved there and not just made in the set object at hand.
  EXPECT_EQ(CalendarSets::shared().sets()[0].toMap()["calendars"].toMap().value(work).toMap(),
            (QVariantMap{{"eventsVisible", false}}));
  EXPECT_EQ(rows(pane().calendarsTableView),
            (QStringList{"# local", "[x] Home", "[ ] Work", "# shared", "[x] Team"}));
  EXPECT_FALSE(manager().eventCalendars(false)->contains(manager().eventStore().calendar(work)));

  cellOf(pane().remindersTableView, "Tasks")->checkbox->click();
  EXPECT_EQ(activeSet()->calendars()->value(tasks).toMap(), (QVariantMap{{"remindersVisible", false}}));
  // Showing it again keeps the other flag.
  cellOf(pane().calendarsTableView, "Work")->checkbox->click();
  // Showing the calendar again leaves its entry in place with the flag set to true; the entry is
  // not dropped.
  EXPECT_EQ(activeSet()->calendars()->value(work).toMap(), (QVariantMap{{"eventsVisible", true}}));
  EXPECT_EQ(rows(pane().calendarsTableView).at(2), "[x] Work");
}

TEST_F(CalendarsPane, onlyWritableCalendarsOpenTheEditorAndTheRowIsDeselected) {
  clickRow(pane().calendarsTableView, "Team");  // read-only account
  EXPECT_EQ(pane().shownEditor(), nullptr);
  // The selection is cleared even where no editor opens, so a row does not stay marked after a
  // click that did nothing.
  EXPECT_TRUE(pane().calendarsTableView->selectedItems().isEmpty());
  clickRow(pane().remindersTableView, "Tasks");
  ASSERT_NE(calendarEditor(), nullptr);
  EXPECT_EQ(calendarEditor()->calendarName->text(), "Tasks");
  EXPECT_EQ(calendarEditor()->calendarColor->color(), QColor("#FF9500"));
  EXPECT_TRUE(pane().remindersTableView->selectedItems().isEmpty());
  // Cancel (or Escape) leaves the calendar as it was.
  QTest::keyClick(calendarEditor()->calendarName, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(pane().shownEditor(), nullptr);
  EXPECT_EQ(readFile(folder("local", "tasks") + "/displayname"), "Tasks");
}

TEST_F(CalendarsPane, renameAndRecolourAreWrittenToTheVdirAndReadByKhal) {
  if (!prefstest::Khal::installed()) GTEST_SKIP() << "khal is not installed";
  clickRow(pane().calendarsTableView, "Work");
  ASSERT_NE(calendarEditor(), nullptr);
  ChangeCount outside;
  // The delegate is attached before the save, so a notification sent at any time from the click
  // onward would be counted.
  manager().setDelegate(&outside);
  calendarEditor()->calendarName->selectAll();
  QTest::keyClicks(calendarEditor()->calendarName, "Office");
  calendarEditor()->calendarColor->setColor(QColor(255, 149, 0));
  calendarEditor()->saveButton->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(pane().shownEditor(), nullptr);
  EXPECT_TRUE(forceReload());
  EXPECT_EQ(readFile(folder("local", "work") + "/displayname"), "Office");
  // 255, 149, 0 is FF, 95, 00 in hexadecimal. The comparison trims and uppercases the text, so it
  // depends neither on a closing newline nor on the case of the digits.
  EXPECT_EQ(readFile(folder("local", "work") + "/color").trimmed().toUpper(), "#FF9500");
  EXPECT_EQ(rows(pane().calendarsTableView).at(2), "[x] Office");
  // The store's own commit is expected: it does not reach the popover as an outside change.
  QTest::qWait(600);
  EXPECT_EQ(outside.changes, 0);
  // Zero says that no expected notification is still outstanding. One left over could be set
  // against a later change that really comes from outside.
  EXPECT_EQ(manager().ignoreChange.load(), 0);
  // The counter is a local of this test, so the manager must let go of it before it goes out of
  // scope.
  manager().setDelegate(nullptr);

  const prefstest::Khal khalOverTheStore(root());
  // The output is captured and not written to a terminal, so colour has to be asked for. The
  // escape sequence expected below carries the red, green and blue that were saved, 255;149;0.
  auto khal = [&](const QStringList& args) { return khalOverTheStore.run(QStringList{"--color"} + args); };
  EXPECT_TRUE(khal({"printcalendars"}).contains("Office"));
  khal({"new", "-a", "Office", "2026-03-10", "10:00", "11:00", "Planning"});
  EXPECT_TRUE(khal({"list", "--format", "{calendar}|{calendar-color}|{title}", "2026-03-10", "1d"})
                  .contains("Office|\x1b[38;2;255;149;0m|Planning"));
}

TEST_F(CalendarsPane, anEmptyTitleCannotBeSavedAndARefusedSaveKeepsTheEditorOpen) {
  clickRow(pane().calendarsTableView, "Home");
  ASSERT_NE(calendarEditor(), nullptr);
  calendarEditor()->calendarName->clear();
  EXPECT_FALSE(calendarEditor()->saveButton->isEnabled());
  QTest::keyClicks(calendarEditor()->calendarName, "   ");
  EXPECT_FALSE(calendarEditor()->saveButton->isEnabled());
  // A disabled button ignores click(), so the slot is called directly: it has to refuse a blank
  // title by itself, for instance when saving is reached by a key.
  calendarEditor()->onSave();
  EXPECT_EQ(readFile(folder("local", "home") + "/displayname"), "Home");

  prefstest::FailingFileSystem failing;
  manager().eventStore().setFileSystemForTesting(&failing);
  calendarEditor()->calendarName->setText("Family");
  ASSERT_TRUE(calendarEditor()->saveButton->isEnabled());
  calendarEditor()->saveButton->click();
  // Writing works again before the events are processed, so only the save itself meets the
  // failure. The store must also drop its pointer to the local object before the test ends.
  manager().eventStore().setFileSystemForTesting(nullptr);
  QCoreApplication::processEvents();
  ASSERT_NE(calendarEditor(), nullptr) << "the editor stays open";
  EXPECT_FALSE(calendarEditor()->errorText->isHidden());
  EXPECT_FALSE(calendarEditor()->errorText->text().isEmpty());
  EXPECT_EQ(readFile(folder("local", "home") + "/displayname"), "Home");
  EXPECT_EQ(manager().ignoreChange.load(), 0);
  EXPECT_FALSE(forceReload());
}

TEST_F(CalendarsPane, aNewCalendarIsANewCollectionInTheFirstWritableAccount) {
  pane().addList->click();
  ASSERT_NE(calendarEditor(), nullptr);
  EXPECT_FALSE(calendarEditor()->saveButton->isEnabled());
  QTest::keyClicks(calendarEditor()->calendarName, "Groceries");
  calendarEditor()->saveButton->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(rows(pane().remindersTableView),
            (QStringList{"# local", "[x] Groceries", "[x] Tasks", "# shared", "[x] Chores"}));
  // Looks the new list up by its title. The checks after it show that New List makes a collection
  // for reminders only, and that its folder carries the typed name.
  const calendarstore::CalendarPtr made = manager().eventStore().calendar(identifierOf("Groceries"));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->source->title, "local");
  EXPECT_TRUE(made->holdsReminders);
  EXPECT_FALSE(made->holdsEvents);
  EXPECT_EQ(readFile(made->folder + "/displayname"), "Groceries");
}

TEST_F(CalendarsPane, defaultPopupsOfferTheWritableCalendarsAndStoreTheChoice) {
  EXPECT_EQ(items(pane().calendarsList), (QStringList{"# local", "Home", "Work"}));
  EXPECT_EQ(items(pane().listList), (QStringList{"# local", "Tasks"}));
  // Index 2 is Work, since the account header takes index 0 and Home index 1. Once Work is hidden
  // and has left the popup, Home is still at 1, which is the index expected at the end.
  choose(pane().calendarsList, 2);
  EXPECT_EQ(activeSet()->defaultCalendar(), identifierOf("Work"));
  EXPECT_TRUE(forceReload());
  // Hiding the default makes the first writable shown calendar the default, stored.
  cellOf(pane().calendarsTableView, "Work")->checkbox->click();
  EXPECT_EQ(activeSet()->defaultCalendar(), identifierOf("Home"));
  EXPECT_EQ(items(pane().calendarsList), (QStringList{"# local", "Home"}));
  EXPECT_EQ(pane().calendarsList->currentIndex(), 1);
}

TEST_F(CalendarsPane, aSetThatHidesEveryWritableCalendarStillOffersThemAndMakesNone) {
  activeSet()->setShows(identifierOf("Home"), "eventsVisible", false);
  activeSet()->setShows(identifierOf("Work"), "eventsVisible", false);
  CalendarSets::shared().save(*activeSet());
  // Counted before the first call of pane(), which is what loads the pane. Opening it may make a
  // default calendar, and an equal count afterwards proves that none was made here.
  const qsizetype before = manager().eventStore().calendars(EntityType::Event).size();
  EXPECT_EQ(items(pane().calendarsList),
            (QStringList{"# local", "Home (hidden by the set)", "Work (hidden by the set)"}));
  EXPECT_TRUE(pane().calendarsList->isEnabled());
  EXPECT_EQ(items(pane().listList), (QStringList{"# local", "Tasks"}));
  EXPECT_EQ(manager().eventStore().calendars(EntityType::Event).size(), before);
  EXPECT_TRUE(pane().note->isHidden());
}

TEST_F(CalendarsPane, setsAreAddedRenamedChosenAndRemoved) {
  EXPECT_EQ(pane().calendarSetsList->count(), 1);
  EXPECT_TRUE(pane().removeCalendarSet->isHidden());
  // Hides Home in the first set only. The new set below must show it again, and going back to the
  // first set near the end must find it still hidden.
  cellOf(pane().calendarsTableView, "Home")->checkbox->click();  // in the first set

  pane().addCalendarSet->click();
  ASSERT_NE(setEditor(), nullptr);
  EXPECT_EQ(setEditor()->calendarColor->color(), QColor(27, 173, 248));
  setEditor()->saveButton->click();  // no name yet: nothing happens
  ASSERT_NE(setEditor(), nullptr);
  QTest::keyClicks(setEditor()->calendarName, "Travel");
  setEditor()->saveButton->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(pane().shownEditor(), nullptr);
  EXPECT_EQ(CalendarSets::shared().count(), 2);
  EXPECT_EQ(CalendarSets::shared().activeId(), 1);
  EXPECT_EQ(items(pane().calendarSetsList), (QStringList{"Default", "---", "Travel"}));
  // The separator takes index 1 of the popup, so the set with id 1 sits at index 2. The same shift
  // applies where index 2 is chosen again before the removal.
  EXPECT_EQ(pane().calendarSetsList->currentIndex(), 2);
  EXPECT_FALSE(pane().removeCalendarSet->isHidden());
  // A new set hides nothing.
  EXPECT_EQ(rows(pane().calendarsTableView),
            (QStringList{"# local", "[x] Home", "[x] Work", "# shared", "[x] Team"}));

  cellOf(pane().calendarsTableView, "Team")->checkbox->click();
  pane().editCalendarSet->click();
  ASSERT_NE(setEditor(), nullptr);
  EXPECT_EQ(setEditor()->calendarName->text(), "Travel");
  setEditor()->calendarName->setText("Trips");
  setEditor()->saveButton->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(items(pane().calendarSetsList), (QStringList{"Default", "---", "Trips"}));
  EXPECT_FALSE(activeSet()->shows(identifierOf("Team"), "eventsVisible")) << "renaming keeps what it hides";

  choose(pane().calendarSetsList, 0);
  EXPECT_EQ(CalendarSets::shared().activeId(), 0);
  EXPECT_TRUE(pane().removeCalendarSet->isHidden());
  EXPECT_EQ(rows(pane().calendarsTableView).at(1), "[ ] Home");

  choose(pane().calendarSetsList, 2);
  pane().removeCalendarSet->click();
  // Removing the active set leaves the first one active. With a single set left the separator goes
  // as well.
  EXPECT_EQ(CalendarSets::shared().count(), 1);
  EXPECT_EQ(CalendarSets::shared().activeId(), 0);
  EXPECT_EQ(items(pane().calendarSetsList), (QStringList{"Default"}));
}

// Has a fixture of its own because the two accounts of the other one would already offer writable
// calendars, and then nothing would have to be made.
class CalendarsPaneWithoutCalendars : public prefstest::StorePaneTest {};

TEST_F(CalendarsPaneWithoutCalendars, opensByMakingADefaultOnlyWhereTheStoreHasNoneAndSaysSo) {
  QDir().mkpath(root() + "/local");
  addCalendar("local", "tasks", "Tasks", "#FF9500", "reminders");
  // The only event calendar belongs to a read-only account, so the store has one but none that can
  // take events. For reminders the writable list Tasks exists, so it becomes the default and no
  // second list is made.
  prefstest::writeFile(root() + "/shared/.quenby-source", "readonly=true\n");
  addCalendar("shared", "team", "Team", "#1BADF8", "events");
  QString madeFolder;
  {
    // The block ends this pane before the store is changed behind it, so the second pane starts
    // from the disk and the saved set alone.
    CalendarsViewController pane(nullptr, &manager());
    pane.dataHelper = dataHelper();
    pane.viewDidLoad();
    const calendarstore::CalendarPtr made = manager().eventStore().calendar(*activeSet()->defaultCalendar());
    ASSERT_TRUE(made);
    madeFolder = made->folder;
    EXPECT_EQ(made->title, "Calendar");
    EXPECT_EQ(made->source->title, "local");
    EXPECT_EQ(made->color, QColor(27, 173, 248));
    EXPECT_TRUE(pane.note->text().contains("“Calendar” was made in “local”"))
        << pane.note->text().toStdString();
    EXPECT_EQ(activeSet()->defaultList(), identifierOf("Tasks"));
    EXPECT_EQ(manager().eventStore().calendars(EntityType::Reminder).size(), 1) << "a list existed";
  }
  // A creation that fails makes nothing and expects no change notification.
  QDir(madeFolder).removeRecursively();
  // Brings back the starting state: the made folder is deleted, the set forgets its default, and
  // the refresh makes the store notice. Without all three the second pane could still find a
  // calendar and would not try to make one.
  activeSet()->setDefaultCalendar(std::nullopt);
  CalendarSets::shared().save(*activeSet());
  manager().eventStore().refreshSourcesIfNecessary();
  // Starts the count afresh, so the zero checked after the failed creation speaks for that attempt
  // alone and not for the calendar made earlier.
  manager().ignoreChange = 0;
  prefstest::FailingFileSystem failing;
  manager().eventStore().setFileSystemForTesting(&failing);
  CalendarsViewController pane(nullptr, &manager());
  pane.dataHelper = dataHelper();
  pane.viewDidLoad();
  manager().eventStore().setFileSystemForTesting(nullptr);
  EXPECT_EQ(manager().ignoreChange.load(), 0);
  EXPECT_FALSE(activeSet()->defaultCalendar().has_value());
  EXPECT_TRUE(pane.note->text().contains("could not be made")) << pane.note->text().toStdString();
  // Once the store writes again, the next change makes the calendar and says only that.
  cellOf(pane.remindersTableView, "Tasks")->checkbox->click();
  // The box belongs to a list and has nothing to do with the missing calendar. Any such change
  // makes the pane look for its defaults again, and this time the creation succeeds and replaces
  // the failure note.
  EXPECT_TRUE(activeSet()->defaultCalendar().has_value());
  EXPECT_FALSE(pane.note->text().contains("could not be made")) << pane.note->text().toStdString();
  EXPECT_TRUE(pane.note->text().contains("“Calendar” was made in “local”"))
      << pane.note->text().toStdString();
}

}  // namespace

namespace {

TEST_F(CalendarsPane, theAccountsButtonOpensTheStoresFolder) {
  QTemporaryDir bin;
  const QString opened = bin.filePath("opened");
  prefstest::writeFile(bin.filePath("xdg-open"),
                       "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + opened.toUtf8() + "\"\n");
  QFile::setPermissions(bin.filePath("xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ui::Workspace::shared().setProgramsForTesting(bin.filePath("xdg-open"), "xdg-email");
  // The function captures this test object, and the workspace is shared by the whole process, so
  // it is taken out again below before the test ends.
  ui::Workspace::shared().setOwnFolders([this] { return QStringList{root()}; });
  pane().manageAccounts->click();
  EXPECT_TRUE(testsupport::waitUntil([&] { return QFileInfo(opened).size() > 0; }));
  ui::Workspace::shared().setProgramsForTesting("xdg-open", "xdg-email");
  ui::Workspace::shared().setOwnFolders(nullptr);
  // The path is compared in canonical form, with symbolic links resolved, because the temporary
  // root may itself be reached through one.
  EXPECT_EQ(readFile(opened), QFileInfo(root()).canonicalFilePath().toUtf8() + "\n");
}

}  // namespace

namespace {

// The folder where a new event saved the way the program saves one (in the default calendar
// of the active set) is written; empty when there is no such calendar.
QString folderOfNewEvent(EventStoreManager& manager) {
  auto event = manager.eventStore().newEvent();
  event->calendar = manager.defaultEventCalendar();
  if (!event->calendar) return {};
  event->title = "Dentist";
  event->startDate = 1'800'000'000;
  event->endDate = event->startDate + 3600;
  // Saves inside withoutReload(), which hands on the result of the save, so a refused save ends in
  // the same empty answer as a missing calendar.
  if (!manager.withoutReload(
          [&] { return manager.eventStore().saveEvent(event, calendarstore::Span::ThisEvent); }))
    return {};
  // Reads the answer from the disk and not from the event object: the file with this title is
  // searched for in all accounts, and the name of its folder is returned. It relies on the store
  // holding a single event of that title.
  QDirIterator files(manager.eventStore().root(), {"*.ics"}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    if (readFile(path).contains("SUMMARY:Dentist")) return QFileInfo(path).dir().dirName();
  }
  return {};
}

}  // namespace

// The default chosen in the pane is where new events go, and opening the pane again keeps it.
TEST_F(CalendarsPane, theChosenDefaultCalendarTakesNewEventsAndStaysChosen) {
  struct Row {
    const char* name;
    QStringList hidden;      // by the active set
    const char* chosen;      // the popup item the user picks
    bool readOnlyAfterward;  // the chosen calendar is made read-only on disk then
    const char* landsIn;
  };
  const Row table[] = {
      {"shown", {}, "Work", false, "work"},
      {"hidden by the set", {"Home", "Work"}, "Work (hidden by the set)", false, "work"},
      {"none writable", {"Home", "Work"}, "Work (hidden by the set)", true, "home"},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    // Each row gets a new store: the fixture is taken down, the root deleted and everything set up
    // again. Otherwise the event saved by one row, and the read-only mark of the last, would be
    // found by the following one.
    TearDown();
    QDir(root()).removeRecursively();
    SetUp();
    for (const QString& title : row.hidden)
      activeSet()->setShows(identifierOf(title), "eventsVisible", false);
    // The set is changed and saved before pane() is called, so the popup is built with the
    // calendars already hidden and carries the longer entry texts.
    CalendarSets::shared().save(*activeSet());
    const int item = int(items(pane().calendarsList).indexOf(row.chosen));
    ASSERT_GE(item, 0) << items(pane().calendarsList).join(", ").toStdString();
    choose(pane().calendarsList, item);
    EXPECT_EQ(activeSet()->defaultCalendar(), identifierOf("Work"));
    if (row.readOnlyAfterward) {
      // Work turns read-only only after it was chosen, so the stored default points to a calendar
      // that can no longer take events. Both calendars are hidden by the set, so the event has to
      // go to Home, hidden but writable, and not be lost.
      prefstest::writeFile(folder("local", "work") + "/.quenby-calendar", "entities=events\nreadonly=true\n");
      manager().eventStore().refreshSourcesIfNecessary();
    }
    // The pane shown again keeps the choice (the set's default is not overwritten).
    pane_.reset();
    pane();
    if (!row.readOnlyAfterward) {
      EXPECT_EQ(activeSet()->defaultCalendar(), identifierOf("Work"));
      EXPECT_EQ(pane().calendarsList->currentText(), row.chosen);
    }
    EXPECT_EQ(folderOfNewEvent(manager()), row.landsIn);
  }
}

// The set editor edits the set it was opened for, and the pane behind it takes no input.
TEST_F(CalendarsPane, theSetEditorEditsItsOwnSetAndThePaneBehindItTakesNoInput) {
  CalendarSet focus;
  // With the id -1 the set is saved as a new one. It comes after the default set and so gets id 1,
  // which is made active before the pane loads.
  focus.setId(-1);
  focus.setName("Focus");
  focus.setColor(QColor(255, 149, 0));
  CalendarSets::shared().save(focus);
  CalendarSets::shared().setActive(1);
  pane().editCalendarSet->click();
  ASSERT_NE(setEditor(), nullptr);
  EXPECT_EQ(setEditor()->calendarName->text(), "Focus");
  // The list type is written out because the widgets have different classes, from which no common
  // element type can be deduced.
  for (QWidget* behind : std::initializer_list<QWidget*>{
           pane().calendarSetsList, pane().calendarsList, pane().calendarsTableView, pane().addCalendarSet,
           pane().addCalendar, cellOf(pane().calendarsTableView, "Home")->checkbox})
    EXPECT_FALSE(behind->isEnabled()) << behind->metaObject()->className();
  // A click on the set popup behind the editor chooses nothing.
  QTest::mouseClick(pane().calendarSetsList, Qt::LeftButton);
  EXPECT_EQ(CalendarSets::shared().activeId(), 1);
  // Whatever made another set active meanwhile, Save renames the one being edited.
  CalendarSets::shared().setActive(0);
  setEditor()->calendarName->setFocus();
  setEditor()->calendarName->selectAll();
  // The keys go to whichever widget has the focus, as they would for a user, so this also shows
  // that the editor takes the typing while the pane is disabled.
  QTest::keyClicks(QApplication::focusWidget(), "Deep Work");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(pane().shownEditor(), nullptr);
  EXPECT_EQ(CalendarSets::shared().set(0)->name(), "Default");
  EXPECT_EQ(CalendarSets::shared().set(1)->name(), "Deep Work");
  EXPECT_EQ(CalendarSets::shared().set(1)->color(), QColor(255, 149, 0));
  // The active set was switched to 0 behind the editor. Saving makes the edited set active again,
  // so the pane shows what was just renamed.
  EXPECT_EQ(CalendarSets::shared().activeId(), 1);
  EXPECT_TRUE(pane().calendarSetsList->isEnabled()) << "the pane takes input again";
}

namespace {}  // namespace

// Names pasted with line breaks and escapes are saved as one line, and khal lists them so; a
// name longer than a displayname holds is refused with a message and nothing is written.
TEST_F(CalendarsPane, hostileNamesPastedIntoTheEditorAreWrittenAsOneLine) {
  struct Row {
    const char* name;
    QString pasted;
    QString saved;  // empty: refused
  };
  // Every control or direction character turns into one space, and neighbouring spaces are kept.
  // So "\r\n" gives two spaces, and "Red " followed by an escape gives two before "[31m". The rest
  // of an escape sequence stays as plain text.
  const Row rows[] = {
      {"line feed", "Line one\nLine two", "Line one Line two"},
      {"carriage return", "Line one\r\nLine two", "Line one  Line two"},
      {"escape", "Red \x1b[31mtext\x1b[0m", "Red  [31mtext [0m"},
      {"bidirectional override", QString("Plan") + QChar(0x202E) + "gpj.exe", "Plan gpj.exe"},
      {"10 kB", QString(10 * 1024, 'x'), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one store, so Work bears the name saved by the row before. It is read from
    // the disk each time, to find the table row and to prove that a refused name changed nothing.
    const QByteArray before = readFile(folder("local", "work") + "/displayname");
    clickRow(pane().calendarsTableView, ui::oneLine(QString::fromUtf8(before)));
    ASSERT_NE(calendarEditor(), nullptr);
    QGuiApplication::clipboard()->setText(row.pasted);
    calendarEditor()->calendarName->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    if (row.saved.isEmpty()) {
      EXPECT_FALSE(calendarEditor()->saveButton->isEnabled());
      EXPECT_FALSE(calendarEditor()->errorText->isHidden());
      EXPECT_TRUE(calendarEditor()->errorText->text().contains("too long"));
      // Return must be refused like the disabled button. The editor stays open after it, so it has
      // to be cancelled before the next row can click in the table.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      QCoreApplication::processEvents();
      EXPECT_EQ(readFile(folder("local", "work") + "/displayname"), before);
      calendarEditor()->cancelButton->click();
      QCoreApplication::processEvents();
      continue;
    }
    EXPECT_EQ(calendarEditor()->calendarName->text(), row.saved) << "shown as one line while typed";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane().shownEditor(), nullptr);
    EXPECT_EQ(readFile(folder("local", "work") + "/displayname"), row.saved.trimmed().toUtf8());
    EXPECT_EQ(cellOf(pane().calendarsTableView, row.saved.trimmed())->title->text(), row.saved.trimmed());
    if (!prefstest::Khal::installed()) continue;
    const QStringList printed =
        prefstest::Khal(root()).run({"printcalendars"}).split('\n', Qt::SkipEmptyParts);
    // A name that still held a line break would be printed over two lines and raise the count
    // above three.
    EXPECT_EQ(printed.size(), 3) << printed.join("|").toStdString();  // work, home, tasks
    EXPECT_TRUE(printed.contains(row.saved.trimmed())) << printed.join("|").toStdString();
  }
}

// A displayname written by another program with line breaks and escapes is shown as one line.
TEST_F(CalendarsPane, aDisplaynameFromDiskIsShownAsOneLine) {
  // The line feed and the escape character each become one space, which gives "Home sweet
  // [2Jhome". The table, the popup and the editor all have to show this form.
  prefstest::writeFile(folder("local", "home") + "/displayname", "Home\nsweet\x1b[2Jhome");
  manager().eventStore().refreshSourcesIfNecessary();
  EXPECT_EQ(rows(pane().calendarsTableView),
            (QStringList{"# local", "[x] Home sweet [2Jhome", "[x] Work", "# shared", "[x] Team"}));
  EXPECT_TRUE(items(pane().calendarsList).contains("Home sweet [2Jhome"));
  clickRow(pane().calendarsTableView, "Home sweet [2Jhome");
  ASSERT_NE(calendarEditor(), nullptr);
  EXPECT_EQ(calendarEditor()->calendarName->text(), "Home sweet [2Jhome");
}

// "New Calendar…" and "New List…" go to the account chosen in their editor, on this computer
// until the user picks another; what was clicked in the tables before, a read-only row or
// header, or a calendar whose editor was cancelled, chooses nothing.
TEST_F(CalendarsPane, aNewCalendarOrListGoesToTheAccountChosenInItsEditor) {
  addCalendar("acme", "team", "Acme Team", "#FF2968", "events");  // synced, listed first
  struct Case {
    const char* name;
    EntityType type;
    std::function<void()> before;  // what the user clicked first
    const char* account;           // chosen in the editor; nullptr keeps the first choice
    const char* lands;             // the account folder the new one lands in
  };
  const auto clickHeader = [](QListWidget* table, const QString& title) {
    // rows() has one entry per table row, so the position of the header's text is its row. The
    // assertion leaves only this function when it fails, not the whole test.
    const int header = int(rows(table).indexOf("# " + title));
    ASSERT_GE(header, 0);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(table->item(header)).center());
  };
  const Case cases[] = {
      {"Private", EntityType::Event, [] {}, nullptr, "local"},
      {"Rota", EntityType::Event, [this] { clickRow(pane().calendarsTableView, "Team"); }, nullptr, "local"},
      {"Shopping", EntityType::Reminder,
       [this] {
         clickRow(pane().calendarsTableView, "Acme Team");
         ASSERT_NE(calendarEditor(), nullptr);
         calendarEditor()->cancelButton->click();
         QCoreApplication::processEvents();
       },
       nullptr, "local"},
      {"Errands", EntityType::Reminder, [&] { clickHeader(pane().remindersTableView, "shared"); }, nullptr,
       "local"},
      {"Launch", EntityType::Event, [&] { clickHeader(pane().calendarsTableView, "shared"); }, "acme",
       "acme"},
      {"Backlog", EntityType::Reminder, [this] { clickRow(pane().remindersTableView, "Chores"); }, "acme",
       "acme"},
  };
  // All cases run in the same pane, one after the other, so an account picked in one editor or a
  // row clicked earlier would show up here if it were remembered for the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    (c.type == EntityType::Event ? pane().addCalendar : pane().addList)->click();
    QCoreApplication::processEvents();
    ASSERT_NE(calendarEditor(), nullptr);
    EXPECT_TRUE(pane().note->isHidden()) << pane().note->text().toStdString();
    CalendarEditViewController& editor = *calendarEditor();
    EXPECT_EQ(editor.accountName->text(), c.type == EntityType::Event ? "New calendar in" : "New list in");
    EXPECT_TRUE(editor.accountList->isVisibleTo(&editor));
    EXPECT_EQ(items(editor.accountList), (QStringList{"acme", "local"}))
        << "the read-only account takes none";
    // "acme" is listed first, so this tells a deliberate choice of the local account from simply
    // taking the first entry.
    EXPECT_EQ(editor.accountList->currentText(), "local");
    testsupport::turnWheel(editor.accountList, 1);
    EXPECT_EQ(editor.accountList->currentText(), "local") << "a wheel passing over it chooses nothing";
    if (c.account) choose(editor.accountList, editor.accountList->findText(c.account));
    editor.calendarName->setFocus();
    testsupport::typeText(c.name);
    testsupport::pressKeys({Qt::Key_Return});
    EXPECT_EQ(pane().shownEditor(), nullptr);
    // Each case uses a name of its own, so the lookup by title can find only the calendar that was
    // just made. Its place is then checked twice, by the account the store gives and by the parent
    // folder on the disk.
    const calendarstore::CalendarPtr made = manager().eventStore().calendar(identifierOf(c.name));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->source->title, c.lands);
    EXPECT_EQ(QFileInfo(made->folder).dir().path(), root() + "/" + c.lands);
    EXPECT_EQ(readFile(made->folder + "/displayname"), c.name);
    EXPECT_EQ(made->holdsReminders, c.type == EntityType::Reminder);
  }
  clickRow(pane().calendarsTableView, "Acme Team");
  ASSERT_NE(calendarEditor(), nullptr);
  EXPECT_FALSE(calendarEditor()->accountList->isVisibleTo(calendarEditor())) << "an existing calendar";
}

// With no account that takes calendars, New Calendar says so, and the note goes with the next
// change of the pane.
TEST_F(CalendarsPane, newCalendarInAStoreOfReadOnlyAccountsSaysSoUntilTheNextChange) {
  // The other account is read-only from the start, so marking this one leaves no account that
  // could take a new list.
  prefstest::writeFile(root() + "/local/.quenby-source", "readonly=true\n");
  manager().eventStore().refreshSourcesIfNecessary();
  pane().addList->click();
  EXPECT_EQ(pane().shownEditor(), nullptr);
  EXPECT_FALSE(pane().note->isHidden());
  EXPECT_EQ(pane().note->text(), "No account takes new lists.");
  // The calendar is read-only, but its box still works, because being shown is a matter of the
  // active set and not of the calendar's own files.
  cellOf(pane().calendarsTableView, "Team")->checkbox->click();
  EXPECT_TRUE(pane().note->isHidden());
}

// A save the store refuses names the calendar as it is known, and the message leaves the
// buttons in the pop-over.
TEST_F(CalendarsPane, aRefusedSaveNamesTheCalendarAndKeepsTheButtonsInView) {
  clickRow(pane().calendarsTableView, "Home");
  ASSERT_NE(calendarEditor(), nullptr);
  // The folder disappears while the editor is already open, so the save meets a calendar that the
  // store no longer has.
  QDir(folder("local", "home")).removeRecursively();
  manager().eventStore().refreshSourcesIfNecessary();
  calendarEditor()->calendarName->selectAll();
  QTest::keyClicks(calendarEditor()->calendarName, "Family");
  calendarEditor()->saveButton->click();
  QCoreApplication::processEvents();
  ASSERT_NE(calendarEditor(), nullptr);
  const QString message = calendarEditor()->errorText->text();
  EXPECT_TRUE(message.contains("Home")) << message.toStdString();
  EXPECT_FALSE(message.contains("Family")) << message.toStdString();
  QWidget* frame = pane().popover;
  for (QWidget* button : {(QWidget*)calendarEditor()->saveButton, (QWidget*)calendarEditor()->cancelButton}) {
    // The button's corner is mapped into the pop-over's coordinates first, since its own position
    // is relative to its parent. A message that takes several lines must not push it over the
    // edge.
    const QRect inFrame(button->mapTo(frame, QPoint(0, 0)), button->size());
    EXPECT_TRUE(frame->rect().contains(inFrame)) << "clipped";
  }
  QLabel* error = calendarEditor()->errorText;
  // heightForWidth() is the height the wrapped text needs at the label's present width; a lower
  // label would cut off its last lines.
  EXPECT_GE(error->height(), error->heightForWidth(error->width())) << "every line of the message shows";
  testsupport::renderAndSave(pane(), "renders", "calendars-refused-save", Qt::white);
}

// Long names are elided: the pane keeps its size.
TEST_F(CalendarsPane, longNamesAreElidedAndThePaneKeepsItsShape) {
  // The size with ordinary names is taken first and the pane then dropped, so the next call builds
  // one that reads the long names. The prefix and the 300 letters make 319 characters, far wider
  // than a row.
  const QSize before = pane().sizeHint();
  pane_.reset();
  const QByteArray longName = QByteArray("Quarterly planning ") + QByteArray(300, 'q');
  prefstest::writeFile(folder("local", "home") + "/displayname", longName);
  prefstest::writeFile(folder("local", "tasks") + "/displayname", longName);
  manager().eventStore().refreshSourcesIfNecessary();
  EXPECT_LE(pane().sizeHint().width(), before.width() + 20);
  // The fixture opens the pane 640 wide, so a larger minimum would mean that a name had forced it
  // to grow.
  EXPECT_LE(pane().minimumSizeHint().width(), 640);
  testsupport::renderAndSave(pane(), "renders", "calendars-long-names", Qt::white);
}
