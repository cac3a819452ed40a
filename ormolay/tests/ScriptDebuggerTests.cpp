/*
 * Drives the script debugger from outside, as a protocol client in a process of its own, while an
 * isolate runs scripts on a dedicated thread. Three parties take part: the test's thread pumps the
 * message loop and waits, the script thread runs scripts and the debugger's message handling as
 * jobs, and the Python client talks over TCP and appends what it sees to a file the test polls.
 * Debugger calls that touch the isolate or a context are posted to the script thread, and
 * detaching comes before the isolate goes. The last tests check the environment switch and the
 * text conversions without a connection.
 */
#include "ormolay/scripting/ScriptDebugger.h"
#include "ormolay/scripting/V8DebugSession.h"
#include "ormolay/scripting/V8Runtime.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>
#include <libplatform/libplatform.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace scriptdebuggertest
{
using ormolay::DeveloperConsole;
using ormolay::ScriptDebugger;
using tarvelion::test::pumpUntil;

// Upper limit, 20 seconds, for each wait on the client process or on a script's result.
constexpr int waitMs = 20000;

/** Stands in for the action manager's script thread: owns an isolate and one context (entered while
    a job runs) and runs posted jobs in order. Jobs posted after stop() are dropped. */
class ScriptThread
{
public:
    // The empty call returns only after the worker has made the isolate and the context and
    // reached its job loop. From then on getIsolate() can be used from the test's thread, and
    // waiting on the future orders that read after the worker's write.
    ScriptThread()
    {
        ormolay::v8runtime::initialise();
        worker = std::thread([this] { run(); });
        call([] {});
    }
    ~ScriptThread() { stop(); }

    v8::Isolate* getIsolate() const { return isolate; }
    /** Script thread: the context jobs run in. */
    v8::Local<v8::Context> getContext() const { return context.Get(isolate); }

    void post(std::function<void()> job)
    {
        {
            // The stopped flag is tested under the same lock as the push, so a job is either
            // queued before the stop and still run, or dropped; it cannot be left in the queue
            // after the worker has gone.
            const std::lock_guard<std::mutex> guard(lock);
            if (stopped)
                return;
            jobs.push_back(std::move(job));
        }
        changed.notify_all();
    }

    /** Runs the job on the script thread and waits for it. */
    void call(std::function<void()> job)
    {
        // The job and the promise are captured by reference, which holds because this function
        // does not return before the job is done. Call it from another thread and before stop():
        // on the script thread it would wait for a job only that thread can run, and a dropped job
        // would not fulfil the promise.
        std::promise<void> done;
        auto finished = done.get_future();
        post([&] {
            job();
            done.set_value();
        });
        finished.wait();
    }

    /** Compiles the source under the name and runs it; its text, or "threw: " and the exception. */
    std::string evaluate(const std::string& source, const std::string& name)
    {
        // Has to run inside a job, where the isolate, a handle scope and the context are already
        // entered. The name becomes the script's origin, which is the url a debugger client sees
        // for it.
        auto* i = isolate;
        auto text = v8::String::NewFromUtf8(i, source.c_str()).ToLocalChecked();
        v8::ScriptOrigin origin(i, v8::String::NewFromUtf8(i, name.c_str()).ToLocalChecked());
        v8::TryCatch tryCatch(i);
        v8::Local<v8::Script> script;
        v8::Local<v8::Value> value;
        // A syntax error ends at the compile step and a thrown exception at the run step. Either
        // way the result is empty and the exception is in tryCatch, so "(" comes back as "threw:
        // SyntaxError" and its message.
        if (v8::Script::Compile(getContext(), text, &origin).ToLocal(&script)
            && script->Run(getContext()).ToLocal(&value))
            return *v8::String::Utf8Value(i, value);
        return "threw: " + std::string(*v8::String::Utf8Value(i, tryCatch.Exception()));
    }

    /** Ends the thread after the jobs already posted; the last runs with the context still alive. */
    void stop(std::function<void()> last = {})
    {
        // Makes a second stop harmless: the debugger fixture stops the thread explicitly and this
        // class's destructor does so again.
        if (!worker.joinable())
            return;
        // Must be posted before the flag is set, since post() drops everything after that.
        if (last)
            post(std::move(last));
        {
            // Setting the flag under the lock keeps the worker from missing it between testing its
            // condition and going to sleep.
            const std::lock_guard<std::mutex> guard(lock);
            stopped = true;
        }
        changed.notify_all();
        worker.join();
    }

private:
    void run()
    {
        // The isolate is made, entered and disposed of on this one thread.
        isolate = ormolay::v8runtime::newIsolate();
        {
            v8::Isolate::Scope isolateScope(isolate);
            {
                // This scope covers only the creation of the context; from here on the global
                // handle keeps the context alive.
                v8::HandleScope handles(isolate);
                context.Reset(isolate, v8::Context::New(isolate));
            }
            for (;;)
            {
                std::function<void()> job;
                {
                    std::unique_lock<std::mutex> guard(lock);
                    changed.wait(guard, [this] { return stopped || !jobs.empty(); });
                    // An empty queue after the wait means that stopped is set. Testing the queue
                    // and not the flag lets jobs posted before the stop finish first.
                    if (jobs.empty())
                        break;
                    // The job is taken out and the lock released before it runs, so that a job, or
                    // the debugger while a job is running, can post further jobs.
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
                // A scope for each job frees the local handles the job made, which would otherwise
                // pile up until the thread ends.
                v8::HandleScope handles(isolate);
                v8::Context::Scope contextScope(getContext());
                job();
                // Runs the tasks V8 has posted to the platform for this isolate, until a call
                // reports that there was none left.
                while (v8::platform::PumpMessageLoop(ormolay::v8runtime::getPlatform(), isolate))
                    ;
            }
            // The global handle has to be let go while the isolate still exists, and the isolate
            // has to be left, by the end of this block, before it may be disposed of.
            context.Reset();
        }
        isolate->Dispose();
    }

    std::thread worker;
    // Written once by the worker and read by the test's thread after the constructor's first call.
    v8::Isolate* isolate = nullptr;
    v8::Global<v8::Context> context;
    // Guards jobs and stopped; the isolate and the context are not covered by it.
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> jobs;
    bool stopped = false;
};

/** A python3 client on its own connection to 127.0.0.1:port, run as this user or as another one
    (setpriv). It reports "connected" (or "failed ..."), "recv <line>" for every line that arrives
    and "closed" at the end of the stream; send() writes one line, close() shuts the connection. */
class InspectorClient
{
public:
    // The modes are opened up because the client may run as another user, who must be able to
    // enter the folder, append to the events file and read the script. Without them that client
    // could not even report that it connected.
    explicit InspectorClient(int port, const juce::String& asUser = {})
    {
        ::chmod(folder.get().getFullPathName().toRawUTF8(), 0777);
        // Created empty up front, so that its mode can be set before the client opens it for
        // appending.
        events = folder.write("events.txt", {});
        ::chmod(events.getFullPathName().toRawUTF8(), 0666);
        const auto script = folder.write("client.py", clientScript);
        ::chmod(script.getFullPathName().toRawUTF8(), 0644);
        std::string command;
        if (asUser.isNotEmpty())
            command = "setpriv --reuid=" + asUser.toStdString() + " --regid=nogroup --clear-groups ";
        // The port and the events path are the script's two arguments.
        command += "/usr/bin/python3 -u " + script.getFullPathName().toStdString() + " " + std::to_string(port) + " "
                   + events.getFullPathName().toStdString();
        // Opened for writing, so the pipe is the client's standard input and carries the commands;
        // its answers come back through the events file alone.
        pipe = ::popen(command.c_str(), "w");
    }
    ~InspectorClient()
    {
        if (pipe != nullptr)
            ::pclose(pipe); // the end of its input ends the client
    }
    // The pipe is closed by the destructor, so a copy would close it a second time.
    InspectorClient(const InspectorClient&) = delete;
    InspectorClient& operator=(const InspectorClient&) = delete;

    juce::StringArray lines() const { return juce::StringArray::fromLines(events.loadFileAsString().trimEnd()); }
    bool waitForLine(const juce::String& prefix) const
    {
        // The file is read anew at each poll. Lines are kept from the start of the client, so
        // something that arrived before the wait began is found as well.
        return pumpUntil([&] { return lines().contains(prefix) || hasLineStartingWith(prefix); }, waitMs);
    }
    bool hasLineStartingWith(const juce::String& prefix) const
    {
        for (const auto& line : lines())
            if (line.startsWith(prefix))
                return true;
        return false;
    }
    bool waitConnected() const { return waitForLine("connected"); }
    bool waitClosed() const { return waitForLine("closed"); }

    // Commands are separated by line ends, so the JSON has to be on a single line.
    void send(const juce::String& json) { command("send " + json.toStdString()); }
    void close() { command("close"); }

    /** Every message received, parsed. */
    std::vector<juce::var> received() const
    {
        // The five characters of "recv " are cut off and the rest is parsed, in order of arrival.
        // The whole list is built again at each call, which also means earlier messages are still
        // in it.
        std::vector<juce::var> messages;
        for (const auto& line : lines())
            if (line.startsWith("recv "))
                messages.push_back(juce::JSON::parse(line.substring(5)));
        return messages;
    }
    /** Sends a request with that id and waits for its reply (a void var when none came). */
    juce::var request(int id, const juce::String& method, const juce::String& paramsJson = "{}")
    {
        // The parameters are inserted as they are and must already be valid JSON. Use an id once
        // per client: the wait takes the first message that carries it, so a repeated id would
        // return the earlier reply.
        send("{\"id\":" + juce::String(id) + ",\"method\":\"" + method + "\",\"params\":" + paramsJson + "}");
        return waitForReply(id);
    }
    juce::var waitForReply(int id) const
    {
        juce::var reply;
        pumpUntil(
            [&] {
                // The test for the property comes first because notifications carry no id, and a
                // missing one converts to 0, which would match a request numbered 0.
                for (const auto& message : received())
                    if (message.hasProperty("id") && (int) message["id"] == id)
                    {
                        reply = message;
                        return true;
                    }
                return false;
            },
            waitMs);
        return reply;
    }
    std::vector<juce::var> notifications(const juce::String& method) const
    {
        std::vector<juce::var> found;
        for (const auto& message : received())
            if (message["method"].toString() == method)
                found.push_back(message);
        return found;
    }
    bool waitForNotification(const juce::String& method, size_t count = 1) const
    {
        // Counts since the client connected, not since the call: to wait for a second event of a
        // kind, pass 2.
        return pumpUntil([&] { return notifications(method).size() >= count; }, waitMs);
    }

private:
    void command(const std::string& line)
    {
        std::fputs((line + "\n").c_str(), pipe);
        // Without the flush the line could stay in the C library's buffer while the test waits for
        // an answer to it.
        std::fflush(pipe);
    }

    // Two threads share the work: the main one carries out commands from standard input, the other
    // splits what arrives on the socket into lines, with a lock around the reports so that lines
    // stay whole. The close command only shuts the connection down; the reader's recv then ends,
    // so "closed" is reported here just as when the other side closes. The process itself lives
    // until its input ends.
    static constexpr const char* clientScript = R"PY(
import socket, sys, threading
port, path = int(sys.argv[1]), sys.argv[2]
out = open(path, "a", buffering=1, encoding="utf-8")
lock = threading.Lock()
def report(text):
    with lock:
        out.write(text + "\n")
conn = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
try:
    conn.connect(("127.0.0.1", port))
except OSError as error:
    report("failed %s" % error)
    sys.exit(0)
report("connected")
def read():
    data = b""
    while True:
        try:
            chunk = conn.recv(65536)
        except OSError:
            chunk = b""
        if not chunk:
            break
        data += chunk
        while b"\n" in data:
            line, data = data.split(b"\n", 1)
            report("recv " + line.decode("utf-8"))
    report("closed")
reader = threading.Thread(target=read, daemon=True)
reader.start()
while True:
    line = sys.stdin.buffer.readline()
    if not line:
        break
    line = line.rstrip(b"\n")
    try:
        if line.startswith(b"send "):
            conn.sendall(line[5:] + b"\n")
        elif line == b"close":
            conn.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
conn.close()
)PY";

    ormolay::test::TemporaryFolder folder;
    juce::File events;
    FILE* pipe = nullptr;
};

juce::var evaluateRequest(const juce::String& expression)
{
    // The var takes over the reference-counted object, so nothing has to be deleted. Building the
    // parameters as an object lets the JSON writer escape quotes in the expression.
    auto* params = new juce::DynamicObject();
    params->setProperty("expression", expression);
    return juce::var(params);
}

/** Runtime.evaluate of the expression; the reply's result value. */
juce::var evaluateRemotely(InspectorClient& client, int id, const juce::String& expression)
{
    // The true asks for JSON on one line, which the client's command format needs.
    const auto reply = client.request(id, "Runtime.evaluate", juce::JSON::toString(evaluateRequest(expression), true));
    // The outer result is the protocol's reply, the inner one describes the value. When a level is
    // missing the lookup gives a void var, so the caller's comparison fails on a missing reply
    // instead of crashing.
    return reply["result"]["result"]["value"];
}

/** The listening TCP sockets on the port, as `ss -ltn` prints their local address. */
juce::StringArray listenersOnPort(int port)
{
    juce::StringArray found;
    juce::ChildProcess ss;
    // An empty list is returned as well when ss cannot be started; the fixed-port test first
    // expects an entry before it expects none.
    if (!ss.start("ss -ltnH"))
        return found;
    // The colon belongs to the suffix, so that port 9222 does not match a listener on 19222.
    const auto suffix = ":" + juce::String(port);
    for (const auto& line : juce::StringArray::fromLines(ss.readAllProcessOutput()))
    {
        // Columns are padded with several blanks, which produce empty tokens; they are dropped so
        // that index 3 is the local address.
        const auto fields = juce::StringArray::fromTokens(line, " \t", "");
        juce::StringArray nonEmpty;
        for (const auto& field : fields)
            if (field.isNotEmpty())
                nonEmpty.add(field);
        // State, Recv-Q, Send-Q, local address:port, peer address:port
        if (nonEmpty.size() >= 4 && nonEmpty[3].endsWith(suffix))
            found.add(nonEmpty[3]);
    }
    return found;
}

/** Whether this process can bind 127.0.0.1:port for listening. */
bool canListenOn(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Address reuse lets the bind succeed while finished connections of the port still linger in
    // TIME_WAIT. A socket that is still listening makes it fail all the same on Linux, which is
    // what the caller wants to know.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t) port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return bound;
}

/** A debugger on a script thread of its own, its messages handed over there as the manager does. */
class ScriptDebuggerTest : public ormolay::test::ConsoleFixture
{
protected:
    ScriptDebuggerTest()
    {
        // The debugger calls this when it has messages waiting, and the posted job handles them on
        // the script thread. The inner lambda reads the pointer when it runs, by which time the
        // member is set.
        debugger = std::make_unique<ScriptDebugger>([this] { script.post([this] { debugger->processMessages(); }); });
    }
    ~ScriptDebuggerTest() override
    {
        // Detaching is the last job, run while the context and the isolate still exist. After
        // stop() the thread is joined and later posts are dropped, so no job can reach the
        // debugger when it is destroyed next.
        script.stop([this] { debugger->detach(); });
        debugger.reset();
    }

    /** Enables on a free port (or the one given); the port. */
    int enable(int port = 0)
    {
        // Port 0 asks for a free one, and a return of 0 means that nothing was opened. The context
        // is announced in the same job, so a client connecting afterwards finds it there.
        bool opened = false;
        script.call([&] {
            opened = debugger->enable(script.getIsolate(), port);
            debugger->contextCreated(script.getContext(), "skin");
        });
        return opened ? debugger->getPort() : 0;
    }
    std::string evaluate(const std::string& source, const std::string& name)
    {
        std::string result;
        // Blocks the test's thread until the script is done. A script that may stop at a
        // breakpoint needs evaluateLater() instead, because the test could not send the resuming
        // command while it waits here.
        script.call([&] { result = script.evaluate(source, name); });
        return result;
    }
    /** Posts a script that may pause; its result arrives in the future. */
    std::future<std::string> evaluateLater(const std::string& source, const std::string& name)
    {
        // std::function needs a copyable callable and a promise can only be moved, hence the
        // shared pointer. It also keeps the promise alive after this function has returned.
        auto result = std::make_shared<std::promise<std::string>>();
        auto future = result->get_future();
        script.post([this, result, source, name] { result->set_value(script.evaluate(source, name)); });
        return future;
    }
    static bool ready(std::future<std::string>& future)
    {
        // A wait of zero only asks for the state, so the message loop keeps running between the
        // polls.
        return pumpUntil([&] { return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
                         waitMs);
    }

    // Declared before the debugger, whose callback posts to it.
    ScriptThread script;
    std::unique_ptr<ScriptDebugger> debugger;
};

// The only test on the fixed port, so that none of them can meet on it.
TEST_F(ScriptDebuggerTest, ListensOnLoopback9222OnlyAndDisablingLogsAndFreesThePort)
{
    ASSERT_EQ(enable(ScriptDebugger::defaultPort), 9222);
    // Comparing the whole list, not just looking for the entry, also rules out a listener on all
    // interfaces or on IPv6.
    EXPECT_EQ(listenersOnPort(9222), juce::StringArray("127.0.0.1:9222"));
    {
        InspectorClient client(9222);
        ASSERT_TRUE(client.waitConnected());
        EXPECT_EQ(evaluateRemotely(client, 1, "1+1"), juce::var(2));

        // Enabling again keeps the port and the client, and says so again.
        script.call([&] { EXPECT_TRUE(debugger->enable(script.getIsolate())); });
        EXPECT_EQ(evaluateRemotely(client, 2, "2+2"), juce::var(4));

        script.call([&] { debugger->disable(); });
        EXPECT_TRUE(client.waitClosed());
    }
    EXPECT_FALSE(debugger->isEnabled());
    EXPECT_TRUE(listenersOnPort(9222).isEmpty());
    EXPECT_TRUE(canListenOn(9222));
    // Two "opened" lines for one opening, as the repeated enable reports again, then one "closed".
    // The comparison is exact, so any further console line fails the test.
    const std::vector<std::string> expected { "2 \"V8 Standalone VM\" debugger connection opened (port 9222)...",
                                              "2 \"V8 Standalone VM\" debugger connection opened (port 9222)...",
                                              "2 \"V8 Standalone VM\" debugger connection closed." };
    EXPECT_EQ(consoleLines(), expected);
}

TEST_F(ScriptDebuggerTest, EvaluatesInTheSkinContextAndReportsItsScriptsByName)
{
    const int port = enable();
    ASSERT_NE(port, 0);
    // These scripts run before a client is there; the client still has to find their variables
    // and, further down, their names.
    EXPECT_EQ(evaluate("var operating_system = 'linux';", "env"), "undefined");
    EXPECT_EQ(evaluate("function onSkinLoad() { return 6 * 7; }\nonSkinLoad();", "skins/default/main.js"), "42");
    // rfind with position 0 is a test for the prefix, as the rest of the message is V8's own
    // wording.
    EXPECT_EQ(evaluate("(", "skins/default/broken.js").rfind("threw: SyntaxError", 0), 0u);

    InspectorClient client(port);
    ASSERT_TRUE(client.waitConnected());
    const auto reply = client.request(1, "Runtime.evaluate", R"({"expression":"1+1"})");
    EXPECT_EQ(reply["result"]["result"]["type"].toString(), "number");
    EXPECT_EQ(reply["result"]["result"]["value"], juce::var(2));
    // A line that is no protocol message gets an error and leaves the session as it was.
    client.send("no json {");
    EXPECT_TRUE(pumpUntil(
        [&] {
            // The broken line had no id to wait for, so the answer is recognised by its error
            // code.
            for (const auto& message : client.received())
                if ((int) message["error"]["code"] == -32700)
                    return true;
            return false;
        },
        waitMs));
    EXPECT_EQ(evaluateRemotely(client, 2, "operating_system"), juce::var("linux"));
    EXPECT_EQ(evaluateRemotely(client, 3, "onSkinLoad()"), juce::var(42));
    // Text crosses both ways as UTF-8, characters beyond the first plane included (the reply escapes them).
    client.send(juce::CharPointer_UTF8("{\"id\":4,\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"'"
                                       "\xc3\xa9\xe2\x82\xac' + '\xf0\x9f\x98\x80'\"}}"));
    // The raw line is compared next, not the parsed reply, to pin the escaping itself: U+1F600 has
    // to arrive as the surrogate pair d83d de00.
    EXPECT_TRUE(client.waitForReply(4).isObject());
    EXPECT_TRUE(client.lines().contains(
        R"(recv {"id":4,"result":{"result":{"type":"string","value":"\u00e9\u20ac\ud83d\ude00"}}})"))
        << client.lines().joinIntoString("\n");

    // Enabling the debugger domain reports the scripts that were compiled earlier, which is how
    // env and main.js appear although they ran before the connection.
    const auto enabled = client.request(5, "Debugger.enable");
    EXPECT_TRUE(enabled["result"].hasProperty("debuggerId"));
    juce::StringArray urls;
    for (const auto& event : client.notifications("Debugger.scriptParsed"))
        urls.addIfNotAlreadyThere(event["params"]["url"].toString());
    EXPECT_TRUE(urls.contains("env")) << urls.joinIntoString(", ");
    EXPECT_TRUE(urls.contains("skins/default/main.js")) << urls.joinIntoString(", ");

    // A script compiled while the client watches is reported as it comes.
    EXPECT_EQ(evaluate("1", "skins/default/later.js"), "1");
    EXPECT_TRUE(pumpUntil(
        [&] {
            for (const auto& event : client.notifications("Debugger.scriptParsed"))
                if (event["params"]["url"].toString() == "skins/default/later.js")
                    return true;
            return false;
        },
        waitMs));
}

TEST_F(ScriptDebuggerTest, ServesOneClientAtATimeAndTheNextAfterItLeaves)
{
    const int port = enable();
    ASSERT_NE(port, 0);
    // Held by pointer so that it can be destroyed in the middle of the test, before the third
    // client comes.
    auto first = std::make_unique<InspectorClient>(port);
    ASSERT_TRUE(first->waitConnected());
    EXPECT_EQ(evaluateRemotely(*first, 1, "var seen = 'first'; 1"), juce::var(1));

    {
        InspectorClient second(port);
        // The connection itself succeeds; the second client is turned away only afterwards, by a
        // close without any reply.
        ASSERT_TRUE(second.waitConnected());
        second.send(R"({"id":1,"method":"Runtime.evaluate","params":{"expression":"seen = 'second'"}})");
        EXPECT_TRUE(second.waitClosed());
        EXPECT_TRUE(second.received().empty());
    }
    // Still the first value, so the second client's assignment was not run, and the first session
    // survived the attempt.
    EXPECT_EQ(evaluateRemotely(*first, 2, "seen"), juce::var("first"));

    first->close();
    EXPECT_TRUE(first->waitClosed());
    // The client's own "closed" says nothing about the debugger's state. Without this wait the
    // third client could arrive while the first still counts as connected and be turned away like
    // the second.
    EXPECT_TRUE(pumpUntil([&] { return !debugger->hasClient(); }, waitMs));
    first.reset();

    InspectorClient third(port);
    ASSERT_TRUE(third.waitConnected());
    // The variable lives in the context and outlasts the session that set it.
    EXPECT_EQ(evaluateRemotely(third, 1, "seen + ' then third'"), juce::var("first then third"));
    // Its session is its own: the first one's agents are gone with it.
    EXPECT_TRUE(third.request(2, "Debugger.enable")["result"].hasProperty("debuggerId"));
}

TEST_F(ScriptDebuggerTest, RefusesAClientOfAnotherUser)
{
    // Switching to another user with setpriv takes root, so the test is skipped for anyone else.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to run the client as another user";
    const int port = enable();
    ASSERT_NE(port, 0);
    {
        InspectorClient stranger(port, "nobody");
        ASSERT_TRUE(stranger.waitConnected()) << stranger.lines().joinIntoString("\n").toStdString();
        stranger.send(R"({"id":1,"method":"Runtime.evaluate","params":{"expression":"1+1"}})");
        EXPECT_TRUE(stranger.waitClosed());
        // The request was sent, so an empty list shows that it was not answered before the
        // connection closed.
        EXPECT_TRUE(stranger.received().empty());
    }
    EXPECT_TRUE(pumpUntil(
        [&] {
            for (const auto& line : consoleLines())
                if (line == "3 Script debugger: a connection from another user was refused.")
                    return true;
            return false;
        },
        waitMs));

    InspectorClient own(port);
    ASSERT_TRUE(own.waitConnected());
    EXPECT_EQ(evaluateRemotely(own, 1, "1+1"), juce::var(2));
}

TEST_F(ScriptDebuggerTest, PausedScriptServesTheClientUntilItResumesOrLeaves)
{
    const int port = enable();
    ASSERT_NE(port, 0);
    for (const bool clientLeaves : { false, true })
    {
        SCOPED_TRACE(clientLeaves ? "client leaves while paused" : "client resumes");
        InspectorClient client(port);
        ASSERT_TRUE(client.waitConnected());
        // Has to come before the script: a debugger statement pauses only while a client has this
        // domain enabled.
        ASSERT_TRUE(client.request(1, "Debugger.enable")["result"].isObject());

        // Posted without waiting, since the script thread will stop in the second line and the
        // test has to go on talking to the client.
        auto result = evaluateLater("var x = 5;\ndebugger;\nx * 2", "skins/default/pause.js");
        ASSERT_TRUE(client.waitForNotification("Debugger.paused"));
        const auto paused = client.notifications("Debugger.paused").front();
        // Protocol lines count from 0, so the debugger statement in the script's second line is
        // reported as 1.
        EXPECT_EQ((int) paused["params"]["callFrames"][0]["location"]["lineNumber"], 1);
        const auto frame = paused["params"]["callFrames"][0]["callFrameId"].toString();
        const auto x =
            client.request(2, "Debugger.evaluateOnCallFrame", R"({"callFrameId":")" + frame + R"(","expression":"x"})");
        EXPECT_EQ(x["result"]["result"]["value"], juce::var(5));
        // The script has not finished although the request above was answered: messages are served
        // from within the pause.
        EXPECT_EQ(result.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
        EXPECT_TRUE(debugger->isPaused());

        if (clientLeaves)
            client.close();
        else
        {
            EXPECT_TRUE(client.request(3, "Debugger.resume")["result"].isObject());
            EXPECT_TRUE(client.waitForNotification("Debugger.resumed"));
        }
        ASSERT_TRUE(ready(result));
        // Both rounds expect 5 * 2, so a client that leaves must let the script run on to its end
        // and not abort it.
        EXPECT_EQ(result.get(), "10");
        EXPECT_FALSE(debugger->isPaused());
        if (clientLeaves)
        {
            EXPECT_TRUE(client.waitClosed());
            // Pausing ended with the session: the same script runs through now.
            EXPECT_EQ(evaluate("debugger; 3", "skins/default/again.js"), "3");
        }
        // In the round where the client has already left this is a repeat; the client script
        // swallows the socket error it may cause.
        client.close();
        ASSERT_TRUE(client.waitClosed());
        // The next round connects to the same port and would be refused while this client is still
        // registered.
        ASSERT_TRUE(pumpUntil([&] { return !debugger->hasClient(); }, waitMs));
    }
}

TEST_F(ScriptDebuggerTest, DetachingLetsTheClientGoAndTheNextContextIsServedOnTheSamePort)
{
    const int port = enable();
    ASSERT_NE(port, 0);
    InspectorClient client(port);
    ASSERT_TRUE(client.waitConnected());
    EXPECT_EQ(evaluateRemotely(client, 1, "1"), juce::var(1));

    // A skin reload: the engine's context goes, the port stays, the next context is announced.
    v8::Global<v8::Context> reloaded;
    script.call([&] {
        // The context is reported as gone while its handle is still valid, and only then is the
        // client let go. The script thread keeps the context itself alive, so it stands in here
        // for one that a reload would replace.
        debugger->contextDestroyed(script.getContext());
        debugger->detach();
    });
    EXPECT_TRUE(client.waitClosed());
    EXPECT_EQ(debugger->getPort(), port);
    std::string loaded;
    script.call([&] {
        auto* isolate = script.getIsolate();
        auto context = v8::Context::New(isolate);
        // The global handle carries the new context past this job, whose handle scope ends with
        // it; the last job of the test needs it again.
        reloaded.Reset(isolate, context);
        debugger->contextCreated(context, {});
        // Each job starts inside the thread's first context, so the new one has to be entered
        // explicitly.
        v8::Context::Scope scope(context);
        auto source = v8::String::NewFromUtf8Literal(isolate, "var reloadedSkin = 'yes';");
        v8::ScriptOrigin origin(isolate, v8::String::NewFromUtf8Literal(isolate, "skins/reloaded/main.js"));
        loaded = *v8::String::Utf8Value(
            isolate, v8::Script::Compile(context, source, &origin).ToLocalChecked()->Run(context).ToLocalChecked());
    });
    // A var statement has no completion value, so a successful run gives "undefined"; the declared
    // value is read through the client.
    EXPECT_EQ(loaded, "undefined");

    InspectorClient next(port);
    ASSERT_TRUE(next.waitConnected());
    EXPECT_EQ(evaluateRemotely(next, 1, "reloadedSkin"), juce::var("yes"));
    // Enabling the runtime domain makes the session announce the contexts that exist; the one
    // announced last was given no name of its own and is seen under the name expected here.
    const auto contexts = next.request(2, "Runtime.enable");
    ASSERT_TRUE(next.waitForNotification("Runtime.executionContextCreated"));
    EXPECT_EQ(next.notifications("Runtime.executionContextCreated").front()["params"]["context"]["name"].toString(),
              "Tarvelion 1.0.0");
    EXPECT_TRUE(contexts["result"].isObject());
    next.request(3, "Debugger.enable");
    juce::StringArray urls;
    for (const auto& event : next.notifications("Debugger.scriptParsed"))
        urls.add(event["params"]["url"].toString());
    EXPECT_TRUE(urls.contains("skins/reloaded/main.js")) << urls.joinIntoString(", ");
    script.call([&] {
        // Goes in this order, on the script thread: the debugger is told while the handle still
        // gives the context, then the handle is released before the fixture disposes of the
        // isolate.
        debugger->contextDestroyed(reloaded.Get(script.getIsolate()));
        reloaded.Reset();
    });
}

TEST_F(ScriptDebuggerTest, APortInUseIsReportedAndNothingOpens)
{
    const int port = enable();
    ASSERT_NE(port, 0);
    // Its callback can be empty because it is not expected to open and so has no messages to hand
    // over.
    ScriptDebugger other([] {});
    // Starts as true so that the expected false can only come from enable().
    bool opened = true;
    script.call([&] {
        opened = other.enable(script.getIsolate(), port);
        other.detach();
    });
    EXPECT_FALSE(opened);
    EXPECT_FALSE(other.isEnabled());
    EXPECT_EQ(other.getPort(), 0);
    const auto lines = consoleLines();
    ASSERT_FALSE(lines.empty());
    // The part in brackets is the system's text for the error on Linux, and the line has to be the
    // last one logged.
    EXPECT_EQ(lines.back(),
              "4 Script debugger: port " + std::to_string(port) + " cannot be opened (Address already in use).");
}

TEST(ScriptDebuggerSwitch, OnlyTheValueOneInTheEnvironmentAllowsIt)
{
    // Copied into a string at once, since changing the environment may invalidate the pointer
    // getenv returned.
    const char* old = std::getenv("TARVELION_SKIN_DEBUGGER");
    const std::optional<std::string> saved = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    // Only the exact text counts: "1 " with its trailing blank is refused like "yes". The null
    // entry stands for a variable that is not set, as distinct from one set to nothing.
    const struct
    {
        const char* value;
        bool allowed;
    } cases[] = { { nullptr, false }, { "", false }, { "0", false }, { "yes", false }, { "1 ", false }, { "1", true } };
    for (const auto& c : cases)
    {
        if (c.value == nullptr)
            ::unsetenv("TARVELION_SKIN_DEBUGGER"); // NOLINT(concurrency-mt-unsafe)
        else
            ::setenv("TARVELION_SKIN_DEBUGGER", c.value, 1); // NOLINT(concurrency-mt-unsafe)
        // The answer has to follow each change of the variable within one process, so the switch
        // must not remember an earlier reading.
        EXPECT_EQ(ScriptDebugger::isAllowedByEnvironment(), c.allowed) << (c.value ? c.value : "(unset)");
    }
    // Puts the variable back as it was found, set or unset, so that later tests in the process see
    // the same environment.
    if (saved)
        ::setenv("TARVELION_SKIN_DEBUGGER", saved->c_str(), 1); // NOLINT(concurrency-mt-unsafe)
    else
        ::unsetenv("TARVELION_SKIN_DEBUGGER"); // NOLINT(concurrency-mt-unsafe)
    EXPECT_TRUE(ScriptDebugger::getNotAllowedText().contains("TARVELION_SKIN_DEBUGGER=1"));
}
} // namespace scriptdebuggertest

namespace scriptdebuggertest
{
TEST(V8InspectorText, ConvertsBetweenUtf8AndTheInspectorsEncodings)
{
    using ormolay::v8InspectorUtf8ToUtf16;
    // These pairs are checked in both directions. The emoji's four bytes become two UTF-16 units,
    // so it also covers the joining and splitting of surrogate pairs.
    const struct
    {
        std::string utf8;
        std::u16string utf16;
    } wellFormed[] = { { "", u"" },
                       { "{\"a\":1}", u"{\"a\":1}" },
                       { "\xc3\xa9\xe2\x82\xac", u"\u00e9\u20ac" },
                       { "\xf0\x9f\x98\x80!", u"\U0001F600!" } };
    for (const auto& c : wellFormed)
    {
        EXPECT_EQ(v8InspectorUtf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(ormolay::v8InspectorUtf16ToUtf8(reinterpret_cast<const uint16_t*>(c.utf16.data()), c.utf16.size()),
                  c.utf8);
    }
    // Broken input never ends the text early: each bad piece becomes U+FFFD and the rest follows.
    const struct
    {
        // The literals are split after the escape because a following b would be read as another
        // hex digit. In these rows each rejected byte gives a replacement of its own: E2 82 before
        // x yields two, not one for the cut-off sequence.
        std::string utf8;
        std::u16string utf16;
    } malformed[] = { { "a\xff"
                        "b",
                        u"a\uFFFDb" },       // not a lead byte
                      { "\xc3", u"\uFFFD" }, // cut short
                      { "\xe2\x82"
                        "x",
                        u"\uFFFD\uFFFDx" },                                  // continuation missing
                      { "\xc0\xaf", u"\uFFFD\uFFFD" },                       // overlong "/"
                      { "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD" },             // a surrogate half
                      { "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD" } }; // past U+10FFFF
    for (const auto& c : malformed)
        EXPECT_EQ(v8InspectorUtf8ToUtf16(c.utf8), c.utf16);
    // A high surrogate followed by a letter and a low one with nothing before it to pair with;
    // each becomes U+FFFD, in UTF-8 the bytes ef bf bd, and the letters stay.
    const uint16_t lone[] = { 'a', 0xd83d, 'b', 0xde00 };
    EXPECT_EQ(ormolay::v8InspectorUtf16ToUtf8(lone, 4), "a\xef\xbf\xbd"
                                                        "b\xef\xbf\xbd");
    // A Latin-1 byte is its own code point, so those from 0x80 up take two bytes in UTF-8: e9
    // becomes c3 a9 and ff becomes c3 bf, five bytes from three.
    const uint8_t latin1[] = { 'c', 0xe9, 0xff };
    EXPECT_EQ(ormolay::v8InspectorLatin1ToUtf8(latin1, 3), "c\xc3\xa9\xc3\xbf");
}
} // namespace scriptdebuggertest
