#pragma once

#include "foundation/core/Notifier.h"
#include "foundation/core/RefCounted.h"
#include "fx/tweaks/CombinableTweak.h"
#include "fx/tweaks/Tweak.h"
#include "fx/tweaks/TweakInfo.h"

#include <juce_core/juce_core.h>

namespace fx
{
class Tweakable;

/** Hears a tweakable's changes. Called synchronously on the thread that changed it. */
class TweakableListener
{
public:
    virtual ~TweakableListener() = default;
    /** Some tweak of the tweakable changed; re-read what is shown. */
    virtual void tweakableChanged(Tweakable* tweakable) = 0;
    /** The tweakable is being destroyed: only its address may be used (to drop it). */
    virtual void tweakableAboutToBeDeleted(Tweakable* tweakable);

private:
    JUCE_LEAK_DETECTOR(TweakableListener)
};

/** What a tweakable's notifier delivers. */
using TweakableNotification = core::Notification<Tweakable, TweakableListener>;

/** Anything with a numbered list of tweaks: effects, curves, modulators, collections. Reference
    counted; the last release deletes it. Takes no lock: tweak writes and their notifications run
    on the writing thread, and the listener list is changed on one thread at a time. */
class Tweakable : public core::Notifier<Tweakable, TweakableListener, TweakableNotification>, public core::RefCounted
{
public:
    Tweakable() = default;
    /** Tells every listener tweakableAboutToBeDeleted first. */
    ~Tweakable() override;

    virtual int getNumTweaks() = 0;
    /** The description of tweak index. */
    virtual const TweakInfo& getTweakInfo(int index) = 0;
    /** The live tweak (the shared invalid tweak outside the list); the caller may change it and
        pass it back to setTweak. */
    virtual Tweak& getTweak(int index) = 0;
    /** Copies the values in, applies them and notifies. Ignored outside the list. */
    virtual void setTweak(int index, const Tweak& tweak) = 0;
    virtual juce::String getTweakText(int index, int valueIndex) = 0;
    /** A new combinator for tweak index, or null when the tweak cannot be driven by combined
        axes. The default passes input 0 through. */
    virtual core::Ref<CombinableTweak::Combinator> createCombinator(int index);

    /** The first tweak, in index order, whose name equals name exactly; -1 when none. */
    int findTweak(const juce::String& name);
    /** Sends tweakableChanged to every listener. */
    void notifyChanged();

    /** The text every tweakable of the library gives: kind 1 or 2 the value with three decimals,
        kind 0 "true" or "false", any other kind empty. */
    juce::String getDefaultTweakText(int index, int valueIndex);

    Tweakable(const Tweakable&) = delete;
    Tweakable& operator=(const Tweakable&) = delete;

private:
    JUCE_LEAK_DETECTOR(Tweakable)
};
} // namespace fx
