#pragma once

#include <QColor>
#include <QDBusConnection>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

namespace ui {

// The program's item in the desktop's status area: an image (the day icon), a
// short text beside it (the clock) and a tooltip. It is shown by the first of
//  - a StatusNotifierItem of our own registered with the session's
//    org.kde.StatusNotifierWatcher (the text travels as its label, which trays
//    that show labels display),
//  - the X11 system tray through Qt, where no watcher runs (one small square slot for an
//    image: the icon alone, or the compact clock where there is no icon; the tooltip carries
//    the clock),
//  - a small frameless bar window at the top right of the screen, where there
//    is no tray at all (image and text).
class StatusItem : public QObject {
  Q_OBJECT

 public:
  enum class Backend { StatusNotifier, SystemTray, BarWindow };

  // Watcher names the item registers with, in order of preference.
  static constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
  static constexpr const char* kItemPath = "/StatusNotifierItem";

  // `bus` is the session bus in the program, a private bus in tests.
  explicit StatusItem(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
  ~StatusItem() override;

  // Picks the backend and shows the item; a watcher that comes or goes later
  // moves the item between the StatusNotifier and the fallback backends.
  void show();
  Backend backend() const { return backend_; }
  // The D-Bus name the StatusNotifierItem is exported under.
  QString serviceName() const;

  // A null image or an empty text removes that part.
  void setImage(const QImage& image);
  // A template image carries only shape; trays recolour it for their panel.
  void setImageIsTemplate(bool isTemplate);
  void setTitle(const QString& title);
  // The font of the text where we draw it ourselves (the bar window); the
  // baseline offset moves the text up by that many pixels.
  void setTitleFont(const QFont& font, int baselineOffset = 0);
  // The colour of the text where we draw it into the image (an invalid colour: the palette's).
  void setTitleColor(const QColor& color);
  // The clock for a tray of small square slots, which scales whatever it is given into the
  // slot: `hoursMinutes` ("14:05") is what the slot shows where there is no image, and the
  // tooltip leads with `toolTipLine`. Empty texts: no clock there.
  void setSlotClock(const QString& hoursMinutes, const QString& toolTipLine);
  void setToolTip(const QString& toolTip);
  QImage image() const { return image_; }
  QString title() const { return title_; }
  QString toolTip() const { return toolTip_; }
  // What a tray of square slots shows in a slot of `side` pixels: the image as it is (it is
  // never shrunk to make room for a clock), else the slot clock as large as fits, in two lines
  // where that is larger; a null image when there is neither.
  QImage slotImage(int side) const;
  // The tooltip such a tray shows.
  QString slotToolTip() const;

  // Where the item is on screen, as far as the tray has told: the last click
  // position of a StatusNotifier tray, the tray icon's rectangle, or the bar
  // window. Nothing before the tray said so.
  std::optional<QRect> geometry() const;
  // Whether the item's place is still to come: the tray has not yet taken in the icon, which
  // until then reports the screen's top-left corner. placed() says when it has.
  bool isPlacing() const;

  // For the tray end-to-end test and the bar window: the widget that shows the
  // item in the BarWindow backend, nullptr otherwise.
  QWidget* barWindow() const;

 Q_SIGNALS:
  // A primary click; `position` is the screen point the tray reported, if any.
  void activated(std::optional<QPoint> position);
  // A middle click.
  void secondaryActivated(std::optional<QPoint> position);
  // A right click: the program pops up its menu at the position (or the pointer).
  void contextMenuRequested(std::optional<QPoint> position);
  // The place of the item is known now (see isPlacing()).
  void placed();
  // The wheel over the item; `delta` in eighths of a degree as Qt counts them.
  void scrolled(int delta, Qt::Orientation orientation);

 private:
  friend class StatusNotifierItemAdaptor;
  class Sni;
  class Tray;
  class Bar;

  void watcherAppeared();
  void watcherGone();
  void useFallback();
  void registerWithWatcher();
  void rememberPosition(std::optional<QPoint> position);
  void refreshBackend();

  QDBusConnection bus_;
  Backend backend_ = Backend::BarWindow;
  bool shown_ = false;
  QImage image_;
  bool template_ = false;
  QString title_;
  QString toolTip_;
  QFont titleFont_;
  int titleBaseline_ = 0;
  QColor titleColor_;
  QString slotClock_;
  QString slotClockLine_;
  std::optional<QRect> geometry_;
  std::unique_ptr<Sni> sni_;
  std::unique_ptr<Tray> tray_;
  std::unique_ptr<Bar> bar_;
  QObject* watcherWatch_ = nullptr;
};

}  // namespace ui
