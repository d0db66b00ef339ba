#include "resources/resourcefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initResourceFile() { Q_INIT_RESOURCE(resources); }

namespace resources {
namespace {

// The first of name + suffix that exists under the folder, as a ":/" path.
QString find(const QString& folder, const QString& name, std::initializer_list<const char*> suffixes) {
  ensureLoaded();
  if (name.isEmpty() || name.contains('/')) return {};
  for (const char* suffix : suffixes) {
    const QString path = ":/" + folder + "/" + name + suffix;
    if (QFileInfo(path).isFile()) return path;
  }
  return {};
}

// The theme's sound files, first data directory first; a name found twice is the first one's.
QMap<QString, QString> themeSoundFiles() {
  QMap<QString, QString> files;
  const QStringList folders =
      QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                QStringLiteral("sounds/freedesktop/stereo"), QStandardPaths::LocateDirectory);
  for (const QString& folder : folders) {
    for (const QFileInfo& file : QDir(folder).entryInfoList({"*.oga", "*.ogg", "*.wav"}, QDir::Files)) {
      const QString name = file.fileName().section(QLatin1Char('.'), 0, -2);
      if (!files.contains(name)) files.insert(name, file.filePath());
    }
  }
  return files;
}

}  // namespace

QStringList themeSounds() { return themeSoundFiles().keys(); }

QString themeSoundPath(const QString& name) {
  if (name.isEmpty() || name.contains(QLatin1Char('/'))) return {};
  return themeSoundFiles().value(name);
}

void ensureLoaded() {
  static std::once_flag once;
  std::call_once(once, initResourceFile);
}

QImage image(const QString& name) {
  const QString path = find("images", name, {".png", ".svg"});
  return path.isEmpty() ? QImage() : QImage(path);
}

QUrl soundUrl(const QString& name) {
  const QString path = find("sounds", name, {"", ".m4a", ".wav", ".ogg"});
  return path.isEmpty() ? QUrl() : QUrl("qrc" + path);
}

}  // namespace resources
