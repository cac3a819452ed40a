#include "engine/store/Store.h"

#include "engine/session/Session.h"
#include "engine/store/DownloadJob.h"
#include "foundation/realtime/SharedInstance.h"
#include "samples/Collection.h"
#include "samples/TrackFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_engine
{
namespace
{
using StoreHolder = realtime::SharedInstance<Store>;

bool storeHasLibraryPack(const juce::String& productId)
{
    if (productId.isEmpty())
        return false;
    auto* database = samples::Collection::getInstance().getDatabase();
    if (database == nullptr)
        return false;
    juce::NamedValueSet conditions;
    conditions.set("productId", productId);
    return !database->selectRows("samplePacks", conditions).isEmpty();
}

/** The product id under which the library holds the pack: as given, else under the older
    product's prefix; empty when it holds none. */
juce::String storeInstalledProductId(const juce::String& productId)
{
    if (storeHasLibraryPack(productId))
        return productId;
    const auto legacy = Inapplist::toLegacyProductId(productId);
    if (legacy != productId && storeHasLibraryPack(legacy))
        return legacy;
    return {};
}
} // namespace

Store& Store::getInstance()
{
    return *StoreHolder::get([] { return new Store(); });
}

Store* Store::getInstanceWithoutCreating() noexcept { return StoreHolder::getWithoutCreating(); }

void Store::shutdown()
{
    if (auto* store = getInstanceWithoutCreating())
        store->cancelAllDownloads();
    StoreHolder::end();
}

Store::Store()
    : downloadsFolder(samples::trackfiles::getSamplesFolder().getChildFile("_downloads")),
      pool(std::make_unique<juce::ThreadPool>(2, 0, juce::Thread::Priority::low))
{
    inapplist.requestUpdate();
}

Store::~Store()
{
    // Without the lock: a stopping job takes it to report.
    pool->removeAllJobs(true, 10000);
    pool.reset();
    StoreHolder::forget(this);
}

void Store::addItemListener(StoreItemListener* listener)
{
    const juce::ScopedLock sl(lock);
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void Store::removeItemListener(StoreItemListener* listener)
{
    const juce::ScopedLock sl(lock);
    listeners.removeFirstMatchingValue(listener);
}

void Store::notifyItemProgress(const juce::String& productId, double progress)
{
    const juce::ScopedLock sl(lock);
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked(i)->storeItemProgressChanged(productId, progress);
}

void Store::jobStarted(DownloadJob* job)
{
    const juce::ScopedLock sl(lock);
    jobs.addIfNotAlreadyThere(job);
}

void Store::jobEnded(DownloadJob* job)
{
    const juce::ScopedLock sl(lock);
    jobs.removeFirstMatchingValue(job);
}

DownloadJob* Store::findJob(const juce::String& productId) const
{
    for (auto* job : jobs)
        if (job->getProductId() == productId)
            return job;
    return nullptr;
}

double Store::getItemState(const juce::String& productId)
{
    // A job's own state first: the library may show the pack's row while its import still runs,
    // and a read of it that meets the import's writes finds none.
    {
        const juce::ScopedLock sl(lock);
        if (auto* job = findJob(productId))
            return pool->isJobRunning(job) ? job->getProgress() : waiting;
    }
    return storeInstalledProductId(productId).isNotEmpty() ? installed : notDownloaded;
}

void Store::requestItem(const juce::String& productId)
{
    // A pack held under either prefix opens; it is never downloaded again.
    if (const auto installedId = storeInstalledProductId(productId); installedId.isNotEmpty())
    {
        if (auto* session = Session::getInstance())
            session->loadSamplePackByProductId(installedId);
        return;
    }
    bool hasJob = false;
    {
        const juce::ScopedLock sl(lock);
        hasJob = findJob(productId) != nullptr;
    }
    // Running or still waiting: one product never has two jobs.
    if (hasJob)
    {
        cancelDownload(productId);
        return;
    }
    const juce::URL url = inapplist.getDownloadUrl(productId);
    if (url.isEmpty())
        return;
    startDownload(productId, url);
}

void Store::startDownload(const juce::String& productId, const juce::URL& url)
{
    const juce::ScopedLock sl(lock);
    if (findJob(productId) != nullptr)
        return;
    notifyItemProgress(productId, 0.0);
    auto* job = new DownloadJob(*this, url, productId, downloadsFolder);
    jobs.add(job);
    pool->addJob(job, true);
}

void Store::cancelDownload(const juce::String& productId)
{
    DownloadJob* job = nullptr;
    {
        const juce::ScopedLock sl(lock);
        job = findJob(productId);
        if (job == nullptr)
            return;
        // A job that never started reports nothing itself.
        if (!pool->isJobRunning(job) && pool->removeJob(job, false, 0))
        {
            notifyItemProgress(productId, notDownloaded);
            return;
        }
        // A transfer waiting on a silent server ends now, not at its time-out.
        job->stop();
    }
    // Without the lock: the stopping job takes it to report -1.
    pool->removeJob(job, true, 5000);
}

void Store::cancelAllDownloads()
{
    if (pool->getNumJobs() > 0)
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, juce::translate("Store"),
                                               juce::translate("Your download has been cancelled"),
                                               juce::translate("OK"));
    // The running transfers are broken off and the jobs look at their stop flag after every
    // chunk, so this returns within seconds; the bound is only the last resort.
    {
        const juce::ScopedLock sl(lock);
        for (auto* job : jobs)
            job->stop();
    }
    pool->removeAllJobs(true, 300000);
}
} // namespace tarvelion_engine
