#pragma once

// One python3 server on loopback standing in for the services' OAuth and API hosts. Every request
// is appended to a log file as one JSON line: method, path, query pairs in order (parse_qsl), the
// headers, the form fields of a form body in order, and the parts of a multipart body in order
// (the email parser), each file part saved under the files folder. A browser's visit to an
// authorisation page ("/connect", "/o/oauth2/auth") is logged the same way. For a token request
// that carries a "code_verifier" the log also holds its S256 challenge, computed with hashlib.
// "/stream/..." serves the file "stream.audio" of the files folder whole.

#include "tests/IsolatedRun.h"
#include "tests/LoopbackPythonServer.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace sharing_test
{
/** A command's output (stderr too) and exit code. */
struct ShellResult
{
    juce::String output;
    int exitCode = -1;
};

/** Runs a command through sh -c with the environment given before it. */
inline ShellResult runCommand(const juce::String& command)
{
    ShellResult run;
    juce::ChildProcess child;
    if (!child.start(juce::StringArray { "sh", "-c", command + " 2>&1" }))
        return run;
    run.output = child.readAllProcessOutput();
    child.waitForProcessToFinish(60000);
    run.exitCode = static_cast<int>(child.getExitCode());
    return run;
}

/** Whether this process is a run of expectPassesWithAKeyring's. */
inline bool inKeyringRun() { return tarvelion::test::isolatedRunLabel() == "keyring"; }

/** The body of a test that runs another test of this binary under a keyring of its own (in a
    temporary HOME, with this display, for a web view) and expects it to pass; it skips in that run
    itself, and without the tools. */
inline void expectPassesWithAKeyring(const juce::String& testName)
{
    if (inKeyringRun())
        GTEST_SKIP();
    if (!tarvelion::test::haveKeyringTools())
        GTEST_SKIP() << "dbus-run-session, gnome-keyring-daemon or secret-tool missing (scripts/install-deps)";
    const juce::TemporaryFile homeFolder;
    const juce::File home = homeFolder.getFile();
    ASSERT_TRUE(home.createDirectory());
    const auto run = tarvelion::test::runIsolated(
        testName.toStdString(), tarvelion::test::keyringSession(home.getFullPathName().toStdString()));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.passed()) << run.output;
    home.deleteRecursively();
}

inline const char* const serviceMockScript = R"PY(
import base64, email.parser, email.policy, hashlib, http.server, json, os, sys, threading, time, urllib.parse
port_file, log_file, files_dir, expires_in = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
lock = threading.Lock()
counter = [0]
def track(base, n, sharing="public", streamable=True, uri=""):
    return {"id": n, "title": "Track %d" % n, "streamable": streamable, "downloadable": False,
            "stream_url": (base + "/stream/%d.mp3" % n) if streamable else "", "uri": uri,
            "sharing": sharing, "user": {"username": "artist%d" % n, "avatar_url": "http://a/%d" % n},
            "duration": 1000 * n, "bpm": 120, "key_signature": "Am", "genre": "House",
            "permalink_url": "http://sc/%d" % n, "artwork_url": "http://art/%d-large.jpg" % n,
            "release_year": 2014, "label_name": "L", "created_at": "2014/03/01 10:00:00 +0000"}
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
    def send(self, body, status=200, headers=(), ctype="application/json"):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(data)
    def read_body(self, slow):
        length = int(self.headers.get("Content-Length", "0"))
        if not slow:
            return self.rfile.read(length) if length > 0 else b""
        got = b""
        while len(got) < length:
            piece = self.rfile.read(min(4096, length - len(got)))
            if not piece:
                break
            got += piece
            time.sleep(0.05)
        return got
    def answer(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qsl(url.query, keep_blank_values=True)
        entry = {"method": self.command, "path": url.path, "query": query,
                 "headers": [[k, v] for k, v in self.headers.items()], "fields": [], "parts": []}
        ctype = self.headers.get("Content-Type", "")
        try:
            body = self.read_body(self.command == "POST" and url.path == "/tracks.json" and os.path.exists(files_dir + "/slow"))
        except Exception:
            entry["broken"] = True
            body = b""
        if ctype.startswith("multipart/"):
            message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
                b"Content-Type: " + ctype.encode() + b"\r\n\r\n" + body)
            for part in message.iter_parts():
                name = part.get_param("name", header="content-disposition")
                filename = part.get_filename()
                payload = part.get_payload(decode=True) or b""
                item = {"name": name, "type": part.get_content_type()}
                if filename is not None:
                    with lock:
                        counter[0] += 1
                        saved = os.path.join(files_dir, "%d-%s" % (counter[0], os.path.basename(filename)))
                    with open(saved, "wb") as f:
                        f.write(payload)
                    item["file"] = saved
                    item["size"] = len(payload)
                else:
                    item["value"] = payload.decode("utf-8", "replace")
                entry["parts"].append(item)
        elif ctype.startswith("application/json"):
            entry["json"] = body.decode("utf-8", "replace")
        elif body and self.command in ("POST",):
            entry["fields"] = urllib.parse.parse_qsl(body.decode(), keep_blank_values=True)
        elif body:
            with lock:
                counter[0] += 1
                saved = os.path.join(files_dir, "%d-put.bin" % counter[0])
            with open(saved, "wb") as f:
                f.write(body)
            entry["file"] = saved
            entry["size"] = len(body)
        fields = dict(entry["fields"])
        if "code_verifier" in fields:
            digest = hashlib.sha256(fields["code_verifier"].encode()).digest()
            entry["verifier_s256"] = base64.urlsafe_b64encode(digest).decode().rstrip("=")
        with lock:
            with open(log_file, "a") as f:
                f.write(json.dumps(entry) + "\n")
        if entry.get("broken"):
            return
        base = "http://127.0.0.1:%d" % self.server.server_address[1]
        p = url.path
        q = dict(query)
        if p == "/oauth2/token":
            self.send(json.dumps({"access_token": "mock-token-" + fields.get("code", "")}))
        elif p == "/o/oauth2/token":
            if fields.get("grant_type") == "refresh_token":
                if fields.get("refresh_token") == "bad-refresh":
                    self.send(json.dumps({"error": "invalid_grant"}))
                else:
                    self.send(json.dumps({"access_token": "g-access-2", "expires_in": 3600}))
            else:
                self.send(json.dumps({"access_token": "g-access-" + fields.get("code", ""), "token_type": "Bearer",
                                      "expires_in": expires_in, "refresh_token": "g-refresh"}))
        elif p == "/me.json":
            self.send(json.dumps({"id": 42, "username": "mock-user", "avatar_url": "", "followers_count": 3,
                                  "track_count": 2, "public_favorites_count": 1, "permalink_url": "http://sc/me"}))
        elif p == "/tracks.json" and self.command == "POST":
            title = [x.get("value") for x in entry["parts"] if x["name"] == "track[title]"]
            if title and title[0] == "fail":
                self.send(json.dumps({"error": {"message": "Quota exceeded", "code": 403}}))
            else:
                self.send(json.dumps({"id": 123, "permalink_url": "http://sc/mock/123", "artwork_url": "http://art/123"}))
        elif p.startswith("/stream/"):
            audio = os.path.join(files_dir, "stream.audio")
            data = open(audio, "rb").read() if os.path.exists(audio) else b""
            self.send(data, status=200 if data else 404, ctype="audio/mpeg")
        elif p.startswith("/tracks/") and p.endswith("/comments"):
            self.send("{}")
        elif p in ("/tracks.json", "/me/tracks.json", "/me/favorites.json"):
            self.send(json.dumps([track(base, 1), track(base, 2, "private"), track(base, 3, streamable=False)]))
        elif p.startswith("/tracks/") and p.endswith(".json"):
            self.send(json.dumps(track(base, int(p[len("/tracks/"):-5]))))
        elif p == "/track-uri/7":
            self.send(json.dumps({"streamable": True, "stream_url": base + "/stream/7.mp3"}))
        elif p == "/me/activities/tracks/affiliated.json" or p == "/charts":
            key = "origin" if p.startswith("/me") else "track"
            self.send(json.dumps({"collection": [{key: track(base, 4)}, {key: track(base, 5)}]}))
        elif p == "/me/playlists.json":
            self.send(json.dumps([{"id": 77, "title": "Set A", "tracks": [track(base, 6), track(base, 7, uri=base + "/track-uri/7")]},
                                  {"id": 78, "title": "Set B", "tracks": []}]))
        elif p == "/resolve.json":
            self.send(json.dumps(track(base, 8, "private")))
        elif p == "/youtube/v3/channels":
            self.send(json.dumps({"items": [{"snippet": {"title": "Mock Channel",
                                  "thumbnails": {"default": {"url": ""}}}}]}))
        elif p == "/o/oauth2/revoke":
            self.send("")
        elif p == "/upload/youtube/v3/videos":
            title = json.loads(entry.get("json") or "{}").get("snippet", {}).get("title", "")
            if title == "nolocation":
                self.send("{}", headers=[("message", "Quota exceeded")])
            else:
                self.send("{}", headers=[("Location", base + "/upload-target/" + urllib.parse.quote(title))])
        elif p.startswith("/upload-target/"):
            vid = "" if p.endswith("/emptyid") else "vid123"
            self.send(json.dumps({"id": vid, "snippet": {"thumbnails": {"default": {"url": "http://thumb/1"}}}}))
        elif p.startswith("/feeds/api/videos/"):
            self.send(json.dumps({"entry": {"title": {"$t": "Mock Video"}, "author": [{"name": {"$t": "Mock Author"}}]}}))
        elif p == "/get_video_info":
            entries = ["type=video%2Fwebm&url=" + urllib.parse.quote(base + "/v/first?sig=1", safe=""),
                       "type=video%2Fmp4&url=" + urllib.parse.quote(base + "/v/second", safe=""),
                       "type=video%2F3gpp&url=" + urllib.parse.quote(base + "/v/third", safe="")]
            status = "fail" if q.get("video_id") == "refused" else "ok"
            self.send("status=" + status + "&url_encoded_fmt_stream_map=" + urllib.parse.quote(",".join(entries), safe=""),
                      ctype="application/x-www-form-urlencoded")
        else:
            self.send("", status=200, ctype="text/html")
class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
server = Server(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
)PY";

/** The mock and its log, in a folder of its own. */
class ServiceMock
{
public:
    /** expiresIn: the "expires_in" of Google's first token. */
    explicit ServiceMock(int expiresIn = 3600)
    {
        folder =
            juce::File::getSpecialLocation(juce::File::tempDirectory)
                .getChildFile("service-mock-" + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()));
        folder.createDirectory();
        files().createDirectory();
        server.start(serviceMockScript,
                     { folder.getChildFile("port").getFullPathName().toStdString(),
                       logFile().getFullPathName().toStdString(), files().getFullPathName().toStdString(),
                       std::to_string(expiresIn) },
                     folder.getChildFile("port"));
        port = server.waitForPort();
    }
    ~ServiceMock()
    {
        server.stop();
        folder.deleteRecursively();
    }

    juce::String base() const { return "http://127.0.0.1:" + juce::String(port); }
    juce::File files() const { return folder.getChildFile("files"); }
    juce::File logFile() const { return folder.getChildFile("log.jsonl"); }
    juce::File getFolder() const { return folder; }

    /** The logged requests, in order. */
    juce::Array<juce::var> entries() const
    {
        juce::Array<juce::var> all;
        for (const auto& line : juce::StringArray::fromLines(logFile().loadFileAsString()))
            if (line.isNotEmpty())
                all.add(juce::JSON::parse(line));
        return all;
    }
    /** The logged requests to the path (with the method when given). */
    juce::Array<juce::var> requests(const juce::String& path, const juce::String& method = {}) const
    {
        juce::Array<juce::var> found;
        for (const auto& entry : entries())
            if (entry["path"].toString() == path && (method.isEmpty() || entry["method"].toString() == method))
                found.add(entry);
        return found;
    }
    void clearLog() const { logFile().deleteFile(); }

    /** The pairs of a logged list ("query", "fields") as names and values in order. */
    static juce::StringPairArray pairs(const juce::var& entry, const char* list)
    {
        juce::StringPairArray result(false);
        if (const auto* items = entry[list].getArray())
            for (const auto& pair : *items)
                result.set(pair[0].toString(), pair[1].toString());
        return result;
    }
    static juce::String header(const juce::var& entry, const juce::String& name)
    {
        if (const auto* items = entry["headers"].getArray())
            for (const auto& pair : *items)
                if (pair[0].toString().equalsIgnoreCase(name))
                    return pair[1].toString();
        return {};
    }

    int port = 0;

private:
    juce::File folder;
    tarvelion::test::LoopbackPythonServer server;
};

} // namespace sharing_test
