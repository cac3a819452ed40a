/*
 * Runs several instance objects against one private runtime folder and checks who gets the lock,
 * who listens on the socket and what reaches the listener's callback. A typical test lets one
 * object become first and start listening, then sends from a second object or from a raw client
 * that bypasses the class. Received messages are collected under a mutex, because they arrive on
 * the listener's thread. Raw clients report what became of their connection by a printed word or
 * an exit status, and the message count shows whether their data got through.
 */
#include "platform/instance/SingleInstance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

/** Gives each test its own $XDG_RUNTIME_DIR, restored and removed afterwards. */
class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The value is copied into a string of its own, since the pointer from getenv may no
        // longer hold once setenv changes the variable.
        if (const char* previous = ::getenv("XDG_RUNTIME_DIR"))
            savedRuntime = previous;
        // The process id and the test's name keep test processes that run side by side out of each
        // other's folders.
        runtime = juce::File::getSpecialLocation(juce::File::tempDirectory)
                      .getChildFile("instance-" + juce::String(::getpid()) + "-"
                                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        runtime.deleteRecursively();
        ASSERT_TRUE(runtime.createDirectory());
        ::setenv("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    }
    void TearDown() override
    {
        // An unset variable and an empty one are told apart: an empty value is put back as empty,
        // a missing one is unset again.
        if (savedRuntime.has_value())
            ::setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        runtime.deleteRecursively();
    }

    juce::File runtime;
    std::optional<std::string> savedRuntime;
};

namespace
{

/** What the listener thread hands over. */
struct ReceivedArguments
{
    // Guards messages, which the listener's thread appends to while the test's thread reads.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<juce::StringArray> messages;

    // The returned function keeps a pointer to this object, so the object must outlive the
    // listener. The tests declare it before the instance that listens, which is therefore
    // destroyed first.
    std::function<void(const juce::StringArray&)> callback()
    {
        return [this](const juce::StringArray& args) {
            const std::lock_guard<std::mutex> guard(lock);
            messages.push_back(args);
            changed.notify_all();
        };
    }
    size_t count()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return messages.size();
    }
    // Gives an empty array both when nothing has come and when the last message had no texts; only
    // count() tells the two apart.
    juce::StringArray last()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return messages.empty() ? juce::StringArray() : messages.back();
    }
};

// Uses lstat, so a symbolic link is reported as a link and not as its target. A file that cannot
// be examined gives 0, which matches no file type and none of the modes expected here.
mode_t instanceFileMode(const juce::File& file)
{
    struct stat info
    {
    };
    return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_mode : 0;
}

/** The system's interpreter when there is one: a version manager's shim takes seconds to start. */
juce::String instancePython() { return juce::File("/usr/bin/python3").existsAsFile() ? "/usr/bin/python3" : "python3"; }

/** Runs a python3 client against the socket and returns what it prints. */
juce::String runInstanceClient(const juce::File& socket, const char* script)
{
    juce::ChildProcess python;
    if (!python.start(juce::StringArray { instancePython(), "-c", script, socket.getFullPathName() }))
        return "not started";
    // Reads until the script closes its output, and only then waits for its exit; waiting first
    // could stall on a script blocked by a full pipe.
    const auto output = python.readAllProcessOutput().trim();
    python.waitForProcessToFinish(30000);
    return output;
}

// Sends a declared length of 1 MiB and that many bytes: the listener must close the connection
// instead of reading on or answering.
constexpr const char* oversizedClient = R"(
import socket, struct, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.settimeout(20)
try:
    s.sendall(struct.pack('<I', 1 << 20) + b'\0' * (1 << 20))
    print('ack' if s.recv(1) else 'closed')
except (BrokenPipeError, ConnectionResetError):
    print('cut')
)";

// Well framed, but the count promises three texts and only one follows.
// One argument whose bytes are an overlong encoding of "P", which the framework's own check passes.
constexpr const char* overlongClient = R"(
import socket, struct, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.settimeout(20)
arg = b'\xc1\x90&&&bc'
body = struct.pack('<I', 1) + struct.pack('<I', len(arg)) + arg
try:
    s.sendall(struct.pack('<I', len(body)) + body)
    print('ack' if s.recv(1) else 'closed')
except (BrokenPipeError, ConnectionResetError):
    print('cut')
)";

// The frame's length is right: 4 bytes of count, 4 of text length and 1 of text make 9. The body
// ends after the first text, so only parsing the texts can show that two of the promised three are
// absent.
constexpr const char* malformedClient = R"(
import socket, struct, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.settimeout(20)
body = struct.pack('<I', 3) + struct.pack('<I', 1) + b'x'
try:
    s.sendall(struct.pack('<I', len(body)) + body)
    print('ack' if s.recv(1) else 'closed')
except (BrokenPipeError, ConnectionResetError):
    print('cut')
)";

// A count above the cap of 256 texts, each text empty.
constexpr const char* tooManyClient = R"(
import socket, struct, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.settimeout(20)
body = struct.pack('<I', 300) + struct.pack('<I', 0) * 300
try:
    s.sendall(struct.pack('<I', len(body)) + body)
    print('ack' if s.recv(1) else 'closed')
except (BrokenPipeError, ConnectionResetError):
    print('cut')
)";
} // namespace

TEST_F(SingleInstanceTest, TheSecondStartHandsItsArgumentsToTheFirst)
{
    ReceivedArguments received;
    auto first = std::make_unique<platform::SingleInstance>("tarvelion");
    ASSERT_TRUE(first->tryBecomeFirst());
    EXPECT_TRUE(first->tryBecomeFirst()) << "still first";
    first->startListening(received.callback());
    ASSERT_TRUE(first->isListening());

    EXPECT_EQ(first->getFolder(), runtime.getChildFile("tarvelion"));
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky,
    // so none of those may be set either.
    EXPECT_EQ(instanceFileMode(first->getFolder()) & 07777, 0700u);
    const auto socket = first->getSocketFile();
    EXPECT_TRUE(S_ISSOCK(instanceFileMode(socket)));
    EXPECT_EQ(instanceFileMode(socket) & 07777, 0600u);

    platform::SingleInstance second("tarvelion");
    // Both objects live in one process, so the lock must also exclude a second holder there; a
    // lock owned by the process as a whole would let this one through.
    EXPECT_FALSE(second.tryBecomeFirst());
    juce::StringArray args { "/usr/bin/tarvelion", "/home/user/x.zvxl" };
    // Six characters in nine UTF-8 bytes: a length counted in characters instead of bytes would
    // cut the text short.
    args.add(juce::String(juce::CharPointer_UTF8("caf\xc3\xa9 \xe2\x99\xab")));
    // An empty text at the end has to arrive as a text of its own, or the comparison below fails
    // on the number of arguments.
    args.add({});
    ASSERT_TRUE(second.sendArguments(args, 10000));
    // Read without waiting: sendArguments returns true only after the acknowledgement, and by then
    // the callback has already stored the message.
    ASSERT_EQ(received.count(), 1u) << "the acknowledgement follows the hand-over";
    EXPECT_EQ(received.last(), args);
    ASSERT_TRUE(second.sendArguments({}, 10000));
    EXPECT_EQ(received.count(), 2u);
    EXPECT_TRUE(received.last().isEmpty());

    juce::StringArray tooMany;
    // The loop includes the limit itself, which gives one text more than allowed: 257 for a cap of
    // 256.
    for (int i = 0; i <= platform::SingleInstance::maxArguments; ++i)
        tooMany.add("a");
    EXPECT_FALSE(second.sendArguments(tooMany, 1000)) << "refused before sending";
    EXPECT_FALSE(second.sendArguments({ juce::String::repeatedString("x", 70000) }, 1000));
    EXPECT_EQ(received.count(), 2u);

    first.reset();
    EXPECT_FALSE(socket.exists()) << "the first start removes its socket";
    EXPECT_FALSE(second.sendArguments({ "late" }, 100)) << "nobody listens";
    // An earlier refusal is not final: the same object may try again and take over once the holder
    // is gone.
    EXPECT_TRUE(second.tryBecomeFirst()) << "the lock went with the first start";
}

TEST_F(SingleInstanceTest, HostileMessagesAreCutOffAndTheListenerRunsOn)
{
    ReceivedArguments received;
    platform::SingleInstance first("tarvelion");
    ASSERT_TRUE(first.tryBecomeFirst());
    first.startListening(received.callback());
    ASSERT_TRUE(first.isListening());

    // Two outcomes are accepted because the listener may close while the client is still sending,
    // which breaks the send, or the client may get as far as reading the end of the stream. Only
    // an answer byte, printed as "ack", would be wrong.
    const auto oversized = runInstanceClient(first.getSocketFile(), oversizedClient);
    EXPECT_TRUE(oversized == "cut" || oversized == "closed") << oversized;
    EXPECT_EQ(runInstanceClient(first.getSocketFile(), malformedClient), "closed");
    EXPECT_EQ(runInstanceClient(first.getSocketFile(), overlongClient), "closed");
    const auto tooMany = runInstanceClient(first.getSocketFile(), tooManyClient);
    EXPECT_TRUE(tooMany == "cut" || tooMany == "closed") << tooMany;
    EXPECT_EQ(received.count(), 0u);

    // A peer that connects and stays silent holds the listener only until its time runs out.
    juce::ChildProcess silent;
    // The client sleeps for 30 seconds while the sender below waits at most 20, so the sender can
    // succeed only if the listener drops the silent peer by itself, not because that peer exited.
    ASSERT_TRUE(silent.start(juce::StringArray {
        instancePython(), "-c",
        "import socket, sys, time\ns = socket.socket(socket.AF_UNIX)\ns.connect(sys.argv[1])\nprint('connected', "
        "flush=True)\ntime.sleep(30)",
        first.getSocketFile().getFullPathName() }));
    // Ends the sleeping client on each way out of the test, a failed ASSERT included. Declared
    // after the process it refers to, it is destroyed before it.
    struct KillOnExit
    {
        juce::ChildProcess& process;
        ~KillOnExit() { process.kill(); }
    } killSilent { silent };
    char line[16] = {};
    // One read may bring only part of the word, so reading goes on until all 9 characters of
    // "connected" are in. The buffer has 16 zeroed bytes, so the text stays terminated. Waiting
    // here also makes sure that the silent peer has connected before the second start sends.
    for (int got = 0; got < 9;)
    {
        const int n = silent.readProcessOutput(line + got, 9 - got);
        if (n <= 0)
            break;
        got += n;
    }
    EXPECT_STREQ(line, "connected");

    platform::SingleInstance second("tarvelion");
    ASSERT_TRUE(second.sendArguments({ "/usr/bin/tarvelion", "after" }, 20000));
    ASSERT_EQ(received.count(), 1u);
    EXPECT_EQ(received.last(), juce::StringArray({ "/usr/bin/tarvelion", "after" }));
}

TEST_F(SingleInstanceTest, AStaleSocketIsReplacedOnlyByTheLockHolder)
{
    // A first start that ended without cleaning up: its socket file and lock file remain.
    const auto folder = runtime.getChildFile("tarvelion");
    // Made with wider permissions than the class wants, so that the check for 0700 below has
    // something to prove.
    ASSERT_EQ(::mkdir(folder.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_TRUE(folder.getChildFile("lock").create());
    const auto socketFile = folder.getChildFile("socket");
    {
        // Binding creates the socket file, and closing the descriptor does not remove it. With no
        // listener behind it, a later connect is refused, as after a crash.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than the array holds; the zeroed last byte ends the path.
        std::strncpy(address.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    ASSERT_TRUE(S_ISSOCK(instanceFileMode(socketFile)));

    platform::SingleInstance waiting("tarvelion");
    EXPECT_FALSE(waiting.sendArguments({ "early" }, 100)) << "a stale socket answers nobody";

    ReceivedArguments received;
    platform::SingleInstance first("tarvelion");
    // Checked before tryBecomeFirst, so the mode is already tightened by then, without the lock
    // being held.
    EXPECT_EQ(instanceFileMode(folder) & 07777, 0700u) << "an existing folder of ours is made private";
    // The lock file left behind does not count as a held lock: what matters is who holds it, not
    // whether the file exists.
    ASSERT_TRUE(first.tryBecomeFirst());
    first.startListening(received.callback());
    ASSERT_TRUE(first.isListening());
    EXPECT_EQ(instanceFileMode(socketFile) & 07777, 0600u);

    // A start that does not hold the lock leaves the live socket alone.
    platform::SingleInstance other("tarvelion");
    EXPECT_FALSE(other.tryBecomeFirst());
    // Asked to listen without the lock, the object must do nothing: replacing the socket here
    // would cut the real first start off from later ones.
    other.startListening(received.callback());
    EXPECT_FALSE(other.isListening());

    // The object whose send failed on the stale socket now reaches the new listener, so a failed
    // send leaves it usable.
    ASSERT_TRUE(waiting.sendArguments({ "now" }, 10000));
    EXPECT_EQ(received.last(), juce::StringArray({ "now" }));
}

TEST_F(SingleInstanceTest, AFolderOfAnotherKindIsNotUsed)
{
    const auto target = runtime.getChildFile("elsewhere");
    ASSERT_TRUE(target.createDirectory());
    // The expected folder name is a link to a real directory, so code that followed links would
    // find a usable folder and put its files there.
    ASSERT_EQ(::symlink(target.getFullPathName().toRawUTF8(),
                        runtime.getChildFile("tarvelion").getFullPathName().toRawUTF8()),
              0);
    platform::SingleInstance linked("tarvelion");
    EXPECT_EQ(linked.getFolder(), juce::File());
    // With no folder there is nothing to lock, and the start is let through as first instead of
    // being blocked; it just cannot receive arguments from others.
    EXPECT_TRUE(linked.tryBecomeFirst()) << "runs alone";
    linked.startListening([](const juce::StringArray&) {});
    EXPECT_FALSE(linked.isListening());
    EXPECT_FALSE(target.getChildFile("socket").exists());
    EXPECT_FALSE(target.getChildFile("lock").exists());
}

TEST_F(SingleInstanceTest, AnotherUsersConnectionIsRefused)
{
    // Only root may switch to another user id, which the child process below has to do.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    // Looked up before the fork, as is the address below, because getpwnam may take locks that
    // another thread holds at the moment of forking.
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);

    ReceivedArguments received;
    platform::SingleInstance first("tarvelion");
    ASSERT_TRUE(first.tryBecomeFirst());
    first.startListening(received.callback());
    ASSERT_TRUE(first.isListening());
    // Open the way in, so that only the peer check stands between the other user and the listener.
    ASSERT_EQ(::chmod(first.getFolder().getFullPathName().toRawUTF8(), 0755), 0);
    // Connecting to a Unix socket needs write permission on its file and search permission on the
    // folder, hence both changes.
    ASSERT_EQ(::chmod(first.getSocketFile().getFullPathName().toRawUTF8(), 0666), 0);

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, first.getSocketFile().getFullPathName().toRawUTF8(), sizeof(address.sun_path) - 1);
    // A valid message of one text "x".
    const unsigned char message[] = { 9, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'x' };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The group is changed before the user, since after giving up root the process could no longer
    // change its group.
    if (child == 0)
    {
        // Only system calls here: the parent has threads.
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(3);
        // MSG_NOSIGNAL turns a connection already closed by the listener into an error return; a
        // SIGPIPE would kill the child and fail the WIFEXITED check. The 13 bytes are a length of
        // 9 followed by the count, the text's length and "x".
        [[maybe_unused]] const auto sent = ::send(fd, message, sizeof(message), MSG_NOSIGNAL);
        // Only a received byte counts as an answer. End of stream (0) and a reset (-1) both mean
        // refusal and give exit status 0.
        char reply = 0;
        ::_exit(::recv(fd, &reply, 1, 0) == 1 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 2: no switch of user, 3: no connection";
    // The closed connection alone would not show that the message was dropped, so the callback's
    // count is checked as well.
    EXPECT_EQ(received.count(), 0u);

    platform::SingleInstance second("tarvelion");
    EXPECT_TRUE(second.sendArguments({ "own" }, 10000)) << "the own user is still served";
}
