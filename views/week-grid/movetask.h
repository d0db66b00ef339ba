#pragma once

#include <optional>

#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/calendar.h"
#include "views/week-grid/timescale.h"

// A drag on a time-grid item as a value: what is held, where it was grabbed, what the drag
// changes and the dates it proposes. Press, drag and release turn one value into the next;
// the grids write the proposed dates into the record (so it is drawn in its new place) and
// hand the record to their delegate when the drag ends with other dates than it began with.
struct MoveTask {
  enum class Mode { move = 0, start = 1, end = 2 };
  static std::optional<Mode> modeFromRawValue(qint64 raw);

  // The slot under the pointer: a day's scale and the quarter on it.
  struct Slot {
    const TimeScale* scale = nullptr;
    int quarter = 0;
  };

  VMEventPtr event;  // at most one of the two
  VMReminderPtr reminder;
  Mode mode = Mode::move;
  int anchorDays = 0;     // whole days from the item's start day to the pressed day
  int anchorMinutes = 0;  // from the item's start time to the pressed quarter, a multiple of 15
  foundation::Date pressedStart = 0, pressedEnd = 0;
  foundation::Date start = 0, end = 0;
  bool allDay = false;
  bool dragged = false;  // a drag event arrived since the press

  // Holds an item with its current dates; nothing for an item without both dates.
  static std::optional<MoveTask> holding(const VMEventPtr& event, const VMReminderPtr& reminder);

  bool holds() const { return event || reminder; }
  VMAppointmentPtr item() const;
  bool oneDay() const;
  bool changed() const { return start != pressedStart || end != pressedEnd; }

  // A press that keeps the item held: what the drag will change, and for a move where the
  // item was grabbed.
  MoveTask pressed(Mode mode, Slot slot, const foundation::Calendar& calendar) const;
  // One drag step to a slot. `dayMoves`: a move may change the day (the week grid); the day
  // grid keeps it, and moves only items within one day. Refused steps keep the dates.
  MoveTask draggedTo(Slot slot, bool dayMoves, const foundation::Calendar& calendar) const;
  // Writes the proposed dates into the held record.
  void apply() const;
};

// The navigation title while an item is held: its day and times as the locale writes them.
QString moveTitle(foundation::Date start, foundation::Date end, bool allDay);

// Auto-scroll while dragging near the visible edges: the request from the pointer's distance
// `d` below the visible top of a visible area `h` high (0 none, positive up, negative down),
// and the next origin of a timer step (nothing when the request is 0).
double autoScrollRequest(double d, double h);
std::optional<double> autoScrollStep(double request, double origin, double maxOrigin);
