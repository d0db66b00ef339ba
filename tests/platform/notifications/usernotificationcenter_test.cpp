#include "platform/notifications/usernotificationcenter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <functional>

#include "platform/foundation/dispatch.h"
#include "tests/platform/notifications/helpers.h"
#include "tests/platform/notifications/notificationserverstandin.h"
#include "tests/support/environment.h"
#include "tests/support/privatebus.h"

using namespace notifications;
using testsupport::NotificationServerStandIn;
using testsupport::RecordingDelegate;
using testsupport::waitUntil;

namespace {

// Lets queued bus traffic and posted work settle for a while, for checks that something did not happen.
void settle(int milliseconds = 300) {
  // The predicate never holds, so the wait lasts its whole time. A message that comes later than
  // that goes unnoticed, so a shorter time weakens the checks that rely on it.
  waitUntil([] { return false; }, milliseconds);
}

// With "body-markup" the center has to escape the body, and with "actions" it may send buttons.
// The plain-server test leaves both out to see the opposite.
const QStringList kFullServer{"actions", "body", "body-markup", "sound"};

// A file that cannot be opened reads as empty, so a polling caller takes a state file that is not
// written yet as one that does not hold the text so far.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // Truncating matters when a shorter text replaces a longer one: leftover bytes at the end would
  // spoil the JSON.
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

// Builds a request that fires at `at`, told as local calendar fields without a zone. Fractions of
// a second are lost on the way, so a test that compares nextFireDate() with `at` must pass a whole
// second. An `at` in the past makes the request due at once.
Request eventRequest(const QString& identifier, foundation::Date at) {
  const QDateTime local = foundation::toDateTime(at);
  Request request;
  request.identifier = identifier;
  // Markup and an ampersand stand in the title as well as tags in the body, because the two are
  // treated differently: the summary is sent as it is, the body is escaped for a server that reads
  // markup.
  request.content.title = "Lunch <b>with</b> Ana & Bo";
  request.content.body = "Café <i>Rosa</i>\n12:00 - 13:00";
  request.content.categoryIdentifier = "event";
  request.content.sound = Sound::defaultSound();
  // An integer, a string and a double with no fraction: after a trip through JSON, which has one
  // kind of number, the integer and the double must still come back as different types.
  request.content.userInfo = {{"type", qint64(0)}, {"UUID", "cal1-abc"}, {"start", 1766138400.0}};
  request.trigger = Trigger::calendar(local.date().year(), local.date().month(), local.date().day(),
                                      local.time().hour(), local.time().minute(), local.time().second());
  return request;
}

QList<Category> eventCategories() {
  // The category's "event" is what eventRequest() names as its categoryIdentifier; without that
  // match the buttons would not be found. Each pair is an action's key, which comes back in a
  // response, and the label shown for it.
  return {{"event", {{"Snooze5", "Snooze 5 Minutes"}, {"Snooze10", "Snooze 10 Minutes"}}}};
}

class NotificationCenterTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the bodies can count on a bus
  // with an address.
  void SetUp() override { ASSERT_FALSE(bus_.address().isEmpty()) << "dbus-daemon did not start"; }
  void TearDown() override {
    // The center ends first, while its server is still on the bus. It also has to end before the
    // members are destroyed, since delegate_ is declared last, would go first, and the center
    // holds a pointer to it.
    center_.reset();
    server_.reset();
  }

  QDBusConnection connect(const QString& name) {
    // Qt keeps its bus connections by name for the whole process, so the fixture's address is
    // added to the name. Within one fixture the same name gives the same string again, so a run
    // that must be a different peer needs a name of its own.
    return bus_.connect(name + QString::number(quintptr(this)));
  }
  void startServer(const QStringList& capabilities) {
    server_ = std::make_unique<NotificationServerStandIn>(bus_.address(), capabilities);
    // A failed assertion here returns from this helper only; the calling test goes on.
    ASSERT_TRUE(server_->isRegistered());
  }
  UserNotificationCenter& startCenter() {
    // As with the server, the new center is built before an old one is dropped, so a test that
    // plays a restart resets center_ first; otherwise two centers would share one state file. The
    // returned reference lasts until that reset.
    center_ = std::make_unique<UserNotificationCenter>(connect("center"), stateFile());
    center_->setDelegate(&delegate_);
    return *center_;
  }
  QString stateFile() const { return xdg_.dataHome() + "/quenby/notifications.json"; }
  // Delivers one request now and waits until the server has it.
  NotificationServerStandIn::Notify deliverOne(const Request& request) {
    // The count taken before add() is also the index of the record to come: with two notifications
    // sent so far, `before` is 2 and value(2) is the third. If the wait times out, value() gives
    // an empty record rather than reading past the end.
    const auto before = server_->notifies().size();
    center_->add(request);
    EXPECT_TRUE(waitUntil([&] { return server_->notifies().size() > before; }));
    // This shows only that some notification is listed as delivered. After earlier deliveries it
    // holds at once, so tests that need an exact number wait for it themselves.
    EXPECT_TRUE(waitUntil([&] { return !center_->deliveredNotifications().isEmpty(); }));
    return server_->notifies().value(before);
  }

  // Declared first and so destroyed last: the data home and the bus outlive the server and the
  // center that use them.
  testsupport::ScopedXdg xdg_;
  testsupport::PrivateBus bus_;
  std::unique_ptr<NotificationServerStandIn> server_;
  std::unique_ptr<UserNotificationCenter> center_;
  RecordingDelegate delegate_;
};

TEST_F(NotificationCenterTest, deliversAtItsMomentWithActionKeysAndAnEscapedBodyUnderAPlainSummary) {
  startServer(kFullServer);
  auto& center = startCenter();
  center.setNotificationCategories(eventCategories());
  // A whole second, because the calendar trigger carries no fraction, and between one and two
  // seconds ahead: at 100.3 this gives 102. That leaves time to check that nothing is sent early,
  // and the wait of four seconds below covers it.
  const foundation::Date at = std::ceil(foundation::now()) + 1;
  center.add(eventRequest("r1", at));
  // Work that add() posted to the main queue runs here, so the empty list two lines down means
  // that the center held the request back, not that it had not looked at it yet.
  foundation::dispatch::runMainUntilIdle();
  EXPECT_EQ(center.nextFireDate(), at);
  EXPECT_TRUE(server_->notifies().isEmpty());

  ASSERT_TRUE(waitUntil([&] { return !server_->notifies().isEmpty(); }, 4000));
  EXPECT_GE(foundation::now(), at) << "fired before its moment";
  const auto shown = server_->notifies().first();
  EXPECT_EQ(shown.appName, "Quenby");
  // Zero asks the server for a new notification instead of replacing one that is shown.
  EXPECT_EQ(shown.replacesId, 0u);
  EXPECT_EQ(shown.summary, "Lunch <b>with</b> Ana & Bo");
  EXPECT_EQ(shown.body, "Café &lt;i&gt;Rosa&lt;/i&gt;\n12:00 - 13:00");
  // The protocol takes actions as one flat list of key and label in turn. The "default" pair, for
  // a click on the notification itself, comes before the category's own.
  EXPECT_EQ(shown.actions,
            QStringList({"default", "Open", "Snooze5", "Snooze 5 Minutes", "Snooze10", "Snooze 10 Minutes"}));
  EXPECT_EQ(shown.hints.value("sound-name").toString(), "message-new-instant");
  EXPECT_EQ(shown.hints.value("desktop-entry").toString(), "quenby");
  // Minus one leaves the time on screen to the server.
  EXPECT_EQ(shown.timeout, -1);

  // The server's record and the center's own list change on different sides of the bus, so the
  // second may trail the first and needs its own wait.
  ASSERT_TRUE(waitUntil([&] { return center.deliveredNotifications().size() == 1; }));
  EXPECT_TRUE(center.pendingRequests().isEmpty());
  EXPECT_EQ(center.deliveredNotifications().first().request.identifier, "r1");
  EXPECT_FALSE(center.nextFireDate().has_value());
}

TEST_F(NotificationCenterTest, serverWithoutActionsOrMarkupGetsAPlainNotification) {
  // No "actions" means that no keys are sent even though the category has them, and no
  // "body-markup" means that the body goes out unescaped: such a server would show "&lt;"
  // literally.
  startServer({"body"});
  auto& center = startCenter();
  center.setNotificationCategories(eventCategories());
  Request request = eventRequest("r1", foundation::now() - 1);
  // The protocol has no field for a subtitle, so it is expected as the first line of the body.
  request.content.subtitle = "Room 4";
  const auto shown = deliverOne(request);
  EXPECT_TRUE(shown.actions.isEmpty());
  EXPECT_EQ(shown.summary, "Lunch <b>with</b> Ana & Bo");
  EXPECT_EQ(shown.body, "Room 4\nCafé <i>Rosa</i>\n12:00 - 13:00");
}

TEST_F(NotificationCenterTest, soundsAreThePlayersOrTheServersDefault) {
  startServer(kFullServer);
  auto& center = startCenter();
  QStringList played;
  // The player answers whether it played the name. True for "Chime" makes the center tell the
  // server to stay silent; false for "Missing" leaves the sound to the server.
  center.setSoundPlayer([&played](const QString& name) {
    played.append(name);
    return name == "Chime";
  });
  struct Row {
    std::optional<Sound> sound;
    const char* hint;  // the sound hint the server gets
  };
  // One row for each way a sound can go: played by the program, named but not played by it, the
  // default, and none. A null hint stands for a notification that mentions sound in neither way.
  const Row rows[] = {{Sound::named("Chime"), "suppress-sound"},
                      {Sound::named("Missing"), "sound-name"},
                      {Sound::defaultSound(), "sound-name"},
                      {std::nullopt, nullptr}};
  int n = 0;
  for (const Row& row : rows) {
    // The running number gives each request its own identifier, "1" to "4", so none takes the
    // place of an earlier one.
    Request request = eventRequest(QString::number(++n), foundation::now() - 1);
    request.content.sound = row.sound;
    const auto shown = deliverOne(request);
    const bool hasSoundHint = shown.hints.contains("sound-name") || shown.hints.contains("suppress-sound");
    EXPECT_EQ(hasSoundHint, row.hint != nullptr) << n;
    if (row.hint) {
      EXPECT_TRUE(shown.hints.contains(row.hint)) << n;
    }
    // A name the program does not play is the theme's, for the server to play.
    if (row.sound && row.sound->kind == Sound::Kind::Named && row.sound->name == "Missing")
      EXPECT_EQ(shown.hints.value("sound-name").toString(), "Missing");
  }
  // The player is asked about named sounds only: the default sound and the missing one never reach
  // it.
  EXPECT_EQ(played, QStringList({"Chime", "Missing"}));
}

TEST_F(NotificationCenterTest, actionsAreBelievedOnlyFromTheServerForItsOwnIds) {
  startServer(kFullServer);
  auto& center = startCenter();
  center.setNotificationCategories(eventCategories());
  const uint id = deliverOne(eventRequest("r1", foundation::now() - 1)).id;

  // A second peer sends signals with the right id and a key the category really has, so the sender
  // is the one thing that tells them from the server's. If they were believed, the delegate would
  // get a response and the delivered notification would vanish.
  QDBusConnection forger = connect("forger");
  NotificationServerStandIn::emitFrom(forger, "ActionInvoked", {id, QString("Snooze5")});
  NotificationServerStandIn::emitFrom(forger, "NotificationClosed", {id, 2u});
  server_->invokeAction(id + 7, "Snooze5");  // an id the server never gave us
  server_->invokeAction(id, "rm -rf");       // a key that no action of the category has
  settle();
  EXPECT_TRUE(delegate_.responses.isEmpty());
  EXPECT_EQ(center.deliveredNotifications().size(), 1);

  // Two actions on one notification give two responses, so an action by itself does not make the
  // center forget the notification.
  server_->invokeAction(id, "Snooze10");
  server_->invokeAction(id, "default");
  ASSERT_TRUE(waitUntil([&] { return delegate_.responses.size() == 2; }));
  EXPECT_EQ(delegate_.responses[0].actionIdentifier, "Snooze10");
  // The key "default" on the bus is translated to the center's own identifier for the default
  // action.
  EXPECT_EQ(delegate_.responses[1].actionIdentifier, Response::defaultActionIdentifier);
  const Request& answered = delegate_.responses[0].notification.request;
  EXPECT_EQ(answered.identifier, "r1");
  // The response carries the request as it was added, with the integer still an integer.
  EXPECT_EQ(answered.content.userInfo.value("type").typeId(), QMetaType::LongLong);
  EXPECT_EQ(answered.content.userInfo.value("UUID").toString(), "cal1-abc");
}

TEST_F(NotificationCenterTest, closingOnEitherSideForgetsTheDeliveredNotification) {
  startServer(kFullServer);
  auto& center = startCenter();
  // "dismissable" has no buttons but asks to hear of a dismissal. That option alone makes the
  // difference between the first and the third notification, which are closed by the server in the
  // same way.
  center.setNotificationCategories(
      {{"event", {{"Snooze5", "Snooze 5 Minutes"}}}, {"dismissable", {}, Category::CustomDismissAction}});
  const uint first = deliverOne(eventRequest("r1", foundation::now() - 1)).id;
  const uint second = deliverOne(eventRequest("r2", foundation::now() - 1)).id;
  Request third = eventRequest("r3", foundation::now() - 1);
  third.content.categoryIdentifier = "dismissable";
  const uint thirdId = deliverOne(third).id;
  ASSERT_TRUE(waitUntil([&] { return center.deliveredNotifications().size() == 3; }));

  server_->close(first, 2);  // the user closed it; the category asks for no dismiss action
  ASSERT_TRUE(waitUntil([&] { return center.deliveredNotifications().size() == 2; }));
  center.removeDeliveredNotifications({"r2"});
  // closed() lists what the center asked the server to close. The first notification, closed from
  // the server's side, is therefore not in it, and the list holds the second id alone.
  ASSERT_TRUE(waitUntil([&] { return server_->closed() == QList<uint>{second}; }));
  EXPECT_EQ(center.deliveredNotifications().size(), 1);
  EXPECT_TRUE(delegate_.responses.isEmpty());

  // The same close with reason 2 as for the first one, but here the category's option turns it
  // into a dismiss response, and the notification is forgotten as well.
  server_->close(thirdId, 2);
  ASSERT_TRUE(waitUntil([&] { return delegate_.responses.size() == 1; }));
  EXPECT_EQ(delegate_.responses[0].actionIdentifier, Response::dismissActionIdentifier);
  EXPECT_TRUE(center.deliveredNotifications().isEmpty());
}

TEST_F(NotificationCenterTest, aServerThatLeavesTakesItsNotificationsAndItsIds) {
  startServer(kFullServer);
  auto& center = startCenter();
  center.setNotificationCategories(eventCategories());
  const uint id = deliverOne(eventRequest("r1", foundation::now() - 1)).id;
  server_.reset();
  ASSERT_TRUE(waitUntil([&] { return center.deliveredNotifications().isEmpty(); }));
  startServer(kFullServer);  // a new server that happens to hand out the same numbers
  server_->invokeAction(id, "Snooze5");
  settle();
  EXPECT_TRUE(delegate_.responses.isEmpty());
}

TEST_F(NotificationCenterTest, aRestartShowsAgainWhatTheServerStillShowsSoThatItAnswersTheNewRun) {
  // A server may answer an error or success when asked to close an id it no longer shows.
  for (const bool lenient : {false, true}) {
    SCOPED_TRACE(lenient ? "server answers success for unknown ids" : "server answers an error");
    // The second round must not see the first one's records, so both the file and the server start
    // afresh.
    QFile::remove(stateFile());
    server_.reset();
    startServer(kFullServer);
    server_->setAnswersSuccessForUnknownIds(lenient);
    uint kept = 0;
    {
      auto& center = startCenter();
      center.setNotificationCategories(eventCategories());
      kept = deliverOne(eventRequest("kept", foundation::now() - 1)).id;
      const uint gone = deliverOne(eventRequest("gone", foundation::now() - 1)).id;
      ASSERT_TRUE(waitUntil([&] { return center.deliveredNotifications().size() == 2; }));
      // Ends the first run before the close below, so that "gone" stays in the state file as
      // delivered although the server no longer shows it.
      center_.reset();
      // Closed on screen while no run of the program heard of it.
      server_->close(gone, 2);
    }
    const auto before = server_->notifies().size();
    // The next run is another peer of the bus.
    UserNotificationCenter center(connect("next-run"), stateFile());
    RecordingDelegate delegate;
    center.setDelegate(&delegate);
    ASSERT_TRUE(waitUntil([&] { return center.deliveredNotifications().size() == 1; }));
    // One notification is back already; the extra time lets a wrong second one arrive before the
    // count is checked.
    settle();
    ASSERT_EQ(server_->notifies().size(), before + 1) << "only what the server still shows comes again";
    const auto again = server_->notifies().last();
    EXPECT_EQ(again.summary, eventRequest("kept", 0).content.title);
    EXPECT_TRUE(again.actions.contains("Snooze5"));
    EXPECT_TRUE(again.hints.value("suppress-sound").toBool()) << "no second sound";
    // The new run can get answers only for a notification it sent itself, so the old one is closed
    // and shown again. With one id left open, the user does not see it twice.
    EXPECT_EQ(server_->open(), QList<uint>{again.id}) << "the earlier one was closed";
    EXPECT_EQ(center.deliveredNotifications().first().request.identifier, "kept");
    // The new id must reach the state file too, or the restart after this one would ask the server
    // about an id that is closed.
    EXPECT_TRUE(waitUntil(
        [&] { return readAll(stateFile()).contains("\"serverId\":" + QByteArray::number(again.id)); }));

    server_->invokeAction(again.id, "Snooze5");
    ASSERT_TRUE(waitUntil([&] { return delegate.responses.size() == 1; }));
    EXPECT_EQ(delegate.responses[0].actionIdentifier, "Snooze5");
    EXPECT_EQ(delegate.responses[0].notification.request.identifier, "kept");
    // The action above was answered under the new id, which differs from the one the first run was
    // given.
    EXPECT_NE(again.id, kept);
  }
}

TEST_F(NotificationCenterTest, aRestartAsksNothingOfAServerInstanceThatDidNotGiveTheId) {
  startServer(kFullServer);
  {
    startCenter();
    deliverOne(eventRequest("same", foundation::now() - 1));
    deliverOne(eventRequest("other bus", foundation::now() - 1));
    deliverOne(eventRequest("no bus", foundation::now() - 1));
    deliverOne(eventRequest("other server", foundation::now() - 1));
    // "other server" is delivered last, so once its name is in the file the three before it are
    // there as well, and the center can be ended.
    ASSERT_TRUE(waitUntil([&] { return readAll(stateFile()).contains("other server"); }));
    center_.reset();
  }
  // The ids of a fresh bus after a new login, where unique names repeat; a record of a
  // version that kept no bus; a server that is gone.
  QJsonObject root = QJsonDocument::fromJson(readAll(stateFile())).object();
  // The entries lie in the order of delivery. Index 0, "same", is left as it was, and 1 to 3 are
  // each changed in one way that should keep the new run from trusting the id.
  QJsonArray delivered = root.value("delivered").toArray();
  ASSERT_EQ(delivered.size(), 4);
  QJsonObject entry = delivered[1].toObject();
  entry.insert("bus", QString(32, u'0'));
  delivered[1] = entry;
  entry = delivered[2].toObject();
  entry.remove("bus");
  delivered[2] = entry;
  entry = delivered[3].toObject();
  entry.insert("server", ":1.999");
  delivered[3] = entry;
  root.insert("delivered", delivered);
  writeAll(stateFile(), QJsonDocument(root).toJson());
  // The first record on the server belongs to "same", the first request delivered.
  const uint same = server_->notifies()[0].id;

  const auto before = server_->notifies().size();
  auto& center = startCenter();
  ASSERT_TRUE(waitUntil([&] { return center.deliveredNotifications().size() == 1; }));
  settle();
  // Of four records just one leads to a close call and a new notification. The others carry ids
  // that may by now belong to something else, so a close for them could hit a stranger's
  // notification.
  EXPECT_EQ(server_->closed(), QList<uint>{same}) << "only the server that gave an id is asked about it";
  EXPECT_EQ(server_->notifies().size(), before + 1);
  EXPECT_EQ(center.deliveredNotifications().first().request.identifier, "same");
}

TEST_F(NotificationCenterTest, dueRequestsAreRecheckedAtWake) {
  startServer(kFullServer);
  const foundation::Date at = testsupport::dateIn("2026-12-19T09:00", "Europe/Berlin");
  // The trigger has no zone of its own, so the process must be in Berlin both when eventRequest()
  // splits `at` into fields and when the center puts them together again.
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  auto& center = startCenter();
  {
    // The clock stands one minute before the moment for the length of this block, so checkNow()
    // must send nothing.
    testsupport::ScopedNow before(at - 60);
    center.add(eventRequest("early", at));
    Request snoozed = eventRequest("snoozed", at);
    // An interval counts from the time of add(): at - 60 + 300 is four minutes after `at`, so the
    // calendar request is the nearer of the two.
    snoozed.trigger = Trigger::timeInterval(300);
    center.add(snoozed);
    foundation::dispatch::runMainUntilIdle();
    EXPECT_EQ(center.nextFireDate(), at);
    center.checkNow();
    settle();
    EXPECT_TRUE(server_->notifies().isEmpty());
  }
  testsupport::ScopedNow woke(at + 1);  // the machine slept through the moment
  center.checkNow();
  ASSERT_TRUE(waitUntil([&] { return server_->notifies().size() == 1; }));
  // At one second past the moment "early" is due and "snoozed" still has 239 seconds to go, so a
  // single request leaves the pending list.
  ASSERT_EQ(center.pendingRequests().size(), 1);
  EXPECT_EQ(center.pendingRequests().first().identifier, "snoozed");
  EXPECT_EQ(center.nextFireDate(), at - 60 + 300);
}

TEST_F(NotificationCenterTest, calendarTriggersFollowTheUsersZone) {
  // No server is started: the test asks only when requests would fire and delivers none.
  auto& center = startCenter();
  // Held in an optional so that the zone can be changed in the middle of the test while the
  // request stays pending.
  std::optional<testsupport::ScopedTimeZone> zone("Europe/Berlin");
  const foundation::Date nineInBerlin = testsupport::dateIn("2026-12-24T09:00", "Europe/Berlin");
  testsupport::ScopedNow now(nineInBerlin - 86400);
  center.add(eventRequest("r1", nineInBerlin));
  EXPECT_EQ(center.nextFireDate(), nineInBerlin);
  zone.reset();
  zone.emplace("America/New_York");
  // The trigger keeps nine o'clock on the wall, not the instant: in New York that is six hours
  // later than in Berlin. The date has to be worked out anew on asking, since nothing tells the
  // center here that the zone changed.
  EXPECT_EQ(center.nextFireDate(), testsupport::dateIn("2026-12-24T09:00", "America/New_York"));
  // 02:30 does not exist on the day the clocks go forward; the alarm comes at 03:30.
  center.add({"gap", {}, Trigger::calendar(2026, 3, 29, 2, 30, 0, QTimeZone("Europe/Berlin"))});
  // With "r1" gone the request in the gap is the only one left. Its date lies before the scoped
  // clock, yet nextFireDate() still gives it because the request is still pending.
  center.removePendingRequests({"r1"});
  EXPECT_EQ(center.nextFireDate(), testsupport::dateIn("2026-03-29T03:30", "Europe/Berlin"));
}

TEST_F(NotificationCenterTest, pendingRequestsCategoriesAndTypesSurviveARestart) {
  // An hour ahead, so that no request comes due while the test runs.
  const foundation::Date at = foundation::now() + 3600;
  {
    auto& center = startCenter();
    center.setNotificationCategories(eventCategories());
    Request snoozed = eventRequest("snoozed", at);
    snoozed.content.userInfo.insert("snooze", true);
    snoozed.trigger = Trigger::timeInterval(900);
    center.add(eventRequest("plain", at));
    center.add(snoozed);
    center.add(eventRequest("gone", at));
    center.removePendingRequests({"gone"});
    // Lets work posted by the calls above run while the center still exists, before the restart.
    foundation::dispatch::runMainUntilIdle();
    center_.reset();
  }
  auto& center = startCenter();
  const QList<Request> pending = center.pendingRequests();
  ASSERT_EQ(pending.size(), 2);
  // The pending list keeps the order of adding across the restart. Both sides are built from the
  // same `at`, so the lost fraction of a second does not disturb the comparison.
  EXPECT_EQ(pending[0], eventRequest("plain", at));
  EXPECT_EQ(pending[1].trigger, Trigger::timeInterval(900));
  const QVariantMap info = pending[1].content.userInfo;
  EXPECT_EQ(info.value("type").typeId(), QMetaType::LongLong);
  EXPECT_EQ(info.value("start").typeId(), QMetaType::Double);
  EXPECT_EQ(info.value("snooze").typeId(), QMetaType::Bool);
  ASSERT_EQ(center.notificationCategories().size(), 1);
  EXPECT_EQ(center.notificationCategories()[0].actions.size(), 2);
}

TEST_F(NotificationCenterTest, anUnreadableStateFileIsMovedAsideNotFatal) {
  QDir().mkpath(xdg_.dataHome() + "/quenby");
  QFile file(stateFile());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The text breaks off inside the array, so it does not parse as JSON at all, unlike the damaged
  // file further below, which parses but has one bad entry.
  file.write("{\"format\": \"quenby-notifications\", \"pending\": [{\"request\": {\"identifier\": 7}}, ");
  file.close();
  auto& center = startCenter();
  EXPECT_TRUE(center.pendingRequests().isEmpty());
  const QStringList aside = QDir(xdg_.dataHome() + "/quenby").entryList({"notifications.json.corrupt-*"});
  EXPECT_EQ(aside.size(), 1);
}

TEST_F(NotificationCenterTest, aStateFileThatIsNoRegularFileIsMovedAsideUnread) {
  QDir().mkpath(xdg_.dataHome() + "/quenby");
  ASSERT_EQ(::mkfifo(QFile::encodeName(stateFile()).constData(), 0600), 0);
  auto& center = startCenter();  // would block for ever opening the FIFO
  EXPECT_TRUE(center.pendingRequests().isEmpty());
  // Qt lists a FIFO only when asked for system entries; with the default filter the moved file
  // would not be found.
  EXPECT_EQ(
      QDir(xdg_.dataHome() + "/quenby").entryList({"notifications.json.corrupt-*"}, QDir::System).size(), 1);
}

TEST_F(NotificationCenterTest, aDamagedOrNewerStateIsKeptBeforeAnythingIsDropped) {
  const foundation::Date at = foundation::now() + 3600;
  {
    auto& center = startCenter();
    center.add(eventRequest("good", at));
    Request later = eventRequest("later", at);
    later.trigger = Trigger::timeInterval(900);
    center.add(later);
    foundation::dispatch::runMainUntilIdle();
    center_.reset();
  }
  const QByteArray written = readAll(stateFile());
  const QJsonObject root = QJsonDocument::fromJson(written).object();
  ASSERT_EQ(root.value("pending").toArray().size(), 2);
  const QString folder = xdg_.dataHome() + "/quenby";
  auto asides = [&] { return QDir(folder).entryList({"notifications.json.corrupt-*"}); };

  // One bad entry: the good one is read, and the file as it was is kept before the save drops it.
  QJsonObject damaged = root;
  QJsonArray pending = root.value("pending").toArray();
  // An identifier that is a number instead of a string makes this entry unreadable while the
  // document around it stays valid.
  pending.append(QJsonObject{{"request", QJsonObject{{"identifier", 7}}}});
  damaged.insert("pending", pending);
  const QByteArray damagedText = QJsonDocument(damaged).toJson();
  writeAll(stateFile(), damagedText);
  startCenter();
  EXPECT_EQ(center_->pendingRequests().size(), 2);
  center_.reset();
  ASSERT_EQ(asides().size(), 1);
  // The copy must match byte for byte. The center started above has kept two of the three entries,
  // so this copy is what still holds the third.
  EXPECT_EQ(readAll(folder + "/" + asides().first()), damagedText);
  QFile::remove(folder + "/" + asides().first());

  // A newer version is not read and never written over.
  QJsonObject newer = root;
  newer.insert("version", 2);
  const QByteArray newerText = QJsonDocument(newer).toJson();
  writeAll(stateFile(), newerText);
  startCenter();
  EXPECT_TRUE(center_->pendingRequests().isEmpty());
  // Adding a request gives the center a reason to save. The file must still hold the newer text
  // afterwards, so the request lives in memory only.
  center_->add(eventRequest("mine", at));
  foundation::dispatch::runMainUntilIdle();
  center_.reset();
  EXPECT_EQ(readAll(stateFile()), newerText);

  // An absurd interval is clamped where it is read (a cast of 1e300 to an integer is undefined).
  QJsonObject huge = root;
  pending = root.value("pending").toArray();
  for (qsizetype i = 0; i < pending.size(); ++i) {
    QJsonObject entry = pending[i].toObject();
    QJsonObject request = entry.value("request").toObject();
    QJsonObject trigger = request.value("trigger").toObject();
    // Only the "later" request has an interval; the calendar trigger of "good" stays as it was.
    if (!trigger.contains("interval")) continue;
    trigger.insert("interval", 1e300);
    request.insert("trigger", trigger);
    entry.insert("request", request);
    // Qt's JSON values are copies, so the changed trigger has to be put back level by level, up to
    // the array, or the edit would be lost.
    pending[i] = entry;
  }
  huge.insert("pending", pending);
  writeAll(stateFile(), QJsonDocument(huge).toJson());
  startCenter();
  ASSERT_EQ(center_->pendingRequests().size(), 2);
  const Request later = center_->pendingRequests()[1];
  // The two bounds enclose a limit of about a hundred years, from 36135 to 36966 days, without
  // fixing how leap years are counted.
  EXPECT_LE(later.trigger.interval, 101.0 * 366 * 86400);
  EXPECT_GE(later.trigger.interval, 99.0 * 365 * 86400);
}

}  // namespace
