#include "platform/foundation/dispatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace foundation::dispatch {
namespace {

std::atomic<int> pendingMain{0};

QThreadPool& globalPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    return p;
  }();
  return *pool;
}

// The threads of concurrentPerform. A job's parts are claimed one at a time by whoever is
// free, its caller included, so a job never waits for a thread that is slow to wake. Waking
// is the slow part on many machines (a sleeping processor of a virtual machine takes a long
// while to come back), so nothing here sleeps on a lock: the job list has a spin lock held for
// a few instructions, threads sleep on a futex of their own counter, and a caller wakes one
// thread, which wakes the next while work is left.
class ConcurrentPool {
 public:
  ConcurrentPool() : threads_(std::clamp(QThread::idealThreadCount() - 1, 1, 8)) {
    for (int i = 0; i < threads_; ++i) std::thread([this] { serve(); }).detach();
  }

  int threads() const { return threads_; }

  // Wakes the threads without work, so that they are up when work comes.
  void wake() {
    warming_.store(threads_ - 1, std::memory_order_release);
    wakeOne();
  }

  void perform(std::size_t count, const std::function<void(std::size_t)>& work) {
    Job job{&work, count};
    job.left.store(static_cast<int>(count), std::memory_order_relaxed);
    {
      const SpinLock lock(listLock_);
      jobs_.push_back(&job);
    }
    wakeOne();
    while (runOnePart(&job)) {
    }
    // The last parts run elsewhere: a short look, then sleep until the last one is done.
    for (int spin = 0; job.left.load(std::memory_order_acquire) > 0 && spin < kCallerSpins; ++spin) pause();
    for (int left = job.left.load(std::memory_order_acquire); left > 0;
         left = job.left.load(std::memory_order_acquire))
      job.left.wait(left, std::memory_order_acquire);
    // A thread that finished the last part may still be telling about it.
    while (job.telling.load(std::memory_order_acquire) > 0) pause();
  }

 private:
  struct Job {
    const std::function<void(std::size_t)>* work;
    std::size_t count;
    std::size_t next = 0;  // under the list lock
    std::atomic<int> left{0};
    std::atomic<int> telling{0};
  };

  class SpinLock {
   public:
    explicit SpinLock(std::atomic_flag& flag) : flag_(flag) {
      while (flag_.test_and_set(std::memory_order_acquire)) {
        while (flag_.test(std::memory_order_relaxed)) pause();
      }
    }
    ~SpinLock() { flag_.clear(std::memory_order_release); }

   private:
    std::atomic_flag& flag_;
  };

  static constexpr int kCallerSpins = 4000;

  static void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  void wakeOne() {
    signal_.fetch_add(1, std::memory_order_acq_rel);
    if (sleeping_.load(std::memory_order_acquire) > 0) signal_.notify_one();
  }

  // Whether work came within a short look (1.5 ms) after the last, before the thread sleeps:
  // the steps of one load follow each other closely, and a sleeping thread is slow to come
  // back. The look costs each thread at most that much processor time per burst of work.
  bool lingers(int seen) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(1500);
    do {
      for (int i = 0; i < 32; ++i) {
        pause();
        if (signal_.load(std::memory_order_relaxed) != seen) return true;
      }
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }

  bool takeWarming() {
    int left = warming_.load(std::memory_order_acquire);
    while (left > 0 && !warming_.compare_exchange_weak(left, left - 1, std::memory_order_acq_rel)) {
    }
    return left > 0;
  }

  bool hasWork() {
    const SpinLock lock(listLock_);
    return !jobs_.empty();
  }

  // Runs one unclaimed part, of `only` or of any job; false when there is none.
  bool runOnePart(Job* only) {
    Job* job = nullptr;
    std::size_t part = 0;
    bool more = false;
    {
      const SpinLock lock(listLock_);
      for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
        if (only && *it != only) continue;
        job = *it;
        part = job->next++;
        if (job->next == job->count) jobs_.erase(it);
        break;
      }
      more = !jobs_.empty();
    }
    if (!job) return false;
    // Chained waking: whoever takes a part while more are left gets one more thread going.
    if (more && !only) wakeOne();
    (*job->work)(part);
    job->telling.fetch_add(1, std::memory_order_acq_rel);
    if (job->left.fetch_sub(1, std::memory_order_acq_rel) == 1) job->left.notify_all();
    job->telling.fetch_sub(1, std::memory_order_acq_rel);
    return true;
  }

  void serve() {
    for (;;) {
      if (runOnePart(nullptr)) continue;
      const int seen = signal_.load(std::memory_order_acquire);
      if (hasWork()) continue;
      if (lingers(seen)) continue;
      sleeping_.fetch_add(1, std::memory_order_acq_rel);
      signal_.wait(seen, std::memory_order_acquire);
      sleeping_.fetch_sub(1, std::memory_order_acq_rel);
      // Each woken thread wakes one more at once and another with its first part, so the
      // threads come up in a tree rather than one after another; only while there is work or
      // a wake-up call, so that they settle again.
      if (takeWarming() || hasWork()) wakeOne();
    }
  }

  const int threads_;
  std::atomic_flag listLock_;
  std::vector<Job*> jobs_;
  std::atomic<int> signal_{0};  // bumped for every job and wake-up; threads sleep on it
  std::atomic<int> sleeping_{0};
  std::atomic<int> warming_{0};  // wake-ups wake() still hands on
};

ConcurrentPool& concurrentPool() {
  static ConcurrentPool* pool = new ConcurrentPool;
  return *pool;
}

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
  concurrentPool().perform(count, work);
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

void prepareConcurrentWork() { concurrentPool().wake(); }

std::size_t concurrentWidth() { return static_cast<std::size_t>(concurrentPool().threads()) + 1; }

bool runMainUntilIdle(double timeoutSeconds) {
  QDeadlineTimer deadline(static_cast<qint64>(timeoutSeconds * 1000.0));
  int quietRounds = 0;
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents();
    const bool idle = pendingMain.load() == 0 && globalPool().activeThreadCount() == 0;
    quietRounds = idle ? quietRounds + 1 : 0;
    if (quietRounds >= 3) return true;
    if (!idle) QThread::msleep(1);
  }
  return false;
}

}  // namespace foundation::dispatch
