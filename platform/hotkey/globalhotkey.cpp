/*
 * Delivers one key combination, pressed anywhere on the desktop, as activated(), over one of two
 * routes. bind() drops the old binding and asks the session bus for the portal's version; a good
 * answer leads to CreateSession, whose Response signal reaches portalSessionCreated(), which sends
 * BindShortcuts. With no bus connection or an error reply, grabX11() takes the key on the root
 * window and nativeEventFilter() picks its presses out of the event stream. generation_ ties a
 * version reply to the bind() that asked for it, while session_ and grabbedKeycodes_ tell unbind()
 * what there is to undo.
 */
#include "platform/hotkey/globalhotkey.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <memory>

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// Sent in BindShortcuts and compared in portalActivated(), so both must use the same text or
// presses are dropped.
constexpr const char* kShortcutId = "toggle-popover";

struct PortalShortcut {
  QString id;
  QVariantMap properties;
};

// xcb hands out replies from malloc, so the smart pointer must call free() and not delete.
struct FreeDeleter {
  void operator()(void* p) const { free(p); }
};

// Null on every platform but xcb, so callers must test it before using the connection.
xcb_connection_t* x11Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// Takes the first screen's root; grab and ungrab both ask here and so address the same window.
xcb_window_t x11Root(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// Keycodes that produce the keysym in any column of the keyboard map.
QList<quint8> keycodesFor(xcb_connection_t* c, quint32 keysym) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const quint8 first = setup->min_keycode;
  // X11 keycodes lie in 8 to 255, so the count is at most 248 and fits the quint8 of the request.
  const int count = setup->max_keycode - first + 1;
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeDeleter> map(
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, quint8(count)), nullptr));
  QList<quint8> codes;
  if (!map) return codes;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
  // The reply is one flat array with a row of perCode keysyms per keycode: with 7 columns, the row
  // of keycode first + 2 starts at index 14.
  const int perCode = map->keysyms_per_keycode;
  for (int i = 0; i < count; ++i)
    for (int j = 0; j < perCode; ++j)
      if (syms[i * perCode + j] == keysym) {
        codes.append(quint8(first + i));
        // One hit is enough: a keysym found in several columns must still list its keycode once.
        break;
      }
  return codes;
}

// Caps Lock and Num Lock must not stop the shortcut.
const quint16 kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

}  // namespace

Q_DECLARE_METATYPE(PortalShortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
  // The field order is the wire format, a string and then a map of variants; operator>> must read
  // in the same order.
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

namespace hotkey {

// Qt names letters by their upper-case code, while the unshifted key carries the lower-case
// keysym. Ctrl+Shift+K has key 0x4b, which becomes 'a' + 10 = 0x6b, with mask Shift (1) | Control
// (4) = 5. Empty sequences and those of several chords give nothing.
std::optional<X11Key> x11Key(const QKeySequence& sequence) {
  if (sequence.count() != 1) return std::nullopt;
  const QKeyCombination combination = sequence[0];
  const int key = combination.key();
  quint32 keysym = 0;
  // Letters must be tested first, since they also lie between Space and AsciiTilde and would come
  // out there as upper-case keysyms. The rest of that range has keysyms equal to its ASCII codes.
  // Function keys count up from F1, so F5 is 0xffbe + 4 = 0xffc2.
  if (key >= Qt::Key_A && key <= Qt::Key_Z)
    keysym = quint32('a' + (key - Qt::Key_A));
  else if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
    keysym = quint32(key);
  else if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
    keysym = 0xffbe + quint32(key - Qt::Key_F1);
  else {
    static const QHash<int, quint32> special{
        {Qt::Key_Escape, 0xff1b}, {Qt::Key_Tab, 0xff09},    {Qt::Key_Backspace, 0xff08},
        {Qt::Key_Return, 0xff0d}, {Qt::Key_Enter, 0xff8d},  {Qt::Key_Insert, 0xff63},
        {Qt::Key_Delete, 0xffff}, {Qt::Key_Home, 0xff50},   {Qt::Key_End, 0xff57},
        {Qt::Key_Left, 0xff51},   {Qt::Key_Up, 0xff52},     {Qt::Key_Right, 0xff53},
        {Qt::Key_Down, 0xff54},   {Qt::Key_PageUp, 0xff55}, {Qt::Key_PageDown, 0xff56}};
    // Zero marks a key without a known keysym and becomes nullopt below.
    keysym = special.value(key, 0);
  }
  if (keysym == 0) return std::nullopt;
  const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
  quint16 mask = 0;
  if (modifiers & Qt::ShiftModifier) mask |= XCB_MOD_MASK_SHIFT;
  if (modifiers & Qt::ControlModifier) mask |= XCB_MOD_MASK_CONTROL;
  // Alt as Mod1 and Meta as Mod4 is the usual X11 layout; nativeEventFilter() tests these same
  // bits.
  if (modifiers & Qt::AltModifier) mask |= XCB_MOD_MASK_1;
  if (modifiers & Qt::MetaModifier) mask |= XCB_MOD_MASK_4;
  return X11Key{keysym, mask};
}

// Modifiers come first in capitals and the key last, so F5 with Ctrl and Alt gives "CTRL+ALT+F5".
// The result is empty for anything but a single chord and for a key without a name.
QString portalTrigger(const QKeySequence& sequence) {
  if (sequence.count() != 1) return {};
  const QKeyCombination combination = sequence[0];
  QStringList parts;
  const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
  if (modifiers & Qt::ControlModifier) parts << "CTRL";
  if (modifiers & Qt::AltModifier) parts << "ALT";
  if (modifiers & Qt::ShiftModifier) parts << "SHIFT";
  if (modifiers & Qt::MetaModifier) parts << "LOGO";
  const int key = combination.key();
  QString name;
  if (key >= Qt::Key_A && key <= Qt::Key_Z)
    name = QChar('a' + (key - Qt::Key_A));
  else if (key >= Qt::Key_0 && key <= Qt::Key_9)
    name = QChar('0' + (key - Qt::Key_0));
  else if (key == Qt::Key_Space)
    name = "space";
  else
    name = QKeySequence(combination.key()).toString(QKeySequence::PortableText);
  if (name.isEmpty()) return {};
  parts << name;
  return parts.join('+');
}

GlobalHotkey::GlobalHotkey(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
  // Both types must be registered before BindShortcuts is sent, or QtDBus cannot marshal the list
  // of shortcuts.
  qDBusRegisterMetaType<PortalShortcut>();
  qDBusRegisterMetaType<QList<PortalShortcut>>();
}

// Takes the event filter off and closes the portal session; listeners may still get
// bindingChanged(None) from here.
GlobalHotkey::~GlobalHotkey() { unbind(); }

void GlobalHotkey::bind(const QKeySequence& sequence) {
  unbind();
  sequence_ = sequence;
  if (sequence.isEmpty()) return;
  tryPortal();
}

void GlobalHotkey::unbind() {
  // Outdates a version reply still on its way, so that it cannot bind a sequence that has since
  // been replaced.
  ++generation_;
  if (!session_.isEmpty()) {
    // Close goes to the session's own path, so session_ may be cleared only after this call.
    bus_.call(
        QDBusMessage::createMethodCall(kPortalService, session_, "org.freedesktop.portal.Session", "Close"),
        QDBus::NoBlock);
    bus_.disconnect(kPortalService, kPortalPath, kShortcuts, "Activated", this,
                    SLOT(portalActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    session_.clear();
  }
  // Returns at once when nothing is grabbed, so there is no need to ask which route was in use.
  ungrabX11();
  setBinding(Binding::None);
}

// The portal builds a request's path from the caller's unique bus name and its token, so the path
// is known before the call: ":1.42" with token "quenby7" ends in "request/1_42/quenby7".
QString GlobalHotkey::requestPath(const QString& token) const {
  QString sender = bus_.baseService().mid(1);
  sender.replace('.', '_');
  return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

void GlobalHotkey::tryPortal() {
  if (!bus_.isConnected()) {
    if (!grabX11()) qInfo("Hot key: no shortcut portal and no X11 display; the hot key is not bound");
    return;
  }
  const quint64 generation = generation_;
  QDBusMessage get =
      QDBusMessage::createMethodCall(kPortalService, kPortalPath, "org.freedesktop.DBus.Properties", "Get");
  // The version number itself is not used; an error reply shows that there is no such portal.
  get << QString(kShortcuts) << QStringLiteral("version");
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation] {
    watcher->deleteLater();
    // If bind() is called twice in a row, the first reply holds 1 while generation_ is already 2,
    // and it stops here.
    if (generation != generation_) return;
    if (watcher->isError()) {
      if (!grabX11()) qInfo("Hot key: no shortcut portal and no X11 display; the hot key is not bound");
      return;
    }
    const QString token = QStringLiteral("quenby%1").arg(QRandomGenerator::global()->generate());
    // Subscribed before CreateSession is sent, so that a quick Response is not missed. The random
    // token keeps the path apart from those of other requests.
    bus_.connect(kPortalService, requestPath(token), kRequest, "Response", this,
                 SLOT(portalSessionCreated(uint, QVariantMap)));
    QDBusMessage create =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kShortcuts, "CreateSession");
    create << QVariantMap{{"handle_token", token}, {"session_handle_token", token}};
    bus_.call(create, QDBus::NoBlock);
  });
}

void GlobalHotkey::portalSessionCreated(uint response, const QVariantMap& results) {
  // A response other than 0 means the request was cancelled or failed; the X11 grab is then tried,
  // unless a session already exists.
  if (response != 0 || !session_.isEmpty()) {
    if (session_.isEmpty() && !grabX11())
      qInfo("Hot key: the shortcut portal refused; the hot key is not bound");
    return;
  }
  session_ = results.value("session_handle").toString();
  // The handle is accepted as a plain string or as an object path; with neither, no shortcut is
  // requested.
  if (session_.isEmpty()) session_ = results.value("session_handle").value<QDBusObjectPath>().path();
  if (session_.isEmpty()) return;
  bus_.connect(kPortalService, kPortalPath, kShortcuts, "Activated", this,
               SLOT(portalActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
  const QString token = QStringLiteral("quenby%1").arg(QRandomGenerator::global()->generate());
  QDBusMessage bindCall =
      QDBusMessage::createMethodCall(kPortalService, kPortalPath, kShortcuts, "BindShortcuts");
  const QList<PortalShortcut> shortcuts{
      {kShortcutId,
       {{"description", QCoreApplication::translate("GlobalHotkey", "Show or hide the calendar")},
        {"preferred_trigger", portalTrigger(sequence_)}}}};
  bindCall << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(shortcuts) << QString()
           << QVariantMap{{"handle_token", token}};
  bus_.call(bindCall, QDBus::NoBlock);
  setBinding(Binding::Portal);
}

void GlobalHotkey::portalActivated(const QDBusObjectPath& session, const QString& id, qulonglong,
                                   const QVariantMap&) {
  // Activated comes from the portal's one shared path, so the session and the id decide whether it
  // is ours.
  if (session.path() == session_ && id == QLatin1String(kShortcutId)) Q_EMIT activated();
}

// Succeeds when at least one keycode could be grabbed under all the lock masks.
bool GlobalHotkey::grabX11() {
  xcb_connection_t* c = x11Connection();
  const auto key = x11Key(sequence_);
  if (!c || !key) return false;
  const QList<quint8> codes = keycodesFor(c, key->keysym);
  if (codes.isEmpty()) return false;
  bool grabbed = false;
  for (quint8 code : codes) {
    bool all = true;
    // X11 matches the modifiers of a grab exactly, so each state of the lock keys needs its own.
    // Ctrl+Shift (5) is grabbed as 5, 7, 21 and 23.
    for (quint16 lock : kLockMasks) {
      xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, x11Root(c), key->modifiers | lock, code,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      // Waits for the server's verdict, so a key held by another program is noticed here; the
      // error is ours to free.
      if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
        free(error);
        all = false;
      }
    }
    if (all) {
      grabbedKeycodes_.append(code);
      grabbed = true;
    }
  }
  if (!grabbed) {
    qInfo("Hot key: another program holds %s", qPrintable(sequence_.toString()));
    return false;
  }
  grabbedModifiers_ = key->modifiers;
  // Installed only after a successful grab; ungrabX11() relies on grabbedKeycodes_ being non-empty
  // exactly while the filter is in place.
  QCoreApplication::instance()->installNativeEventFilter(this);
  setBinding(Binding::X11Grab);
  return true;
}

void GlobalHotkey::ungrabX11() {
  if (grabbedKeycodes_.isEmpty()) return;
  // Comes before the connection test, so the filter goes even when there is no display left to
  // ask.
  QCoreApplication::instance()->removeNativeEventFilter(this);
  if (xcb_connection_t* c = x11Connection()) {
    for (quint8 code : grabbedKeycodes_)
      for (quint16 lock : kLockMasks) xcb_ungrab_key(c, code, x11Root(c), grabbedModifiers_ | lock);
    // Nothing here waits for a reply, so without the flush the requests could linger in xcb's
    // buffer.
    xcb_flush(c);
  }
  grabbedKeycodes_.clear();
}

bool GlobalHotkey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  // The top bit only marks events sent by another client and is not part of the type.
  if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
  auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
  // The lock bits are left out on purpose: with Num Lock on, Ctrl+Shift arrives as 21 and must
  // still compare equal to 5.
  const quint16 relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
  if (!grabbedKeycodes_.contains(press->detail) || (press->state & relevant) != grabbedModifiers_)
    return false;
  Q_EMIT activated();
  return true;
}

void GlobalHotkey::setBinding(Binding binding) {
  // Replacing one working grab by another still signals twice, None from unbind() and then
  // X11Grab.
  if (binding == binding_) return;
  binding_ = binding;
  Q_EMIT bindingChanged(binding);
}

}  // namespace hotkey
