#include "engine/store/DownloadJob.h"

#include "engine/store/Store.h"
#include "samples/ImportContext.h"
#include "samples/import/ImportJobs.h"
#include "samples/packs/PackArchives.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_engine
{
DownloadJob::DownloadJob(Store& owner, const juce::URL& address, const juce::String& id, const juce::File& downloads)
    : juce::ThreadPoolJob("DownloadJob:" + id), store(owner), productId(id), url(juce::URL(address)), folder(downloads),
      download(this)
{
    download.setDestinationFolder(folder);
    download.setURL(url);
}

DownloadJob::~DownloadJob()
{
    signalJobShouldExit();
    store.jobEnded(this);
}

juce::File DownloadJob::validatorFileFor(const juce::File& archive)
{
    return archive.getSiblingFile(archive.getFileName() + ".validator");
}

void DownloadJob::stop()
{
    signalJobShouldExit();
    download.cancel();
}

void DownloadJob::report(double value) { store.notifyItemProgress(productId, value); }

void DownloadJob::finish(double value)
{
    // Out of the store's jobs first: a request that follows the news starts a new job instead of
    // stopping this finished one.
    store.jobEnded(this);
    report(value);
}

void DownloadJob::downloadProgressChanged(plinth::Download&, double value)
{
    // An unknown length (-1) is no state of a product: it reads as just begun.
    const double fraction = value < 0.0 ? 0.0 : value;
    progress.store(fraction);
    if (!shouldExit())
        report(fraction);
}

juce::ThreadPoolJob::JobStatus DownloadJob::runJob()
{
    // Nothing is fetched that could not be kept.
    if (refuseImportWithoutLibrary(productId))
    {
        finish(Store::notDownloaded);
        return jobHasFinished;
    }
    // A held modifier key starts the archive over instead of resuming a partial one.
    const bool resume = !juce::ModifierKeys::getCurrentModifiersRealtime().isAnyModifierKeyDown();

    // The validator of the partial file's first response goes with the range, so that a server
    // whose archive changed sends the whole new one instead of the rest of another.
    const juce::String name = plinth::Download::fileNameFor(url);
    const juce::File expected = name.isEmpty() ? juce::File() : juce::File(folder.getFullPathName() + "/" + name);
    if (expected != juce::File())
    {
        const juce::File kept = validatorFileFor(expected);
        if (resume && expected.existsAsFile() && kept.existsAsFile())
            download.setResumeValidator(kept.loadFileAsString().trim());
        else
            kept.deleteFile();
    }
    const int result = download.download(resume);
    const juce::File target = download.getFile();
    const juce::File validatorFile = validatorFileFor(target);

    if (result != plinth::Download::done)
    {
        // A partial archive stays for the next request: its validator goes beside it.
        if (target.existsAsFile() && download.getResponseValidator().isNotEmpty())
            validatorFile.replaceWithText(download.getResponseValidator());
        else
            validatorFile.deleteFile();
        // Every outcome but a complete transfer leaves the product not downloaded.
        finish(Store::notDownloaded);
        return jobHasFinished;
    }
    validatorFile.deleteFile();
    // The whole archive is there, whatever the last chunk's share was.
    progress.store(1.0);
    report(1.0);

    ImportContext context;
    context.job = this;
    context.deleteSource = true;
    context.forcedProductId = productId;
    progress.store(Store::importing);
    report(Store::importing);
    context.setProgressText("Importing " + target.getFileNameWithoutExtension());
    const bool imported = importPackArchive(context, target);
    if (target.existsAsFile())
        target.deleteFile();
    showImportReport(context);
    finish(imported ? Store::installed : Store::notDownloaded);
    return jobHasFinished;
}
} // namespace tarvelion_engine
