#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <array>
#include <optional>

#include "model/vmappointment.h"
#include "platform/foundation/date.h"
#include "views/agenda/agendageometry.h"
#include "views/agenda/agendahold.h"
#include "views/agenda/agendalook.h"

// The settings a page's layout follows.
struct AgendaSwitches {
  bool highlightWeekend = false;
  bool showCalendarWeeks = false;
  bool hidePastTodayEvents = false;
  bool showOnADayRemindersWithEvents = false;
  friend bool operator==(const AgendaSwitches&, const AgendaSwitches&) = default;
};

// What a page shows, worked out from its days, records, size, settings and hold before
// anything is painted; painting only reads it, and the pointer and menus hit-test it.
struct AgendaLayoutInput {
  foundation::Date selectedDate = 0;  // start of the first day
  foundation::Date endDate = 0;       // the date given to the page plus seven days
  AgendaGeometry geometry;
  const QList<VMAppointmentPtr>* appointments = nullptr;
  const AgendaLook* look = nullptr;
  foundation::Date now = 0;
  const AgendaHold* hold = nullptr;
  AgendaSwitches switches;
};

struct AgendaDayCell {
  enum class Title { Today, SelectedMonth, OtherMonth };
  foundation::Date day = 0;
  QRectF cell;
  QRectF band;
  QRectF titleRect;
  QString title;
  Title kind = Title::SelectedMonth;
  std::optional<QColor> fill;  // drop target or weekend, below the band
  QRectF fillRect;
};

struct AgendaRow {
  enum class Look { Clear, Rounded, Faint, Hatched };
  QRectF rect;
  VMAppointmentPtr record;
  Look look = Look::Clear;
  QColor fill;  // rounded or faint fill, hatch stroke
  QRectF hatchArea;
  // The colour mark at the row's left: a bar for events, an outline for reminders.
  std::optional<QColor> mark;
  bool markOutlined = false;
  QString time;
  AgendaFittedText timeText;
  QRectF timeRect;
  AgendaTextStyle timeStyle = AgendaTextStyle::RowTime;
  QString title;  // as shown, cut to its room
  AgendaFittedText titleText;
  QRectF titleRect;
  AgendaTextStyle titleStyle = AgendaTextStyle::RowTitle;
};

struct AgendaMoreMark {
  QRectF rect;  // the clickable area
  QRectF textRect;
  AgendaTextStyle style = AgendaTextStyle::MonthMark;
};

// The held item's dates, for the popover's title.
struct AgendaMoveTitle {
  foundation::Date start = 0;
  foundation::Date end = 0;
  bool allDay = false;
};

struct AgendaLayout {
  AgendaGeometry geometry;
  std::array<AgendaDayCell, 7> days;
  QList<AgendaRow> rows;
  QList<AgendaMoreMark> mores;

  QList<QRectF> appointmentRects;
  QList<VMAppointmentPtr> appointmentRectAppointments;
  QList<QRectF> dateRects;
  QList<foundation::Date> dateRectDates;
  QList<QRectF> moreRects;
  QList<QRectF> moveRects;
  std::optional<AgendaMoveTitle> moveTitle;
  // The layout's looks hold until then: an item ends (past or overdue looks) or the day ends.
  foundation::Date validUntil = 0;
};

AgendaLayout layOutAgendaPage(const AgendaLayoutInput& input);
