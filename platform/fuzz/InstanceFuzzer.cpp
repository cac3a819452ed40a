// libFuzzer target of the single-instance socket (instance-command-line): the first start's
// listener, made once per process in a runtime folder of its own, is sent the input as the bytes
// of one connection, as a later start (or anything else of the same user) may send them. Any
// input must be taken as a command line or dropped with its connection closed, without a crash, a
// sanitizer report, a leak or a stall; the listener must stay up for the next connection.

#include "foundation/core/fuzz/DocumentFuzzing.h"
#include "platform/instance/SingleInstance.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using core::fuzzing::Target;

struct Listener
{
    Listener()
    {
        const char* scratch = std::getenv("TARVELION_FUZZ_SCRATCH");
        runtime = juce::File(scratch != nullptr ? juce::String(scratch) : juce::String("/tmp"))
                      .getNonexistentChildFile("tarvelion-instance-fuzz-" + juce::String(::getpid()), "", false);
        runtime.createDirectory();
        ::setenv("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
        instance = new platform::SingleInstance("tarvelion-fuzz");
        if (!instance->tryBecomeFirst())
            std::abort();
        instance->startListening([this](const juce::StringArray& args) {
            received += 1;
            // What the program does with the texts it is handed: paths and addresses.
            for (const auto& arg : args)
            {
                (void) juce::File::isAbsolutePath(arg);
                (void) arg.fromLastOccurrenceOf("/", false, false).toLowerCase();
                (void) arg.substring(arg.length() / 2).trim();
                (void) arg.replace("%20", " ").startsWithIgnoreCase("tarvelion://");
                (void) juce::URL(arg).getParameterNames();
            }
        });
        if (!instance->isListening())
            std::abort();
        static std::string path;
        path = runtime.getFullPathName().toStdString();
        std::atexit([] { juce::File(juce::String(path)).deleteRecursively(false); });
    }
    static Listener& get()
    {
        static auto* listener = new Listener();
        return *listener;
    }

    juce::File runtime;
    platform::SingleInstance* instance = nullptr; // stays to the end, listening
    std::atomic<int> received { 0 };
};

void sendConnection(const uint8_t* data, size_t size)
{
    auto& listener = Listener::get();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = listener.instance->getSocketFile().getFullPathName().toStdString();
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        std::abort(); // the listener has gone
    for (size_t sent = 0; sent < size;)
    {
        const auto n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break; // the listener closed the connection early
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    // Until the listener closes the connection (after its acknowledgement, or at once).
    char reply[16];
    for (;;)
    {
        pollfd wait { fd, POLLIN, 0 };
        // Past the listener's own deadline for a connection (2 s) it is a stall; an input slower
        // than the fuzzer's time-out is a finding before that.
        const int ready = ::poll(&wait, 1, 3000);
        if (ready < 0 && errno == EINTR)
            continue; // libFuzzer's alarm, once a second
        if (ready <= 0)
            std::abort();
        if (::recv(fd, reply, sizeof(reply), 0) <= 0)
            break;
    }
    ::close(fd);
}

/** Messages as a later start sends them (a length, then the texts), and broken ones. */
void writeInstanceSeeds(const juce::File& seeds)
{
    auto message = [](const std::vector<std::string>& args) {
        std::string body;
        auto word = [](std::string& out, uint32_t n) {
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
        };
        word(body, static_cast<uint32_t>(args.size()));
        for (const auto& arg : args)
        {
            word(body, static_cast<uint32_t>(arg.size()));
            body += arg;
        }
        std::string framed;
        word(framed, static_cast<uint32_t>(body.size()));
        return framed + body;
    };
    auto write = [&](const char* name, const std::string& bytes) {
        core::fuzzing::writeSeed(seeds, name, bytes.data(), bytes.size());
    };
    write("open", message({ "/usr/bin/tarvelion", "/home/ann/Music/Beats.zvxl" }));
    write("redirect", message({ "tarvelion", "tarvelion://auth/soundcloud?code=abc&state=x" }));
    write("empty", message({}));
    write("many", message(std::vector<std::string>(300, "x")));
    write("short", message({ "tarvelion", "--flag" }).substr(0, 9));
}

std::vector<Target> instanceTargets()
{
    return { { "instance-command-line", Target::Format::bytes, sendConnection, writeInstanceSeeds,
               [] { Listener::get(); } } };
}
} // namespace

TARVELION_FUZZ_TARGETS(instanceTargets)
