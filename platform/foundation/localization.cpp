/*
 * Looks a text up in a process-wide table under a shared lock, then asks Qt's translators;
 * replacing the table takes the lock exclusively, so no lookup sees it half changed.
 */
#include "platform/foundation/localization.h"

#include <QCoreApplication>
#include <QReadWriteLock>

namespace foundation {
namespace {

QReadWriteLock tableLock;
QHash<QString, QString>& table() {
  static QHash<QString, QString> translations;
  return translations;
}

}  // namespace

QString tr(const char* english) { return tr(QString::fromUtf8(english)); }

QString tr(const QString& english) {
  {
    QReadLocker lock(&tableLock);
    const auto it = table().constFind(english);
    // A key in the table wins even when its translation is empty.
    if (it != table().constEnd()) return it.value();
  }
  if (!QCoreApplication::instance()) return english;
  const QByteArray key = english.toUtf8();
  return QCoreApplication::translate("quenby", key.constData());
}

void setTranslations(QHash<QString, QString> translations) {
  QWriteLocker lock(&tableLock);
  table() = std::move(translations);
}

}  // namespace foundation
