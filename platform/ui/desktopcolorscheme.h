#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <optional>

namespace ui {

// Whether the desktop prefers dark. The preference comes from the XDG settings portal
// (org.freedesktop.appearance color-scheme: 1 dark, 2 light, 0 no preference) and follows its changes. Where
// there is no portal, or it states no preference, the lightness of the
// application palette's window colour decides, and palette changes are followed.
class DesktopColorScheme : public QObject {
  Q_OBJECT

 public:
  explicit DesktopColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

  // Asks the portal once (the answer arrives later on the event loop) and
  // follows the desktop from then on.
  void start();
  bool isDark() const { return dark_.value_or(false); }

 Q_SIGNALS:
  // After the first answer and after every change of the preference.
  void changed(bool dark);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private Q_SLOTS:
  void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

 private:
  void portalAnswered(std::optional<uint> colorScheme);
  void decide();

  QDBusConnection bus_;
  bool answered_ = false;
  std::optional<uint> colorScheme_;
  std::optional<bool> dark_;
};

}  // namespace ui
