/*
 * Provides an effect whose output follows from a single multiplication and which keeps counters
 * and the last state for a test to read back. The protected hooks do the work when the effect base
 * calls them: processOwn reads the factor and writes the records. These values are atomic, so a
 * test can change or read them from one thread while blocks run on another.
 */
#pragma once

#include "dsp/units/UnitDescription.h"
#include "fx/base/Fx.h"

#include <atomic>
#include <vector>

// A small effect to wrap in tests: stereo, one normal tweak per given name (mean combinator), and
// a processing that multiplies the block by a factor and records what the effect base showed it.

namespace fxtest
{
class ScaleFx final : public fx::Fx
{
public:
    // Both vectors get one entry per name and keep that size, so valid() covers either of them and
    // returned references hold for the effect's lifetime.
    explicit ScaleFx(const juce::String& name, std::vector<juce::String> tweakNames = { "Wet/Dry" })
        : Fx(name, nullptr), tweaks(tweakNames.size())
    {
        for (const auto& n : tweakNames)
            infos.emplace_back(n, fx::TweakInfo::normalKind, 0, 3, 0.0, 1);
    }

    int getNumOwnTweaks() override { return static_cast<int>(tweaks.size()); }
    const fx::TweakInfo& getOwnTweakInfo(int i) override
    {
        return valid(i) ? infos[static_cast<size_t>(i)] : fx::getInvalidTweakInfo();
    }
    fx::Tweak& getOwnTweak(int i) override
    {
        if (!valid(i))
            return fx::getInvalidTweak();
        return tweaks[static_cast<size_t>(i)];
    }
    void setOwnTweak(int i, const fx::Tweak& t) override
    {
        if (valid(i))
            tweaks[static_cast<size_t>(i)].assign(t);
    }
    core::Ref<fx::CombinableTweak::Combinator> createCombinator(int) override { return new fx::MeanTweakCombinator(); }

    // The flag is just stored; processOwn scales the block whether it is set or not.
    void setBypassed(bool b) override { bypassed = b; }
    bool isBypassed() override { return bypassed; }

    std::atomic<float> factor { 1.0f };
    std::atomic<int> blocks { 0 };
    std::atomic<int> lastState { -1 };
    int prepared = 0;
    int released = 0;

protected:
    void describeOwn(audio::UnitDescription& d) override
    {
        d.addStereoInputs("In0", "In1");
        d.addStereoOutputs("Out0", "Out1");
        d.setTail(0);
    }
    void prepareOwn(const audio::ProcessSetup&) override { ++prepared; }
    void processOwn(audio::ProcessContext& context) override
    {
        // Read during the block, so a passing state such as starting is caught before it changes.
        lastState = getState();
        ++blocks;
        context.buffer->applyGain(factor.load());
    }
    void releaseOwn() override { ++released; }

private:
    bool valid(int i) const { return i >= 0 && i < static_cast<int>(tweaks.size()); }

    std::vector<fx::MultiTweak<1>> tweaks;
    std::vector<fx::TweakInfo> infos;
    std::atomic<bool> bypassed { false };
};
} // namespace fxtest
