/*
 * Rebuilds the alarm notifications and search items from the calendar store, as a chain of
 * callbacks. rebuild() turns the setting into two flags that travel through the stages as
 * arguments: old requests are removed, categories registered, events scheduled, then reminders.
 * The event and reminder stages add their search items to gathered_, which finishRebuild() hands
 * to the index. Every way through the stages has to end in finishRebuild(), or the store manager
 * is never told that the rebuild is over. The free functions make the requests, items and time
 * lines the stages use.
 */
#include "app/notificationmanager.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUuid>
#include <charconv>

#include "model/calendarsets.h"
#include "model/durationtexts.h"
#include "model/eventstoremanager.h"
#include "model/plistmanager.h"
#include "model/vmevent.h"
#include "model/vmreminder.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/formatting.h"
#include "platform/foundation/localization.h"
#include "platform/notifications/usernotificationcenter.h"
#include "resources/resourcefiles.h"

using calendarstore::EntityType;
using foundation::Date;
using foundation::FormatStyle;
using notifications::Request;

namespace {

const QStringList kKeywords{"qnby", "QNBY"};

// Compares calendar days, not distance: 23:59 and 00:01 are two minutes apart and still different
// days.
bool sameDay(const foundation::Calendar& calendar, Date a, Date b) {
  return calendar.startOfDay(a) == calendar.startOfDay(b);
}

QString formatted(Date date, FormatStyle dateStyle, FormatStyle timeStyle) {
  return foundation::DateFormatter().format(date, dateStyle, timeStyle);
}

// The trigger is made of calendar fields with the second set to 0, so it names a minute on the
// user's clock and not a span from now.
notifications::Trigger minuteTrigger(Date fireTime) {
  const foundation::DateComponents c = foundation::Calendar::current().components(fireTime);
  return notifications::Trigger::calendar(c.year, c.month, c.day, c.hour, c.minute, 0);
}

Request request(const QString& category, const QString& title, const QString& timeText,
                const std::optional<QString>& firstLine, const QString& soundSetting, QVariantMap userInfo,
                Date fireTime) {
  Request request;
  // A new identifier each time keeps several alarms of one event apart. It also means that a later
  // rebuild cannot find a request by its item; removePendingRequests() goes by the user info
  // instead.
  request.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  request.content.categoryIdentifier = category;
  request.content.title = title;
  // With a first line "Room 4" the body has two lines, the place and the time; a missing or empty
  // one leaves the time alone.
  request.content.body = firstLine && !firstLine->isEmpty() ? *firstLine + "\n" + timeText : timeText;
  request.content.sound = notificationSound(soundSetting);
  request.content.userInfo = std::move(userInfo);
  request.trigger = minuteTrigger(fireTime);
  return request;
}

search::SearchableItem eventItem(const calendarstore::Event& event) {
  search::SearchableItem item;
  item.uniqueIdentifier = searchableItemIdentifier(event);
  // The item expires with the event; scheduleEvents() makes items just for events that end after
  // now.
  item.expirationDate = event.endDate;
  search::AttributeSet& a = item.attributeSet;
  a.contentType = search::kContentTypeCalendarEvent;
  a.title = event.title;
  a.keywords = kKeywords;
  a.allDay = event.isAllDay;
  a.startDate = event.startDate;
  a.endDate = event.endDate;
  if (!event.location.isEmpty()) a.namedLocation = event.location;
  if (event.structuredLocation && event.structuredLocation->geoLocation) {
    a.latitude = event.structuredLocation->geoLocation->latitude;
    a.longitude = event.structuredLocation->geoLocation->longitude;
    a.supportsNavigation = true;
  }
  return item;
}

search::SearchableItem reminderItem(const calendarstore::Reminder& reminder) {
  search::SearchableItem item;
  item.uniqueIdentifier = searchableItemIdentifier(reminder);
  search::AttributeSet& a = item.attributeSet;
  a.contentType = search::kContentTypeToDoItem;
  a.title = reminder.title;
  a.keywords = kKeywords;
  a.allDay = reminders::isAllDay(reminder);
  a.startDate = reminders::alarmDate(reminder);
  a.dueDate = reminders::dueDate(reminder);
  const auto locationTitle = reminders::alarmLocationTitle(reminder);
  const auto geo = reminders::alarmGeoLocation(reminder);
  // The place of the alarm wins over the reminder's own location. An alarm with coordinates but no
  // title leaves the name empty and does not fall back to that location.
  if (locationTitle || geo) {
    a.namedLocation = locationTitle.value_or(QString());
    if (geo) {
      a.latitude = geo->latitude;
      a.longitude = geo->longitude;
      a.supportsNavigation = true;
    }
  } else if (!reminder.location.isEmpty()) {
    a.namedLocation = reminder.location;
  }
  return item;
}

// A snoozed copy outlives rebuilds; it goes once its item is deleted or, for a
// reminder, completed.
bool snoozedItemIsGone(const calendarstore::Store& store, const QVariantMap& userInfo) {
  const auto type = userInfo.value("type").toLongLong() == 1 ? EntityType::Reminder : EntityType::Event;
  // Without access a failed lookup would not prove that the item was deleted, so the snoozed copy
  // stays.
  if (store.authorizationStatus(type) != calendarstore::AuthorizationStatus::Authorized) return false;
  const auto item = store.calendarItem(userInfo.value("UUID").toString());
  if (!item) return true;
  // The cast gives null for an event, so an event that is still found counts as present.
  const auto* reminder = dynamic_cast<const calendarstore::Reminder*>(item.get());
  return reminder && reminder->isCompleted;
}

bool playBundledSound(const QString& name) {
  const QUrl url = resources::soundUrl(name);
  if (url.isEmpty()) return false;
  // One player is made at the first sound and kept for the rest of the run, so a new sound cuts
  // off the one before. Qt's player is silent without an audio output, which belongs to the player
  // here.
  static QMediaPlayer* player = [] {
    auto* made = new QMediaPlayer;
    made->setAudioOutput(new QAudioOutput(made));
    return made;
  }();
  player->stop();
  player->setSource(url);
  player->play();
  return true;
}

}  // namespace

// The fixed format keeps an exponent out: 700000000 could otherwise come out as "7e+08". A whole
// number gets ".0" added, which gives "0.<item id>.700000000.0". The same start has to give the
// same text each time, as the text is the item's identity in the index.
QString searchableItemIdentifier(const calendarstore::Event& event) {
  char digits[64];
  const auto end =
      std::to_chars(digits, digits + sizeof digits, event.startDate, std::chars_format::fixed).ptr;
  QString start = QString::fromLatin1(digits, end - digits);
  if (!start.contains('.')) start += ".0";
  return "0." + event.calendarItemIdentifier + "." + start;
}

QString searchableItemIdentifier(const calendarstore::Reminder& reminder) {
  return "1." + reminder.calendarItemIdentifier;
}

// Goes through the calendar's fields: 10:15:42.5 becomes 10:15:00. The fraction is cleared along
// with the second, or half a second would remain.
Date wholeMinute(Date date) {
  const foundation::Calendar calendar = foundation::Calendar::current();
  foundation::DateComponents c = calendar.components(date);
  c.second = 0;
  c.fraction = 0;
  return calendar.date(c);
}

// Written from the view of the day the alarm fires. On the day of the event the start is a bare
// time, or "Today" for an all-day event; on another day it carries its date. The end is measured
// against the start's day instead, so an event within one day never repeats the date.
QString eventTimeText(const calendarstore::Event& event, Date fireTime) {
  const foundation::Calendar calendar = foundation::Calendar::current();
  const Date start = event.startDate;
  QString text;
  if (event.isAllDay) {
    text = sameDay(calendar, fireTime, start) ? foundation::tr("Today")
                                              : formatted(start, FormatStyle::Long, FormatStyle::None);
  } else {
    text = sameDay(calendar, fireTime, start) ? formatted(start, FormatStyle::None, FormatStyle::Short)
                                              : formatted(start, FormatStyle::Medium, FormatStyle::Short);
  }
  if (event.startDate != event.endDate) {
    // An all-day end at midnight belongs to the day before.
    const Date end = event.isAllDay && calendar.startOfDay(event.endDate) == event.endDate ? event.endDate - 1
                                                                                           : event.endDate;
    // An all-day event from May 3 to midnight of May 4 now ends within May 3 and shows no range;
    // one to midnight of May 5 shows May 4 as its end.
    if (event.isAllDay && !sameDay(calendar, end, start)) {
      text += " - " + formatted(end, FormatStyle::Long, FormatStyle::None);
    } else if (!event.isAllDay) {
      text +=
          " - " + (sameDay(calendar, end, start) ? formatted(end, FormatStyle::None, FormatStyle::Short)
                                                 : formatted(end, FormatStyle::Medium, FormatStyle::Short));
    }
  }
  if (event.travelTime > 0) {
    text += " (" + durationText(event.travelTime, false) + " " + foundation::tr("travel time") + ")";
  }
  return text;
}

QString reminderTimeText(const calendarstore::Reminder& reminder) {
  const foundation::Calendar calendar = foundation::Calendar::current();
  const bool allDay = reminders::isAllDay(reminder);
  const auto alarm = reminders::alarmDate(reminder);
  // No alarm, no text. The rest is worded as read on the day of the alarm, which is why the alarm
  // itself carries no date and an all-day one is "Today".
  if (!alarm) return {};
  QString text = allDay ? foundation::tr("Today") : formatted(*alarm, FormatStyle::None, FormatStyle::Short);
  const auto due = reminders::dueDate(reminder);
  // A due date equal to the alarm adds nothing, nor does one on the same day for an all-day
  // reminder. A timed reminder due on another day shows the date with the time.
  if (due && *due != *alarm) {
    if (allDay && !sameDay(calendar, *due, *alarm)) {
      text += " - " + formatted(*due, FormatStyle::Long, FormatStyle::None);
    } else if (!allDay) {
      text += " - " + (sameDay(calendar, *due, *alarm)
                           ? formatted(*due, FormatStyle::None, FormatStyle::Short)
                           : formatted(*due, FormatStyle::Medium, FormatStyle::Short));
    }
  }
  return text;
}

notifications::Sound notificationSound(const QString& setting) {
  // A sound of the desktop's theme goes to the server by name; a bundled one we play.
  if (setting.isEmpty() ||
      (resources::soundUrl(setting).isEmpty() && resources::themeSoundPath(setting).isEmpty()))
    return notifications::Sound::defaultSound();
  return notifications::Sound::named(setting);
}

// The sound player is set before the manager exists, and so before a rebuild can add a request.
// The static's initializer runs once, at the first call.
NotificationManager& NotificationManager::shared() {
  static NotificationManager manager = [] {
    auto& center = notifications::UserNotificationCenter::current();
    center.setSoundPlayer(playBundledSound);
    return NotificationManager(EventStoreManager::shared(), center,
                               search::SearchableIndex::defaultSearchableIndex(),
                               PlistManager::shared().defaults());
  }();
  return manager;
}

// Keeps references, so all four objects must outlive the manager and a rebuild still under way.
NotificationManager::NotificationManager(EventStoreManager& storeManager,
                                         notifications::UserNotificationCenter& center,
                                         search::SearchableIndex& index, foundation::UserDefaults& defaults)
    : storeManager_(storeManager), center_(center), index_(index), defaults_(defaults) {}

void NotificationManager::rebuild() {
  bool eventFlag = false, reminderFlag = false;
  // 2 turns on both kinds, 3 events, 4 reminders; another value turns on neither. The chain runs
  // even then, as old requests must go and the search items do not depend on the setting.
  switch (defaults_.integerForKey("notifications")) {
    case 2:
      eventFlag = reminderFlag = true;
      break;
    case 3:
      eventFlag = true;
      break;
    case 4:
      reminderFlag = true;
      break;
    default:
      break;
  }
  // finishRebuild() leaves the list filled when indexing is not available; without this the next
  // rebuild would add to those items.
  gathered_.clear();
  center_.requestAuthorization([this, eventFlag, reminderFlag](bool granted) {
    removePendingRequests(granted, eventFlag, reminderFlag);
  });
}

// The exchange hands over the list and leaves an empty one behind. The store manager is told in
// either case, since the rebuild is over with or without an index.
void NotificationManager::finishRebuild() {
  if (search::SearchableIndex::isIndexingAvailable())
    index_.replaceAllSearchableItems(std::exchange(gathered_, {}));
  storeManager_.finishRebuild();
}

void NotificationManager::removePendingRequests(bool granted, bool eventFlag, bool reminderFlag) {
  // A refusal stops the scheduling but not the chain: old requests are still removed and the
  // search items still gathered.
  if (!granted) eventFlag = reminderFlag = false;
  const calendarstore::Store& store = storeManager_.eventStore();
  QStringList stale;
  for (const Request& pending : center_.pendingRequests()) {
    const QVariantMap& info = pending.content.userInfo;
    // The requests made below carry no "snooze" key, so each rebuild clears those of the last one.
    // A request with the key stays as long as its item does.
    if (!info.contains("snooze") || snoozedItemIsGone(store, info)) stale.append(pending.identifier);
  }
  if (!stale.isEmpty()) center_.removePendingRequests(stale);
  registerCategories(eventFlag, reminderFlag);
}

// "event" and "reminder" are the names that request() is given below and must match them. The
// action identifiers are fixed while the titles are translated. Reminders have "Complete" ahead of
// the shared snoozes.
QList<notifications::Category> NotificationManager::categories() {
  using foundation::tr;
  const QList<notifications::Action> snoozes{{"Snooze5", tr("Snooze 5 Minutes")},
                                             {"Snooze10", tr("Snooze 10 Minutes")},
                                             {"Snooze15", tr("Snooze 15 Minutes")},
                                             {"Snooze30", tr("Snooze 30 Minutes")},
                                             {"Snooze60", tr("Snooze 1 Hour")}};
  return {{"event", snoozes},
          {"reminder", QList<notifications::Action>{{"Complete", tr("Complete")}} + snoozes}};
}

void NotificationManager::registerCategories(bool eventFlag, bool reminderFlag) {
  // Set before the later stages add requests, which refer to these categories by name.
  center_.setNotificationCategories(categories());
  storeManager_.eventStore().requestAccess(EntityType::Event, [this, eventFlag, reminderFlag](bool granted) {
    scheduleEvents(granted, eventFlag, reminderFlag);
  });
}

void NotificationManager::scheduleEvents(bool granted, bool eventFlag, bool reminderFlag) {
  // Without access or a calendar to show, the events are skipped and the chain goes on to the
  // reminders.
  const auto visible = granted ? calendars(EntityType::Event, false, nullptr) : std::nullopt;
  if (visible) {
    const foundation::Calendar calendar = foundation::Calendar::current();
    const Date now = foundation::now();
    // The range starts at midnight, so events from earlier today are in it and are sorted out
    // below. An alarm for an event more than a month ahead has to wait for a later rebuild.
    const QList<calendarstore::EventPtr> events =
        storeManager_.eventStore().events(calendar.startOfDay(now), calendar.addingMonths(now, 1), visible);
    const QString sound = defaults_.stringForKey("eventSound").value_or(QString());
    QList<search::SearchableItem> items;
    struct Alarm {
      Date fireTime;
      calendarstore::EventPtr event;
    };
    QList<Alarm> alarms;
    for (const calendarstore::EventPtr& event : events) {
      // An event passed over here gets neither a search item nor an alarm.
      if (event->eventIdentifier.isEmpty() || event->title.isEmpty() ||
          event->status == calendarstore::EventStatus::Canceled) {
        continue;
      }
      if (event->endDate > now) items.append(eventItem(*event));
      // Placed after the search item, so the search knows the events even when their notifications
      // are off.
      if (!eventFlag) continue;
      for (const calendarstore::Alarm& alarm : event->alarms) {
        // An absolute date wins over the offset. For a start at 10:00, an offset of -900 seconds
        // gives 9:45, and a travel time of 1800 moves that to 9:15. Travel time is taken off an
        // absolute alarm too.
        Date fireTime = wholeMinute(alarm.absoluteDate.value_or(event->startDate + alarm.relativeOffset));
        if (event->travelTime > 0) fireTime = wholeMinute(fireTime - event->travelTime);
        // Past alarms are left out before the cap, so a near alarm is never crowded out.
        if (now <= fireTime) alarms.append({fireTime, event});
      }
    }
    // Sorted across all events before the cut, so of 40 coming alarms the 30 earliest stay. Alarms
    // of the same minute keep the order in which they were gathered.
    std::stable_sort(alarms.begin(), alarms.end(),
                     [](const Alarm& a, const Alarm& b) { return a.fireTime < b.fireTime; });
    if (alarms.size() > kMaximumEventAlarms) alarms.resize(kMaximumEventAlarms);
    for (const Alarm& alarm : alarms) {
      const calendarstore::Event& event = *alarm.event;
      // The start is stored beside the identifier because the identifier alone does not tell one
      // occurrence from another.
      const QVariantMap info{
          {"type", qint64(0)}, {"UUID", event.calendarItemIdentifier}, {"start", event.startDate}};
      center_.add(request("event", events::titleWithOrganizer(event), eventTimeText(event, alarm.fireTime),
                          event.location, sound, info, alarm.fireTime));
    }
    gathered_ += items;
  }
  storeManager_.eventStore().requestAccess(
      EntityType::Reminder, [this, reminderFlag](bool granted) { fetchReminders(granted, reminderFlag); });
}

void NotificationManager::fetchReminders(bool granted, bool reminderFlag) {
  const auto visible = granted ? calendars(EntityType::Reminder, false, nullptr) : std::nullopt;
  // The chain ends here, yet through finishRebuild(), so the event items gathered so far still
  // reach the index.
  if (!visible) {
    finishRebuild();
    return;
  }
  // Asks for incomplete reminders without a limit in time. A completed one drops out of the search
  // at the next rebuild, as the index is replaced as a whole.
  storeManager_.eventStore().fetchReminders(
      calendarstore::ReminderPredicate::incomplete(std::nullopt, std::nullopt, visible),
      [this, reminderFlag](QList<calendarstore::ReminderPtr> reminders) {
        scheduleReminders(reminders, reminderFlag);
      });
}

void NotificationManager::scheduleReminders(const std::optional<QList<calendarstore::ReminderPtr>>& fetched,
                                            bool reminderFlag) {
  if (!fetched) {
    finishRebuild();
    return;
  }
  QList<calendarstore::ReminderPtr> sorted = *fetched;
  // Reminders with an alarm come first, the earliest leading, so the cap below keeps the nearest.
  // Two without an alarm compare as equal both ways, which the sort needs for a valid order; both
  // dates exist when they are dereferenced.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    const auto da = reminders::alarmDate(*a), db = reminders::alarmDate(*b);
    if (da.has_value() != db.has_value()) return da.has_value();
    return da && *da < *db;
  });
  const QString sound = defaults_.stringForKey("reminderSound").value_or(QString());
  const Date now = foundation::now();
  QList<search::SearchableItem> items;
  int scheduled = 0;
  for (const calendarstore::ReminderPtr& reminder : sorted) {
    // Comes before the checks, so a reminder without an alarm, or past the cap, can still be found
    // by search.
    items.append(reminderItem(*reminder));
    const auto alarm = reminders::alarmDate(*reminder);
    if (!reminderFlag || !alarm) continue;
    const Date fireTime = wholeMinute(*alarm);
    // A past alarm is skipped before it is counted and takes none of the 20 places. The loop goes
    // on after the cap for the sake of the search items.
    if (now > fireTime || scheduled >= kMaximumReminderNotifications) continue;
    ++scheduled;
    const QVariantMap info{{"type", qint64(1)}, {"UUID", reminder->calendarItemIdentifier}};
    center_.add(request("reminder", reminders::titleWithPriority(*reminder), reminderTimeText(*reminder),
                        reminders::alarmLocationTitle(*reminder), sound, info, fireTime));
  }
  gathered_ += items;
  finishRebuild();
}

std::optional<QList<calendarstore::CalendarPtr>> NotificationManager::calendars(
    EntityType type, bool onlyWritable, const CalendarSet* set) const {
  return storeManager_.calendars(type, onlyWritable, set);
}
