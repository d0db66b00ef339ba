/*
 * Narrows loaded records to those matching a search text, and arranges reminders into rows under
 * group headers. Both searches run through one template that differs only in how it reaches a
 * record's store item, with the searched fields read from the user defaults on each search. The
 * functions build new lists but share the records with the source.
 */
#include "agenda/searchfilters.h"

#include <QMap>
#include <algorithm>

#include "model/plistmanager.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/localization.h"

using VMEventPtr = std::shared_ptr<VMEvent>;
using VMReminderPtr = std::shared_ptr<VMReminder>;

namespace {

struct SearchedFields {
  bool title = false, location = false, notes = false;
  bool any() const { return title || location || notes; }
};

SearchedFields searchedFields() {
  const foundation::UserDefaults& settings = PlistManager::shared().defaults();
  return {settings.boolForKey("searchTitle"), settings.boolForKey("searchLocation"),
          settings.boolForKey("searchNotes")};
}

// The title comes from the record, location and notes from the store item, so a record with a null
// item can match by title only.
bool matches(const VMAppointment& record, const calendarstore::CalendarItem* item, const QString& text,
             SearchedFields fields) {
  auto has = [&](const QString& field) { return field.contains(text, Qt::CaseInsensitive); };
  return (fields.title && record.fullTitle && has(*record.fullTitle)) ||
         (item && fields.location && has(item->location)) || (item && fields.notes && has(item->notes));
}

template <typename Record, typename Item>
std::optional<QList<std::shared_ptr<Record>>> filter(const QList<std::shared_ptr<Record>>& source,
                                                     const QString& text, Item item) {
  // No value means there was nothing to search or no field is switched on; an empty list means the
  // search ran and found nothing. Empty text is tested before the settings, so it returns the
  // whole source, per-day copies included.
  if (source.isEmpty()) return std::nullopt;
  if (text.isEmpty()) return source;
  const SearchedFields fields = searchedFields();
  if (!fields.any()) return std::nullopt;
  QList<std::shared_ptr<Record>> kept;
  for (const std::shared_ptr<Record>& record : source) {
    // The per-day copies of a multi-day event follow its own record: one hit is enough.
    if (record->isMultidayCopy) continue;
    if (matches(*record, item(*record), text, fields)) kept.append(record);
  }
  return kept;
}

QString groupText(const calendarstore::Reminder& reminder) {
  if (!reminder.calendar || !reminder.calendar->source) return QStringLiteral("?");
  return QString("%1 (%2)").arg(reminder.calendar->title, reminder.calendar->source->title);
}

bool titlePrecedes(const VMReminderPtr& a, const VMReminderPtr& b) {
  return a->reminder->title.compare(b->reminder->title, Qt::CaseInsensitive) < 0;
}

// Start decides, then end, then title without regard to case. Both records need a non-null
// reminder for the title step.
bool datePrecedes(const VMReminderPtr& a, const VMReminderPtr& b) {
  if (a->startDateInterval != b->startDateInterval) return a->startDateInterval < b->startDateInterval;
  if (a->endDateInterval != b->endDateInterval) return a->endDateInterval < b->endDateInterval;
  return titlePrecedes(a, b);
}

}  // namespace

namespace agenda {

std::optional<QList<VMReminderPtr>> filterReminders(const QList<VMReminderPtr>& reminders,
                                                    const QString& text) {
  return filter(reminders, text, [](const VMReminder& r) { return r.reminder.get(); });
}

std::optional<QList<VMEventPtr>> filterEvents(const QList<VMEventPtr>& events, const QString& text) {
  return filter(events, text, [](const VMEvent& e) { return e.event.get(); });
}

// The first pass makes one header per group text, so lists with equal title and source title share
// a header. Dated and undated records are sorted apart because only the former have both dates to
// order by; a record with just one counts as undated.
QList<TableEventsPtr> reminderTableEvents(const QList<VMReminderPtr>& reminders) {
  QList<TableEventsPtr> headers;
  QHash<QString, QList<TableEventsPtr>> rowsOfGroup;
  QList<VMReminderPtr> dated, undated;
  for (const VMReminderPtr& record : reminders) {
    if (!record || !record->reminder) continue;
    (record->startDate && record->dueDate ? dated : undated).append(record);
    const QString group = groupText(*record->reminder);
    if (!rowsOfGroup.contains(group)) {
      headers.append(std::make_shared<TableEvents>(group, false, record));
      rowsOfGroup.insert(group, {});
    }
  }
  std::stable_sort(headers.begin(), headers.end(), [](const TableEventsPtr& a, const TableEventsPtr& b) {
    return a->date->compare(*b->date, Qt::CaseInsensitive) < 0;
  });
  std::stable_sort(dated.begin(), dated.end(), datePrecedes);
  std::stable_sort(undated.begin(), undated.end(), titlePrecedes);
  // Filing dated records first puts them above the undated ones in every group, and appending
  // keeps the sorted order.
  for (const VMReminderPtr& record : dated)
    rowsOfGroup[groupText(*record->reminder)].append(std::make_shared<TableEvents>(record, true, true));
  for (const VMReminderPtr& record : undated)
    rowsOfGroup[groupText(*record->reminder)].append(std::make_shared<TableEvents>(record, false, false));

  QList<TableEventsPtr> rows;
  for (const TableEventsPtr& header : headers) {
    rows.append(header);
    // The header's `date` serves as the lookup key, so it must equal the group text exactly;
    // otherwise value() returns an empty list and the group's rows vanish.
    rows.append(rowsOfGroup.value(*header->date));
  }
  return rows;
}

}  // namespace agenda
