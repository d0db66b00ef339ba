#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/foundation/date.h"

namespace calendarstore {
class Calendar;
}

// What every view draws, orders and hit-tests an item by, without touching the calendar
// store: one record per event occurrence, per reminder, or per message row. VMEvent and
// VMReminder fill it from their item; a plain record with an `error` is a message row
// ("Access denied", "No reminders"). Records are filled completely by the thread that builds
// them and then only read, or refreshed on the main thread after a save; they carry no lock.
class VMAppointment {
 public:
  VMAppointment();
  explicit VMAppointment(const QString& error);
  virtual ~VMAppointment() = default;

  // The flags and dates come first: the views walk tens of thousands of records by them, and
  // this way they share the record's first cache lines.
  bool isReminder = false;
  bool allDay = false;
  bool hasAttachment = false;
  bool isMultidayCopy = false;  // a per-day copy made by the agenda loader
  std::optional<foundation::Date> sortStartDate;
  std::optional<double> sortStartDateInterval;
  std::optional<double> startDateInterval;
  std::optional<double> endDateInterval;
  std::optional<double> normalizedStartDateInterval;  // start of the day of the start
  std::optional<double> normalizedEndDateInterval;    // start of the last day the item occupies
  std::optional<QString> error;
  std::optional<QString> fullTitle;              // with the attachment mark
  std::optional<QString> fullTitleNoAttachment;  // also the title records are ordered by
  QColor color;
  QColor darkerColor;
  QColor lighterColor;
  std::optional<QColor> customColor;  // from a valid colour tag in the notes
  bool colorIsDark = false;           // luminance below 0.3

  // The two rules of every refresh. The attachment mark: `hasAttachment` and `fullTitle` =
  // `fullTitleNoAttachment` plus " °" when the item has attachments.
  void applyAttachmentMark(const QStringList& attachments);
  // The record colour: the notes' colour tag, else the calendar's colour (else the colour
  // stays), then the dark flag and the two shades.
  void applyRecordColor(const QString& notes, const calendarstore::Calendar* calendar);

 private:
  // The dark flag and the two shades of `color`.
  void applyShades();
};

using VMAppointmentPtr = std::shared_ptr<VMAppointment>;

// The records that may show in [from, to), judged by their own dates alone (a record without
// dates stays), in their order: each page of a busy window takes only its own period's share.
QList<VMAppointmentPtr> recordsOverlapping(const QList<VMAppointmentPtr>& records, foundation::Date from,
                                           foundation::Date to);
// The same for several periods in one pass over the records: a window's records lie all over
// memory, and the pages of a pager each take their share.
struct Period {
  foundation::Date from = 0, to = 0;
};
std::vector<QList<VMAppointmentPtr>> recordsOverlappingEach(const QList<VMAppointmentPtr>& records,
                                                            std::span<const Period> periods);
