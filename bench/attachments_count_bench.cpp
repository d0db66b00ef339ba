// What the Attachments pane's count of finished items costs, on the store that once froze the
// program for seconds at every showing: twenty folders of ended repeating series beside ten
// endless daily series, and the same with a hundred endless series. The count runs on the pool;
// this is its cost there.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <memory>

#include "bench/throwawayhome.h"
#include "model/attachmentstore.h"
#include "model/plistmanager.h"
#include "model/vmcalendar.h"
#include "platform/calendarstore/store.h"
#include "platform/foundation/date.h"
#include "preferences/attachmentsviewcontroller.h"

namespace {

void writeFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(data);
}

QByteArray series(const QByteArray& uid, const QByteArray& start, const QByteArray& rule) {
  return "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:bench\nBEGIN:VEVENT\nUID:" + uid +
         "\nDTSTAMP:20250101T000000Z\nSUMMARY:" + uid + "\nDTSTART:" + start + "T090000Z\nDTEND:" + start +
         "T100000Z\nRRULE:" + rule + "\nEND:VEVENT\nEND:VCALENDAR\n";
}

// A store of its own per size, under the throwaway home.
calendarstore::Store& store(int endless) {
  static std::map<int, std::unique_ptr<calendarstore::Store>> stores;
  auto& made = stores[endless];
  if (made) return *made;
  const QString root = QDir::homePath() + QStringLiteral("/store-%1").arg(endless);
  const QString calendar = root + "/local/work";
  writeFile(calendar + "/.quenby-calendar", "entities=events\n");
  for (int i = 0; i < 20; ++i) {
    const QByteArray uid = "ended-" + QByteArray::number(i);
    writeFile(calendar + "/" + uid + ".ics",
              series(uid, "20250105", "FREQ=WEEKLY;COUNT=" + QByteArray::number(5 + i)));
    writeFile(*FileManager::localDocumentsURL() + "/" + uid + "/file.txt", uid);
  }
  for (int i = 0; i < endless; ++i) {
    const QByteArray uid = "daily-" + QByteArray::number(i);
    writeFile(calendar + "/" + uid + ".ics", series(uid, "20200105", "FREQ=DAILY"));
  }
  made = std::make_unique<calendarstore::Store>(root);
  return *made;
}

void countingFinishedItems(benchmark::State& state) {
  calendarstore::Store& s = store(int(state.range(0)));
  const foundation::Date today = dates::today();
  qsizetype found = 0;
  for (auto _ : state) {
    found = AttachmentsViewController::finishedFolders(s, today).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["finished"] = double(found);
  state.counters["endless series"] = double(state.range(0));
}
BENCHMARK(countingFinishedItems)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::ThrowawayHome home;
  QCoreApplication app(argc, argv);
  PlistManager::shared().defaults().set(false, QStringLiteral("iCloudSync"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
