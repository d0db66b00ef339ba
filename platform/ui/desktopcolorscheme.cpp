#include "platform/ui/desktopcolorscheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace {

const char* const kService = "org.freedesktop.portal.Desktop";
const char* const kPath = "/org/freedesktop/portal/desktop";
const char* const kInterface = "org.freedesktop.portal.Settings";
const char* const kNamespace = "org.freedesktop.appearance";
const char* const kKey = "color-scheme";

// Read wraps the value in one variant more than the portal documents; newer
// portals and SettingChanged do not. Either way the number is inside.
std::optional<uint> colorSchemeFrom(QVariant value) {
  while (value.userType() == qMetaTypeId<QDBusVariant>())
    value = qvariant_cast<QDBusVariant>(value).variant();
  switch (value.typeId()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
      return value.toUInt();
    default:
      return std::nullopt;
  }
}

bool paletteIsDark() { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; }

}  // namespace

namespace ui {

DesktopColorScheme::DesktopColorScheme(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

void DesktopColorScheme::start() {
  if (qApp) qApp->installEventFilter(this);
  // Subscribed before asking, so no change falls between the answer and the subscription.
  // The bus delivers only signals sent by the current owner of the portal's name.
  // The bus matches the slot's parameters by type name, known only once registered.
  qRegisterMetaType<QDBusVariant>();
  if (!bus_.connect(kService, kPath, kInterface, "SettingChanged", this,
                    SLOT(settingChanged(QString, QString, QDBusVariant))))
    qWarning("DesktopColorScheme: cannot follow the desktop's settings portal");
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Read");
  call << QString(kNamespace) << QString(kKey);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
    finished->deleteLater();
    const QDBusMessage reply = finished->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
      portalAnswered(std::nullopt);
      return;
    }
    portalAnswered(colorSchemeFrom(reply.arguments().first()));
  });
}

bool DesktopColorScheme::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && answered_) decide();
  return QObject::eventFilter(watched, event);
}

void DesktopColorScheme::settingChanged(const QString& nameSpace, const QString& key,
                                        const QDBusVariant& value) {
  if (nameSpace != kNamespace || key != kKey) return;
  colorScheme_ = colorSchemeFrom(value.variant());
  if (answered_) decide();
}

void DesktopColorScheme::portalAnswered(std::optional<uint> colorScheme) {
  // A change signalled while the question was on its way is newer than the answer.
  if (!colorScheme_) colorScheme_ = colorScheme;
  answered_ = true;
  decide();
}

void DesktopColorScheme::decide() {
  const bool dark = colorScheme_ == 1u || (colorScheme_ != 2u && paletteIsDark());
  if (dark_ == dark) return;
  dark_ = dark;
  Q_EMIT changed(dark);
}

}  // namespace ui
