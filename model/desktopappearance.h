#pragma once

#include <QDBusConnection>
#include <QObject>

#include "platform/ui/desktopcolorscheme.h"

// Keeps "AppleInterfaceStyle" of the standard user defaults in step with the
// desktop's dark preference: "Dark" while the desktop is dark, no key otherwise,
// which is what the theme switch and the status item read.
class DesktopAppearance : public QObject {
  Q_OBJECT

 public:
  explicit DesktopAppearance(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

  // Follows the desktop from its first answer on; until then the stored key of the
  // last run stands.
  void start() { scheme_.start(); }
  bool isDark() const { return scheme_.isDark(); }

 Q_SIGNALS:
  // After the first answer and after every change of the stored state.
  void changed(bool dark);

 private:
  ui::DesktopColorScheme scheme_;
};
