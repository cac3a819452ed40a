#pragma once

#include "fx/curves/MultiMicroModulator.h"
#include "fx/macro/MacroFx.h"

#include <memory>

namespace fx
{
template <int N>
class MultiMacroFx;

/** The two-axis macro effect: a "Power" switch and a two-value "Amount" (the pad's X and Y) that
    drives every tweak of the inner effect and of the leveller through per-tweak curves. Tweak
    list: "Power", "Amount", the inner modulator's curve parameters (inner tweak name + "Amount",
    "Active", "Invert", "Min", "Max", "Begin", "End", "Curvature", "Asymmetry", "CurveOrigin"),
    the inner effect's tweaks, then the leveller modulator's curve parameters. */
template <>
class MultiMacroFx<2> final : public MacroFx
{
public:
    /** Takes a reference on inner. "Power" reads 1 and "Amount" 0.5/0.5; the effect is still off
        until a start request is taken by a processed block. */
    explicit MultiMacroFx(Fx* inner);
    ~MultiMacroFx() override;

    MicroModulator* getInnerModulator() override { return &innerModulator; }
    MicroModulator* getLevellerModulator() override { return &levellerModulator; }
    /** The inner effect keeps the mode flag. */
    void setModeFlag(int flag) override { inner->setModeFlag(flag); }
    int getModeFlag() const override { return inner->getModeFlag(); }

protected:
    void describeOwn(audio::UnitDescription& description) override { leveller->describe(description); }
    void prepareOwn(const audio::ProcessSetup& setup) override { leveller->prepare(setup); }
    void processOwn(audio::ProcessContext& context) override { leveller->process(context); }
    void releaseOwn() override { leveller->release(); }
    /** The request goes on to the leveller (and from there to the inner effect). */
    void stateRequested(int requested) override { leveller->requestState(requested); }

private:
    /** Exposes "Power" and "Amount". */
    class MacroTweaks final : public Tweakable
    {
    public:
        explicit MacroTweaks(MultiMacroFx& owner) : macro(owner) {}

        int getNumTweaks() override { return 2; }
        const TweakInfo& getTweakInfo(int index) override;
        Tweak& getTweak(int index) override;
        /** 0: requests the on or off state and stores the value; 1: drives both modulators. */
        void setTweak(int index, const Tweak& tweak) override;
        juce::String getTweakText(int index, int valueIndex) override { return getDefaultTweakText(index, valueIndex); }

    private:
        MultiMacroFx& macro; // not owned

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MacroTweaks)
    };

    MultiTweak<1> power { 1.0 };
    MultiTweak<2> amount { 0.5 };
    std::unique_ptr<MacroTweaks> macroTweaks;
    MultiMicroModulator<2> innerModulator;
    MultiMicroModulator<2> levellerModulator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MultiMacroFx)
};
} // namespace fx
