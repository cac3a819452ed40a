#include "dsp/qdp/Library.h"
#include "fx/factory/BuiltInPresets.h"
#include "fx/factory/MiniFxCreators.h"
#include "fx/factory/PresetRegistry.h"
#include "fx/macro/MultiMacroFx.h"
#include "fx/presets/TweakSheetParser.h"
#include "fx/presets/TweakSheetWriter.h"
#include "qorv/control/MiniFx.h"
#include "qorv/control/MiniFxInputTap.h"
#include "qorv/control/SimpleBeatClock.h"
#include "tests/AllocationGuard.h"
#include "tests/MessageLoop.h"
#include "tests/Sanitizers.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr double miniFxRate = 44100.0;
constexpr int block = 512;
constexpr int32_t inverterType = 99;

/** Negates its input unless bypassed: makes the effect's share of a fade readable. */
class InverterFx final : public fx::Fx
{
public:
    InverterFx() : Fx("Inverter", nullptr) {}
    int getNumOwnTweaks() override { return 1; }
    const fx::TweakInfo& getOwnTweakInfo(int) override { return info; }
    fx::Tweak& getOwnTweak(int) override { return level; }
    void setOwnTweak(int, const fx::Tweak& t) override { level.assign(t); }
    void setBypassed(bool b) override { bypassed.store(b); }
    bool isBypassed() override { return bypassed.load(); }

protected:
    void describeOwn(audio::UnitDescription&) override {}
    void prepareOwn(const audio::ProcessSetup&) override {}
    void processOwn(audio::ProcessContext& c) override
    {
        if (!bypassed.load())
            c.buffer->applyGain(-1.0f);
    }
    void releaseOwn() override {}

private:
    fx::TweakInfo info { "Level", fx::TweakInfo::normalKind, 0, 3, 0.5, 1 };
    fx::MultiTweak<1> level { 0.5 };
    std::atomic<bool> bypassed { true };
};

/** The program's factory over the real effects and presets, plus one inverter preset (type 99,
    amount-gated, one axis) in both tables of its own registry. */
class TestFactory final : public qorv::MiniFxFactory
{
public:
    TestFactory()
    {
        core::Ref<fx::Fx> inverter = createFx(inverterType);
        fx::MultiTweak<2> amount;
        amount.value[0] = 0.5;
        inverter->setTweak(1, amount);
        inverterSheet = fx::TweakSheetWriter::write(*inverter);
        inverterPreset[0] = fx::PresetDescriptor(inverterSheet.getData(), static_cast<int32_t>(inverterSheet.getSize()),
                                                 "Inverter", true, false, true, 1);
        auto& presets = fx::BuiltInPresets::getInstance();
        for (int v = 0; v < 2; ++v)
        {
            for (const auto& e : fx::MiniFxCreators::entries)
            {
                int32_t count = 0;
                if (auto* array = presets.getPresets(v, e.type, count))
                    registry.getTable(v).addPresets(e.type, array, count);
            }
            registry.getTable(v).addPresets(inverterType, inverterPreset, 1);
        }
    }

    fx::Fx* createFx(int32_t type) override
    {
        if (type == inverterType)
            return new fx::MultiMacroFx<2>(new InverterFx());
        return fx::MiniFxCreators::createMacroFx(type);
    }
    bool loadPreset(fx::Fx* fx, const void* blob, int32_t size) override
    {
        fx::TweakSheetParser parser;
        return parser.read(blob, static_cast<size_t>(size), *fx);
    }
    fx::PresetTable& getPresetTable(int32_t variant) override { return registry.getTable(variant); }

private:
    fx::PresetRegistry registry;
    juce::MemoryBlock inverterSheet;
    fx::PresetDescriptor inverterPreset[1];
};

class MiniFxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qdp::Library::hasInstance() || qdp::Library::getInstance()->getBackend() == qdp::Library::noBackend)
            qdp::initialise();
        fx::prepareScratchBuffer(block);
    }
    void TearDown() override { fx::releaseScratchBuffer(); }

    static int indexOf(qorv::MiniFx& mini, const juce::String& name)
    {
        std::vector<std::pair<juce::String, bool>> names;
        mini.getFxNames(names);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i].first == name)
                return static_cast<int>(i);
        return -1;
    }

    /** One block of constant value through mini, under the audio-thread check. */
    static void run(qorv::MiniFx& mini, juce::AudioBuffer<float>& buffer, float value)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), value, buffer.getNumSamples());
        tarvelion::test::ScopedAudioThreadCheck check("mini effect block");
        audio::ProcessContext context { &buffer };
        mini.process(context);
        mini.updateFromClock();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TestFactory factory;
};

TEST_F(MiniFxTest, ListsAndSelection)
{
    qorv::MiniFx mini(&factory, 1);
    mini.setFactory(&factory, 1);
    ASSERT_EQ(mini.getNumFx(), 16); // a table's fifteen built-in presets and the inverter
    ASSERT_NE(mini.getCurrentFx(), nullptr);
    EXPECT_EQ(mini.getCurrentFx()->getName(), "MacroLowPass");
    EXPECT_EQ(mini.getOwnTweakInfo(0).name, "Power");
    EXPECT_EQ(mini.getOwnTweakInfo(2).name, "Value");

    // Every entry builds the effect of its own type.
    const struct
    {
        const char* preset;
        const char* effect;
    } cases[] = { { "Delay", "MacroDelay" },
                  { "Fast Gate", "MacroTremolo" },
                  { "Freezer", "MacroReverb" },
                  { "Crush", "MacroBitCrusher" },
                  { "Hi-Pass", "MacroHighPass" } };
    for (const auto& c : cases)
    {
        const int index = indexOf(mini, c.preset);
        ASSERT_GE(index, 0) << c.preset;
        fx::Fx* selected = mini.selectFx(index);
        ASSERT_NE(selected, nullptr) << c.preset;
        EXPECT_TRUE(selected->getName().startsWith(c.effect)) << c.preset << " " << selected->getName();
        EXPECT_EQ(mini.selectFx(index), selected); // the same index builds nothing
    }

    // The "Fx" tweak addresses the same index; out-of-range indices are refused.
    mini.selectFx(2);
    const double v = static_cast<double>(2.0f / static_cast<float>(mini.getNumFx()));
    EXPECT_DOUBLE_EQ(mini.getOwnTweak(1).getValue(), v);
    mini.selectFx(3);
    mini.setOwnTweak(1, fx::MultiTweak<1>(v));
    EXPECT_EQ(mini.getSelectedFx(), 2);
    EXPECT_EQ(mini.selectFx(-1), nullptr);
    EXPECT_EQ(mini.selectFx(mini.getNumFx()), nullptr);
    EXPECT_EQ(mini.getSelectedFx(), 2);
    EXPECT_EQ(mini.selectFxByName("No such preset"), nullptr);

    // Another table: the entries and the types they build change together.
    mini.setFactory(&factory, 0);
    ASSERT_EQ(mini.getNumFx(), 16);
    const int crush = indexOf(mini, "Crush");
    ASSERT_GE(crush, 0);
    ASSERT_NE(mini.selectFx(crush), nullptr);
    EXPECT_EQ(mini.getCurrentFx()->getName(), "MacroBitCrusher");

    mini.setLocked(true);
    EXPECT_EQ(mini.selectFx(4), nullptr);
    EXPECT_NE(mini.selectFxByName("Bliss"), nullptr);
}

TEST_F(MiniFxTest, SwitchingFadesOverOneBlock)
{
    qorv::MiniFx mini(&factory, 0);
    mini.setFactory(&factory, 0);
    mini.setQuantizeDivision(clocks::BeatClock::noDivision);
    ASSERT_NE(mini.selectFx(indexOf(mini, "Inverter")), nullptr);
    mini.setX(0.5);
    mini.prepare({ miniFxRate, block });
    juce::AudioBuffer<float> buffer(2, block);
    run(mini, buffer, 1.0f); // takes the selection over while off
    run(mini, buffer, 1.0f);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 100), 1.0f); // off: dry

    mini.setOn(true, false);
    EXPECT_TRUE(mini.isOn());
    run(mini, buffer, 1.0f);
    // From dry (1) to the effect (-1): out = 1 - 2 i / n.
    EXPECT_NEAR(buffer.getSample(0, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(buffer.getSample(1, 256), 0.0f, 1e-5f);
    EXPECT_NEAR(buffer.getSample(0, 511), 1.0f - 2.0f * 511.0f / 512.0f, 1e-5f);
    run(mini, buffer, 1.0f);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 300), -1.0f); // on: the effect alone

    mini.setOn(false, false);
    run(mini, buffer, 1.0f);
    // Sample 0 is the effect at full gain, sample 511 keeps 1/512 of it.
    EXPECT_NEAR(buffer.getSample(0, 0), -1.0f, 1e-6f);
    EXPECT_NEAR(buffer.getSample(0, 511), 511.0f / 512.0f - 1.0f / 512.0f, 1e-5f);
    run(mini, buffer, 1.0f);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 300), 1.0f);

    // The amount gate: X at 0 fades a playing gated effect out, X back up fades it in.
    mini.setOn(true, false);
    run(mini, buffer, 1.0f);
    run(mini, buffer, 1.0f);
    mini.setX(0.0);
    run(mini, buffer, 1.0f);
    EXPECT_NEAR(buffer.getSample(0, 0), -1.0f, 1e-6f);
    EXPECT_GT(buffer.getSample(0, 511), 0.99f);
    run(mini, buffer, 1.0f);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 300), 1.0f);
    mini.setX(0.3);
    run(mini, buffer, 1.0f);
    EXPECT_NEAR(buffer.getSample(0, 0), 1.0f, 1e-6f);
    EXPECT_LT(buffer.getSample(0, 511), -0.99f);
    mini.release();
}

TEST_F(MiniFxTest, ReverbSwitchedOnAlreadyHasItsTail)
{
    for (bool withHistory : { true, false })
    {
        qorv::MiniFx mini(&factory, 0);
        mini.setFactory(&factory, 0);
        mini.setQuantizeDivision(clocks::BeatClock::noDivision);
        ASSERT_NE(mini.selectFx(indexOf(mini, "Big Bright Hall")), nullptr);
        mini.setX(1.0);
        mini.prepare({ miniFxRate, block });
        juce::AudioBuffer<float> buffer(2, block);
        run(mini, buffer, 0.0f);
        const int blocks = static_cast<int>(5.0 * miniFxRate / block);
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample(c, i,
                                     withHistory ? 0.5f * std::sin(0.05f * static_cast<float>(b * block + i)) : 0.0f);
            tarvelion::test::ScopedAudioThreadCheck check("mini effect while off");
            audio::ProcessContext context { &buffer };
            mini.process(context);
        }
        mini.setOn(true, false);
        run(mini, buffer, 0.0f); // a silent block: only a pre-rolled tail can sound
        const float rms = buffer.getRMSLevel(0, block / 2, block / 2);
        if (withHistory)
            EXPECT_GT(rms, 1e-3f);
        else
            EXPECT_EQ(rms, 0.0f);
        mini.release();
    }
}

TEST_F(MiniFxTest, SilenceAsClearedBlocksLeavesTheTailAndTheReadersAsWrittenZerosDo)
{
    // The input tap may leave out cleared blocks once its history holds only silence: a reverb
    // switched on after silence, short or longer than the history, and the readers cannot tell.
    const int historyBlocks = static_cast<int>(qorv::MiniFx::historyMs / 1000.0 * miniFxRate / block) + 2;
    for (const int silentBlocks : { 2, historyBlocks })
    {
        SCOPED_TRACE(silentBlocks);
        std::vector<float> tails[2], latest[2];
        for (const int cleared : { 0, 1 })
        {
            qorv::MiniFx mini(&factory, 0);
            mini.setFactory(&factory, 0);
            mini.setQuantizeDivision(clocks::BeatClock::noDivision);
            ASSERT_NE(mini.selectFx(indexOf(mini, "Big Bright Hall")), nullptr);
            mini.setX(1.0);
            mini.prepare({ miniFxRate, block });
            juce::AudioBuffer<float> buffer(2, block);
            run(mini, buffer, 0.0f);
            for (int b = 0; b < 40 + silentBlocks; ++b)
            {
                if (b >= 40 && cleared == 1)
                    buffer.clear();
                else
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < block; ++i)
                            buffer.setSample(c, i, b < 40 ? 0.5f * std::sin(0.05f * static_cast<float>(i + c)) : 0.0f);
                tarvelion::test::ScopedAudioThreadCheck check("mini effect while off");
                audio::ProcessContext context { &buffer };
                mini.process(context);
            }
            latest[cleared].resize(qorv::MiniFx::snapshotLength + 1);
            EXPECT_EQ(mini.getLatestInput(latest[cleared].data(), (int) latest[cleared].size(), 0),
                      qorv::MiniFx::snapshotLength);
            mini.setOn(true, false);
            run(mini, buffer, 0.0f);
            tails[cleared].assign(buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
            mini.release();
        }
        EXPECT_EQ(tails[1], tails[0]);
        EXPECT_EQ(latest[1], latest[0]);
        const float tail = juce::FloatVectorOperations::findMaximum(tails[0].data(), block);
        if (silentBlocks == 2)
            EXPECT_GT(tail, 1e-3f); // the pre-roll reaches back into the sound
        else
            EXPECT_EQ(tail, 0.0f);
    }
}

TEST_F(MiniFxTest, LatestInputIsTheNewestAtAnyReadingPace)
{
    // The readers' copies are rings brought up to date from the history: a copy a reader held for
    // several blocks, one it skipped and blocks of any length still give the newest samples in order.
    const int lengths[] = { block, 300, 77 };
    const auto sample = [](juce::int64 t, int channel) { return (channel == 0 ? 1.0f : -1.0f) * (float) t / 65536.0f; };
    for (const int pace : { 1, 2, 3, 7 })
    {
        SCOPED_TRACE(pace);
        qorv::MiniFx mini(&factory, 0);
        mini.setFactory(&factory, 0);
        mini.prepare({ miniFxRate, block });
        juce::AudioBuffer<float> buffer(2, block);
        std::vector<float> out(qorv::MiniFx::snapshotLength + 5);
        juce::int64 t = 0;
        for (int b = 0; b < 40; ++b)
        {
            const int n = lengths[b % 3];
            buffer.setSize(2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample(c, i, sample(t + i, c));
            t += n;
            {
                tarvelion::test::ScopedAudioThreadCheck check("mini effect block");
                audio::ProcessContext context { &buffer };
                mini.process(context);
            }
            if ((b + 1) % pace != 0)
                continue;
            const int k = (int) std::min<juce::int64>(t, qorv::MiniFx::snapshotLength);
            for (int c = 0; c < 2; ++c)
            {
                ASSERT_EQ(mini.getLatestInput(out.data(), (int) out.size(), c), k);
                for (int j = 0; j < k; ++j)
                    ASSERT_EQ(out[(size_t) j], sample(t - k + j, c))
                        << "block " << b << ", channel " << c << ", sample " << j;
                for (size_t j = (size_t) k; j < out.size(); ++j)
                    ASSERT_EQ(out[j], 0.0f);
            }
        }
        mini.release();
    }
}

TEST_F(MiniFxTest, SelectionWhileOnSwapsAtTheNextBlock)
{
    qorv::MiniFx mini(&factory, 1);
    mini.setFactory(&factory, 1);
    mini.setQuantizeDivision(clocks::BeatClock::noDivision);
    mini.selectFx(indexOf(mini, "Delay"));
    mini.prepare({ miniFxRate, block });
    juce::AudioBuffer<float> buffer(2, block);
    run(mini, buffer, 0.1f);
    mini.setOn(true, false);
    mini.setX(0.4);
    for (int b = 0; b < 20; ++b)
        run(mini, buffer, 0.1f);

    fx::Fx* playing = mini.getCurrentFx();
    fx::Fx* next = mini.selectFx(indexOf(mini, "Reactor"));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(mini.getCurrentFx(), playing); // still playing until the audio thread takes over
    mini.setX(0.7);                          // deferred during the swap, never lost
    EXPECT_EQ(mini.selectFx(indexOf(mini, "Bliss")), nullptr);
    EXPECT_EQ(mini.selectFx(indexOf(mini, "Crush")), nullptr); // the newest deferred one wins
    run(mini, buffer, 0.1f);
    EXPECT_EQ(mini.getCurrentFx(), next);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        run(mini, buffer, 0.1f);
        return mini.getCurrentFx()->getName() == "MacroBitCrusher" && mini.getX() == 0.7;
    }));
    EXPECT_EQ(mini.getSelectedFx(), indexOf(mini, "Crush"));
    for (int b = 0; b < 4; ++b)
        run(mini, buffer, 0.1f);
    for (int i = 0; i < block; ++i)
        ASSERT_TRUE(std::isfinite(buffer.getSample(0, i)));
    mini.release();
}

/** Collects the kind-3 values posted to a state listener. */
class StateListener final : public juce::MessageListener
{
public:
    void handleMessage(const juce::Message&) override { ++messages; }
    int messages = 0;
};

TEST_F(MiniFxTest, TheEffectsOwnSwitchFollowsTheEngine)
{
    qorv::MiniFx mini(&factory, 0);
    mini.setFactory(&factory, 0);
    mini.setQuantizeDivision(clocks::BeatClock::noDivision);
    mini.selectFx(indexOf(mini, "Inverter"));
    mini.setX(0.5);
    mini.prepare({ miniFxRate, block });
    juce::AudioBuffer<float> buffer(2, block);
    run(mini, buffer, 1.0f);
    mini.requestState(fx::Fx::on); // the engine switches the slot on
    run(mini, buffer, 1.0f);
    EXPECT_TRUE(mini.isOn());
    run(mini, buffer, 1.0f);
    EXPECT_NEAR(buffer.getSample(0, 0), 1.0f, 1e-6f); // the fade in, one block later
    run(mini, buffer, 1.0f);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 0), -1.0f);
    // The effect's stored "Power" follows on the message thread.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return mini.getCurrentFx()->getTweak(0).getValue() == 1.0; }));
    mini.requestState(fx::Fx::off);
    run(mini, buffer, 1.0f);
    EXPECT_FALSE(mini.isOn());
    mini.release();
}

TEST_F(MiniFxTest, QuantisedSwitchWaitsForTheBoundaryAndCanBeCancelled)
{
    clocks::SimpleBeatClock clock;
    clock.setSampleRate(miniFxRate);
    clock.setBpm(120.0);
    clock.setRunning(true);
    qorv::MiniFx mini(&factory, 0);
    mini.setFactory(&factory, 0);
    mini.setBeatClock(&clock);
    mini.selectFx(indexOf(mini, "Inverter"));
    mini.setX(0.5);
    StateListener listener;
    mini.setStateListener(&listener);
    mini.prepare({ miniFxRate, block });
    juce::AudioBuffer<float> buffer(2, block);
    clock.advance(block / 2);
    run(mini, buffer, 1.0f);

    mini.setOn(true, false);
    EXPECT_FALSE(mini.isOn());
    mini.setOn(false, false); // cancels the pending switch
    for (int b = 0; b < 100; ++b)
    {
        clock.advance(block);
        run(mini, buffer, 1.0f);
    }
    EXPECT_FALSE(mini.isOn());

    mini.setOn(true, false);
    bool switched = false;
    int blocksToSwitch = 0;
    for (; blocksToSwitch < 100 && !switched; ++blocksToSwitch)
    {
        clock.advance(block);
        run(mini, buffer, 1.0f);
        switched = mini.isOn();
    }
    EXPECT_TRUE(switched);
    EXPECT_GT(blocksToSwitch, 1); // a beat is about 43 blocks: it waited for the boundary
    // The listener heard the initial state, the pending switch and its end.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return listener.messages >= 3; }));
    run(mini, buffer, 1.0f);
    run(mini, buffer, 1.0f);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 10), -1.0f);
    mini.release();
}

TEST_F(MiniFxTest, LatestInputAndSpectrumReachTheReaders)
{
    qorv::MiniFx mini(&factory, 0);
    mini.setFactory(&factory, 0);
    mini.prepare({ miniFxRate, block });
    juce::AudioBuffer<float> buffer(2, block);
    float out[16] = {};
    EXPECT_EQ(mini.getLatestInput(out, 16, 0), 0);
    mini.enableSpectrum();
    EXPECT_FALSE(mini.computeSpectrum());
    for (int b = 0; b < 8; ++b)
        run(mini, buffer, 0.25f + 0.01f * static_cast<float>(b));
    EXPECT_EQ(mini.getLatestInput(out, 16, 1), 16);
    EXPECT_FLOAT_EQ(out[15], 0.32f);
    EXPECT_TRUE(mini.computeSpectrum());
    float bins[1024] = {};
    mini.getSpectrum(0.0f, bins, 1024);
    EXPECT_GT(bins[0], 0.0f); // a DC input lands in bin 0
    mini.release();
}

// The history is in memory once prepared: the audio thread's first pass through it (12.8 s of
// blocks written, then the whole of it read back for a pre-roll) takes no page fault, where each
// fresh page would otherwise fault on the audio thread in its first 12.8 s or at a launch.
TEST_F(MiniFxTest, TheInputHistoryTakesNoPageFaultOnTheAudioThread)
{
#if defined(TARVELION_THREAD_SANITIZER)
    GTEST_SKIP() << "the thread sanitizer's shadow of the history faults in as it is first written";
#endif
    qorv::MiniFxInputTap tap;
    tap.prepare(miniFxRate);
    juce::AudioBuffer<float> buffer(2, block);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.25f, block);
    const auto minorFaults = [] {
        rusage usage {};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    };
    // Both the ring and the read-back buffer: two channels of the history each.
    const long pages = 2L * 2L * tap.getCapacity() * static_cast<long>(sizeof(float)) / ::sysconf(_SC_PAGESIZE);
    const long before = minorFaults();
    for (int written = 0; written <= tap.getCapacity(); written += block)
        tap.capture(buffer);
    const auto& latest = tap.readLatest(tap.getCapacity());
    const long faults = minorFaults() - before;
    EXPECT_FLOAT_EQ(latest.getSample(1, tap.getCapacity() - 1), 0.25f);
    // (The sanitizer's shadow of what the test's own code touches may add a few.)
    EXPECT_LT(faults, pages / 20) << pages << " pages";
}
} // namespace

namespace
{
TEST_F(MiniFxTest, ARunningAudioThreadTakesEverySelectionOverAndItsEventsComeBack)
{
    // The message thread selects, switches and moves X while a real audio thread processes: each
    // selection is taken over by a block (getCurrentFx follows) and X follows it there, the audio
    // thread's switching events reach the effect's stored "Power" on the message thread, and the
    // readers see the input the audio thread wrote.
    qorv::MiniFx mini(&factory, 0);
    mini.setFactory(&factory, 0);
    mini.setQuantizeDivision(clocks::BeatClock::noDivision);
    mini.selectFx(indexOf(mini, "Inverter"));
    mini.setX(0.5);
    mini.prepare({ miniFxRate, block });

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> notFinite { false };
    std::atomic<int64_t> allocations { 0 };
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, block);
        tarvelion::test::NoAllocationScope scope;
        while (!stop.load())
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.25f, block);
            audio::ProcessContext context { &buffer };
            mini.process(context);
            mini.updateFromClock();
            for (int i = 0; i < block; i += 64)
                if (!std::isfinite(buffer.getSample(0, i)))
                    notFinite = true;
            ++blocks;
            std::this_thread::yield();
        }
        allocations = scope.getAllocations();
    });
    tarvelion::test::ThreadJoiner joiner(audio, [&] { stop = true; });
    // The audio thread's blocks are what the take-over waits for, however slowly they come on a
    // busy machine: this only ends a hang.
    const auto blocksAfter = [&](int seen) {
        return tarvelion::test::pumpUntil([&] { return blocks.load() > seen; }, 120000);
    };

    const char* presets[] = { "Crush", "Inverter", "Delay", "Crush", "Inverter" };
    fx::Fx* next = nullptr;
    for (int i = 0; i < 5; ++i)
    {
        const double x = mini.getX();
        next = mini.selectFx(indexOf(mini, presets[i]));
        ASSERT_NE(next, nullptr) << presets[i];
        // The first block to start after the selection takes the new effect over (a block that
        // began between the offer and its flags leaves it to the next): two blocks on, it is current.
        ASSERT_TRUE(blocksAfter(blocks.load() + 1)) << presets[i];
        ASSERT_EQ(mini.getCurrentFx(), next) << presets[i];
        // X is held back during the take-over and handed to the new effect after it, by the message
        // thread (this one) through a message or the retry timer.
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return mini.getX() == x; })) << presets[i];
        mini.setOn(i % 2 == 0, false);
        mini.setX(0.25 + 0.125 * i);
        ASSERT_TRUE(blocksAfter(blocks.load() + 2));
    }
    // The last switch (on) went through a switching block; its event stored "Power" in the effect.
    ASSERT_TRUE(mini.isOn());
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return mini.getCurrentFx()->getTweak(0).getValue() == 1.0; }));
    EXPECT_EQ(mini.getX(), 0.75);
    float latest[8] = {};
    EXPECT_EQ(mini.getLatestInput(latest, 8, 0), 8);
    EXPECT_FLOAT_EQ(latest[7], 0.25f);

    stop = true;
    audio.join();
    EXPECT_EQ(mini.getCurrentFx(), next);
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_FALSE(notFinite.load());
    mini.release();
}
} // namespace
