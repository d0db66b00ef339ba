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

TEST(DunstEndToEnd, aNotificationIsShownByDunstAndItsClickComesBack) {
  testsupport::ScopedXdg xdg;
  testsupport::PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  Xvfb x;
  ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";

  QTemporaryDir dir;
  QFile config(dir.filePath("dunstrc"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  // markup = full: dunst renders markup and says so with "body-markup".
  config.write("[global]\n    follow = none\n    markup = full\n[urgency_normal]\n    timeout = 0\n");
  config.close();
  QProcess dunst;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", x.display());
  env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
  env.remove("WAYLAND_DISPLAY");
  dunst.setProcessEnvironment(env);
  dunst.start("dunst", {"-config", config.fileName()});
  ASSERT_TRUE(dunst.waitForStarted(5000));

  QDBusConnection connection = bus.connect("dunst-e2e");
  ASSERT_TRUE(waitUntil(
      [&] { return connection.interface()->isServiceRegistered("org.freedesktop.Notifications").value(); },
      8000))
      << "dunst did not take the notification service: " << dunst.readAllStandardError().toStdString();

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
    QDBusMessage list =
        QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                       "org.dunstproject.cmd0", "NotificationListHistory");
    const QDBusMessage history = connection.call(list);
    ASSERT_EQ(history.type(), QDBusMessage::ReplyMessage) << history.errorMessage().toStdString();
    const auto entries = qdbus_cast<QList<QVariantMap>>(history.arguments().value(0));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].value("summary").toString(), "Q&A: tea & cake <3 now");
    EXPECT_EQ(shownText(entries[0].value("message").toString()),
              "Q&A: tea & cake <3 now\nCaf\u00e9 <i>Rosa</i> & Bo");
  }
  stop(dunst);
}

}  // namespace
