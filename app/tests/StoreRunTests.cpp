// A process of its own (OWN_PROCESS). Its program runs take several minutes under the sanitizers;
// with the other program runs of the binary in one process the run came near its time limit.
// The program as scripts/run starts it, with a deployment file naming a loopback resource server
// (python3, Range- and If-Range-aware, logging its requests): the empty-session panel's Store button
// opens the store, which counts down to a new fetch while the server refuses the catalogue and
// shows the catalogue's rows with their artwork once it is served; a row's DOWNLOAD fetches and installs
// the whole pack, also when an alert of the program was open before the store; and the program ends
// cleanly on SIGTERM, within seconds while a download waits on a silent server.
#include "app/tests/EmptySessionStore.h"
#include "app/tests/ProgramRunSupport.h"
#include "app/tests/SkinDebugger.h"
#include "tests/IsolatedRun.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace
{
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;

// Serves the folder given first on a free port; writes its port into the file given second and a
// line per request ("GET <path> range=<Range> if-range=<If-Range>") into the third. The catalogue's
// first requests, as many as the fourth says, get a 503 without a body.
constexpr const char* storeRunServer = R"PY(
import http.server, os, sys, threading, time
root, portFile, log, refusals = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
catalogue_requests = 0
counting = threading.Lock()
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        global catalogue_requests
        rng, ifr = self.headers.get("Range", ""), self.headers.get("If-Range", "")
        with open(log, "a") as f:
            f.write("GET %s range=%s if-range=%s\n" % (self.path, rng, ifr))
        refused = False
        if self.path.split("?")[0].endswith("/inapplist_desktop.json"):
            with counting:
                catalogue_requests += 1
                refused = catalogue_requests <= refusals
        if refused:
            self.send_response(503)
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            return
        from urllib.parse import unquote
        path = os.path.join(root, unquote(self.path.split("?")[0]).lstrip("/"))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        data = open(path, "rb").read()
        etag = '"%d"' % os.path.getmtime(path)
        start = 0
        if rng.startswith("bytes=") and rng.endswith("-") and (not ifr or ifr == etag):
            start = min(int(rng[6:-1]), len(data))
        self.send_response(206 if start else 200)
        self.send_header("ETag", etag)
        if start:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))
        self.send_header("Content-Length", str(len(data) - start))
        self.send_header("Connection", "close")
        self.end_headers()
        # Archives come in slices, so that a download lasts long enough to be watched.
        step = 8192 if path.endswith(".zip") else len(data) + 1
        # Night Drive's archive stops half-way and its connection stays silent.
        end = len(data) // 2 if "Night" in path else len(data)
        for at in range(start, end, step):
            self.wfile.write(data[at:at + step])
            if step <= len(data):
                time.sleep(0.04)
        if end < len(data):
            time.sleep(120)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
open(portFile + ".part", "w").write(str(server.server_address[1]))
os.rename(portFile + ".part", portFile)
server.serve_forever()
)PY";

// The pack archive: a pack folder of one session and one sample, zipped.
constexpr const char* storeRunPack = R"PY(
import json, os, subprocess, sys, zipfile
folder, archive = sys.argv[1], sys.argv[2]
os.makedirs(os.path.join(folder, "samples"), exist_ok=True)
subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", os.path.join(folder, "samples", "Kick.wav"), "synth", "1", "sine", "440"], check=True)
json.dump({"name": "Kick.wav", "displayName": "Kick", "duration": 1.0, "bpm": 120, "type": "user", "beats": 4, "mediaTypeId": 1}, open(os.path.join(folder, "samples", "Kick.json"), "w"))
json.dump({"column_number": 2, "row_number": 2, "tracks": [{"col": 0}], "grids": [{"grid_type": 0, "pads": [{"sampleName": "Kick.wav", "col": 0, "line": 1, "playMode": 0}]}]}, open(os.path.join(folder, "2x2.json"), "w"))
json.dump({"name": "Deep House", "author": "Ann", "bpm": 124, "quantize": 4, "version": "2", "key": "C", "user": 0, "productId": "inside", "sessions": ["2x2.json"]}, open(os.path.join(folder, "Deep House.json"), "w"))
os.makedirs(os.path.dirname(archive), exist_ok=True)
with zipfile.ZipFile(archive, "w") as z:
    for base, _, files in os.walk(folder):
        for name in files:
            full = os.path.join(base, name)
            z.write(full, os.path.relpath(full, folder))
)PY";

/** The viewable top-level window of that title; empty after the timeout. */
std::string storeViewableWindow(const std::string& title, int timeoutMs)
{
    std::string id;
    pollUntil(
        [&] {
            const std::string tree = runAndRead("xwininfo -root -tree 2>/dev/null");
            const std::regex titled("(0x[0-9a-f]+) \"" + title + "\"");
            for (std::sregex_iterator it(tree.begin(), tree.end(), titled), end; it != end; ++it)
                if (runAndRead("xwininfo -id " + (*it)[1].str() + " 2>/dev/null").find("IsViewable")
                    != std::string::npos)
                {
                    id = (*it)[1].str();
                    return true;
                }
            return false;
        },
        timeoutMs);
    return id;
}

/** The colour ("#RRGGBB") of one pixel of a window; empty when it could not be read. */
std::string storePixel(const std::string& window, int x, int y)
{
    return tarvelion::test::windowColours(window, x, y, 1, 1).front();
}

/** The window's image into build/screenshots/<name>, to be looked at after the run. */
void saveStoreShot(const std::string& window, const std::string& name)
{
    const juce::File shots = juce::File(TARVELION_SOURCE_DIR).getChildFile("build/screenshots");
    shots.createDirectory();
    runAndRead(tarvelion::test::windowShotCommand(window) + " > '"
               + shots.getChildFile(name).getFullPathName().toStdString() + "'");
}

/** The program in empty HOME and XDG folders of its own, in a network of its own (the script
    debugger's port is fixed), with the resource server beside it. */
class StoreRun : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (the test script starts Xvfb)";
        // The store window's pixels are read: no other test's window may lie over it.
        ASSERT_TRUE(tarvelion::test::usePrivateDisplay(1280, 800));
        char folder[] = "/tmp/tarvelion-store-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        home = folder;
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        const std::string runtime = home + "/runtime";
        ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }

    void TearDown() override
    {
        for (pid_t* running : { &pid, &serverPid })
            if (*running > 0)
            {
                ::kill(*running, SIGKILL);
                ::waitpid(*running, nullptr, 0);
            }
        if (HasFailure() && !home.empty())
            std::fputs(runAndRead("cat '" + home + "'/stderr.log 2>/dev/null").c_str(), stderr);
        runAndRead("rm -rf '" + home + "'");
    }

    static pid_t spawn(const std::vector<std::string>& arguments, const std::string& errors)
    {
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t output;
        posix_spawn_file_actions_init(&output);
        posix_spawn_file_actions_addopen(&output, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        pid_t child = 0;
        const int spawned = ::posix_spawnp(&child, argv[0], &output, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&output);
        return spawned == 0 ? child : 0;
    }

    /** The served folder with the catalogue, the artwork and the archive; the server started,
        refusing the catalogue's first requests, as many as given. */
    void serve(int refusedCatalogues = 0)
    {
        const std::string root = home + "/served";
        runAndRead("mkdir -p '" + root + "/quendle/inapp' '" + root + "/quendle/art'");
        runAndRead("convert -size 272x272 xc:'#00FF00' '" + root + "/quendle/art/a.png' && cp '" + root
                   + "/quendle/art/a.png' '" + root + "/quendle/art/b.png'");
        const std::string entry =
            R"({"type":"pack","bpm":124,"key":"Am","short description":"Loops","preview":"/p.mp3",)";
        juce::File(root + "/quendle/inapp/inapplist_desktop.json")
            .replaceWithText(
                juce::String("{\"last date updated\":\"2026-12-01\",\"inapp\":[") + entry
                + R"("title":"Deep House","inapplink":"com.brennock.tarvelion.deephouse","artwork_272":"/quendle/art/a.png"},)"
                + entry
                + R"("title":"Night Drive","inapplink":"com.brennock.tarvelion.nightdrive","artwork_272":"/quendle/art/b.png"},)"
                + R"({"type":"bundle","title":"All"},{"type":"x_test","title":"T"},{"type":"fx","title":"Crush"}]})");
        juce::File(home + "/server.py").replaceWithText(storeRunServer);
        juce::File(home + "/pack.py").replaceWithText(storeRunPack);
        runAndRead("python3 '" + home + "/pack.py' '" + home + "/pack' '" + root
                   + "/quendle/inapp/pack/Deep House/Deep House.zip'");
        runAndRead("sox -n '" + root + "/p.mp3' synth 3 sine 440 2>/dev/null");
        runAndRead("mkdir -p '" + root + "/quendle/inapp/pack/Night Drive' && cp '" + root
                   + "/quendle/inapp/pack/Deep House/Deep House.zip' '" + root
                   + "/quendle/inapp/pack/Night Drive/Night Drive.zip'");
        ASSERT_TRUE(startServer(refusedCatalogues));
        const std::string deployment = home + "/deployment.conf";
        juce::File(deployment)
            .replaceWithText("STORE_HOST=http://127.0.0.1:" + port
                             + "\nSTORE_PRODUCTID_PREFIX=com.brennock.tarvelion.\n"
                               "STORE_LEGACY_PRODUCTID_PREFIX=com.brennock.legacy.\n");
        ::chmod(deployment.c_str(), 0600);
        ::setenv("TARVELION_DEPLOYMENT", deployment.c_str(), 1);
    }

    /** The resource server; false when it did not start listening. */
    bool startServer(int refusedCatalogues)
    {
        const juce::File portFile(home + "/port");
        serverPid = spawn({ "python3", home + "/server.py", home + "/served", portFile.getFullPathName().toStdString(),
                            serverLog(), std::to_string(refusedCatalogues) },
                          home + "/server.err");
        if (serverPid <= 0 || !pollUntil([&] { return portFile.existsAsFile(); }, 20000))
            return false;
        port = portFile.loadFileAsString().toStdString();
        return true;
    }

    /** How often the catalogue was asked for. */
    int catalogueRequests() const
    {
        const auto lines = juce::StringArray::fromLines(juce::File(serverLog()).loadFileAsString());
        return static_cast<int>(std::count_if(
            lines.begin(), lines.end(), [](const auto& line) { return line.contains("inapplist_desktop.json"); }));
    }

    std::string serverLog() const { return home + "/requests.log"; }

    int terminate(int withinMs = 30000) { return tarvelion::test::terminateProgram(pid, SIGTERM, withinMs); }

    /** Starts the program and opens the store through the session's command; the store's window. */
    std::string startAndOpenStore()
    {
        ::setenv("TARVELION_SKIN_DEBUGGER", "1", 1);
        pid = spawn({ TARVELION_PROGRAM }, home + "/stderr.log");
        ::unsetenv("TARVELION_SKIN_DEBUGGER");
        if (pid <= 0)
            return {};
        // Asked again until the window shows: the program may still be starting its session.
        std::string answer, store;
        for (int attempt = 0; attempt < 60 && store.empty(); ++attempt)
        {
            answer = tarvelion::test::evaluateInSkin("dispatchLogicControl('fam(Session)[0x1].ShowStore', true); 1");
            store = storeViewableWindow("Store", 2000);
        }
        EXPECT_EQ(answer, "1\n");
        return store;
    }

    std::string home;
    std::string port;
    pid_t pid = 0;
    pid_t serverPid = 0;
};

} // namespace

TEST_F(StoreRun, TheEmptySessionsStoreButtonOpensTheStoreWhichRetriesTheCatalogueShowsTheArtworkAndInstallsAPack)
{
    if (tarvelion::test::rerunIsolated(tarvelion::test::loopbackNetwork()))
        return;
    // The catalogue's first four fetches are refused: the fifth failure in a row would show the
    // error and its Retry button instead of a countdown.
    const int refusals = 4;
    serve(refusals);
    ::setenv("TARVELION_SKIN_DEBUGGER", "1", 1);
    pid = spawn({ TARVELION_PROGRAM }, home + "/stderr.log");
    ::unsetenv("TARVELION_SKIN_DEBUGGER");
    ASSERT_GT(pid, 0);

    // The empty-session panel's Store opens the window "Store".
    const std::string store = tarvelion::test::openStoreFromEmptySession();
    ASSERT_FALSE(store.empty()) << runAndRead("xwininfo -root -tree");

    // The countdown to the next fetch, in the line beneath the list's spinner: its words drawn (more
    // than one colour), and their number changing from second to second (the spinner's spokes stay
    // out of the line). A look is one grab of the line from the screen, its colours counted and its
    // pixels hashed by ImageMagick, so that on a loaded machine a look is quicker than a second.
    const std::string lineGeometry = "awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } "
                                     "/Width:/ { w = $2 } /Height:/ { h = $2 } "
                                     "END { if (w != \"\") print w \"x26+\" x \"+\" (y + int(h / 2) + 87) }'";
    const std::string countdownLine = "g=$(xwininfo -id " + store + " 2>/dev/null | " + lineGeometry
                                      + "); [ -n \"$g\" ] && import -window root -crop \"$g\" +repage -format '%k %#' "
                                        "info: 2>/dev/null";
    std::set<std::string> countdownLooks;
    EXPECT_TRUE(pollUntil(
        [&] {
            std::istringstream look(runAndRead(countdownLine));
            int colours = 0;
            std::string pixels;
            if (look >> colours >> pixels && colours > 1)
                countdownLooks.insert(pixels);
            return countdownLooks.size() >= 3 || catalogueRequests() > refusals;
        },
        60000));
    EXPECT_GE(countdownLooks.size(), 3u) << "within " << catalogueRequests() << " fetches of the catalogue";
    saveStoreShot(store, "store-retrying.png");

    // The catalogue served: the next attempt, with no click, lists the rows with their artwork. 600
    // pixels wide: a header band of 93; each row 80 high, its artwork 50 square at x 50, y 15.
    const int band = 93;
    EXPECT_TRUE(pollUntil(
        [&] {
            return storePixel(store, 75, band + 40) == "#00FF00" && storePixel(store, 75, band + 80 + 40) == "#00FF00";
        },
        30000))
        << storePixel(store, 75, band + 40) << " " << storePixel(store, 75, band + 80 + 40);
    saveStoreShot(store, "store-rows.png");
    // The header band's red above the rows; no archive fetched before a DOWNLOAD.
    EXPECT_EQ(storePixel(store, 300, 5), "#FE3824");
    EXPECT_EQ(runAndRead("grep -c 'Deep%20House.zip' '" + serverLog() + "'"), "0\n");

    // The first row's DOWNLOAD (its right edge at 580, 20 high from y 30 of the row): the pack is
    // installed once the library lists it (read while the program holds the file, without a lock)
    // and its downloads folder is empty again.
    ASSERT_TRUE(pollUntil([&] { return storePixel(store, 519, band + 40) == "#0076FF"; }, 30000))
        << storePixel(store, 519, band + 40);
    std::smatch at;
    const std::string position = runAndRead("xdotool getwindowgeometry " + store);
    ASSERT_TRUE(std::regex_search(position, at, std::regex(R"(Position: (-?\d+),(-?\d+))"))) << position;
    runAndRead("xdotool mousemove --sync " + std::to_string(std::stoi(at[1].str()) + 545) + " "
               + std::to_string(std::stoi(at[2].str()) + band + 40) + " click 1");
    ASSERT_TRUE(
        pollUntil([&] { return runAndRead("grep -c 'Deep%20House.zip' '" + serverLog() + "'") == "1\n"; }, 30000));
    const std::string library = home + "/Music/Brennock/tarvelion.tarveliondb";
    const std::string samples = home + "/Music/Brennock/Samples";
    EXPECT_TRUE(pollUntil(
        [&] {
            return runAndRead("sqlite3 -batch 'file://" + library
                              + "?immutable=1' 'select productId from samplePacks' 2>/dev/null")
                       == "com.brennock.tarvelion.deephouse\n"
                   && runAndRead("ls -A '" + samples + "/_downloads' 2>&1") == "";
        },
        60000))
        << runAndRead("ls -A '" + samples + "/_downloads' 2>&1");
    saveStoreShot(store, "store-installed.png");
    EXPECT_EQ(terminate(), 0);
    // The whole archive the server sent is installed: each of its files, byte for byte.
    const std::string archive = home + "/served/quendle/inapp/pack/Deep House/Deep House.zip";
    EXPECT_EQ(runAndRead("cd '" + samples + "/Deep House' && unzip -Z1 '" + archive
                         + "' | sort | while read -r entry; do unzip -p '" + archive
                         + "' \"$entry\" | cmp -s - \"$entry\" && echo \"$entry\" || echo \"$entry differs\"; done"),
              "2x2.json\nDeep House.json\nsamples/Kick.json\nsamples/Kick.wav\n");
    EXPECT_EQ(runAndRead("sqlite3 -batch '" + library + "' 'select productId from samplePacks' 2>&1"),
              "com.brennock.tarvelion.deephouse\n");
}

TEST_F(StoreRun, AfterAnEarlierAlertADownloadShowsItsProgressAndInstallsThePackAndQuittingStopsTheNext)
{
    if (tarvelion::test::rerunIsolated(tarvelion::test::loopbackNetwork()))
        return;
    serve();
    // No sound device: the program starts with its alert open, which the store, opened after it,
    // must leave on top.
    const std::string cards = runAndRead("cat /proc/asound/cards 2>/dev/null");
    const bool noSoundCard = cards.empty() || cards.find("no soundcards") != std::string::npos;
    const std::string jackBefore =
        std::getenv("JACK_DEFAULT_SERVER") != nullptr ? std::getenv("JACK_DEFAULT_SERVER") : "";
    ::setenv("JACK_DEFAULT_SERVER", ("no-such-server-" + std::to_string(::getpid())).c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    const std::string store = startAndOpenStore();
    if (jackBefore.empty())
        ::unsetenv("JACK_DEFAULT_SERVER");
    else
        ::setenv("JACK_DEFAULT_SERVER", jackBefore.c_str(), 1);
    ASSERT_FALSE(store.empty());

    // Top-most first: the alert lies above the store, and its OK answers it.
    const std::regex alert(R"((0x[0-9a-f]+) "Tarvelion": \("Tarvelion" "Tarvelion"\)  (\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
    std::smatch found;
    std::string tree;
    const bool alertShown = pollUntil(
        [&] {
            tree = runAndRead("xwininfo -root -tree 2>/dev/null");
            return std::regex_search(tree, found, alert);
        },
        noSoundCard ? 30000 : 2000);
    if (noSoundCard)
    {
        ASSERT_TRUE(alertShown) << tree;
    }
    if (alertShown)
    {
        EXPECT_LT(tree.find(found[1].str()), tree.find(store)) << tree;
        const int x = std::stoi(found[4].str()) + std::stoi(found[2].str()) / 2;
        const int y = std::stoi(found[5].str()) + std::stoi(found[3].str()) - 23;
        // Clicked again until it goes: a window just made may not take the first click.
        const auto gone = [&] {
            return runAndRead("xwininfo -id " + found[1].str() + " 2>/dev/null").find("IsViewable")
                   == std::string::npos;
        };
        bool answered = false;
        for (int attempt = 0; attempt < 15 && !answered; ++attempt)
        {
            runAndRead("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
            answered = pollUntil(gone, 2000);
        }
        EXPECT_TRUE(answered) << runAndRead("xwininfo -root -tree");
    }

    // The first row's button: 600 pixels wide, its right edge at 580, 20 high from y 30 of the row.
    const int band = 93;
    ASSERT_TRUE(pollUntil([&] { return storePixel(store, 519, band + 40) == "#0076FF"; }, 30000))
        << storePixel(store, 519, band + 40);
    const std::string geometry = runAndRead("xdotool getwindowgeometry " + store);
    std::smatch at;
    ASSERT_TRUE(std::regex_search(geometry, at, std::regex(R"(Position: (-?\d+),(-?\d+))")));
    const int left = std::stoi(at[1].str());
    const int top = std::stoi(at[2].str());
    const auto buttonImage = [&] {
        return runAndRead(tarvelion::test::windowShotCommand(store) + " 2>/dev/null | convert png:- -crop 70x16+512+"
                          + std::to_string(band + 32) + " +repage txt:- 2>/dev/null");
    };
    const std::string downloadLook = buttonImage();
    const std::string click =
        "xdotool mousemove " + std::to_string(left + 545) + " " + std::to_string(top + band + 40) + " click 1";
    runAndRead(click);
    // The progress ring (the label's blue gone from the button's left), then a label again.
    EXPECT_TRUE(pollUntil([&] { return storePixel(store, 519, band + 40) != "#0076FF"; }, 30000));
    EXPECT_TRUE(pollUntil(
        [&] { return storePixel(store, 519, band + 40) == "#0076FF" && buttonImage() != downloadLook; }, 60000));
    const std::string archiveRequests = "grep -c 'Deep%20House.zip' '" + serverLog() + "'";
    const std::string downloads = home + "/Music/Brennock/Samples/_downloads";
    EXPECT_TRUE(pollUntil([&] { return runAndRead("ls -A '" + downloads + "' 2>&1") == ""; }, 60000))
        << runAndRead("ls -A '" + downloads + "' 2>&1");
    // Installed: OPEN opens the pack, with no second request.
    runAndRead(click);
    EXPECT_EQ(runAndRead(archiveRequests), "1\n");

    // Quit during a download: the program ends within seconds and the pack is not installed.
    runAndRead("xdotool mousemove " + std::to_string(left + 545) + " " + std::to_string(top + band + 80 + 40)
               + " click 1");
    EXPECT_TRUE(pollUntil([&] { return storePixel(store, 519, band + 80 + 40) != "#0076FF"; }, 30000))
        << runAndRead("xwininfo -root -tree");
    ASSERT_TRUE(
        pollUntil([&] { return runAndRead("grep -c 'Night%20Drive.zip' '" + serverLog() + "'") == "1\n"; }, 30000));
    EXPECT_EQ(terminate(10000), 0);
    EXPECT_EQ(runAndRead("sqlite3 -batch '" + home
                         + "/Music/Brennock/tarvelion.tarveliondb' 'select productId from samplePacks' 2>&1"),
              "com.brennock.tarvelion.deephouse\n");
}
