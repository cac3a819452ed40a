#pragma once

#include <juce_core/juce_core.h>
#include <v8.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ormolay
{
class V8DebugSession;

/** The skin scripts' remote debugger: V8's inspector protocol (JSON messages, one per line) over one
    TCP connection on 127.0.0.1. One client at a time, and only one run by this program's own user;
    a client leaving ends its session and the next may attach. A socket thread of its own accepts
    and reads; everything that touches the isolate happens on the script thread, the one thread that
    uses the isolate: the owner calls enable, disable, detach, contextCreated, contextDestroyed and
    processMessages there only. */
class ScriptDebugger
{
public:
    static constexpr int defaultPort = 9222;

    /** wake: called from any thread when client messages wait; the owner then has processMessages()
        called on the script thread. */
    explicit ScriptDebugger(std::function<void()> wake);
    /** Closes the port and the client. Any thread but the socket thread; detach() must have run on
        the script thread first when the isolate is gone or the destructor runs elsewhere. */
    ~ScriptDebugger();

    /** Opens 127.0.0.1:port (0 takes a free port) and attaches to the isolate; contexts made before
        are announced with contextCreated. False, with an error line in the developer console, when
        the port cannot be opened. Enabling again while open only logs the opened text again. */
    bool enable(v8::Isolate* isolate, int port = defaultPort);
    /** Closes the port and the client, ends the session and logs the closed text. The inspector
        stays attached, so the scripts compiled meanwhile are known when the debugger opens again. */
    void disable();
    /** Before the isolate is disposed: ends the session (its client is let go) and leaves the
        isolate; the port stays open for the next isolate's contexts. */
    void detach();

    /** Announces a context (an empty name stands for the program's name and version). Its scripts
        are debuggable only when it was announced before they compiled, so the owner announces each
        context as soon as it exists: the inspector attaches here when the debugger is enabled or
        allowed by the environment. */
    void contextCreated(v8::Local<v8::Context> context, const std::string& name);
    void contextDestroyed(v8::Local<v8::Context> context);

    /** Hands the waiting client messages to V8, each one's dispatch (what may run the client's
        evaluations) through runDispatch when one is given. */
    void processMessages(const std::function<void(const std::function<void()>& dispatch)>& runDispatch = {});

    bool isEnabled() const noexcept { return enabled.load(); }
    /** The port listened on; 0 when closed. */
    int getPort() const noexcept { return listeningPort.load(); }
    /** Whether the client of the current session is connected (any thread). */
    bool hasClient() const;
    /** True while a script waits at a breakpoint for its client (any thread): the script thread is
        busy serving the client then, and a wait on it should not count that time against a script. */
    bool isPaused() const noexcept { return paused.load(); }

    /** True when the program was started with TARVELION_SKIN_DEBUGGER=1: the only way to switch
        the debugger on, out of reach of skins and scripts. */
    static bool isAllowedByEnvironment();
    /** The level-3 line logged instead of opening when the environment does not allow it. */
    static juce::String getNotAllowedText();
    static juce::String getOpenedText(int port);
    static juce::String getClosedText();

private:
    struct Incoming
    {
        enum class Kind
        {
            opened,
            message,
            closed
        };
        uint64_t client = 0;
        Kind kind = Kind::message;
        std::string text;
    };

    bool openListener(int port, juce::String& error);
    void closeListener();
    void socketLoop();
    void signalSocketThread();
    void sendToClient(const std::string& message);
    bool waitWhilePaused(std::string& message);
    void attach(v8::Isolate* isolate);
    void dropClientOfSession();

    std::function<void()> wake;

    // Script thread.
    std::unique_ptr<V8DebugSession> bridge;
    uint64_t sessionClient = 0;

    // Between the threads, under lock.
    mutable std::mutex lock;
    std::condition_variable arrived;
    std::deque<Incoming> incoming;
    std::string outgoing;
    uint64_t activeClient = 0;
    uint64_t lastClient = 0;
    bool dropRequested = false;
    bool stopping = false;

    std::atomic<bool> enabled { false };
    std::atomic<bool> paused { false };
    std::atomic<int> listeningPort { 0 };
    int listenFd = -1;
    int signalFd = -1;
    std::thread socketThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScriptDebugger)
};
} // namespace ormolay
