// The calendar row and what follows the calendar: the colour mark, availability, privacy and
// whether the calendar takes invitees.
#include <gtest/gtest.h>

#include <QDir>
#include <QEnterEvent>
#include <QGraphicsEffect>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>

#include "model/calendarsets.h"
#include "platform/foundation/colorarchive.h"
#include "tests/editors/event/eventpagefixture.h"
#include "tests/support/render.h"
#include "tests/support/typing.h"

namespace {

using calendarstore::Availability;
using eventpagetest::EventPageTest;

// The helpers let a test look at a pop-up as a list of titles and give the page a calendar with
// chosen abilities, without writing a calendar to disk for each case.
class CalendarRows : public EventPageTest {
 protected:
  // A calendar of the page's own store, with other availabilities than the store gives it.
  static calendarstore::CalendarPtr withAvailabilities(const calendarstore::CalendarPtr& calendar, int mask) {
    // A copy, because the CalendarPtr is shared: setting the mask on the original would change the
    // calendar for whoever else holds it.
    auto changed = std::make_shared<calendarstore::Calendar>(*calendar);
    changed->supportedEventAvailabilities = mask;
    return changed;
  }
  // Account headers are rows of the pop-up too, so they appear in this list and count in its
  // indexes.
  static QStringList items(PopUpButton* popup) {
    QStringList titles;
    for (int i = 0; i < popup->count(); ++i) titles << popup->itemText(i);
    return titles;
  }
};

TEST_F(CalendarRows, theCalendarsStandUnderTheirAccountsAndTheTitleNamesCalendarAndAccount) {
  EventViewControllerMac* page = openExisting("Locked");  // read-only: every calendar of the set
  ASSERT_TRUE(page);
  EXPECT_EQ(items(page->calendar), QStringList({"Home", "Personal", "Office", "Work"}));
  // The enabled state of a single row is not offered by the combo box itself, so it is read from
  // the standard item model behind it.
  auto* model = qobject_cast<QStandardItemModel*>(page->calendar->model());
  ASSERT_TRUE(model);
  EXPECT_FALSE(model->item(0)->isEnabled()) << "headers cannot be chosen";
  EXPECT_TRUE(model->item(1)->isEnabled());
  // The indent level is kept beside the item under Qt::UserRole + 1.
  EXPECT_EQ(model->item(1)->data(Qt::UserRole + 1).toInt(), 1) << "indented";
  EXPECT_EQ(page->calendar->currentText(), "Work");
  // The list row and the closed control differ: the row says "Work", since its header already
  // names the account, while the title has to add "(Office)".
  EXPECT_EQ(page->calendar->customTitle(), "Work (Office)");
  EXPECT_EQ(page->calendar->titleColor(), QColor(0xCC, 0, 0));
  EXPECT_FALSE(page->attendeesOffered) << "a calendar that takes no changes takes no invitees";
  page->OnBack();
  // The first page must be gone before the next is opened into the same variable.
  ASSERT_TRUE(dismissed());

  // With attendees: only the writable calendars of the event's own account, and no choice.
  page = openExisting("Review");
  // Office is missing altogether, header included, so an account without a calendar to offer
  // leaves no empty heading.
  EXPECT_EQ(items(page->calendar), QStringList({"Home", "Personal"}));
  EXPECT_FALSE(page->calendar->isEnabled());
  EXPECT_TRUE(page->attendeesOffered) << "as the store answers, with no test write";
  EXPECT_TRUE(page->fields().currentAttendees.has_value());
  page->OnBack();
  ASSERT_TRUE(dismissed());

  page = openNew(std::nullopt);
  EXPECT_EQ(items(page->calendar), QStringList({"Home", "Personal"})) << "a new event: writable ones only";
  EXPECT_TRUE(page->rows.isShown(FormRow::privacy)) << "every calendar folder keeps CLASS";
}

TEST_F(CalendarRows, theCalendarUnderThePointerShowsItsWholeTitle) {
  EventViewControllerMac* page = openExisting("Standup");
  ASSERT_TRUE(page);
  PopUpButton* calendar = page->calendar;
  // The hover test needs a pop-up that can be used and that has a title longer than its row text,
  // so both are asserted before the pointer arrives.
  ASSERT_TRUE(calendar->isEnabled());
  ASSERT_TRUE(calendar->customTitle().has_value());
  page->scrollView->ensureWidgetVisible(calendar);
  const QPointF inside = calendar->rect().center();
  // The enter event is built by hand and a move follows it, so the test does not depend on where
  // the real pointer is.
  QEnterEvent enter(inside, inside, calendar->mapToGlobal(inside));
  QApplication::sendEvent(calendar, &enter);
  QTest::mouseMove(calendar, inside.toPoint());
  QApplication::processEvents();
  ASSERT_TRUE(calendar->showsFullForm());
  // An effect set on the page would be drawn into the picture as well, so it is switched off
  // first.
  if (page->graphicsEffect()) page->graphicsEffect()->setEnabled(false);
  testsupport::renderAndSave(*page, QUENBY_RENDER_DIR, "eventpage-calendar-under-pointer", Qt::white);
  // The style works out the text part from an option, so the option is filled with the control's
  // state and the title as it is shown now, under the pointer.
  QStyleOptionComboBox option;
  option.initFrom(calendar);
  option.currentText = calendar->shownTitle();
  // The label draws the calendar's mark and its title in the text part of the control.
  const QRect text =
      calendar->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, calendar);
  ASSERT_FALSE(calendar->itemIcon(calendar->currentIndex()).isNull());
  // The mark, a gap of 4 and the text have to fit side by side: with a mark 10 wide and a title
  // 100 wide, the text part needs at least 114. Less than that would cut the title off.
  EXPECT_GE(text.width(), calendar->iconSize().width() + 4 +
                              calendar->fontMetrics().horizontalAdvance(calendar->shownTitle()))
      << calendar->shownTitle().toStdString() << " in " << calendar->width() << " points";
}

TEST_F(CalendarRows, availabilityOffersWhatTheCalendarSupportsAndFallsBackFromTheSetting) {
  EventViewControllerMac* page = openNew(std::nullopt);
  ASSERT_TRUE(page);
  using M = int;
  const M busy = calendarstore::AvailabilityMaskBusy, free = calendarstore::AvailabilityMaskFree,
          tentative = calendarstore::AvailabilityMaskTentative,
          unavailable = calendarstore::AvailabilityMaskUnavailable;
  // The numbers of the setting are to be read from the cases: where the calendar offers them, 2
  // gives Free, 1 Busy and 3 Unavailable. The case with setting 0 has no Free to offer and ends at
  // Busy. A calendar that supports nothing gives an empty menu and NotSupported.
  struct Case {
    int mask;
    qint64 setting;
    QStringList offered;
    Availability chosen;
  };
  const Case cases[] = {
      {busy | free, 2, {"Free", "Busy"}, Availability::Free},
      {busy | free, 1, {"Free", "Busy"}, Availability::Busy},
      {busy | free | tentative | unavailable,
       3,
       {"Free", "Busy", "Tentative", "Unavailable"},
       Availability::Unavailable},
      {busy | tentative, 0, {"Busy", "Tentative"}, Availability::Busy},
      {0, 1, {}, Availability::NotSupported},
  };
  // Kept aside because the loop replaces the page's calendar; each case starts from this one and
  // not from the case before.
  const calendarstore::CalendarPtr personal = page->currentCalendar;
  for (const Case& c : cases) {
    set("defaultAvailability", c.setting);
    page->currentCalendar = withAvailabilities(personal, c.mask);
    // The menu comes before the default, so that the default is set against what this mask offers
    // and not against the items of the previous case.
    page->buildAvailabilityMenu();
    page->setDefaultAvailability();
    EXPECT_EQ(items(page->availabilty), c.offered) << c.mask;
    EXPECT_EQ(page->currentAvailability, c.chosen) << c.mask;
    // With mask 0 there is nothing to choose, so the row goes away and does not stay behind with
    // an empty menu.
    EXPECT_EQ(page->rows.isShown(FormRow::availability), c.mask != 0) << c.mask;
  }
  page->currentCalendar = withAvailabilities(personal, busy | tentative);
  page->buildAvailabilityMenu();
  // Without Free, row 0 is Busy, while in the first cases above row 0 is Free. The handler
  // therefore has to go by the item and cannot take the row number for the availability.
  page->availabilty->setCurrentIndex(0);
  page->OnAvailabilityChanged();
  EXPECT_EQ(page->currentAvailability, Availability::Busy);
  // Pins the number behind Busy, which is 0 and so easily mistaken for "nothing set".
  EXPECT_EQ(int(page->currentAvailability), 0);
}

TEST_F(CalendarRows, privacySwitchesBetweenZeroAndThreeAndAStoredLevelAboveOneShowsOn) {
  EventViewControllerMac* page = openExisting("Standup");  // CLASS:PRIVATE
  ASSERT_TRUE(page);
  // The stored class has to show as on before the clicks start, since the first click is expected
  // to switch it off.
  EXPECT_TRUE(page->privacy->isOn());
  QTest::mouseClick(page->privacy, Qt::LeftButton);
  EXPECT_EQ(page->currentPrivacyLevel, 0);
  QTest::mouseClick(page->privacy, Qt::LeftButton);
  EXPECT_EQ(page->currentPrivacyLevel, 3);
  EXPECT_EQ(page->toolbarHeight, 0) << "a change folds the toolbar";
}

TEST_F(CalendarRows, anotherCalendarDropsTheOwnColourAndTakesItsDefaultAvailability) {
  set("defaultAvailability", 1);
  // Work otherwise takes no changes and would not be offered here. Its settings are rewritten
  // before the page opens, and the search for "Work" below asserts that this had its effect.
  storetest::writeFile(root() + "/Office/work/.quenby-calendar", "entities=events\n");
  EventViewControllerMac* page = openExisting("Standup");  // own colour, free
  ASSERT_TRUE(page);
  // Without an own colour at the start, the check that it is dropped would pass on its own.
  ASSERT_TRUE(page->colorView->currentColor());
  const int work = page->calendar->findText("Work");
  ASSERT_GE(work, 0);
  page->calendar->setCurrentIndex(work);
  // QComboBox reports a choice by the user through activated(), which setCurrentIndex does not
  // send, so the handler is called by hand.
  page->OnCalendarsChanged();
  EXPECT_EQ(page->currentCalendar->title, "Work");
  EXPECT_FALSE(page->colorView->currentColor());
  // With the own colour gone, the mark takes the colour of the new calendar.
  EXPECT_EQ(page->colorView->colorLamp->color(), QColor(0xCC, 0, 0));
  EXPECT_EQ(page->currentAvailability, Availability::Busy);
  EXPECT_EQ(page->calendar->customTitle(), "Work (Office)");
  EXPECT_FALSE(page->navigationView->saveButton->isHidden());
}

TEST_F(CalendarRows, aColourChoiceColoursTheMarkAndTheTitleAndTheDefaultRowClearsIt) {
  EventViewControllerMac* page = openNew(std::nullopt);
  ASSERT_TRUE(page);
  // Hidden files are listed too, so that a test write under a dotted name would be noticed in the
  // comparison at the end.
  const QStringList before =
      QDir(root() + "/Home/personal").entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  const QColor picked(30, 160, 90);
  page->colorView->colorButton(page->colorView->color, picked,
                               JXColorGridViewSelectionType::customColorSelection);
  EXPECT_EQ(page->colorView->colorLamp->color(), picked);
  EXPECT_EQ(page->navigationView->navigationTitle->palette().color(QPalette::WindowText), picked);
  EXPECT_TRUE(page->fields().saveCurrentColor);
  EXPECT_EQ(page->fields().currentColor, picked);
  // The same colour is passed again on purpose: the selection type decides, and the default row
  // clears the colour whatever value comes with it.
  page->colorView->colorButton(page->colorView->color, picked,
                               JXColorGridViewSelectionType::defaultColorSelection);
  EXPECT_FALSE(page->fields().currentColor);
  // Each choice asks again whether the calendar takes invitees, and nothing is written to learn it.
  EXPECT_EQ(QDir(root() + "/Home/personal").entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
            before);
  // Without an own colour the title returns to the colour of the calendar.
  EXPECT_EQ(page->navigationView->navigationTitle->palette().color(QPalette::WindowText),
            QColor(0x1B, 0xAD, 0xF8));
}

TEST_F(CalendarRows, aSavedCustomColourGoesInFrontOfThePaletteAsRearranged) {
  // Reads the defaults afresh at each call. An entry that cannot be decoded becomes an invalid
  // colour instead of being skipped, so it would still show in the comparison.
  const auto stored = [] {
    QList<QColor> colors;
    for (const QVariant& item :
         PlistManager::shared().defaults().arrayForKey("customColors").value_or(QVariantList()))
      colors.append(foundation::decodeColor(item.toByteArray()).value_or(QColor()));
    return colors;
  };
  const QColor red(200, 0, 0), green(0, 200, 0), blue(0, 0, 200), picked(30, 160, 90);
  set("customColors", QVariantList{foundation::encodeColor(red), foundation::encodeColor(green),
                                   foundation::encodeColor(blue)});
  EventViewControllerMac* page = openExisting("Standup");
  ASSERT_TRUE(page);
  // The first custom box dragged over the next two, as a person rearranges the palette.
  JXColorGridView* grid = openPalette(page);
  ASSERT_TRUE(grid);
  // Red is picked up in the first box and carried past green and blue, so red, green, blue becomes
  // green, blue, red. The pointer moves in two steps because a drag is followed through its moves,
  // not just its end.
  QTest::mousePress(grid, Qt::LeftButton, {}, firstBox);
  QTest::mouseMove(grid, QPoint(35, 40));
  QTest::mouseMove(grid, QPoint(60, 40));
  QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(60, 40));
  ASSERT_EQ(stored(), (QList<QColor>{green, blue, red})) << "the palette stores what it shows";
  page->colorView->colorButton(page->colorView->color, picked,
                               JXColorGridViewSelectionType::customColorSelection);
  QTest::mouseClick(page->navigationView->saveButton, Qt::LeftButton);
  ASSERT_TRUE(dismissed());
  // The new colour goes in front of the order the drag has just stored. A page that kept the list
  // from when it opened would write picked, red, green, blue and undo the rearranging.
  EXPECT_EQ(stored(), (QList<QColor>{picked, green, blue, red}));
}

TEST_F(CalendarRows, aReadOnlyCalendarsEventChangesNothingAndOffersNoUpdate) {
  EventViewControllerMac* page = openExisting("Locked");
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->privacy->isEnabled());
  EXPECT_FALSE(page->colorView->color->isEnabled());
  // The click is made although the control is disabled, to show that no palette opens from it.
  QTest::mouseClick(page->colorView->color, Qt::LeftButton, {}, page->colorView->color->rect().center());
  EXPECT_FALSE(page->colorView->color->isPopoverShown());
  EXPECT_TRUE(page->navigationView->saveButton->isHidden());
  page->OnBack();
  ASSERT_TRUE(dismissed());

  // An editable event's Update shows while there are edits, also when the page appears again.
  page = openExisting("Standup");
  ASSERT_TRUE(page);
  QTest::mouseClick(page->privacy, Qt::LeftButton, {}, page->privacy->rect().center());
  ASSERT_FALSE(page->navigationView->saveButton->isHidden());
  // Appearing sets the page up again, and that must not hide the button while the change of
  // privacy is still unsaved.
  page->viewDidAppear();
  EXPECT_FALSE(page->navigationView->saveButton->isHidden());
}

TEST_F(CalendarRows, aDefaultCalendarHiddenByTheSetIsNamedInTheRowAndTakesTheEvent) {
  calendar("Home", "family", "events", "Family", "#34C759");
  CalendarSets::shared().load();
  make();
  QString family, personal;
  // The sets refer to calendars by identifier, and the test knows just their titles, so the
  // identifiers are looked up in the store.
  for (const calendarstore::CalendarPtr& each :
       manager->eventStore().calendars(calendarstore::EntityType::Event)) {
    if (each->title == "Family") family = each->calendarIdentifier;
    if (each->title == "Personal") personal = each->calendarIdentifier;
  }
  ASSERT_FALSE(family.isEmpty());
  // The active set shows no writable calendar (Work takes no changes) and has Family, which it
  // hides too, as the default calendar.
  CalendarSet made;
  made.setId(-1);
  made.setName(QStringLiteral("Work days"));
  made.setShows(family, "eventsVisible", false);
  made.setShows(personal, "eventsVisible", false);
  made.setDefaultCalendar(family);
  CalendarSets::shared().save(made);
  CalendarSets::shared().setActive(0);
  // Checks the situation before the page is opened: the default is a calendar that the active set
  // does not show.
  ASSERT_EQ(manager->defaultCalendar(calendarstore::EntityType::Event)->title, "Family");

  EventViewControllerMac* page = openNew(eventpagetest::at("2026-03-27T10:00"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->calendar->customTitle(), "Family (Home)");
  // The calendar has to be a real row of the pop-up, not just a name in the title, even though the
  // set hides it.
  EXPECT_EQ(page->calendar->currentText(), "Family");
  QTest::mouseClick(page->theTitle, Qt::LeftButton, {}, page->theTitle->rect().center());
  testsupport::typeText("Picnic");
  page->navigationView->saveButton->click();
  ASSERT_TRUE(dismissed());
  // The test does not know the name of the new event's file, so it searches the .ics files of the
  // folder for the title.
  bool saved = false;
  for (const QString& name : QDir(root() + "/Home/family").entryList({"*.ics"}, QDir::Files))
    saved = saved || file("Home/family", name).contains("SUMMARY:Picnic");
  EXPECT_TRUE(saved);
}

}  // namespace
