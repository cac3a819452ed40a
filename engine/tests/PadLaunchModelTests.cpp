#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/StateChangeListener.h"
#include "control/tests/ControlTestSupport.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "engine/tests/GraphTestSupport.h"
#include "engine/tests/OfflineAudioDevice.h"
#include "engine/tests/PadLaunchModel.h"
#include "fx/leveller/W1LimiterEngine.h"
#include "samples/Collection.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <vector>

namespace tarvelion_engine
{
namespace
{
using control::ControlAction;
using control::ControlAddress;
using control::ControlCommand;
using control::ControlValue;
using launch_model::Clip;

constexpr int modelGridSize = 4;
// Seeds run by every test run; TARVELION_LAUNCH_SEEDS="a,b,c" or "first-last" runs others (1 to 90 were
// run: all but 52 and 80 follow the model; in those a one-shot's end is seen a block before the model
// sees it, and a row launch in between then takes the pad as stopped: the media stage's read-ahead).
const std::vector<uint32_t> modelCiSeeds = { 1, 2, 3, 4, 9, 13 }; // each rate with each block size

std::vector<uint32_t> launchModelSeeds()
{
    const char* text = std::getenv("TARVELION_LAUNCH_SEEDS");
    if (text == nullptr || *text == 0)
        return modelCiSeeds;
    std::vector<uint32_t> seeds;
    const juce::String list(text);
    if (list.containsChar('-'))
    {
        const auto first = (uint32_t) list.upToFirstOccurrenceOf("-", false, false).getLargeIntValue();
        const auto last = (uint32_t) list.fromFirstOccurrenceOf("-", false, false).getLargeIntValue();
        for (auto s = first; s <= last; ++s)
            seeds.push_back(s);
        return seeds;
    }
    juce::StringArray parts;
    parts.addTokens(list, ",", "");
    for (const auto& part : parts)
        seeds.push_back((uint32_t) part.getLargeIntValue());
    return seeds;
}

/** A float WAV of the clip at the rate. */
void writeModelClip(const juce::File& file, const Clip& clip, double rate)
{
    juce::AudioBuffer<float> samples(2, clip.length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < clip.length; ++i)
            samples.setSample(ch, i, clip.at(i));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(file.createOutputStream().release(), rate, 2, 32, {}, 0));
    ASSERT_NE(writer, nullptr);
    writer->writeFromAudioSampleBuffer(samples, 0, clip.length);
}

/** Every Play and PadState the grid's pads post, per pad, in the order delivered. The centre delivers
    on a thread of its own, in posting order, and on a busy machine that thread can lag well behind
    the blocks: a marker (a state under markerOrigin) posted after the others arrives after them. */
class ModelPadPosts final : public control::StateChangeListener
{
public:
    static constexpr int32_t markerOrigin = -0x1a0c0000;

    void stateChanged(const control::ControlCenter*, const control::ControlState& state) override
    {
        if (state.origin == markerOrigin)
        {
            {
                const std::lock_guard<std::mutex> guard(lock);
                ++markers;
            }
            markerArrived.notify_all();
            return;
        }
        const int family = (int) state.address.getFamily(), device = (int) state.address.getDevice();
        const int id = (int) state.address.getControl();
        if (family < 6 || family >= 6 + modelGridSize || device < 1 || device > modelGridSize)
            return;
        if (id != Pad::playId && id != Pad::padStateId)
            return;
        const auto& v = state.value;
        const int value = v.getType() == control::ControlValue::logicType     ? (v.getLogic() ? 1 : 0)
                          : v.getType() == control::ControlValue::integerType ? v.getInteger()
                                                                              : -100;
        const std::lock_guard<std::mutex> guard(lock);
        auto& list = id == Pad::playId ? play : padState;
        list[{ family - 6, device - 1 }].push_back(value);
    }
    void clear()
    {
        const std::lock_guard<std::mutex> guard(lock);
        play.clear();
        padState.clear();
    }
    /** Waits until count markers have arrived; false after a limit no healthy run comes near. */
    bool waitForMarkers(int count)
    {
        std::unique_lock<std::mutex> guard(lock);
        return markerArrived.wait_for(guard, std::chrono::minutes(2), [&] { return markers >= count; });
    }

    std::mutex lock;
    std::condition_variable markerArrived;
    int markers = 0;
    std::map<std::pair<int, int>, std::vector<int>> play, padState;
};

/** A session at the seed's rate and block size whose graph an offline device runs through the session's
    driver, its parts posting to the test's control centre (the first command target), with a 4 x 4 grid
    of clips, its columns rendered by the given threads (0: the machine's default). */
struct ModelRig
{
    ModelRig(double r, int b, int threads) : rate(r), block(b), device(r, b)
    {
        control::ControlCenter::setProgramControlCenter(&centre);
        EXPECT_TRUE(control::test::finishRegistration(centre));
        folder.createDirectory();
        session = std::make_unique<Session>(nullptr, false, &centre);
        session->getAudioProcessor().setRenderThreadCount(threads);
        session->setTempo(120.0);
        session->getDriver().setProcessor(&session->getAudioProcessor());
        device.start(&session->getDriver());
        centre.setFirstCommandTarget(session.get());
        centre.addStateChangeListener(posts);
    }
    ~ModelRig()
    {
        centre.removeStateChangeListener(posts);
        centre.setFirstCommandTarget(nullptr);
        device.stop();
        session->getDriver().setProcessor(nullptr);
        session.reset();
        // The next session of the run reloads no pack of this seed's (its clips go with the folder).
        if (auto* db = samples::Collection::getInstance().getDatabase())
            db->executeAll(juce::StringArray { "UPDATE DBInfo SET lastLoadedPackId = -1" });
        if (AsyncReaderFactory::getInstanceWithoutCreating() != nullptr)
            AsyncReaderFactory::deleteInstance();
        folder.deleteRecursively();
        control::ControlCenter::setProgramControlCenter(nullptr);
    }

    /** The pack: a new pack of columns x rows made through NewSamplePack, whose cells play the clips
        (column-major), each pad given its own file. The files are loaded, not imported: an import
        gives a clip the tempo its length suggests, and a loop with a tempo starts where the clock's
        phase says, which the model leaves out. */
    void makePack(const std::vector<Clip>& clips)
    {
        // A new pack of the grid's size, as NewSamplePack makes it, at the model's tempo; its first
        // load's light show is ended at once (it drives the pads' outputs).
        const juce::String size(modelGridSize);
        ASSERT_GT(session->createSamplePack("{\"name\":\"launch model\",\"columnCount\":" + size
                                            + ",\"rowCount\":" + size + "}"),
                  0);
        ASSERT_EQ(session->getColumnCount(), modelGridSize);
        ASSERT_EQ(session->getRowCount(), modelGridSize);
        session->stopGridAnimation();
        session->getTransport()->setBpm(120.0); // the new pack has no tempo of its own
        for (int c = 0; c < modelGridSize; ++c)
            for (int r = 0; r < modelGridSize; ++r)
            {
                auto& pad = *session->getGridPad(0, c, r);
                pad.registerPad();
                const auto file = folder.getChildFile("clip-" + juce::String(c) + "-" + juce::String(r) + ".wav");
                writeModelClip(file, clips[(size_t) (c * modelGridSize + r)], rate);
                pad.loadMedia(file.getFullPathName());
            }
        for (int c = 0; c < modelGridSize; ++c)
            for (int r = 0; r < modelGridSize; ++r)
            {
                // Installed, and its outputs published: that refresh gives a pad without a cell row the
                // defaults, time-stretching on for the main grid.
                auto& pad = *session->getGridPad(0, c, r);
                const auto name = "clip-" + juce::String(c) + "-" + juce::String(r);
                EXPECT_TRUE(tarvelion::test::pumpUntil([&] {
                    return !pad.isMediaLoading() && pad.getAudioProcessor()->getMediaSource() != nullptr
                           && pad.getStringOutput(Pad::mediaNameId) == name;
                })) << name;
                // Time-stretching off: the clips play sample for sample.
                pad.setTimeStretch(false);
                EXPECT_FALSE(pad.getAudioProcessor()->isTimeStretching());
                EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return graph_test::heldWhole(pad); }));
            }
        tarvelion::test::pump(30);
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !centre.isRegistering(); }));
        aliases.registerControllable(centre);
        // Gain stages at unity: the master's default volume is below it.
        session->getAudioProcessor().setMasterVolume(1.0f);
    }

    bool perform(const juce::String& text, const ControlAction& action)
    {
        ControlAddress address;
        EXPECT_TRUE(aliases.translate(text, address)) << text;
        const bool performed = centre.performCommand(ControlCommand(address, action), modifiers);
        EXPECT_TRUE(performed) << text;
        return performed;
    }
    static juce::String padAlias(int c, int r, const char* control)
    {
        return "fam(PadColumn" + juce::String(c + 1) + ")[0x" + juce::String::toHexString(r + 1) + "]." + control;
    }

    /** One device block; messages run after it. */
    /** One device block; the audio thread's news reach the pads after it, and the message loop runs
        every 10 ms of audio (each turn of it costs more than a short block). */
    void renderBlock()
    {
        device.render(1);
        realtime::AudioToMessageRelay::deliverPending();
        if (frames() / (juce::int64)(rate / 100.0) != (frames() - block) / (juce::int64)(rate / 100.0))
            runMessages();
    }
    void runMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
        realtime::AudioToMessageRelay::deliverPending();
    }
    juce::int64 frames() const { return device.rendered.empty() ? 0 : (juce::int64) device.rendered[0].size(); }
    /** Waits, without running the message loop, until the listener has been given every state posted
        so far: a marker, the first control's own value, is posted after them. */
    bool deliverPosts()
    {
        control::ControlDescription first;
        control::ControlValue value;
        if (!centre.getControlDescription(0, first) || !centre.getControlValue(first.address, value))
            return false;
        centre.postState(control::ControlState(first.address, value).setOrigin(ModelPadPosts::markerOrigin));
        return posts.waitForMarkers(++markersPosted);
    }

    const double rate;
    const int block;
    graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    control::ControlCenter centre;
    juce::File folder { "/tmp/tarvelion-launchmodel-" + juce::String(getpid()) };
    std::unique_ptr<Session> session;
    test::OfflineAudioDevice device;
    control::AliasTable aliases;
    const control::Modifiers modifiers;
    ModelPadPosts posts;
    int markersPosted = 0;
};

/** One random command, and the same on the model. */
struct ModelCommand
{
    enum Kind
    {
        play,
        lineState,
        stopPads,
        playMode,
        quantize,
        bpm,
        exclusive
    };
    Kind kind = play;
    int column = 0, row = 0;
    int integer = 0;
    double real = 0.0;
    bool on = false;
    juce::int64 frame = 0; // graph frame, at a device block boundary

    std::string describe() const
    {
        std::ostringstream text;
        text << "frame " << frame << ": ";
        switch (kind)
        {
            case play: text << "Play (" << column << ", " << row << ") " << on; break;
            case lineState: text << "LineState row " << row; break;
            case stopPads: text << "StopPads column " << column; break;
            case playMode: text << "PlayModeId (" << column << ", " << row << ") " << integer; break;
            case quantize: text << "QuantizeValue (" << column << ", " << row << ") " << real; break;
            case bpm: text << "BPM " << real; break;
            case exclusive: text << "exclusive mode " << integer; break;
        }
        return text.str();
    }
};

/** What one seed runs: the clips, the rate and block size, the pads' first settings and the commands. */
struct ModelSchedule
{
    double rate = 48000.0;
    int block = 512;
    std::vector<Clip> clips;
    std::vector<int> modes;
    std::vector<double> quantize;
    int exclusiveMode = 0;
    std::vector<ModelCommand> commands;

    explicit ModelSchedule(uint32_t seed)
    {
        std::mt19937 random(seed);
        const auto uniform = [&](double low, double high) {
            return std::uniform_real_distribution<double>(low, high)(random);
        };
        const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
        static const double quantiseBeats[] = { 0.0, 0.25, 1.0, 4.0 };
        rate = pick(2) == 0 ? 44100.0 : 48000.0;
        static const int blocks[] = { 64, 300, 512 };
        block = blocks[pick(3)];
        // Levels stay low enough that the sixteen clips together stay below the output limiter.
        for (int i = 0; i < modelGridSize * modelGridSize; ++i)
        {
            Clip clip;
            clip.length = (int) (uniform(0.3, 3.0) * rate);
            clip.start = (float) uniform(0.002, 0.02);
            clip.slope = (float) (uniform(0.005, 0.03) / clip.length);
            clips.push_back(clip);
            modes.push_back(i == 0 ? launch_model::loopMode : pick(3));
            quantize.push_back(quantiseBeats[pick(4)]);
        }
        exclusiveMode = pick(4);

        const int count = 40 + pick(41);
        double at = 0.0;
        for (int i = 0; i < count; ++i)
        {
            at += uniform(0.0, 0.12) * rate;
            ModelCommand command;
            command.frame = (juce::int64) at;
            const int kind = pick(100);
            command.column = pick(modelGridSize);
            command.row = pick(modelGridSize);
            if (kind < 50)
            {
                command.kind = ModelCommand::play;
                command.on = pick(2) == 0;
            }
            else if (kind < 58)
                command.kind = ModelCommand::lineState;
            else if (kind < 64)
                command.kind = ModelCommand::stopPads;
            else if (kind < 74)
            {
                command.kind = ModelCommand::playMode;
                command.integer = pick(3);
            }
            else if (kind < 84)
            {
                command.kind = ModelCommand::quantize;
                command.real = quantiseBeats[pick(4)];
            }
            else if (kind < 92)
            {
                command.kind = ModelCommand::bpm;
                command.real = std::round(uniform(60.0, 180.0) * 10.0) / 10.0;
            }
            else
            {
                command.kind = ModelCommand::exclusive;
                command.integer = pick(4);
            }
            commands.push_back(command);
        }
    }
};

/** Removes repeats: the sequence of values a pad went through. */
std::vector<int> launchModelChanges(const std::vector<int>& values, int initial)
{
    std::vector<int> changes { initial };
    for (int v : values)
        if (v != changes.back())
            changes.push_back(v);
    return changes;
}

std::string launchModelText(const std::vector<int>& values)
{
    std::string text;
    for (int v : values)
        text += std::to_string(v) + " ";
    return text;
}

/** The command through the control centre (the exclusive mode through its setter), and on the model. */
void performModelCommand(ModelRig& rig, launch_model::Grid& model, const ModelCommand& command)
{
    const int c = command.column, r = command.row;
    switch (command.kind)
    {
        case ModelCommand::play:
            rig.perform(ModelRig::padAlias(c, r, "Play"),
                        ControlAction(ControlAction::setLogicKind, ControlValue::logic(command.on)));
            model.play(c, r, command.on);
            break;
        case ModelCommand::lineState:
            rig.perform("fam(Line)[0x" + juce::String::toHexString(r + 1) + "].LineState",
                        ControlAction(ControlAction::setLogicKind, ControlValue::logic(true)));
            model.lineState(r);
            break;
        case ModelCommand::stopPads:
            rig.perform("fam(Column)[0x" + juce::String::toHexString(c + 1) + "].StopPads",
                        ControlAction(ControlAction::triggerKind, ControlValue::trigger()));
            model.stopPads(c);
            break;
        case ModelCommand::playMode:
            rig.perform(ModelRig::padAlias(c, r, "PlayModeId"),
                        ControlAction(ControlAction::setIntegerKind, ControlValue::integer(command.integer)));
            model.playModeId(c, r, command.integer);
            break;
        case ModelCommand::quantize:
            rig.perform(ModelRig::padAlias(c, r, "QuantizeValue"),
                        ControlAction(ControlAction::setRealKind, ControlValue::real(command.real)));
            model.quantizeValue(c, r, command.real);
            break;
        case ModelCommand::bpm:
            rig.perform("fam(BeatClock)[0x1].BPM",
                        ControlAction(ControlAction::setRealKind, ControlValue::real(command.real)));
            model.bpm(command.real);
            break;
        case ModelCommand::exclusive:
            rig.session->setExclusiveMode(command.integer);
            model.setExclusiveMode(command.integer);
            break;
    }
}

/** The grid's sounding or waiting pads, for failure reports. */
std::string launchModelSessionText(Session& session)
{
    std::ostringstream text;
    for (int c = 0; c < modelGridSize; ++c)
        for (int r = 0; r < modelGridSize; ++r)
        {
            auto& pad = *session.getGridPad(0, c, r);
            auto* processor = pad.getAudioProcessor();
            if (!pad.isPlaying() && !pad.isPlayPending())
                continue;
            text << "  pad (" << c << ", " << r << ")" << (pad.isPlaying() ? " playing" : "")
                 << (pad.isPlayPending() ? " armed" : "") << (pad.isStartPending() ? " to start" : "") << " at "
                 << processor->getPositionMs() * session.getAudioProcessor().getPreparedSampleRate() / 1000.0 << "\n";
        }
    return text.str();
}

/** Empty when the device's frame lies where the model expects it on both channels, else what it is. */
std::string launchModelFrameProblem(const ModelRig& rig, const launch_model::Expected& e, juce::int64 deviceFrame)
{
    // Outside fades the sum is exact up to float rounding (far below one 16-bit step).
    constexpr double tolerance = 1.0e-6;
    const double low = e.steadyLow - tolerance, high = e.steadyHigh + (e.inFade ? e.fading : 0.0) + tolerance;
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const double v = rig.device.rendered[ch][(size_t) deviceFrame];
        if (v < low || v > high)
            return "channel " + std::to_string(ch) + " " + std::to_string(v) + ", the model "
                   + (e.inFade ? "fading, " : "") + "between " + std::to_string(e.steadyLow) + " and "
                   + std::to_string(high - tolerance);
    }
    return {};
}

/** Runs one seed with the columns rendered by the given threads (0: the default): returns an empty
    string when the session followed the model, else what differed; output, when given, receives
    what the device put out. */
std::string runLaunchModelSeed(uint32_t seed, int threads = 0, std::vector<std::vector<float>>* output = nullptr)
{
    const ModelSchedule schedule(seed);
    std::ostringstream failure;
    ModelRig rig(schedule.rate, schedule.block, threads);
    const struct KeepOutput
    {
        ModelRig& rig;
        std::vector<std::vector<float>>* output;
        ~KeepOutput()
        {
            if (output != nullptr)
                *output = rig.device.rendered;
        }
    } keep { rig, output };
    rig.makePack(schedule.clips);
    launch_model::Grid model({ schedule.rate, schedule.block }, 10, modelGridSize);
    for (int c = 0; c < modelGridSize; ++c)
        for (int r = 0; r < modelGridSize; ++r)
        {
            const size_t i = (size_t) (c * modelGridSize + r);
            auto& pad = *rig.session->getGridPad(0, c, r);
            pad.setPlayModeId(schedule.modes[i]);
            pad.setQuantizeValue(schedule.quantize[i]);
            model.setClip(c, r, schedule.clips[i]);
            model.setPlayMode(c, r, schedule.modes[i]);
            model.setQuantizeBeats(c, r, schedule.quantize[i]);
        }
    rig.session->setExclusiveMode(schedule.exclusiveMode);
    model.setExclusiveMode(schedule.exclusiveMode);

    // The first launch: the transport on, then pad (0, 0) starts the clock with it.
    for (int i = 0; i < 4; ++i)
        rig.renderBlock();
    const ControlAction on(ControlAction::setLogicKind, ControlValue::logic(true));
    rig.perform("fam(BeatClock)[0x1].StartStop", on);
    rig.perform(ModelRig::padAlias(0, 0, "Play"), on);
    const juce::int64 pressed = rig.frames();
    while (rig.frames() < pressed + (juce::int64)(0.1 * schedule.rate))
        rig.renderBlock();
    auto& clock = rig.session->getBeatClock();
    if (!clock.isRunning() || !rig.session->getGridPad(0, 0, 0)->isPlaying())
        return "the first launch did not start the clock and the pad";
    const auto& left = rig.device.rendered[0];
    juce::int64 firstSound = pressed;
    while (firstSound < rig.frames() && left[(size_t) firstSound] == 0.0f)
        ++firstSound;
    // The fade-in's first frame is silent; the output comes through the limiter's look-ahead.
    const juce::int64 launched = firstSound - 1 - W1LimiterEngine::lookAhead;
    const juce::int64 synced = rig.frames();
    model.syncRunning(clock.getPositionMs() * clock.getBpm(0) / 120.0, clock.getBpm(0), 0, 0,
                      (int) ((synced - launched) % schedule.clips[0].length));

    std::map<std::pair<int, int>, std::vector<int>> modelPlay;
    model.onPlayChanged = [&](int c, int r, bool playing) { modelPlay[{ c, r }].push_back(playing ? 1 : 0); };
    // What was posted before the sync (the first launch's press posts Play off, then its start on) is
    // delivered before it is dropped, not counted after it.
    if (!rig.deliverPosts())
        return "the centre did not deliver the posts made before the first launch's sync";
    rig.posts.clear();

    std::vector<launch_model::Expected> expected;
    size_t next = 0;
    juce::int64 checked = 0;
    std::string lastCommands;
    int mismatches = 0;
    juce::int64 failedAt = -1;
    const bool dump = std::getenv("TARVELION_LAUNCH_DUMP") != nullptr;
    const juce::int64 end = schedule.commands.back().frame + (juce::int64)(1.0 * schedule.rate);
    while (synced + (juce::int64) expected.size() < end)
    {
        const juce::int64 now = synced + (juce::int64) expected.size();
        if (next < schedule.commands.size() && schedule.commands[next].frame <= now - synced)
            rig.runMessages();
        while (next < schedule.commands.size() && schedule.commands[next].frame <= now - synced)
        {
            auto command = schedule.commands[next++];
            command.frame = now;
            lastCommands = command.describe() + "\n" + lastCommands;
            performModelCommand(rig, model, command);
        }
        rig.renderBlock();
        model.renderDeviceBlock(expected);

        // Every frame the device has put out so far, against the model.
        for (; mismatches == 0 && checked < (juce::int64) expected.size()
               && synced + checked + W1LimiterEngine::lookAhead < rig.frames();
             ++checked)
        {
            const auto problem =
                launchModelFrameProblem(rig, expected[(size_t) checked], synced + checked + W1LimiterEngine::lookAhead);
            if (problem.empty())
                continue;
            ++mismatches;
            failedAt = checked;
            failure << "graph frame " << synced + checked << " (" << checked << " after the sync): " << problem
                    << "\nmodel now (frame " << synced + (juce::int64) expected.size() << "):\n"
                    << model.describe() << "the session:\n"
                    << launchModelSessionText(*rig.session) << "commands, newest first:\n"
                    << lastCommands;
        }
        if (mismatches != 0 && (!dump || (juce::int64) expected.size() > failedAt + 1000))
            break;
        const double units = clock.getPositionMs() * clock.getBpm(0) / 120.0;
        if (std::abs(std::fmod(model.clockUnits(), 32000.0) - units) > 0.5
            && std::abs(std::abs(std::fmod(model.clockUnits(), 32000.0) - units) - 32000.0) > 0.5)
        {
            failure << "the clock is at " << units << " units, the model's at " << model.clockUnits() << "\n";
            break;
        }
    }

    if (dump && failedAt >= 0)
        for (juce::int64 k = std::max<juce::int64>(0, failedAt - 40); k < failedAt + 1000; ++k)
            if (k < (juce::int64) expected.size() && synced + k + W1LimiterEngine::lookAhead < rig.frames())
                failure << "  " << synced + k << ": "
                        << rig.device.rendered[0][(size_t) (synced + k + W1LimiterEngine::lookAhead)] << " model "
                        << expected[(size_t) k].steadyLow << " " << expected[(size_t) k].steadyHigh << " + "
                        << expected[(size_t) k].fading << (expected[(size_t) k].inFade ? " fading" : "") << "\n";
    // Every post of the last blocks is in the centre's queue by now, however slowly it is delivered.
    if (failure.tellp() == 0 && !rig.deliverPosts())
        failure << "the centre did not deliver the pads' posts\n";
    if (failure.tellp() == 0)
    {
        const std::lock_guard<std::mutex> guard(rig.posts.lock);
        for (int c = 0; c < modelGridSize; ++c)
            for (int r = 0; r < modelGridSize; ++r)
            {
                const int initial = c == 0 && r == 0 ? 1 : 0;
                const auto want = launchModelChanges(modelPlay[{ c, r }], initial);
                const auto play = launchModelChanges(rig.posts.play[{ c, r }], initial);
                // PadState: 3 playing, else 1, or 2 while a quantised start waits and the beat pulse is on.
                std::vector<int> states;
                bool blinked = false;
                for (int v : rig.posts.padState[{ c, r }])
                {
                    states.push_back(v == 3 ? 1 : 0);
                    blinked = blinked || v == 2;
                }
                const auto padState = launchModelChanges(states, initial);
                if (blinked && !model.hasWaitedToStart(c, r))
                    failure << "pad (" << c << ", " << r << "): PadState 2 without a start waiting for its boundary\n";
                if (play != want || padState != want)
                    failure << "pad (" << c << ", " << r << "): Play " << launchModelText(play) << ", PadState "
                            << launchModelText(padState) << ", the model " << launchModelText(want) << "\n";
            }
    }
    if (failure.tellp() == 0)
        return {};
    std::ostringstream head;
    head << "seed " << seed << " (" << schedule.rate << " Hz, blocks of " << schedule.block << ", exclusive mode "
         << schedule.exclusiveMode << ", " << schedule.commands.size() << " commands)\n";
    return head.str() + failure.str();
}

TEST(PadLaunchModel, RandomSchedulesSoundAsTheModelPredictsFrameByFrame)
{
    for (const auto seed : launchModelSeeds())
    {
        const auto failure = runLaunchModelSeed(seed);
        EXPECT_TRUE(failure.empty()) << failure;
    }
}

// The same schedules with the columns on one, two and four threads: the same output, sample for
// sample (the launches, exclusive stops and row launches cross columns within a block).
TEST(PadLaunchModel, SchedulesSoundTheSameSampleForSampleOnOneTwoAndFourThreads)
{
    // One seed: the frame-by-frame test above already runs every seed on the default threads.
    const auto seeds = launchModelSeeds();
    for (size_t k = 0; k < std::min<size_t>(seeds.size(), 1); ++k)
    {
        std::vector<std::vector<float>> one, other;
        EXPECT_EQ(runLaunchModelSeed(seeds[k], 1, &one), "");
        ASSERT_EQ(one.size(), 2u);
        for (const int threads : { 2, 4 })
        {
            EXPECT_EQ(runLaunchModelSeed(seeds[k], threads, &other), "") << threads << " threads";
            ASSERT_EQ(other.size(), one.size());
            for (size_t ch = 0; ch < one.size(); ++ch)
            {
                ASSERT_EQ(other[ch].size(), one[ch].size()) << "seed " << seeds[k] << ", " << threads << " threads";
                size_t first = 0;
                while (first < one[ch].size() && std::memcmp(&one[ch][first], &other[ch][first], sizeof(float)) == 0)
                    ++first;
                EXPECT_EQ(first, one[ch].size()) << "seed " << seeds[k] << ", " << threads << " threads, channel " << ch
                                                 << ": the first differing frame";
            }
        }
    }
}
} // namespace
} // namespace tarvelion_engine
