// MediaFormatTrasher is the registry of shared readers; the name is fixed by its callers.
#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace qorv
{
class ExtendedAudioFormatReader;

/** The process-wide registry through which readers are shared: one reader per name, a use count
    per reader, deletion at the last release. Any thread; every operation holds one lock, and a
    reader is deleted after it has been let go. */
class MediaFormatTrasher
{
public:
    /** Creates the registry on first use; never null. */
    static MediaFormatTrasher* getInstance();
    /** Deletes the registry (not its readers). */
    static void deleteInstance();

    virtual ~MediaFormatTrasher();

    /** Registers reader under name; false when another reader holds the name, which is then handed
        back in reader with one more use (the caller discards its own). */
    bool registerReader(const juce::String& name, ExtendedAudioFormatReader*& reader);
    /** The reader of name with one more use, or null. */
    ExtendedAudioFormatReader* acquireReader(const juce::String& name);
    /** One use less; deletes the reader at its last use (an unregistered reader at once, or at its
        last use when it is a streamed reader). */
    void releaseReader(ExtendedAudioFormatReader* reader);
    /** Re-keys reader under newName. False (nothing changed, no use taken) when newName belongs to
        another reader or reader is not registered (any more). */
    bool renameReader(ExtendedAudioFormatReader* reader, const juce::String& newName);

    bool isRegistered(const juce::String& name) const;
    int getNumNames() const;

    static constexpr const char* sampleMemoryPrefix = "SampleMemory_";

private:
    MediaFormatTrasher() = default;

    std::map<juce::String, ExtendedAudioFormatReader*> readers;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MediaFormatTrasher)
};
} // namespace qorv
