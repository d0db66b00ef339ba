/*
 * Builds the store, settings and controller that reminder page tests start from, and offers
 * helpers to open, fill in and leave a page. SetUp writes the files, make() opens the store and
 * builds the popover controller on it, and the helpers that open or look up pages need that
 * controller. A test puts extra reminders in place before make(). TearDown destroys the controller
 * before the store below it.
 */
#pragma once
// The reminder page as the popover controller opens it, over a real store in a temporary
// folder, with the clock, zone and locale pinned and no map service reachable.

#include <gtest/gtest.h>

#include <QTest>

#include "editors/reminder/oneline.h"
#include "editors/reminder/reminderviewcontroller.h"
#include "paging/animators.h"
#include "platform/maps/mapservice.h"
#include "popover/popoverviewcontroller.h"
#include "tests/agenda/agendafixture.h"
#include "tests/popover/barelayouts.h"
#include "tests/support/environment.h"

namespace remindertest {

using agendatest::at;
using foundation::Date;

class ReminderPageTest : public agendatest::AgendaStore {
 protected:
  void SetUp() override {
    AgendaStore::SetUp();
    // The duration is static and outlives a test. One millisecond lets pages come and go almost at
    // once, and TearDown sets 250 again.
    PresentationAnimator::setDurationForTesting(1);
    PopoverViewController::registerInterfaces();
    ReminderViewControllerMac::registerInterfaces();
    // Drops a search that an earlier test may have left installed, for instance after a failed
    // assertion made it return early.
    oneline::setMapSearch(nullptr);
    // No map service is asked: tiles and searches fail at once, as offline.
    set(maps::Settings::kTileAddressKey, "http://127.0.0.1:9/{z}/{x}/{y}.png");
    set(maps::Settings::kSearchAddressKey, "http://127.0.0.1:9");
    storetest::writeFile(root() + "/Exchange/.quenby-source", "title=Work Mail\ntype=exchange\n");
    calendar("Exchange", "todo", "reminders", "Work", "#3366FF");
    storetest::writeFile(root() + "/Office/locked/.quenby-calendar", "entities=reminders\nreadonly=true\n");
    storetest::writeFile(root() + "/Office/locked/displayname", "Locked");
    // Starts at 09:00 and is due at 11:00 Berlin time. The first alarm, 08:00 UTC, is 09:00 in
    // Berlin, still on winter time that day. The second alarm carries the place, and
    // X-OTHER-CLIENT is there to show that a save keeps foreign properties.
    todo("call",
         "SUMMARY:Call Anna\nDESCRIPTION:Ask about the roof\nPRIORITY:5\nX-OTHER-CLIENT:keep me\n"
         "DUE;TZID=Europe/Berlin:20260326T110000\nDTSTART;TZID=Europe/Berlin:20260326T090000\n"
         "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER;VALUE=DATE-TIME:20260326T080000Z\nEND:VALARM\n"
         "BEGIN:VALARM\nACTION:DISPLAY\nX-APPLE-PROXIMITY:ARRIVE\n"
         "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Office:geo:52.52,13.405\nTRIGGER:PT0S\nEND:VALARM");
    todo("done", "SUMMARY:Done already\nSTATUS:COMPLETED\nCOMPLETED:20260320T100000Z");
    todo("readonly", "SUMMARY:Read only\nDUE;VALUE=DATE:20260327", "Office/locked");
    todo("plain", "SUMMARY:Plain\nLOCATION:Hall 2\nDUE;VALUE=DATE:20260327");
  }
  void TearDown() override {
    // The controller was built on *manager, so it goes before the base class tears the store down.
    controller.reset();
    PresentationAnimator::setDurationForTesting(250);
    AgendaStore::TearDown();
  }
  PopoverViewController& make() {
    // Must come first, as the controller below is built on *manager.
    open();
    controller =
        std::make_unique<PopoverViewController>(std::make_unique<popovertest::BareLayouts>(), *manager);
    controller->resize(360, 640);
    controller->show();
    controller->selectedDate = at("2026-03-25T00:00");
    return *controller;
  }
  // Reads the store anew on each call and wraps the first reminder with exactly this title, or
  // gives null. Tests can therefore poll it until a save has arrived.
  VMReminderPtr record(const QString& title) {
    for (const calendarstore::ReminderPtr& r :
         manager->eventStore().reminders(calendarstore::ReminderPredicate::all()))
      if (r->title == title) return std::make_shared<VMReminder>(r);
    return nullptr;
  }
  // Looks at the page presented last; null when there is none or when it is not a reminder page.
  ReminderViewControllerMac* presentedPage() {
    const auto shown = controller->presentations().presented();
    return shown.isEmpty() ? nullptr : qobject_cast<ReminderViewControllerMac*>(shown.last());
  }
  ReminderViewControllerMac* openExisting(const QString& title) {
    controller->showAppointment(nullptr, record(title));
    ReminderViewControllerMac* page = presentedPage();
    if (page) page->viewDidLoad();
    return page;
  }
  ReminderViewControllerMac* openNew(std::optional<Date> start, const VMReminderPtr& copying = nullptr) {
    controller->newReminder(start, copying);
    ReminderViewControllerMac* page = presentedPage();
    if (page) page->viewDidLoad();
    return page;
  }
  bool dismissed() {
    return modeltest::waitUntil([&] { return controller->presentations().presented().isEmpty(); });
  }
  QByteArray stored(const QString& folder, const QString& name) {
    return storetest::readFile(root() + "/" + folder + "/" + name);
  }
  // Selecting first makes the keys replace the old text. Typed keys count as edits by the user,
  // which setText does not. An empty text sends no keys and so leaves the field as it was.
  static void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
  }

  testsupport::ScopedLocale locale{"en_GB"};
  testsupport::ScopedNow now{at("2026-03-25T10:20")};
  std::unique_ptr<PopoverViewController> controller;
};

}  // namespace remindertest
