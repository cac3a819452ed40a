/*
 * Presents picked tweaks of several sources as one flat list. The add calls copy each tweak's info
 * under a prefixed name and record its source once; reads and writes then look up the entry and go
 * to the owner. Changes in listened sources are passed on as this collection's own.
 */
#include "fx/curves/Tweaks.h"

#include <algorithm>
#include <functional>

namespace fx
{
Tweaks::~Tweaks()
{
    for (const Source& s : sources)
        if (s.listening)
            s.source->removeListener(this);
}

void Tweaks::appendEntry(Tweakable* source, int index, const juce::String& prefix)
{
    // The info is a copy taken now, so a later rename in the source does not show here.
    Entry entry { source, index, source->getTweakInfo(index) };
    entry.info.name = prefix + entry.info.name;
    entries.push_back(std::move(entry));
}

void Tweaks::registerSource(Tweakable* source, bool listen)
{
    // std::less gives pointers to unrelated objects a total order, which plain < does not promise,
    // and the sorted vector depends on it.
    auto it = std::lower_bound(sources.begin(), sources.end(), source, [](const Source& s, const Tweakable* p) {
        return std::less<const Tweakable*>()(s.source, p);
    });
    if (it == sources.end() || it->source != source)
        it = sources.insert(it, Source { false, source });
    // The flag keeps a source added twice from getting this listener twice; a later call with
    // listen false does not end the listening.
    if (listen && !it->listening)
    {
        it->listening = true;
        source->addListener(this);
    }
}

void Tweaks::addTweak(Tweakable* source, int index, bool listen, const juce::String& prefix)
{
    if (source == nullptr)
        return;
    appendEntry(source, index, prefix);
    registerSource(source, listen);
}

void Tweaks::addTweaks(Tweakable* source, int first, int last, bool listen, const juce::String& prefix)
{
    if (source == nullptr)
        return;
    if (last < 0)
        last = source->getNumTweaks() - 1;
    for (int i = first; i <= last; ++i)
    {
        appendEntry(source, i, prefix);
        registerSource(source, false);
    }
    registerSource(source, listen);
}

void Tweaks::addAllTweaks(Tweakable* source, bool listen, const juce::String& prefix)
{
    addTweaks(source, 0, -1, listen, prefix);
}

const TweakInfo& Tweaks::getTweakInfo(int index)
{
    return isValid(index) ? entries[static_cast<size_t>(index)].info : getInvalidTweakInfo();
}

Tweak& Tweaks::getTweak(int index)
{
    if (!isValid(index))
        return getInvalidTweak();
    const Entry& e = entries[static_cast<size_t>(index)];
    return e.source->getTweak(e.index);
}

void Tweaks::setTweak(int index, const Tweak& tweak)
{
    if (!isValid(index))
        return;
    const Entry& e = entries[static_cast<size_t>(index)];
    e.source->setTweak(e.index, tweak);
    // Sent even when the source is not listened to; a listened source that notifies makes it two.
    notifyChanged();
}

void Tweaks::tweakableChanged(Tweakable*) { notifyChanged(); }

int Tweaks::getNumListenedSources() const
{
    return static_cast<int>(std::count_if(sources.begin(), sources.end(), [](const Source& s) { return s.listening; }));
}
} // namespace fx
