/*
 * Renders each unit effect next to a bare unit of the same kind and demands identical samples. A
 * catalogue case supplies both objects, the tweaks that depart from their defaults, and a function
 * that sets the bare unit to the physical values. The test prepares both, feeds them the same
 * input under an audio-thread check, and afterwards asks the effect to stop and follows its state.
 * Because no tolerance is allowed, the formulas in the catalogue must repeat the effect's
 * arithmetic down to where float and double meet.
 */
#include "dsp/jfx/DelayDsp.h"
#include "dsp/jfx/FlangerDsp.h"
#include "dsp/qdp/MelRange.h"
#include "dsp/units/UnitDescription.h"
#include "fx/tests/FxTestSupport.h"
#include "fx/units/BiFilterFx.h"
#include "fx/units/BitCrusherFx.h"
#include "fx/units/DspFx.h"
#include "fx/units/LoopRollFx.h"
#include "fx/units/NoiseFx.h"
#include "fx/units/PhaserFx.h"
#include "fx/units/ReverbFx.h"
#include "fx/units/TremoloFx.h"
#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

// Every unit effect rendered with its tweak table's defaults against its unit driven directly
// with the physical values those defaults stand for (worked out here from the mappings).

namespace
{
using Effect = core::Ref<fx::UnitFx>;

// Converts decibels to an amplitude factor: 0 dB gives 1 and 20 dB gives 10.
double dB(double decibels) { return std::pow(10.0, decibels / 20.0); }
// Finds the frequency at position x, from 0 to 1, of a mel-scaled range.
double mel(double low, double high, double x) { return qdp::MelRange(low, high).denormalise(x); }

// Effect and reference each build a unit of their own, so neither render can leave state behind
// for the other.
struct CatalogueCase
{
    const char* name;
    int channels;
    int samples;
    std::function<Effect()> makeEffect;
    /** Own tweaks set to something other than the default: (index, value). */
    std::vector<std::pair<int, double>> overrides;
    std::function<std::unique_ptr<audio::Unit>()> makeUnit;
    /** Drives the reference unit after prepare as the effect should drive its own. */
    std::function<void(audio::Unit&)> drive;
    // False where the settings let the input through unchanged; the test then skips its check that
    // the output differs from the input.
    bool changesSignal = true;
};

std::vector<CatalogueCase> catalogue()
{
    // A count of 172 blocks divides by 2 and 4, so the half and quarter lengths used below are
    // still whole blocks, 86 and 43.
    const int oneSecond = 172 * fxtest::blockSize;
    return {
        { "BiFilter defaults",
          2,
          oneSecond / 4,
          [] { return Effect(new fx::BiFilterFx(new audio::BiFilterUnit(2))); },
          {},
          [] { return std::make_unique<audio::BiFilterUnit>(2); },
          [](audio::Unit& u) {
              // The cast holds because makeUnit in the same case created this very type. A new
              // case has to keep the two functions in step.
              auto& f = static_cast<audio::BiFilterUnit&>(u);
              f.setWetDry(0.5);
              f.setActiveFilter(audio::BiFilterUnit::noFilter); // 0.5 selects none
              f.setLowCutoff(mel(50, 20000, 0.5));
              // The float constant is intended to stay one: 0.707f widened to double is not the
              // same number as 0.707, and the comparison would notice. The result is about 2.85.
              f.setLowResonance(0.707f + 0.5 * (5.0 - 0.707f));
              f.setHighCutoff(mel(50, 5250, 0.5));
              f.setHighResonance(0.707f + 0.5 * (5.0 - 0.707f));
          },
          false },
        { "BiFilter low-pass",
          2,
          oneSecond / 4,
          [] { return Effect(new fx::BiFilterFx(new audio::BiFilterUnit(2))); },
          { { 1, 0.0 }, { 2, 0.3 }, { 3, 0.8 } },
          [] { return std::make_unique<audio::BiFilterUnit>(2); },
          [](audio::Unit& u) {
              // The overrides move three tweaks: 0.0 at index 1 selects the low-pass, 0.3 and 0.8
              // set its cutoff and resonance. The high-pass values remain at the middle of their
              // ranges.
              auto& f = static_cast<audio::BiFilterUnit&>(u);
              f.setWetDry(0.5);
              f.setActiveFilter(audio::BiFilterUnit::lowPassFilter);
              f.setLowCutoff(mel(50, 20000, 0.3));
              f.setLowResonance(0.707f + 0.8 * (5.0 - 0.707f));
              f.setHighCutoff(mel(50, 5250, 0.5));
              f.setHighResonance(0.707f + 0.5 * (5.0 - 0.707f));
          } },
        { "BitCrusher",
          2,
          oneSecond / 4,
          [] { return Effect(new fx::BitCrusherFx(new audio::BitCrusherUnit(2))); },
          {},
          [] { return std::make_unique<audio::BitCrusherUnit>(2); },
          [](audio::Unit& u) {
              auto& c = static_cast<audio::BitCrusherUnit&>(u);
              c.setWetDry(0.5);
              c.setFilterResonance(0.1 + 0.5 * 39.9);
              // The middle of the range is 0.5 * 24 - 12 = 0 dB, a factor of 1. The resonance
              // above comes to 20.05.
              c.setFilterGain(dB(0.5 * 24.0 - 12.0));
              c.setDownsamplingFrequency(mel(200, 16000, 0.5));
              c.setBitResolution(9);
          } },
        // 3005 ms of recording, then the loop repeats.
        { "LoopRoll",
          2,
          4 * oneSecond,
          [] { return Effect(new fx::LoopRollFx(new audio::LoopRollUnit(2, false))); },
          {},
          [] { return std::make_unique<audio::LoopRollUnit>(2, false); },
          [](audio::Unit& u) {
              auto& r = static_cast<audio::LoopRollUnit&>(u);
              // This is the 3005 ms mentioned above, so the case has to render longer than that
              // for a repeat to be heard at all.
              r.setLength(10.0 + 0.5 * 5990.0);
              // Nothing else in the test starts the bare unit; the effect is started through its
              // state request.
              r.startRoll();
          } },
        { "SlipRoll, short",
          2,
          oneSecond,
          [] { return Effect(new fx::LoopRollFx(new audio::LoopRollUnit(2, true))); },
          { { 0, 0.01 } },
          [] { return std::make_unique<audio::LoopRollUnit>(2, true); },
          [](audio::Unit& u) {
              auto& r = static_cast<audio::LoopRollUnit&>(u);
              // The override gives 10 + 59.9 = 69.9 ms, so the short roll repeats many times
              // within its render.
              r.setLength(10.0 + 0.01 * 5990.0);
              r.startRoll();
          } },
        { "Noise",
          2,
          oneSecond / 4,
          [] {
              auto* unit = new audio::NoiseUnit(2);
              // Both units need the same seed; with different random sequences the outputs could
              // not be equal.
              unit->setSeed(1234);
              return Effect(new fx::NoiseFx(unit));
          },
          {},
          [] {
              auto unit = std::make_unique<audio::NoiseUnit>(2);
              unit->setSeed(1234);
              return unit;
          },
          [](audio::Unit& u) {
              auto& n = static_cast<audio::NoiseUnit&>(u);
              // The default works out to 0.5 * 99 - 96 = -46.5 dB, so little of the input remains
              // in the output.
              n.setDryLevel(dB(0.5 * 99.0 - 96.0));
              n.setFilterFrequency(mel(100, 14000, 0.5));
              n.setFilterResonance(0.1 + 0.5 * 14.9);
              // Again 0 dB, as 0.5 * 48 - 24 is 0.
              n.setFilterGain(dB(0.5 * 48.0 - 24.0));
              n.setMixLevel(0.5);
          } },
        { "Phaser",
          2,
          oneSecond / 2,
          [] { return Effect(new fx::PhaserFx(new audio::PhaserUnit(2))); },
          { { 2, 0.2 } },
          [] { return std::make_unique<audio::PhaserUnit>(2); },
          [](audio::Unit& u) {
              auto& p = static_cast<audio::PhaserUnit&>(u);
              p.setFeedback(0.5);
              p.setDepth(0.5);
              // The override of 0.2 puts the lower frequency below the upper one, which sits at
              // 0.5 of the same range, and so gives the sweep a span.
              p.setMinFrequency(mel(80, 12000, 0.2));
              p.setMaxFrequency(mel(80, 12000, 0.5));
              // The upper term is a float widened to double, which keeps its rounding; written as
              // 29.99 it would give a slightly different rate.
              p.setRate(0.01f + 0.5 * static_cast<double>(29.99f));
              p.enable();
          } },
        { "Reverb",
          2,
          oneSecond / 2,
          [] { return Effect(new fx::ReverbFx(new audio::ReverbUnit(2))); },
          {},
          [] { return std::make_unique<audio::ReverbUnit>(2); },
          [](audio::Unit& u) {
              auto& r = static_cast<audio::ReverbUnit&>(u);
              // These values go to the unit as they are, without a range to map them onto.
              r.setDryLevel(0.5);
              r.setWetLevel(0.5);
              r.setDuration(0.75);
              r.setDamping(0.25);
              r.setStereoSpread(1.0);
              r.setFreeze(0.0);
              r.setRoomSize(0.5);
              r.setLowPassCutoff(1.0);
              r.setHighPassCutoff(0.0);
          } },
        { "Tremolo",
          2,
          oneSecond / 2,
          [] { return Effect(new fx::TremoloFx(new audio::TremoloUnit(2))); },
          {},
          [] { return std::make_unique<audio::TremoloUnit>(2); },
          [](audio::Unit& u) {
              auto& t = static_cast<audio::TremoloUnit&>(u);
              t.setKind(0);
              // The middle of the range is 0.01 + 24.995 = 25.005.
              t.setRate(0.01 + 0.5 * 49.99);
              t.setDepth(0.5);
              t.setInvert(false);
          } },
        { "Dsp (delay)",
          2,
          2 * oneSecond,
          [] { return Effect(new fx::DspFx(std::make_unique<jfx::DelayDsp>())); },
          { { 0, 0.5 } },
          [] { return std::make_unique<audio::DspUnit>(std::make_unique<jfx::DelayDsp>()); },
          [](audio::Unit& u) {
              jfx::Dsp& dsp = static_cast<audio::DspUnit&>(u).getDsp();
              for (int i = 0; i < dsp.getNumParameters(); ++i)
              {
                  const auto& p = dsp.getParameterInfo(i);
                  // The default is turned into a position in the range and back instead of being
                  // set directly. The trip through float can change the last digits, and the
                  // reference has to carry the same rounding as the effect. The formula needs a
                  // range that is not empty.
                  const double x = (static_cast<double>(p.defaultValue) - p.minValue)
                                   / (static_cast<double>(p.maxValue) - p.minValue);
                  dsp.setParameter(i, p.minValue + static_cast<float>(x) * (p.maxValue - p.minValue));
              }
              // Has to come after the loop, which would otherwise put the default back. It matches
              // the override of own tweak 0.
              dsp.setParameter(0, 0.5f); // the wet level: silent by default
          } },
        { "Dsp (flanger)",
          2,
          oneSecond / 2,
          [] { return Effect(new fx::DspFx(std::make_unique<jfx::FlangerDsp>())); },
          { { 0, 0.5 } },
          [] { return std::make_unique<audio::DspUnit>(std::make_unique<jfx::FlangerDsp>()); },
          [](audio::Unit& u) {
              // Takes the same route as the delay case, since both effects are the same wrapper
              // around a different processor.
              jfx::Dsp& dsp = static_cast<audio::DspUnit&>(u).getDsp();
              for (int i = 0; i < dsp.getNumParameters(); ++i)
              {
                  const auto& p = dsp.getParameterInfo(i);
                  const double x = (static_cast<double>(p.defaultValue) - p.minValue)
                                   / (static_cast<double>(p.maxValue) - p.minValue);
                  dsp.setParameter(i, p.minValue + static_cast<float>(x) * (p.maxValue - p.minValue));
              }
              dsp.setParameter(0, 0.5f); // the wet level: silent by default
          } },
    };
}

class UnitFxCatalogue : public fxtest::ScratchBufferTest
{
};
} // namespace

TEST_F(UnitFxCatalogue, EveryEffectWithItsDefaultsRendersAsItsUnitDrivenDirectly)
{
    const audio::ProcessSetup setup { fxtest::rate, fxtest::blockSize };
    for (const CatalogueCase& c : catalogue())
    {
        SCOPED_TRACE(c.name);
        const fxtest::Channels input = fxtest::programme(c.channels, c.samples);

        Effect effect = c.makeEffect();
        // The defaults are set explicitly, so the result does not depend on what the constructor
        // left in the tweaks. The overrides have to follow, or the defaults would wipe them out.
        for (int i = 0; i < effect->getNumOwnTweaks(); ++i)
            effect->setOwnTweak(i, fx::MultiTweak<1>(effect->getOwnTweakInfo(i).defaultValue));
        for (const auto& [index, value] : c.overrides)
            effect->setOwnTweak(index, fx::MultiTweak<1>(value));
        effect->setBypassed(false);
        audio::UnitDescription description;
        effect->describe(description);
        EXPECT_EQ(description.getNumInputs(), c.channels);
        effect->prepare(setup);
        // Only a request: the change of state is checked after the render, once blocks have been
        // processed.
        effect->requestState(2);

        std::unique_ptr<audio::Unit> unit = c.makeUnit();
        unit->prepare(setup);
        // The unit is driven after prepare, so that preparing cannot undo the settings.
        c.drive(*unit);

        // Both renderers are created before the check begins, so that only the rendering itself
        // runs under it.
        fxtest::Renderer effectRender(c.channels, c.samples), unitRender(c.channels, c.samples);
        // Pointers carry the results out of the guarded block. They stay valid because the
        // renderers that own the buffers live to the end of the case.
        const fxtest::Channels* fromEffect = nullptr;
        const fxtest::Channels* fromUnit = nullptr;
        {
            tarvelion::test::ScopedAudioThreadCheck check;
            fromEffect = &effectRender.render(*effect, input);
            fromUnit = &unitRender.render(*unit, input);
        }
        // Exactly zero, with no tolerance: a rounding step done in another order already fails
        // here.
        EXPECT_EQ(fxtest::maxDifference(*fromEffect, *fromUnit), 0.0);
        if (c.changesSignal)
        {
            // Without this an effect and a unit that both passed the input through would count as
            // equal and prove nothing.
            EXPECT_GT(fxtest::maxDifference(*fromEffect, input), 1e-3);
        }
        EXPECT_EQ(effect->getState(), fx::Fx::on);

        // The stopping block (the phaser and the rolls stop their units) and the block after.
        effect->requestState(0);
        // A new renderer takes just two blocks, one in which the effect stops and one after it.
        // The bare unit has no part in this.
        fxtest::Renderer tail(c.channels, 2 * fxtest::blockSize);
        const fxtest::Channels tailInput = fxtest::programme(c.channels, 2 * fxtest::blockSize);
        int32_t stateDuringStop = -1;
        {
            tarvelion::test::ScopedAudioThreadCheck check;
            tail.render(*effect, tailInput, [&](int block) {
                // By the callback for block 1 the stopping block 0 has been rendered, so the
                // effect must already be off and must not need a second block to get there.
                if (block == 1)
                    stateDuringStop = effect->getState();
            });
        }
        EXPECT_EQ(stateDuringStop, fx::Fx::off);
        EXPECT_EQ(effect->getState(), fx::Fx::off);
        effect->release();
        unit->release();
    }
}
