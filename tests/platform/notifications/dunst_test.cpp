// One run against a real notification server: dunst on a private bus and display.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "platform/notifications/usernotificationcenter.h"
#include "tests/platform/notifications/helpers.h"
#include "tests/support/environment.h"
#include "tests/support/privatebus.h"

using namespace notifications;
using testsupport::RecordingDelegate;
using testsupport::waitUntil;

namespace {

void stop(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(3000)) process.kill();
  process.waitForFinished(1000);
}

// An X server of the test's own; display() is empty when it did not start.
class Xvfb {
 public:
  Xvfb() {
    // -displayfd picks a free display and writes its number, so parallel tests never collide.
    process_.start("sh",
                   {"-c", "exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>&1 1>/dev/null"});
    if (!process_.waitForStarted(5000)) return;
    for (int tries = 0; tries < 20 && process_.state() == QProcess::Running && !process_.canReadLine();
         ++tries) {
      process_.waitForReadyRead(500);
    }
    const QString number = QString::fromUtf8(process_.readLine()).trimmed();
    if (!number.isEmpty()) display_ = ":" + number;
  }
  ~Xvfb() { stop(process_); }
  QString display() const { return display_; }

 private:
  QProcess process_;
  QString display_;
};

QVariant dunstProperty(const QDBusConnection& bus, const QString& name) {
  QDBusMessage get =
      QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                     "org.freedesktop.DBus.Properties", "Get");
  get << QString("org.dunstproject.cmd0") << name;
  const QDBusMessage reply = bus.call(get);
  return reply.arguments().value(0).value<QDBusVariant>().variant();
}

// What dunst draws of its "message", a line of markup: the tags taken, the entities read.
QString shownText(QString markup) {
  markup.remove(QRegularExpression("<[^>]*>"));
  return markup.replace("&lt;", "<")
      .replace("&gt;", ">")
      .replace("&quot;", "\"")
      .replace("&apos;", "'")
      .replace("&amp;", "&");
}

// dunst on a display and a bus of the test's own, showing each notification until it is closed.
class Dunst {
 public:
  Dunst(const testsupport::PrivateBus& bus, const QString& display) {
    QFile config(dir_.filePath("dunstrc"));
    if (!config.open(QIODevice::WriteOnly)) return;
    // markup = full: dunst renders markup and says so with "body-markup".
    config.write("[global]\n    follow = none\n    markup = full\n[urgency_normal]\n    timeout = 0\n");
    config.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    env.remove("WAYLAND_DISPLAY");
    process_.setProcessEnvironment(env);
    process_.start("dunst", {"-config", config.fileName()});
  }
  ~Dunst() { stop(process_); }
  // Whether dunst took the notification service on `bus` in time.
  bool cameUp(const QDBusConnection& bus) {
    return process_.waitForStarted(5000) &&
           waitUntil(
               [&] { return bus.interface()->isServiceRegistered("org.freedesktop.Notifications").value(); },
               8000);
  }
  std::string said() { return process_.readAllStandardError().toStdString(); }

 private:
  QTemporaryDir dir_;
  QProcess process_;
};

QDBusMessage dunstCall(const QDBusConnection& bus, const char* method, const QVariantList& arguments = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.dunstproject.cmd0", method);
  call.setArguments(arguments);
  return bus.call(call);
}

// What dunst closed, the latest first (dunstctl history).
QList<QVariantMap> history(const QDBusConnection& bus) {
  return qdbus_cast<QList<QVariantMap>>(dunstCall(bus, "NotificationListHistory").arguments().value(0));
}

Request reminderRequest(const QString& identifier, const QString& title) {
  Request request;
  request.identifier = identifier;
  request.content.title = title;
  request.content.body = "Today";
  request.content.categoryIdentifier = "reminder";
  request.content.userInfo = {{"type", qint64(1)}, {"UUID", identifier}};
  request.trigger = Trigger::timeInterval(0);
  return request;
}

TEST(DunstEndToEnd, aNotificationIsShownByDunstAndItsClickComesBack) {
  testsupport::ScopedXdg xdg;
  testsupport::PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  Xvfb x;
  ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
  Dunst dunst(bus, x.display());
  QDBusConnection connection = bus.connect("dunst-e2e");
  ASSERT_TRUE(dunst.cameUp(connection)) << "dunst did not take the notification service: " << dunst.said();

  {
    UserNotificationCenter center(connection, xdg.dataHome() + "/quenby/notifications.json");
    RecordingDelegate delegate;
    center.setDelegate(&delegate);
    center.setNotificationCategories(
        {{"reminder", {{"Complete", "Complete"}, {"Snooze5", "Snooze 5 Minutes"}}}});
    Request request;
    request.identifier = "r1";
    request.content.title = "Q&A: tea & cake <3\tnow";
    request.content.body = "Caf\u00e9 <i>Rosa</i> & Bo";
    request.content.categoryIdentifier = "reminder";
    request.content.userInfo = {{"type", qint64(1)}, {"UUID", "list-1"}};
    request.trigger = Trigger::timeInterval(0);
    center.add(request);

    ASSERT_TRUE(waitUntil([&] { return center.deliveredNotifications().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return dunstProperty(connection, "displayedLength").toUInt() == 1; }));

    // dunst's "action" command: the default action of the topmost notification.
    QDBusMessage action =
        QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                       "org.dunstproject.cmd0", "NotificationAction");
    action << uint(0);
    ASSERT_EQ(connection.call(action).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitUntil([&] { return delegate.responses.size() == 1; }));
    EXPECT_EQ(delegate.responses[0].actionIdentifier, Response::defaultActionIdentifier);
    EXPECT_EQ(delegate.responses[0].notification.request.content.userInfo.value("UUID").toString(), "list-1");
    // The user closes it in dunst; the centre hears of it.
    QDBusMessage closeAll =
        QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                       "org.dunstproject.cmd0", "NotificationCloseAll");
    ASSERT_EQ(connection.call(closeAll).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(waitUntil([&] { return center.deliveredNotifications().isEmpty(); }));
    EXPECT_EQ(dunstProperty(connection, "displayedLength").toUInt(), 0u);

    // dunst shows the title and the body as typed.
    const auto entries = history(connection);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].value("summary").toString(), "Q&A: tea & cake <3 now");
    EXPECT_EQ(shownText(entries[0].value("message").toString()),
              "Q&A: tea & cake <3 now\nCaf\u00e9 <i>Rosa</i> & Bo");
  }
}

// A run shows two alarms and ends; while no run is there, the user closes one in dunst. The
// next run shows the one left once more, answerable, and not the closed one. On a fresh bus
// (a new login) the same server name and id are someone else's notification: left alone.
TEST(DunstEndToEnd, aRestartShowsAgainOnlyWhatDunstStillShowsAndClosesNothingOnAFreshBus) {
  testsupport::ScopedXdg xdg;
  const QString state = xdg.dataHome() + "/quenby/notifications.json";
  Xvfb x;
  ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
  QByteArray written;
  {
    testsupport::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    Dunst dunst(bus, x.display());
    QDBusConnection desktop = bus.connect("desktop");
    ASSERT_TRUE(dunst.cameUp(desktop)) << dunst.said();
    uint closedId = 0;
    {
      UserNotificationCenter center(bus.connect("first-run"), state);
      center.setNotificationCategories({{"reminder", {{"Complete", "Complete"}}}});
      center.add(reminderRequest("kept", "Kept"));
      ASSERT_TRUE(waitUntil([&] { return center.deliveredNotifications().size() == 1; }));
      center.add(reminderRequest("gone", "Gone"));
      ASSERT_TRUE(waitUntil([&] { return dunstProperty(desktop, "displayedLength").toUInt() == 2; }));
      ASSERT_TRUE(waitUntil([&] { return center.deliveredNotifications().size() == 2; }));
      waitUntil([] { return false; }, 200);  // its state saved
    }
    // dunstctl close: the latest one.
    ASSERT_EQ(dunstCall(desktop, "NotificationCloseLast").type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitUntil([&] { return dunstProperty(desktop, "displayedLength").toUInt() == 1; }));
    const QString closedTitle = history(desktop).value(0).value("summary").toString();
    const QString kept = closedTitle == "Gone" ? "kept" : "gone";
    closedId = history(desktop).value(0).value("id").toUInt();

    UserNotificationCenter center(bus.connect("next-run"), state);
    RecordingDelegate delegate;
    center.setDelegate(&delegate);
    ASSERT_TRUE(waitUntil([&] { return center.deliveredNotifications().size() == 1; }, 8000));
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(center.deliveredNotifications().first().request.identifier, kept);
    EXPECT_EQ(dunstProperty(desktop, "displayedLength").toUInt(), 1u) << "shown once";
    const auto closed = history(desktop);
    ASSERT_EQ(closed.size(), 2) << "the earlier one of the kept alarm was closed";
    EXPECT_NE(closed[0].value("summary").toString(), closedTitle);
    EXPECT_EQ(closed[1].value("id").toUInt(), closedId) << "the closed one did not come back";
    // Answerable by the new run.
    ASSERT_EQ(dunstCall(desktop, "NotificationAction", {uint(0)}).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitUntil([&] { return delegate.responses.size() == 1; }));
    EXPECT_EQ(delegate.responses[0].notification.request.identifier, kept);
    ASSERT_TRUE(waitUntil([&] {
      QFile file(state);
      return file.open(QIODevice::ReadOnly) && (written = file.readAll()).contains('"' + kept.toUtf8() + '"');
    }));
  }

  // A new login: a fresh bus, a fresh dunst, another program's notification first.
  testsupport::PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  Dunst dunst(bus, x.display());
  QDBusConnection desktop = bus.connect("desktop");
  ASSERT_TRUE(dunst.cameUp(desktop)) << dunst.said();
  QDBusMessage notify =
      QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                     "org.freedesktop.Notifications", "Notify");
  notify << QString("another program") << uint(0) << QString() << QString("Theirs") << QString()
         << QStringList() << QVariantMap() << int(-1);
  const QDBusMessage reply = desktop.call(notify);
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  // Where unique names repeat, the record names this server and its id: as it may after a login.
  QJsonObject root = QJsonDocument::fromJson(written).object();
  QJsonArray delivered = root.value("delivered").toArray();
  ASSERT_EQ(delivered.size(), 1);
  QJsonObject entry = delivered[0].toObject();
  entry.insert("server", desktop.interface()->serviceOwner("org.freedesktop.Notifications").value());
  entry.insert("serverId", qint64(reply.arguments().value(0).toUInt()));
  delivered[0] = entry;
  root.insert("delivered", delivered);
  QFile file(state);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QJsonDocument(root).toJson());
  file.close();

  UserNotificationCenter center(bus.connect("after-login"), state);
  waitUntil([] { return false; }, 1000);
  EXPECT_TRUE(center.deliveredNotifications().isEmpty());
  EXPECT_EQ(dunstProperty(desktop, "displayedLength").toUInt(), 1u)
      << "the other program's notification stays";
  EXPECT_TRUE(history(desktop).isEmpty()) << "nothing was closed";
}

}  // namespace
