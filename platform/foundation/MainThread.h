#pragma once

#include <functional>

namespace platform {

// The main-thread hand-off. The main thread is the thread of the application object (Qt's GUI
// thread); user-interface objects live there, and other threads reach them only through these.
// Without an application object nothing can be handed over: work is dropped (with a warning); work not
// run yet when the application object goes is dropped with it. Work runs in the order it was handed over.

// Whether the caller runs on the main thread (false while no application object exists).
bool isMainThread();

// Queues `work` for the main thread's event loop and returns at once. Any thread; from the main
// thread itself the work runs on a later turn, after the events already waiting.
void postToMainThread(std::function<void()> work);

// Runs `work` on the main thread and waits until it has run. Refused on the main thread itself
// (it would wait for itself): nothing runs and the answer is false. Also false when the work could
// not run because the application object went away first.
bool postToMainThreadAndWait(std::function<void()> work);

} // namespace platform
