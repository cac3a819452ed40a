#pragma once

#include "engine/store/Inapplist.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace tarvelion_engine
{
class DownloadJob;

/** The pack store's model: the catalogue, the pool of download jobs and the folder they download
    into. A product's state is one double: 1 installed, 0..1 downloading, -1 not downloaded (or
    failed, or stopped), -2 importing, -3 waiting in the queue. Message thread, but for the jobs'
    reports, which come from their pool threads. */
class Store
{
public:
    /** Told of a product's progress, on the message thread or on a download thread, under the
        store's lock: a listener hands work on components to the message thread. */
    class StoreItemListener
    {
    public:
        virtual void storeItemProgressChanged(const juce::String& productId, double progress)
        {
            juce::ignoreUnused(productId, progress);
        }

    protected:
        ~StoreItemListener() = default;
    };

    static constexpr double installed = 1.0;
    static constexpr double notDownloaded = -1.0;
    static constexpr double importing = -2.0;
    static constexpr double waiting = -3.0;

    /** Made on first use (under a lock); starts the catalogue. */
    static Store& getInstance();
    static Store* getInstanceWithoutCreating() noexcept;
    /** The shell's end: stops every download (telling the user when one was running) and deletes
        the store. Message thread. */
    static void shutdown();

    Store();
    ~Store();

    Inapplist& getInapplist() noexcept { return inapplist; }
    /** One more catalogue attempt. */
    void refreshCatalogue() { inapplist.requestUpdate(); }

    void addItemListener(StoreItemListener* listener);
    void removeItemListener(StoreItemListener* listener);

    double getItemState(const juce::String& productId);
    /** What a pack's button does: opens an installed pack (under either product-id prefix), stops
        a running or waiting download, or starts one for a pack of the catalogue. */
    void requestItem(const juce::String& productId);
    void startDownload(const juce::String& productId, const juce::URL& url);
    /** Stops the product's download, running or waiting; the listeners get -1. */
    void cancelDownload(const juce::String& productId);
    /** Shut-down: tells the user when a download was under way, then stops them all. */
    void cancelAllDownloads();

    juce::File getDownloadsFolder() const { return downloadsFolder; }

    /** The jobs' reports: to every listener, last added first, under the lock. Any thread. */
    void notifyItemProgress(const juce::String& productId, double progress);

private:
    friend class DownloadJob;
    void jobStarted(DownloadJob* job);
    void jobEnded(DownloadJob* job);
    DownloadJob* findJob(const juce::String& productId) const;

    juce::Array<StoreItemListener*> listeners;
    Inapplist inapplist;
    juce::File downloadsFolder;
    juce::CriticalSection lock;
    // The jobs in the pool, removed by each job's destructor under the lock, so that a scan under
    // the lock never reaches a deleted job.
    juce::Array<DownloadJob*> jobs;
    std::unique_ptr<juce::ThreadPool> pool;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Store)
};
} // namespace tarvelion_engine
