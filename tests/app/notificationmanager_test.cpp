/*
 * Feeds iCalendar files to the notification manager and compares the pending notification requests
 * and search items that a rebuild leaves behind. The fixture supplies a temporary store, a private
 * D-Bus, a set clock, the Berlin time zone and a US English locale, so fire times and texts can be
 * written out literally. A test puts its files first, calls rebuild(), and then finds results by
 * UID through idOf(), which maps the UID to the store's own identifier. Managers live as long as
 * the fixture, so a second rebuild() in a test works on what the first one left.
 */
#include "app/notificationmanager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <algorithm>

#include "model/calendarsets.h"
#include "model/eventstoremanager.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/userdefaults.h"
#include "platform/notifications/usernotificationcenter.h"
#include "tests/model/waituntil.h"
#include "tests/platform/calendarstore/fixtures.h"
#include "tests/support/privatebus.h"

using notifications::Request;
using storetest::at;
using storetest::event;
using storetest::ics;

namespace {

// Saturday 19 December 2026, 08:00 in Berlin.
const char* kNow = "2026-12-19T08:00";

// The lines are trimmed and closed with one newline, so END:VTODO starts its own line whether or
// not the caller's text ends in a newline. They may contain a whole VALARM block.
QByteArray todo(const QByteArray& uid, const QByteArray& lines) {
  return "BEGIN:VTODO\nUID:" + uid + "\nDTSTAMP:20260101T000000Z\n" + lines.trimmed() + "\nEND:VTODO\n";
}

// The trigger text brings its own separator, since it is glued to the property name: ":-PT15M"
// gives a relative TRIGGER:-PT15M, while ";VALUE=DATE-TIME:20261220T080000Z" gives an absolute
// one.
QByteArray alarm(const QByteArray& trigger) {
  return "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:x\nTRIGGER" + trigger + "\nEND:VALARM";
}

// There is no newline at the end, so callers start the next property with one.
QByteArray timed(const char* start, const char* end) {
  return QByteArray("DTSTART;TZID=Europe/Berlin:") + start + "\nDTEND;TZID=Europe/Berlin:" + end;
}

class NotificationManagerTest : public ::testing::Test {
 protected:
  // The defaults suite is fetched by name and not owned by the fixture, so each test writes its
  // own starting values. Setting 2 schedules both event and reminder alarms.
  NotificationManagerTest() {
    defaults_.set(qint64(2), "notifications");
    defaults_.set(QString(), "eventSound");
    defaults_.set(QString("DefaultSoundName"), "reminderSound");
  }
  // Qt keeps a named connection until it is disconnected by name. Without this a later fixture at
  // the same address would form the same name and be handed the old connection to a bus that is
  // gone.
  ~NotificationManagerTest() override {
    center_.reset();
    QDBusConnection::disconnectFromBus(connectionName_);
  }

  // The file is named after the UID, which lets a test remove or overwrite one item's file later
  // on.
  void putEvent(const QByteArray& uid, const QByteArray& lines) {
    store_.put(uid + ".ics", ics(event(uid, lines)));
  }
  void putTodo(const QByteArray& uid, const QByteArray& lines) {
    store_.put(uid + ".ics", ics(todo(uid, lines)), "acct", "todo");
  }

  // One whole rebuild, as the popover's waiter starts it; `meanwhile` runs again and again
  // while it goes on.
  void rebuild(const std::function<void()>& meanwhile = {}) {
    // The managers are created on the first call and not in the constructor, so a test can still
    // change busAddress_ beforehand. Until then center_, index_ and manager_ are null and the
    // lookup helpers must not be used.
    if (!manager_) {
      storeManager_ = std::make_unique<EventStoreManager>(store_.root());
      center_ = std::make_unique<notifications::UserNotificationCenter>(
          QDBusConnection::connectToBus(busAddress_, connectionName_),
          xdg_.dataHome() + "/notifications.json");
      index_ = std::make_unique<search::SearchableIndex>(xdg_.dataHome() + "/index.json");
      manager_ = std::make_unique<NotificationManager>(*storeManager_, *center_, *index_, defaults_);
    }
    // Makes the store notice files written, changed or removed since the previous rebuild.
    storeManager_->eventStore().refreshSourcesIfNecessary();
    // The flag is raised here because the wait below ends as soon as it is false. If it were left
    // down, the wait would succeed before the rebuild had done anything.
    storeManager_->indexing = true;
    manager_->rebuild();
    const bool ended = modeltest::waitUntil(
        [&] {
          if (meanwhile) meanwhile();
          return !storeManager_->indexing;
        },
        10000);
    // A fatal assertion only returns from this helper; the calling test carries on with its own
    // checks.
    ASSERT_TRUE(ended) << "the rebuild did not end";
    foundation::dispatch::runMainUntilIdle();
  }

  QList<Request> pending(const char* category) const {
    QList<Request> out;
    for (const Request& r : center_->pendingRequests()) {
      if (r.content.categoryIdentifier == category) out.append(r);
    }
    return out;
  }
  // The store's identifier of the item with this UID.
  QString idOf(const QString& uid) const {
    // An unknown UID gives "none" and not an empty string, because a request without a UUID in its
    // payload yields an empty string and would otherwise count as a match.
    const auto items = storeManager_->eventStore().calendarItems(uid);
    return items.isEmpty() ? QString("none") : items.first()->calendarItemIdentifier;
  }
  // Matches on the identifier in the payload and returns the first hit, so it suits items that
  // have one pending alarm.
  std::optional<Request> pendingFor(const QString& uid) const {
    for (const Request& r : center_->pendingRequests()) {
      if (r.content.userInfo.value("UUID").toString() == idOf(uid)) return r;
    }
    return std::nullopt;
  }
  // The request must have a calendar trigger, as the optional date is dereferenced unchecked. The
  // local text stops at the minute, so the trigger's second is added with two digits: 09:15 and 0
  // become 09:15:00.
  QString fireTime(const Request& r) const {
    return storetest::local(*r.trigger.calendarDate()) +
           QString(":%1").arg(r.trigger.second, 2, 10, QChar('0'));
  }
  QStringList itemIds() const {
    QStringList ids;
    for (const auto& item : index_->items()) ids.append(item.uniqueIdentifier);
    return ids;
  }
  // The item identifier is the second dot-separated part: "0.work-3f2a.1766138400.0" yields
  // "work-3f2a". For a repeating event this returns whichever occurrence the index lists first.
  std::optional<search::SearchableItem> itemFor(const QString& uid) const {
    for (const auto& item : index_->items()) {
      if (item.uniqueIdentifier.section('.', 1, 1) == idOf(uid)) return item;
    }
    return std::nullopt;
  }

  // Members are built in this order, so the environment, zone, locale and clock are in place
  // before the bus, defaults and store are set up. Moving a scope further down would let the
  // earlier members start in the machine's own environment.
  testsupport::ScopedXdg xdg_;
  testsupport::ScopedTimeZone zone_{"Europe/Berlin"};
  testsupport::ScopedLocale locale_{"en_US"};
  testsupport::ScopedNow now_{at(kNow)};
  testsupport::PrivateBus bus_;
  // Read from bus_, which therefore has to be declared above it.
  QString busAddress_ = bus_.address();
  const QString connectionName_ = "manager-test-" + QString::number(quintptr(this));
  foundation::UserDefaults& defaults_ = foundation::UserDefaults::suite("notificationmanager-test");
  storetest::TempStore store_;
  // The manager is built from references to the other three objects and comes last, so that member
  // destruction takes it down before the index and the store manager.
  std::unique_ptr<EventStoreManager> storeManager_;
  std::unique_ptr<notifications::UserNotificationCenter> center_;
  std::unique_ptr<search::SearchableIndex> index_;
  std::unique_ptr<NotificationManager> manager_;
};

// Events get kind 0 and their start in seconds, with at least one decimal, so 1766138400 ends in
// ".0" and half a second later in ".5". The start tells apart the occurrences of a repeating
// event, which share one item identifier. Reminders get kind 1 and no start.
TEST(SearchableItemIdentifier, isKindItemAndShortestStartText) {
  calendarstore::Event event;
  event.calendarItemIdentifier = "work-3f2a";
  struct Row {
    double start;
    const char* expected;
  };
  const Row rows[] = {{1766138400, "0.work-3f2a.1766138400.0"},
                      {1766138400.5, "0.work-3f2a.1766138400.5"},
                      {-3600, "0.work-3f2a.-3600.0"}};
  for (const Row& row : rows) {
    event.startDate = row.start;
    EXPECT_EQ(searchableItemIdentifier(event), row.expected);
  }
  calendarstore::Reminder reminder;
  reminder.calendarItemIdentifier = "todo-9";
  EXPECT_EQ(searchableItemIdentifier(reminder), "1.todo-9");
}

// A setting is used as a name only if it matches a sound that can be found. Paths fall back to the
// default sound, even "stereo/complete", which would lead to the existing file if it were joined
// to the theme folder.
TEST(NotificationSound, onlyBundledAndSoundThemeNamesAreNamed) {
  testsupport::ScopedXdg xdg;
  const QString theme = xdg.dataHome() + "/sounds/freedesktop/stereo";
  QDir().mkpath(theme);
  // Opening for writing creates an empty file, and the temporary object closes it at the end of
  // the statement.
  QFile(theme + "/complete.oga").open(QIODevice::WriteOnly);
  for (const char* setting : {"", "DefaultSoundName", "../../../../usr/share/sounds/alert", "/etc/passwd",
                              "nope", "stereo/complete"}) {
    EXPECT_EQ(notificationSound(setting), notifications::Sound::defaultSound()) << setting;
  }
  EXPECT_EQ(notificationSound("complete"), notifications::Sound::named("complete"));
}

TEST_F(NotificationManagerTest, eventAlarmsCarryTheirPayloadTextsAndMinute) {
  putEvent("lunch",
           timed("20261219T100000", "20261219T110000") +
               "\nSUMMARY:Lunch\nLOCATION:Café <b>Rosa</b>\nX-APPLE-TRAVEL-DURATION;VALUE=DURATION:PT30M\n" +
               alarm(":-PT15M"));
  // Ends after midnight, so the body has to give the end's date as well as its time.
  putEvent("late", timed("20261219T230000", "20261220T010000") + "\nSUMMARY:Late\n" + alarm(":PT0S"));
  // The absolute trigger is in UTC, and Berlin is one hour ahead in December: 08:00Z fires at
  // 09:00.
  putEvent("allday", "DTSTART;VALUE=DATE:20261221\nDTEND;VALUE=DATE:20261222\nSUMMARY:Trip\n" +
                         alarm(";VALUE=DATE-TIME:20261220T080000Z"));
  putEvent("today", "DTSTART;VALUE=DATE:20261219\nDTEND;VALUE=DATE:20261220\nSUMMARY:Holiday\n" +
                        alarm(";VALUE=DATE-TIME:20261219T090000Z"));
  // DTEND of an all-day event is exclusive: the 25th as the end means that the 24th is the last
  // day shown.
  putEvent("three", "DTSTART;VALUE=DATE:20261222\nDTEND;VALUE=DATE:20261225\nSUMMARY:Fair\n" +
                        alarm(";VALUE=DATE-TIME:20261221T090000Z"));
  // Ten minutes before 12:00:30 is 11:50:30, yet the request is expected at 11:50:00, as the
  // seconds are dropped.
  putEvent("seconds", timed("20261219T120030", "20261219T130000") + "\nSUMMARY:Odd\n" + alarm(":-PT10M"));
  rebuild();

  struct Row {
    const char* uid;
    const char* fires;
    const char* body;
  };
  const Row rows[] = {
      // 15 minutes before, then 30 minutes of travel before that.
      {"lunch", "2026-12-19T09:15:00", "Café <b>Rosa</b>\n10:00 AM - 11:00 AM (30 minutes travel time)"},
      {"late", "2026-12-19T23:00:00", "11:00 PM - Dec 20, 2026, 1:00 AM"},
      {"allday", "2026-12-20T09:00:00", "December 21, 2026"},
      {"today", "2026-12-19T10:00:00", "Today"},
      {"three", "2026-12-21T10:00:00", "December 22, 2026 - December 24, 2026"},
      {"seconds", "2026-12-19T11:50:00", "12:00 PM - 1:00 PM"},
  };
  // Comparing the count first makes sure that no request exists beyond the one expected for each
  // event.
  ASSERT_EQ(pending("event").size(), std::size(rows));
  for (const Row& row : rows) {
    const auto request = pendingFor(row.uid);
    ASSERT_TRUE(request) << row.uid;
    EXPECT_EQ(fireTime(*request), row.fires) << row.uid;
    EXPECT_EQ(request->content.body, row.body) << row.uid;
    EXPECT_FALSE(request->trigger.timeZone.isValid()) << row.uid;
  }
  const Request lunch = *pendingFor("lunch");
  EXPECT_EQ(lunch.content.title, "Lunch");
  EXPECT_EQ(lunch.content.sound, notifications::Sound::defaultSound());
  const QVariantMap info = lunch.content.userInfo;
  EXPECT_EQ(info.value("type"), QVariant(qint64(0)));
  // The payload holds the start of the event, 10:00, and not the 09:15 at which the alarm fires.
  EXPECT_EQ(info.value("start"), QVariant(at("2026-12-19T10:00")));
  EXPECT_FALSE(info.contains("snooze"));
  // Two categories are registered although the store holds events only.
  EXPECT_EQ(center_->notificationCategories().size(), 2);
}

TEST_F(NotificationManagerTest, searchItemsCoverTheUnfinishedEventsOfTheMonth) {
  // Began at 07:00 and still runs at 08:00, so it stays searchable, while its alarm at the start
  // has passed.
  putEvent("morning", timed("20261219T070000", "20261219T200000") + "\nSUMMARY:Workshop\n" + alarm(":PT0S"));
  putEvent("done", timed("20261219T060000", "20261219T070000") + "\nSUMMARY:Early run\n" + alarm(":PT0S"));
  // The alarm at 12:00 lies ahead, so only the cancelled status can keep it from being scheduled.
  putEvent("off", timed("20261219T120000", "20261219T130000") + "\nSUMMARY:Cancelled\nSTATUS:CANCELLED\n" +
                      alarm(":PT0S"));
  putEvent("weekly", timed("20261218T090000", "20261218T093000") + "\nSUMMARY:Standup\nRRULE:FREQ=WEEKLY\n" +
                         "LOCATION:Room 4\nX-APPLE-STRUCTURED-LOCATION;X-TITLE=Room 4:geo:52.5,13.4");
  // An event belongs to the window by its start: this one begins on 18 January and counts although
  // it ends on the 25th, while the one that begins on 20 January does not.
  putEvent("long", timed("20270118T090000", "20270125T090000") + "\nSUMMARY:Inside the window");
  putEvent("later", timed("20270120T090000", "20270120T100000") + "\nSUMMARY:After the window");
  rebuild();

  EXPECT_TRUE(pending("event").isEmpty()) << "the one alarm left has passed";
  QStringList weekly;
  for (const QString& id : itemIds()) {
    if (id.section('.', 1, 1) == idOf("weekly")) weekly.append(id);
  }
  EXPECT_EQ(weekly.size(), 4);  // 25 Dec to 15 Jan; the occurrence of 18 Dec has ended
  for (const QString& id : weekly) {
    EXPECT_TRUE(id.startsWith("0.")) << id.toStdString();
    // Dropping the last two dot-separated parts removes the start and its decimals. What remains,
    // "0." and the item identifier, must be equal for all occurrences.
    EXPECT_EQ(id.section('.', 0, -3), weekly.first().section('.', 0, -3));
  }
  EXPECT_TRUE(itemFor("morning"));
  EXPECT_TRUE(itemFor("long"));
  EXPECT_FALSE(itemFor("done"));
  EXPECT_FALSE(itemFor("off"));
  EXPECT_FALSE(itemFor("later"));

  const search::SearchableItem standup = *itemFor("weekly");
  EXPECT_EQ(standup.attributeSet.contentType, search::kContentTypeCalendarEvent);
  EXPECT_EQ(standup.attributeSet.keywords, QStringList({"qnby", "QNBY"}));
  EXPECT_EQ(standup.attributeSet.namedLocation, "Room 4");
  EXPECT_EQ(standup.attributeSet.latitude, 52.5);
  EXPECT_TRUE(standup.attributeSet.supportsNavigation);
  // Each occurrence expires from the search at its own end.
  EXPECT_EQ(standup.expirationDate, standup.attributeSet.endDate);
  EXPECT_EQ(standup.attributeSet.allDay, false);
}

TEST_F(NotificationManagerTest, theThirtyNearestUpcomingEventAlarmsAreKept) {
  // In start order the first ten alarms have passed; they must not use up the thirty.
  for (int i = 0; i < 45; ++i) {
    // Starts lie half an hour apart from 08:30, written as Berlin wall time to suit the TZID in
    // the event.
    const QByteArray start = QDateTime::fromSecsSinceEpoch(qint64(at("2026-12-19T08:30")) + i * 1800)
                                 .toTimeZone(QTimeZone("Europe/Berlin"))
                                 .toString("yyyyMMddTHHmmss")
                                 .toLatin1();
    // 06:00Z is 07:00 in Berlin, an hour before the clock of the test.
    const QByteArray trigger = i < 10 ? ";VALUE=DATE-TIME:20261219T060000Z" : ":-PT5M";
    putEvent("e" + QByteArray::number(i), "DTSTART;TZID=Europe/Berlin:" + start +
                                              "\nDURATION:PT20M\nSUMMARY:E" + QByteArray::number(i) + "\n" +
                                              alarm(trigger));
  }
  rebuild();
  ASSERT_EQ(pending("event").size(), NotificationManager::kMaximumEventAlarms);
  // Events 10 to 39 make up the thirty. Number 10 starts at 13:30 and fires at 13:25; number 40 is
  // the first one over the limit.
  for (int i = 10; i < 45; ++i) EXPECT_EQ(pendingFor("e" + QString::number(i)).has_value(), i < 40) << i;
}

TEST_F(NotificationManagerTest, reminderAlarmsAreTheTwentyEarliestUpcoming) {
  for (int i = 0; i < 30; ++i) {
    // Hours 6 and 7 have passed; the rest lie ahead, in reverse file order.
    const int hour = i < 2 ? 6 + i : 40 - i;
    putTodo("t" + QByteArray::number(i),
            QString("DTSTART:%1\nSUMMARY:T%2")
                .arg(QDateTime(QDate(2026, 12, 19), QTime(0, 0), QTimeZone("UTC"))
                         .addSecs(hour * 3600 - 3600)
                         .toString("yyyyMMdd'T'HHmmss'Z'"))
                .arg(i)
                .toLatin1());
  }
  rebuild();
  const QList<Request> reminders = pending("reminder");
  ASSERT_EQ(reminders.size(), NotificationManager::kMaximumReminderNotifications);
  QList<QString> fires;
  for (const Request& r : reminders) fires.append(fireTime(r));
  // The fire times are ISO texts, so sorting them as strings puts them in order of time.
  std::sort(fires.begin(), fires.end());
  EXPECT_EQ(fires.first(), "2026-12-19T11:00:00");
  EXPECT_EQ(fires.last(), "2026-12-20T06:00:00");
  // The limit applies to notifications only; every unfinished reminder is searchable, including
  // the two whose start has passed.
  EXPECT_EQ(index_->items().size(), 30);
}

TEST_F(NotificationManagerTest, theDesktopsSearchFindsTheEarlierItemsUntilARebuildReplacesThemAtOnce) {
  putEvent("lunch", timed("20261219T120000", "20261219T130000") + "\nSUMMARY:Lunch");
  putTodo("milk", "SUMMARY:Milk");
  rebuild();
  ASSERT_EQ(index_->items().size(), 2);

  // The desktop's search reads the same file, as another reader would, all through the next one.
  search::SearchableIndex reader(xdg_.dataHome() + "/index.json");
  putEvent("dinner", timed("20261219T190000", "20261219T210000") + "\nSUMMARY:Dinner");
  // Starts at the two items of the first rebuild and keeps the lowest count seen at each poll of
  // the wait. An index that was emptied before being filled again could show up here as 0 or 1.
  qsizetype fewest = reader.items().size();
  rebuild([&] { fewest = std::min(fewest, reader.items().size()); });
  EXPECT_EQ(fewest, 2) << "never an empty or half-written index";
  EXPECT_EQ(reader.items().size(), 3);
  EXPECT_EQ(reader.query("dinner").size(), 1);
}

TEST_F(NotificationManagerTest, reminderTextsItemsAndKinds) {
  // A due date without a start schedules nothing, but the reminder can still be searched for and
  // has no expiration.
  putTodo("dueonly", "DUE;TZID=Europe/Berlin:20261220T100000\nSUMMARY:Taxes");
  // Without a VALARM the start itself is the fire time. Priority 1 puts "!!! " before the title.
  putTodo("start", "DTSTART;TZID=Europe/Berlin:20261219T093000\nSUMMARY:Call Ana\nPRIORITY:1");
  // Unlike an event's DTEND, the due day is inclusive, so the body ends on the 21st.
  putTodo("allday", "DTSTART;VALUE=DATE:20261219\nDUE;VALUE=DATE:20261221\nSUMMARY:Pack\n" +
                        alarm(";VALUE=DATE-TIME:20261219T170000Z"));
  // The alarm fires at 09:00, a quarter of an hour before the start, and the body begins with that
  // fire time and not with 9:15.
  putTodo("workday",
          "DTSTART;TZID=Europe/Berlin:20261219T091500\nDUE;TZID=Europe/Berlin:20261219T170000\n"
          "SUMMARY:Report\n" +
              alarm(":-PT15M"));
  // The place comes from the alarm and not from the reminder: its title heads the body, and its
  // coordinates go to the search item.
  putTodo("place",
          "DTSTART;TZID=Europe/Berlin:20261219T180000\nSUMMARY:Buy milk\n"
          "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:x\nTRIGGER;VALUE=DATE-TIME:20261219T170000Z\n"
          "X-APPLE-PROXIMITY:ARRIVE\nX-APPLE-STRUCTURED-LOCATION;X-TITLE=Market:geo:52.1,13.2\nEND:VALARM");
  putTodo("finished",
          "DTSTART;TZID=Europe/Berlin:20261219T120000\nSUMMARY:Old\nSTATUS:COMPLETED\n"
          "COMPLETED:20261218T120000Z");
  rebuild();

  EXPECT_FALSE(pendingFor("dueonly"));
  const auto taxes = itemFor("dueonly");
  ASSERT_TRUE(taxes);
  EXPECT_FALSE(taxes->attributeSet.startDate);
  EXPECT_EQ(taxes->attributeSet.dueDate, at("2026-12-20T10:00"));
  EXPECT_FALSE(taxes->expirationDate);
  EXPECT_EQ(taxes->attributeSet.contentType, search::kContentTypeToDoItem);

  struct Row {
    const char* uid;
    const char* fires;
    const char* title;
    const char* body;
  };
  const Row rows[] = {
      {"start", "2026-12-19T09:30:00", "!!! Call Ana", "9:30 AM"},
      {"allday", "2026-12-19T18:00:00", "Pack", "Today - December 21, 2026"},
      {"workday", "2026-12-19T09:00:00", "Report", "9:00 AM - 5:00 PM"},
      {"place", "2026-12-19T18:00:00", "Buy milk", "Market\n6:00 PM"},
  };
  ASSERT_EQ(pending("reminder").size(), std::size(rows));
  for (const Row& row : rows) {
    const auto request = pendingFor(row.uid);
    ASSERT_TRUE(request) << row.uid;
    EXPECT_EQ(fireTime(*request), row.fires) << row.uid;
    EXPECT_EQ(request->content.title, row.title) << row.uid;
    EXPECT_EQ(request->content.body, row.body) << row.uid;
    EXPECT_EQ(request->content.userInfo.value("type"), QVariant(qint64(1))) << row.uid;
    EXPECT_FALSE(request->content.userInfo.contains("start")) << row.uid;
  }
  const auto market = itemFor("place");
  EXPECT_EQ(market->attributeSet.namedLocation, "Market");
  EXPECT_EQ(market->attributeSet.longitude, 13.2);
  EXPECT_TRUE(market->attributeSet.supportsNavigation);
  EXPECT_FALSE(itemFor("finished"));
  // Six reminders were stored, and the completed one is left out.
  EXPECT_EQ(index_->items().size(), 5);
}

TEST_F(NotificationManagerTest, theNotificationsSettingChoosesWhatIsScheduled) {
  putEvent("meet", timed("20261219T100000", "20261219T110000") + "\nSUMMARY:Meet\n" + alarm(":-PT15M"));
  putTodo("todo", "DTSTART;TZID=Europe/Berlin:20261219T093000\nSUMMARY:Call");
  struct Row {
    qint64 setting;
    int events, reminders;
  };
  // 2 schedules both kinds, 3 events only, 4 reminders only; 0 and the unknown 7 schedule nothing.
  // All rows share one manager, so a row with fewer requests also proves that those of the row
  // before were withdrawn.
  for (const Row& row : {Row{2, 1, 1}, Row{3, 1, 0}, Row{4, 0, 1}, Row{0, 0, 0}, Row{7, 0, 0}}) {
    defaults_.set(row.setting, "notifications");
    rebuild();
    EXPECT_EQ(pending("event").size(), row.events) << row.setting;
    EXPECT_EQ(pending("reminder").size(), row.reminders) << row.setting;
    EXPECT_EQ(index_->items().size(), 2) << row.setting;  // search items whatever the setting
  }
}

TEST_F(NotificationManagerTest, withoutANotificationServiceOnlySearchItemsAreWritten) {
  // Must come before the first rebuild, which opens the connection. No socket exists at this path,
  // so the center has no service to talk to.
  busAddress_ = "unix:path=" + xdg_.runtimeDir() + "/no-bus-here";
  putEvent("meet", timed("20261219T100000", "20261219T110000") + "\nSUMMARY:Meet\n" + alarm(":-PT15M"));
  putTodo("todo", "DTSTART;TZID=Europe/Berlin:20261219T093000\nSUMMARY:Call");
  // Needed before a request can be added by hand, since this call creates center_.
  rebuild();
  Request old;
  old.identifier = "from-the-last-rebuild";
  old.trigger = notifications::Trigger::timeInterval(900);
  center_->add(old);
  rebuild();
  // The request added by hand goes too: old requests are cleared even when no new ones can be
  // scheduled.
  EXPECT_TRUE(center_->pendingRequests().isEmpty());
  EXPECT_EQ(index_->items().size(), 2);
}

TEST_F(NotificationManagerTest, snoozedCopiesStayOnlyWhileTheirItemLives) {
  putEvent("meet", timed("20261219T100000", "20261219T110000") + "\nSUMMARY:Meet");
  putEvent("gone", timed("20261219T100000", "20261219T110000") + "\nSUMMARY:Gone");
  putTodo("open", "SUMMARY:Open");
  putTodo("done", "SUMMARY:Done");
  rebuild();
  // Builds what a snooze leaves behind: a request with the item's identifier and a "snooze" mark
  // in its payload. The identifier is looked up at once, so this has to run while the item's file
  // still exists.
  auto snoozed = [this](const char* uid, qint64 type) {
    Request r;
    r.identifier = QString("snoozed-") + uid;
    r.content.categoryIdentifier = type == 0 ? "event" : "reminder";
    r.content.userInfo = {{"type", type}, {"UUID", idOf(uid)}, {"snooze", true}};
    r.trigger = notifications::Trigger::timeInterval(900);
    center_->add(r);
  };
  snoozed("meet", 0);
  snoozed("gone", 0);
  snoozed("open", 1);
  snoozed("done", 1);
  // Has no snooze mark and must vanish, as any leftover of an earlier rebuild does.
  Request plain;
  plain.identifier = "from-the-last-rebuild";
  plain.trigger = notifications::Trigger::timeInterval(900);
  center_->add(plain);

  // One item loses its file, the other stays but is marked as completed. Both count as no longer
  // alive.
  QFile::remove(store_.calendarFolder() + "/gone.ics");
  const QString done = store_.calendarFolder("acct", "todo") + "/done.ics";
  storetest::writeFile(done, ics(todo("done", "SUMMARY:Done\nSTATUS:COMPLETED\nCOMPLETED:20261219T065000Z")));
  rebuild();
  QStringList left;
  for (const Request& r : center_->pendingRequests()) left.append(r.identifier);
  left.sort();
  // None of the four items has an alarm or a reminder start of its own, so the list can hold
  // nothing but snoozed copies.
  EXPECT_EQ(left, QStringList({"snoozed-meet", "snoozed-open"}));
}

TEST_F(NotificationManagerTest, aCalendarTheSetHidesIsLeftOut) {
  store_.put("a.ics", ics(event("a", timed("20261219T100000", "20261219T110000") + "\nSUMMARY:Shown")),
             "acct", "home");
  store_.put("b.ics", ics(event("b", timed("20261219T100000", "20261219T110000") + "\nSUMMARY:Hidden")),
             "acct", "work");
  rebuild();
  ASSERT_EQ(index_->items().size(), 2);
  // A null set applies no filter and returns both calendars, whose identifiers the set below
  // needs.
  const auto calendars = manager_->calendars(calendarstore::EntityType::Event, false, nullptr);
  ASSERT_TRUE(calendars);
  CalendarSet set;
  for (const auto& calendar : *calendars) {
    if (calendar->title == "work")
      set.setShows(calendar->calendarIdentifier, CalendarSet::kEventsVisible, false);
  }
  const auto shown = manager_->calendars(calendarstore::EntityType::Event, false, &set);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->size(), 1);
  EXPECT_EQ(shown->first()->title, "home");
  // Asking for reminder calendars with this set gives no list at all, so callers have to test the
  // result before using it.
  EXPECT_FALSE(manager_->calendars(calendarstore::EntityType::Reminder, false, &set));
}

}  // namespace
