/*
 * Seeds a calendar folder, builds the popover controller over it and hands a test the event page
 * that the controller presents. Events are written to the folder first; the first openExisting()
 * or openNew() then calls make(), which opens the store and creates the one controller that later
 * openings in the same test share. Both openers end in shownPage(), which takes the last page
 * presented and waits for its view. A test that opens a second page closes the first and waits
 * with dismissed(), then can read the written file back through file().
 */
#pragma once
// The real event page opened by the real popover controller over a real store in a temporary
// folder: Berlin time, Wednesday 25 March 2026 14:00.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "controls/colorgridview.h"
#include "editors/event/eventviewcontroller.h"
#include "model/theme.h"
#include "paging/animators.h"
#include "popover/popoverviewcontroller.h"
#include "resources/interfaceregistry.h"
#include "tests/agenda/agendafixture.h"
#include "tests/popover/barelayouts.h"
#include "tests/popover/popoverstandins.h"

namespace eventpagetest {

using agendatest::at;
using foundation::Date;

// The four seeded events stand for the openings a page can have: a timed event of one's own, an
// all-day one, an invitation and an event in a read-only calendar. Tests find them by title, so a
// title added by a test should not repeat one of these.
class EventPageTest : public agendatest::AgendaStore {
 protected:
  void SetUp() override {
    AgendaStore::SetUp();
    // The duration is static and outlives the test, so TearDown() sets it to 250 again.
    PresentationAnimator::setDurationForTesting(1);
    eventpage::registerInterfaces();
    PopoverViewController::registerInterfaces();
    setTheme(Theme::Light);
    // 90 minutes differ from the default of 45 on purpose of the checks: a kept length and a
    // default one cannot be mistaken for each other. The foreign X- property is there for a save
    // to preserve.
    event("standup",
          "SUMMARY:Standup\nDTSTART;TZID=Europe/Berlin:20260325T090000\nDURATION:PT90M\nLOCATION:Room 4\n"
          "DESCRIPTION:Bring the numbers[!FF8000!]\nX-OTHER-CLIENT:kept as it is\nCLASS:PRIVATE\n"
          "TRANSP:TRANSPARENT");
    event("holiday", "SUMMARY:Holiday\nDTSTART;VALUE=DATE:20260326\nDTEND;VALUE=DATE:20260328");
    event("invited",
          "SUMMARY:Review\nDTSTART;TZID=Europe/Berlin:20260325T160000\nDURATION:PT1H\n"
          "ORGANIZER;CN=Boss:mailto:boss@example.org\n"
          "ATTENDEE;PARTSTAT=ACCEPTED:mailto:me@example.org\nATTENDEE:mailto:boss@example.org");
    // The calendar's own settings file carries the read-only mark; the event beside it is written
    // straight into the folder.
    storetest::writeFile(root() + "/Office/work/.quenby-calendar", "entities=events\nreadonly=true\n");
    event("locked", "SUMMARY:Locked\nDTSTART;TZID=Europe/Berlin:20260325T110000\nDURATION:PT1H",
          "Office/work");
    set("defaultDuration", 45);
  }
  // The controller holds a reference to the manager, so it has to be destroyed before
  // AgendaStore::TearDown(); left to the member's destructor it would go after it. Open message
  // boxes are top-level widgets and are removed separately, with deleteLater() so that none dies
  // while the list is walked.
  void TearDown() override {
    for (QWidget* box : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(box)) box->deleteLater();
    controller.reset();
    resources::InterfaceRegistry::shared().unregister("Main", "EventViewController");
    PresentationAnimator::setDurationForTesting(250);
    setTheme(Theme::Light);
    AgendaStore::TearDown();
  }
  static void setTheme(Theme theme) {
    set("theme", qint64(rawValue(theme)));
    ThemeManager::shared().update();
  }
  // open() comes first because the controller is built on *manager. The selected day is the one a
  // new event without a start falls on.
  PopoverViewController& make() {
    open();
    controller =
        std::make_unique<PopoverViewController>(std::make_unique<popovertest::BareLayouts>(), *manager);
    controller->resize(360, 640);
    controller->selectedDate = at("2026-03-25T00:00");
    controller->show();
    return *controller;
  }
  // Looks from 23 March up to 30 March and returns the first event with this title. One outside
  // that week gives nullptr, as does an unknown title.
  VMEventPtr record(const QString& title) {
    for (const calendarstore::EventPtr& e :
         manager->eventStore().events(at("2026-03-23T00:00"), at("2026-03-30T00:00")))
      if (e->title == title) return std::make_shared<VMEvent>(e);
    return nullptr;
  }
  // Null when nothing is presented or when the topmost page is of another kind.
  EventViewControllerMac* page() {
    const QList<QWidget*> shown = controller->presentations().presented();
    return shown.isEmpty() ? nullptr : dynamic_cast<EventViewControllerMac*>(shown.last());
  }
  EventViewControllerMac* openExisting(const QString& title) {
    if (!controller) make();
    controller->showAppointment(record(title), nullptr);
    return shownPage();
  }
  EventViewControllerMac* openNew(std::optional<Date> start, const QString& templateTitle = {}) {
    if (!controller) make();
    controller->newEvent(start, templateTitle.isEmpty() ? nullptr : record(templateTitle));
    return shownPage();
  }
  // The page is presented before its view is loaded, so its widgets may be used only after the
  // wait. The extra round of events lets queued work such as focus changes finish.
  EventViewControllerMac* shownPage() {
    EventViewControllerMac* shown = page();
    if (shown) {
      modeltest::waitUntil([&] { return shown->isViewLoaded(); });
      QApplication::processEvents();
    }
    return shown;
  }
  // An item of a pop-up chosen as a person does: a click on its title, a click on the item.
  static void pick(EventViewControllerMac* page, PopUpButton* popup, const QString& title) {
    // A row far down the form may be scrolled out of sight, and a click needs it in view.
    page->scrollView->ensureWidgetVisible(popup);
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->rect().center());
    QAbstractItemView* list = popup->view();
    ASSERT_TRUE(modeltest::waitUntil([&] { return list->isVisible(); }));
    // The list takes no release until a double click's time has passed since it opened.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QRect item = list->visualRect(list->model()->index(popup->findText(title), 0));
    // Item views take their mouse events on the viewport, and visualRect() is given in its
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QApplication::processEvents();
  }
  // The colour button's palette, opened by a click, with the pointer over its first custom box.
  static JXColorGridView* openPalette(EventViewControllerMac* page) {
    JXColorButton* button = page->colorView->color;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    if (!button->isPopoverShown()) return nullptr;
    JXColorGridView* grid = button->gridView();
    // The test has no real pointer to move, so the hover is sent as an event without any button.
    // Null above means that the click opened no palette.
    QMouseEvent hover(QEvent::MouseMove, QPointF(firstBox), grid->mapToGlobal(QPointF(firstBox)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &hover);
    return grid;
  }
  static constexpr QPoint firstBox{10, 40};
  // What khal, another client of the personal calendar's folder, lists for `day` (one line per
  // event: "start-time title"); none when khal is not installed.
  std::optional<QByteArray> khalList(const char* day) {
    if (QStandardPaths::findExecutable("khal").isEmpty()) return std::nullopt;
    // khal gets a configuration and data folder of its own, so the settings and cache of the
    // person running the test play no part.
    QTemporaryDir config;
    storetest::writeFile(
        config.path() + "/khal/config",
        "[calendars]\n[[personal]]\npath = " + (root() + "/Home/personal").toUtf8() +
            "\n\n[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
            "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
            "local_timezone = Europe/Berlin\ndefault_timezone = Europe/Berlin\n");
    QProcess khal;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("XDG_DATA_HOME", config.path() + "/data");
    khal.setProcessEnvironment(env);
    khal.start("khal", {"list", "--format", "{start-time} {title}", day, "1d"});
    if (!khal.waitForFinished(120000)) return QByteArray("khal did not finish");
    // Error output is appended, so a complaint from khal shows up in the comparison instead of
    // passing as an empty list.
    return khal.readAllStandardOutput() + khal.readAllStandardError();
  }
  QMessageBox* alert() { return popovertest::shownAlert(*controller); }
  void answer(QMessageBox* box, const QString& button) { popovertest::answer(box, button); }
  QByteArray file(const QString& folder, const QString& name) {
    return storetest::readFile(root() + "/" + folder + "/" + name);
  }
  bool dismissed() {
    return modeltest::waitUntil([&] { return controller->presentations().presented().isEmpty(); });
  }

  std::unique_ptr<PopoverViewController> controller;
};

}  // namespace eventpagetest
