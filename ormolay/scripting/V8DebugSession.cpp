/*
 * Joins V8's inspector to a remote client through callbacks: protocol texts come in through
 * dispatch, are converted to UTF-16 and handed to the session, and its replies and notifications
 * go out through send as UTF-8. When a script pauses, V8 calls back into a nested message loop
 * that takes further messages from waitForMessage until a resume or the client's departure. A
 * depth counter records how many dispatches and pause loops are on the stack. A session must not
 * be deleted while it is on the stack, so a disconnect made there only marks it, and a later call
 * at depth zero deletes it.
 */
#include "ormolay/scripting/V8DebugSession.h"

#include "ormolay/scripting/V8Runtime.h"

#include <libplatform/libplatform.h>
#include <v8-inspector.h>

#include <chrono>

namespace ormolay
{
namespace
{
// Every context of the skin engine shares one group: a session sees them all.
constexpr int inspectorContextGroup = 1;

// Expects a code point up to 0x10FFFF that is no surrogate; the callers see to that. U+20AC, for
// example, takes the three-byte branch and becomes e2 82 ac.
void inspectorAppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80)
        out += (char) c;
    else if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}

std::string inspectorTextOf(const v8_inspector::StringView& view)
{
    if (view.is8Bit())
        return v8InspectorLatin1ToUtf8(view.characters8(), view.length());
    return v8InspectorUtf16ToUtf8(view.characters16(), view.length());
}

// The view only borrows the text, which must therefore outlive each use of it.
v8_inspector::StringView inspectorViewOf(const std::u16string& text)
{
    return v8_inspector::StringView(reinterpret_cast<const uint16_t*>(text.data()), text.size());
}
} // namespace

std::string v8InspectorUtf16ToUtf8(const uint16_t* units, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        uint32_t c = units[i];
        // A valid pair is joined and both units are consumed by the inner increment: d83d de00
        // gives 0x10000 + (0x3d << 10) + 0x200 = 0x1f600. The test of i + 1 keeps a high surrogate
        // at the end from reading past the text.
        if (c >= 0xd800 && c <= 0xdbff && i + 1 < length && units[i + 1] >= 0xdc00 && units[i + 1] <= 0xdfff)
            c = 0x10000 + ((c - 0xd800) << 10) + (units[++i] - 0xdc00);
        else if (c >= 0xd800 && c <= 0xdfff)
            c = 0xfffd;
        inspectorAppendUtf8(out, c);
    }
    return out;
}

std::string v8InspectorLatin1ToUtf8(const uint8_t* characters, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
        inspectorAppendUtf8(out, characters[i]);
    return out;
}

std::u16string v8InspectorUtf8ToUtf16(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;)
    {
        const unsigned char lead = bytes[i];
        // The number of continuation bytes the lead byte announces; -1 for a byte that cannot
        // start a character, such as a stray continuation byte.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xe ? 2 : (lead >> 3) == 0x1e ? 3 : -1;
        uint32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1f) : extra == 2 ? (lead & 0x0f) : (lead & 0x07);
        // A sequence cut off by the end of the text is rejected before its missing bytes are read.
        bool valid = extra >= 0 && i + (size_t) extra < size;
        for (int k = 1; valid && k <= extra; ++k)
        {
            if ((bytes[i + (size_t) k] & 0xc0) != 0x80)
                valid = false;
            else
                c = (c << 6) | (bytes[i + (size_t) k] & 0x3f);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static constexpr uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
        // The valid flag is tested first because extra may be -1, which must not index the table.
        // The bytes c0 80 decode to 0, below the 0x80 that two bytes must reach, and are refused.
        if (valid && (c < smallest[extra] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)))
            valid = false;
        if (!valid)
        {
            out += (char16_t) 0xfffd;
            // Only one byte is skipped, so decoding picks up again at the next possible lead byte;
            // c0 80 thus yields two U+FFFD.
            ++i;
            continue;
        }
        i += (size_t) extra + 1;
        if (c >= 0x10000)
        {
            c -= 0x10000;
            out += (char16_t) (0xd800 + (c >> 10));
            out += (char16_t) (0xdc00 + (c & 0x3ff));
        }
        else
            out += (char16_t) c;
    }
    return out;
}

class V8DebugSession::Impl : public v8_inspector::V8InspectorClient, public v8_inspector::V8Inspector::Channel
{
public:
    Impl(v8::Isolate* i, Send s, WaitForMessage w, PauseChanged p)
        : isolate(i), send(std::move(s)), waitForMessage(std::move(w)), pauseChanged(std::move(p))
    {
        inspector = v8_inspector::V8Inspector::create(isolate, this);
    }

    ~Impl() override
    {
        // The session goes before the inspector it belongs to, and the context handle is released
        // while the isolate still lives.
        session.reset();
        defaultContext.Reset();
        inspector.reset();
    }

    // V8InspectorClient: the script thread waits here, serving the client, until a resume.
    void runMessageLoopOnPause(int) override
    {
        // A pause already being served keeps its loop; a second one would clear the flags under
        // it.
        if (paused)
            return;
        paused = true;
        // A disconnect inside a dispatch sets this flag even when no pause is under way, so a
        // leftover value must not end the new loop at once.
        quitPause = false;
        if (pauseChanged)
            pauseChanged(true);
        // A breakpoint can be hit by a script that no dispatch started. Counting the loop itself
        // makes a disconnect in here wait all the same.
        ++depth;
        while (!quitPause)
        {
            std::string message;
            if (!waitForMessage(message))
            {
                disconnect();
                break;
            }
            // A resume command makes V8 call quitMessageLoopOnPause during this dispatch, and the
            // loop then ends at its next test.
            dispatchNow(message);
        }
        --depth;
        paused = false;
        if (pauseChanged)
            pauseChanged(false);
    }

    void quitMessageLoopOnPause() override { quitPause = true; }

    v8::Local<v8::Context> ensureDefaultContextInGroup(int) override
    {
        if (defaultContext.IsEmpty())
            return {};
        return defaultContext.Get(isolate);
    }

    double currentTimeMS() override
    {
        using namespace std::chrono;
        // Milliseconds with the microseconds kept as a fraction: 1500250 microseconds give
        // 1500.25.
        return (double) duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1000.0;
    }

    // Channel: what the session answers and reports, on the script thread.
    void sendResponse(int, std::unique_ptr<v8_inspector::StringBuffer> message) override
    {
        // The call id is not needed here, as the JSON text already carries it.
        send(inspectorTextOf(message->string()));
    }
    void sendNotification(std::unique_ptr<v8_inspector::StringBuffer> message) override
    {
        send(inspectorTextOf(message->string()));
    }
    // Nothing is buffered, since both senders above pass their message on at once.
    void flushProtocolNotifications() override {}

    void contextCreated(v8::Local<v8::Context> context, const std::string& name)
    {
        // Kept in a variable because the context info holds only a view of the name.
        const auto name16 = v8InspectorUtf8ToUtf16(name);
        inspector->contextCreated(v8_inspector::V8ContextInfo(context, inspectorContextGroup, inspectorViewOf(name16)));
        defaultContext.Reset(isolate, context);
    }

    void contextDestroyed(v8::Local<v8::Context> context)
    {
        inspector->contextDestroyed(context);
        // An older context does not take over as default: there is none until the next
        // contextCreated.
        if (!defaultContext.IsEmpty() && defaultContext.Get(isolate) == context)
            defaultContext.Reset();
    }

    void connect()
    {
        disconnect();
        endSessionIfPending();
        // Within a dispatch or a pause the old session is still there, marked to end, and no new
        // one is made; the first dispatch after the stack has unwound connects it.
        if (session == nullptr)
            session = inspector->connect(inspectorContextGroup, this, v8_inspector::StringView());
    }

    void disconnect()
    {
        if (session == nullptr)
            return;
        if (depth == 0)
        {
            session.reset();
            pendingEnd = false;
            return;
        }
        // The session is on the stack (a dispatch, or V8's own pause handling): let the script go on
        // without pausing again and end the session once the bridge is left.
        if (!pendingEnd)
        {
            pendingEnd = true;
            session->setSkipAllPauses(true);
            if (paused)
                session->resume();
        }
        quitPause = true;
    }

    void endSessionIfPending()
    {
        if (pendingEnd && depth == 0)
        {
            session.reset();
            pendingEnd = false;
        }
    }

    void dispatch(const std::string& message)
    {
        // A session left over from a departed client ends first, so that this message reaches a
        // fresh one.
        endSessionIfPending();
        if (session == nullptr)
            connect();
        dispatchNow(message);
        // Only the outermost dispatch cleans up and runs tasks; within a pause the session is
        // still in use.
        if (depth == 0)
        {
            endSessionIfPending();
            // Tasks the inspector posted for the isolate's thread.
            if (auto* platform = v8runtime::getPlatform())
                while (v8::platform::PumpMessageLoop(platform, isolate))
                    ;
        }
    }

    v8::Isolate* const isolate;
    Send send;
    WaitForMessage waitForMessage;
    PauseChanged pauseChanged;
    std::unique_ptr<v8_inspector::V8Inspector> inspector;
    std::unique_ptr<v8_inspector::V8InspectorSession> session;
    v8::Global<v8::Context> defaultContext;
    // Dispatches and pause loops now on the stack; the session may be deleted only at 0.
    int depth = 0;
    bool paused = false;
    bool quitPause = false;
    bool pendingEnd = false;

private:
    void dispatchNow(const std::string& message)
    {
        // Messages for a session marked to end are dropped.
        if (session == nullptr || pendingEnd)
            return;
        const auto message16 = v8InspectorUtf8ToUtf16(message);
        // Each message frees its own handles, so a long pause does not pile them up.
        v8::HandleScope handles(isolate);
        ++depth;
        session->dispatchProtocolMessage(inspectorViewOf(message16));
        --depth;
    }
};

V8DebugSession::V8DebugSession(v8::Isolate* isolate, Send send, WaitForMessage waitForMessage,
                               PauseChanged pauseChanged)
    : impl(std::make_unique<Impl>(isolate, std::move(send), std::move(waitForMessage), std::move(pauseChanged)))
{
}

// Defined here because deleting the Impl needs its complete type, which the header only declares.
V8DebugSession::~V8DebugSession() = default;

v8::Isolate* V8DebugSession::getIsolate() const noexcept { return impl->isolate; }

void V8DebugSession::contextCreated(v8::Local<v8::Context> context, const std::string& name)
{
    impl->contextCreated(context, name);
}

void V8DebugSession::contextDestroyed(v8::Local<v8::Context> context) { impl->contextDestroyed(context); }

void V8DebugSession::connect() { impl->connect(); }

void V8DebugSession::disconnect() { impl->disconnect(); }

// A session waiting to end already counts as gone.
bool V8DebugSession::hasSession() const noexcept { return impl->session != nullptr && !impl->pendingEnd; }

void V8DebugSession::endSessionIfPending() { impl->endSessionIfPending(); }

void V8DebugSession::dispatch(const std::string& message) { impl->dispatch(message); }

bool V8DebugSession::isPaused() const noexcept { return impl->paused; }
} // namespace ormolay
