/*
 * Sets up one real agenda page per test and gives the tests ways to feed it records, work it with
 * the mouse and read back what it did. Records go in through show, and their rectangles come back
 * through rowsOf, ready to be clicked or dragged. What the page asks of its delegates ends up as
 * text in the recorder, in the order of the calls. Time zone, locale and clock are fixed before
 * the page is built and stay so until it is gone, because its layout depends on all three.
 */
#pragma once
// A shown week agenda page for the page's tests: Berlin time (the clocks go forward on
// Sunday 29 March 2026), American English, now Wednesday 25 March 2026 14:20, the page
// 480 × 600 from that Wednesday, so offsets 0 to 6 are 25 to 31 March. One recorder stands
// in for the popover controller and for the pager's clipboard.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "model/plistmanager.h"
#include "model/theme.h"
#include "model/vmcalendar.h"
#include "platform/foundation/dispatch.h"
#include "tests/support/environment.h"
#include "tests/support/records.h"
#include "tests/support/render.h"
#include "tests/support/viewfixture.h"
#include "views/agenda/agendaview.h"

namespace agendatest {

using calendarstore::CalendarPtr;
using foundation::Date;

// Names the zone itself, so the result is the same whatever local zone is in force.
inline Date at(const char* isoLocal) { return testsupport::dateIn(isoLocal, "Europe/Berlin"); }

// An empty attachment root, so records list no attachments of the developer's.
inline QString attachmentRoot() {
  // Made on the first call and shared by all tests of the process; the folder is removed when the
  // program ends.
  static QTemporaryDir dir;
  return dir.path();
}

// The event wins when both are given, and with neither the title is empty, so a recorded command
// then ends in its colon.
inline QString titleOf(const VMEventPtr& event, const VMReminderPtr& reminder) {
  if (event) return event->event->title;
  if (reminder) return reminder->reminder->title;
  return {};
}

// Every call of the page's two delegates, as "command:title" or "command:date".
class Recorder : public AgendaViewDelegate, public AgendaViewDelegate2 {
 public:
  void updateNavigationTitle(const std::optional<QString>& title) override {
    // A missing title is written as a fixed word, so it can be told from an empty one. Titles have
    // their own list and don't disturb the order in calls.
    titles.append(title.value_or(QStringLiteral("<period>")));
  }
  void selectDay(Date day) override { note("select", day); }
  void openAppointment(const VMEventPtr& e, const VMReminderPtr& r) override { note("open", e, r); }
  void showDay(Date day) override { note("day", day); }
  // The title of the copied event is added only when there is one:
  // "newEvent:2026-03-26T09:00:Standup" for a copy, and without the last part for a blank event.
  void newEvent(Date on, const VMEventPtr& copying) override {
    calls.append("newEvent:" + stamp(on) + (copying ? ":" + copying->event->title : QString()));
  }
  void newReminder(Date on, const VMReminderPtr& copying) override {
    calls.append("newReminder:" + stamp(on) + (copying ? ":" + copying->reminder->title : QString()));
  }
  void saveMoved(const VMEventPtr& e, const VMReminderPtr& r) override { note("save", e, r); }
  // The null event makes titleOf fall through to the reminder.
  void toggleCompleted(const VMReminderPtr& r) override { note("complete", nullptr, r); }
  void deleteAppointment(const VMEventPtr& e, const VMReminderPtr& r) override { note("delete", e, r); }
  void shareByMail(const VMEventPtr& e, const VMReminderPtr& r) override { note("mail", e, r); }
  void copyLink(const VMEventPtr& e, const VMReminderPtr& r) override { note("link", e, r); }
  void openInMaps(const VMEventPtr& e, const VMReminderPtr& r) override { note("maps", e, r); }

  // Hands back what setCopied stored last, so copy and paste can be tested without the system
  // clipboard.
  VMEventPtr copiedEvent() override { return copyEvent; }
  VMReminderPtr copiedReminder() override { return copyReminder; }
  // Both are replaced on each call, so copying a reminder with a null event also clears an event
  // copied before.
  void setCopied(const VMEventPtr& e, const VMReminderPtr& r) override {
    copyEvent = e;
    copyReminder = r;
  }

  // Written in Berlin time to the minute, to match the local times the tests use. Seconds are
  // lost, so two dates within the same minute look alike.
  static QString stamp(Date d) {
    return foundation::toDateTime(d, QTimeZone("Europe/Berlin")).toString("yyyy-MM-dd'T'HH:mm");
  }

  QStringList calls;
  QStringList titles;
  VMEventPtr copyEvent;
  VMReminderPtr copyReminder;

 private:
  void note(const char* command, Date day) { calls.append(QString(command) + ":" + stamp(day)); }
  void note(const char* command, const VMEventPtr& e, const VMReminderPtr& r) {
    calls.append(QString(command) + ":" + titleOf(e, r));
  }
};

class AgendaPage : public testsupport::ViewFixture {
 protected:
  // Members are built in the order they are declared, so zone, locale and clock are in force
  // before the page exists. They are also given back only after it is destroyed.
  AgendaPage() : zone_("Europe/Berlin"), locale_("en_US"), now_(at("2026-03-25T14:20")) {
    eventCalendar = work();
    eventAttachmentRoot = agendatest::attachmentRoot();
  }

  // The base goes first because it empties the settings store; a setting made before it would be
  // lost. It also hands the page its first view settings.
  void SetUp() override {
    ViewFixture::SetUp();
    set("showOnADayRemindersWithEvents", true);
    page.setDelegate(&recorder);
    page.setDelegate2(&recorder);
    page.resize(480, 600);
    page.setDate(at("2026-03-25T00:00"));
    page.show();
  }
  // A menu left open by a test is closed before the base runs the main queue dry, so that anything
  // the closing puts there is still handled within this test.
  void TearDown() override {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    ViewFixture::TearDown();
  }
  // The base calls this from set, setTheme and tickClock. Tests that change a setting then call
  // show or redrawAnimated before they read the layout.
  void settingsChanged(const ViewSettings& settings) override { page.setViewSettings(settings); }

  // One occurrence of a weekly series: every occurrence has the series' identifier.
  VMEventPtr occurrence(const QString& title, const char* start, const char* end) {
    // Two occurrences differ only in their own title and times, so code that tells them apart must
    // look beyond the identifiers.
    VMEventPtr record = event(title, start, end);
    record->event->calendarItemIdentifier = "series";
    record->event->eventIdentifier = "series";
    calendarstore::RecurrenceRule weekly;
    weekly.frequency = calendarstore::RecurrenceFrequency::Weekly;
    record->event->recurrenceRules = {weekly};
    return record;
  }
  // The due text carries no zone and is read as local time, so it relies on the fixture's Berlin
  // zone, unlike at(). Without a calendar the reminder goes into tasks().
  static VMReminderPtr reminder(const QString& title, const char* due, bool allDay = false,
                                CalendarPtr in = nullptr) {
    auto r =
        testsupport::storeReminder(title, QDateTime::fromString(due, Qt::ISODate), allDay, in ? in : tasks());
    return std::make_shared<VMReminder>(r, attachmentRoot());
  }
  // One calendar object for the whole process: a test that changed it would change it for the
  // tests after it.
  static CalendarPtr work() {
    static const CalendarPtr c = calendar("Work", QColor(52, 120, 246));
    return c;
  }
  static CalendarPtr tasks() {
    static const CalendarPtr c = calendar("Tasks", QColor(255, 149, 0));
    return c;
  }

  void show(QList<VMAppointmentPtr> records) { page.setAppointments(std::move(records)); }

  // The row rectangles of one record, in drawing order.
  QList<QRectF> rowsOf(const VMAppointmentPtr& record) const {
    // The page keeps rectangles and records in two lists matched by index. An item cut into
    // several pieces has one entry for each piece, and a hidden item has none.
    QList<QRectF> rects;
    for (qsizetype i = 0; i < page.appointmentRects().size(); ++i)
      if (page.appointmentRectAppointments()[i] == record) rects.append(page.appointmentRects()[i]);
    return rects;
  }
  // The middle of a row, well away from its edges: (1, 21, 478, 20) gives (240, 31).
  static QPoint inside(const QRectF& rect) { return rect.center().toPoint(); }

  // Press and release are separate so that dragTo can come between them.
  void press(QPoint p) { QTest::mousePress(&page, Qt::LeftButton, {}, p); }
  void release(QPoint p) { QTest::mouseRelease(&page, Qt::LeftButton, {}, p); }
  void click(QPoint p) { QTest::mouseClick(&page, Qt::LeftButton, {}, p); }
  // Qt drops a move to where the pointer already is.
  void dragTo(QPoint p) {
    // Sent to the page directly, so even a move to the same point arrives. A move has no button of
    // its own; the left one is listed as held down, which makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(p), page.mapToGlobal(QPointF(p)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&page, &move);
  }
  // A right click; the menu it opens, if any.
  QMenu* rightClick(QPoint p) {
    QTest::mousePress(&page, Qt::RightButton, {}, p);
    QTest::mouseRelease(&page, Qt::RightButton, {}, p);
    return page.shownMenu();
  }
  // Separators become "-", so a test can compare the grouping too. No menu gives an empty list.
  static QStringList entries(const QMenu* menu) {
    QStringList out;
    if (!menu) return out;
    for (const QAction* action : menu->actions()) out.append(action->isSeparator() ? "-" : action->text());
    return out;
  }
  // Matches the exact text and fails the test when no entry has it. The menu is closed before the
  // action runs, as with a real choice, so the action doesn't find it still open.
  static void choose(QMenu* menu, const QString& title) {
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions())
      if (action->text() == title) {
        menu->close();
        action->trigger();
        return;
      }
    FAIL() << "no " << title.toStdString();
  }

  // The page painted at twice its size and saved among the views' renders.
  QImage render(const QString& name) {
    // Only the children flag is passed on, so the widget's window background is not drawn and this
    // colour stands behind the page, chosen to suit the theme in force.
    const QColor background = ThemeManager::shared().isLight() ? QColor(Qt::white) : QColor(29, 34, 41);
    return testsupport::renderAndSave(page, QUENBY_RENDER_DIR, name, background, QWidget::DrawChildren);
  }

  // Keep these above the page, and the recorder too: destruction runs upwards from the last
  // member, so the page goes first and its delegates outlive it.
  testsupport::ScopedTimeZone zone_;
  testsupport::ScopedLocale locale_;
  testsupport::ScopedNow now_;
  Recorder recorder;
  AgendaView page;
};

}  // namespace agendatest
