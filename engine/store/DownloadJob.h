#pragma once

#include "plinth/net/Download.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace tarvelion_engine
{
class Store;

/** One pack's download into the store's downloads folder and its import into the library, on a
    pool thread of the store. A partial archive is resumed (unless a modifier key is held) with the
    validator its first response gave, kept beside it, so that a changed archive starts over. */
class DownloadJob final : public juce::ThreadPoolJob, private plinth::Download::DownloadOwner
{
public:
    DownloadJob(Store& owner, const juce::URL& url, const juce::String& productId, const juce::File& downloadsFolder);
    ~DownloadJob() override;

    JobStatus runJob() override;

    const juce::String& getProductId() const noexcept { return productId; }
    /** The last reported progress: a fraction, or -2 while importing. Any thread. */
    double getProgress() const noexcept { return progress.load(); }

    /** Asks the job to end and breaks off its transfer at once, from any thread. */
    void stop();

    /** The file beside a partial archive that holds its response's validator. */
    static juce::File validatorFileFor(const juce::File& archive);

private:
    bool shouldStopDownload(plinth::Download&) override { return shouldExit(); }
    void downloadProgressChanged(plinth::Download&, double value) override;
    void report(double value);
    void finish(double value);

    Store& store;
    juce::String productId;
    juce::URL url;
    juce::File folder;
    plinth::Download download;
    std::atomic<double> progress { 0.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DownloadJob)
};
} // namespace tarvelion_engine
