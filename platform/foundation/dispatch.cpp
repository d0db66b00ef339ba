#include "platform/foundation/dispatch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <condition_variable>
#include <memory>
#include <mutex>

namespace foundation::dispatch {
namespace {

std::atomic<int> pendingMain{0};

#ifdef __GLIBC__
constexpr std::size_t kArenas = 6;
constexpr int kMappedFrom = 4 << 20;
#endif

QThreadPool& globalPool() {
  static QThreadPool* pool = [] {
#ifdef __GLIBC__
    // glibc gives every thread that allocates an arena of its own (up to eight per core), and
    // each keeps what its thread freed: a year's query on every thread of the pool raised the
    // store's peak by half. A few shared arenas cost the loads nothing measurable; six let the
    // store read its files on six threads.
    mallopt(M_ARENA_MAX, kArenas);
    // Left to itself glibc raises the size from which blocks are mapped to that of the largest
    // block freed, and the free space it keeps at the top of each heap with it, so a window's big
    // lists stay in six arenas after they are gone: the dense store's peak came near 200 MB. A
    // fixed size keeps the heaps trimmed, for about 15 MB less at that peak.
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
#endif
    auto* p = new QThreadPool;
    p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    // What runs on the pool may use the store and the settings, which go when the program
    // ends: the last tasks finish before it does.
    if (auto* app = QCoreApplication::instance())
      QObject::connect(app, &QCoreApplication::aboutToQuit, app, [p] { p->waitForDone(); });
    return p;
  }();
  return *pool;
}

// One parallel loop. Its parts are claimed one at a time by whoever is free: the caller and
// the helpers started on the global pool. A helper that starts after every part was claimed
// finds nothing and ends, so the caller never waits for a thread that did not come: it waits
// (asleep) only for parts already running elsewhere. Helpers hold the loop, so a late one
// never touches a loop whose caller has returned.
//
// Waking a thread takes a while, longer on a busy machine: the caller wakes two helpers and
// sets to work, and each helper wakes two more before its own, so the pool joins in a tree
// rather than one by one behind the caller.
struct Loop : std::enable_shared_from_this<Loop> {
  Loop(const std::function<void(std::size_t)>& w, std::size_t n, std::size_t helpers)
      : work(&w), count(n), unrecruited(helpers) {}

  // Starts up to two more helpers while parts are left and the pool has free threads.
  void recruit() {
    for (int i = 0; i < 2; ++i) {
      std::size_t left = unrecruited.load(std::memory_order_relaxed);
      do {
        if (left == 0 || next.load(std::memory_order_relaxed) >= count) return;
      } while (!unrecruited.compare_exchange_weak(left, left - 1, std::memory_order_relaxed));
      if (!globalPool().tryStart([loop = shared_from_this()] {
            loop->recruit();
            loop->runParts();
          })) {
        unrecruited = 0;  // the pool is busy: the parts stay with those already at work
        return;
      }
    }
  }

  // Runs unclaimed parts until none is left.
  void runParts() {
    std::size_t ran = 0;
    for (std::size_t part = next.fetch_add(1, std::memory_order_relaxed); part < count;
         part = next.fetch_add(1, std::memory_order_relaxed), ++ran)
      (*work)(part);
    if (ran == 0) return;
    const std::lock_guard lock(mutex);
    finished += ran;
    if (finished == count) allDone.notify_all();
  }

  void waitForAll() {
    std::unique_lock lock(mutex);
    allDone.wait(lock, [this] { return finished == count; });
  }

  const std::function<void(std::size_t)>* work;  // valid while a claimed part runs
  const std::size_t count;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> unrecruited;
  std::mutex mutex;
  std::condition_variable allDone;
  std::size_t finished = 0;  // under the mutex
};

}  // namespace

void mainAsync(std::function<void()> work) {
  auto* app = QCoreApplication::instance();
  if (!app) return;
  ++pendingMain;
  QMetaObject::invokeMethod(
      app,
      [work = std::move(work)] {
        work();
        --pendingMain;
      },
      Qt::QueuedConnection);
}

void globalAsync(std::function<void()> work) { globalPool().start(std::move(work)); }

Queue currentQueue() {
  if (isMainThread()) return [](std::function<void()> work) { mainAsync(std::move(work)); };
  // The pool's threads have a dispatcher too, but run no loop on it.
  QThread* thread = QThread::currentThread();
  QPointer<QAbstractEventDispatcher> loop = thread->eventDispatcher();
  if (!loop || thread->loopLevel() == 0)
    return [](std::function<void()> work) { globalAsync(std::move(work)); };
  return [loop](std::function<void()> work) {
    if (loop) QMetaObject::invokeMethod(loop, std::move(work), Qt::QueuedConnection);
  };
}

void after(double seconds, std::function<void()> work) {
  auto* app = QCoreApplication::instance();
  if (!app) return;
  ++pendingMain;
  auto run = [work = std::move(work)] {
    work();
    --pendingMain;
  };
  const int ms = std::max(0, static_cast<int>(seconds * 1000.0));
  if (QThread::currentThread() == app->thread()) {
    QTimer::singleShot(ms, app, std::move(run));
  } else {
    QMetaObject::invokeMethod(
        app,
        [ms, run = std::move(run)]() mutable {
          QTimer::singleShot(ms, QCoreApplication::instance(), std::move(run));
        },
        Qt::QueuedConnection);
  }
}

bool isMainThread() {
  auto* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

#ifndef NDEBUG
void assertMainThread(const char* where) {
  if (QCoreApplication::instance() && !isMainThread()) qFatal("%s runs off the main thread", where);
}
#endif

void concurrentPerform(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  if (count == 1) return work(0);
  // Only threads that are free now: a busy pool leaves the parts to the caller rather than
  // queueing helpers behind the work that keeps it busy.
  auto loop = std::make_shared<Loop>(work, count, std::min(count, concurrentWidth()) - 1);
  loop->recruit();
  loop->runParts();
  loop->waitForAll();
}

std::size_t concurrentRanges(std::ptrdiff_t count, std::ptrdiff_t least,
                             const std::function<void(std::size_t, std::ptrdiff_t, std::ptrdiff_t)>& work) {
  const auto parts = static_cast<std::ptrdiff_t>(std::clamp<std::ptrdiff_t>(
      count / std::max<std::ptrdiff_t>(least, 1), 1, static_cast<std::ptrdiff_t>(concurrentWidth())));
  concurrentPerform(static_cast<std::size_t>(parts), [&](std::size_t part) {
    const auto p = static_cast<std::ptrdiff_t>(part);
    work(part, count * p / parts, count * (p + 1) / parts);
  });
  return static_cast<std::size_t>(parts);
}

std::size_t concurrentWidth() { return static_cast<std::size_t>(std::max(1, globalPool().maxThreadCount())); }

std::size_t allocatingWidth() {
#ifdef __GLIBC__
  return std::min(concurrentWidth(), kArenas);
#else
  return concurrentWidth();
#endif
}

bool runMainUntilIdle(double timeoutSeconds) {
  QDeadlineTimer deadline(static_cast<qint64>(timeoutSeconds * 1000.0));
  int quietRounds = 0;
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents();
    const bool idle = pendingMain.load() == 0 && globalPool().activeThreadCount() == 0;
    quietRounds = idle ? quietRounds + 1 : 0;
    if (quietRounds >= 3) return true;
    if (!idle) globalPool().waitForDone(1);
  }
  return false;
}

}  // namespace foundation::dispatch
