#include "plinth/tests/LoopbackHttpServer.h"
#include "sharing/SeekableWebInputStream.h"
#include "sharing/WebRequests.h"
#include "tests/IsolatedRun.h"
#include "tests/LoopbackPythonServer.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

using namespace remote_media;

namespace
{
/** A python3 server on loopback: its HTTP port answers every request with a JSON account of it
    (method, path, headers, the body, and a multipart body's parts as the email parser reads
    them); /log answers the times (ms) at which its reset ports were connected to, /deep a
    million '[', /huge a JSON array of one string of 16 MB. Each reset
    port resets every connection at once; the silent port accepts and never answers. */
const char* const captureServerScript = R"(
import base64, email.parser, email.policy, http.server, json, os, socket, struct, sys, threading, time
port_file = sys.argv[1]
lock = threading.Lock()
resets = {}
def reset_loop(listener, key):
    while True:
        connection, _ = listener.accept()
        with lock:
            resets.setdefault(key, []).append(time.monotonic() * 1000.0)
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        connection.close()
held = []
def silent_loop(listener):
    while True:
        connection, _ = listener.accept()
        held.append(connection)
def listen():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    return s
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    def log_message(self, *args):
        pass
    def do_GET(self):
        self.answer()
    def do_POST(self):
        self.answer()
    def do_PUT(self):
        self.answer()
    def answer(self):
        if self.path == "/log":
            with lock:
                reply = json.dumps(resets).encode()
        elif self.path == "/deep":
            reply = b"[" * 1000000
        elif self.path == "/huge":
            reply = b'["' + b"x" * (16 << 20) + b'"]'
        else:
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length) if length > 0 else b""
            summary = {"method": self.command, "path": self.path,
                       "headers": [[k, v] for k, v in self.headers.items()],
                       "body": base64.b64encode(body).decode()}
            ctype = self.headers.get("Content-Type", "")
            if ctype.startswith("multipart/"):
                message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
                    b"Content-Type: " + ctype.encode() + b"\r\n\r\n" + body)
                summary["parts"] = [{"name": part.get_param("name", header="content-disposition"),
                                     "filename": part.get_filename(),
                                     "encoding": part.get("Content-Transfer-Encoding"),
                                     "bytes": base64.b64encode(part.get_payload(decode=True)).decode()}
                                    for part in message.iter_parts()]
                summary["closed"] = body.endswith(b"--" + message.get_boundary().encode() + b"--\r\n")
            reply = json.dumps(summary).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
ports = [server.server_port]
for key in ("a", "b", "c"):
    listener = listen()
    ports.append(listener.getsockname()[1])
    threading.Thread(target=reset_loop, args=(listener, key), daemon=True).start()
silent = listen()
ports.append(silent.getsockname()[1])
threading.Thread(target=silent_loop, args=(silent,), daemon=True).start()
with open(port_file + ".tmp", "w") as out:
    out.write(" ".join(str(p) for p in ports))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
)";

class CaptureServer
{
public:
    CaptureServer()
    {
        portFile = juce::File::createTempFile(".ports");
        server.start(captureServerScript, { portFile.getFullPathName().toStdString() }, portFile);
        server.waitForPort();
        ports = juce::StringArray::fromTokens(portFile.loadFileAsString(), " ", "");
    }
    ~CaptureServer() { portFile.deleteFile(); }

    bool isRunning() const { return ports.size() == 5; }
    juce::String url(const juce::String& path) const { return address(0) + path; }
    /** Reset ports 1 to 3, the silent port 4. */
    juce::String address(int index) const { return "http://127.0.0.1:" + ports[index]; }
    /** When each reset port was connected to, in ms of the server's clock. */
    std::vector<double> resetTimes(const char* key) const
    {
        std::vector<double> times;
        const auto log = juce::JSON::parse(readURL(juce::URL(url("/log")), false));
        if (auto* list = log[key].getArray())
            for (const auto& time : *list)
                times.push_back(static_cast<double>(time));
        return times;
    }

private:
    juce::File portFile;
    tarvelion::test::LoopbackPythonServer server;
    juce::StringArray ports;
};

juce::MemoryBlock fromBase64(const juce::String& text)
{
    juce::MemoryOutputStream out;
    juce::Base64::convertFromBase64(out, text);
    return out.getMemoryBlock();
}

juce::String headerOf(const juce::var& summary, const juce::String& name)
{
    if (auto* headers = summary["headers"].getArray())
        for (const auto& header : *headers)
            if (header[0].toString().equalsIgnoreCase(name))
                return header[1].toString();
    return {};
}

juce::MemoryBlock testBytes(size_t size)
{
    juce::MemoryBlock bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 7) & 0xff);
    return bytes;
}

juce::int64 nowMs() { return juce::Time::getMillisecondCounter(); }
} // namespace

TEST(WebRequests, BuildTheBodiesTheOptionsAsk)
{
    CaptureServer server;
    ASSERT_TRUE(server.isRunning());
    const auto file = juce::File::createTempFile(".wav");
    const auto bytes = testBytes(70000);
    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    FileToUpload upload;
    upload.parameterName = "track[asset_data]";
    upload.file = file;
    upload.mimeType = "audio/x-wav";
    const auto address = juce::URL(server.url("/upload")).withParameter("title", "Set one").withParameter("n", "2");

    // One file, forced into a multipart body: the parameters' parts, then the file's.
    {
        const auto reply =
            juce::JSON::parse(sendRequest(address, nullptr, nullptr, {}, {}, "POST", true, true, nullptr, { upload }));
        EXPECT_EQ(reply["method"].toString(), "POST");
        EXPECT_TRUE(headerOf(reply, "Content-Type").startsWith("multipart/form-data; boundary="));
        auto* parts = reply["parts"].getArray();
        ASSERT_NE(parts, nullptr);
        ASSERT_EQ(parts->size(), 3);
        EXPECT_EQ((*parts)[0]["name"].toString(), "title");
        EXPECT_EQ(fromBase64((*parts)[0]["bytes"]).toString(), "Set one");
        EXPECT_EQ((*parts)[2]["name"].toString(), "track[asset_data]");
        EXPECT_EQ((*parts)[2]["filename"].toString(), file.getFileName());
        EXPECT_EQ((*parts)[2]["encoding"].toString(), "binary");
        EXPECT_TRUE(fromBase64((*parts)[2]["bytes"]) == bytes);
        EXPECT_TRUE(static_cast<bool>(reply["closed"]));
        // Without the parameters in the body the file's part stands alone and they go in the query.
        const auto bare =
            juce::JSON::parse(sendRequest(address, nullptr, nullptr, {}, {}, "POST", false, true, nullptr, { upload }));
        ASSERT_NE(bare["parts"].getArray(), nullptr);
        EXPECT_EQ(bare["parts"].getArray()->size(), 1);
        EXPECT_EQ(bare["path"].toString(), "/upload?title=Set%20one&n=2");
    }
    // One file, neither option: the raw bytes and CR LF, typed by the file.
    {
        const auto reply = juce::JSON::parse(
            sendRequest(address, nullptr, nullptr, {}, {}, "POST", false, false, nullptr, { upload }));
        auto expected = bytes;
        expected.append("\r\n", 2);
        EXPECT_TRUE(fromBase64(reply["body"]) == expected);
        EXPECT_EQ(headerOf(reply, "Content-Type"), "audio/x-wav");
    }
    // Form bodies and where the parameters go.
    struct FormCase
    {
        const char* method;
        bool parametersInBody;
        const char* headers;
        const char* contentType;
        const char* sentMethod;
        const char* path;
        const char* body;
        const char* sentType;
    };
    const FormCase cases[] = {
        { "POST", true, "", "", "POST", "/upload", "title=Set%20one&n=2", "application/x-www-form-urlencoded" },
        { "POST", false, "", "", "POST", "/upload?title=Set%20one&n=2", "", "application/x-www-form-urlencoded" },
        { "POST", true, "", "application/json", "POST", "/upload", "title=Set%20one&n=2", "application/json" },
        { "POST", true, "content-type: text/plain", "application/json", "POST", "/upload", "title=Set%20one&n=2",
          "text/plain" },
        { "post", true, "", "", "GET", "/upload?title=Set%20one&n=2", "", "" },
        { "PUT", true, "", "", "PUT", "/upload", "title=Set%20one&n=2", "application/x-www-form-urlencoded" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.method) + " " + (c.parametersInBody ? "body" : "query") + " " + c.headers);
        juce::StringPairArray responseHeaders;
        responseHeaders.set("Stale", "x");
        const auto reply = juce::JSON::parse(sendRequest(address, nullptr, nullptr, c.headers, c.contentType, c.method,
                                                         c.parametersInBody, false, &responseHeaders));
        EXPECT_EQ(reply["method"].toString(), c.sentMethod);
        EXPECT_EQ(reply["path"].toString(), c.path);
        const auto body = fromBase64(reply["body"]).toString();
        EXPECT_EQ(body, c.body);
        EXPECT_EQ(headerOf(reply, "Content-Type"), c.sentType);
        if (juce::String(c.sentMethod) != "GET")
        {
            EXPECT_EQ(headerOf(reply, "Content-length"), juce::String(body.getNumBytesAsUTF8()));
        }
        EXPECT_EQ(responseHeaders["Content-Type"], "application/json");
        EXPECT_FALSE(responseHeaders.containsKey("Stale"));
    }
    // The shorter functions, and JSON.
    EXPECT_EQ(juce::JSON::parse(readURL(address, true))["body"].toString(),
              juce::Base64::toBase64("title=Set%20one&n=2"));
    EXPECT_EQ(postURLForJSON(address, {}, {}, true, false)["path"].toString(), "/upload?title=Set%20one&n=2");
    EXPECT_TRUE(postURLForJSON(juce::URL("http://192.0.2.1/"), {}, {}, true, true).isVoid());
    // A reply nested too deeply for the framework's parser, or longer than any document: no answer.
    EXPECT_TRUE(parseJsonReply(readURL(juce::URL(server.url("/deep")), false)).isVoid());
    EXPECT_EQ(readURL(juce::URL(server.url("/huge")), false), "");
    // A cancelled send answers "".
    const auto cancel = [](void*, int, int) { return false; };
    EXPECT_EQ(sendRequest(address, cancel, nullptr, {}, {}, "POST", false, false, nullptr, { upload }), "");
    file.deleteFile();
}

TEST(WebRequests, RetriesBySpacedAttemptsAndGivesUpOnSilence)
{
    CaptureServer server;
    ASSERT_TRUE(server.isRunning());
    struct Run
    {
        int mode;
        const char* key;
        std::vector<int> pauses;
        juce::int64 start = 0, end = 0;
        bool opened = false;
    };
    Run runs[] = { { 2, "a", { 200, 400, 800, 1600, 3200 } },
                   { 3, "b", { 400, 800, 1200, 1600, 2000 } },
                   { 1, "c", { 1, 1 } } };
    juce::int64 silentStart = 0, silentEnd = 0;
    juce::String silentReply = "unset";
    std::vector<std::thread> threads;
    for (auto& run : runs)
        threads.emplace_back([&server, &run, index = static_cast<int>(&run - runs) + 1] {
            run.start = nowMs();
            run.opened =
                openURLStream(juce::URL(server.address(index) + "/"), 0, run.mode, {}, nullptr, nullptr) != nullptr;
            run.end = nowMs();
        });
    threads.emplace_back([&] {
        silentStart = nowMs();
        silentReply = readURL(juce::URL(server.address(4) + "/"), false);
        silentEnd = nowMs();
    });
    tarvelion::test::ThreadJoiner joiner(threads);
    for (auto& thread : threads)
        thread.join();

    // Load can only lengthen a gap: the lower bounds are the pauses (less the clocks' grain).
    constexpr double early = 100.0, late = 600.0;
    for (const auto& run : runs)
    {
        SCOPED_TRACE("retry mode " + juce::String(run.mode));
        EXPECT_FALSE(run.opened);
        const auto times = server.resetTimes(run.key);
        ASSERT_EQ(times.size(), run.pauses.size());
        for (size_t i = 1; i < times.size(); ++i)
        {
            const double gap = times[i] - times[i - 1];
            EXPECT_GE(gap, run.pauses[i - 1] - early) << i;
            EXPECT_LE(gap, run.pauses[i - 1] + late) << i;
        }
        // The pause after the last attempt is waited for too.
        int total = 0;
        for (const int pause : run.pauses)
            total += pause;
        EXPECT_GE(static_cast<double>(run.end - run.start), total - early);
    }
    EXPECT_EQ(silentReply, "");
    EXPECT_GE(silentEnd - silentStart, 4900);
    EXPECT_LT(silentEnd - silentStart, 20000);

    // An attempt that opens is answered at once: five of them take far less than the 2000 ms
    // that a pause after each would add.
    const auto openStart = nowMs();
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(openURLStream(juce::URL(server.url("/open")), 0, 3, {}, nullptr, nullptr), nullptr);
    EXPECT_LT(nowMs() - openStart, 2000);

    // Plain http beyond this computer is refused before any connection.
    const auto start = nowMs();
    EXPECT_EQ(readURL(juce::URL("http://192.0.2.1/"), false), "");
    EXPECT_EQ(openURLStream(juce::URL("http://192.0.2.1/"), 0, 2, {}, nullptr, nullptr), nullptr);
    EXPECT_EQ(openURLStream(juce::URL(server.url("/")), 7, 0, {}, nullptr, nullptr), nullptr);
    EXPECT_LT(nowMs() - start, 1000);
}

namespace
{
const char* const tlsServerScript = R"(
import http.server, os, ssl, sys
cert, key, port_file = sys.argv[1:4]
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        body = b"served over tls"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(port_file + ".tmp", "w") as out:
    out.write(str(server.server_port))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
)";
} // namespace

TEST(WebRequests, ChecksTheServersCertificate)
{
    if (tarvelion::test::inIsolatedRun())
    {
        // In the namespace where the test's certificate is the one trusted.
        const char* port = std::getenv("TARVELION_TLS_PORT");
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(readURL(juce::URL("https://127.0.0.1:" + juce::String(port) + "/"), false), "served over tls");
        return;
    }
    if (geteuid() != 0)
        GTEST_SKIP() << "a private mount namespace needs root";
    const auto folder = juce::File::createTempFile(".tls");
    ASSERT_TRUE(folder.createDirectory());
    const auto cert = folder.getChildFile("cert.pem"), key = folder.getChildFile("key.pem");
    juce::ChildProcess openssl;
    ASSERT_TRUE(openssl.start(juce::StringArray {
        "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
        "subjectAltName=IP:127.0.0.1", "-keyout", key.getFullPathName(), "-out", cert.getFullPathName() }));
    const auto opensslOutput = openssl.readAllProcessOutput();
    ASSERT_TRUE(cert.existsAsFile()) << opensslOutput;

    const auto portFile = folder.getChildFile("port");
    tarvelion::test::LoopbackPythonServer server;
    server.start(tlsServerScript,
                 { cert.getFullPathName().toStdString(), key.getFullPathName().toStdString(),
                   portFile.getFullPathName().toStdString() },
                 portFile);
    const int port = server.waitForPort();
    ASSERT_GT(port, 0);
    // Here the certificate is nobody's: the request fails.
    EXPECT_EQ(readURL(juce::URL("https://127.0.0.1:" + juce::String(port) + "/"), false), "");

    tarvelion::test::Isolation trusted;
    trusted.bindMounts = { { cert.getFullPathName().toStdString(), "/etc/ssl/certs/ca-certificates.crt" } };
    trusted.environment = { "TARVELION_TLS_PORT=" + std::to_string(port) };
    tarvelion::test::rerunIsolated(trusted);
    server.stop();
    folder.deleteRecursively();
}

namespace
{
juce::String curlRange(const juce::String& url, const char* range)
{
    juce::ChildProcess curl;
    if (!curl.start(juce::StringArray { "curl", "-s", "-r", range, url }))
        return "(no curl)";
    return curl.readAllProcessOutput();
}

juce::String readRest(juce::InputStream& stream)
{
    juce::MemoryOutputStream out;
    char buffer[777];
    for (int got; (got = stream.read(buffer, sizeof(buffer))) > 0;)
        out.write(buffer, static_cast<size_t>(got));
    return out.toString();
}
} // namespace

TEST(SeekableWebInputStream, SeeksWithRangesAfterTheCallersHeadersAndUsesOnlyRepliesThatStartThere)
{
    using plinth::test::LoopbackHttpServer;
    LoopbackHttpServer server;
    juce::String text;
    for (int i = 0; i < 500; ++i)
        text << juce::String(i).paddedLeft('0', 9) << "\n";
    LoopbackHttpServer::Resource resource;
    resource.body.append(text.toRawUTF8(), text.getNumBytesAsUTF8());
    server.setResource("/take.txt", resource);
    {
        SeekableWebInputStream stream(juce::URL(server.url("/take.txt")), "Accept-Language: en", nullptr, 0);
        EXPECT_EQ(stream.getTotalLength(), 5000);
        ASSERT_TRUE(stream.setPosition(1000));
        EXPECT_EQ(stream.getPosition(), 1000);
        ASSERT_TRUE(stream.setPosition(1000)); // where it stands: no request
        char ten[10];
        EXPECT_EQ(stream.read(ten, 10), 10);
        EXPECT_EQ(stream.getPosition(), 1010);
        const auto rest = juce::String(ten, 10) + readRest(stream);
        EXPECT_TRUE(stream.isExhausted());
        const auto requests = server.getRequests();
        EXPECT_EQ(rest, curlRange(server.url("/take.txt"), "1000-"));
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_FALSE(requests[0].headers.containsKey("Range"));
        EXPECT_EQ(requests[0].headers["Accept-Language"], "en");
        const auto keys = requests[1].headers.getAllKeys();
        EXPECT_EQ(requests[1].headers["Range"], "bytes=1000-");
        EXPECT_LT(keys.indexOf("Accept-Language", true), keys.indexOf("Range", true));
        EXPECT_GE(keys.indexOf("Accept-Language", true), 0);
        // A read near the end is cut to what is left.
        ASSERT_TRUE(stream.setPosition(4995));
        char buffer[100];
        EXPECT_EQ(stream.read(buffer, 100), 5);
        EXPECT_EQ(stream.read(buffer, 100), 0);
    }
    struct Case
    {
        const char* name;
        bool honourRange;
        const char* contentRange;
        bool sendLength;
        const char* expected; // read from byte 3000 on, ten bytes
    };
    const Case cases[] = {
        { "range ignored: read through from the start", false, "", true, "000000300" },
        { "range answered from another byte: not used", true, "bytes 0-4999/5000", true, "" },
        { "no length in the first reply: nothing to read", true, "", false, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto other = resource;
        other.honourRange = c.honourRange;
        other.contentRange = c.contentRange;
        other.sendLength = c.sendLength;
        server.setResource("/other.txt", other);
        SeekableWebInputStream stream(juce::URL(server.url("/other.txt")), {}, nullptr, 0);
        stream.setPosition(3000);
        char buffer[10];
        const int got = stream.read(buffer, 9);
        EXPECT_EQ(juce::String(buffer, static_cast<size_t>(juce::jmax(0, got))), c.expected);
    }
    // Through openURLStream: the first reply's headers and status.
    juce::StringPairArray headers;
    int status = 0;
    auto stream = openURLStream(juce::URL(server.url("/take.txt")), 1, 0, {}, &status, &headers);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(headers["content-length"], "5000");
}

TEST(WebRequests, DownloadsIntoAFreshFile)
{
    plinth::test::LoopbackHttpServer server;
    plinth::test::LoopbackHttpServer::Resource resource;
    resource.body = testBytes(300000);
    server.setResource("/pack.zip", resource);
    const auto file = juce::File::createTempFile(".zip");
    const auto old = testBytes(500000);
    ASSERT_TRUE(file.replaceWithData(old.getData(), old.getSize()));
    const auto served = juce::File::createTempFile(".served");
    ASSERT_TRUE(served.replaceWithData(resource.body.getData(), resource.body.getSize()));

    ASSERT_TRUE(downloadURLToFile(juce::URL(server.url("/pack.zip")), file));
    juce::ChildProcess cmp;
    ASSERT_TRUE(cmp.start(juce::StringArray { "cmp", file.getFullPathName(), served.getFullPathName() }));
    const auto output = cmp.readAllProcessOutput();
    EXPECT_EQ(cmp.getExitCode(), 0u) << output;
    // A refused address leaves the file as it was.
    EXPECT_FALSE(downloadURLToFile(juce::URL("http://192.0.2.1/pack.zip"), file));
    EXPECT_EQ(file.getSize(), 300000);
    file.deleteFile();
    served.deleteFile();
}
