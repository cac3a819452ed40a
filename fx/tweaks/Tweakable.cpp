#include "fx/tweaks/Tweakable.h"

#include <cmath>

namespace fx
{
namespace
{
// The notifier hands listeners a const subject; the subject was a live, non-const tweakable at
// the notify call, and listeners re-read it through its non-const tweak interface.
class ChangedNotification final : public TweakableNotification
{
public:
    void call(const Tweakable* subject, TweakableListener* listener) const override
    {
        listener->tweakableChanged(const_cast<Tweakable*>(subject));
    }
};

class AboutToBeDeletedNotification final : public TweakableNotification
{
public:
    void call(const Tweakable* subject, TweakableListener* listener) const override
    {
        listener->tweakableAboutToBeDeleted(const_cast<Tweakable*>(subject));
    }
};
} // namespace

void TweakableListener::tweakableAboutToBeDeleted(Tweakable*) {}

InvalidTweak& getInvalidTweak()
{
    // Built on the first call and shared from then on; callers get it non-const, which works
    // because its setters do nothing.
    static InvalidTweak invalid;
    return invalid;
}

const TweakInfo& getInvalidTweakInfo()
{
    static const TweakInfo invalid;
    return invalid;
}

// Derived parts are already destroyed when this runs, so a listener that called a tweak method
// here would reach a pure virtual.
Tweakable::~Tweakable() { notify(this, AboutToBeDeletedNotification()); }

core::Ref<CombinableTweak::Combinator> Tweakable::createCombinator(int) { return new FakeTweakCombinator(); }

int Tweakable::findTweak(const juce::String& name)
{
    const int n = getNumTweaks();
    for (int i = 0; i < n; ++i)
        if (getTweakInfo(i).name == name)
            return i;
    return -1;
}

void Tweakable::notifyChanged() { notify(this, ChangedNotification()); }

juce::String Tweakable::getDefaultTweakText(int index, int valueIndex)
{
    switch (getTweakInfo(index).kind)
    {
        case TweakInfo::normalKind:
        // Three decimals are kept even for round values: 0.5 reads 0.500.
        case TweakInfo::polarKind: return juce::String(getTweak(index).getValue(valueIndex), 3);
        case TweakInfo::switchKind: return getTweak(index).getBool(valueIndex) ? "true" : "false";
        default: return {};
    }
}
} // namespace fx
