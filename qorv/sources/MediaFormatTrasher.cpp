/*
 * Keeps a map from names to raw reader pointers, while the use counts live in the readers
 * themselves. registerReader and acquireReader add a use when they find a name, releaseReader
 * takes one back, and the reader goes when its count runs out. Lookup, count and map change happen
 * under one lock, so no thread can pick up a registered reader that another is just retiring.
 */
#include "qorv/sources/MediaFormatTrasher.h"

#include "foundation/realtime/SharedInstance.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"

namespace qorv
{
namespace
{
template <typename Map>
auto findEntry(Map& readers, const ExtendedAudioFormatReader* reader)
{
    // The map is keyed by name, so a search by reader has to walk it; call with the lock held.
    for (auto it = readers.begin(); it != readers.end(); ++it)
        if (it->second == reader)
            return it;
    return readers.end();
}
} // namespace

MediaFormatTrasher* MediaFormatTrasher::getInstance()
{
    return realtime::SharedInstance<MediaFormatTrasher>::get([] { return new MediaFormatTrasher(); });
}

void MediaFormatTrasher::deleteInstance() { realtime::SharedInstance<MediaFormatTrasher>::end(); }

MediaFormatTrasher::~MediaFormatTrasher() { realtime::SharedInstance<MediaFormatTrasher>::forget(this); }

bool MediaFormatTrasher::registerReader(const juce::String& name, ExtendedAudioFormatReader*& reader)
{
    const juce::ScopedLock sl(lock);
    auto it = readers.find(name);
    if (it == readers.end())
    {
        readers[name] = reader;
        return true;
    }
    // Counts even when reader is the one already stored, so such a call needs a release of its
    // own.
    it->second->incrementUseCount();
    if (it->second == reader)
        return true;
    reader = it->second;
    return false;
}

ExtendedAudioFormatReader* MediaFormatTrasher::acquireReader(const juce::String& name)
{
    const juce::ScopedLock sl(lock);
    auto it = readers.find(name);
    if (it == readers.end())
        return nullptr;
    it->second->incrementUseCount();
    return it->second;
}

void MediaFormatTrasher::releaseReader(ExtendedAudioFormatReader* reader)
{
    if (reader == nullptr)
        return;
    {
        const juce::ScopedLock sl(lock);
        auto it = findEntry(readers, reader);
        if (it != readers.end())
        {
            // With two uses the first release returns here with one left; the second reaches zero,
            // drops the names and goes on to the delete.
            if (reader->decrementUseCount() > 0)
                return;
            // A reader registered under two names (after a re-key) goes out of both.
            for (auto e = readers.begin(); e != readers.end();)
                e = e->second == reader ? readers.erase(e) : std::next(e);
        }
        else if (dynamic_cast<ExtendedStreamedAudioFormatReader*>(reader) != nullptr && reader->decrementUseCount() > 0)
        {
            return;
        }
    }
    // Deleted without the lock: a reader's destructor may wait for its sample memory's writing
    // thread, whose completion re-keys readers here.
    delete reader;
}

bool MediaFormatTrasher::renameReader(ExtendedAudioFormatReader* reader, const juce::String& newName)
{
    const juce::ScopedLock sl(lock);
    // A reader no longer here is on its way out (its last use released): it gets no name back.
    auto it = findEntry(readers, reader);
    if (it == readers.end())
        return false;
    // Asked before anything is erased, so a refused name leaves the map as it was.
    auto named = readers.find(newName);
    if (named != readers.end())
        return named->second == reader;

    // Other names stay beside the new one, which is how one reader comes to have two keys.
    if (it->first.startsWith(sampleMemoryPrefix))
        readers.erase(it);
    readers[newName] = reader;
    return true;
}

bool MediaFormatTrasher::isRegistered(const juce::String& name) const
{
    const juce::ScopedLock sl(lock);
    return readers.find(name) != readers.end();
}

int MediaFormatTrasher::getNumNames() const
{
    // Counts names: a reader with two keys counts twice.
    const juce::ScopedLock sl(lock);
    return (int) readers.size();
}
} // namespace qorv
