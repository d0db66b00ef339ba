#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "platform/calendarstore/model.h"
#include "platform/notifications/request.h"
#include "platform/search/searchableindex.h"

class CalendarSet;
class EventStoreManager;
namespace foundation {
class UserDefaults;
}
namespace notifications {
class UserNotificationCenter;
}

// Keeps the alarm notifications and the program's search items in step with the calendar
// store. It keeps no copy of either: each rebuild removes what the last one wrote (snoozed
// copies of items that still exist excepted) and writes it again; the search items it
// gathers replace the index's in one step at the end, so that the desktop's search finds the
// earlier items until then. A rebuild is one chain of asynchronous steps on background
// queues; its last step clears the store manager's `indexing` flag, which keeps a second
// rebuild from starting meanwhile.
class NotificationManager {
 public:
  static constexpr int kMaximumEventAlarms = 30;
  static constexpr int kMaximumReminderNotifications = 20;

  static NotificationManager& shared();
  NotificationManager(EventStoreManager& storeManager, notifications::UserNotificationCenter& center,
                      search::SearchableIndex& index, foundation::UserDefaults& defaults);

  // Starts one rebuild and returns at once. Main thread.
  void rebuild();

  // The stages of the chain, each started by the completion of the one before.
  void removePendingRequests(bool granted, bool eventFlag, bool reminderFlag);
  void registerCategories(bool eventFlag, bool reminderFlag);
  void scheduleEvents(bool granted, bool eventFlag, bool reminderFlag);
  void fetchReminders(bool granted, bool reminderFlag);
  void scheduleReminders(const std::optional<QList<calendarstore::ReminderPtr>>& reminders,
                         bool reminderFlag);

  // The calendars or reminder lists the set shows (none: the active set), sorted by source
  // and title; nothing rather than an empty list.
  std::optional<QList<calendarstore::CalendarPtr>> calendars(calendarstore::EntityType type,
                                                             bool onlyWritable, const CalendarSet* set) const;

  static QList<notifications::Category> categories();

 private:
  // Hands the gathered search items to the index and ends the rebuild.
  void finishRebuild();

  EventStoreManager& storeManager_;
  notifications::UserNotificationCenter& center_;
  search::SearchableIndex& index_;
  foundation::UserDefaults& defaults_;
  // The search items of the running rebuild; its stages run one after another.
  QList<search::SearchableItem> gathered_;
};

// The identifiers of search items: "0.<item id>.<occurrence start>" for an event
// occurrence, the start as the shortest decimal that reads back the same ("…400.0" for
// whole seconds); "1.<item id>" for a reminder.
QString searchableItemIdentifier(const calendarstore::Event& event);
QString searchableItemIdentifier(const calendarstore::Reminder& reminder);

// The moment cut to its minute in the user's calendar.
foundation::Date wholeMinute(foundation::Date date);

// The time line of an alarm notification, as fired at `fireTime`.
QString eventTimeText(const calendarstore::Event& event, foundation::Date fireTime);
QString reminderTimeText(const calendarstore::Reminder& reminder);

// A "eventSound" or "reminderSound" setting: empty, or a name that is no bundled sound of the
// program, gives the desktop's default sound; nothing else, least of all a path, is played.
notifications::Sound notificationSound(const QString& setting);
