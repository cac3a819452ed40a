#pragma once

#include <v8.h>

#include <cstddef>

namespace ormolay::v8runtime
{
/** The most an isolate's scripts may keep in its heap (its old generation): many times what a skin
    needs, a small part of a machine's memory. Past it the isolate's owner is told
    (AddNearHeapLimitCallback) and ends the script; without an owner's callback V8 ends the process. */
constexpr size_t heapLimitBytes = size_t { 128 } << 20;
/** The most the array buffers of every isolate may hold at once: an allocation past it fails as one
    the system refused would (the script sees a RangeError). */
constexpr size_t arrayBufferLimitBytes = size_t { 256 } << 20;

/** Starts V8 for the process: its platform (worker threads of its own) and the engine. The first call
    does the work; later calls return at once. Any thread. */
void initialise();

/** True between the first initialise() and shutdown(). */
bool isInitialised() noexcept;

/** The process's V8 platform (null before initialise()): what pumps an isolate's foreground tasks
    (v8::platform::PumpMessageLoop) and what the inspector asks for. */
v8::Platform* getPlatform() noexcept;

/** A new isolate with an array-buffer allocator that lives as long as V8 does (bounded by
    arrayBufferLimitBytes) and a heap bounded by heapLimitBytes. Dispose it with isolate->Dispose()
    on the thread that uses it. initialise() first. */
v8::Isolate* newIsolate();

/** Ends V8 at the end of a run, once every isolate has been disposed: the engine, then the platform.
    V8 cannot start again in this process afterwards. */
void shutdown();
} // namespace ormolay::v8runtime
