#pragma once

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <optional>

namespace hotkey {

// An X11 key: the keysym and the core modifier mask.
struct X11Key {
  quint32 keysym = 0;
  quint16 modifiers = 0;
  bool operator==(const X11Key&) const = default;
};

// "Ctrl+Shift+K" as the X11 key it is; nothing for keys we cannot grab.
std::optional<X11Key> x11Key(const QKeySequence& sequence);
// The same as a trigger text of the desktop's shortcut portal ("CTRL+SHIFT+k").
QString portalTrigger(const QKeySequence& sequence);

// Binds one key combination, anywhere on the desktop, to activated(). Through
// the desktop's GlobalShortcuts portal where it offers one (the desktop may let
// the user confirm or change it), else through an X11 key grab on the root
// window; where neither works (Wayland without the portal), nothing is bound.
class GlobalHotkey : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  enum class Binding { None, Portal, X11Grab };

  explicit GlobalHotkey(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
  ~GlobalHotkey() override;

  // Replaces the binding; an empty sequence only unbinds. The portal answers
  // later, so binding() may change after the call.
  void bind(const QKeySequence& sequence);
  void unbind();
  Binding binding() const { return binding_; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 Q_SIGNALS:
  void activated();
  void bindingChanged(Binding binding);

 private Q_SLOTS:
  void portalSessionCreated(uint response, const QVariantMap& results);
  void portalActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                       const QVariantMap& options);

 private:
  void tryPortal();
  bool grabX11();
  void ungrabX11();
  void setBinding(Binding binding);
  QString requestPath(const QString& token) const;

  QDBusConnection bus_;
  QKeySequence sequence_;
  Binding binding_ = Binding::None;
  QString session_;
  quint64 generation_ = 0;
  QList<quint8> grabbedKeycodes_;
  quint16 grabbedModifiers_ = 0;
};

}  // namespace hotkey
