#pragma once

#include "fx/tweaks/Tweakable.h"

#include <initializer_list>

namespace fx
{
/** The tweaks of N tweakables (not owned) presented one after the other as one list. Turns each
    part's change into its own notification; stops listening to the parts when destroyed. */
template <int N>
class StaticTweaks final : public Tweakable, public TweakableListener
{
public:
    explicit StaticTweaks(std::initializer_list<Tweakable*> tweakables)
    {
        jassert(tweakables.size() == N);
        int i = 0;
        for (Tweakable* t : tweakables)
            if (i < N)
                parts[i++] = t;
        for (Tweakable* t : parts)
            if (t != nullptr)
                t->addListener(this);
    }

    ~StaticTweaks() override
    {
        for (Tweakable* t : parts)
            if (t != nullptr)
                t->removeListener(this);
    }

    int getNumTweaks() override
    {
        int n = 0;
        for (Tweakable* t : parts)
            n += t != nullptr ? t->getNumTweaks() : 0;
        return n;
    }

    const TweakInfo& getTweakInfo(int index) override
    {
        Tweakable* t = locate(index);
        return t != nullptr ? t->getTweakInfo(index) : getInvalidTweakInfo();
    }

    Tweak& getTweak(int index) override
    {
        Tweakable* t = locate(index);
        if (t == nullptr)
            return getInvalidTweak();
        return t->getTweak(index);
    }

    void setTweak(int index, const Tweak& tweak) override
    {
        if (Tweakable* t = locate(index))
            t->setTweak(index, tweak);
    }

    juce::String getTweakText(int index, int valueIndex) override { return getDefaultTweakText(index, valueIndex); }

    void tweakableChanged(Tweakable*) override { notifyChanged(); }

private:
    /** The part index falls in, with index made local to it; null beyond the end. */
    Tweakable* locate(int& index)
    {
        if (index < 0)
            return nullptr;
        for (Tweakable* t : parts)
        {
            if (t == nullptr)
                continue;
            const int n = t->getNumTweaks();
            if (index < n)
                return t;
            index -= n;
        }
        return nullptr;
    }

    Tweakable* parts[N] {};

    JUCE_LEAK_DETECTOR(StaticTweaks)
};
} // namespace fx
