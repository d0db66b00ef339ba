/*
 * Turns each reported change of the desktop's colour scheme into a stored default first and a
 * signal second, so directly connected slots run after the write.
 */
#include "model/desktopappearance.h"

#include "platform/foundation/userdefaults.h"

DesktopAppearance::DesktopAppearance(QDBusConnection bus, QObject* parent)
    : QObject(parent), scheme_(std::move(bus)) {
  connect(&scheme_, &ui::DesktopColorScheme::changed, this, [this](bool dark) {
    auto& standard = foundation::UserDefaults::standard();
    if (dark)
      standard.set(QString("Dark"), "AppleInterfaceStyle");
    else
      standard.removeObject("AppleInterfaceStyle");
    Q_EMIT changed(dark);
  });
}
