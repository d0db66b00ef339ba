/*
 * Resolves a search item identifier to one event or reminder and lays it out as a form. A request
 * parses the identifier on the calling thread, reads the store on a background one into a Shown,
 * and comes back to the main thread, where either the form is filled or a failure text replaces
 * it. Widgets are touched only on that last leg, so the background part works with the shared
 * store and plain values and never with the widget. A request counter ties the legs together: an
 * answer whose number is no longer the newest is dropped.
 */
#include "preview/previewviewcontroller.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "controls/coloredviews.h"
#include "editors/panels/mapview.h"
#include "model/recurrencetexts.h"
#include "model/vmreminder.h"
#include "platform/calendarstore/store.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/formatting.h"
#include "platform/foundation/localization.h"
#include "platform/ui/plaintext.h"

using foundation::Date;
using foundation::FormatStyle;

namespace {

QString formatted(Date date, FormatStyle dateStyle, FormatStyle timeStyle) {
  return foundation::DateFormatter().format(date, dateStyle, timeStyle);
}

// The full-style date without " <this year>": a date of this year needs no year. The comma
// that led to the year goes with it ("Wednesday, March 25", not "Wednesday, March 25,").
QString withoutCurrentYear(QString text, Date now) {
  const int year = foundation::Calendar::current().components(now).year;
  // With 2026 as the year, ", 2026" and " 2026" both go, while the lookahead keeps a longer number
  // such as " 20261". White space must come before the year, so a format that opens with the year
  // keeps it.
  return text.remove(QRegularExpression(QStringLiteral(",?\\s%1(?!\\d)").arg(year)));
}

}  // namespace

PreviewDateLines previewDateLines(Date start, Date end, bool allDay, Date now) {
  const foundation::Calendar& calendar = foundation::Calendar::current();
  // Days are compared by their midnights, so an end at exactly 00:00 belongs to the day it opens.
  // Callers with an all-day item must therefore move such an end back into the last day covered
  // before they call.
  const bool sameDay = calendar.startOfDay(start) == calendar.startOfDay(end);
  const QString startDay = withoutCurrentYear(formatted(start, FormatStyle::Full, FormatStyle::None), now);
  if (allDay) {
    if (sameDay) return {startDay, std::nullopt};
    return {formatted(start, FormatStyle::Medium, FormatStyle::None) + QStringLiteral(" - ") +
                formatted(end, FormatStyle::Medium, FormatStyle::None),
            std::nullopt};
  }
  // A timed item over several days puts dates and times together on the first line, which leaves
  // no separate time line.
  if (!sameDay)
    return {formatted(start, FormatStyle::Medium, FormatStyle::Short) + QStringLiteral(" - ") +
                formatted(end, FormatStyle::Medium, FormatStyle::Short),
            std::nullopt};
  const QString startTime = formatted(start, FormatStyle::None, FormatStyle::Short);
  // An item without length shows one time, "2:00 PM" rather than "2:00 PM - 2:00 PM".
  if (start == end) return {startDay, startTime};
  return {startDay,
          startTime + QStringLiteral(" - ") + formatted(end, FormatStyle::None, FormatStyle::Short)};
}

// What the form shows of one item, made off the main thread.
struct PreviewViewController::Shown {
  QString title;
  std::optional<QString> location;
  // Stays invalid when the item has no place; fill() moves the map's region only for a valid
  // coordinate.
  maps::Coordinate coordinate = maps::kInvalidCoordinate;
  std::optional<PreviewDateLines> lines;
  std::optional<QString> repeat;
  std::optional<QString> calendar;
  QColor calendarColor;
  std::optional<QString> url;
};

namespace {

struct Fields {
  qint64 kind = -1;
  QString identifier;
  // Set for events only; a reminder's identifier carries no moment.
  std::optional<double> occurrenceStart;
};

// Only the forms the program writes: "0.<item>.<seconds>.<fraction>" for an event occurrence,
// "1.<item>" for a reminder. Anything else came from somewhere else.
std::optional<Fields> readIdentifier(const QString& text) {
  // Groups 1 and 2 are an event's item and start, group 3 a reminder's item. "0.abc.796136400.0"
  // gives kind 0, item "abc" and start 796136400.0; "1.abc" gives kind 1. An item with a dot in it
  // does not match, and the \A and \z anchors refuse extra text at either end, even a final
  // newline.
  static const QRegularExpression written(
      QStringLiteral(R"(\A(?:0\.([^.]+)\.(-?[0-9]+\.[0-9]+)|1\.([^.]+))\z)"));
  const QRegularExpressionMatch match = written.match(text);
  if (!match.hasMatch()) return std::nullopt;
  Fields fields;
  if (match.hasCaptured(3)) {
    fields.kind = 1;
    fields.identifier = match.captured(3);
    return fields;
  }
  bool ok = false;
  fields.kind = 0;
  fields.identifier = match.captured(1);
  fields.occurrenceStart = match.captured(2).toDouble(&ok);
  // The pattern sets no limit on the number of digits, so a number too large for a double still
  // matches and is turned away here.
  if (!ok) return std::nullopt;
  return fields;
}

// The moments a calendar item can hold: from the year 1 to the end of the year 9999.
constexpr Date kEarliestStart = -62135596800.0;
// In seconds from 1970 UTC, the last second of 31 December 9999.
constexpr Date kLatestStart = 253402300799.0;

// Whether `start` (whole seconds) is the start of one of the series' occurrences.
bool isOccurrenceStart(const calendarstore::Store& store, const calendarstore::Event& series, Date start) {
  const calendarstore::CalendarFilter calendars =
      series.calendar ? calendarstore::CalendarFilter(QList{series.calendar}) : std::nullopt;
  // Finding something in this one-second window is not enough: the occurrence must belong to the
  // same item and also begin in that second. Its start is floored because `start` has already lost
  // its fraction.
  const QList<calendarstore::EventPtr> occurrences = store.events(start, start + 1, calendars);
  return std::any_of(occurrences.begin(), occurrences.end(), [&](const calendarstore::EventPtr& occurrence) {
    return occurrence->calendarItemIdentifier == series.calendarItemIdentifier &&
           std::floor(occurrence->startDate) == start;
  });
}

}  // namespace

QString PreviewViewController::notFoundText() {
  return foundation::tr("This item was not found in your calendars.");
}

QString PreviewViewController::cannotReadText() { return foundation::tr("Your calendars cannot be read."); }

// Builds each row once; later previews only change texts, colours and visibility. The label helper
// appends to the layout as it creates, so the order of the calls is the order on screen. The
// widgets are owned through their Qt parent, while the store is shared so that a look-up still
// running can outlive the window.
PreviewViewController::PreviewViewController(const QString& root, maps::MapService* maps, QWidget* parent)
    : QWidget(parent), store_(std::make_shared<calendarstore::Store>(root)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(8);
  const auto label = [this, layout](int pixelSize, bool bold) {
    auto* made = ui::plainLabel({}, this);
    QFont font = made->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    made->setFont(font);
    made->setWordWrap(true);
    made->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(made);
    return made;
  };
  title_ = label(17, true);
  location_ = label(13, false);
  mapView_ = new panels::MapView(maps, this);
  mapView_->setFixedHeight(120);
  layout->addWidget(mapView_);
  date_ = label(13, false);
  time_ = label(13, false);
  repeat_ = label(13, false);
  // The lamp and the calendar's name share a row, so the name is made without the helper, which
  // would give it a row of its own.
  auto* calendarRow = new QHBoxLayout;
  calendarLamp_ = new LampView(this);
  calendarLamp_->setFixedSize(12, 12);
  calendar_ = ui::plainLabel({}, this);
  calendarRow->addWidget(calendarLamp_);
  calendarRow->addWidget(calendar_, 1);
  layout->addLayout(calendarRow);
  url_ = label(13, false);
  url_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  message_ = label(13, false);
  layout->addStretch(1);
  setMinimumWidth(320);
  clearForm();
}

PreviewViewController::~PreviewViewController() = default;

// Title, date and calendar keep their rows and are merely emptied. The other rows are hidden, and
// whoever fills one must also show it.
void PreviewViewController::clearForm() {
  for (QLabel* field : {title_, location_, date_, time_, repeat_, calendar_, url_, message_}) field->clear();
  // The casts give the list a single element type; labels and the map view have different pointer
  // types, from which none could be deduced.
  for (QWidget* row :
       {static_cast<QWidget*>(location_), static_cast<QWidget*>(mapView_), static_cast<QWidget*>(time_),
        static_cast<QWidget*>(repeat_), static_cast<QWidget*>(url_), static_cast<QWidget*>(message_)})
    row->hide();
  mapView_->removeAllAnnotations();
  calendar_->setStyleSheet({});
  calendarLamp_->setColor(Qt::green);
}

void PreviewViewController::showFailure(const QString& text) {
  clearForm();
  message_->setText(text);
  message_->show();
}

void PreviewViewController::preparePreview(const QString& identifier,
                                           std::function<void(std::optional<QString> error)> completion) {
  // Taking a new number makes all earlier requests stale. If request 1 is still reading when
  // request 2 starts, its answer later finds 1 != 2 and returns without touching the form or
  // calling its completion.
  const quint64 request = ++request_;
  QPointer<PreviewViewController> self(this);
  // May be called from any thread, since it only posts to the main one. Whether the window still
  // exists and the request is still the newest is checked there, right before the widgets are
  // used, because both can change while the answer waits.
  const auto answer = [self, request, completion](std::optional<Shown> shown, QString error) {
    foundation::dispatch::mainAsync([self, request, completion, shown = std::move(shown), error] {
      if (!self || request != self->request_) return;
      if (shown) {
        self->fill(*shown);
        if (completion) completion(std::nullopt);
      } else {
        self->showFailure(error);
        if (completion) completion(error);
      }
    });
  };
  const auto fields = readIdentifier(identifier);
  if (!fields) return answer(std::nullopt, notFoundText());
  const auto type =
      fields->kind == 0 ? calendarstore::EntityType::Event : calendarstore::EntityType::Reminder;
  // The closures below hold this copy and not `this`, so closing the window during the look-up
  // leaves them a valid store.
  std::shared_ptr<calendarstore::Store> store = store_;
  store->requestAccess(type, [store, fields = *fields, answer](bool granted) {
    // The look-up reads files: never on the main thread.
    foundation::dispatch::globalAsync([store, fields, granted, answer] {
      if (!granted) return answer(std::nullopt, cannotReadText());
      const calendarstore::CalendarItemPtr item = store->calendarItem(fields.identifier);
      Shown shown;
      Date start = 0, end = 0;
      bool allDay = false, dated = true;
      if (fields.kind == 0) {
        const auto event = std::dynamic_pointer_cast<calendarstore::Event>(item);
        // The cast gives null for an unknown item and also for one of the other kind, so an event
        // identifier that names a reminder ends here too.
        if (!event) return answer(std::nullopt, notFoundText());
        // An occurrence start is a moment the store can hold, and for a series one of its own.
        if (const auto wanted = fields.occurrenceStart) {
          // The range check comes first, so the store is queried only for a moment it can hold. An
          // event without recurrence needs only that range: a start that differs from its own is
          // accepted, and its own dates are shown.
          if (!std::isfinite(*wanted) || *wanted < kEarliestStart || *wanted > kLatestStart ||
              (event->hasRecurrenceRules() && !isOccurrenceStart(*store, *event, std::floor(*wanted))))
            return answer(std::nullopt, notFoundText());
        }
        shown.title = event->title;
        // The place is shown only with both a text and coordinates, since the location line and
        // the map appear together.
        if (event->structuredLocation && event->structuredLocation->geoLocation &&
            !event->location.isEmpty()) {
          shown.location = event->location;
          const calendarstore::Coordinate& at = *event->structuredLocation->geoLocation;
          shown.coordinate = {at.latitude, at.longitude};
        }
        start = event->startDate;
        end = event->endDate;
        allDay = event->isAllDay;
        // The occurrence the search indexed, not the series' first.
        if (event->hasRecurrenceRules() && fields.occurrenceStart) {
          // The length comes from the series' own dates: if those run 09:00 to 10:00, the
          // occurrence ends 3600 seconds after its start.
          const Date duration = end - start;
          start = std::floor(*fields.occurrenceStart);
          end = start + duration;
        }
        // An all-day end at midnight is the first moment after the event. One day, 25 March 00:00
        // to 26 March 00:00, becomes an end at 23:59:59 on the 25th and shows as a single date.
        if (allDay && end == foundation::Calendar::current().startOfDay(end)) end -= 1;
      } else {
        const auto reminder = std::dynamic_pointer_cast<calendarstore::Reminder>(item);
        if (!reminder) return answer(std::nullopt, notFoundText());
        shown.title = reminders::titleWithPriority(*reminder);
        const auto place = reminders::alarmGeoLocation(*reminder);
        const auto placeTitle = reminders::alarmLocationTitle(*reminder);
        if (place && placeTitle) {
          shown.location = *placeTitle;
          shown.coordinate = {place->latitude, place->longitude};
        }
        const auto alarm = reminders::alarmDate(*reminder);
        // Without an alarm or start there is no date to show; the rest of the form still is.
        dated = alarm.has_value();
        if (alarm) {
          start = *alarm;
          // Without a due date the end equals the start, which previewDateLines() shows as one
          // moment.
          end = reminders::dueDate(*reminder).value_or(start);
          // Times appear only if the start has an hour and the due date, where there is one, has
          // an hour too. A start at 09:00 with a due date of just a day counts as all-day.
          const auto& startParts = reminder->startDateComponents;
          const auto& dueParts = reminder->dueDateComponents;
          allDay = !(startParts && startParts->hour && (!dueParts || dueParts->hour));
          // A due day is itself included, unlike the midnight that ends an event: 27 March 00:00
          // becomes 27 March 23:59:59.
          if (allDay && end == foundation::Calendar::current().startOfDay(end)) end += 86399;
        }
      }
      if (dated) shown.lines = previewDateLines(start, end, allDay, foundation::now());
      // Only the first rule is put into words; the check before it keeps first() off an empty
      // list.
      if (item->hasRecurrenceRules()) shown.repeat = readableText(item->recurrenceRules.first(), true);
      // The line names the calendar with its account, as in "Personal (Home)", so a calendar
      // without a source is left out.
      if (item->calendar && item->calendar->source) {
        shown.calendar = QStringLiteral("%1 (%2)").arg(ui::oneLine(item->calendar->title),
                                                       ui::oneLine(item->calendar->source->title));
        shown.calendarColor = item->calendar->color;
      }
      if (!item->url.isEmpty()) shown.url = item->url.toString(QUrl::FullyEncoded);
      answer(std::move(shown), {});
    });
  });
}

void PreviewViewController::fill(const Shown& shown) {
  // Every preview starts from an empty form: nothing of the item before stays.
  clearForm();
  title_->setText(ui::oneLine(shown.title));
  if (shown.location) {
    location_->setText(*shown.location);
    location_->show();
    mapView_->show();
    mapView_->addAnnotation(shown.coordinate);
    if (maps::isValid(shown.coordinate)) mapView_->setRegion(maps::regionAround(shown.coordinate, 200, 200));
  }
  if (shown.lines) {
    date_->setText(shown.lines->date);
    if (shown.lines->time) {
      time_->setText(*shown.lines->time);
      time_->show();
    }
  }
  if (shown.repeat) {
    repeat_->setText(*shown.repeat);
    repeat_->show();
  }
  if (shown.calendar) {
    calendar_->setText(*shown.calendar);
    // name() gives the "#rrggbb" form, which a style sheet can read.
    calendar_->setStyleSheet(QStringLiteral("color: %1").arg(shown.calendarColor.name()));
    calendarLamp_->setColor(shown.calendarColor);
  }
  if (shown.url) {
    url_->setText(*shown.url);
    url_->show();
  }
}
