// The agenda loader lists the attachments of every item it builds (thousands per fetch, on
// its background queue), most of which have no folder at all. Measures that listing with the
// synced root passed in, as the loader does, and without it.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "model/attachmentstore.h"
#include "model/plistmanager.h"

namespace {

constexpr int kItems = 10000;
constexpr int kItemsWithFolders = 100;

struct Fixture {
  QTemporaryDir dir;
  QList<AttachmentItem> items;

  Fixture() {
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const QString path = dir.path() + "/" + variable;
      QDir().mkpath(path);
      qputenv(variable, path.toUtf8());
    }
    QDir().mkpath(dir.path() + "/HOME/Documents");
    PlistManager::shared().defaults().set(true, QStringLiteral("iCloudSync"));
    for (int i = 0; i < kItems; ++i) {
      items.append(AttachmentItem{
          QStringLiteral("event-%1@example.org").arg(i), QStringLiteral("Meeting"), 1.7e9, false, {}});
    }
    const QString root = *FileManager::iCloudDocumentsURL();
    for (int i = 0; i < kItems; i += kItems / kItemsWithFolders) {
      const QString folder = root + "/" + FileManager::encodeFolderName(items[i].externalIdentifier);
      QDir().mkpath(folder);
      for (int f = 0; f < 3; ++f) {
        QFile file(folder + QStringLiteral("/file-%1.pdf").arg(f));
        file.open(QIODevice::WriteOnly);
        file.write("%PDF");
      }
    }
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void listingWithTheRootPassed(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    const std::optional<QString> root = FileManager::iCloudDocumentsURL();  // once per fetch
    qsizetype files = 0;
    for (const AttachmentItem& item : f.items)
      files += FileManager::attachments(item, root).value_or(QStringList()).size();
    benchmark::DoNotOptimize(files);
  }
  state.counters["items"] = kItems;
}
BENCHMARK(listingWithTheRootPassed)->Unit(benchmark::kMillisecond);

void listingLookingTheRootUpEachTime(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    qsizetype files = 0;
    for (const AttachmentItem& item : f.items)
      files += FileManager::attachments(item).value_or(QStringList()).size();
    benchmark::DoNotOptimize(files);
  }
  state.counters["items"] = kItems;
}
BENCHMARK(listingLookingTheRootUpEachTime)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
