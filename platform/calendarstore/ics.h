#pragma once
// iCalendar text edited at the level of content lines: a line the program does not change is
// written back byte for byte (folding, line end, parameters libical would drop and all).

#include <QByteArray>
#include <QList>
#include <QTimeZone>
#include <memory>
#include <optional>
#include <vector>

#include "platform/calendarstore/icalendartext.h"
#include "platform/foundation/date.h"

namespace calendarstore::detail {

struct ContentLine {
  QByteArray raw;   // as read, folded, with its line end; empty for a line the program made
  QByteArray text;  // unfolded, without line end

  explicit ContentLine(QByteArray unfolded, QByteArray asRead = {})
      : raw(std::move(asRead)), text(std::move(unfolded)) {}
  QByteArray name() const;  // upper case
  QByteArray value() const;
  // The value of a parameter (unquoted), or nullopt.
  std::optional<QByteArray> parameter(const QByteArray& name) const;
  // The same line with one parameter set (empty value: removed); other parameters stay.
  ContentLine withParameter(const QByteArray& name, const QByteArray& value) const;
  // The same name and parameters with another value.
  ContentLine withValue(const QByteArray& value) const;
};

class IcsComponent {
 public:
  struct Entry {
    std::optional<ContentLine> line;
    std::shared_ptr<IcsComponent> child;
  };

  explicit IcsComponent(QByteArray kind) : kind(std::move(kind)) {}
  std::shared_ptr<IcsComponent> clone() const;

  QByteArray kind;  // upper case: VCALENDAR, VEVENT, VALARM, …
  std::optional<ContentLine> begin, end;
  std::vector<Entry> entries;

  const ContentLine* first(const QByteArray& name) const;
  QList<const ContentLine*> all(const QByteArray& name) const;
  // Replaces every line of the property by `lines`, at the place of the first one (new properties
  // go before the first subcomponent).
  void set(const QByteArray& name, const QList<QByteArray>& lines);
  void set(const QByteArray& name, const QList<ContentLine>& lines);
  void remove(const QByteArray& name) { set(name, QList<QByteArray>{}); }
  std::vector<std::shared_ptr<IcsComponent>> children(const QByteArray& kind = {}) const;
  void removeChild(const IcsComponent* child);
  void addChild(std::shared_ptr<IcsComponent> child);

  QByteArray serialize() const;
};

// nullptr when the text is not one well-nested calendar object (or nests deeper than 16).
std::shared_ptr<IcsComponent> parseIcs(const QByteArray& data);

// Value formatting (escapeText, quoteParameter, foldLine and vtimezone in icalendartext.h).
// DATE-TIME forms: "…Z" for UTC, with ";TZID=…" for a zone, floating otherwise.
QByteArray utcStamp(foundation::Date utc);
QByteArray wallStamp(qint64 wall, bool isDate);

}  // namespace calendarstore::detail
