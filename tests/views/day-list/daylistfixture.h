#pragma once
// Records, rows and a shown day list for the list's tests: calendars in memory,
// Berlin time, Wednesday 25 March 2026 14:00, American English; the owner of the
// list is a recorder standing in for the popover controller.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "model/eventstoremanager.h"
#include "model/plistmanager.h"
#include "model/theme.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/dispatch.h"
#include "tests/support/environment.h"
#include "tests/support/records.h"
#include "tests/support/render.h"
#include "tests/support/viewfixture.h"
#include "views/day-list/tableview.h"

namespace daylisttest {

using calendarstore::CalendarPtr;
using foundation::Date;

inline Date at(const char* isoLocal) { return testsupport::dateIn(isoLocal, "Europe/Berlin"); }

// Colours equal up to a little antialiasing.
inline bool near(const QColor& a, const QColor& b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// Every call of the list's owner, as "command:title".
class Owner : public TableViewDelegate {
 public:
  void openRow(const VMEventPtr& event, const VMReminderPtr& reminder) override {
    note("open", event, reminder);
  }
  void duplicate(const TableEventsPtr& row) override { note("duplicate", row->event, row->reminder); }
  void openInMaps(const VMEventPtr& e, const VMReminderPtr& r) override { note("maps", e, r); }
  void shareByMail(const VMEventPtr& e, const VMReminderPtr& r) override { note("mail", e, r); }
  void toggleCompleted(bool granted, const VMReminderPtr& reminder, bool completed) override {
    note(granted ? "toggle" : "toggle-refused", nullptr, reminder);
    toggled.append(reminder);
    toggledTo.append(completed);
  }
  void deleteAppointment(const VMEventPtr& e, const VMReminderPtr& r) override { note("delete", e, r); }
  void copyLink(const VMEventPtr& e, const VMReminderPtr& r) override { note("link", e, r); }
  // As the popover does: the store answers later, on the caller's thread.
  void requestReminderAccess(std::function<void(bool)> answer) override {
    EventStoreManager::shared().eventStore().requestAccess(calendarstore::EntityType::Reminder,
                                                           std::move(answer));
  }

  QStringList calls;
  QList<VMReminderPtr> toggled;
  QList<bool> toggledTo;

 private:
  void note(const char* command, const VMEventPtr& event, const VMReminderPtr& reminder) {
    const VMAppointment* record = event ? static_cast<VMAppointment*>(event.get()) : reminder.get();
    calls.append(QString(command) + ":" + (record ? record->fullTitleNoAttachment.value_or("") : QString()));
  }
};

class DayList : public testsupport::ViewFixture {
 protected:
  DayList() {
    eventCalendar = personal;
    eventAttachmentRoot = attachments.path();
  }
  void SetUp() override {
    ViewFixture::SetUp();
    list.setCustomdelegate(&owner);
    list.resize(360, 560);
    list.show();
  }
  void settingsChanged(const ViewSettings& settings) override { list.setViewSettings(settings); }

  VMReminderPtr reminder(const QString& title, std::optional<QDateTime> due = std::nullopt,
                         bool allDay = false, CalendarPtr in = nullptr) {
    auto r = testsupport::storeReminder(title, due, allDay, in ? in : tasks);
    return std::make_shared<VMReminder>(r, attachments.path());
  }
  static QDateTime wall(const char* isoLocal) { return QDateTime::fromString(isoLocal, Qt::ISODate); }

  static TableEventsPtr header(const QString& text, bool today = false, VMReminderPtr list = nullptr) {
    return std::make_shared<TableEvents>(text, today, list);
  }
  static TableEventsPtr row(VMEventPtr event, std::optional<QString> time = std::nullopt) {
    return std::make_shared<TableEvents>(event, time);
  }
  static TableEventsPtr row(VMReminderPtr reminder, bool showDate = false) {
    return std::make_shared<TableEvents>(reminder, showDate, false);
  }

  void show(QList<TableEventsPtr> rows) {
    list.currentTableEvents = std::move(rows);
    list.selectedDate = at("2026-03-25T00:00");
    list.reloadData();
  }
  // A row's place in the list's viewport.
  QRect rowRect(int row) const {
    const QRect inTable = list.tableView()->rectOfRow(row).toRect();
    return inTable.translated(list.tableView()->pos());
  }
  // Pointer input through the window, so it reaches the widget under the pointer
  // and travels up from there as real input does.
  QPoint inWindow(QPoint inViewport) const { return list.viewport()->mapTo(&list, inViewport); }
  // Qt drops a move to where the pointer already is, so each move comes from a point beside it.
  void moveTo(QPoint inViewport) {
    QTest::mouseMove(list.windowHandle(), inWindow(inViewport) + QPoint(1, 1));
    QTest::mouseMove(list.windowHandle(), inWindow(inViewport));
  }
  void click(QPoint inViewport, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(list.windowHandle(), button, {}, inWindow(inViewport));
  }
  void drag(QPoint from, QPoint to) {
    QTest::mousePress(list.windowHandle(), Qt::LeftButton, {}, inWindow(from));
    for (int step = 1; step <= 8; ++step)
      QTest::mouseMove(list.windowHandle(), inWindow(from + (to - from) * step / 8));
    QTest::mouseRelease(list.windowHandle(), Qt::LeftButton, {}, inWindow(to));
  }
  QPoint centreOf(int row) const { return rowRect(row).center(); }
  template <typename Cell>
  Cell* cell(int row) {
    return qobject_cast<Cell*>(list.tableView()->viewAtRow(row, false));
  }

  // The list drawn at twice its size, saved as renders/<name>.png beside the test program.
  QImage render(const QString& name) {
    return testsupport::renderAndSave(list, QCoreApplication::applicationDirPath() + "/renders", name);
  }
  static QColor pixel(const QImage& image, qreal x, qreal y) { return testsupport::pixelAt(image, x, y); }

  testsupport::ScopedXdg xdg;
  testsupport::ScopedTimeZone zone{"Europe/Berlin"};
  testsupport::ScopedLocale locale{"en_US"};
  testsupport::ScopedNow now{at("2026-03-25T14:00")};
  QTemporaryDir attachments;
  CalendarPtr personal = calendar("Personal", QColor(27, 173, 248));
  CalendarPtr work = calendar("Work", QColor(204, 0, 0));
  CalendarPtr readOnly = calendar("Holidays", QColor(52, 170, 80), false);
  CalendarPtr tasks = calendar("Tasks", QColor(255, 149, 0));
  Owner owner;
  TableView list;
};

}  // namespace daylisttest
