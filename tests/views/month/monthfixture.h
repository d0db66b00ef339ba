#pragma once
// Records and settings for the calendar pages' tests: calendars in memory, Berlin time
// (clocks go forward on 29 March and back on 25 October 2026), Wednesday 25 March 2026
// 14:20, American English (weeks from Sunday).

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include "model/plistmanager.h"
#include "model/theme.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/dispatch.h"
#include "tests/support/environment.h"
#include "tests/support/records.h"
#include "tests/support/render.h"
#include "tests/support/viewfixture.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace monthtest {

using calendarstore::CalendarPtr;
using foundation::Date;

inline Date at(const char* isoLocal) { return testsupport::dateIn(isoLocal, "Europe/Berlin"); }

class Pages : public testsupport::ViewFixture {
 protected:
  Pages() {
    eventCalendar = personal;
    eventAttachmentRoot = attachments.path();
    preparedTexts = true;
  }
  // A reminder starting and due at a wall-clock time (a day alone for all-day).
  VMReminderPtr reminder(const QString& title, const char* due, bool allDay = false,
                         CalendarPtr in = nullptr) {
    auto r =
        testsupport::storeReminder(title, QDateTime::fromString(due, Qt::ISODate), allDay, in ? in : tasks);
    r->calendarItemExternalIdentifier = title + "-uid";
    return std::make_shared<VMReminder>(r, attachments.path());
  }

  // The widget drawn at twice its size over the theme's background, saved to the renders folder.
  static QImage render(QWidget& widget, const QString& name) {
    const ThemeManager& theme = ThemeManager::shared();
    return testsupport::renderAndSave(widget, QUENBY_RENDER_DIR, name,
                                      theme.isDarkest() ? QColor(30, 30, 30) : theme.backgroundColor(),
                                      QWidget::DrawChildren);
  }
  static QColor pixel(const QImage& image, qreal x, qreal y) { return testsupport::pixelAt(image, x, y); }

  testsupport::ScopedXdg xdg;
  testsupport::ScopedTimeZone zone{"Europe/Berlin"};
  testsupport::ScopedLocale locale{"en_US"};
  testsupport::ScopedNow now{at("2026-03-25T14:20")};
  QTemporaryDir attachments;
  CalendarPtr personal = calendar("Personal", QColor(27, 173, 248));
  CalendarPtr work = calendar("Work", QColor(204, 0, 0));
  CalendarPtr family = calendar("Family", QColor(52, 170, 80));
  CalendarPtr readOnly = calendar("Holidays", QColor(160, 90, 220), false);
  CalendarPtr tasks = calendar("Tasks", QColor(255, 149, 0));
};

}  // namespace monthtest
