#pragma once

// One python3 server on loopback playing the OAuth and upload endpoints of the video and mix
// services. It logs every request (method, path, query pairs, the Authorization header, the form
// fields of a form or multipart body, and each multipart file part saved into a folder, with its
// name, file name and type) and answers /log with that log as JSON. /mode?key=value changes how it
// answers: refresh = ok | empty | garbage | error, fileupload = ok | error, upload = ok | slow
// (reads the file 64 KB every 50 ms), story = ok | noid. A story's "playlist" field is logged as
// python3's json reads it.

#include "sharing/WebRequests.h"
#include "tests/LoopbackPythonServer.h"

#include <juce_core/juce_core.h>

namespace sharing_test
{
inline const char* const uploadServiceMockScript = R"(
import email.parser, email.policy, http.server, json, os, sys, threading, time, urllib.parse
port_file, save_dir = sys.argv[1], sys.argv[2]
lock = threading.Lock()
log = []
modes = {}
saved = [0]
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    def log_message(self, *args):
        pass
    def do_GET(self):
        self.answer()
    def do_POST(self):
        self.answer()
    def reply(self, text, ctype="application/json"):
        data = text.encode()
        try:
            self.send_response(200)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        except OSError:
            pass
    def answer(self):
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        query = urllib.parse.parse_qsl(url.query, keep_blank_values=True)
        if path == "/log":
            with lock:
                return self.reply(json.dumps(log))
        if path == "/mode":
            with lock:
                modes.update(dict(query))
            return self.reply("{}")
        entry = {"method": self.command, "path": path, "query": query,
                 "auth": self.headers.get("Authorization", ""), "fields": [], "parts": [], "complete": False}
        with lock:
            log.append(entry)
            mode = dict(modes)
        length = int(self.headers.get("Content-Length", "0"))
        body = b""
        while len(body) < length:
            chunk = self.rfile.read(min(65536, length - len(body)))
            if not chunk:
                return
            body += chunk
            if path == "/upload" and mode.get("upload") == "slow":
                time.sleep(0.05)
        ctype = self.headers.get("Content-Type", "")
        fields, parts = [], []
        if ctype.startswith("multipart/"):
            message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
                b"Content-Type: " + ctype.encode() + b"\r\n\r\n" + body)
            for part in message.iter_parts():
                name = part.get_param("name", header="content-disposition")
                data = part.get_payload(decode=True)
                if part.get_filename() is None:
                    fields.append([name, data.decode()])
                else:
                    with lock:
                        saved[0] += 1
                        target = os.path.join(save_dir, "%d-%s" % (saved[0], part.get_filename()))
                    with open(target, "wb") as out:
                        out.write(data)
                    parts.append({"name": name, "filename": part.get_filename(),
                                  "type": part.get_content_type(), "saved": target, "size": len(data)})
        elif body:
            fields = urllib.parse.parse_qsl(body.decode(), keep_blank_values=True)
        with lock:
            entry["fields"], entry["parts"], entry["complete"] = fields, parts, True
        form = dict(fields)
        port = self.server.server_port
        if path in ("/oauth/token", "/oauth/access_token"):
            if form.get("grant_type") == "refresh_token":
                answer = mode.get("refresh", "ok")
                if answer == "ok":
                    return self.reply(json.dumps({"access_token": "AT2", "expires_in": 3600, "refresh_token": "RT2"}))
                if answer == "error":
                    return self.reply(json.dumps({"error": "invalid_grant", "error_description": "expired"}))
                return self.reply("" if answer == "empty" else "<html>busy</html>")
            return self.reply(json.dumps({"access_token": "AT-" + form.get("code", ""), "expires_in": 3600,
                                          "refresh_token": "RT1"}))
        if path == "/dialog/oauth":
            # The login page: signed in at once, it sends the browser to the redirect address with
            # the token in the fragment (and, asked for, another sign-in's state); or it stays.
            if mode.get("login") == "stay":
                return self.reply("<html><body>Sign in</body></html>", "text/html")
            asked = dict(query)
            state = "nonce=0000" if mode.get("login") == "otherstate" else asked.get("state", "")
            target = (asked.get("redirect_uri", "") + "#access_token=T&expires_in=3600&state="
                      + urllib.parse.quote(state, safe=""))
            return self.reply("<html><body>Signed in<script>location.replace(%s)</script></body></html>"
                              % json.dumps(target), "text/html")
        if path == "/connect/login_success.html":
            return self.reply("<html><body>Success</body></html>", "text/html")
        if path == "/user/me":
            return self.reply(json.dumps({"id": "u1", "fullname": "Ada Lovelace"}))
        if path == "/me/":
            return self.reply(json.dumps({"username": "ada", "pictures": {"medium": ""}}))
        if path == "/file/upload":
            if mode.get("fileupload") == "error":
                return self.reply(json.dumps({"error": {"message": "no room", "code": 403}}))
            return self.reply(json.dumps({"upload_url": "http://127.0.0.1:%d/upload?sig=a%%2Bb" % port}))
        if path == "/upload":
            return self.reply(json.dumps({"url": "http://127.0.0.1/uploaded/f1"}))
        if path == "/videos":
            return self.reply(json.dumps({"id": "x7vid"}))
        if path.startswith("/video/"):
            return self.reply(json.dumps({"id": path[7:], "url": "https://dm.example/video/" + path[7:],
                                          "thumbnail_url": "http://127.0.0.1:%d/thumb.jpg" % port}))
        if path == "/v2.1/me/staging_resources":
            return self.reply(json.dumps({"uri": "fbstaging://graph.example/staged/77"}))
        if path.startswith("/v2.1/me/") and path.endswith(":mix"):
            with lock:
                entry["playlist"] = json.loads(form.get("playlist", "null"))
            return self.reply("{}" if mode.get("story") == "noid" else json.dumps({"id": "st1"}))
        if path == "/me":
            return self.reply(json.dumps({"id": "f1", "name": "Ada", "email": "ada@example.org",
                                          "picture": {"data": {"url": ""}}}))
        if path == "/upload/":
            return self.reply(json.dumps({"result": {"success": True, "key": "/ada/my-show/"}}))
        self.reply("{}")
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
with open(port_file + ".tmp", "w") as out:
    out.write(str(server.server_port))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
)";

class UploadServiceMock
{
public:
    UploadServiceMock()
    {
        folder = juce::File::createTempFile(".mock");
        folder.createDirectory();
        const auto portFile = folder.getChildFile("port");
        server.start(uploadServiceMockScript,
                     { portFile.getFullPathName().toStdString(), folder.getFullPathName().toStdString() }, portFile);
        port = server.waitForPort();
    }
    ~UploadServiceMock()
    {
        server.stop();
        folder.deleteRecursively();
    }

    bool isRunning() const { return port > 0; }
    juce::String host() const { return "127.0.0.1:" + juce::String(port); }
    juce::String url(const juce::String& path) const { return "http://" + host() + path; }
    void setMode(const juce::String& key, const juce::String& value) const
    {
        remote_media::readURL(juce::URL(url("/mode")).withParameter(key, value), false);
    }
    /** The requests so far, oldest first. */
    juce::Array<juce::var> getLog() const
    {
        juce::Array<juce::var> entries;
        const auto parsed = juce::JSON::parse(remote_media::readURL(juce::URL(url("/log")), false));
        if (auto* list = parsed.getArray())
            entries = *list;
        return entries;
    }
    /** The logged requests' "METHOD path" lines. */
    juce::StringArray getRequestLines() const
    {
        juce::StringArray lines;
        for (const auto& entry : getLog())
            lines.add(entry["method"].toString() + " " + entry["path"].toString());
        return lines;
    }

    /** "name=value" for each pair of a logged list ("query" or "fields"). */
    static juce::StringArray pairs(const juce::var& entry, const char* list)
    {
        juce::StringArray lines;
        if (auto* items = entry[list].getArray())
            for (const auto& pair : *items)
                lines.add(pair[0].toString() + "=" + pair[1].toString());
        return lines;
    }

private:
    tarvelion::test::LoopbackPythonServer server;
    juce::File folder;
    int port = 0;
};
} // namespace sharing_test
