#include "platform/foundation/memory.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/foundation/chunks.h"
#include "platform/foundation/dispatch.h"

namespace foundation::memory {

namespace {

// Handing memory back walks every heap of the allocator under its locks (some 10 to 30 ms after
// a month's records): done once the program is quiet, never between a load and the next.
constexpr int kQuietMs = 1000;
std::atomic<unsigned> lastRequest{0};

}  // namespace

void returnFreedSoon() {
#ifdef __GLIBC__
  auto* app = QCoreApplication::instance();
  if (!app) return;
  const unsigned request = ++lastRequest;
  // A plain timer, not the dispatch queue's: nothing waits for it.
  QMetaObject::invokeMethod(
      app,
      [request] {
        QTimer::singleShot(kQuietMs, QCoreApplication::instance(), [request] {
          if (lastRequest != request) return;  // a later release waits on
          dispatch::globalAsync([] {
            chunks::returnUnused();
            malloc_trim(0);
          });
        });
      },
      Qt::QueuedConnection);
#endif
}

}  // namespace foundation::memory
