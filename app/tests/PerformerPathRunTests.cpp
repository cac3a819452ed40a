// A process of its own (OWN_PROCESS). One long program run in a network of its own, with a JACK server
// of its own beside it.
// A performer's path through the program as scripts/run starts it, on an empty home: the empty
// session, a pack imported through the File menu's chooser and loaded from the toolbar's pack list,
// a pad started and stopped by its key while a remote client reads its state, two pads played into
// a recording, the tempo stepped while a remote client reads it, a session recording, and a second
// start that brings the pack back and quits while a recording runs.
#include "app/tests/ProgramRunFixture.h"
#include "remote/tests/RemoteTestSupport.h"
#include "tests/Sanitizers.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace performer_path_run_tests
{
using namespace tarvelion::test::program_run;
using tarvelion::test::evaluateInSkin;
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;

constexpr int sampleRate = 48000, blockFrames = 256, beatFrames = sampleRate / 2; // a beat at 120 BPM

/** True when the colour lies on the playing pads' gradient, from 00FC92 to 00FF68. */
bool onPlayingGradient(const std::string& colour)
{
    if (colour.size() != 6)
        return false;
    const auto channel = [&](int index) {
        return std::stoi(colour.substr(static_cast<size_t>(index) * 2, 2), nullptr, 16);
    };
    const int red = channel(0), green = channel(1), blue = channel(2);
    if (red > 2 || green < 0xFB || blue < 0x66 || blue > 0x94)
        return false;
    // Along the line: blue falls by 42 as green rises by 3.
    const double expectedBlue = 0x92 - (std::min(green, 0xFF) - 0xFC) * 42.0 / 3.0;
    return std::abs(blue - expectedBlue) <= 16.0;
}

/** The colours of the 5 x 5 pixels in the middle of a pad's part on the screen. */
std::vector<std::string> padMiddleColours(const Place& pad)
{
    return screenColours(pad.middleX() - 2, pad.middleY() - 2, 5, 5);
}

/** True when the first row of the open pack list shows its lit marker: the active colour in the
    row's leftmost pixels (rows are drawn from a template, without ids of their own). */
bool firstPackMarkerLit(const Place& list)
{
    const auto colours = screenColours(std::max(list.x, 0), list.y + 4, 8, 24);
    return std::count(colours.begin(), colours.end(), "FFFFFF") >= 24;
}

/** True when the pad's middle shows its playing colours. */
bool showsPlayingColours(const Place& pad)
{
    const auto colours = padMiddleColours(pad);
    return std::all_of(colours.begin(), colours.end(), onPlayingGradient);
}

/** sox's band-pass for one tone's band ("400-480"): edges of 30 Hz, steep enough that the other
    tone stays far below the thresholds the run compares with. */
std::string bandPass(const std::string& band) { return "sinc -t 30 " + band; }

/** A number a shell command prints, or NaN. */
double numberFrom(const std::string& command)
{
    const auto text = juce::String(runAndRead(command)).trim();
    return text.containsOnly("0123456789.-e") && text.isNotEmpty() ? text.getDoubleValue() : std::nan("");
}

/** The frame at which a band of the recording first sounds (sox's band-pass, then its silence
    trim); -1 when it never does. The threshold lies well above a click's spread into the band. */
long onsetOf(const std::string& recording, const std::string& band, const std::string& scratch)
{
    const std::string filtered = scratch + "-band.wav", trimmed = scratch + "-trimmed.wav";
    runAndRead("sox '" + recording + "' '" + filtered + "' " + bandPass(band) + " && sox '" + filtered + "' '" + trimmed
               + "' silence 1 0.001 10%");
    const double total = numberFrom("soxi -s '" + filtered + "' 2>/dev/null");
    const double rest = numberFrom("soxi -s '" + trimmed + "' 2>/dev/null");
    if (std::isnan(total) || std::isnan(rest) || rest <= 0)
        return -1;
    return static_cast<long>(total - rest);
}

/** What an uncompressed recording's header says of it (WAV's RIFF chunks or AIFF's FORM
    chunks), read as the bytes lie. */
struct AudioFileLayout
{
    bool known = false; // a RIFF WAVE or a FORM AIFF
    long fileSize = 0, containerSize = -1;
    int channels = 0, bytesPerFrame = 0;
    double sampleRate = 0;
    long headerFrames = -1; // the frames the header counts (WAV: the data chunk's length in frames)
    long dataOffset = -1, dataSize = -1;
};

AudioFileLayout readAudioFileLayout(const std::string& path)
{
    AudioFileLayout layout;
    juce::MemoryBlock bytes;
    if (!juce::File(path).loadFileAsData(bytes))
        return layout;
    const auto* data = static_cast<const unsigned char*>(bytes.getData());
    const long size = static_cast<long>(bytes.getSize());
    layout.fileSize = size;
    const auto idAt = [&](long at, const char* id) { return at + 4 <= size && std::memcmp(data + at, id, 4) == 0; };
    const bool wav = idAt(0, "RIFF") && idAt(8, "WAVE"), aiff = idAt(0, "FORM") && idAt(8, "AIFF");
    if (!wav && !aiff)
        return layout;
    layout.known = true;
    const auto word = [&](long at) -> long {
        if (at + 4 > size)
            return -1;
        return static_cast<long>(wav ? juce::ByteOrder::littleEndianInt(data + at)
                                     : juce::ByteOrder::bigEndianInt(data + at));
    };
    const auto half = [&](long at) -> int {
        if (at + 2 > size)
            return 0;
        return wav ? juce::ByteOrder::littleEndianShort(data + at) : juce::ByteOrder::bigEndianShort(data + at);
    };
    layout.containerSize = word(4);
    // Chunks from the twelfth byte on, each padded to an even length; the samples' chunk ends the walk.
    for (long at = 12; at + 8 <= size;)
    {
        const long length = word(at + 4);
        if (length < 0)
            break;
        if (wav && idAt(at, "fmt "))
        {
            layout.channels = half(at + 10);
            layout.sampleRate = static_cast<double>(word(at + 12));
            layout.bytesPerFrame = half(at + 20);
        }
        else if (aiff && idAt(at, "COMM") && at + 26 <= size)
        {
            layout.channels = half(at + 8);
            layout.headerFrames = word(at + 10);
            layout.bytesPerFrame = layout.channels * ((half(at + 14) + 7) / 8);
            // An 80-bit extended float: a sign and 15-bit exponent, then a 64-bit mantissa.
            const int exponent = (half(at + 16) & 0x7fff) - 16383 - 63;
            const auto mantissa = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(word(at + 18))) << 32)
                                  | static_cast<std::uint32_t>(word(at + 22));
            layout.sampleRate = std::ldexp(static_cast<double>(mantissa), exponent);
        }
        else if (wav && idAt(at, "data"))
        {
            layout.dataOffset = at + 8;
            layout.dataSize = length;
            if (layout.bytesPerFrame > 0)
                layout.headerFrames = length / layout.bytesPerFrame;
            break;
        }
        else if (aiff && idAt(at, "SSND"))
        {
            // The offset and block size before the samples.
            layout.dataOffset = at + 16 + word(at + 8);
            layout.dataSize = length - 8 - word(at + 8);
            break;
        }
        at += 8 + length + (length & 1);
    }
    return layout;
}

/** The program with a JACK server and a remote client of the test's own. */
class PerformerPathRun : public ProgramRun
{
protected:
    /** The library's answer to a query; read while the program holds the file, without a lock. */
    std::string query(const std::string& sql, bool whileRunning)
    {
        const auto file = whileRunning ? "'file://" + library + "?immutable=1'" : "'" + library + "'";
        return runAndRead("sqlite3 -batch " + file + " \"" + sql + "\" 2>/dev/null");
    }

    /** The first pad selected by a right click, then the pad editor: the pad's information on
        top, the tool tabs under it and the basic tool under them, inside the pane; back to the
        grid afterwards. The pages are switched through the selector's own handlers: without
        hear the window's right edge, where the selector lies, is off the screen. */
    void theEditorShowsTheLoadedPad()
    {
        const auto pad = placeOf("padloopC1L1");
        ASSERT_TRUE(pad);
        runAndRead("xdotool mousemove --sync " + std::to_string(pad->middleX()) + " " + std::to_string(pad->middleY())
                   + " sleep 0.1 click 3 sleep 0.1 mousemove --sync " + parkedPointer);
        evaluateInSkin("showEdit()");
        EXPECT_TRUE(
            waitFor([] { return shows("edit") && shows("padInfoButtonloop") && shows("editBasicToolloop"); }, 30000))
            << "the pad information shows: " << shows("padInfoButtonloop")
            << ", the basic tool shows: " << shows("editBasicToolloop");
        const auto pane = placeOf("edit"), info = placeOf("padInfoButtonloop"), tab = placeOf("editBasicTabloop"),
                   tool = placeOf("editBasicToolloop");
        ASSERT_TRUE(pane && info && tab && tool);
        const auto where = [](const Place& p) {
            return std::to_string(p.width) + "x" + std::to_string(p.height) + "+" + std::to_string(p.x) + "+"
                   + std::to_string(p.y);
        };
        EXPECT_GE(info->y, pane->y) << where(*info) << " in " << where(*pane);
        EXPECT_LE(info->y + info->height, tab->y) << where(*info) << " above " << where(*tab);
        EXPECT_LT(tab->y, pane->y + pane->height / 3) << where(*tab) << " in " << where(*pane);
        EXPECT_LE(tab->y + tab->height, tool->y) << where(*tab) << " above " << where(*tool);
        EXPECT_LE(tool->y + tool->height, pane->y + pane->height) << where(*tool) << " in " << where(*pane);
        saveScreenshot("edit-pad.png");
        evaluateInSkin("showSampler()");
        EXPECT_TRUE(waitFor([] { return shows("samplerloopColumn1"); }, 30000));
    }

    /** The pack list of the toolbar's current-pack button, open (its first row drawn where the
        session shows plain colours otherwise); its place on the screen. */
    std::optional<Place> openPackList()
    {
        std::optional<Place> list;
        const auto open = [&] {
            list = placeOf("sessionPackList");
            return list && list->visible && list->width > 60 && list->height > 0 && firstRowShowsAName(*list);
        };
        waitFor(
            [&] {
                if (open())
                    return true;
                click("currentPackName");
                return pollUntil(open, 5000);
            },
            60000);
        if (!open())
            return std::nullopt;
        return list;
    }

    /** A click on the menu bar's empty part closes the open pack list (the pop-over takes the
        click); false when the list stays. */
    bool closePackList(const Place& list)
    {
        return waitFor(
            [&] {
                if (!firstRowShowsAName(list))
                    return true;
                const auto bar = placeOf("toolbar");
                clickAt(bar ? bar->x + bar->width / 2 : 600, bar ? bar->y - 12 : 111);
                return pollUntil([&] { return !firstRowShowsAName(list); }, 3000);
            },
            30000);
    }

    /** The first row's pixels hold more than one colour (its name drawn). */
    static bool firstRowShowsAName(const Place& list)
    {
        return holdsMoreThanOneColour(screenColours(list.x + 40, list.y + 8, std::min(list.width - 60, 200), 16));
    }

    /** The first start's path, its quit and the second start, which quits while it records; with
        hear, the pads played, their sound heard, a fader pulled down and a session recording too,
        the window in the top left corner, where the whole of it (the mixer's faders too) lies on
        the screen. */
    void walkThePath(bool hear)
    {
        ASSERT_NO_FATAL_FAILURE(startSoundServer("performer-path-"));
        // The settings approve the remote client's service name and keep "Mac QWERTY" as the
        // keyboard (a French-speaking user's first start would take AZERTY).
        writeSettings("<VALUE name=\"remoteApprovedClients\" val=\"app\"/>"
                      "<VALUE name=\"keyboardControllerMapping\" "
                      "val=\"in: out: useIn:0 useOut:0 forced:0 controllerId:2030492488\"/>"
                      + std::string(hear ? "<VALUE name=\"mainWindowPosition\" val=\"0,0\"/>" : ""));
        parkedPointer = hear ? std::to_string(screenWidth - 1) + " " + std::to_string(screenHeight - 1) : "1 1";
        const std::string dump = home + "/dump";
        startTool("exec oscdump -L 7777 > '" + dump + "'");
        startTool("exec avahi-publish -s app _BrennockGantryRemoteClient._udp 7777 >/dev/null 2>&1");

        // --- The first start: the toolbar and the empty-session panel, no pad column.
        start();
        ASSERT_TRUE(waitFor([] { return shows("toolbar") && shows("emptySessionLogo"); }, 60000));
        for (int column = 1; column <= 10; ++column)
            EXPECT_FALSE(shows("samplerloopColumn" + std::to_string(column))) << column;
        const auto panel = placeOf("emptySessionLogo");
        ASSERT_TRUE(panel);
        // Its two buttons' icons and labels are drawn in the panel's lower third.
        EXPECT_TRUE(waitFor(
            [&] {
                const auto colours =
                    screenColours(panel->x, panel->y + panel->height * 2 / 3, panel->width, panel->height / 3);
                return std::count(colours.begin(), colours.end(), colours.front())
                       < static_cast<long>(colours.size()) * 95 / 100;
            },
            30000));
        saveScreenshot("main-window.png");

        // --- Import: File, the bar's second title, and its one row; the path typed into the chooser.
        const std::string archive = home + "/my loops/loops.zvxl";
        writeLoopsPack(home + "/pack source", archive, "Path");
        ASSERT_TRUE(juce::File(archive).existsAsFile()) << "no archive";
        std::string chooser;
        ASSERT_TRUE(chooseFromMenu(113, 12, [&] { return !(chooser = windowOf("Import Pack/Sample", 0)).empty(); }))
            << "no chooser";
        // Into the folder box at the top: the box clicked, its text selected, then replaced; typed
        // again while the chooser stays open.
        const auto typePath = [&] {
            runAndRead("xdotool windowfocus --sync " + chooser + "; xdotool mousemove --window " + chooser
                       + " 300 60 click 1 sleep 0.5 key ctrl+a");
            runAndRead("xdotool type --delay 10 '" + archive + "'; xdotool key Return");
        };
        typePath();
        int missing = 0;
        const auto closed = [&] {
            missing = windowOf("Import Pack/Sample", 0).empty() ? missing + 1 : 0;
            return missing >= 20;
        };
        ASSERT_TRUE(pollUntil(
            [&] {
                if (closed())
                    return true;
                if (missing > 0)
                    return false;
                typePath();
                return pollUntil(closed, 10000);
            },
            60000));
        ASSERT_TRUE(pollUntil([&] { return query("select name from samplePacks", true) == "Loops\n"; }, 60000))
            << query("select name from samplePacks", true);
        const auto packId = query("select id from samplePacks where name = 'Loops'", true);
        // The import opens the collection on the pack's tracks; the performer goes back to the grid.
        EXPECT_TRUE(waitFor([] { return textOf("browseByPacks") == "Loops (2): Tone440, Tone660"; }, 60000))
            << textOf("browseByPacks");
        evaluateInSkin("showSampler()");
        EXPECT_TRUE(waitFor(
            [] { return juce::String(evaluateInSkin("paneSelectorMode")).trim().unquoted() == "sampler"; }, 30000))
            << evaluateInSkin("paneSelectorMode");

        // --- Load: the pack list of the current-pack button, and a click on its one row.
        const auto list = openPackList();
        ASSERT_TRUE(list) << "no pack list";
        EXPECT_FALSE(firstPackMarkerLit(*list)) << "lit before the pack is loaded";
        clickAt(list->x + list->width / 2, list->y + 16);
        ASSERT_TRUE(waitFor([] { return shows("samplerloopColumn1") && shows("samplerloopColumn2"); }, 60000));
        for (int column = 3; column <= 10; ++column)
            EXPECT_FALSE(shows("samplerloopColumn" + std::to_string(column))) << column;
        EXPECT_FALSE(shows("emptySessionLogo"));
        EXPECT_TRUE(waitFor([] { return textOf("padloopC1L1MediaName") == "Tone440"; }, 30000))
            << textOf("padloopC1L1MediaName");
        EXPECT_EQ(textOf("padloopC2L1MediaName"), "Tone660");
        ASSERT_TRUE(closePackList(*list));
        {
            const auto loaded = openPackList();
            ASSERT_TRUE(loaded) << "no pack list";
            EXPECT_TRUE(waitFor([&] { return firstPackMarkerLit(*loaded); }, 30000));
            saveScreenshot("pack-list.png");
            ASSERT_TRUE(closePackList(*loaded));
        }

        // The pads' titles are drawn: more than one colour where the first one's name lies.
        const auto title = placeOf("padloopC1L1MediaName");
        ASSERT_TRUE(title);
        EXPECT_TRUE(title->visible && title->width > 20 && title->height > 8)
            << title->x << " " << title->y << " " << title->width << "x" << title->height;
        EXPECT_TRUE(waitFor(
            [&] {
                return holdsMoreThanOneColour(screenColours(std::max(title->x, 0), std::max(title->y, 0),
                                                            std::max(title->width, 1), std::max(title->height, 1)));
            },
            30000));

        // --- Play: both pads idle in colour 3's idle colour; with hear, clicked 0.7 s apart while
        // jack_rec records the program's outputs, without, the first started and stopped by its key.
        const auto pad1 = placeOf("padloopC1L1"), pad2 = placeOf("padloopC2L1");
        ASSERT_TRUE(pad1 && pad2);
        for (const auto* pad : { &*pad1, &*pad2 })
            EXPECT_TRUE(waitFor([&] { return padMiddleColours(*pad).front() == "1B5C39"; }, 30000))
                << padMiddleColours(*pad).front();
        if (!hear)
            playTheFirstPadByItsKey(*pad1, dump);
        if (hear)
        {
            const std::string recording = home + "/played.wav";
            const int lateBefore = lateCycles();
            const auto recorder =
                startTool("exec jack_rec -f '" + recording + "' -d 10 Tarvelion:out_1 Tarvelion:out_2 >/dev/null 2>&1");
            ASSERT_TRUE(pollUntil(recorderConnected, 30000)) << runAndRead("timeout -k 2 10 jack_lsp -c");
            clickAt(pad1->middleX(), pad1->middleY());
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            clickAt(pad2->middleX(), pad2->middleY());
            for (const auto* pad : { &*pad1, &*pad2 })
                EXPECT_TRUE(waitFor([&] { return showsPlayingColours(*pad); }, 30000))
                    << padMiddleColours(*pad).front();
            hearThePlayedLoops(recorder, recording, lateBefore);
            pullTheFirstFaderDown(recording);
        }

        // --- Tempo: a remote client subscribes to it while the toolbar's buttons step it.
        EXPECT_TRUE(pollUntil(
            [&] {
                runAndRead("oscsend 127.0.0.1 9002 /ping s hello");
                return runAndRead("cat '" + dump + "'").find("/pong s \"hello\"") != std::string::npos;
            },
            60000));
        runAndRead("oscsend 127.0.0.1 9002 /neededCommands s 'fam(BeatClock)[0x1].BPM'");
        // The remote client's last tempo, or NaN.
        const auto remoteTempo = [&] {
            const auto lines = runAndRead("grep -F '/fam(BeatClock)[0x1].BPM ' '" + dump + "' | tail -n 1");
            return lines.empty() ? std::nan("") : std::atof(lines.substr(lines.find_last_of(' ') + 1).c_str());
        };
        const auto tempoButton = placeOf("sessionTempoReset");
        ASSERT_TRUE(tempoButton);
        const auto tempoPixels = [&] {
            return screenColours(tempoButton->x, tempoButton->y, tempoButton->width, tempoButton->height);
        };
        EXPECT_TRUE(waitFor([] { return textOf("sessionTempoReset") == "120.0"; }, 30000))
            << textOf("sessionTempoReset");
        const auto pixelsAt120 = tempoPixels();
        for (int step = 0; step < 2; ++step)
            ASSERT_TRUE(click("sessionPlusTempoButton"));
        EXPECT_TRUE(waitFor([&] { return remoteTempo() > 120.05; }, 30000)) << runAndRead("cat '" + dump + "'");
        // Both clicks have landed once the tempo stays: the toolbar shows what the client read.
        double raised = 0;
        EXPECT_TRUE(pollUntil(
            [&] {
                raised = remoteTempo();
                return juce::String(raised, 1).toStdString() == textOf("sessionTempoReset") && raised > 120.15;
            },
            30000))
            << raised << " " << textOf("sessionTempoReset");
        EXPECT_NE(tempoPixels(), pixelsAt120);
        for (int step = 0; step < 2; ++step)
            ASSERT_TRUE(click("sessionMinusTempoButton"));
        EXPECT_TRUE(waitFor([&] { return std::abs(remoteTempo() - 120.0) < 1e-3; }, 30000))
            << runAndRead("cat '" + dump + "'");
        EXPECT_TRUE(waitFor([] { return textOf("sessionTempoReset") == "120.0"; }, 30000))
            << textOf("sessionTempoReset");

        if (hear)
            recordTheSession();

        theEditorShowsTheLoadedPad();

        EXPECT_EQ(quit(), 0);
        const std::string log = logFile();
        EXPECT_EQ(runAndRead("grep -c 'Skin console' '" + log + "' || true"), "0\n") << runAndRead("cat '" + log + "'");

        // --- The return: the pack's pads with their media, its marker lit in the list, and the
        // library's last pack.
        start();
        EXPECT_TRUE(waitFor([] { return shows("samplerloopColumn1") && shows("samplerloopColumn2"); }, 60000));
        EXPECT_FALSE(shows("samplerloopColumn3"));
        EXPECT_FALSE(shows("emptySessionLogo"));
        EXPECT_TRUE(waitFor(
            [] { return textOf("padloopC1L1MediaName") == "Tone440" && textOf("padloopC2L1MediaName") == "Tone660"; },
            30000))
            << textOf("padloopC1L1MediaName") << " " << textOf("padloopC2L1MediaName");
        const auto returned = openPackList();
        ASSERT_TRUE(returned) << "the pack list does not show its pack";
        EXPECT_TRUE(waitFor([&] { return firstPackMarkerLit(*returned); }, 30000));
        EXPECT_TRUE(closePackList(*returned));
        quitWhileRecording();
        // Still running when the recording's checks stopped short of the quit.
        if (pid > 0)
        {
            EXPECT_EQ(quit(), 0);
        }
        EXPECT_EQ(query("select lastLoadedPackId from DBInfo", false), packId);
        EXPECT_EQ(runAndRead("grep -c 'Skin console' '" + log + "' || true"), "0\n") << runAndRead("cat '" + log + "'");
    }

    /** The built-in keyboard's "1" (a holder on fam(PadColumn1)[0x1].State) starts the first pad,
        and a second "1" stops it: a remote client subscribed to the pad's state hears it loaded,
        playing and loaded again, and the pad shows its playing colours meanwhile. */
    void playTheFirstPadByItsKey(const Place& pad, const std::string& dump)
    {
        // The server performs one client's messages in order: once the ping is answered, the
        // client is known and the subscription that follows is made before the status is sent.
        ASSERT_TRUE(pollUntil(
            [&] {
                runAndRead("oscsend 127.0.0.1 9002 /ping s pad");
                return runAndRead("cat '" + dump + "'").find("/pong s \"pad\"") != std::string::npos;
            },
            60000))
            << runAndRead("cat '" + dump + "'");
        runAndRead("oscsend 127.0.0.1 9002 /neededCommands s 'fam(PadColumn1)[0x1].PadState'");
        runAndRead("oscsend 127.0.0.1 9002 /commandStatus s all");
        // The pad's last state the client heard (0 empty, 1 loaded, 2 waiting for the beat,
        // 3 playing), or -1.
        const auto heard = [&] {
            const auto line = runAndRead("grep -F '/fam(PadColumn1)[0x1].PadState ' '" + dump + "' | tail -n 1");
            return line.empty() ? -1 : std::atoi(line.substr(line.find_last_of(' ') + 1).c_str());
        };
        ASSERT_TRUE(waitFor([&] { return heard() == 1; }, 30000)) << runAndRead("cat '" + dump + "'");
        // The key goes again while the pad stays where it was: one typed before the window had
        // the keyboard focus is lost.
        const auto typeOneUntil = [&](int from, int to) {
            return waitFor(
                [&] {
                    if (heard() == from)
                    {
                        runAndRead("xdotool windowraise " + window + " windowfocus --sync " + window);
                        runAndRead("xdotool key 1");
                    }
                    return pollUntil([&] { return heard() == to; }, 5000);
                },
                60000);
        };
        ASSERT_TRUE(typeOneUntil(1, 3)) << runAndRead("cat '" + dump + "'");
        EXPECT_TRUE(waitFor([&] { return showsPlayingColours(pad); }, 30000)) << padMiddleColours(pad).front();
        ASSERT_TRUE(typeOneUntil(3, 1)) << runAndRead("cat '" + dump + "'");
        EXPECT_TRUE(waitFor([&] { return padMiddleColours(pad).front() == "1B5C39"; }, 30000))
            << padMiddleColours(pad).front();
    }

    /** True when both outputs of the program feed a client besides the server's own playback
        ports (the program connects to those as it opens the device): the recorder. */
    static bool recorderConnected()
    {
        return runAndRead(
                   "for port in Tarvelion:out_1 Tarvelion:out_2; do timeout -k 2 10 jack_lsp -c $port 2>/dev/null"
                   " | sed 1d | grep -vc 'system:'; done")
               == "1\n1\n";
    }

    /** What the skin reads of the two pads and their columns, to tell a silent pad's cause. */
    std::string padsAndColumns() const
    {
        std::string text;
        for (const char* family : { "PadColumn1)[0x1]", "PadColumn2)[0x1]" })
            for (const char* control : { "PadState", "PlayPosition", "BeatProgress", "MediaLoading", "Volume",
                                         "MuteAudio", "StartPosition", "EndPosition", "SustainControl" })
                text += std::string(family) + "." + control + " "
                        + evaluateInSkin(std::string(control == std::string("PlayPosition") ? "getStringControlState"
                                                                                            : "getNormalControlState")
                                         + "('fam(" + family + "." + control + "')");
        for (const char* column : { "0x1", "0x2" })
            for (const char* control : { "ColumnVolume", "ColumnGain", "ColumnVuMeter", "ColumnMute" })
                text += std::string(column) + "." + control + " "
                        + evaluateInSkin("getNormalControlState('fam(Column)[" + std::string(column) + "]." + control
                                         + "')");
        for (const char* control : { "MasterVuMeterLeft", "MasterVolume" })
            text += std::string(control) + " "
                    + evaluateInSkin("getNormalControlState('fam(Session)[0x1]." + std::string(control) + "')");
        // A second of what the program plays now.
        runAndRead("timeout -k 2 30 jack_rec -f '" + home
                   + "/now.wav' -d 1 Tarvelion:out_1 Tarvelion:out_2 >/dev/null 2>&1");
        text += "now: " + runAndRead("sox '" + home + "/now.wav' -n stat 2>&1 | grep 'RMS *amplitude'");
        return text + runAndRead("timeout -k 2 10 jack_lsp -c 2>&1; tail -n 30 '" + home + "/jackd.log'");
    }

    /** The cycles the JACK server found the program not finished in, so far. */
    int lateCycles() const
    {
        return std::atoi(
            runAndRead("grep -c 'client = Tarvelion was not finished' '" + home + "/jackd.log' || true").c_str());
    }

    /** The recording of the two pads: both tones sound, the second a whole number of beats after
        the first. The first pad starts the clock and sounds from the block after, so the distance
        is one block short; the onsets themselves are found within a period of the lower tone.
        A cycle the program was late for is missing from the recording and moves what follows it,
        so the distance is judged only when the server found none. */
    void hearThePlayedLoops(pid_t recorder, const std::string& recording, int lateBefore)
    {
        ASSERT_TRUE(toolEnded(recorder));
        EXPECT_EQ(numberFrom("soxi -c '" + recording + "'"), 2);
        const long first = onsetOf(recording, "400-480", home + "/440"),
                   second = onsetOf(recording, "620-700", home + "/660");
        ASSERT_GE(first, 0) << "the 440 Hz loop never sounds: " << padsAndColumns();
        ASSERT_GE(second, 0) << "the 660 Hz loop never sounds";
        [[maybe_unused]] const int late = lateCycles() - lateBefore;
        if (late > 0)
        {
            std::printf("the onsets' distance is not judged: the program was late for %d cycles\n", late);
            return;
        }
        const long beats = std::lround(static_cast<double>(second - first) / beatFrames);
        EXPECT_GE(beats, 1) << first << " " << second;
        const long lowerPeriod = sampleRate / 440 + 1;
        EXPECT_LE(std::labs(second - first - beats * beatFrames), blockFrames + lowerPeriod) << first << " " << second;
    }

    /** "Mixer", the first channel's fader dragged to its bottom while both pads play: in a second
        recording the 440 Hz loop falls by 20 dB or more and the 660 Hz one keeps its level; "Grid"
        brings the pads back. */
    void pullTheFirstFaderDown(const std::string& played)
    {
        // The playing first pad's colours where it lies on the screen: shown by the grid only.
        const auto pad = placeOf("padloopC1L1");
        ASSERT_TRUE(pad);
        const auto padShows = [&] { return showsPlayingColours(*pad); };
        ASSERT_TRUE(padShows());
        ASSERT_TRUE(click("mixerSelectorButton"));
        ASSERT_TRUE(waitFor([&] { return shows("volumeSlider1") && shows("volumeSlider2") && !padShows(); }, 30000));
        saveScreenshot("mixer.png");
        const auto fader = placeOf("volumeSlider1");
        ASSERT_TRUE(fader);
        const auto volume = [] {
            return std::atof(evaluateInSkin("getNormalControlState('fam(Column)[0x1].ColumnVolume')").c_str());
        };
        // From the thumb at the top down past the bottom, dragged again until the value follows.
        ASSERT_TRUE(pollUntil(
            [&] {
                const int x = fader->middleX(), top = std::max(fader->y, 0) + 6;
                runAndRead("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(top)
                           + " sleep 0.1 mousedown 1 sleep 0.1 mousemove --sync " + std::to_string(x) + " "
                           + std::to_string((top + fader->y + fader->height) / 2) + " sleep 0.1 mousemove --sync "
                           + std::to_string(x) + " "
                           + std::to_string(std::min(fader->y + fader->height + 40, screenHeight - 1))
                           + " sleep 0.1 mouseup 1 sleep 0.1 mousemove --sync " + parkedPointer);
                return pollUntil([&] { return volume() < 0.01; }, 3000);
            },
            60000))
            << volume();
        const std::string recording = home + "/faded.wav";
        const auto recorder =
            startTool("exec jack_rec -f '" + recording + "' -d 3 Tarvelion:out_1 Tarvelion:out_2 >/dev/null 2>&1");
        ASSERT_TRUE(pollUntil(recorderConnected, 30000)) << runAndRead("timeout -k 2 10 jack_lsp -c");
        ASSERT_TRUE(toolEnded(recorder));
        // The last two seconds of the first recording, where both loops play, against the second.
        const auto level = [&](const std::string& file, const std::string& band, const std::string& trim) {
            return numberFrom("sox '" + file + "' -n " + bandPass(band) + " trim " + trim
                              + " stat 2>&1 | awk '/RMS +amplitude/ {print $3}'");
        };
        const double before440 = level(played, "400-480", "-2"), before660 = level(played, "620-700", "-2");
        const double after440 = level(recording, "400-480", "0.5"), after660 = level(recording, "620-700", "0.5");
        ASSERT_GT(before440, 0.0);
        ASSERT_GT(before660, 0.0);
        EXPECT_LE(20.0 * std::log10(std::max(after440, 1e-9) / before440), -20.0) << before440 << " " << after440;
        EXPECT_NEAR(20.0 * std::log10(std::max(after660, 1e-9) / before660), 0.0, 1.0) << before660 << " " << after660;

        ASSERT_TRUE(click("samplerSelectorButton"));
        EXPECT_TRUE(waitFor(padShows, 30000));
    }

    /** The files in the recordings folder, one a line, the folder's artworks aside; without
        those of the earlier list. */
    std::string recordedFiles(const std::string& earlier = {}) const
    {
        juce::StringArray files, known;
        files.addLines(
            runAndRead("find '" + home + "/Music/Brennock/Recordings' -type f -not -path '*/_artworks/*' 2>/dev/null"));
        known.addLines(earlier);
        files.removeEmptyStrings();
        for (const auto& file : known)
            files.removeString(file);
        return files.joinIntoString("\n").toStdString() + (files.isEmpty() ? "" : "\n");
    }

    static bool recordLit() { return evaluateInSkin("getComponent('recWrapper').active") == "true\n"; }

    /** REC with a pad playing, then the quit while the recording runs: the program ends well and
        leaves one whole file, its header finished for every frame written, nothing that reached
        the disk before the quit lost, and no longer than the time from REC to the program's end. */
    void quitWhileRecording()
    {
        // The run that hears its pads has left its session recording there.
        const auto earlier = recordedFiles();
        // The second pad: the run that hears its pads has left the first one's fader down.
        const auto pad = placeOf("padloopC2L1");
        ASSERT_TRUE(pad);
        EXPECT_TRUE(waitFor(
            [&] {
                if (showsPlayingColours(*pad))
                    return true;
                clickAt(pad->middleX(), pad->middleY());
                return pollUntil([&] { return showsPlayingColours(*pad); }, 5000);
            },
            60000))
            << padMiddleColours(*pad).front();
        const auto clicked = std::chrono::steady_clock::now();
        ASSERT_TRUE(click("recWrapper"));
        ASSERT_TRUE(waitFor(recordLit, 30000));
        const auto lit = std::chrono::steady_clock::now();
        const int lateBefore = lateCycles();
        // Two seconds' worth of 16-bit stereo frames on the disk beyond any header, then the quit.
        constexpr long twoSeconds = 2L * sampleRate * 4;
        std::string file;
        long sizeAtQuit = 0;
        ASSERT_TRUE(pollUntil(
            [&] {
                file = juce::String(recordedFiles(earlier)).trim().toStdString();
                sizeAtQuit = file.empty() || file.find('\n') != std::string::npos
                                 ? 0
                                 : static_cast<long>(juce::File(file).getSize());
                return sizeAtQuit > twoSeconds + 4096;
            },
            60000))
            << recordedFiles(earlier) << " " << sizeAtQuit;
        const auto quitAt = std::chrono::steady_clock::now();
        [[maybe_unused]] const int late = lateCycles() - lateBefore;
        EXPECT_EQ(quit(), 0);
        const double longest = std::chrono::duration<double>(std::chrono::steady_clock::now() - clicked).count();
        const double recordingBeforeQuit = std::chrono::duration<double>(quitAt - lit).count();

        EXPECT_EQ(juce::String(recordedFiles(earlier)).trim().toStdString(), file);
        const auto layout = readAudioFileLayout(file);
        ASSERT_TRUE(layout.known) << file;
        EXPECT_EQ(layout.containerSize, layout.fileSize - 8);
        EXPECT_EQ(layout.channels, 2);
        EXPECT_EQ(layout.sampleRate, sampleRate);
        ASSERT_GT(layout.bytesPerFrame, 0);
        ASSERT_GT(layout.dataOffset, 0) << "no chunk of samples";
        // The samples' chunk is the last: it reaches the file's end (a pad byte after an odd length),
        // and the header counts every frame it holds.
        EXPECT_EQ(layout.dataOffset + layout.dataSize + (layout.dataSize & 1), layout.fileSize);
        EXPECT_EQ(layout.headerFrames * layout.bytesPerFrame, layout.dataSize);
        EXPECT_GE(layout.dataSize, sizeAtQuit - layout.dataOffset) << "frames on the disk before the quit were lost";

        // sox reads what the header says, to the end and without a warning.
        EXPECT_EQ(numberFrom("soxi -c '" + file + "'"), 2);
        EXPECT_EQ(numberFrom("soxi -r '" + file + "'"), sampleRate);
        EXPECT_EQ(numberFrom("soxi -s '" + file + "'"), static_cast<double>(layout.headerFrames));
        const auto read = runAndRead("sox -V2 '" + file + "' -n stat 2>&1");
        EXPECT_EQ(read.find("WARN"), std::string::npos) << read;
        EXPECT_EQ(read.find("FAIL"), std::string::npos) << read;
        const double seconds = numberFrom("soxi -D '" + file + "'");
        EXPECT_LE(seconds, longest + 0.3) << recordingBeforeQuit;
#if !defined(TARVELION_ADDRESS_SANITIZER) && !defined(TARVELION_THREAD_SANITIZER)
        // A sanitized program misses cycles of the sound server, each one missing from the
        // recording, and may play silence; a plain one records every cycle from REC to the quit
        // unless the server found it late.
        if (late > 0)
        {
            std::printf("the recording's least length is not judged: the program was late for %d cycles\n", late);
        }
        else
        {
            EXPECT_GE(seconds, recordingBeforeQuit - 0.3) << longest;
        }
        EXPECT_GT(numberFrom("sox '" + file + "' -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'"), 0.01);
#endif
    }

    /** REC, three seconds of the playing pads, REC again: one file in the recordings folder. */
    void recordTheSession()
    {
        // --- Record: REC, three seconds of the playing pads, REC again.
        ASSERT_EQ(recordedFiles(), "");
        // The recording lasts from the program's handling of the first click to that of the second:
        // three seconds at least, and no longer than from the first click to the light seen off.
        const auto clicked = std::chrono::steady_clock::now();
        ASSERT_TRUE(click("recWrapper"));
        EXPECT_TRUE(waitFor(recordLit, 30000));
        std::this_thread::sleep_for(std::chrono::seconds(3));
        ASSERT_TRUE(click("recWrapper"));
        EXPECT_TRUE(waitFor([&] { return !recordLit(); }, 30000));
        const double longest = std::chrono::duration<double>(std::chrono::steady_clock::now() - clicked).count();
        std::string file;
        double seconds = 0;
        EXPECT_TRUE(pollUntil(
            [&] {
                file = juce::String(recordedFiles()).trim().toStdString();
                seconds = numberFrom("soxi -D '" + file + "' 2>/dev/null");
                return file.find('\n') == std::string::npos && !file.empty() && seconds >= 3.0 - 0.3
                       && seconds <= longest + 0.3;
            },
            60000))
            << recordedFiles() << " " << seconds << " of at most " << longest;
        EXPECT_EQ(numberFrom("soxi -c '" + file + "'"), 2);
        EXPECT_EQ(numberFrom("soxi -r '" + file + "'"), 48000);
        EXPECT_GT(numberFrom("sox '" + file + "' -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'"), 0.01);
    }
};

TEST_F(PerformerPathRun, ImportsLoadsPlaysStepsTheTempoAndComesBackWithThePack)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    // It clicks with the pointer: a display of its own, the program's screen size.
    ASSERT_TRUE(tarvelion::test::usePrivateDisplay(screenWidth, screenHeight));
    walkThePath(false);
}

// Heard through the sound server in real time, so only where the program keeps up with it: a
// sanitized build falls behind for many cycles on a busy machine (some such runs recorded ten
// seconds of silence while the meters read both tones).
TEST_F(PerformerPathRun, ThePlayedLoopsSoundOnTheBeatAFaderSilencesOneAndARecordingHoldsThem)
{
#if defined(TARVELION_ADDRESS_SANITIZER) || defined(TARVELION_THREAD_SANITIZER)
    GTEST_SKIP() << "a sanitized program does not keep up with the sound server in real time";
#endif
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    // It clicks with the pointer: a display of its own, the program's screen size.
    ASSERT_TRUE(tarvelion::test::usePrivateDisplay(screenWidth, screenHeight));
    walkThePath(true);
}
} // namespace performer_path_run_tests
