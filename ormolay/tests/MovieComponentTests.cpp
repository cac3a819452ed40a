#include "media/movie/MoviePlayer.h"
#include "ormolay/components/MovieComponent.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace ormolay
{
namespace
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;

const juce::String readyText = "AVPlayerStatusReadyToPlay";
const juce::String failedText = "AVPlayerStatusFailed";

/** Runs a command without a shell; its standard output, or nothing when it failed. */
juce::MemoryBlock runTool(const juce::StringArray& args)
{
    juce::ChildProcess process;
    juce::MemoryBlock out;
    if (!process.start(args))
        return out;
    juce::MemoryOutputStream stream(out, false);
    char buffer[65536];
    for (;;)
    {
        const int got = process.readProcessOutput(buffer, sizeof(buffer));
        if (got <= 0)
            break;
        stream.write(buffer, (size_t) got);
    }
    stream.flush();
    process.waitForProcessToFinish(60000);
    return process.getExitCode() == 0 ? out : juce::MemoryBlock();
}

/** The suite's clips, made once: two seconds of 1920 × 1080 test picture at 25 fps with a 440 Hz
    tone, a copy with its index in front (for a server without ranges), half a copy, and the frame
    at 1 s scaled to 400 × 225 as BGRA bytes. */
struct Clips
{
    Clips()
    {
        const auto ffmpeg = [](const juce::StringArray& args) {
            juce::StringArray command { "ffmpeg", "-nostdin", "-loglevel", "error", "-y" };
            command.addArray(args);
            return runTool(command);
        };
        ffmpeg({ "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25:duration=2", "-f", "lavfi", "-i",
                 "sine=f=440:duration=2", "-shortest", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                 "-c:a", "aac", movie.getFullPathName() });
        ffmpeg(
            { "-i", movie.getFullPathName(), "-c", "copy", "-movflags", "+faststart", streamable.getFullPathName() });
        juce::MemoryBlock bytes;
        movie.loadFileAsData(bytes);
        truncated.replaceWithData(bytes.getData(), bytes.getSize() / 2);
        frameAtOne = ffmpeg({ "-ss", "1", "-i", movie.getFullPathName(), "-frames:v", "1", "-vf", "scale=400:225", "-f",
                              "rawvideo", "-pix_fmt", "bgra", "-" });
        const auto probed = runTool({ "ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                      "default=noprint_wrappers=1:nokey=1", movie.getFullPathName() });
        probedDuration = probed.toString().trim().getDoubleValue();
    }

    bool ok() const
    {
        return movie.existsAsFile() && streamable.existsAsFile() && frameAtOne.getSize() == 400 * 225 * 4
               && probedDuration > 0;
    }

    test::TemporaryFolder folder;
    juce::File movie = folder.getChildFile("movie.mp4");
    juce::File streamable = folder.getChildFile("streamable.mp4");
    juce::File truncated = folder.getChildFile("truncated.mp4");
    juce::MemoryBlock frameAtOne;
    double probedDuration = 0;
};

struct Difference
{
    double mean = 1.0e9; // per channel
    int far = 400 * 225; // pixels whose channels differ by more than 60 in all
};

/** How far 400 × 225 BGRA pixels are from the clip's frame at 1 s (the alpha bytes ignored). */
Difference differenceFromFrameAtOne(const juce::MemoryBlock& pixels);

/** The suite's clips, while its tests run. */
std::unique_ptr<Clips> clips;

/** A movie component that keeps the status texts it is told. */
struct WatchedMovie : MovieComponent
{
    void movieStatusChanged(const juce::String& status) override
    {
        statuses.add(status);
        MovieComponent::movieStatusChanged(status);
    }
    juce::StringArray statuses;
};

/** What a movie's listeners hear, counting what came off the message thread. */
struct Heard : MovieComponent::Listener
{
    void moviePositionChanged(MovieComponent*, double seconds) override
    {
        note();
        positions.push_back(seconds);
    }
    void moviePlayStateChanged(MovieComponent*, int state) override
    {
        note();
        states.push_back(state);
    }
    void note()
    {
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offMessageThread;
    }
    void clear()
    {
        positions.clear();
        states.clear();
    }
    std::vector<double> positions;
    std::vector<int> states;
    int offMessageThread = 0;
};

Difference differenceFromFrameAtOne(const juce::MemoryBlock& pixels)
{
    Difference result;
    if (pixels.getSize() != clips->frameAtOne.getSize())
        return result;
    const auto* reference = static_cast<const juce::uint8*>(clips->frameAtOne.getData());
    const auto* shown = static_cast<const juce::uint8*>(pixels.getData());
    double total = 0;
    result.far = 0;
    for (size_t pixel = 0; pixel < pixels.getSize() / 4; ++pixel)
    {
        int difference = 0;
        for (size_t channel = 0; channel < 3; ++channel)
            difference += std::abs(shown[pixel * 4 + channel] - reference[pixel * 4 + channel]);
        total += difference;
        if (difference > 60)
            ++result.far;
    }
    result.mean = total / (double) (pixels.getSize() / 4 * 3);
    return result;
}

/** A loopback HTTP server, a python3 program that prints "port N" (its port, which the system
    chose) on its first line; killed with the object. */
class LoopbackServer
{
public:
    explicit LoopbackServer(const juce::StringArray& command)
    {
        if (!process.start(command))
            return;
        juce::String line;
        char c = 0;
        while (!line.endsWithChar('\n'))
        {
            if (process.readProcessOutput(&c, 1) != 1)
                return;
            line += juce::String::charToString(c);
        }
        port = line.fromFirstOccurrenceOf("port ", false, false).getIntValue();
    }
    ~LoopbackServer()
    {
        process.kill();
        process.waitForProcessToFinish(5000);
    }
    int getPort() const { return port; }
    juce::URL url(const juce::String& path) const
    {
        return juce::URL("http://127.0.0.1:" + juce::String(port) + "/" + path);
    }

    /** python3's own http.server for a folder ("Serving HTTP on 127.0.0.1 port N ..."). */
    static juce::StringArray folderServer(const juce::File& folder)
    {
        return { "python3", "-u",        "-m",          "http.server",           "0",
                 "--bind",  "127.0.0.1", "--directory", folder.getFullPathName() };
    }
    /** A server that answers every request with the file's length but sends only its first bytes,
        then keeps the connection open without sending more. */
    static juce::StringArray stallingServer(const juce::File& file, juce::int64 bytes)
    {
        static const char* script = R"PY(
import http.server, sys, time
data = open(sys.argv[1], "rb").read()
limit = int(sys.argv[2])
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "video/mp4")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data[:limit])
        self.wfile.flush()
        time.sleep(3600)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("port %d" % server.server_address[1], flush=True)
server.serve_forever()
)PY";
        return { "python3", "-u", "-c", script, file.getFullPathName(), juce::String(bytes) };
    }

private:
    juce::ChildProcess process;
    int port = 0;
};

/** A movie of 400 × 400 at (0, 0) in a host of that size, and the window the host goes into. */
class MovieComponentTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { clips = std::make_unique<Clips>(); }
    static void TearDownTestSuite() { clips.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(clips->ok());
        host.setSize(400, 400);
        host.addAndMakeVisible(movie);
        movie.setBounds(0, 0, 400, 400);
        movie.addListener(&heard);
    }
    void TearDown() override
    {
        movie.removeListener(&heard);
        EXPECT_EQ(heard.offMessageThread, 0);
    }

    void showWindow()
    {
        window = std::make_unique<tarvelion::test::DesktopWindow>(host, 0, 0, 400, 400);
        movie.setBounds(0, 0, 400, 400); // the window lays out only the host
    }
    bool openReady(const juce::File& file)
    {
        if (window == nullptr)
            showWindow();
        return movie.loadMovie(file.getFullPathName(), 0)
               && pumpUntil([this] { return movie.statuses.contains(readyText); }, 30000);
    }
    bool waitForState(int state, int timeoutMs = 30000)
    {
        return pumpUntil([&] { return !heard.states.empty() && heard.states.back() == state; }, timeoutMs);
    }
    double maxPosition() const
    {
        double most = 0;
        for (auto p : heard.positions)
            most = juce::jmax(most, p);
        return most;
    }

    juce::Component host;
    WatchedMovie movie;
    Heard heard;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
};

TEST_F(MovieComponentTest, ALoadWaitsForAWindowThenOpensFitsToTheVideoAndPaintsTheFrameDue)
{
    const auto empty = movie.createComponentSnapshot(movie.getLocalBounds());
    EXPECT_EQ(empty.getPixelAt(200, 200), juce::Colour(0xFF32CD32));

    EXPECT_FALSE(movie.loadMovie(clips->movie.getFullPathName(), 2));
    EXPECT_TRUE(movie.isOpen());
    EXPECT_EQ(movie.getPlayer(), nullptr);
    EXPECT_EQ(movie.getControlsStyle(), 2);
    pump(100);
    EXPECT_TRUE(movie.statuses.isEmpty());

    showWindow();
    ASSERT_NE(movie.getPlayer(), nullptr);
    EXPECT_EQ(movie.getMoviePath(), clips->movie.getFullPathName());
    ASSERT_TRUE(pumpUntil([this] { return !movie.statuses.isEmpty(); }, 30000));
    EXPECT_EQ(movie.statuses, juce::StringArray(readyText));
    EXPECT_EQ(heard.positions, std::vector<double> { 0.0 });
    EXPECT_TRUE(heard.states.empty());
    EXPECT_EQ(movie.getVideoSize(), juce::Point<int>(1920, 1080));
    EXPECT_EQ(movie.getBounds(), juce::Rectangle<int>(0, 87, 400, 225));
    EXPECT_NEAR(movie.getDuration(), clips->probedDuration, 1.0 / 25);

    movie.setPosition(1.0);
    auto* player = movie.getPlayer();
    ASSERT_TRUE(pumpUntil([&] { return player->getCurrentFrameTime().seconds() == 1.0; }, 30000));
    const auto painted = movie.createComponentSnapshot(movie.getLocalBounds());
    ASSERT_EQ(painted.getBounds(), juce::Rectangle<int>(400, 225));
    juce::MemoryBlock paintedBytes(400 * 225 * 4);
    auto* bytes = static_cast<juce::uint8*>(paintedBytes.getData());
    for (int y = 0; y < 225; ++y)
        for (int x = 0; x < 400; ++x)
        {
            const auto colour = painted.getPixelAt(x, y);
            auto* bgra = bytes + (y * 400 + x) * 4;
            bgra[0] = colour.getBlue();
            bgra[1] = colour.getGreen();
            bgra[2] = colour.getRed();
        }
    const auto paintedDifference = differenceFromFrameAtOne(paintedBytes);
    // The two scalers differ at sharp edges only.
    EXPECT_LT(paintedDifference.mean, 3.0);
    EXPECT_LT(paintedDifference.far, 400 * 225 / 100);

    // And the X server shows it so.
    ASSERT_TRUE(window->waitUntilMapped());
    const auto area = movie.getScreenBounds();
    const auto crop = juce::String(area.getWidth()) + "x" + juce::String(area.getHeight()) + "+"
                      + juce::String(area.getX()) + "+" + juce::String(area.getY());
    Difference shown;
    EXPECT_TRUE(pumpUntil(
        [&] {
            shown = differenceFromFrameAtOne(
                runTool({ "import", "-window", "root", "-crop", crop, "-depth", "8", "bgra:-" }));
            return shown.mean < 3.0 && shown.far < 400 * 225 / 100;
        },
        30000))
        << shown.mean << " " << shown.far;
    if (const char* folder = std::getenv("TARVELION_SCREENSHOTS"))
        tarvelion::test::runAndRead(std::string("import -window root ") + folder + "/movie.png");
}

TEST_F(MovieComponentTest, TheEndStopsAtTheStartWithoutLoopingAndRestartsWithLoopingWithoutAStateChange)
{
    ASSERT_TRUE(openReady(clips->movie));
    movie.play();
    ASSERT_TRUE(waitForState(0));
    EXPECT_GE(maxPosition(), 1.8);
    EXPECT_EQ(heard.states.front(), 1);
    EXPECT_EQ(std::count(heard.states.begin(), heard.states.end(), 0), 1);
    EXPECT_FALSE(movie.isPlaying());
    EXPECT_EQ(movie.getPosition(), 0.0);
    pump(100);
    EXPECT_EQ(movie.getPosition(), 0.0);

    heard.clear();
    movie.setLooping(true);
    movie.play();
    // Past the end and round again.
    bool passedEnd = false;
    ASSERT_TRUE(pumpUntil(
        [&] {
            passedEnd = passedEnd || maxPosition() >= 1.8;
            return passedEnd && !heard.positions.empty() && heard.positions.back() < 0.5
                   && heard.positions.back() > 0.05;
        },
        30000));
    EXPECT_TRUE(movie.isPlaying());
    EXPECT_EQ(std::count(heard.states.begin(), heard.states.end(), 1), (long) heard.states.size());
    movie.stop();
    EXPECT_EQ(heard.states.back(), 0);
}

TEST_F(MovieComponentTest, StopOnAPausedMovieStillGoesToTheStartAndSeeksUseTheHundredThousandthScale)
{
    // Without a movie nothing happens and everything answers 0.
    movie.play();
    movie.stop();
    movie.setPosition(1.0);
    movie.setVolume(0.5f);
    EXPECT_EQ(movie.getPosition(), 0.0);
    EXPECT_EQ(movie.getDuration(), 0.0);
    EXPECT_EQ(movie.getVolume(), 0.0f);
    EXPECT_FALSE(movie.isPlaying());
    EXPECT_TRUE(heard.states.empty());

    ASSERT_TRUE(openReady(clips->movie));
    movie.setPosition(1.5);
    EXPECT_EQ(movie.getPlayer()->getCurrentTime(), (media::MovieTime { 150000, 100000 }));
    EXPECT_EQ(movie.getPosition(), 1.5);
    movie.setPosition(0.123456789); // truncated to whole units
    EXPECT_EQ(movie.getPlayer()->getCurrentTime().value, 12345);

    movie.setPosition(1.5);
    ASSERT_FALSE(movie.isPlaying());
    movie.stop();
    EXPECT_EQ(heard.states, std::vector<int> { 0 });
    EXPECT_EQ(movie.getPosition(), 0.0);

    movie.setVolume(0.5f);
    EXPECT_EQ(movie.getVolume(), 0.5f);
    EXPECT_EQ(movie.getPlayer()->getVolume(), 0.5f);
}

TEST_F(MovieComponentTest, ATruncatedCopyReportsTheFailedStatusAndStateZeroAndKeepsItsBounds)
{
    showWindow();
    ASSERT_TRUE(movie.loadMovie(clips->truncated.getFullPathName(), 0));
    ASSERT_TRUE(waitForState(0));
    EXPECT_EQ(movie.statuses, juce::StringArray(failedText));
    EXPECT_EQ(heard.states, std::vector<int> { 0 });
    EXPECT_TRUE(heard.positions.empty());
    EXPECT_EQ(movie.getBounds(), juce::Rectangle<int>(0, 0, 400, 400));
    EXPECT_EQ(movie.getDuration(), 0.0);
    EXPECT_EQ(movie.getVideoSize(), juce::Point<int>());
}

TEST_F(MovieComponentTest, TheClipServedOverLoopbackHttpPlaysByUrl)
{
    LoopbackServer server(LoopbackServer::folderServer(clips->folder.get()));
    ASSERT_GT(server.getPort(), 0);
    showWindow();
    ASSERT_TRUE(movie.loadMovieURL(server.url("streamable.mp4"), 0));
    ASSERT_TRUE(pumpUntil([this] { return !movie.statuses.isEmpty(); }, 30000));
    ASSERT_EQ(movie.statuses, juce::StringArray(readyText));
    EXPECT_EQ(movie.getBounds(), juce::Rectangle<int>(0, 87, 400, 225));
    movie.play();
    ASSERT_TRUE(waitForState(0));
    EXPECT_GE(maxPosition(), 1.8);
    EXPECT_GT(movie.getPlayer()->getDecodeCost().frames, 25);
}

TEST_F(MovieComponentTest, AMovieWhoseDataStopsComingReportsAStallAndHoldsItsPosition)
{
    LoopbackServer server(LoopbackServer::stallingServer(clips->streamable, clips->streamable.getSize() / 2));
    ASSERT_GT(server.getPort(), 0);
    showWindow();
    ASSERT_TRUE(movie.loadMovieURL(server.url("movie.mp4"), 0));
    ASSERT_TRUE(pumpUntil([this] { return movie.statuses.contains(readyText); }, 30000));
    movie.play();
    // A busy machine may stall the movie for a moment before its data ends: wait for a stall that
    // lasts, the position and the listeners at rest.
    double held = -1;
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (heard.states.empty() || heard.states.back() != 2)
                return false;
            held = movie.getPosition();
            const auto told = heard.positions.size();
            pump(300);
            return heard.states.back() == 2 && movie.getPosition() == held && heard.positions.size() == told;
        },
        60000))
        << ::testing::PrintToString(heard.states);
    EXPECT_TRUE(movie.isPlaying());
    EXPECT_GT(held, 0.0);
    EXPECT_LT(held, 1.9);
    // Closed while its thread waits for data: the wait ends with it.
    movie.closeMovie();
    EXPECT_EQ(heard.states.back(), 0);
}

TEST_F(MovieComponentTest, ClosingForgetsTheMovieAndNoNoticeOfTheOldPlayerReachesTheNextOne)
{
    ASSERT_TRUE(openReady(clips->movie));
    movie.play();
    ASSERT_TRUE(pumpUntil([this] { return maxPosition() > 0.2; }));
    movie.closeMovie();
    EXPECT_EQ(heard.states.back(), 0);
    EXPECT_FALSE(movie.isOpen());
    EXPECT_TRUE(movie.getMoviePath().isEmpty());
    EXPECT_EQ(movie.createComponentSnapshot(movie.getLocalBounds()).getPixelAt(10, 10), juce::Colour(0xFF32CD32));

    heard.clear();
    movie.statuses.clear();
    ASSERT_TRUE(movie.loadMovie(clips->truncated.getFullPathName(), 0));
    ASSERT_TRUE(waitForState(0));
    pump(300);
    EXPECT_EQ(movie.statuses, juce::StringArray(failedText));
    EXPECT_EQ(heard.states, std::vector<int> { 0 });
    EXPECT_TRUE(heard.positions.empty());
}

TEST(MovieComponent, AListenerMayDeleteTheMovieWhileItIsTold)
{
    struct Deleter : MovieComponent::Listener
    {
        void moviePositionChanged(MovieComponent*, double) override {}
        void moviePlayStateChanged(MovieComponent* movie, int) override
        {
            ++calls;
            if (owned != nullptr)
            {
                movie->removeListener(this);
                owned.reset();
            }
        }
        std::unique_ptr<MovieComponent> owned;
        int calls = 0;
    };
    Deleter first, second;
    juce::Component host;
    host.setSize(200, 200);
    second.owned = std::make_unique<MovieComponent>();
    auto* movie = second.owned.get();
    host.addAndMakeVisible(movie);
    tarvelion::test::DesktopWindow window(host, 0, 0, 200, 200);
    movie->addListener(&first);
    movie->addListener(&second); // told first, deletes the movie
    movie->loadMovie("/nonexistent/movie.mp4", 0);
    ASSERT_TRUE(pumpUntil([&] { return second.owned == nullptr; }, 30000));
    pump(50);
    EXPECT_EQ(second.calls, 1);
    // Told once, by the closing movie; the walk that deleted it went no further.
    EXPECT_EQ(first.calls, 1);
}
} // namespace
} // namespace ormolay
