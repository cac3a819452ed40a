// A process of its own (OWN_PROCESS). Each program run in a network of its own (the script debugger's
// fixed port), with a JACK server of its own beside it.
// The program as scripts/run starts it, on files it cannot use as it expects: a folder, a named pipe
// or a file where its library, settings file or data folder should be, a data folder it cannot
// write, a library another program holds locked, a recording's disk that fills. Each time it comes
// up, says what happened (an alert, its text on the standard error too), goes on with what it has
// and quits on request.
#include "app/tests/ProgramRunFixture.h"
#include "engine/program/ProcessWideObjects.h"
#include "platform/tests/TmpfsMount.h"
#include "remote/tests/RemoteTestSupport.h"
#include "samples/Collection.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

extern char** environ;

namespace adverse_files_run_tests
{
using namespace tarvelion::test::program_run;
using tarvelion::test::evaluateInSkin;
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;

class AdverseFilesRun : public ProgramRun
{
public:
    // For the table of starts below.
    using ProgramRun::library;
    using ProgramRun::settingsFile;
    using ProgramRun::writeSettings;

protected:
    void TearDown() override
    {
        if (holder > 0)
        {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
        if (holderInput >= 0)
            ::close(holderInput);
        ProgramRun::TearDown();
    }

    std::string errors() const { return runAndRead("grep -v BadAtom '" + home + "/stderr.log' 2>/dev/null"); }

    /** Whether the standard error holds the text within the time. */
    bool told(const std::string& text, int timeoutMs = 120000) const
    {
        return pollUntil([&] { return errors().find(text) != std::string::npos; }, timeoutMs);
    }

    /** The program's viewable window of that title that is not its main window (an alert is short);
        empty after the time. */
    std::string alertTitled(const std::string& title, int timeoutMs)
    {
        std::string found;
        pollUntil(
            [&] {
                std::istringstream windows(runAndRead("xdotool search --all --onlyvisible --pid " + std::to_string(pid)
                                                      + " --name '^" + title + "$' 2>/dev/null"));
                for (std::string candidate; windows >> candidate;)
                {
                    const auto info = runAndRead("xwininfo -id " + candidate + " 2>/dev/null");
                    std::smatch height;
                    if (std::regex_search(info, height, std::regex("Height:\\s*(\\d+)")) && std::stoi(height[1]) < 500)
                    {
                        found = candidate;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    /** Return on the alert until it goes (its button's key; a key sent before the alert drew itself
        can be lost). */
    static bool answer(const std::string& alert)
    {
        return pollUntil(
            [&] {
                runAndRead("xdotool windowraise " + alert + " windowfocus --sync " + alert + " key Return 2>/dev/null");
                return pollUntil(
                    [&] {
                        return runAndRead("xwininfo -id " + alert + " 2>/dev/null").find("IsViewable")
                               == std::string::npos;
                    },
                    3000);
            },
            60000);
    }

    std::string screenshot(const std::string& name)
    {
        const auto shots = juce::File(TARVELION_SOURCE_DIR).getChildFile("build/screenshots");
        shots.createDirectory();
        const auto path = shots.getChildFile(name).getFullPathName().toStdString();
        runAndRead("import -window root '" + path + "'");
        return path;
    }

    /** The library made as a first start makes it, by a collection of this process, and closed. */
    void makeLibrary()
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        const auto previous = tarvelion_engine::TarvelionSettingsProvider::getProductFeatures();
        auto features = previous;
        features.documentsFolder = juce::File(library).getParentDirectory();
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features);
        tarvelion_engine::startProcessWideObjects();
        auto& collection = samples::Collection::getInstance();
        collection.open();
        EXPECT_TRUE(collection.getDatabase() != nullptr && collection.getDatabase()->isReady());
        samples::Collection::deleteInstance();
        tarvelion_engine::endProcessWideObjects();
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(previous);
    }

    /** The sqlite3 program on the library, reading its statements from a pipe the test writes. */
    void startLibraryHolder()
    {
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (home + "/holder.log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::string program = "sqlite3", batch = "-batch";
        char* argv[] = { program.data(), batch.data(), library.data(), nullptr };
        const int spawned = ::posix_spawnp(&holder, "sqlite3", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[0]);
        holderInput = fds[1];
        ASSERT_EQ(spawned, 0);
    }

    void tellHolder(const std::string& statements)
    {
        ASSERT_EQ(::write(holderInput, statements.data(), statements.size()), (ssize_t) statements.size());
    }

    pid_t holder = 0;
    int holderInput = -1;
};

/** What stands in a path's place before the start, and what the program is to say of it. */
struct AdverseStart
{
    const char* name;
    /** Makes the thing in the path's place (after the settings file naming the sound server was
        written, when there is room for one). */
    std::function<void(AdverseFilesRun&)> make;
    /** The notice the program gives for it. */
    std::function<std::string(const AdverseFilesRun&)> notice;
    /** After the quit: true when what stood there stays as it was. */
    std::function<bool(const AdverseFilesRun&)> staysAsItWas;
};

void PrintTo(const AdverseStart& start, std::ostream* out) { *out << start.name; }

std::string dataFolderOf(const AdverseFilesRun& run)
{
    return juce::File(run.settingsFile()).getParentDirectory().getFullPathName().toStdString();
}

bool isKind(const std::string& path, mode_t kind)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == kind;
}

class AdverseStartRun : public AdverseFilesRun, public testing::WithParamInterface<AdverseStart>
{
};

TEST_P(AdverseStartRun, TellsWhatStandsInThePathsPlaceRunsOnWithoutItAndQuits)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    const auto& adverse = GetParam();
    ASSERT_TRUE(tarvelion::test::usePrivateDisplay(screenWidth, screenHeight));
    ASSERT_NO_FATAL_FAILURE(startSoundServer("adverse-"));
    ASSERT_NO_FATAL_FAILURE(adverse.make(*this));
    // A pipe read at the start waited for a writer for good: no window came.
    ASSERT_NO_FATAL_FAILURE(start());
    const auto notice = adverse.notice(*this);
    EXPECT_TRUE(told(notice + "\n")) << "not told: " << notice << "\n" << errors();
    // The notice's alert, and one more of the same title where no sound device opened.
    auto alert = alertTitled("Tarvelion", 60000);
    ASSERT_FALSE(alert.empty()) << "no alert showed";
    screenshot(std::string("adverse-") + adverse.name + ".png");
    for (int answered = 0; !alert.empty() && answered < 3; ++answered, alert = alertTitled("Tarvelion", 5000))
        EXPECT_TRUE(answer(alert)) << "the alert stayed";
    EXPECT_EQ(evaluateInSkin("1 + 1"), "2\n") << "the program does not answer";
    if (std::string(adverse.name) == "library-folder")
    {
        // An import has no library to record it in: refused with the reason, and nothing unpacked.
        const std::string archive = home + "/loops.zvxl";
        writeLoopsPack(home + "/pack source", archive, "Adverse");
        evaluateInSkin("dispatchStringControl('fam(Collection)[0x1].ImportFile', '" + archive + "')");
        const auto refusal = "The library " + library
                             + " is a folder, not a library file: nothing can be imported "
                               "while no library is open.";
        EXPECT_TRUE(told(refusal + "\n")) << errors();
        const auto importAlert = alertTitled("Import", 60000);
        EXPECT_FALSE(importAlert.empty()) << "the refusal showed no alert";
        if (!importAlert.empty())
        {
            EXPECT_TRUE(answer(importAlert));
        }
        EXPECT_EQ(runAndRead("find '" + home + "/Music/Brennock/Samples' -name '*.wav' 2>/dev/null"), "")
            << "the import unpacked its files";
    }
    EXPECT_EQ(quit(), 0);
    EXPECT_TRUE(adverse.staysAsItWas(*this));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AdverseStartRun,
    testing::Values(
        AdverseStart { "library-folder",
                       [](AdverseFilesRun& run) {
                           run.writeSettings("");
                           ASSERT_TRUE(juce::File(run.library).getChildFile("kept.txt").create().wasOk());
                       },
                       [](const AdverseFilesRun& run) {
                           return "The library " + run.library
                                  + " is a folder, not a library file: no library is open.";
                       },
                       [](const AdverseFilesRun& run) {
                           return juce::File(run.library).getChildFile("kept.txt").existsAsFile();
                       } },
        AdverseStart { "library-pipe",
                       [](AdverseFilesRun& run) {
                           run.writeSettings("");
                           ASSERT_TRUE(juce::File(run.library).getParentDirectory().createDirectory().wasOk());
                           ASSERT_EQ(::mkfifo(run.library.c_str(), 0600), 0);
                       },
                       [](const AdverseFilesRun& run) {
                           return "The library " + run.library
                                  + " is a named pipe, not a library file: no library is open.";
                       },
                       [](const AdverseFilesRun& run) { return isKind(run.library, S_IFIFO); } },
        AdverseStart { "settings-pipe",
                       [](AdverseFilesRun& run) {
                           ASSERT_TRUE(juce::File(run.settingsFile()).getParentDirectory().createDirectory().wasOk());
                           ASSERT_EQ(::mkfifo(run.settingsFile().c_str(), 0600), 0);
                       },
                       [](const AdverseFilesRun& run) {
                           return "The settings file " + run.settingsFile()
                                  + " is a named pipe, not a file: the settings start from their defaults and are not "
                                    "saved.";
                       },
                       [](const AdverseFilesRun& run) { return isKind(run.settingsFile(), S_IFIFO); } },
        AdverseStart {
            "settings-folder",
            [](AdverseFilesRun& run) { ASSERT_TRUE(juce::File(run.settingsFile()).createDirectory().wasOk()); },
            [](const AdverseFilesRun& run) {
                return "The settings file " + run.settingsFile()
                       + " is a folder, not a file: the settings start from their defaults and are not "
                         "saved.";
            },
            [](const AdverseFilesRun& run) { return isKind(run.settingsFile(), S_IFDIR); } },
        AdverseStart { "data-folder-file",
                       [](AdverseFilesRun& run) {
                           const juce::File folder(dataFolderOf(run));
                           ASSERT_TRUE(folder.getParentDirectory().createDirectory().wasOk());
                           ASSERT_TRUE(folder.replaceWithText("not a folder"));
                       },
                       [](const AdverseFilesRun& run) {
                           return "The data folder " + dataFolderOf(run)
                                  + " is a file, not a folder: the settings and the log are not saved.";
                       },
                       [](const AdverseFilesRun& run) {
                           return juce::File(dataFolderOf(run)).loadFileAsString() == "not a folder";
                       } },
        // Read-only where the test runs as root, whom permission bits do not stop: a bind mount of
        // the folder over itself, read-only, in the run's own mount namespace.
        AdverseStart { "data-folder-read-only",
                       [](AdverseFilesRun& run) {
                           run.writeSettings("");
                           const auto folder = dataFolderOf(run);
                           ASSERT_EQ(::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0);
                           ASSERT_EQ(
                               ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
                       },
                       [](const AdverseFilesRun& run) {
                           return "The data folder " + dataFolderOf(run)
                                  + " cannot be written (Read-only file system): the settings and the log are not "
                                    "saved.";
                       },
                       [](const AdverseFilesRun& run) {
                           const auto folder = dataFolderOf(run);
                           // Nothing was written there: only the settings file the test wrote.
                           const bool untouched = runAndRead("ls -A '" + folder + "'") == "tarvelion.settings\n";
                           ::umount2(folder.c_str(), MNT_DETACH);
                           return untouched;
                       } }),
    [](const testing::TestParamInfo<AdverseStart>& info) {
        return juce::String(info.param.name).replace("-", "_").toStdString();
    });

TEST_F(AdverseFilesRun, ALibraryAnotherProgramHoldsIsNamedWithItsHolderAndRetryOpensItOnceItIsFree)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_TRUE(tarvelion::test::usePrivateDisplay(screenWidth, screenHeight));
    ASSERT_NO_FATAL_FAILURE(startSoundServer("held-"));
    writeSettings("");
    ASSERT_NO_FATAL_FAILURE(makeLibrary());
    // Another program's write transaction, open until the test ends it.
    ASSERT_NO_FATAL_FAILURE(startLibraryHolder());
    ASSERT_NO_FATAL_FAILURE(tellHolder("BEGIN IMMEDIATE;\nSELECT 'held';\n"));
    ASSERT_TRUE(
        pollUntil([&] { return runAndRead("cat '" + home + "/holder.log'").find("held") != std::string::npos; }, 30000))
        << runAndRead("cat '" + home + "/holder.log'");

    ASSERT_NO_FATAL_FAILURE(start(false));
    const std::string held = "The library " + library + " is locked by another program (sqlite3, process "
                             + std::to_string(holder)
                             + "), so Tarvelion cannot open it. Retry once that program has "
                               "let go of it.";
    ASSERT_TRUE(told(held + "\n")) << errors();
    EXPECT_EQ(errors().find("already running"), std::string::npos) << "told of a second instance";
    // The window's content: the alert, drawn over the window's middle.
    EXPECT_TRUE(pollUntil(
        [&] {
            return tarvelion::test::holdsMoreThanOneColour(
                screenColours(screenWidth / 2 - 150, screenHeight / 2 - 40, 300, 80));
        },
        30000));
    screenshot("library-held-retry.png");

    // Retry while the hold lasts: told again at once, nothing else starts.
    runAndRead("xdotool windowfocus --sync " + window + " key Return");
    EXPECT_TRUE(told("Retried: " + held + "\n", 30000)) << errors();
    EXPECT_EQ(tarvelion::test::debuggerListeners(), "") << "the skin started";

    // The hold ends; Retry opens the library and the start goes on to the skin.
    ASSERT_NO_FATAL_FAILURE(tellHolder("COMMIT;\n.quit\n"));
    ::close(std::exchange(holderInput, -1));
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    holder = 0;
    const std::string opened = "The library " + library + " is open\n";
    EXPECT_TRUE(pollUntil(
        [&] {
            runAndRead("xdotool windowfocus --sync " + mainWindow() + " key Return");
            return told(opened, 5000);
        },
        60000))
        << errors();
    EXPECT_TRUE(pollUntil([] { return evaluateInSkin("typeof loadPack") == "\"function\"\n"; }, 120000))
        << "the skin did not load after the retry";
    EXPECT_TRUE(pollUntil([] { return shows("emptySessionLogo"); }, 60000));
    const auto log = runAndRead("cat '" + logFile() + "'");
    EXPECT_NE(log.find("Opening the library - " + held), std::string::npos) << log;
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(runAndRead("sqlite3 -batch '" + library + "' 'select count(*) from DBInfo'"), "1\n");
}

TEST_F(AdverseFilesRun, ARecordingWhoseDiskFillsStopsWithAnAlertSayingWhyAndIsFiledWithWhatItHolds)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_TRUE(tarvelion::test::usePrivateDisplay(screenWidth, screenHeight));
    ASSERT_NO_FATAL_FAILURE(startSoundServer("full-"));
    writeSettings("");
    // The recordings' folder on a disk of its own that fills in a few seconds of recording.
    const auto recordings = juce::File(library).getSiblingFile("Recordings");
    platform::test::TmpfsMount disk(recordings, 2 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.getError();
    ASSERT_NO_FATAL_FAILURE(start());
    // Record, and the metronome's clock, with which a recording waiting for its signal starts.
    evaluateInSkin("dispatchLogicControl('fam(Recorder)[0x1].Record', true); "
                   "dispatchLogicControl('fam(Session)[0x1].Metronome', true); 1");
    const std::regex stopped("The recording stopped: the disk of " + recordings.getFullPathName().toStdString()
                             + " is full\\. What was recorded until then is kept in (.*\\.aiff) and was added to the "
                               "recordings\\.\n");
    std::smatch match;
    std::string text;
    ASSERT_TRUE(pollUntil(
        [&] {
            text = errors();
            return std::regex_search(text, match, stopped);
        },
        120000))
        << text;
    const std::string file = match[1].str();
    const auto alert = alertTitled("Recording stopped", 60000);
    ASSERT_FALSE(alert.empty()) << "no alert showed";
    screenshot("recording-disk-full.png");
    EXPECT_TRUE(answer(alert));
    // The program runs on: its scripts answer, its record light is off.
    EXPECT_EQ(evaluateInSkin("1 + 1"), "2\n");
    EXPECT_EQ(evaluateInSkin("getComponent('recWrapper').active"), "false\n");
    const auto log = runAndRead("cat '" + logFile() + "'");
    EXPECT_NE(log.find("Recording - The recording stopped: the disk of "), std::string::npos) << log;

    // Filed at once, before the quit, as the next start would have: the length the file holds.
    const auto row = [&] {
        return runAndRead("sqlite3 -batch 'file://" + library
                          + "?immutable=1' 'select round(duration), size, filePath from sessionRecordings' 2>&1");
    };
    const auto size = juce::File(file).getSize();
    const auto seconds = juce::String(runAndRead("soxi -D '" + file + "'")).getDoubleValue();
    EXPECT_GT(seconds, 1.0);
    EXPECT_EQ(row(), juce::String(std::round(seconds * 1000.0), 1).toStdString() + "|" + std::to_string(size) + "|"
                         + file + "\n");
    // Its header tells what it holds, which reached the disk before it filled.
    const auto read = runAndRead("sox -V2 '" + file + "' -n stat 2>&1");
    EXPECT_EQ(read.find("WARN"), std::string::npos) << read;
    EXPECT_LT(size, 2 * 1024 * 1024);
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(runAndRead("sqlite3 -batch '" + library + "' 'select count(*) from sessionRecordings'"), "1\n");
}
} // namespace adverse_files_run_tests
