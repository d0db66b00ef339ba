// How often the running program wakes while nobody uses it: the real `quenby`, started with
// a fresh store and settings, headless and without a tray (its fallback bar shows the icon and
// the clock), left alone to settle, then watched for a while. A wake-up is a switch of one of
// its threads back onto a processor (the kernel's context-switch counts, summed over threads).
//   idle_wakeups_bench [Google Benchmark flags]    (environment QUENBY_IDLE_SECONDS: how long)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <string>

#include "platform/foundation/userdefaults.h"

namespace {

constexpr int kSettleSeconds = 8;

// Context switches of every thread of the process so far (/proc's files have no size, so
// they are read as streams).
qint64 switches(qint64 pid) {
  qint64 total = 0;
  const QDir tasks(QString("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    std::ifstream status(tasks.filePath(task + "/status").toStdString());
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
        total += std::stoll(line.substr(line.find(':') + 1));
  }
  return total;
}

// Lets time pass on an event loop of the bench's own.
void pass(int seconds) {
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
}

void idleProgram(benchmark::State& state, const char* clockFormat) {
  const int watchSeconds = qEnvironmentVariableIntValue("QUENBY_IDLE_SECONDS") > 0
                               ? qEnvironmentVariableIntValue("QUENBY_IDLE_SECONDS")
                               : 30;
  for (auto _ : state) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
      const QString dir = home.filePath(QString(name).toLower());
      QDir().mkpath(dir);
      QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      env.insert(name, dir);
      qputenv(name, dir.toUtf8());
    }
    env.insert("HOME", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // No session bus: no tray, no notification server, nothing of the machine's desktop.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("no-bus"));
    foundation::UserDefaults::resetForTesting();
    auto& settings = foundation::UserDefaults::suite("group.org.quenby.Quenby");  // the program's own
    settings.set(qint64(2), "siType");                                            // icon and clock
    settings.set(QString(clockFormat), "siClockFormat");
    settings.synchronize();

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QUENBY_PROGRAM, {});
    if (!program.waitForStarted(10'000)) {
      state.SkipWithError("quenby did not start");
      return;
    }
    pass(kSettleSeconds);
    const qint64 before = switches(program.processId());
    pass(watchSeconds);
    const qint64 after = switches(program.processId());
    const bool running = program.state() == QProcess::Running;
    program.terminate();
    program.waitForFinished(5'000);
    if (!running) {
      state.SkipWithError("quenby ended while idle");
      return;
    }
    state.counters["wakeups_per_minute"] = double(after - before) * 60.0 / watchSeconds;
    state.SetIterationTime(watchSeconds);
  }
}
BENCHMARK_CAPTURE(idleProgram, clock_with_seconds, "HH:mm:ss")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(idleProgram, clock_without_seconds, "EEE d MMM HH:mm")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
