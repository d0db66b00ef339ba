/*
 * Answers a tray's D-Bus requests for the status item. Property reads take the StatusItem's
 * current image, tooltip and title, with nothing cached here, and the tray's calls come back out
 * as signals of that same item. Images cross the bus through the pixmap conversions and the stream
 * operators, which the adaptor's constructor makes known to Qt's D-Bus type system.
 */
#include "platform/ui/statusnotifier.h"

#include <QDBusMetaType>
#include <QtEndian>

#include "platform/ui/statusitem.h"

namespace {

std::optional<QPoint> reportedPoint(int x, int y) {
  // Trays that do not know where the item is send 0, 0.
  if (x == 0 && y == 0) return std::nullopt;
  // A single zero is a real edge: 0, 500 is kept as a point on the left border.
  return QPoint(x, y);
}

}  // namespace

namespace ui {

SniPixmap toSniPixmap(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  SniPixmap pixmap{argb.width(), argb.height(), {}};
  // Widened before multiplying, so the product is not computed in int; a 24 by 24 icon takes 2304
  // bytes. The buffer must have its final size before its data pointer is taken.
  pixmap.bytes.resize(qsizetype(argb.width()) * argb.height() * 4);
  auto* out = reinterpret_cast<quint32*>(pixmap.bytes.data());
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
    // Opaque red, 0xFFFF0000, goes out as the bytes FF FF 00 00 whatever the host's byte order.
    for (int x = 0; x < argb.width(); ++x) *out++ = qToBigEndian(line[x]);
  }
  return pixmap;
}

QImage fromSniPixmap(const SniPixmap& pixmap) {
  // A 2 by 2 pixmap needs 16 bytes: fewer give a null image, surplus ones are ignored.
  if (pixmap.width <= 0 || pixmap.height <= 0 ||
      pixmap.bytes.size() < qsizetype(pixmap.width) * pixmap.height * 4)
    return {};
  QImage image(pixmap.width, pixmap.height, QImage::Format_ARGB32);
  const auto* in = reinterpret_cast<const quint32*>(pixmap.bytes.constData());
  for (int y = 0; y < pixmap.height; ++y) {
    auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int x = 0; x < pixmap.width; ++x) line[x] = qFromBigEndian(*in++);
  }
  return image;
}

void registerSniTypes() {
  static const bool registered = [] {
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmapList>();
    qDBusRegisterMetaType<SniToolTip>();
    return true;
  }();
  Q_UNUSED(registered);
}

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(QObject* exported, StatusItem& item)
    : QDBusAbstractAdaptor(exported), item_(item) {
  registerSniTypes();
}

QString StatusNotifierItemAdaptor::title() const { return QStringLiteral("Quenby"); }

SniPixmapList StatusNotifierItemAdaptor::iconPixmap() const {
  // No image gives an empty list, not a list holding one 0 by 0 pixmap.
  if (item_.image().isNull()) return {};
  return {toSniPixmap(item_.image())};
}

SniToolTip StatusNotifierItemAdaptor::toolTip() const { return {{}, {}, item_.toolTip(), {}}; }

QString StatusNotifierItemAdaptor::label() const { return item_.title(); }

void StatusNotifierItemAdaptor::Activate(int x, int y) {
  const auto point = reportedPoint(x, y);
  // The item gets the position before the signal goes out, so directly connected slots run after
  // it.
  item_.rememberPosition(point);
  Q_EMIT item_.activated(point);
}

void StatusNotifierItemAdaptor::SecondaryActivate(int x, int y) {
  const auto point = reportedPoint(x, y);
  item_.rememberPosition(point);
  Q_EMIT item_.secondaryActivated(point);
}

void StatusNotifierItemAdaptor::ContextMenu(int x, int y) {
  const auto point = reportedPoint(x, y);
  item_.rememberPosition(point);
  Q_EMIT item_.contextMenuRequested(point);
}

void StatusNotifierItemAdaptor::Scroll(int delta, const QString& orientation) {
  // Any other word, even an empty one, counts as vertical.
  Q_EMIT item_.scrolled(
      delta, orientation.compare("horizontal", Qt::CaseInsensitive) == 0 ? Qt::Horizontal : Qt::Vertical);
}

}  // namespace ui

QDBusArgument& operator<<(QDBusArgument& argument, const ui::SniPixmap& pixmap) {
  argument.beginStructure();
  argument << pixmap.width << pixmap.height << pixmap.bytes;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ui::SniPixmap& pixmap) {
  argument.beginStructure();
  argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
  argument.endStructure();
  return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const ui::SniToolTip& toolTip) {
  argument.beginStructure();
  // This order makes the wire signature (sa(iiay)ss) and must match the reading operator below;
  // the list goes through the SniPixmap operator above.
  argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.text;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ui::SniToolTip& toolTip) {
  argument.beginStructure();
  argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.text;
  argument.endStructure();
  return argument;
}
