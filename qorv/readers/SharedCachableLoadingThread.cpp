/*
 * Runs the loading steps of queued cachables on one background worker: add and remove pass a
 * cachable to the shared base class, which calls back into runStep for the actual work. Beside it
 * stands an independent process-wide total of cached bytes, updated without a lock.
 */
#include "qorv/readers/SharedCachableLoadingThread.h"

#include "qorv/readers/ReaderSupport.h"

#include <atomic>

namespace qorv
{
namespace
{
std::atomic<double> cachedBytes { 0.0 };
} // namespace

double getCachedBytes() noexcept { return cachedBytes.load(); }

void addCachedBytes(double bytes) noexcept
{
    // A failed exchange puts the current total into old, so the next try adds bytes to that and no
    // concurrent change is lost. A negative value lowers the total.
    auto old = cachedBytes.load();
    while (!cachedBytes.compare_exchange_weak(old, old + bytes)) {}
}

SharedCachableLoadingThread* SharedCachableLoadingThread::getInstance()
{
    return static_cast<SharedCachableLoadingThread*>(Holder::get(&make));
}

SharedCachableLoadingThread* SharedCachableLoadingThread::getInstanceWithoutCreating()
{
    return static_cast<SharedCachableLoadingThread*>(Holder::getWithoutCreating());
}

SharedCachableLoadingThread* SharedCachableLoadingThread::make() { return new SharedCachableLoadingThread(); }

SharedCachableLoadingThread::SharedCachableLoadingThread()
    : SharedWorkerThread({ .name = threadName,
                           .priority = threadPriorityFor(priority),
                           .stopTimeoutMs = stopTimeoutMs,
                           .idleMs = idleMs })
{
}

// Stopped here because runStep is virtual: once this destructor has ended, a worker still running
// could no longer reach this class's version.
SharedCachableLoadingThread::~SharedCachableLoadingThread() { stopWorker(); }

void SharedCachableLoadingThread::add(Cachable* cachable) { registerWith(cachable, &make); }

void SharedCachableLoadingThread::remove(Cachable* cachable) { unregisterFrom(cachable); }

void SharedCachableLoadingThread::addCachable(Cachable* cachable) { registerJob(cachable); }

void SharedCachableLoadingThread::removeCachable(Cachable* cachable) { unregisterJob(cachable); }

SharedCachableLoadingThread::Step SharedCachableLoadingThread::runStep(Cachable& cachable)
{
    return cachable.loadNextChunk() ? Step::worked : Step::finished;
}
} // namespace qorv
