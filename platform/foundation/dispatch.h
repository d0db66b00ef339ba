#pragma once

#include <functional>

namespace foundation::dispatch {

// The main queue is the GUI thread's event loop; the global queue is a thread pool.
void mainAsync(std::function<void()> work);
void globalAsync(std::function<void()> work);
// Runs work on the main queue after the given number of seconds.
void after(double seconds, std::function<void()> work);
bool isMainThread();

// For tests: runs the main queue until nothing is pending on it and the global
// queue is idle, or until timeoutSeconds pass. Returns false on time-out.
bool runMainUntilIdle(double timeoutSeconds = 10.0);

}  // namespace foundation::dispatch
