/*
 * Gives the grid tests a fixed world and turns what the grids do into text that can be compared.
 * GridTest sets up the clock, zone, locale, calendars and view settings, builds records, sends
 * pointer input and measures rendered images. Its Recorder is handed to the grids as their
 * delegate and appends a string for each command, with separate lists for saved dates, proposed
 * starts and navigation titles. Derived fixtures own the pages, call GridTest::SetUp() first and
 * then connect the recorder.
 */
#pragma once
// Records and grids for the time grids' tests: calendars in memory, Berlin time, weeks
// from Monday, Wednesday 25 March 2026 14:00 (the week ends with the spring change on Sunday
// 29 March), American English; a recorder stands in for the popover controller and for the
// page controller's clipboard.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "model/colorhelpers.h"
#include "model/plistmanager.h"
#include "model/theme.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/formatting.h"
#include "tests/support/environment.h"
#include "tests/support/records.h"
#include "tests/support/render.h"
#include "tests/support/viewfixture.h"
#include "views/day-grid/daygridviewdelegate.h"
#include "views/week-grid/weekgridviewdelegate.h"
#include "views/week-grid/weekviewalldaydelegate.h"

// GoogleTest finds PrintTo through the argument's namespace, so these overloads stand in the
// global one beside the Qt types; inside gridtest they would not be found.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '{' << list.join(", ").toStdString() << '}';
}

inline void PrintTo(const QRectF& r, std::ostream* os) {
  *os << '(' << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ')';
}

namespace gridtest {

using calendarstore::CalendarPtr;
using foundation::Date;

// Reads the text as Berlin clock time whatever zone the process runs in; local() below is the way
// back, to the minute.
inline Date at(const char* isoLocal) { return testsupport::dateIn(isoLocal, "Europe/Berlin"); }
inline QString local(Date date) {
  return foundation::toDateTime(date, QTimeZone("Europe/Berlin")).toString("yyyy-MM-ddTHH:mm");
}

// Every call of the grids' delegates as "command:title", and the clipboard.
class Recorder : public WeekGridViewDelegate,
                 public WeekGridViewDelegate2,
                 public DayGridViewDelegate,
                 public DayGridViewDelegate2,
                 public WeekViewAllDayDelegate {
 public:
  // Kept out of calls, so that tests can compare the whole list of commands without the title
  // changes a drag causes. A missing title is noted as "-".
  void updateNavigationTitle(const std::optional<QString>& title) override {
    titles.append(title.value_or("-"));
  }
  void showAppointment(const VMEventPtr& e, const VMReminderPtr& r) override { note("open", e, r); }
  void saveMovedEvent(const VMEventPtr& e) override {
    note("save", e, nullptr);
    // The dates are written out at once, since the event is shared and a later drag may change it.
    saved.append(local(e->event->startDate) + " " + local(e->event->endDate));
  }
  void saveMovedReminder(const VMReminderPtr& r) override {
    note("save", nullptr, r);
    // Both dates are dereferenced, so a saved reminder must have a start and a due.
    saved.append(local(*r->startDate) + " " + local(*r->dueDate));
  }
  void newEvent(std::optional<Date> start, const VMEventPtr& t) override {
    note("newEvent", t, nullptr);
    starts.append(start ? local(*start) : "-");
  }
  void newReminder(std::optional<Date> start, const VMReminderPtr& t) override {
    note("newReminder", nullptr, t);
    // One entry for each new event or reminder, with "-" where no start was proposed, so starts
    // keeps step with those commands.
    starts.append(start ? local(*start) : "-");
  }
  void toggleCompleted(const VMReminderPtr& r, bool completed) override {
    note(completed ? "complete" : "uncomplete", nullptr, r);
  }
  void deleteAppointment(const VMEventPtr& e, const VMReminderPtr& r) override { note("delete", e, r); }
  void shareByMail(const VMEventPtr& e, const VMReminderPtr& r) override { note("mail", e, r); }
  void openInMaps(const VMEventPtr& e, const VMReminderPtr& r) override { note("maps", e, r); }
  void copyLink(const VMEventPtr& e, const VMReminderPtr& r) override { note("link", e, r); }

  VMEventPtr copiedEvent() override { return copyEvent; }
  VMReminderPtr copiedReminder() override { return copyReminder; }
  // Replaces both halves together: copying an event with a null reminder also drops a reminder
  // copied before.
  void setCopied(const VMEventPtr& e, const VMReminderPtr& r) override {
    copyEvent = e;
    copyReminder = r;
  }

  QStringList calls, saved, starts, titles;
  VMEventPtr copyEvent;
  VMReminderPtr copyReminder;

 private:
  void note(const char* command, const VMEventPtr& event, const VMReminderPtr& reminder) {
    // The event wins if both are given. The cast gives the two branches a common base pointer, and
    // with neither record the title is left empty, as in "open:".
    const VMAppointment* record = event ? static_cast<VMAppointment*>(event.get()) : reminder.get();
    calls.append(QString(command) + ":" + (record ? record->fullTitleNoAttachment.value_or("") : QString()));
  }
};

class GridTest : public testsupport::ViewFixture {
 protected:
  GridTest() {
    // Members are constructed before this body runs, so the calendar and the temporary folder
    // already exist here.
    eventCalendar = personal;
    eventAttachmentRoot = attachments.path();
  }
  // Runs on the complete object, so virtual calls such as settingsChanged() reach the derived
  // fixture and its pages, which they could not do from the constructor.
  void SetUp() override {
    ViewFixture::SetUp();
    foundation::Calendar::setFirstWeekdayForTesting(2);
    set("dayStartsAt", 8);
    set("dayEndsAt", 20);
    set("dayWeekTime", true);
    set("showOnADayRemindersWithEvents", true);
  }

  VMEventPtr invitation(const QString& title, const char* start, const char* end,
                        calendarstore::ParticipantStatus s) {
    VMEventPtr e = event(title, start, end);
    e->invitationStatus = s;
    return e;
  }
  VMReminderPtr reminder(const QString& title, const char* start, const char* due, CalendarPtr in = nullptr,
                         bool allDay = false) {
    auto r = std::make_shared<calendarstore::Reminder>();
    // The title doubles as the identifier, so reminders that must be told apart need different
    // titles.
    r->calendarItemIdentifier = title;
    r->title = title;
    r->calendar = in ? in : tasks;
    auto components = [allDay](const char* iso) {
      // Used as a parser alone: the clock fields are copied one by one and no time zone conversion
      // takes place.
      const QDateTime t = QDateTime::fromString(iso, Qt::ISODate);
      calendarstore::DateComponents c;
      c.year = t.date().year();
      c.month = t.date().month();
      c.day = t.date().day();
      // An all-day reminder differs by its hour and minute being left unset; midnight would be a
      // time of day.
      if (!allDay) {
        c.hour = t.time().hour();
        c.minute = t.time().minute();
      }
      return c;
    };
    r->startDateComponents = components(start);
    r->dueDateComponents = components(due);
    return std::make_shared<VMReminder>(r, attachments.path());
  }

  // A widget drawn at twice its size, saved as build/tests/views/renders/<name>.png.
  static QImage render(QWidget& widget, const QString& name) {
    // A layout may still have changes pending; activating it puts the children in place before
    // they are drawn.
    if (widget.layout()) widget.layout()->activate();
    // DrawChildren without DrawWindowBackground leaves the widget's own background out, so the
    // colour passed here, white or the dark theme's, shows behind the items.
    return testsupport::renderAndSave(
        widget, QCoreApplication::applicationDirPath() + "/../renders", name,
        ThemeManager::shared().isLight() ? QColor(Qt::white) : darkBackgroundColor(), QWidget::DrawChildren);
  }
  static QColor pixel(const QImage& image, qreal x, qreal y) { return testsupport::pixelAt(image, x, y); }

  // How many pixels (of the image) near `color` the best row around a struck-through line
  // holds, over the first 30 pt of a title set at `textTop`'s top left in a font of `size` px.
  static int struckPixels(const QImage& image, const QRectF& textTop, int size, const QColor& color) {
    QFont font;
    font.setPixelSize(size);
    const QFontMetricsF m(font);
    // The top plus the ascent is the baseline, and the strike lies strikeOutPos() above it.
    const double y = textTop.y() + m.ascent() - m.strikeOutPos();
    const double dpr = image.devicePixelRatio();
    int best = 0;
    // The painted line may be rounded to a neighbouring row, so rows up to 1 pt either way are
    // tried and the best one counts. At a ratio of 2, half a point is one row of pixels.
    for (double d = -1; d <= 1; d += 0.5) {
      int n = 0;
      for (int x = int(textTop.x() * dpr); x < int((textTop.x() + 30) * dpr); ++x) {
        const QColor c = image.pixelColor(x, int((y + d) * dpr));
        // The three channel differences are added up: 19 in each makes 57 and counts, 20 in each
        // makes 60 and does not.
        n += std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                 std::abs(c.blue() - color.blue()) <
             60;
      }
      best = std::max(best, n);
    }
    return best;
  }

  // Pointer input through the window, as real input arrives.
  static void press(QWidget& w, QPointF p, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mousePress(&w, b, {}, p.toPoint());
  }
  static void moveTo(QWidget& w, QPointF p) {
    // No button causes a move, so the held left button goes in the second argument. The event is
    // sent straight to the widget and keeps a fractional position, which the press and release
    // round.
    QMouseEvent move(QEvent::MouseMove, p, w.mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &move);
  }
  static void release(QWidget& w, QPointF p, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseRelease(&w, b, {}, p.toPoint());
  }
  // Press, release, the double-click press and its release, as a window delivers them.
  static void doubleClick(QWidget& w, QPointF p) {
    QTest::mouseClick(&w, Qt::LeftButton, {}, p.toPoint());
    QMouseEvent dbl(QEvent::MouseButtonDblClick, p, w.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &dbl);
    release(w, p);
  }
  static void drag(QWidget& w, QPointF from, QPointF to) {
    press(w, from);
    // From (290, 120) to (390, 220) the moves go to (315, 145), (340, 170), (365, 195) and (390,
    // 220), so the last one is already at the release point.
    for (int step = 1; step <= 4; ++step) moveTo(w, from + (to - from) * step / 4.0);
    release(w, to);
  }

  // Members are built in this order and destroyed in reverse, so the zone, locale and clock are in
  // place before the calendars and outlast them.
  testsupport::ScopedXdg xdg;
  testsupport::ScopedTimeZone zone{"Europe/Berlin"};
  testsupport::ScopedLocale locale{"en_US"};
  testsupport::ScopedNow now{at("2026-03-25T14:00")};
  QTemporaryDir attachments;
  CalendarPtr personal = calendar("Personal", QColor(27, 173, 248));
  CalendarPtr work = calendar("Work", QColor(204, 0, 0));
  CalendarPtr readOnly = calendar("Holidays", QColor(52, 170, 80), false);
  CalendarPtr tasks = calendar("Tasks", QColor(255, 149, 0));
  Recorder recorder;
};

}  // namespace gridtest
