#pragma once

#include "fx/tweaks/Tweakable.h"

#include <vector>

namespace fx
{
/** A tweakable that owns no values: it lists chosen tweaks of other tweakables, optionally
    under a name prefix, and forwards every read and write to the owner of the tweak. Filled
    once right after its sources are built; the sources must outlive it. Used on the thread that
    owns the effect; notifications run on the thread that changed a source. */
class Tweaks : public Tweakable, public TweakableListener
{
public:
    Tweaks() = default;
    /** Stops listening to every source it listens to. */
    ~Tweaks() override;

    /** Lists tweak index of source under prefix + its name, then registers the source. */
    void addTweak(Tweakable* source, int index, bool listen, const juce::String& prefix = {});
    /** Lists tweaks first..last of source (last -1: the source's last tweak), in order. */
    void addTweaks(Tweakable* source, int first, int last, bool listen, const juce::String& prefix = {});
    /** Lists every tweak of source, in order. */
    void addAllTweaks(Tweakable* source, bool listen, const juce::String& prefix = {});

    int getNumTweaks() override { return static_cast<int>(entries.size()); }
    const TweakInfo& getTweakInfo(int index) override;
    Tweak& getTweak(int index) override;
    /** The source's setTweak, then this collection's own notification. */
    void setTweak(int index, const Tweak& tweak) override;
    /** The default text, computed here from the source's tweak. */
    juce::String getTweakText(int index, int valueIndex) override { return getDefaultTweakText(index, valueIndex); }

    void tweakableChanged(Tweakable* source) override;

    /** How many distinct sources are registered, and how many of them are listened to. */
    int getNumSources() const { return static_cast<int>(sources.size()); }
    int getNumListenedSources() const;

private:
    struct Entry
    {
        Tweakable* source;
        int index;
        TweakInfo info;
    };

    struct Source
    {
        bool listening;
        Tweakable* source;
    };

    bool isValid(int index) const { return index >= 0 && index < static_cast<int>(entries.size()); }
    void appendEntry(Tweakable* source, int index, const juce::String& prefix);
    void registerSource(Tweakable* source, bool listen);

    std::vector<Entry> entries;
    std::vector<Source> sources; // sorted by pointer value, each source once

    JUCE_LEAK_DETECTOR(Tweaks)
};
} // namespace fx
