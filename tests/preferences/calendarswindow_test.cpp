// The Calendars, Attachments and About panes as the preferences window shows them, over the
// user's own store: the window hands them the popover's data helper and the shared manager.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "preferences/aboutviewcontroller.h"
#include "preferences/attachmentsviewcontroller.h"
#include "preferences/calendarsviewcontroller.h"
#include "preferences/preferenceswindow.h"
#include "tests/preferences/storefixture.h"

namespace {

class PanesInTheWindow : public prefstest::StorePaneTest {
 protected:
  QString root() const { return calendarstore::Store::defaultRoot(); }
};

TEST_F(PanesInTheWindow, workOnTheUsersStoreWithTheHelperTheWindowHandsThem) {
  prefstest::writeFile(root() + "/local/work/displayname", "Work");
  prefstest::writeFile(root() + "/local/work/.quenby-calendar", "entities=events\n");
  prefstest::writeFile(root() + "/shared/.quenby-source", "readonly=true\n");
  prefstest::writeFile(root() + "/shared/team/displayname", "Team");
  prefstest::writeFile(root() + "/shared/team/.quenby-calendar", "entities=events\n");
  EventStoreManager& shared = EventStoreManager::shared();
  // The shared manager is made once per process, over the folders of its time.
  if (shared.eventStore().root() != root()) GTEST_SKIP() << "the shared store was made by an earlier test";
  DataHelper helper(shared);
  PreferencesWindow::registerInterfaces();
  PreferencesWindow window;
  window.setAnimationDuration(0);
  window.setDataHelper(&helper);
  window.show();

  window.toolbarItem(4)->trigger();
  auto* calendars = qobject_cast<CalendarsViewController*>(window.pane());
  ASSERT_NE(calendars, nullptr);
  EXPECT_EQ(calendars->dataHelper, &helper);
  QCoreApplication::processEvents();
  QListWidget* table = calendars->calendarsTableView;
  ASSERT_EQ(table->count(), 4);
  EXPECT_EQ(table->item(0)->text(), "local");
  EXPECT_EQ(table->item(2)->text(), "shared");
  table->setCurrentRow(1);
  auto* editor = qobject_cast<CalendarEditViewController*>(calendars->shownEditor());
  ASSERT_NE(editor, nullptr);
  editor->calendarName->setText("Office");
  editor->saveButton->click();
  EXPECT_EQ(prefstest::readFile(root() + "/local/work/displayname"), "Office");
  // Opening with the helper kept the default upkeep: the writable calendar, and a list made
  // since the store had none that takes reminders.
  const calendarstore::CalendarPtr office = shared.eventStore().calendar(*activeSet()->defaultCalendar());
  ASSERT_TRUE(office);
  EXPECT_EQ(office->title, "Office");
  EXPECT_TRUE(calendars->note->text().contains("“Reminders” was made in “local”"));

  window.toolbarItem(6)->trigger();
  auto* attachments = qobject_cast<AttachmentsViewController*>(window.pane());
  ASSERT_NE(attachments, nullptr);
  EXPECT_EQ(attachments->dataHelper, &helper);

  window.toolbarItem(7)->trigger();
  auto* about = qobject_cast<AboutViewController*>(window.pane());
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->about->text().startsWith("Quenby\nVersion: v"));
}

}  // namespace
