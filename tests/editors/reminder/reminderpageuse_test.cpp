// The reminder page used as a person uses it: clicks at the text a person sees, keys one at a
// time to the widget with the focus, and the file that the save wrote read back.

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDirIterator>
#include <QEnterEvent>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>

#include "controls/colorbutton.h"
#include "controls/colorgridview.h"
#include "controls/flatbutton.h"
#include "controls/ogswitch.h"
#include "controls/popupbutton.h"
#include "controls/tokenfield.h"
#include "model/colorhelpers.h"
#include "model/theme.h"
#include "platform/foundation/colorarchive.h"
#include "tests/editors/reminder/reminderfixture.h"
#include "tests/support/render.h"
#include "tests/support/typing.h"

namespace {

using agendatest::at;
using remindertest::ReminderPageTest;

// The lines of a file as a reader sees them (folded lines joined).
QStringList unfolded(const QByteArray& file) {
  QStringList lines;
  for (QString line : QString::fromUtf8(file).split('\n')) {
    // The carriage return goes first, so a joined line has none in its middle and a line that
    // holds nothing else counts as empty.
    line.remove('\r');
    // A leading space or tab marks a continuation: that one character goes and the rest joins the
    // line before, so "SUMM" and " ARY:x" read "SUMMARY:x". With no line before it, such a line is
    // kept as it stands.
    if ((line.startsWith(' ') || line.startsWith('\t')) && !lines.isEmpty())
      lines.last() += line.mid(1);
    else if (!line.isEmpty())
      lines << line;
  }
  return lines;
}

// The lines of the file's reminder, its alarms included.
QStringList todoLines(const QByteArray& file) {
  const QStringList lines = unfolded(file);
  // Both markers must match a whole line, and only the first reminder of the file is looked at.
  const qsizetype begin = lines.indexOf("BEGIN:VTODO"), end = lines.indexOf("END:VTODO");
  // A missing end marker gives -1, which is less than any found beginning, so it too yields an
  // empty list. With the markers at 3 and 9, seven lines are taken, both markers included.
  return begin < 0 || end < begin ? QStringList() : lines.mid(begin, end - begin + 1);
}

// The name must be followed by a colon or a semicolon, the two characters that can end a
// property's name. So "DUE" matches "DUE;VALUE=DATE:20260327" but no longer name that merely
// begins with it.
bool isProperty(const QString& line, const QString& name) {
  return line.startsWith(name + ':') || line.startsWith(name + ';');
}

// The reminder's file without the stamps every save renews and without the properties the
// change was about; alarms are compared whole.
QStringList untouched(const QByteArray& file, const QStringList& changed) {
  QStringList kept;
  bool inAlarm = false;
  for (const QString& line : unfolded(file)) {
    // Within an alarm nothing is dropped. A change of the notes drops the reminder's own
    // DESCRIPTION, while the alarm's "DESCRIPTION:Reminder" stays in the comparison.
    if (line == "BEGIN:VALARM") inAlarm = true;
    if (line == "END:VALARM") inAlarm = false;
    if (!inAlarm) {
      bool drop = false;
      for (const QString& name : QStringList{"SEQUENCE", "LAST-MODIFIED", "DTSTAMP"} + changed)
        drop = drop || isProperty(line, name);
      if (drop) continue;
    }
    kept << line;
  }
  return kept;
}

// The relative luminance of WCAG: each sRGB channel is made linear, then weighted. The weights add
// up to 1, so black gives 0 and white gives 1.
double luminance(const QColor& color) {
  const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// The WCAG contrast ratio, the same whichever colour comes first. Equal colours give 1, black on
// white gives 1.05 / 0.05 = 21.
double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The moments a reminder's alarms ring at, as libical reads the file: place alarms left out.
struct Alarms {
  // In the order of the file's alarms, with the NaN entries for triggers that have no date to
  // count from.
  QList<foundation::Date> moments;
  int placeAlarms = 0;
  bool hasDue = false;
  bool hasStart = false;
};

// Text that libical can't parse, or a calendar without a reminder, gives the empty result. The
// calendar owns the components and properties read below, so it is freed once on each way out, and
// only after the last of them was used.
Alarms alarmsOf(const QByteArray& file) {
  Alarms found;
  icalcomponent* calendar = icalparser_parse_string(file.constData());
  if (!calendar) return found;
  icalcomponent* todo = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT);
  if (!todo) {
    icalcomponent_free(calendar);
    return found;
  }
  found.hasDue = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY);
  found.hasStart = icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY);
  // Each time is read in the zone it carries, so 06:00 UTC and 08:00 Berlin summer time come out
  // as the same moment.
  const auto moment = [](icaltimetype t) { return foundation::Date(icaltime_as_timet_with_zone(t, t.zone)); };
  for (icalcomponent* alarm = icalcomponent_get_first_component(todo, ICAL_VALARM_COMPONENT); alarm;
       alarm = icalcomponent_get_next_component(todo, ICAL_VALARM_COMPONENT)) {
    // An alarm with any X- property counts as a place alarm and is skipped before its trigger is
    // read. Its "TRIGGER:PT0S" would otherwise count as a moment at the start, or as NaN where
    // there is no start.
    if (icalcomponent_get_first_property(alarm, ICAL_X_PROPERTY)) {
      ++found.placeAlarms;
      continue;
    }
    icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    if (!trigger) continue;
    const icaltriggertype t = icalproperty_get_trigger(trigger);
    // A trigger holds either a fixed time or a duration; the time is null when the file gave a
    // duration.
    if (!icaltime_is_null_time(t.time)) {
      found.moments << moment(t.time);
      continue;
    }
    // iCalendar counts a duration from the start unless RELATED=END is given, and a reminder's end
    // is its due date. Due at 12:00 with -PT15M rings at 11:45.
    icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
    const bool toEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
    // The date is read together with its reminder so that libical can look up the zone its TZID
    // names. The duration is added in seconds, -PT15M as -900.
    icalproperty* base =
        icalcomponent_get_first_property(todo, toEnd ? ICAL_DUE_PROPERTY : ICAL_DTSTART_PROPERTY);
    // A trigger counted from a date the reminder lacks rings at no moment: NaN marks it.
    found.moments << (base ? moment(icalproperty_get_datetime_with_component(base, todo)) +
                                 icaldurationtype_as_int(t.duration)
                           : std::nan(""));
  }
  icalcomponent_free(calendar);
  return found;
}

// The reminders of the tests and the steps a person takes with them. A test calls make(), opens a
// page, works it through the helpers, saves, and reads the file back with fileOf(). A failed
// ASSERT in a helper leaves only that helper, so the tests check the outcome again themselves.
class ReminderPageUse : public ReminderPageTest {
 protected:
  // The reminders are written here but the controller is not made: each test calls make() itself,
  // which lets it add files or set the map search first.
  void SetUp() override {
    ReminderPageTest::SetUp();
    set("customColors", QVariantList{foundation::encodeColor(QColor(0, 200, 0))});
    // 08:00 each week; the alarm at the start, as the program writes it.
    const QByteArray weekly =
        "DTSTART;TZID=Europe/Berlin:20260330T080000\nDUE;TZID=Europe/Berlin:20260330T080000\n"
        "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Reminder\nTRIGGER;VALUE=DATE-TIME:20260330T060000Z\n"
        "END:VALARM\n";
    todo("cat", "SUMMARY:Feed cat\nRRULE:FREQ=WEEKLY\n" + weekly);
    todo("plants", "SUMMARY:Water plants\nRRULE:FREQ=WEEKLY;COUNT=5\n" + weekly);
    // 06:00 UTC on 1 June is 08:00 in Berlin, exactly nine weeks after the start, so the rule ends
    // right on an occurrence. A start moved an hour later puts that occurrence past the end, and
    // the rule must still be saved unchanged.
    todo("bins", "SUMMARY:Put out bins\nRRULE:FREQ=WEEKLY;UNTIL=20260601T060000Z\n" + weekly);
    // An alarm a quarter of an hour before it is due, and one before the start.
    todo("due",
         "SUMMARY:Pay rent\nDUE;TZID=Europe/Berlin:20260330T120000\nBEGIN:VALARM\nACTION:DISPLAY\n"
         "DESCRIPTION:Reminder\nTRIGGER;RELATED=END:-PT15M\nEND:VALARM");
    // The alarm's 06:30 UTC is 08:30 in Berlin, half an hour before the start at 09:00.
    todo("pills",
         "SUMMARY:Take pills\nDTSTART;TZID=Europe/Berlin:20260330T090000\nBEGIN:VALARM\n"
         "ACTION:DISPLAY\nDESCRIPTION:Reminder\nTRIGGER;VALUE=DATE-TIME:20260330T063000Z\nEND:VALARM");
    // A place alarm with its radius, on arriving.
    todo("office",
         "SUMMARY:Water the ficus\nDUE;VALUE=DATE:20260327\nBEGIN:VALARM\nACTION:DISPLAY\n"
         "DESCRIPTION:Reminder\nX-APPLE-PROXIMITY:ARRIVE\nX-APPLE-STRUCTURED-LOCATION;VALUE=URI;"
         "X-APPLE-RADIUS=150;X-TITLE=Office:geo:52.52,13.405\nTRIGGER:PT0S\nEND:VALARM");
    todo("hall",
         "SUMMARY:Meet the mayor\nLOCATION:Rathaus Schöneberg, John-F.-Kennedy-Platz 1, 10825 "
         "Berlin-Schöneberg, Deutschland\nDUE;VALUE=DATE:20260327");
  }

  // Qt reports a focus widget only for the active window, and press() needs one. So the window is
  // activated and the events are run before the page is handed out.
  ReminderViewControllerMac* openAsUser(const QString& title) {
    ReminderViewControllerMac* page = openExisting(title);
    controller->activateWindow();
    QApplication::processEvents();
    return page;
  }
  // A person brings a control into sight before clicking it.
  void click(ReminderViewControllerMac* page, QWidget* target, std::optional<QPoint> point = {}) {
    // Scrolling moves the target, so the events are run before the click. The point is in the
    // target's own coordinates, its centre when none is given.
    page->scrollView->ensureWidgetVisible(target);
    QApplication::processEvents();
    QTest::mouseClick(target, Qt::LeftButton, {}, point.value_or(target->rect().center()));
    QApplication::processEvents();
  }
  // The hours of a time field, where a person clicks them: on the text of its line.
  void clickHours(ReminderViewControllerMac* page, panels::DatePicker* picker, bool twice = false) {
    auto* line = picker->findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    page->scrollView->ensureWidgetVisible(picker);
    QApplication::processEvents();
    // A little more than one digit from the left edge and half way down, which lands in the hours
    // at the head of the line and not in the minutes.
    const QPoint hours(line->fontMetrics().horizontalAdvance("0") + 2, line->height() / 2);
    QTest::mouseClick(line, Qt::LeftButton, {}, hours);
    // The tests click once before stepping with the Up key, and add the double click before
    // typing, so that the digits replace the hour instead of joining it.
    if (twice) QTest::mouseDClick(line, Qt::LeftButton, {}, hours);
    QApplication::processEvents();
  }
  // The focus is looked up anew for each key, since the key before, such as a Tab, may have moved
  // it.
  static void press(Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QTest::keyClick(focus, key);
    QApplication::processEvents();
  }
  static void typeKeys(const QString& text) { testsupport::typeText(text); }
  // Opens a pop-up button's list with a click and clicks the row.
  void choose(ReminderViewControllerMac* page, PopUpButton* button, int row) {
    click(page, button);
    QAbstractItemView* list = button->view();
    ASSERT_TRUE(list->isVisible());
    // The list takes no release that comes as fast as the opening click's own.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // The row's rectangle is in the coordinates of the list's viewport, which is also the widget
    // that takes the mouse, so the click goes there and not to the list itself.
    const QRect item = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QApplication::processEvents();
  }
  // The page must have closed, and the work queued on the main thread has run before this returns,
  // so that the caller can go on to read the file.
  void save(ReminderViewControllerMac* page) {
    QTest::mouseClick(page->saveButton, Qt::LeftButton);
    ASSERT_TRUE(dismissed());
    foundation::dispatch::runMainUntilIdle();
  }
  // The file of an item, wherever a save put it.
  QByteArray fileOf(const QByteArray& uid) {
    // The item is found by its UID line and not by path, because a change of list moves the file
    // to another folder. The result is empty when no file has that UID.
    QDirIterator files(root(), {"*.ics"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QByteArray data = storetest::readFile(files.next());
      if (unfolded(data).contains("UID:" + QString::fromUtf8(uid))) return data;
    }
    return {};
  }
  // The item as it was before, for the next change, and the page's controller anew.
  void restore(const QByteArray& uid, const QByteArray& before) {
    // The saved file is removed wherever it lies before the old one is put back in Home/tasks.
    // Without that, an item moved to the Office list would be there twice. The controller is
    // dropped and made again only after the files are in place, so that it starts from them.
    QDirIterator files(root(), {"*.ics"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      if (unfolded(storetest::readFile(path)).contains("UID:" + QString::fromUtf8(uid))) QFile::remove(path);
    }
    put("Home/tasks", uid + ".ics", before);
    controller.reset();
    make();
  }
  // Only files directly in the folder count; the path is relative to the root of the store.
  int filesIn(const QString& folder) {
    return int(QDir(root() + "/" + folder).entryList({"*.ics"}, QDir::Files).size());
  }
};

// Each of the three reminders goes through each of the five changes, fifteen runs in all. A run
// starts from the same file, because restore() puts it back at the end of the one before.
TEST_F(ReminderPageUse, theRepeatEndStaysThroughStartDueAndAllDayChanges) {
  make();
  struct End {
    const char* title;
    QByteArray uid;
    // The whole RRULE line expected after the save, the same as in the file SetUp() wrote.
    QString rule;
  };
  struct Change {
    const char* name;
    std::function<void(ReminderViewControllerMac*)> make;
  };
  const QList<End> ends = {
      {"Feed cat", "cat", "RRULE:FREQ=WEEKLY"},
      {"Water plants", "plants", "RRULE:FREQ=WEEKLY;COUNT=5"},
      {"Put out bins", "bins", "RRULE:FREQ=WEEKLY;UNTIL=20260601T060000Z"},
  };
  const QList<Change> changes = {
      {"start stepped an hour later",
       [this](ReminderViewControllerMac* page) {
         clickHours(page, page->dateStartTime);
         press(Qt::Key_Up);
       }},
      {"start typed",
       [this](ReminderViewControllerMac* page) {
         // Here the hour is typed and then left with Tab, while the runs above and below step it
         // with the arrow key: two ways for a new time to reach the page.
         clickHours(page, page->dateStartTime, true);
         typeKeys("09");
         press(Qt::Key_Tab);
       }},
      {"due stepped an hour later",
       [this](ReminderViewControllerMac* page) {
         clickHours(page, page->dateEndTime);
         press(Qt::Key_Up);
       }},
      {"due typed",
       [this](ReminderViewControllerMac* page) {
         clickHours(page, page->dateEndTime, true);
         typeKeys("10");
         press(Qt::Key_Tab);
       }},
      {"all-day on", [this](ReminderViewControllerMac* page) { click(page, page->allDay); }},
  };
  for (const End& end : ends) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(end.title) + ", " + change.name);
      const QByteArray before = fileOf(end.uid);
      ReminderViewControllerMac* page = openAsUser(end.title);
      ASSERT_TRUE(page);
      change.make(page);
      // On a page without a change the button reads "Complete", and a click on it would complete
      // the reminder. A change that missed its control must therefore stop the run before save().
      ASSERT_EQ(page->saveButton->text(), "Update") << "the change reached the page";
      save(page);
      const QByteArray after = fileOf(end.uid);
      EXPECT_NE(after, before) << "the change was saved";
      // Only the reminder's own lines are searched, since a time zone definition in the file may
      // have RRULE lines too. Comparing the whole list also catches a rule that was lost or
      // written twice.
      const QStringList rules = todoLines(after).filter(QRegularExpression("^RRULE[:;]"));
      EXPECT_EQ(rules, QStringList{end.rule}) << after.constData();
      restore(end.uid, before);
    }
  }
}

// The two files are compared through untouched(), which leaves out the renewed stamps and the
// properties named for the change. The rest must agree in text and in order, so a lost parameter
// such as X-APPLE-RADIUS=150 fails the test.
TEST_F(ReminderPageUse, aSaveAfterOneChangeLeavesEverythingElseInTheFileAsItWas) {
  make();
  struct Change {
    const char* name;
    QStringList properties;  // what the change writes
    std::function<void(ReminderViewControllerMac*)> make;
  };
  const QList<Change> changes = {
      {"priority",
       {"PRIORITY"},
       [this](ReminderViewControllerMac* page) { click(page, page->priority->segment(3)); }},
      {"notes",
       {"DESCRIPTION"},
       [this](ReminderViewControllerMac* page) {
         // A text area takes its mouse clicks in its viewport, so the click that gives it the
         // focus goes there.
         click(page, page->notes->viewport());
         typeKeys("Soon");
       }},
      {"list",
       {},
       [this](ReminderViewControllerMac* page) {
         // Home, its Tasks, Office, its Tasks: the Office list.
         choose(page, page->calendar, 3);
       }},
      {"link",
       {"URL"},
       [this](ReminderViewControllerMac* page) {
         click(page, page->url);
         typeKeys("example.org");
       }},
      {"colour",
       {"DESCRIPTION"},
       [this](ReminderViewControllerMac* page) {
         JXColorButton* button = page->colorView->color;
         click(page, button);
         // A failed assert here leaves only this lambda; the check of the button's text after the
         // change then stops the run.
         ASSERT_TRUE(button->isPopoverShown());
         JXColorGridView* grid = button->gridView();
         // The middle of the first box: its origin plus half its width and half its height, in the
         // grid's coordinates.
         const QPointF box = grid->boxOrigin(0, 0) + QPointF(button->boxWidth() / 2, button->boxHeight() / 2);
         // The test moves no real pointer into the grid, so the enter event is sent by hand before
         // the move and the click.
         QEnterEvent enter(box, box, grid->mapToGlobal(box));
         QApplication::sendEvent(grid, &enter);
         QTest::mouseMove(grid, box.toPoint());
         QTest::mouseClick(grid, Qt::LeftButton, {}, box.toPoint());
         QApplication::processEvents();
       }},
  };
  // The three reminders have alarms of different kinds: counted back from the due date, at a fixed
  // moment, and at a place. No change here is about an alarm, so each kind must come through a
  // save as it was.
  for (const auto& [title, uid] :
       {std::pair{"Pay rent", QByteArray("due")}, std::pair{"Take pills", QByteArray("pills")},
        std::pair{"Water the ficus", QByteArray("office")}}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(title) + ", " + change.name);
      const QByteArray before = fileOf(uid);
      ReminderViewControllerMac* page = openAsUser(title);
      ASSERT_TRUE(page);
      change.make(page);
      ASSERT_EQ(page->saveButton->text(), "Update") << "the change reached the page";
      save(page);
      const QByteArray after = fileOf(uid);
      EXPECT_NE(after, before) << "the change was saved";
      // The same names are left out on both sides, so a property the change writes may appear, go
      // or differ without failing the test.
      EXPECT_EQ(untouched(after, change.properties), untouched(before, change.properties))
          << "before:\n"
          << before.constData() << "after:\n"
          << after.constData();
      restore(uid, before);
    }
  }
}

// Each row types one line into a new reminder and presses Return. A row with expected lines must
// close the page and add one file holding them; a row without must add none and leave the page
// open.
TEST_F(ReminderPageUse, returnInTheOneLineEntrySavesOnlyALineWithATitleAndKeepsAPlaceNotFound) {
  struct Row {
    const char* name;
    QString line;
    // An empty list is an answer that found no place; no value means that the map gave no list at
    // all.
    std::optional<QList<oneline::MapPlace>> found;  // the map's answer
    // When false, no map search is set, so the place can only be kept as the text that was typed.
    bool online;
    QStringList expected;  // lines of the saved file; none saved when empty
  };
  const QList<Row> rows = {
      {"empty", "", std::nullopt, true, {}},
      {"blank", "   ", std::nullopt, true, {}},
      {"no title", "tomorrow 9am", std::nullopt, true, {}},
      {"a place found",
       "Call Bob tomorrow 9am Town hall",
       QList<oneline::MapPlace>{{calendarstore::Coordinate{52.5, 13.4}}},
       true,
       {"SUMMARY:Call Bob", "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Town hall:geo:52.5,13.4"}},
      {"a place not found",
       "Call Bob tomorrow 9am Town hall",
       QList<oneline::MapPlace>{},
       true,
       {"SUMMARY:Call Bob", "LOCATION:Town hall"}},
      {"offline",
       "Call Bob tomorrow 9am Town hall",
       std::nullopt,
       false,
       {"SUMMARY:Call Bob", "LOCATION:Town hall"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A copy for the search to capture, since the search stays set and answers after the call that
    // set it.
    const auto answer = row.found;
    if (row.online)
      oneline::setMapSearch([answer](const QString&, oneline::MapSearchCompletion completion) {
        // The answer comes later from the main queue and not from within the search call, so the
        // page has to cope with waiting for it.
        foundation::dispatch::mainAsync([answer, completion] { completion(answer); });
      });
    else
      oneline::setMapSearch(nullptr);
    make();
    const int before = filesIn("Home/tasks");
    ReminderViewControllerMac* page = openNew(std::nullopt);
    ASSERT_TRUE(page);
    controller->activateWindow();
    click(page, page->naturalInput);
    typeKeys(row.line);
    // While either flag is set, the form may not yet hold what the line says, the place included.
    // Return is pressed only when both are clear.
    ASSERT_TRUE(modeltest::waitUntil([&] { return !page->refreshing && !page->refreshingWait; }));
    if (!row.expected.isEmpty()) {
      EXPECT_EQ(page->locationRow->location->text(), "Town hall") << "the form shows the place it saves";
      if (page->graphicsEffect()) page->graphicsEffect()->setEnabled(false);
      testsupport::renderAndSave(*page, QUENBY_RENDER_DIR,
                                 QStringLiteral("reminder-page-line-") + QString(row.name).replace(' ', '-'),
                                 Qt::white);
    }
    press(Qt::Key_Return);
    if (row.expected.isEmpty()) {
      // There is no event to wait for when nothing is to be saved, so a fixed pause gives a wrong
      // save the time to show up in the count.
      QTest::qWait(200);
      foundation::dispatch::runMainUntilIdle();
      EXPECT_EQ(filesIn("Home/tasks"), before) << "nothing saved";
      EXPECT_FALSE(controller->presentations().presented().isEmpty()) << "the page stays";
      page->OnCancel();
      ASSERT_TRUE(dismissed());
    } else {
      ASSERT_TRUE(dismissed());
      ASSERT_TRUE(modeltest::waitUntil([&] { return filesIn("Home/tasks") == before + 1; }));
      QByteArray made;
      // The new file's name isn't known beforehand, so it is found by its title.
      for (const QString& name : QDir(root() + "/Home/tasks").entryList({"*.ics"}))
        if (storetest::readFile(root() + "/Home/tasks/" + name).contains("SUMMARY:Call Bob"))
          made = storetest::readFile(root() + "/Home/tasks/" + name);
      for (const QString& line : row.expected) EXPECT_TRUE(unfolded(made).contains(line)) << made.constData();
      // Removed again, because the next row looks for the same title and would otherwise find this
      // row's file.
      for (const QString& name : QDir(root() + "/Home/tasks").entryList({"*.ics"}))
        if (storetest::readFile(root() + "/Home/tasks/" + name).contains("SUMMARY:Call Bob"))
          QFile::remove(root() + "/Home/tasks/" + name);
    }
    controller.reset();
  }
  // The map search is set for the whole process and not for a page, so it is cleared for the tests
  // that follow.
  oneline::setMapSearch(nullptr);
}

TEST_F(ReminderPageUse, aLongPlaceOpensAtItsNameAndAttachmentsReadOnTheirRow) {
  make();
  for (const auto& [theme, name] : {std::pair{Theme::Light, "light"}, std::pair{Theme::Darkest, "dark"}}) {
    SCOPED_TRACE(name);
    set("theme", rawValue(theme));
    // The setting alone is not enough: the shared theme manager takes it up in update(), which
    // runs before the page opens so that the page is built in that theme.
    ThemeManager::shared().update();
    ReminderViewControllerMac* page = openAsUser("Meet the mayor");
    ASSERT_TRUE(page);
    // A line edit scrolls to keep its cursor in view, so with the cursor at 0 a place too long for
    // the field shows its beginning.
    EXPECT_EQ(page->locationRow->location->cursorPosition(), 0) << "the start of the place shows";
    page->attachmentsRow->setFiles({"/tmp/quote-for-the-roof.pdf", "/tmp/plan.png"});
    QTest::qWait(100);
    if (page->graphicsEffect()) page->graphicsEffect()->setEnabled(false);
    const QImage image = testsupport::renderAndSave(*page, QUENBY_RENDER_DIR,
                                                    QStringLiteral("reminder-page-place-") + name, Qt::white);
    // The chip's own colour, beside its text, against the text it carries.
    TokenField* tokens = page->attachmentsRow->attachments;
    const QRect chip = tokens->tokenRect(0);
    // Half the chip's height in from the left and three pixels below its top, to miss the letters.
    // It is mapped to the page because the picture is of the whole page. A chip at (4, 2) and 20
    // high within the field is read at (14, 5).
    const QPoint inside = tokens->mapTo(page, QPoint(chip.left() + chip.height() / 2, chip.top() + 3));
    const QColor fill = testsupport::pixelAt(image, inside.x(), inside.y());
    const QColor text = tokens->palette().color(QPalette::Text);
    // 4.5 is the least contrast WCAG asks for text of normal size.
    EXPECT_GE(contrast(fill, text), 4.5)
        << fill.name().toStdString() << " under " << text.name().toStdString();
    page->OnBack();
    ASSERT_TRUE(dismissed());
  }
  set("theme", 0);
  // The theme manager is shared by the whole process, so the first theme is brought back for later
  // tests.
  ThemeManager::shared().update();
}

// The stop of the Tab loop that holds the focus: a date field's text is its field's.
QWidget* stopOf(const QList<QWidget*>& stops) {
  // Climbs from the focus widget to the nearest stop around it. If there is none, the focus widget
  // itself is returned, so a Tab that lands on an unlisted widget fails the comparison and is
  // named in the message.
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (stops.contains(w)) return w;
  return QApplication::focusWidget();
}

QString nameOf(QWidget* widget) {
  return widget ? QString::fromLatin1(widget->metaObject()->className()) + " " + widget->objectName()
                : "none";
}

TEST_F(ReminderPageUse, tabWalksTheFormInItsOrderBothWaysAndNeverLeavesThePage) {
  make();
  ReminderViewControllerMac* page = openAsUser("Water plants");  // weekly, five times
  ASSERT_TRUE(page);
  page->attachmentsRow->setFiles({"/tmp/plan.png"});
  // The colour button is not among the stops: the walk must pass it by, and further down the test
  // gives it the focus by hand.
  const QList<QWidget*> loop = {page->theTitle,
                                page->locationRow->location,
                                page->onADay,
                                page->allDay,
                                page->dateStart,
                                page->dateStartTime,
                                page->dateEnd,
                                page->dateEndTime,
                                page->repeating,
                                page->repeatingEnd,
                                page->repeatingEndCount,
                                page->priority,
                                page->calendar,
                                page->url,
                                page->notes,
                                page->attachmentsRow->attachmentsAdd};
  // One Tab (or, inside a date field, as many as its elements take) to the next stop.
  const auto step = [&](Qt::Key key, const QList<QWidget*>& stops) {
    QWidget* from = stopOf(stops);
    // The keys end as soon as the stop changes, and after four at the latest. If the focus is
    // stuck, the old stop is returned and the caller's comparison fails instead of looping for
    // ever.
    for (int i = 0; i < 4 && stopOf(stops) == from; ++i) press(key);
    EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget())) << "the focus stays on the page";
    return stopOf(stops);
  };
  click(page, page->theTitle);
  ASSERT_EQ(stopOf(loop), page->theTitle);
  // The index wraps round: with sixteen stops the last Tab, i = 16, must go from the attachments
  // button back to loop[0], the title.
  for (qsizetype i = 1; i <= loop.size(); ++i) {
    QWidget* expected = loop[i % loop.size()];
    QWidget* reached = step(Qt::Key_Tab, loop);
    ASSERT_EQ(reached, expected) << "Tab " << i << " reached " << nameOf(reached).toStdString();
  }
  // Starts on the title, where the walk forward ended. The first Shift+Tab must wrap to the last
  // stop, and the last one ends on the title again.
  for (qsizetype i = loop.size() - 1; i >= 0; --i) {
    QWidget* reached = step(Qt::Key_Backtab, loop);
    ASSERT_EQ(reached, loop[i]) << "Shift+Tab reached " << nameOf(reached).toStdString();
  }

  // A token clicked holds the focus in the field itself; Tab goes on to the stop beside it,
  // and so it does from the colour button.
  TokenField* tokens = page->attachmentsRow->attachments;
  click(page, tokens, tokens->tokenRect(0).center());
  ASSERT_EQ(QApplication::focusWidget(), tokens) << "no hidden editor holds the focus";
  QWidget* reached = step(Qt::Key_Tab, loop);
  EXPECT_EQ(reached, page->attachmentsRow->attachmentsAdd) << nameOf(reached).toStdString();
  page->colorView->color->setFocus(Qt::MouseFocusReason);  // its click opens the palette over the page
  reached = step(Qt::Key_Tab, loop);
  EXPECT_EQ(reached, page->url) << nameOf(reached).toStdString();
  reached = step(Qt::Key_Tab, loop);
  EXPECT_EQ(reached, page->notes) << nameOf(reached).toStdString();
  page->OnBack();
  ASSERT_TRUE(dismissed());

  // A new reminder's loop begins with the one-line entry while it shows.
  page = openNew(std::nullopt);
  ASSERT_TRUE(page);
  controller->activateWindow();
  // Three stops are enough, as the walk only goes from the title back over the entry to the
  // attachments button, and then forward to the title again.
  const QList<QWidget*> newLoop = {page->naturalInput, page->theTitle, page->attachmentsRow->attachmentsAdd};
  click(page, page->theTitle);
  for (QWidget* expected :
       std::initializer_list<QWidget*>{page->naturalInput, page->attachmentsRow->attachmentsAdd})
    EXPECT_EQ(step(Qt::Key_Backtab, newLoop), expected);
  for (QWidget* expected : std::initializer_list<QWidget*>{page->naturalInput, page->theTitle})
    EXPECT_EQ(step(Qt::Key_Tab, newLoop), expected);
  page->OnCancel();
  ASSERT_TRUE(dismissed());
}

TEST_F(ReminderPageUse, aBlankTitleShowsNoSaveAndATypedTimeReadsUpdateBeforeItApplies) {
  make();
  ReminderViewControllerMac* page = openNew(std::nullopt);
  ASSERT_TRUE(page);
  controller->activateWindow();
  click(page, page->theTitle);
  typeKeys("   ");
  EXPECT_TRUE(page->saveButton->isHidden()) << "blanks are no title";
  EXPECT_EQ(page->navigationTitle->text(), "New Reminder");
  // The field now holds three blanks followed by the word, while the file below must have
  // "SUMMARY:Milk" without them.
  typeKeys("Milk");
  ASSERT_FALSE(page->saveButton->isHidden());
  const int before = filesIn("Home/tasks");
  save(page);
  ASSERT_TRUE(modeltest::waitUntil([&] { return filesIn("Home/tasks") == before + 1; }));
  QStringList titles;
  for (const QString& name : QDir(root() + "/Home/tasks").entryList({"*.ics"}))
    titles << todoLines(storetest::readFile(root() + "/Home/tasks/" + name))
                  .filter(QRegularExpression("^SUMMARY"));
  EXPECT_TRUE(titles.contains("SUMMARY:Milk")) << titles.join(", ").toStdString();

  // Its alarm at 8:30 shows as the start; 10 typed over the hour and not yet applied: the
  // click on the button saves it, as an update.
  const QByteArray pills = fileOf("pills");
  page = openAsUser("Take pills");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->saveButton->text(), "Complete");
  clickHours(page, page->dateStartTime, true);
  // No Tab follows, so the hour is still being typed when the button is read and clicked.
  typeKeys("10");
  EXPECT_EQ(page->saveButton->text(), "Update");
  save(page);
  ASSERT_TRUE(modeltest::waitUntil([&] { return fileOf("pills") != pills; }));
  const QByteArray saved = fileOf("pills");
  // The button read "Complete" a moment ago; the click must not be taken for that.
  EXPECT_FALSE(saved.contains("STATUS:COMPLETED")) << saved.constData();
  // The typed 10 replaces the 8 of 08:30 and the minutes stay, so the one alarm rings at 10:30
  // Berlin time.
  EXPECT_EQ(alarmsOf(saved).moments,
            QList<foundation::Date>{testsupport::dateIn("2026-03-30T10:30", "Europe/Berlin")})
      << saved.constData();
}

TEST_F(ReminderPageUse, theListUnderThePointerShowsItsWholeTitle) {
  make();
  ReminderViewControllerMac* page = openAsUser("Call Anna");
  ASSERT_TRUE(page);
  PopUpButton* list = page->calendar;
  page->scrollView->ensureWidgetVisible(list);
  const QPointF inside = list->rect().center();
  // The enter event is sent by hand, since the test brings no real pointer over the list.
  QEnterEvent enter(inside, inside, list->mapToGlobal(inside));
  QApplication::sendEvent(list, &enter);
  QTest::mouseMove(list, inside.toPoint());
  QApplication::processEvents();
  ASSERT_TRUE(list->showsFullForm());
  if (page->graphicsEffect()) page->graphicsEffect()->setEnabled(false);
  testsupport::renderAndSave(*page, QUENBY_RENDER_DIR, "reminder-page-list-under-pointer", Qt::white);
  // The option describes the control as the style would draw it, with the title it shows now, so
  // that the style can tell how much room its text part has.
  QStyleOptionComboBox option;
  option.initFrom(list);
  option.currentText = list->shownTitle();
  // The label draws the list's mark and its title in the text part of the control.
  const QRect text =
      list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
  ASSERT_FALSE(list->itemIcon(list->currentIndex()).isNull());
  // The room needed is the mark, a gap of 4 and the title: with a mark of 16 and a title of 90 the
  // text part must be at least 110 wide.
  EXPECT_GE(text.width(),
            list->iconSize().width() + 4 + list->fontMetrics().horizontalAdvance(list->shownTitle()))
      << list->shownTitle().toStdString() << " in " << list->width() << " points";
}

// For each theme value from 0 to 8 the page is drawn, and the colour of the two chosen segments is
// read from the picture and held against their text colour.
TEST_F(ReminderPageUse, theChosenPriorityAndProximityReadInEveryTheme) {
  make();
  for (int raw = 0; raw <= 8; ++raw) {
    SCOPED_TRACE("theme " + std::to_string(raw));
    set("theme", raw);
    ThemeManager::shared().update();
    ReminderViewControllerMac* page = openAsUser("Call Anna");  // medium, on arriving at the office
    ASSERT_TRUE(page);
    // The picture shows only what the scroll area shows, so the segments must be in sight before
    // their pixels are read.
    page->scrollView->ensureWidgetVisible(page->priority);
    QApplication::processEvents();
    // An effect on the page would be drawn into the picture and could alter the colours that are
    // measured.
    if (page->graphicsEffect()) page->graphicsEffect()->setEnabled(false);
    const QImage image = testsupport::renderAndSave(
        *page, QUENBY_RENDER_DIR, QStringLiteral("reminder-page-segments-%1").arg(raw), Qt::white);
    for (QToolButton* chosen : {page->priority->segment(2), page->proximity->segment(1)}) {
      ASSERT_TRUE(chosen->isChecked());
      // The segment's fill beside its text, against the text's colour.
      const QPoint fill = chosen->mapTo(page, QPoint(4, chosen->height() / 2));
      const QColor background = testsupport::pixelAt(image, fill.x(), fill.y());
      const QColor text = chosen->palette().color(QPalette::ButtonText);
      EXPECT_GE(contrast(background, text), 4.5)
          << chosen->text().toStdString() << ": " << text.name().toStdString() << " on "
          << background.name().toStdString();
    }
    page->OnBack();
    ASSERT_TRUE(dismissed());
  }
  set("theme", 0);
  ThemeManager::shared().update();
}

// The page in the user's zone and locale; the reminder's dates are Berlin's.
struct ZoneRow {
  const char* zone;
  const char* locale;
};

// Runs the reminders of the base class with another time zone and locale for the user. Both are
// members, so they are in force before SetUp() runs and are released only after the test has been
// torn down.
class ReminderPageInZone : public ReminderPageUse, public ::testing::WithParamInterface<ZoneRow> {
 protected:
  testsupport::ScopedTimeZone userZone{GetParam().zone};
  testsupport::ScopedLocale userLocale{GetParam().locale};
};

TEST_P(ReminderPageInZone, aDueChangeMovesTheRelativeAlarmAndOnADayOffLeavesNoneCountedFromDates) {
  // Due 18:00 Berlin, its alarm a quarter of an hour before, and a place alarm.
  todo("evening",
       "SUMMARY:Post the letter\nDUE;TZID=Europe/Berlin:20260330T180000\nBEGIN:VALARM\nACTION:DISPLAY\n"
       "DESCRIPTION:Reminder\nTRIGGER;RELATED=END:-PT15M\nEND:VALARM\nBEGIN:VALARM\nACTION:DISPLAY\n"
       "X-APPLE-PROXIMITY:ARRIVE\nX-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Office:geo:52.52,13.405\n"
       "TRIGGER:PT0S\nEND:VALARM");
  make();
  const QByteArray before = fileOf("evening");
  // A quarter of an hour before 18:00. Dates are compared as moments, so the same value holds in
  // both zones, though the New York page shows it as 11:45.
  const foundation::Date shownStart = testsupport::dateIn("2026-03-30T17:45", "Europe/Berlin");

  ReminderViewControllerMac* page = openAsUser("Post the letter");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->dateStartTime->dateValue(), shownStart) << "the page shows the alarm as the start";
  clickHours(page, page->dateEndTime);
  // One hour up from 18:00 Berlin, which the New York page shows as 12:00 going to 13:00. The
  // start must not move along with it.
  press(Qt::Key_Up);
  ASSERT_EQ(page->dateEndTime->dateValue(), testsupport::dateIn("2026-03-30T19:00", "Europe/Berlin"));
  ASSERT_EQ(page->dateStartTime->dateValue(), shownStart);
  save(page);
  ASSERT_TRUE(modeltest::waitUntil([&] { return fileOf("evening") != before; }));
  Alarms saved = alarmsOf(fileOf("evening"));
  // Left as -PT15M, the alarm would now ring at 18:45. It must ring at 17:45, the start the page
  // showed when it was saved.
  EXPECT_EQ(saved.moments, QList<foundation::Date>{shownStart}) << fileOf("evening").constData();
  EXPECT_EQ(saved.placeAlarms, 1);
  const VMReminderPtr listed = record("Post the letter");
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->startDate, shownStart) << "the day list shows what the page showed";

  page = openAsUser("Post the letter");
  ASSERT_TRUE(page);
  click(page, page->onADay);
  ASSERT_FALSE(page->onADay->isOn());
  // Read again, because the first save already changed the file and the wait below must see the
  // second one.
  const QByteArray dated = fileOf("evening");
  save(page);
  ASSERT_TRUE(modeltest::waitUntil([&] { return fileOf("evening") != dated; }));
  saved = alarmsOf(fileOf("evening"));
  EXPECT_FALSE(saved.hasDue);
  EXPECT_FALSE(saved.hasStart);
  // With both dates gone, an alarm still counted from one of them would add a NaN to the list, so
  // the empty list shows that none was left behind.
  EXPECT_EQ(saved.moments, QList<foundation::Date>()) << fileOf("evening").constData();
  EXPECT_EQ(saved.placeAlarms, 1) << "the place alarm stays";
}

// The names replace the bare indexes in the test report. Any index but 0 gets the second name, so
// a further row needs a name of its own here: gtest takes no duplicates.
INSTANTIATE_TEST_SUITE_P(Zones, ReminderPageInZone,
                         ::testing::Values(ZoneRow{"Europe/Berlin", "C"},
                                           ZoneRow{"America/New_York", "de_DE"}),
                         [](const auto& info) { return info.index == 0 ? "BerlinC" : "NewYorkGerman"; });

}  // namespace
