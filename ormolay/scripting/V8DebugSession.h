#pragma once

// V8's and the standard library's headers only: the bridge's source compiles without RTTI, as libnode is.
#include <v8.h>

#include <functional>
#include <memory>
#include <string>

namespace ormolay
{
/** V8's inspector on one isolate, with at most one protocol session (one remote client) at a time.
    Messages are the inspector protocol's JSON texts in UTF-8. Script thread only: the thread that
    owns the isolate makes, uses and deletes the bridge, the isolate entered. */
class V8DebugSession
{
public:
    /** A reply or a notification for the client, one JSON text. */
    using Send = std::function<void(const std::string&)>;
    /** While a script is paused at a breakpoint: blocks until the client's next message (true, the
        message stored) or until the client has gone (false; the bridge then lets the script run on
        and ends the session). */
    using WaitForMessage = std::function<bool(std::string&)>;

    /** Told true when a script stops at a breakpoint and false when it goes on. */
    using PauseChanged = std::function<void(bool)>;

    V8DebugSession(v8::Isolate* isolate, Send send, WaitForMessage waitForMessage, PauseChanged pauseChanged = {});
    /** Ends the session; the isolate must still be alive. */
    ~V8DebugSession();

    v8::Isolate* getIsolate() const noexcept;

    /** Announces a context to the inspector: its scripts compiled from now on are debuggable, and
        Runtime.evaluate without a context id runs in the newest one. */
    void contextCreated(v8::Local<v8::Context> context, const std::string& name);
    void contextDestroyed(v8::Local<v8::Context> context);

    /** A fresh session for a new client (the current one, if any, ends first). */
    void connect();
    /** Ends the session. Inside a dispatch or a pause the script is resumed, pausing is switched
        off and the session ends once the bridge is left (endSessionIfPending, or the next call). */
    void disconnect();
    bool hasSession() const noexcept;
    /** Finishes a disconnect that had to wait; nothing when none waits or the bridge is in use. */
    void endSessionIfPending();

    /** Hands one client message to the session (connecting one first when there is none). */
    void dispatch(const std::string& message);

    /** True while a script waits at a breakpoint. */
    bool isPaused() const noexcept;

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

/** UTF-16 code units as UTF-8; an unpaired surrogate becomes U+FFFD. */
std::string v8InspectorUtf16ToUtf8(const uint16_t* units, size_t length);
/** One-byte (Latin-1) characters as UTF-8. */
std::string v8InspectorLatin1ToUtf8(const uint8_t* characters, size_t length);
/** UTF-8 as UTF-16 code units; a malformed sequence becomes U+FFFD. */
std::u16string v8InspectorUtf8ToUtf16(const std::string& text);
} // namespace ormolay
