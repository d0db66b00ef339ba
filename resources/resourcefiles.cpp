#include "resources/resourcefiles.h"

#include <QFileInfo>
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

}  // namespace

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
