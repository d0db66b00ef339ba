/*
 * Describes the status item as a tray sees it over D-Bus: fixed answers for what stays the same,
 * reads from a StatusItem for icon, tooltip and label, and slots for clicks and scrolling. The
 * signals let a tray know that a value has changed. The two structures need their stream operators
 * and metatype declarations before they can serve as property types.
 */
#pragma once

#include <QByteArray>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>

// The wire types of the StatusNotifierItem interface and the adaptor that
// exports an item. Shared with the tests, which read the item back over D-Bus.
namespace ui {

// One image as the interface carries it: ARGB32 pixels in network byte order.
struct SniPixmap {
  int width = 0;
  int height = 0;
  // Rows follow one another without padding, four bytes a pixel in the order A, R, G, B.
  QByteArray bytes;
};
using SniPixmapList = QList<SniPixmap>;

// Goes over the wire in the order of its fields; the item fills in only the title.
struct SniToolTip {
  QString iconName;
  SniPixmapList pixmaps;
  QString title;
  QString text;
};

SniPixmap toSniPixmap(const QImage& image);
QImage fromSniPixmap(const SniPixmap& pixmap);
// Only the first call registers anything; it must come before either structure is sent or read as
// a D-Bus type.
void registerSniTypes();

class StatusItem;

class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ category)
  Q_PROPERTY(QString Id READ id)
  Q_PROPERTY(QString Title READ title)
  Q_PROPERTY(QString Status READ status)
  Q_PROPERTY(int WindowId READ windowId)
  Q_PROPERTY(QString IconName READ iconName)
  Q_PROPERTY(QString IconThemePath READ iconThemePath)
  Q_PROPERTY(ui::SniPixmapList IconPixmap READ iconPixmap)
  Q_PROPERTY(QString OverlayIconName READ emptyText)
  Q_PROPERTY(ui::SniPixmapList OverlayIconPixmap READ noPixmaps)
  Q_PROPERTY(QString AttentionIconName READ emptyText)
  Q_PROPERTY(ui::SniPixmapList AttentionIconPixmap READ noPixmaps)
  Q_PROPERTY(ui::SniToolTip ToolTip READ toolTip)
  Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
  Q_PROPERTY(QDBusObjectPath Menu READ menu)
  Q_PROPERTY(QString XAyatanaLabel READ label)
  Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)

 public:
  // The adaptor becomes a child of exported, which deletes it; item is only referenced and must
  // outlive it.
  StatusNotifierItemAdaptor(QObject* exported, StatusItem& item);

  QString category() const { return QStringLiteral("ApplicationStatus"); }
  QString id() const { return QStringLiteral("quenby"); }
  QString title() const;
  QString status() const { return QStringLiteral("Active"); }
  int windowId() const { return 0; }
  // With no name to look up in a theme, the icon comes from IconPixmap alone.
  QString iconName() const { return {}; }
  QString iconThemePath() const { return {}; }
  SniPixmapList iconPixmap() const;
  QString emptyText() const { return {}; }
  SniPixmapList noPixmaps() const { return {}; }
  SniToolTip toolTip() const;
  // False tells the tray that a primary click should call Activate rather than open a menu.
  bool itemIsMenu() const { return false; }
  // The right-click menu is ours (ContextMenu), not exported over D-Bus.
  QDBusObjectPath menu() const { return QDBusObjectPath("/NO_DBUSMENU"); }
  QString label() const;
  // The guide hints at the label's width; being the label itself, it asks for just the room of the
  // current text.
  QString labelGuide() const { return label(); }

 public Q_SLOTS:
  void Activate(int x, int y);
  void SecondaryActivate(int x, int y);
  void ContextMenu(int x, int y);
  void Scroll(int delta, const QString& orientation);

 Q_SIGNALS:
  void NewTitle();
  void NewIcon();
  void NewAttentionIcon();
  void NewOverlayIcon();
  void NewToolTip();
  void NewStatus(const QString& status);
  // Unlike the signals for title, icon and tooltip, this one carries the new values itself.
  void XAyatanaNewLabel(const QString& label, const QString& guide);

 private:
  StatusItem& item_;
};

}  // namespace ui

// These stay in the global namespace, where QDBusArgument lives, so that Qt's registration
// templates find them by argument-dependent lookup.
QDBusArgument& operator<<(QDBusArgument& argument, const ui::SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, ui::SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const ui::SniToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, ui::SniToolTip& toolTip);

Q_DECLARE_METATYPE(ui::SniPixmap)
Q_DECLARE_METATYPE(ui::SniToolTip)
