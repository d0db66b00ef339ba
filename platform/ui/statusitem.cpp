/*
 * Puts one status item on the desktop through whichever of three backends is available: an item
 * exported on D-Bus, a system tray icon, or a small window of its own. Showing the item starts a
 * watch on the watcher's bus name; while that name has an owner the D-Bus item serves, and
 * otherwise a fallback does. The setters store image, title, font and tool tip in StatusItem, and
 * the backends read them from there whenever they are told to update. Clicks and scrolling travel
 * the other way, as signals of StatusItem. The last known place of the icon is kept in geometry_,
 * for when the current backend cannot give one.
 */
#include "platform/ui/statusitem.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWheelEvent>
#include <QWidget>
#include <atomic>
#include <cmath>

#include "platform/ui/statusnotifier.h"

namespace {

// Numbers the items of this process, so that each Sni asks for a service name of its own: the
// first ends in "-1", the next in "-2".
std::atomic<int> itemCount{0};

// xcb allocates its replies with malloc, so a unique_ptr holding one must release it with free,
// not delete.
struct FreeDeleter {
  void operator()(void* p) const { free(p); }
};

// Qt's window of the XEmbed tray icon. Until the tray has taken it in, it stands at the top-left
// corner of the screen, and so does the geometry Qt reports for the icon.
QWidget* trayIconWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String("QSystemTrayIconSys")) return widget;
  return nullptr;
}

xcb_connection_t* x11Connection() {
  // Only the xcb platform has an X11 connection to give; elsewhere the null sends embeddedGeometry
  // back to Qt's geometry.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// Where the tray has embedded the icon's window (its parent is no longer the screen's root),
// its rectangle on the screen as the X server has it: Qt learns of the new place only later.
// Nothing before the tray took it in. Where X11 cannot be asked, Qt's geometry as it is.
std::optional<QRect> embeddedGeometry(QWidget* window, const QRect& reported) {
  xcb_connection_t* c = x11Connection();
  if (!window || !c) return reported;
  const auto id = xcb_window_t(window->winId());
  // Waits for the X server's answer. A failed query gives a null reply, which counts as not
  // embedded yet.
  std::unique_ptr<xcb_query_tree_reply_t, FreeDeleter> tree(
      xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr));
  if (!tree || tree->parent == tree->root) return std::nullopt;
  // The window's own origin (0, 0), translated to the root window, is its place on the screen.
  std::unique_ptr<xcb_translate_coordinates_reply_t, FreeDeleter> at(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, tree->root, 0, 0), nullptr));
  if (!at) return std::nullopt;
  // The X server counts in device pixels, while the widget's size is already in Qt's units, so
  // only the position is divided: x 2880 at ratio 2 becomes 1440.
  return QRect(QPoint(at->dst_x, at->dst_y) / window->devicePixelRatio(), window->size());
}

}  // namespace

namespace ui {

// The exported object of the StatusNotifier backend.
class StatusItem::Sni {
 public:
  Sni(StatusItem& item, QDBusConnection bus)
      : bus_(std::move(bus)),
        service_(QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(++itemCount)) {
    adaptor_ = new StatusNotifierItemAdaptor(&object_, item);
  }
  ~Sni() { unexport(); }

  // The object is registered before the name, so that whoever sees the name appear finds the
  // object there. When the name is refused the object is withdrawn again, so a failure leaves
  // nothing exported. Calling it again once exported changes nothing.
  bool exportItem() {
    if (exported_) return true;
    if (!bus_.registerObject(kItemPath, &object_, QDBusConnection::ExportAdaptors)) return false;
    if (!bus_.registerService(service_)) {
      bus_.unregisterObject(kItemPath);
      return false;
    }
    exported_ = true;
    return true;
  }
  // The reverse of exportItem: the name goes first, so that it does not point to an object already
  // withdrawn.
  void unexport() {
    if (!exported_) return;
    bus_.unregisterService(service_);
    bus_.unregisterObject(kItemPath);
    exported_ = false;
  }

  QString service() const { return service_; }
  StatusNotifierItemAdaptor* adaptor() const { return adaptor_; }

 private:
  QDBusConnection bus_;
  QString service_;
  QObject object_;
  StatusNotifierItemAdaptor* adaptor_ = nullptr;
  bool exported_ = false;
};

// The QSystemTrayIcon backend. It shows the item's image or, without one, the drawn slot clock,
// and finds out when the tray has really taken the icon in.
class StatusItem::Tray {
 public:
  explicit Tray(StatusItem& item) : item_(item) {
    // The lambda may hold `this` because the connection ends with icon_, which is a member of this
    // Tray.
    QObject::connect(&icon_, &QSystemTrayIcon::activated, &item,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                       const QRect rect = geometry();
                       std::optional<QPoint> point;
                       // Before the tray has embedded the icon the rectangle is empty; the signal
                       // then carries no point and the item keeps the place it remembered.
                       if (rect.isValid() && !rect.isEmpty()) {
                         item_.geometry_ = rect;
                         point = rect.center();
                       }
                       switch (reason) {
                         case QSystemTrayIcon::Trigger:
                         case QSystemTrayIcon::DoubleClick:
                           Q_EMIT item_.activated(point);
                           break;
                         case QSystemTrayIcon::MiddleClick:
                           Q_EMIT item_.secondaryActivated(point);
                           break;
                         case QSystemTrayIcon::Context:
                           // A context menu belongs at the pointer, not at the icon's centre.
                           Q_EMIT item_.contextMenuRequested(QCursor::pos());
                           break;
                         case QSystemTrayIcon::Unknown:
                           break;
                       }
                     });
  }
  void update() {
    // The tray scales the icon into its slot, so the clock gets one drawing per likely slot size
    // and the one picked is not scaled; drawn again only when it changed, not at every tick.
    const QString drawn = item_.image_.isNull() ? item_.slotClock_ + u'|' + item_.titleFont_.toString() +
                                                      u'|' + item_.titleColor_.name(QColor::HexArgb)
                                                : QString::number(item_.image_.cacheKey());
    // The key is the image's cache key or, without an image, the clock text, font and colour
    // joined by "|". It is not empty in either case, so the first update differs from the empty
    // drawn_ and sets the icon.
    if (drawn != drawn_) {
      drawn_ = drawn;
      QIcon icon;
      if (!item_.image_.isNull()) {
        icon.addPixmap(QPixmap::fromImage(item_.image_));
      } else if (!item_.slotClock_.isEmpty()) {
        for (const int side : {16, 20, 22, 24, 26, 28, 30, 32, 36, 40, 48, 64})
          icon.addPixmap(QPixmap::fromImage(item_.slotImage(side)));
      }
      icon_.setIcon(icon);
      hasImage_ = !icon.isNull();
    }
    // Qt refuses to show a tray icon without an image, and does not retry.
    if (shown_ && !icon_.isVisible() && hasImage_) icon_.show();
    // Outside the comparison above, because the tool tip can change while the drawing stays the
    // same.
    icon_.setToolTip(item_.slotToolTip());
  }
  void show() {
    // The wish to be shown is remembered even without an image; update() then shows the icon when
    // the first image arrives.
    shown_ = true;
    if (hasImage_) icon_.show();
  }
  QRect geometry() const {
    if (const auto embedded = embeddedGeometry(watched_, icon_.geometry())) return *embedded;
    return {};
  }
  bool isEmbedded() const { return embedded_; }
  // The tray maps the icon's window when it takes it in, and Qt paints it then.
  void watchEmbedding() {
    // Called after showing and after each refresh, since Qt's window may not exist until the icon
    // is visible. Once a window is watched or the icon is embedded there is nothing left to do.
    if (!shown_ || embedded_ || watched_) return;
    watched_ = trayIconWindow();
    if (!watched_) {
      // A tray of the platform's own that embeds nothing: its place is what Qt reports.
      if (icon_.isVisible()) {
        embedded_ = true;
        Q_EMIT item_.placed();
      }
      return;
    }
    watched_->installEventFilter(&filter_);
    // The tray may have taken the window in before the filter was installed, so look once without
    // waiting for an event.
    filter_.check();
  }

 private:
  // Looks at the icon window's events without consuming any: each paint, move or show is a chance
  // that the embedding has happened.
  class EmbeddingFilter : public QObject {
   public:
    explicit EmbeddingFilter(Tray& tray) : tray_(tray) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint || event->type() == QEvent::Move || event->type() == QEvent::Show)
        check();
      return false;
    }
    void check() {
      // Once embedded_ is set, later events no longer query the X server, and placed() is emitted
      // at most once for each Tray.
      if (tray_.embedded_ || !embeddedGeometry(tray_.watched_, tray_.icon_.geometry())) return;
      // Set before the signal, so that a receiver asking isPlacing() already gets false.
      tray_.embedded_ = true;
      Q_EMIT tray_.item_.placed();
    }

   private:
    Tray& tray_;
  };
  bool embedded_ = false;
  // The window is Qt's and may be deleted by Qt; the pointer then turns null and watchEmbedding
  // can look for a window again.
  QPointer<QWidget> watched_;
  // Declared before icon_ and so destroyed after it: the filter still exists while the icon's
  // window goes.
  EmbeddingFilter filter_{*this};

 private:
  StatusItem& item_;
  QSystemTrayIcon icon_;
  QString drawn_;
  bool shown_ = false;
  bool hasImage_ = false;
};

// Where there is no tray: a small always-on-top window at the top right of the
// screen with the icon and the clock.
class StatusItem::Bar {
 public:
  explicit Bar(StatusItem& item) : widget_(item) {}
  void update() { widget_.relayout(); }
  void show() {
    widget_.relayout();
    widget_.show();
  }
  QWidget* widget() { return &widget_; }

 private:
  class Widget : public QWidget {
   public:
    explicit Widget(StatusItem& item)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus),
          item_(item) {
      setAttribute(Qt::WA_ShowWithoutActivating);
      setWindowTitle(QStringLiteral("Quenby"));
    }
    // Fits the window to its content and puts it back in the corner, as a new width moves its left
    // edge. An image 16 wide and a title 30 wide give 16 + (30 + 4) + 2 * 4 = 58; with neither,
    // the width is kHeight.
    void relayout() {
      setFont(item_.titleFont_);
      const QFontMetrics metrics(font());
      const int textWidth = item_.title_.isEmpty() ? 0 : metrics.horizontalAdvance(item_.title_) + kPadding;
      const int imageWidth =
          item_.image_.isNull() ? 0 : int(item_.image_.width() / item_.image_.devicePixelRatio());
      const int height = qMax(kHeight, metrics.height() + 4);
      const QSize size(qMax(kHeight, imageWidth + textWidth + 2 * kPadding), height);
      resize(size);
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last column inside the area, hence the + 1: with right() 1919 and
        // width 58 the window starts at 1862 and ends at 1919.
        move(area.right() - size.width() + 1, area.top());
      }
      setToolTip(item_.toolTip_);
      update();
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter painter(this);
      painter.fillRect(rect(), palette().window());
      int x = kPadding;
      if (!item_.image_.isNull()) {
        const QSizeF imageSize = item_.image_.deviceIndependentSize();
        const QRectF target(QPointF(x, (height() - imageSize.height()) / 2), imageSize);
        if (item_.template_) {
          painter.drawImage(target, templateImage());
        } else {
          painter.drawImage(target, item_.image_);
        }
        x += int(imageSize.width()) + kPadding;
      }
      if (!item_.title_.isEmpty()) {
        painter.setPen(palette().windowText().color());
        // The rectangle is shifted, not the text in it: a positive baseline offset raises the
        // title by that many pixels.
        painter.drawText(QRect(x, -item_.titleBaseline_, width() - x, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, item_.title_);
      }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
      // Remembered so that geometry() still has a place to give after the bar is hidden.
      item_.geometry_ = frameGeometry();
      const QPoint point = event->globalPosition().toPoint();
      if (event->button() == Qt::LeftButton) Q_EMIT item_.activated(point);
      if (event->button() == Qt::MiddleButton) Q_EMIT item_.secondaryActivated(point);
      if (event->button() == Qt::RightButton) Q_EMIT item_.contextMenuRequested(point);
    }
    void wheelEvent(QWheelEvent* event) override {
      const QPoint delta = event->angleDelta();
      // The raw angle deltas are passed on, one signal per axis, so a diagonal movement emits two.
      if (delta.y() != 0) Q_EMIT item_.scrolled(delta.y(), Qt::Vertical);
      if (delta.x() != 0) Q_EMIT item_.scrolled(delta.x(), Qt::Horizontal);
    }

   private:
    static constexpr int kHeight = 24;
    static constexpr int kPadding = 4;
    // A template image takes the bar's text colour, as trays do with theirs; made again only
    // when the image or the colour changed.
    const QImage& templateImage() {
      const QColor color = palette().windowText().color();
      if (tintedKey_ != item_.image_.cacheKey() || tintedColor_ != color.rgba()) {
        tinted_ = item_.image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&tinted_);
        // SourceIn keeps the image's alpha and replaces its colours: a half-transparent black
        // pixel becomes a half-transparent pixel of the text colour. The format converted to above
        // must therefore have an alpha channel.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted_.rect(), color);
        tint.end();
        tintedKey_ = item_.image_.cacheKey();
        tintedColor_ = color.rgba();
      }
      return tinted_;
    }

    StatusItem& item_;
    QImage tinted_;
    qint64 tintedKey_ = 0;
    QRgb tintedColor_ = 0;
  };

  Widget widget_;
};

StatusItem::StatusItem(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
  registerSniTypes();
}

// Defined here, where Sni, Tray and Bar are complete types, as the unique pointers to them need
// for deletion.
StatusItem::~StatusItem() = default;

void StatusItem::show() {
  if (shown_) return;
  shown_ = true;
  if (bus_.isConnected()) {
    // The watch is set up before asking whether the service is there, so that one starting in
    // between is not missed. It stays for the item's lifetime and switches backends whenever the
    // service comes or goes.
    auto* watch = new QDBusServiceWatcher(
        kWatcherService, bus_,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watch, &QDBusServiceWatcher::serviceRegistered, this, [this] { watcherAppeared(); });
    connect(watch, &QDBusServiceWatcher::serviceUnregistered, this, [this] { watcherGone(); });
    watcherWatch_ = watch;
    if (bus_.interface() && bus_.interface()->isServiceRegistered(kWatcherService)) {
      watcherAppeared();
      return;
    }
  }
  useFallback();
}

QString StatusItem::serviceName() const { return sni_ ? sni_->service() : QString(); }

void StatusItem::setImage(const QImage& image) {
  image_ = image;
  // The signal carries no picture; it tells hosts to read the icon again, so image_ must be set
  // before it.
  if (sni_) Q_EMIT sni_->adaptor()->NewIcon();
  refreshBackend();
}

void StatusItem::setImageIsTemplate(bool isTemplate) {
  template_ = isTemplate;
  refreshBackend();
}

void StatusItem::setTitle(const QString& title) {
  // An unchanged title causes no D-Bus signal and no new layout.
  if (title == title_) return;
  title_ = title;
  if (sni_) Q_EMIT sni_->adaptor()->XAyatanaNewLabel(title_, title_);
  refreshBackend();
}

void StatusItem::setTitleFont(const QFont& font, int baselineOffset) {
  if (font == titleFont_ && baselineOffset == titleBaseline_) return;
  titleFont_ = font;
  titleBaseline_ = baselineOffset;
  refreshBackend();
}

void StatusItem::setTitleColor(const QColor& color) {
  if (color == titleColor_) return;
  titleColor_ = color;
  refreshBackend();
}

void StatusItem::setSlotClock(const QString& hoursMinutes, const QString& toolTipLine) {
  if (hoursMinutes == slotClock_ && toolTipLine == slotClockLine_) return;
  slotClock_ = hoursMinutes;
  slotClockLine_ = toolTipLine;
  // Only the tray's square slot shows it; the bar and the watcher show the title.
  if (backend_ == Backend::SystemTray && tray_) tray_->update();
}

// An image set by the caller is returned as it is, whatever `side` says. Otherwise the clock is
// drawn into a square of that side, at the largest font size whose ink fits.
QImage StatusItem::slotImage(int side) const {
  if (!image_.isNull()) return image_;
  if (slotClock_.isEmpty() || side <= 0) return {};
  // One line, or two split at the separator: whichever lets the digits be taller.
  const QStringList oneLine{slotClock_};
  // "12:34" splits into "12" and "34". Without a colon, or with the only one in front, both
  // candidates are the same single line.
  const qsizetype colon = slotClock_.lastIndexOf(u':');
  const QStringList twoLines =
      colon > 0 ? QStringList{slotClock_.left(colon), slotClock_.mid(colon + 1)} : oneLine;
  const qreal room = side - 2;  // a pixel of margin all round
  QFont font = titleFont_;
  // The space between two lines grows with the font, 2 pixels at size 16, but is at least 1.
  const auto gapOf = [](int pixels) { return std::max(1.0, pixels / 8.0); };
  // Measures the ink, not the font's line height. With side 22 there is room for 20; at size 12
  // the gap takes 1.5, so two lines of equal ink may each be 9.25 high. It leaves the tried size
  // set in `font`.
  const auto fits = [&](const QStringList& lines, int pixels) {
    font.setPixelSize(pixels);
    const QFontMetricsF metrics(font);
    qreal width = 0, height = gapOf(pixels) * (lines.size() - 1);
    for (const QString& line : lines) {
      const QRectF ink = metrics.tightBoundingRect(line);
      width = std::max(width, ink.width());
      height += ink.height();
    }
    return width <= room && height <= room;
  };
  // Tries sizes upwards from 4 and stops at the first that does not fit; 0 means that not even 4
  // did.
  const auto largest = [&](const QStringList& lines) {
    int low = 0;
    for (int pixels = 4; pixels <= side && fits(lines, pixels); ++pixels) low = pixels;
    return low;
  };
  const int single = largest(oneLine), dual = largest(twoLines);
  // On a tie the clock stays on one line.
  const QStringList& lines = dual > single ? twoLines : oneLine;
  const int pixels = std::max(single, dual);
  QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  // Nothing legible fits: the slot gets a transparent picture, not a null one.
  if (pixels == 0) return out;
  // The measuring left its last tried size in the font, often one too large.
  font.setPixelSize(pixels);
  const QFontMetricsF metrics(font);
  QList<QRectF> inks;
  qreal height = gapOf(pixels) * (lines.size() - 1);
  for (const QString& line : lines) {
    inks.append(metrics.tightBoundingRect(line));
    height += inks.last().height();
  }
  QPainter painter(&out);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(titleColor_.isValid() ? titleColor_
                                       : QGuiApplication::palette().color(QPalette::WindowText));
  // Centres the block of lines: ink and gap of 18 in a side of 22 start at 2.
  qreal top = (side - height) / 2;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // Placed by its ink, so that the digits, not the font's line height, fill the slot.
    const QRectF& ink = inks[i];
    // drawText takes the baseline, and ink.top() is negative for ink above it: with top 2 and
    // ink.top() -9 the baseline lands at 11 and the ink starts at 2.
    painter.drawText(QPointF((side - ink.width()) / 2 - ink.left(), top - ink.top()), lines[i]);
    top += ink.height() + gapOf(pixels);
  }
  return out;
}

QString StatusItem::slotToolTip() const {
  if (slotClockLine_.isEmpty()) return toolTip_;
  return toolTip_.isEmpty() ? slotClockLine_ : slotClockLine_ + u'\n' + toolTip_;
}

void StatusItem::setToolTip(const QString& toolTip) {
  if (toolTip == toolTip_) return;
  toolTip_ = toolTip;
  if (sni_) Q_EMIT sni_->adaptor()->NewToolTip();
  refreshBackend();
}

// True from the choice of the tray until it has embedded the icon, when placed() is emitted; the
// other backends have no such wait.
bool StatusItem::isPlacing() const {
  return backend_ == Backend::SystemTray && tray_ && !tray_->isEmbedded();
}

// Prefers a live rectangle from the current backend. Failing that it gives the last place
// remembered from a click or from rememberPosition, which may be none at all.
std::optional<QRect> StatusItem::geometry() const {
  if (backend_ == Backend::SystemTray && tray_ && tray_->isEmbedded()) {
    const QRect rect = tray_->geometry();
    if (rect.isValid() && !rect.isEmpty()) return rect;
  }
  if (backend_ == Backend::BarWindow && bar_ && bar_->widget()->isVisible())
    return bar_->widget()->frameGeometry();
  return geometry_;
}

QWidget* StatusItem::barWindow() const {
  return backend_ == Backend::BarWindow && bar_ ? bar_->widget() : nullptr;
}

void StatusItem::watcherAppeared() {
  // Kept from an earlier watcher if there was one, so the item returns under the same service
  // name.
  if (!sni_) sni_ = std::make_unique<Sni>(*this, bus_);
  if (!sni_->exportItem()) {
    qWarning("Status item: cannot export the item on D-Bus; using the tray fallback");
    // Without this the setters would go on emitting signals on an object that is not exported.
    sni_.reset();
    useFallback();
    return;
  }
  backend_ = Backend::StatusNotifier;
  // The tray icon is destroyed, so that the item does not show twice, and a later fallback builds
  // a new one that waits for its embedding afresh. The bar is only hidden and is used again.
  if (tray_) tray_.reset();
  if (bar_) bar_->widget()->hide();
  // Needed each time, even when the item was still exported: a restarted watcher knows nothing of
  // earlier registrations.
  registerWithWatcher();
}

void StatusItem::watcherGone() {
  // The item itself stays exported, ready for the next watcher; only the backend in use changes.
  if (backend_ != Backend::StatusNotifier) return;
  useFallback();
}

void StatusItem::useFallback() {
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    backend_ = Backend::SystemTray;
    if (!tray_) tray_ = std::make_unique<Tray>(*this);
    // The order matters: update() makes the image without which Qt shows no icon, show() makes the
    // icon visible, and only then is there a window for watchEmbedding() to find.
    tray_->update();
    tray_->show();
    tray_->watchEmbedding();
  } else {
    backend_ = Backend::BarWindow;
    if (!bar_) bar_ = std::make_unique<Bar>(*this);
    bar_->show();
  }
}

void StatusItem::registerWithWatcher() {
  QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, "/StatusNotifierWatcher",
                                                     kWatcherService, "RegisterStatusNotifierItem");
  call << sni_->service();
  // Sent without waiting, so a slow watcher does not block the main thread; no slot is named for
  // the reply or an error.
  bus_.callWithCallback(call, this, nullptr, nullptr);
}

void StatusItem::rememberPosition(std::optional<QPoint> position) {
  // A bare point becomes a rectangle of one pixel, whose centre is that point. Without a position
  // the earlier place is kept.
  if (position) geometry_ = QRect(*position, QSize(1, 1));
}

// Only the backend in use is updated. The D-Bus item needs nothing here, as the setters emit its
// change signals themselves.
void StatusItem::refreshBackend() {
  if (backend_ == Backend::SystemTray && tray_) {
    tray_->update();
    tray_->watchEmbedding();  // an icon first shown with its first image
  }
  if (backend_ == Backend::BarWindow && bar_) bar_->update();
}

}  // namespace ui
