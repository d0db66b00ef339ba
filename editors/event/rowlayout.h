#pragma once

#include <array>
#include <bitset>
#include <cstddef>

// The rows of the event page, in the order of the form (and of Tab).
enum class FormRow : std::size_t {
  title,
  location,
  map,
  allDay,
  dateStart,
  dateEnd,
  duration,
  timeZone,
  repeat,
  repeatEnd,
  travelTime,
  calendar,
  color,
  attendees,
  availability,
  privacy,
  alarm1,
  alarm2,
  alarm3,
  alarm4,
  alarm5,
  url,
  notes,
  attachments,
};
inline constexpr std::size_t kFormRowCount = std::size_t(FormRow::attachments) + 1;

// Which rows show, and the heights of the two rows that grow.
struct FormRows {
  std::bitset<kFormRowCount> shown;
  int notesHeight = 32;
  int mapHeight = 150;

  bool isShown(FormRow row) const { return shown.test(std::size_t(row)); }
  void show(FormRow row, bool visible) { shown.set(std::size_t(row), visible); }
};

// Where a row stands: a shown row has a gap of `top` above it, a collapsed one has neither gap
// nor height.
struct RowFrame {
  int y = 0;
  int top = 0;
  int height = 0;
};

struct FormLayout {
  std::array<RowFrame, kFormRowCount> rows;
  int height = 0;  // of the whole form
  const RowFrame& operator[](FormRow row) const { return rows[std::size_t(row)]; }
};

// A shown row: 1 point of gap above, 32 points high; the map and the notes take their own height.
FormLayout layoutForm(const FormRows& rows);
