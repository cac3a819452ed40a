/*
 * Drives effects that wrap audio units and compares what the wrapped unit, or the rendered output,
 * shows with values worked out by hand. A tweak is a position that the effect maps to a unit value
 * such as a length in milliseconds or a filter choice; the tests set it, process a block and then
 * read the unit. The fixture's flag keeps an effect from being prepared again between runs of
 * blocks. The rendering tests set an effect beside a bare unit, its own input or a control run.
 * Buffers are allocated before an audio-thread check opens, so that the check covers processing
 * and not the setup.
 */
#include "dsp/jfx/DelayDsp.h"
#include "dsp/jfx/FlangerDsp.h"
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
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
using Effect = core::Ref<fx::UnitFx>;

class UnitFxTest : public fxtest::ScratchBufferTest
{
protected:
    /** Prepares the effect and processes a few blocks under the audio-thread check. */
    void runBlocks(fx::Fx& effect, int blocks = 1, int channels = 2)
    {
        // Preparing once lets a test call this again and go on with the same running effect, as
        // the tempo change in TimeTweaksFollowTheBeat does. A test that moves on to a new effect
        // must set the flag back to false first, or that effect would be processed unprepared.
        if (!prepared)
            effect.prepare({ fxtest::rate, fxtest::blockSize });
        prepared = true;
        juce::AudioBuffer<float> block(channels, fxtest::blockSize);
        // Cleared once, before the loop: processing is in place, so with more than one block each
        // later block takes the previous output as its input.
        block.clear();
        tarvelion::test::ScopedAudioThreadCheck check;
        for (int i = 0; i < blocks; ++i)
        {
            audio::ProcessContext context { &block };
            effect.process(context);
        }
    }

    bool prepared = false;
};
} // namespace

// Table test of the path from tweak position to unit value, and back to position and text. Both
// directions are needed, because a stepped mapping does not return the position that was set.
TEST_F(UnitFxTest, TweakMappingsReachTheUnitAndReadBack)
{
    struct Case
    {
        const char* name;
        std::function<Effect()> make;
        int index;
        // The position handed to setOwnTweak.
        double x;
        std::function<double(fx::UnitFx&)> unitValue; // read from the unit after a block
        double expectedUnitValue;
        // The position the effect reports afterwards. It equals x for continuous mappings, but
        // snaps to the step for stepped ones: 0.48 on the active filter reads back as 0.0.
        double readBack;
        const char* text;
    };
    auto biFilter = [] { return Effect(new fx::BiFilterFx(new audio::BiFilterUnit(2))); };
    // The static_casts in these readers are unchecked, so a row must pair a reader with the effect
    // type its make function builds.
    auto activeFilter = [](fx::UnitFx& e) { return static_cast<fx::BiFilterFx&>(e).getFilterUnit().getActiveFilter(); };
    auto crusher = [] { return Effect(new fx::BitCrusherFx(new audio::BitCrusherUnit(2))); };
    auto bits = [](fx::UnitFx& e) { return static_cast<fx::BitCrusherFx&>(e).getCrusherUnit().getBitResolution(); };
    auto roll = [] { return Effect(new fx::LoopRollFx(new audio::LoopRollUnit(2, false))); };
    auto length = [](fx::UnitFx& e) { return static_cast<fx::LoopRollFx&>(e).getRollUnit().getLength(); };
    auto tremolo = [] { return Effect(new fx::TremoloFx(new audio::TremoloUnit(2))); };
    auto tremoloUnit = [](fx::UnitFx& e) -> audio::TremoloUnit& {
        return static_cast<fx::TremoloFx&>(e).getTremoloUnit();
    };

    // Worked values: the filter choice has three positions, 0, 0.5 and 1, with a narrow band
    // around the middle that still means None, so 0.48 and 0.52 fall to either side. Bit
    // resolution has 17 steps, so 0.5 is step 8 counted from zero, which holds 9. Length runs
    // linearly from 10 to 6000 ms. Tremolo kind has four entries: 0.5 * 3 = 1.5 goes down to entry
    // 1, which reads back as 1/3. The low resonance keeps the float literal 0.707f, since a double
    // 0.707 would shift the result by about 9e-9, beyond the 1e-9 tolerance.
    const Case cases[] = {
        { "active filter 0.48", biFilter, 1, 0.48, activeFilter, 1, 0.0, "LPF" },
        { "active filter 0.49", biFilter, 1, 0.49, activeFilter, 0, 0.5, "None" },
        { "active filter 0.5", biFilter, 1, 0.5, activeFilter, 0, 0.5, "None" },
        { "active filter 0.51", biFilter, 1, 0.51, activeFilter, 0, 0.5, "None" },
        { "active filter 0.52", biFilter, 1, 0.52, activeFilter, 2, 1.0, "HPF" },
        { "low reso", biFilter, 3, 0.5,
          [](fx::UnitFx& e) { return static_cast<fx::BiFilterFx&>(e).getFilterUnit().getLowResonance(); },
          0.707f + 0.5 * (5.0 - 0.707f), 0.5, "50%" },
        { "bit resolution 0.5", crusher, 4, 0.5, bits, 9, 0.5, "9" },
        { "bit resolution 1.0", crusher, 4, 1.0, bits, 32, 1.0, "32" },
        { "bit resolution 0.0", crusher, 4, 0.0, bits, 1, 0.0, "1" },
        { "bit crusher filter gain 0.5", crusher, 2, 0.5,
          [](fx::UnitFx& e) { return static_cast<fx::BitCrusherFx&>(e).getCrusherUnit().getFilterGain(); }, 1.0, 0.5,
          "0.0dBFS" },
        { "length 1.0", roll, 0, 1.0, length, 6000.0, 1.0, "6000.00ms" },
        { "length 0.0", roll, 0, 0.0, length, 10.0, 0.0, "10.00ms" },
        { "tremolo kind 1.0", tremolo, 0, 1.0, [&](fx::UnitFx& e) { return tremoloUnit(e).getKind(); }, 3, 1.0,
          "sawtooth" },
        { "tremolo kind 0.5", tremolo, 0, 0.5, [&](fx::UnitFx& e) { return tremoloUnit(e).getKind(); }, 1, 1.0 / 3,
          "sine" },
        { "tremolo invert", tremolo, 3, 1.0, [&](fx::UnitFx& e) { return tremoloUnit(e).getInvert() ? 1.0 : 0.0; }, 1.0,
          1.0, "true" },
        { "tremolo depth", tremolo, 2, 0.25, [&](fx::UnitFx& e) { return tremoloUnit(e).getDepth(); }, 0.25, 0.25,
          "25.00%" },
        { "reverb duration", [] { return Effect(new fx::ReverbFx(new audio::ReverbUnit(2))); }, 2, 0.3,
          [](fx::UnitFx& e) { return static_cast<fx::ReverbFx&>(e).getReverbUnit().getDuration(); }, 0.3, 0.3, "0.30" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new effect is built for each row, so runBlocks has to prepare again.
        prepared = false;
        Effect effect = c.make();
        // Set before prepare and before any block, so the row also shows that a tweak written
        // early is still applied once processing starts.
        effect->setOwnTweak(c.index, fx::MultiTweak<1>(c.x));
        runBlocks(*effect);
        EXPECT_NEAR(c.unitValue(*effect), c.expectedUnitValue, 1e-9);
        EXPECT_NEAR(effect->getOwnTweak(c.index).getFirstValue(), c.readBack, 1e-9);
        EXPECT_EQ(effect->getOwnTweakText(c.index, 0), c.text);
        effect->release();
    }
}

TEST_F(UnitFxTest, ValuesOutsideTheMappingsReadAsTheirMinimum)
{
    // The raw pointer is kept to set and inspect the unit directly. The test never deletes it and
    // uses it only while the effect that wraps it is alive.
    auto* noise = new audio::NoiseUnit(2);
    // A gain of zero is minus infinity in decibels, so it can't be placed on a decibel scale with
    // a finite bottom; it reads as that bottom, -96 dBFS.
    noise->setDryLevel(0.0);
    Effect noiseFx = new fx::NoiseFx(noise);
    EXPECT_EQ(noiseFx->getOwnTweak(0).getFirstValue(), 0.0);
    EXPECT_EQ(noiseFx->getOwnTweakText(0, 0), "-96.0dBFS");

    auto* crusher = new audio::BitCrusherUnit(2);
    crusher->setBitResolution(13); // not one of the 17
    Effect crusherFx = new fx::BitCrusherFx(crusher);
    // Position 0.0 is also what 1 bit reads as, so the position alone does not tell an unlisted
    // resolution from the lowest one.
    EXPECT_EQ(crusherFx->getOwnTweak(4).getFirstValue(), 0.0);
    crusherFx->setOwnTweak(4, fx::MultiTweak<1>(1.5)); // past the last step: the last one
    runBlocks(*crusherFx);
    EXPECT_EQ(crusher->getBitResolution(), 32);
}

// Covers what effects report about themselves without processing audio: names, tail, how tweaks
// combine, and which effects have time parameters.
TEST_F(UnitFxTest, CatalogueNamesDescriptionsAndCombinators)
{
    // The same effect class serves both rolls; the unit's second constructor argument decides
    // which name is reported.
    Effect slip = new fx::LoopRollFx(new audio::LoopRollUnit(2, true));
    Effect loop = new fx::LoopRollFx(new audio::LoopRollUnit(2, false));
    Effect reverb = new fx::ReverbFx(new audio::ReverbUnit(2));
    core::Ref<fx::DspFx> delay = new fx::DspFx(std::make_unique<jfx::DelayDsp>());
    Effect filter = new fx::BiFilterFx(new audio::BiFilterUnit(2));
    Effect noise = new fx::NoiseFx(new audio::NoiseUnit(2));
    Effect tremolo = new fx::TremoloFx(new audio::TremoloUnit(2));
    EXPECT_EQ(slip->getName(), "SlipRoll");
    EXPECT_EQ(loop->getName(), "LoopRoll");
    EXPECT_EQ(delay->getName(), "Delay");
    EXPECT_TRUE(filter->isBypassed());                                   // every unit effect starts bypassed
    Effect crusher = new fx::BitCrusherFx(new audio::BitCrusherUnit(2)); // no wrapper
    // With no parameters wrapper there are no time tweaks either, so the count of 5 below is made
    // up of the effect's own tweaks.
    EXPECT_EQ(crusher->getParametersWrapper(), nullptr);
    EXPECT_FALSE(crusher->hasTimeTweaks());
    EXPECT_EQ(crusher->getNumTweaks(), 5);

    audio::UnitDescription reverbDescription;
    reverb->describe(reverbDescription);
    EXPECT_EQ(reverbDescription.getTail(), 100); // the reverb sounds on after its input stops
    // Here the tail is set on the effect from outside, and describe has to pass it on.
    delay->setTail(250);
    audio::UnitDescription delayDescription;
    delay->describe(delayDescription);
    EXPECT_EQ(delayDescription.getTail(), 250);

    // Turns a combinator's dynamic type into a string, so that a mismatch prints a readable name.
    // Null is tested first because an index without a tweak yields no combinator, and an
    // enumerable one adds its item count, giving for example "enumerable 2".
    auto kindOf = [](const core::Ref<fx::CombinableTweak::Combinator>& c) -> juce::String {
        if (c == nullptr)
            return "none";
        if (auto* e = dynamic_cast<fx::EnumerableTweakCombinator*>(c.get()))
            return "enumerable " + juce::String(e->numItems);
        if (dynamic_cast<fx::DefaultTweakCombinator*>(c.get()) != nullptr)
            return "product";
        if (dynamic_cast<fx::MeanTweakCombinator*>(c.get()) != nullptr)
            return "mean";
        if (dynamic_cast<fx::BoolTweakCombinator*>(c.get()) != nullptr)
            return "bool";
        return "other";
    };
    EXPECT_EQ(kindOf(filter->createCombinator(0)), "enumerable 2");
    EXPECT_EQ(kindOf(filter->createCombinator(1)), "mean");
    EXPECT_EQ(kindOf(filter->createCombinator(3)), "product");
    EXPECT_EQ(kindOf(filter->createCombinator(5)), "product");
    EXPECT_EQ(kindOf(noise->createCombinator(0)), "product");
    EXPECT_EQ(kindOf(noise->createCombinator(1)), "mean");
    EXPECT_EQ(kindOf(tremolo->createCombinator(3)), "bool");
    EXPECT_EQ(kindOf(tremolo->createCombinator(99)), "none"); // no such tweak

    // Dsp effects: time parameters only where the Dsp has durations.
    EXPECT_TRUE(delay->hasTimeTweaks());
    const int time = delay->findTweak("Time");
    // An assertion that stops the test, because a negative index would be passed to the lookups
    // below.
    ASSERT_GE(time, 0);
    EXPECT_EQ(delay->getOwnTweakInfo(time).flag, 0);
    EXPECT_EQ(delay->getOwnTweakInfo(0).flag, 1);
    // The starting values lie outside the expected range, so the checks pass only if the call
    // really writes both ends.
    double minMs = -1.0, maxMs = -1.0;
    EXPECT_TRUE(delay->getParametersWrapper()->getTimeParameterRange(time, minMs, maxMs));
    EXPECT_EQ(minMs, 0.0);
    EXPECT_EQ(maxMs, 12800.0);
    Effect flanger = new fx::DspFx(std::make_unique<jfx::FlangerDsp>());
    EXPECT_FALSE(flanger->hasTimeTweaks());
    // The delay's range is still in the two variables; a refused query must leave them as they
    // are, which the next check sees from the 0.0.
    EXPECT_FALSE(flanger->getParametersWrapper()->getTimeParameterRange(0, minMs, maxMs));
    EXPECT_EQ(minMs, 0.0); // untouched

    fx::EmptyParametersWrapper empty;
    minMs = 3.0;
    maxMs = 4.0;
    EXPECT_FALSE(empty.getTimeParameterRange(0, minMs, maxMs));
    EXPECT_EQ(minMs, 3.0);
    EXPECT_EQ(maxMs, 4.0);
}

// Checks that a time parameter synchronised to the beat follows the tempo, whether the unit takes
// a time in milliseconds or a rate in hertz.
TEST_F(UnitFxTest, TimeTweaksFollowTheBeat)
{
    struct Case
    {
        const char* name;
        std::function<Effect()> make;
        const char* parameter;
        std::function<double(fx::UnitFx&)> unitValue;
        // The value for a 500 ms beat: 500.0 where the unit takes a time, 1000 / 500 = 2.0 where
        // it takes a rate.
        double expected;
    };
    const Case cases[] = {
        { "delay time", [] { return Effect(new fx::DspFx(std::make_unique<jfx::DelayDsp>())); }, "Time",
          [](fx::UnitFx& e) {
              auto& d = static_cast<fx::DspFx&>(e);
              return static_cast<double>(d.getDsp().getParameter(d.findTweak("Time")));
          },
          500.0 },
        { "phaser period 500 ms", [] { return Effect(new fx::PhaserFx(new audio::PhaserUnit(2))); }, "Rate",
          [](fx::UnitFx& e) { return static_cast<fx::PhaserFx&>(e).getPhaserUnit().getRate(); }, 2.0 },
        { "tremolo period 500 ms", [] { return Effect(new fx::TremoloFx(new audio::TremoloUnit(2))); }, "Rate",
          [](fx::UnitFx& e) { return static_cast<fx::TremoloFx&>(e).getTremoloUnit().getRate(); }, 2.0 },
        { "roll length 500 ms", [] { return Effect(new fx::LoopRollFx(new audio::LoopRollUnit(2, false))); }, "Length",
          [](fx::UnitFx& e) { return static_cast<fx::LoopRollFx&>(e).getRollUnit().getLength(); }, 500.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        prepared = false;
        Effect effect = c.make();
        const juce::String name(c.parameter);
        const int own = effect->findTweak(name);
        ASSERT_GE(own, 0);
        // A beat of 500 ms corresponds to 120 beats per minute.
        effect->setBeatDuration(false, 500.0);
        effect->setBeatDivision(1.0);
        // The parameter's own tweak is its beat division: position 5/9 of the even table, 1 beat.
        effect->setTweak(own, fx::MultiTweak<1>(5.0 / 9.0));
        // Compares addresses, not values: looking up the parameter by its own index must give the
        // very same tweak object as its beat division entry, so a write through either is seen by
        // both.
        EXPECT_EQ(&effect->getTweak(own), &effect->getTweak(effect->findTweak(name + "BeatDivisions")));
        // Switched on before the first block, so that the first value read from the unit is
        // already the synchronised one.
        effect->setTweak(effect->findTweak(name + "SyncOnBeat"), fx::MultiTweak<1>(1.0));
        runBlocks(*effect);
        EXPECT_NEAR(c.unitValue(*effect), c.expected, 1e-9);
        EXPECT_EQ(effect->getTweakText(own, 0), "1 x 1");

        // The tempo doubles: the time halves (rates double) at the next block.
        effect->setBeatDuration(false, 250.0);
        // The prepared flag is still set, so this continues the same effect and shows that the new
        // tempo arrives through processing alone.
        runBlocks(*effect);
        // The expected 2.0 marks the rate rows, which double to 4.0; the time row values go from
        // 500 to 250.
        EXPECT_NEAR(c.unitValue(*effect), c.expected == 2.0 ? 4.0 : c.expected / 2, 1e-9);
        effect->release();
    }
}

// Shows two kinds of bypass. The tremolo's output is replaced by the dry input while its unit
// keeps running, whereas the filter and the roll still alter the signal although they report being
// bypassed.
TEST_F(UnitFxTest, BypassedEffectsPassTheSignalWhileTheirUnitRunsOn)
{
    const int blocks = 40;
    const fxtest::Channels input = fxtest::programme(2, blocks * fxtest::blockSize);
    const audio::ProcessSetup setup { fxtest::rate, fxtest::blockSize };

    // A tremolo bypassed for the first half, audible for the second, against its unit run
    // directly all along: the second half matches only if the oscillator kept turning.
    auto* unit = new audio::TremoloUnit(2);
    Effect tremolo = new fx::TremoloFx(unit);
    // Tweak 2 is the depth, so this matches setDepth(0.9) on the reference; any difference in
    // settings would break the exact comparison.
    tremolo->setOwnTweak(2, fx::MultiTweak<1>(0.9));
    audio::TremoloUnit reference(2);
    tremolo->prepare(setup);
    reference.prepare(setup);
    reference.setKind(0);
    reference.setDepth(0.9);

    // The pointers below refer to results returned by these renderers, so the renderers are
    // declared outside the checked scope and outlive the comparison.
    fxtest::Renderer effectRender(2, blocks * fxtest::blockSize), unitRender(2, blocks * fxtest::blockSize);
    const fxtest::Channels* fromEffect = nullptr;
    const fxtest::Channels* fromUnit = nullptr;
    {
        tarvelion::test::ScopedAudioThreadCheck check;
        // The callback gets the block index and lifts the bypass at block 20 of 40, before that
        // block is rendered, so the first changed sample is 20 * blockSize.
        fromEffect = &effectRender.render(*tremolo, input, [&](int block) {
            if (block == blocks / 2)
                tremolo->setBypassed(false);
        });
        fromUnit = &unitRender.render(reference, input);
    }
    const size_t half = static_cast<size_t>(blocks / 2 * fxtest::blockSize);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < input[c].size(); ++i)
        {
            // Exact equality is intended: effect and reference do the same arithmetic on the same
            // input, so even a small phase difference in the oscillator would show.
            ASSERT_EQ((*fromEffect)[c][i], i < half ? input[c][i] : (*fromUnit)[c][i])
                << "channel " << c << " sample " << i;
        }
    // Guards against an empty success: if the unit hardly changed the signal, the second half
    // would match whether or not the oscillator had kept turning.
    EXPECT_GT(fxtest::maxDifference(*fromUnit, input), 0.1);
    tremolo->release();

    // A bi-filter and a loop roll process in place while bypassed.
    struct InPlace
    {
        Effect effect;
        std::unique_ptr<audio::Unit> unit;
        std::function<void(audio::Unit&)> drive;
    };
    InPlace inPlace[] = {
        { new fx::BiFilterFx(new audio::BiFilterUnit(2)), std::make_unique<audio::BiFilterUnit>(2),
          [](audio::Unit& u) {
              static_cast<audio::BiFilterUnit&>(u).setActiveFilter(audio::BiFilterUnit::lowPassFilter);
          } },
        { new fx::LoopRollFx(new audio::LoopRollUnit(2, false)), std::make_unique<audio::LoopRollUnit>(2, false),
          [](audio::Unit& u) {
              static_cast<audio::LoopRollUnit&>(u).setLength(100.0);
              static_cast<audio::LoopRollUnit&>(u).startRoll();
          } },
    };
    // Position 0.0 selects the low-pass filter, the same choice the first drive function makes.
    inPlace[0].effect->setOwnTweak(1, fx::MultiTweak<1>(0.0));
    // The effect's counterpart to startRoll() on the bare unit.
    inPlace[1].effect->requestState(2);
    // Length is 10 + x * 5990 ms, so 90 / 5990 gives the 100 ms set on the bare unit.
    inPlace[1].effect->setOwnTweak(0, fx::MultiTweak<1>(90.0 / 5990.0));
    for (InPlace& p : inPlace)
    {
        SCOPED_TRACE(p.effect->getName().toRawUTF8());
        // The comparison means something only in the bypassed state, and nothing in this part of
        // the test lifts the bypass.
        ASSERT_TRUE(p.effect->isBypassed());
        p.effect->prepare(setup);
        p.unit->prepare(setup);
        // Driven after prepare, so that the unit already has its sample rate when the roll starts.
        p.drive(*p.unit);
        fxtest::Renderer a(2, blocks * fxtest::blockSize), b(2, blocks * fxtest::blockSize);
        const fxtest::Channels* fromEffectInPlace = nullptr;
        const fxtest::Channels* fromUnitInPlace = nullptr;
        {
            tarvelion::test::ScopedAudioThreadCheck check;
            fromEffectInPlace = &a.render(*p.effect, input);
            fromUnitInPlace = &b.render(*p.unit, input);
        }
        EXPECT_EQ(fxtest::maxDifference(*fromEffectInPlace, *fromUnitInPlace), 0.0);
        // Without this, the equality above would also hold if both had merely passed the input
        // through.
        EXPECT_GT(fxtest::maxDifference(*fromEffectInPlace, input), 1e-3);
        p.effect->release();
        p.unit->release();
    }
}

// Covers a bypassed block that is too large to be copied aside: the signal must still pass and the
// unit is left out for that block.
TEST_F(UnitFxTest, BypassedBlocksLargerThanTheScratchBufferLeaveTheUnitAlone)
{
    Effect crusher = new fx::BitCrusherFx(new audio::BitCrusherUnit(2));
    // Four block sizes are announced and two are delivered, so the block respects what prepare was
    // told and its size alone is no breach of the contract.
    crusher->prepare({ fxtest::rate, 4 * fxtest::blockSize });
    juce::AudioBuffer<float> large(2, 2 * fxtest::blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < large.getNumSamples(); ++i)
            large.setSample(c, i, 0.5f);
    {
        tarvelion::test::ScopedAudioThreadCheck check;
        audio::ProcessContext context { &large };
        crusher->process(context);
    }
    // The last sample of the last channel is the one a copy cut short or a write past a smaller
    // buffer would most likely disturb.
    EXPECT_EQ(large.getSample(1, large.getNumSamples() - 1), 0.5f); // passed unchanged, nothing overrun
    crusher->release();
}

// A reverb stores sound while it is hidden, so lifting the bypass could let out the tail of
// something never heard. Two runs differ only in whether the reverb was audible during the loud
// part.
TEST_F(UnitFxTest, AReverbThatRanHiddenStartsEmptyWhenHeard)
{
    const int loudBlocks = 40;
    const fxtest::Channels loud = fxtest::programme(2, loudBlocks * fxtest::blockSize);
    const fxtest::Channels silence(2, std::vector<float>(static_cast<size_t>(fxtest::blockSize), 0.0f));

    auto tailAfter = [&](bool hiddenFirst) {
        Effect reverb = new fx::ReverbFx(new audio::ReverbUnit(2));
        if (!hiddenFirst)
            reverb->setBypassed(false);
        reverb->prepare({ fxtest::rate, fxtest::blockSize });
        fxtest::Renderer warm(2, loudBlocks * fxtest::blockSize), quiet(2, fxtest::blockSize);
        double tail = 0.0;
        {
            tarvelion::test::ScopedAudioThreadCheck check;
            warm.render(*reverb, loud);
            // Changes the state only in the hidden run; in the other one the bypass was already
            // lifted before prepare.
            reverb->setBypassed(false);
            // Measured against silence, the largest difference is simply the peak of what the
            // reverb still gives out.
            tail = fxtest::maxDifference(quiet.render(*reverb, silence), silence);
        }
        reverb->release();
        return tail;
    };
    // The control run: it proves that the loud part does leave a tail, so the zero below comes
    // from emptying and not from weak input.
    EXPECT_GT(tailAfter(false), 1e-3); // heard all along: the room still rings
    EXPECT_EQ(tailAfter(true), 0.0);   // hidden until now: emptied before its first audible block
}

// One thread writes tweaks and bypass changes as fast as it can while this one processes blocks
// under the audio-thread check; at the end the last values written must be in force.
TEST_F(UnitFxTest, TweaksWrittenFromAnotherThreadReachTheAudioThreadWithoutLocks)
{
    auto* unit = new audio::PhaserUnit(2);
    Effect phaser = new fx::PhaserFx(unit);
    phaser->setBypassed(false);
    phaser->requestState(2);
    phaser->prepare({ fxtest::rate, fxtest::blockSize });

    std::atomic<bool> writing { true };
    std::thread writer([&] {
        fx::MultiTweak<1> tweak;
        for (int i = 0; i < 20000; ++i)
        {
            // Sweeps 0.00 to 0.99 over and over, so the values stay within the tweak range.
            tweak.fill((i % 100) / 100.0);
            phaser->setTweak(0, tweak);
            phaser->setTweak(1, tweak);
            // Toggles the bypass every 1000 writes: on at 0, 2000, 4000, off at 1000, 3000 and so
            // on.
            if (i % 1000 == 0)
                phaser->setBypassed(i % 2000 == 0);
        }
        // Both final values are exact binary fractions, which allows the exact comparison at the
        // end.
        phaser->setTweak(0, fx::MultiTweak<1>(0.125));
        phaser->setTweak(1, fx::MultiTweak<1>(0.625));
        phaser->setBypassed(false);
        // Must stay the last statement: a reader that sees false is then sure that the final
        // tweaks and the bypass change came before it.
        writing = false;
    });
    tarvelion::test::ThreadJoiner joinWriter(writer);

    juce::AudioBuffer<float> block(2, fxtest::blockSize);
    int blocks = 0;
    {
        tarvelion::test::ScopedAudioThreadCheck check;
        // The minimum of four blocks makes sure that some processing takes place even if the
        // writer finishes first.
        while (writing.load() || blocks < 4)
        {
            block.clear();
            audio::ProcessContext context { &block };
            phaser->process(context);
            ++blocks;
        }
        // The block in progress when the writer finished may have started before the final values
        // were posted. This one starts after the flag was seen false, so it can pick them all up.
        audio::ProcessContext context { &block };
        phaser->process(context); // the last values posted have landed by now
    }
    writer.join();
    EXPECT_EQ(unit->getFeedback(), 0.125);
    EXPECT_EQ(unit->getDepth(), 0.625);
    EXPECT_FALSE(phaser->isBypassed());
    phaser->release();
}
