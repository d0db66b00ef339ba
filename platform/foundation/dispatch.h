#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>

namespace foundation::dispatch {

// The main queue is the GUI thread's event loop; the global queue is a thread pool.
void mainAsync(std::function<void()> work);
void globalAsync(std::function<void()> work);

// The queue of the calling thread, for answers that must come back where they were asked
// for: its event loop (the main queue on the main thread), or the global queue on a thread
// that runs none (the pool's). Work handed on after that thread's loop is gone is dropped.
using Queue = std::function<void(std::function<void()> work)>;
Queue currentQueue();
// Runs work on the main queue after the given number of seconds.
void after(double seconds, std::function<void()> work);
bool isMainThread();
// Drops the values on the global queue. Freeing tens of thousands of records takes the main
// thread milliseconds; the threads of the pool do it while the main thread paints.
template <class... T>
void releaseOnPool(T&&... values) {
  auto held = std::make_shared<std::tuple<std::decay_t<T>...>>(std::forward<T>(values)...);
  globalAsync([held = std::move(held)]() mutable { held.reset(); });
}
// Debug builds stop where code meant for the main thread runs on another (a program without
// an application object has no main queue and passes).
#ifdef NDEBUG
inline void assertMainThread(const char*) {}
#else
void assertMainThread(const char* where);
#endif

// Runs work(0) … work(count - 1), each once, spread over the caller and the global queue's
// free threads, and returns when all are done. Parts go to whoever is free first (the caller
// too), so work spread out by a task of the global queue never waits on the pool that task
// runs in. Parts may run one after another: they must not wait for each other. Several
// threads may call it at once.
void concurrentPerform(std::size_t count, const std::function<void(std::size_t)>& work);
// Splits [0, count) into consecutive ranges of at least `least` items, at most one per
// thread, runs work(part, first, last) for each with concurrentPerform and returns how
// many parts there were (range `part` is [count * part / parts, count * (part + 1) / parts)).
std::size_t concurrentRanges(
    std::ptrdiff_t count, std::ptrdiff_t least,
    const std::function<void(std::size_t part, std::ptrdiff_t first, std::ptrdiff_t last)>& work);

// How many parts concurrentPerform runs at once at most, the caller's included.
std::size_t concurrentWidth();
// How many parts that do little but allocate and free run at once without waiting on each
// other: the pool's threads share a few of the allocator's heaps, and each heap serves one
// thread at a time. More parts than this take longer and cost more.
std::size_t allocatingWidth();

// For tests: runs the main queue until nothing is pending on it and the global
// queue is idle, or until timeoutSeconds pass. Returns false on time-out.
bool runMainUntilIdle(double timeoutSeconds = 10.0);

}  // namespace foundation::dispatch
