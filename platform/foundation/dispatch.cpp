#include "platform/foundation/dispatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <latch>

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

QThreadPool& concurrentPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 8));
    p->setExpiryTimeout(30000);
    return p;
  }();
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

void globalAsync(std::function<void()> work) {
  globalPool().start(std::move(work));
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
    QMetaObject::invokeMethod(app, [ms, run = std::move(run)]() mutable {
      QTimer::singleShot(ms, QCoreApplication::instance(), std::move(run));
    }, Qt::QueuedConnection);
  }
}

bool isMainThread() {
  auto* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void concurrentPerform(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  std::latch done(static_cast<std::ptrdiff_t>(count - 1));
  for (std::size_t part = 1; part < count; ++part) {
    concurrentPool().start([&work, &done, part] {
      work(part);
      done.count_down();
    });
  }
  work(0);
  done.wait();
}

std::size_t concurrentWidth() { return static_cast<std::size_t>(concurrentPool().maxThreadCount()) + 1; }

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
