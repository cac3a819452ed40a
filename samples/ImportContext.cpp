/*
 * Keeps the lists that an import fills, and passes progress texts and committed files on to two
 * process-wide handlers. Both handlers sit behind one mutex: a call copies its handler under the
 * lock and runs the copy after releasing it.
 */
#include "samples/ImportContext.h"

#include "samples/import/ImportReport.h"

#include <mutex>

namespace tarvelion_engine
{
namespace
{
std::mutex& importProgressLock()
{
    static std::mutex lock;
    return lock;
}

ImportContext::ProgressHandler& importProgressHandler()
{
    static ImportContext::ProgressHandler handler;
    return handler;
}
ImportContext::ImportedHandler& importedFilesHandler()
{
    static ImportContext::ImportedHandler handler;
    return handler;
}
} // namespace

ImportPathList::ImportPathList(std::initializer_list<juce::String> initial)
{
    for (const auto& path : initial)
        addIfNotAlreadyThere(path);
}

bool ImportPathList::addIfNotAlreadyThere(const juce::String& path)
{
    // The set decides and the list follows, so both change together and a repeated path keeps its
    // first position.
    if (!index.insert(path).second)
        return false;
    paths.add(path);
    return true;
}

ImportContext::ImportContext() : report(std::make_shared<ImportReportList>()) {}

// A path refused twice stays listed once, but a later reason replaces the earlier one; an empty
// reason leaves the earlier one standing.
void ImportContext::addFailedFile(const juce::String& path, const juce::String& reason)
{
    failedFiles.addIfNotAlreadyThere(path);
    if (reason.isNotEmpty())
        failureReasons.set(path, reason);
}

void ImportContext::setProgressText(const juce::String& text) const
{
    ProgressHandler handler;
    {
        const std::lock_guard<std::mutex> guard(importProgressLock());
        handler = importProgressHandler();
    }
    // Outside the lock, the handler may itself register a handler without deadlock; the copy can
    // still run once after it was replaced.
    if (handler)
        handler(text);
}

void ImportContext::setProgressHandler(ProgressHandler handler)
{
    const std::lock_guard<std::mutex> guard(importProgressLock());
    importProgressHandler() = std::move(handler);
}

void ImportContext::reportImported(const juce::StringArray& files)
{
    ImportedHandler handler;
    {
        const std::lock_guard<std::mutex> guard(importProgressLock());
        handler = importedFilesHandler();
    }
    if (handler && !files.isEmpty())
        handler(files);
}

void ImportContext::setImportedHandler(ImportedHandler handler)
{
    const std::lock_guard<std::mutex> guard(importProgressLock());
    importedFilesHandler() = std::move(handler);
}
} // namespace tarvelion_engine
