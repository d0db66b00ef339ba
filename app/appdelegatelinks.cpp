// What links, the desktop's search and alarm notifications ask of the program: each opens
// the popover first and, once it has loaded its period, the item it names.
#include <QLoggingCategory>
#include <QTimer>
#include <QUuid>

#include "agenda/itempresenter.h"
#include "app/appdelegate.h"
#include "app/logging.h"
#include "model/eventstoremanager.h"
#include "model/vmcalendar.h"
#include "platform/calendarstore/store.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localization.h"
#include "platform/ui/singleinstance.h"

namespace {

// The records of the loaded period whose item `matches`, on the day of `start` when given.
template <typename Record, typename Matches>
std::shared_ptr<Record> firstLoaded(const QList<std::shared_ptr<Record>>& records, Matches matches,
                                    std::optional<double> start) {
  std::optional<double> day;
  // The given start is reduced to the midnight that begins its day in the current calendar, so a
  // start of 14:30 matches a record whose normalized start is 00:00 of that day. The comparison
  // below is exact, so both sides have to be starts of days.
  if (start) day = foundation::Calendar::current().startOfDay(*start);
  for (const auto& record : records) {
    if (!record || !matches(*record)) continue;
    if (day && record->normalizedStartDateInterval != day) continue;
    // The first match in list order wins. Without a start that may be any occurrence of a
    // repeating item, whichever the list holds first.
    return record;
  }
  return nullptr;
}

// A search result that started the program waits for the popover's first load this long.
constexpr int kLoadingBoundMs = 15000;
// With the bound above this allows about 150 looks at most.
constexpr int kLoadingRetryMs = 100;

std::optional<double> decimal(const QString& text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok) return std::nullopt;
  return value;
}

// The occurrence start of a search identifier's third field, none without one; false when
// that field is no number.
bool occurrenceStart(const QStringList& fields, std::optional<double>& start) {
  // Cleared first, so that a true result with no start means "any day" and not a value left by the
  // caller.
  start.reset();
  if (fields.size() < 3) return true;
  // A third field that is present but empty also fails here, and the caller then opens nothing
  // instead of guessing an occurrence.
  start = decimal(fields[2]);
  return start.has_value();
}

// A value of a notification's user info: stored as a property list, read back as JSON,
// so an integer may come back as a whole double.
std::optional<qint64> integerValue(const QVariant& value) {
  // The type is tested before any conversion because QVariant would also turn a text such as "12"
  // into a number. Texts, Booleans and missing values give nothing.
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return value.toLongLong();
    case QMetaType::Double: {
      const double number = value.toDouble();
      if (number == double(qint64(number))) return qint64(number);
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// Integers are taken as well as doubles, since a start that falls on a whole second may come back
// as either.
std::optional<double> numberValue(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
      return value.toDouble();
    default:
      return std::nullopt;
  }
}

std::optional<QString> textValue(const QVariant& value) {
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString();
}

// The delay in seconds for a snooze action: "Snooze10" gives 600, and plain "Snooze" gives the
// same 300 as "Snooze5". The look-up is case-sensitive, and nothing is returned for other actions,
// which lets the caller tell a snooze from an answer it does not know.
std::optional<int> snoozeDelay(const QString& action) {
  static const QHash<QString, int> delays{{"Snooze", 300},   {"Snooze5", 300},   {"Snooze10", 600},
                                          {"Snooze15", 900}, {"Snooze30", 1800}, {"Snooze60", 3600}};
  const auto found = delays.constFind(action);
  if (found == delays.constEnd()) return std::nullopt;
  return *found;
}

}  // namespace

// Links --------------------------------------------------------------------------------

void AppDelegate::handleURLs(const QStringList& links) {
  // Of several links only the first is followed. One with another scheme is dropped before the
  // popover is touched.
  if (links.isEmpty()) return;
  const QString& text = links.first();
  if (!text.startsWith(QStringLiteral("qnby:"))) return;
  const auto link = links::readLink(text);
  // The popover opens before the link is judged, so a link that cannot be read still brings the
  // program up, with only a log line to tell why nothing else happened.
  openPopoverIfClosed();
  if (!link) {
    qCWarning(lcApp) << "Refused a link that cannot be read exactly:" << text.left(200);
    return;
  }
  // A link without parameters gets an empty set, so the tests below fail and the link does no more
  // than open the popover.
  const links::QueryParameters parameters = link->parameters.value_or(links::QueryParameters{});
  switch (link->path) {
    case links::Link::Path::Show:
      if (parameters.contains("type") && parameters.contains("id"))
        afterOpening([this, parameters] { showItem(parameters); });
      break;
    // Only the type is required here. addItem judges the text, and a blank one is a valid request
    // for an empty page. The parameters are captured by value because the work runs from a timer,
    // after this method has returned.
    case links::Link::Path::Add:
      if (parameters.contains("type")) afterOpening([this, parameters] { addItem(parameters); });
      break;
    case links::Link::Path::Other:
      break;
  }
}

void AppDelegate::continueSearchActivation(const QString& identifier) {
  const auto item = links::readSearchItemIdentifier(identifier);
  // An identifier that cannot be read leaves the popover as it is, unlike a bad link in
  // handleURLs.
  if (!item) return;
  openPopoverIfClosed();
  const QStringList fields = item->fields;
  // Kind 0 is an event and kind 1 a reminder; other kinds only open the popover. The look is
  // repeated through openWhenLoaded because openSpotlightItem finds nothing but loaded records,
  // and has no fallback to the store as showItem has.
  if (item->kind == 0)
    openWhenLoaded([this, fields] { return openSpotlightItem(calendarstore::EntityType::Event, fields); });
  else if (item->kind == 1)
    openWhenLoaded([this, fields] { return openSpotlightItem(calendarstore::EntityType::Reminder, fields); });
}

// Looks among the loaded records first, which can pick the occurrence on the asked day, and turns
// to the store only when none matches. The store's item is then shown without regard to the date.
void AppDelegate::showItem(const links::QueryParameters& parameters) {
  if (!presenter_) return;
  const QString type = parameters.value("type");
  const QString id = parameters.value("id");
  std::optional<double> start;
  if (parameters.contains("date")) {
    start = decimal(parameters.value("date"));
    // A date that is no number ends the request, so that the wrong occurrence is not shown in its
    // place.
    if (!start) return;
  }
  const calendarstore::Store& store = eventStoreManager().eventStore();
  // The store's item: by its own identifier first, then by its external one.
  auto stored = [&]() -> calendarstore::CalendarItemPtr {
    if (auto item = store.calendarItem(id)) return item;
    // The matches are checked again against both identifiers, so an item is taken only when one of
    // them equals the id exactly.
    for (const auto& item : store.calendarItems(id))
      if (item && (item->calendarItemExternalIdentifier == id || item->calendarItemIdentifier == id))
        return item;
    return nullptr;
  };
  if (type == u"event") {
    const auto loaded = firstLoaded(
        presenter_->loadedItems().events(),
        [&](const VMEvent& record) {
          // Links name items by the external identifier, whereas openLoadedItem, used for search
          // and notifications, compares the item's own identifier.
          return record.event && record.event->calendarItemExternalIdentifier == id;
        },
        start);
    if (loaded) return presenter_->showAppointment(loaded, nullptr);
    // The cast gives null when the id belongs to an item of another kind, so a link with type
    // "event" and a reminder's id shows nothing.
    if (auto event = std::dynamic_pointer_cast<calendarstore::Event>(stored()))
      presenter_->showAppointment(std::make_shared<VMEvent>(event), nullptr);
  } else if (type == u"reminder") {
    const auto loaded = firstLoaded(
        presenter_->loadedItems().reminders(),
        [&](const VMReminder& record) {
          return record.reminder && record.reminder->calendarItemExternalIdentifier == id;
        },
        start);
    if (loaded) return presenter_->showAppointment(nullptr, loaded);
    if (auto reminder = std::dynamic_pointer_cast<calendarstore::Reminder>(stored()))
      presenter_->showAppointment(nullptr, std::make_shared<VMReminder>(reminder));
  }
}

// Takes a link's text through four steps: the checks here, the request for access, the parser, and
// then saveEvent or saveReminder. Each later step runs in a callback, so it has to test again that
// the delegate still exists.
void AppDelegate::addItem(const links::QueryParameters& parameters) {
  if (!presenter_) return;
  const QString type = parameters.value("type");
  const QString text = parameters.value("query");
  const bool event = type == u"event";
  // A type other than these two is ignored before the text is looked at.
  if (!event && type != u"reminder") return;
  if (!links::isAcceptableAddQuery(text)) {
    qCWarning(lcApp) << "Refused an added item's line: over 1,000 characters or with control characters";
    return;
  }
  // An empty line, or one of blanks alone, opens the empty new-item page.
  if (links::isBlankAddQuery(text)) {
    if (event)
      presenter_->newEvent(std::nullopt, nullptr);
    else
      presenter_->newReminder(std::nullopt, nullptr);
    return;
  }
  // The callbacks may run after the delegate is gone. The QPointer becomes null then, where a
  // captured "this" would dangle.
  QPointer<AppDelegate> self(this);
  const auto entity = event ? calendarstore::EntityType::Event : calendarstore::EntityType::Reminder;
  // The parse and the save belong on the main thread, where the store's writes are made.
  eventStoreManager().eventStore().requestAccess(entity, [self, event, text](bool granted) {
    foundation::dispatch::mainAsync([self, event, text, granted] {
      // When access is refused the request ends here without a message.
      if (!self || !granted) return;
      // The parsers make nothing of a line they read only when there is nowhere to save it.
      const auto nowhere = [self, event] {
        // This runs from the parser's callback, so the delegate is tested once more.
        if (!self) return;
        const QString description =
            event ? foundation::tr("The event cannot be added: no calendar can be written.")
                  : foundation::tr("The reminder cannot be added: no reminder list can be written.");
        qCWarning(lcApp) << "A link's item was not added:" << description;
        if (self->presenter_) self->presenter_->showWriteError(description);
      };
      if (event) {
        // The parsers are replaceable functions and may be unset; calling an empty std::function
        // would throw.
        if (!self->services_.parseEvent) return;
        self->services_.parseEvent(text, dates::nextFullHour(foundation::now()),
                                   [self, nowhere](calendarstore::EventPtr made) {
                                     // By the rule above, a null item means there is nowhere to
                                     // save it, so the user is told so instead of being left
                                     // waiting.
                                     if (!made) return nowhere();
                                     if (self) self->saveEvent(made);
                                   });
      } else {
        if (!self->services_.parseReminder) return;
        self->services_.parseReminder(text, [self, nowhere](calendarstore::ReminderPtr made) {
          if (!made) return nowhere();
          if (self) self->saveReminder(made);
        });
      }
    });
  });
}

// One look with no repeat: the result is dropped, so an item that is not loaded yet is not opened.
void AppDelegate::openSpotlightEvent(const QStringList& fields) {
  openSpotlightItem(calendarstore::EntityType::Event, fields);
}

void AppDelegate::openSpotlightReminder(const QStringList& fields) {
  openSpotlightItem(calendarstore::EntityType::Reminder, fields);
}

// Expects the item's identifier in the second field and, optionally, the occurrence start in the
// third. False means either malformed fields or no loaded match; retryWhileLoading treats both
// alike and looks again while a load is on.
bool AppDelegate::openSpotlightItem(calendarstore::EntityType type, const QStringList& fields) {
  std::optional<double> start;
  if (fields.size() < 2 || !occurrenceStart(fields, start)) return false;
  return openLoadedItem(type, fields[1], start);
}

// Shows a loaded record with this identifier, on the day of the start when one is given. It never
// asks the store, so the answer depends on which period is loaded at the moment of the call.
bool AppDelegate::openLoadedItem(calendarstore::EntityType type, const QString& id,
                                 std::optional<double> start) {
  if (!presenter_) return false;
  if (type == calendarstore::EntityType::Event) {
    const auto loaded = firstLoaded(
        presenter_->loadedItems().events(),
        [&](const VMEvent& record) { return record.event && record.event->calendarItemIdentifier == id; },
        start);
    // False tells retryWhileLoading that another look may still succeed.
    if (!loaded) return false;
    qCInfo(lcApp) << "Opening the event" << id;
    presenter_->showAppointment(loaded, nullptr);
  } else {
    const auto loaded = firstLoaded(
        presenter_->loadedItems().reminders(),
        [&](const VMReminder& record) {
          return record.reminder && record.reminder->calendarItemIdentifier == id;
        },
        start);
    if (!loaded) return false;
    qCInfo(lcApp) << "Opening the reminder" << id;
    presenter_->showAppointment(nullptr, loaded);
  }
  return true;
}

// A failed save is reported twice, in the log and, if there is a presenter, to the user. A
// successful one shows nothing from here.
void AppDelegate::saveEvent(const calendarstore::EventPtr& event) {
  if (!event) return;
  const calendarstore::Result saved =
      eventStoreManager().eventStore().saveEvent(event, calendarstore::Span::ThisEvent, true);
  if (saved) return;
  qCWarning(lcApp) << "The added event was not saved:" << saved.error().localizedDescription();
  if (presenter_) presenter_->showWriteError(saved.error().localizedDescription());
}

void AppDelegate::saveReminder(const calendarstore::ReminderPtr& reminder) {
  if (!reminder) return;
  const calendarstore::Result saved = eventStoreManager().eventStore().saveReminder(reminder, true);
  if (saved) return;
  qCWarning(lcApp) << "The added reminder was not saved:" << saved.error().localizedDescription();
  if (presenter_) presenter_->showWriteError(saved.error().localizedDescription());
}

void AppDelegate::openPopoverIfClosed() {
  // The test keeps a second request from toggling a popover that the first one has just opened.
  if (!popoverOpening()) togglePopover(nullptr);
}

void AppDelegate::afterOpening(std::function<void()> work) {
  // The delegate is the timer's context object, so the work is dropped if the delegate is
  // destroyed before the delay is over.
  QTimer::singleShot(openingDelayMs_, this, std::move(work));
}

void AppDelegate::openWhenLoaded(std::function<bool()> open) {
  // The deadline starts before the opening delay, so that delay counts towards the bound.
  const QDeadlineTimer deadline(kLoadingBoundMs);
  afterOpening([this, open = std::move(open), deadline] { retryWhileLoading(open, deadline); });
}

// Looks once and, on failure, arms a timer for the next look, so the event loop stays free for the
// load itself. The deadline is passed on unchanged and therefore bounds the whole chain, not one
// round.
void AppDelegate::retryWhileLoading(std::function<bool()> open, QDeadlineTimer deadline) {
  // Whether a load was on before the look, so that one ending meanwhile gets its look too.
  const EventStoreManager& manager = eventStoreManager();
  const bool loading = manager.refreshingWait || manager.refreshing || placeWait_;
  // The look comes first in the condition, so it is made even when nothing is loading or the time
  // is up. If a load ends between the reading above and a failed look, "loading" is still true and
  // one more look follows 100 ms later.
  if (open() || !loading || deadline.hasExpired()) return;
  QTimer::singleShot(kLoadingRetryMs, this,
                     [this, open = std::move(open), deadline] { retryWhileLoading(open, deadline); });
}

// Notification responses -----------------------------------------------------------------

void AppDelegate::didReceive(const notifications::Response& response,
                             std::function<void()> completionHandler) {
  handleNotificationResponse(response, std::move(completionHandler));
}

// Sorts the answer by its action: the default one opens the item, "Complete" finishes the
// reminder, and a snooze sends the notification again later. The completion handler may be empty,
// so it is tested before each call.
void AppDelegate::handleNotificationResponse(const notifications::Response& response,
                                             std::function<void()> completion) {
  const notifications::Content& content = response.notification.request.content;
  const QVariantMap& info = content.userInfo;
  if (response.actionIdentifier == QLatin1String(notifications::Response::defaultActionIdentifier)) {
    openPopoverIfClosed();
    const auto type = integerValue(info.value("type"));
    const auto id = textValue(info.value("UUID"));
    const auto start = numberValue(info.value("start"));
    // An event needs its start to tell its occurrences apart; a reminder is found by its
    // identifier alone. A missing or unreadable type equals neither 0 nor 1.
    if (type == 0 && id && start) {
      // The values are copied into the work because "content" and "info" refer to the caller's
      // response, which need not live until the timer fires.
      afterOpening(
          [this, id = *id, start = *start, completion] { openNotifiedEvent(id, start, completion); });
    } else if (type == 1 && id) {
      afterOpening([this, id = *id, completion] { openNotifiedReminder(id, completion); });
    } else if (completion) {
      completion();
    }
    // The deferred work now holds the completion handler. Running on to the end of this method
    // would call it a second time.
    return;
  }
  if (response.actionIdentifier == u"Complete") {
    QPointer<AppDelegate> self(this);
    eventStoreManager().eventStore().requestAccess(
        calendarstore::EntityType::Reminder, [self, response, completion](bool granted) {
          // The completion is the user's choice now: made on the main thread, where writes are.
          foundation::dispatch::mainAsync([self, response, completion, granted] {
            // The handler is called even when the delegate has gone, since the caller still waits
            // for it.
            if (self)
              self->completeNotifiedReminder(granted, response, completion);
            else if (completion)
              completion();
          });
        });
    return;
  }
  if (const auto delay = snoozeDelay(response.actionIdentifier)) {
    notifications::Request again;
    // A fresh identifier keeps the new request apart from the delivered one, which is removed by
    // its old identifier below.
    again.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    again.content.categoryIdentifier = content.categoryIdentifier;
    again.content.title = content.title;
    again.content.sound = content.sound;
    again.content.body = content.body;
    again.content.userInfo = info;
    // The rest of the user info is carried over, so that an answer to the repeated notification
    // finds the same type, "UUID" and start.
    again.content.userInfo.insert("snooze", true);
    again.trigger = notifications::Trigger::timeInterval(*delay);
    notifications::UserNotificationCenter& center = notificationCenter();
    center.removeDeliveredNotifications({response.notification.request.identifier});
    center.add(again);
  }
  // Snoozes end here, and so do actions that none of the branches knows.
  if (completion) completion();
}

void AppDelegate::openNotifiedEvent(const QString& id, double start, std::function<void()> completion) {
  // The result is not needed: the handler is due whether or not the event was among the loaded
  // ones.
  openLoadedItem(calendarstore::EntityType::Event, id, start);
  if (completion) completion();
}

void AppDelegate::openNotifiedReminder(const QString& id, std::function<void()> completion) {
  // No start is passed, so the first loaded record with this identifier opens, whatever its day.
  openLoadedItem(calendarstore::EntityType::Reminder, id, std::nullopt);
  if (completion) completion();
}

void AppDelegate::completeNotifiedReminder(bool granted, const notifications::Response& response,
                                           std::function<void()> completion) {
  const auto id = textValue(response.notification.request.content.userInfo.value("UUID"));
  calendarstore::Store& store = eventStoreManager().eventStore();
  // Refused access, a missing "UUID", an unknown item and an item that is no reminder all end as
  // null, and then only the completion handler is called.
  const auto reminder =
      granted && id ? std::dynamic_pointer_cast<calendarstore::Reminder>(store.calendarItem(*id)) : nullptr;
  // It was completed elsewhere in the meantime, so there is nothing to save and only the
  // notification has to go.
  if (reminder && reminder->isCompleted) {
    notificationCenter().removeDeliveredNotifications({response.notification.request.identifier});
  } else if (reminder) {
    // Completed, whatever it was meanwhile: the user answered "Complete".
    auto completed = std::make_shared<calendarstore::Reminder>(*reminder);
    // The change is made on a copy, so a failed save does not leave the fetched reminder marked as
    // completed.
    completed->isCompleted = true;
    // A completion date that is already there is kept.
    if (!completed->completionDate) completed->completionDate = foundation::now();
    const calendarstore::Result saved = store.saveReminder(completed, true);
    if (saved) {
      notificationCenter().removeDeliveredNotifications({response.notification.request.identifier});
    } else {
      qCWarning(lcApp) << "The reminder was not completed:" << saved.error().localizedDescription();
      // The popover is where the program shows a failed write; the notification stays.
      openPopoverIfClosed();
      if (presenter_) presenter_->showWriteError(saved.error().localizedDescription());
    }
  }
  if (completion) completion();
}
