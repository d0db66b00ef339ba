/*
 * Reads and switches the autostart entry of the login helper. Reading and switching build the
 * entry anew from the same identifier and helper program, so both speak of the same entry.
 */
#include "app/loginitem.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

#include "app/logging.h"
#include "platform/login/autostart.h"

LoginItem& LoginItem::shared() {
  static LoginItem item;
  return item;
}

LoginItem::LoginItem() : identifier_(QString(kMainIdentifier) + "-mini") {}

QString LoginItem::helperProgram() {
  // A file there without the right to execute counts as missing.
  const QFileInfo beside(QCoreApplication::applicationDirPath() + "/quenby-mini");
  return beside.isExecutable() ? beside.absoluteFilePath() : QStringLiteral("quenby-mini");
}

bool LoginItem::startAtLogin() const {
  return login::AutostartEntry(identifier_, helperProgram()).isEnabled();
}

std::expected<void, QString> LoginItem::setStartAtLogin(bool enabled) {
  auto result = login::AutostartEntry(identifier_, helperProgram()).setEnabled(enabled);
  if (!result)
    qCWarning(lcApp) << QStringLiteral("Start at login could not be switched: %1").arg(result.error());
  return result;
}
