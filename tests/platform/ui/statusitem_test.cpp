/*
 * Checks the tray item from both ends: the tests set image, title and tooltip on a StatusItem,
 * then act as the tray through a second connection to a private bus, reading its properties,
 * listening to its signals and calling its methods. Further tests cover the bar window used when
 * no watcher is present, and the picture and tooltip made for square tray slots. Tests on the bus
 * wait for the item to register before they address it, since registration is asynchronous. Those
 * without a bus use a connection that was never opened and need no daemon.
 */
#include "platform/ui/statusitem.h"

#include <gtest/gtest.h>

#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QWidget>

#include "platform/ui/statusnotifier.h"
#include "tests/support/privatebus.h"
#include "tests/support/statusnotifierwatcher.h"

using testsupport::waitFor;
using testsupport::waitUntil;

namespace {

using Watcher = testsupport::StatusNotifierWatcher;

// D-Bus signals are connected by slot name, which needs a QObject with moc data; as the class is
// defined in this source file, the moc output is included at its end.
class SignalListener : public QObject {
  Q_OBJECT
 public:
  QStringList labels;
  int icons = 0;
 public Q_SLOTS:
  // The unused second string has to stay, because the connect call names the slot as
  // newLabel(QString, QString).
  void newLabel(const QString& label, const QString&) { labels.append(label); }
  void newIcon() { ++icons; }
};

// The half-transparent patch is painted over the opaque square, so it blends to an opaque colour:
// every pixel ends up either fully transparent or fully opaque. The patch covers columns 6 to 9
// and rows 8 to 11, which makes the picture asymmetric, so a flipped or shifted copy does not
// compare equal.
QImage dayIcon() {
  QImage image(22, 22, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.fillRect(2, 2, 18, 18, QColor(200, 30, 40));
  painter.fillRect(6, 8, 4, 4, QColor(10, 20, 250, 128));
  return image;
}

// Reads one property as a tray would. The call is asynchronous because the item lives in this same
// thread and a blocking call would keep it from answering. A timeout or an error gives an invalid
// QVariant, which toString() turns into an empty string.
QVariant itemProperty(QDBusConnection& bus, const QString& service, const QString& name) {
  QDBusMessage get = QDBusMessage::createMethodCall(service, ui::StatusItem::kItemPath,
                                                    "org.freedesktop.DBus.Properties", "Get");
  get << QStringLiteral("org.kde.StatusNotifierItem") << name;
  QDBusPendingCall call = bus.asyncCall(get);
  if (!waitFor(call)) return {};
  QDBusPendingReply<QDBusVariant> reply = call;
  return reply.isValid() ? reply.value().variant() : QVariant();
}

// True only when the reply has come and is no error, so callers look at their signal spies right
// after it without another wait. The argument types decide the D-Bus signature: {0, 0} is sent as
// two 32-bit integers.
bool callItem(QDBusConnection& bus, const QString& service, const QString& method, const QVariantList& args) {
  QDBusMessage message = QDBusMessage::createMethodCall(service, ui::StatusItem::kItemPath,
                                                        "org.kde.StatusNotifierItem", method);
  message.setArguments(args);
  QDBusPendingCall call = bus.asyncCall(message);
  return waitFor(call) && !call.isError();
}

// The fixture is built anew for each test, so every test has its own bus and no watcher or item is
// left from the one before.
class StatusItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also skips the test body, so the bodies may take a running bus for
    // granted.
    if (!bus_.isRunning()) GTEST_SKIP() << "dbus-daemon is not available";
    // The icon and tooltip structures have to be known to Qt's D-Bus type system before a test
    // marshals or reads them.
    ui::registerSniTypes();
  }
  testsupport::PrivateBus bus_;
};

TEST_F(StatusItemTest, registersWithTheWatcherAndExposesIconLabelAndToolTip) {
  QDBusConnection tray = bus_.connect("tray");
  Watcher watcher(tray);
  ui::StatusItem item(bus_.connect("item"));
  item.setImage(dayIcon());
  item.setTitle("Tue 14:05");
  item.setToolTip("Tuesday, 3 March");
  item.show();

  ASSERT_TRUE(waitUntil([&] { return !watcher.items.isEmpty(); }));
  EXPECT_EQ(item.backend(), ui::StatusItem::Backend::StatusNotifier);
  EXPECT_EQ(watcher.items.first(), item.serviceName());
  EXPECT_TRUE(item.serviceName().startsWith("org.kde.StatusNotifierItem-"));

  // A structure inside a variant arrives as a QDBusArgument still to be unpacked, so it is
  // streamed into the typed list instead of being cast.
  const QVariant pixmaps = itemProperty(tray, item.serviceName(), "IconPixmap");
  ui::SniPixmapList list;
  pixmaps.value<QDBusArgument>() >> list;
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(ui::fromSniPixmap(list.first()), dayIcon());
  // Network byte order: the first bytes of a transparent corner pixel are alpha 0.
  EXPECT_EQ(list.first().bytes.at(0), '\0');

  EXPECT_EQ(itemProperty(tray, item.serviceName(), "XAyatanaLabel").toString(), "Tue 14:05");
  EXPECT_EQ(itemProperty(tray, item.serviceName(), "Status").toString(), "Active");
  EXPECT_EQ(itemProperty(tray, item.serviceName(), "ItemIsMenu").toBool(), false);
  ui::SniToolTip toolTip;
  itemProperty(tray, item.serviceName(), "ToolTip").value<QDBusArgument>() >> toolTip;
  EXPECT_EQ(toolTip.title, "Tuesday, 3 March");
}

TEST_F(StatusItemTest, announcesANewLabelAndIcon) {
  QDBusConnection tray = bus_.connect("tray");
  Watcher watcher(tray);
  ui::StatusItem item(bus_.connect("item"));
  item.show();
  ASSERT_TRUE(waitUntil([&] { return !watcher.items.isEmpty(); }));

  // Connected only after registration, when the service name is known to be on the bus; the
  // changes to be heard come after it.
  SignalListener listener;
  ASSERT_TRUE(tray.connect(item.serviceName(), ui::StatusItem::kItemPath, "org.kde.StatusNotifierItem",
                           "XAyatanaNewLabel", &listener, SLOT(newLabel(QString, QString))));
  ASSERT_TRUE(tray.connect(item.serviceName(), ui::StatusItem::kItemPath, "org.kde.StatusNotifierItem",
                           "NewIcon", &listener, SLOT(newIcon())));

  item.setTitle("12:00");
  ASSERT_TRUE(waitUntil([&] { return !listener.labels.isEmpty(); }));
  EXPECT_EQ(listener.labels.first(), "12:00");
  EXPECT_EQ(itemProperty(tray, item.serviceName(), "XAyatanaLabel").toString(), "12:00");
  // The icon change marks the end of the wait: the bus keeps the order of messages from one
  // sender, so once NewIcon is here, a label signal sent for the repeated title would have been
  // counted too.
  item.setTitle("12:00");
  item.setImage(dayIcon());
  ASSERT_TRUE(waitUntil([&] { return listener.icons == 1; }));
  EXPECT_EQ(listener.labels.size(), 1) << "an unchanged label is not announced again";
  ui::SniPixmapList list;
  itemProperty(tray, item.serviceName(), "IconPixmap").value<QDBusArgument>() >> list;
  EXPECT_EQ(list.size(), 1);
  // A null image is exposed as an empty list, not as a list holding an empty picture.
  item.setImage({});
  list.clear();
  itemProperty(tray, item.serviceName(), "IconPixmap").value<QDBusArgument>() >> list;
  EXPECT_TRUE(list.isEmpty());
}

TEST_F(StatusItemTest, clicksFromTheTrayReachTheProgramWithTheirPosition) {
  QDBusConnection tray = bus_.connect("tray");
  Watcher watcher(tray);
  ui::StatusItem item(bus_.connect("item"));
  item.show();
  ASSERT_TRUE(waitUntil([&] { return !watcher.items.isEmpty(); }));
  QSignalSpy activated(&item, &ui::StatusItem::activated);
  QSignalSpy secondary(&item, &ui::StatusItem::secondaryActivated);
  QSignalSpy menu(&item, &ui::StatusItem::contextMenuRequested);
  QSignalSpy scrolled(&item, &ui::StatusItem::scrolled);

  // The item learns where it sits only from the positions of clicks, so before the first one there
  // is no geometry.
  EXPECT_FALSE(item.geometry());
  // A click at 0, 0 still activates, but carries no position and leaves the geometry unset.
  ASSERT_TRUE(callItem(tray, item.serviceName(), "Activate", {0, 0}));
  ASSERT_EQ(activated.size(), 1);
  EXPECT_FALSE(activated.at(0).at(0).value<std::optional<QPoint>>()) << "0, 0 means the tray does not know";
  EXPECT_FALSE(item.geometry());

  // A real position is both passed on with the signal and kept as the top left corner of the
  // geometry.
  ASSERT_TRUE(callItem(tray, item.serviceName(), "Activate", {1500, 12}));
  ASSERT_EQ(activated.size(), 2);
  EXPECT_EQ(activated.at(1).at(0).value<std::optional<QPoint>>(), QPoint(1500, 12));
  ASSERT_TRUE(item.geometry());
  EXPECT_EQ(item.geometry()->topLeft(), QPoint(1500, 12));

  ASSERT_TRUE(callItem(tray, item.serviceName(), "SecondaryActivate", {10, 20}));
  ASSERT_TRUE(callItem(tray, item.serviceName(), "ContextMenu", {30, 40}));
  // The direction travels as a word and comes out as a Qt::Orientation; the sign of the delta is
  // kept.
  ASSERT_TRUE(callItem(tray, item.serviceName(), "Scroll", {-120, QStringLiteral("horizontal")}));
  EXPECT_EQ(secondary.size(), 1);
  ASSERT_EQ(menu.size(), 1);
  EXPECT_EQ(menu.at(0).at(0).value<std::optional<QPoint>>(), QPoint(30, 40));
  ASSERT_EQ(scrolled.size(), 1);
  EXPECT_EQ(scrolled.at(0).at(0).toInt(), -120);
  EXPECT_EQ(scrolled.at(0).at(1).value<Qt::Orientation>(), Qt::Horizontal);
}

TEST_F(StatusItemTest, withoutAWatcherTheBarWindowShowsTheItemUntilAWatcherComes) {
  // No watcher is on the bus yet, so show() has to settle on the bar window before it returns: the
  // backend is checked with no wait in between.
  ui::StatusItem item(bus_.connect("item"));
  item.setImage(dayIcon());
  item.setTitle("9:41");
  item.show();
  // Headless there is no X11 tray either.
  ASSERT_EQ(item.backend(), ui::StatusItem::Backend::BarWindow);
  ASSERT_TRUE(item.barWindow());
  EXPECT_TRUE(item.barWindow()->isVisible());
  EXPECT_TRUE(item.geometry());

  QDBusConnection tray = bus_.connect("tray");
  // The item is not shown again here; it has to notice the watcher's arrival by itself and change
  // over.
  Watcher watcher(tray);
  ASSERT_TRUE(waitUntil([&] { return !watcher.items.isEmpty(); }));
  EXPECT_EQ(item.backend(), ui::StatusItem::Backend::StatusNotifier);

  // When the watcher goes, the item must not stay invisible: it returns to the bar window.
  watcher.stop();
  ASSERT_TRUE(waitUntil([&] { return item.backend() != ui::StatusItem::Backend::StatusNotifier; }));
  EXPECT_TRUE(item.barWindow()->isVisible());
}

TEST(StatusItemBarWindow, showsIconAndClockAndTurnsClicksIntoActivations) {
  ui::StatusItem item{QDBusConnection(QStringLiteral("none"))};
  item.setImage(dayIcon());
  item.setTitle("14:05");
  item.show();
  QWidget* bar = item.barWindow();
  ASSERT_TRUE(bar);
  const QImage picture = bar->grab().toImage();
  EXPECT_GT(picture.width(), dayIcon().width() + 20) << "room for the clock beside the icon";
  // The icon starts 4 pixels in, so this samples its column 10, just right of the blended patch in
  // columns 6 to 9, where the plain red is expected.
  EXPECT_EQ(picture.pixelColor(4 + 10, picture.height() / 2), QColor(200, 30, 40));

  QSignalSpy activated(&item, &ui::StatusItem::activated);
  // A release alone, with no press before it, is enough to activate. sendEvent delivers at once,
  // so the spy needs no wait.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), bar->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(bar, &release);
  EXPECT_EQ(activated.size(), 1);
}

// The ink's bounding box in an image: where its pixels are dark and mostly opaque.
QRect inkBox(const QImage& image) {
  // Uniting a null rectangle with another gives the other, so the box starts at the first dark
  // pixel, and an image without ink returns an empty one.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() > 128 && c.lightness() < 100) box |= QRect(x, y, 1, 1);
    }
  return box;
}

// A tray of square slots scales whatever it is given into the slot: the icon is never made
// smaller for the clock, the clock alone fills the slot, and the tooltip carries the clock.
TEST(StatusItemTraySlot, theIconStaysWholeAndTheClockAloneFillsTheSlot) {
  ui::StatusItem item{QDBusConnection(QStringLiteral("none"))};
  QFont font;
  font.setPixelSize(14);
  item.setTitleFont(font);
  // Black text is what inkBox can find: it counts only pixels with a lightness below 100.
  item.setTitleColor(Qt::black);
  item.setToolTip("Tuesday, 3 March 2026");
  EXPECT_TRUE(item.slotImage(22).isNull()) << "neither icon nor clock";

  item.setImage(dayIcon());
  item.setTitle("Tue 3 Mar  14:05");
  // The first text is the one drawn into a slot, the second the line put above the tooltip.
  item.setSlotClock("14:05", "Tue 3 Mar  14:05");
  EXPECT_EQ(item.slotImage(22), dayIcon()) << "icon and clock: the icon, whole";
  EXPECT_EQ(item.slotToolTip(), "Tue 3 Mar  14:05\nTuesday, 3 March 2026");

  item.setImage({});
  // The pictures are saved for looking at; no check reads them back.
  QDir().mkpath("artefacts");
  for (const int side : {16, 22, 32, 48}) {
    SCOPED_TRACE(side);
    const QImage slot = item.slotImage(side).convertToFormat(QImage::Format_ARGB32);
    slot.save(QStringLiteral("artefacts/status-slot-clock-%1.png").arg(side));
    ASSERT_EQ(slot.size(), QSize(side, side));
    // The lower bound is rounded down to whole rows: at least 11 of 16, 15 of 22, 22 of 32 and 33
    // of 48.
    const QRect ink = inkBox(slot);
    // Two lines of digits, "14" over "05", each about half the slot high.
    EXPECT_GE(ink.height(), side * 7 / 10) << "the clock fills the slot";
    EXPECT_LE(ink.height(), side);
    // Looks for the gap between the two lines: each row of the ink box is cut out as a strip one
    // pixel high and counted if it has no ink. Digits set on one line would leave no such row.
    int blankRows = 0;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
      if (inkBox(slot.copy(0, y, side, 1)).isEmpty()) ++blankRows;
    EXPECT_GE(blankRows, 1) << "in two lines, larger than one line";
  }

  // The title is still set here, so this also shows that a title alone is not drawn into a slot
  // nor added to its tooltip.
  item.setSlotClock({}, {});
  EXPECT_TRUE(item.slotImage(22).isNull());
  EXPECT_EQ(item.slotToolTip(), "Tuesday, 3 March 2026");
}

}  // namespace

#include "statusitem_test.moc"
