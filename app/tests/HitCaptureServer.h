#pragma once

// A python3 server on 127.0.0.1 that records every POST it receives, for the analytics tests: one
// line per request in its log, the path, the User-Agent and the body (form parameters in their
// order, as parse_qsl reads them) as JSON. What it answers is set through files beside the log:
//   status        the reply's status (200 without the file)
//   status-header a value for a "HTTPStatusCode" reply header (none without the file)
//   hold          while it exists, a request is recorded at once but answered only after it goes
// Every connection, whatever it sends, adds a line to connections.log.
// Stopped (killed and waited for) with the object.

#include "tests/LoopbackPythonServer.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tarvelion::test
{
class HitCaptureServer
{
public:
    struct Hit
    {
        juce::String path, userAgent;
        juce::StringArray names, values; // in the body's order
        juce::String get(const juce::String& name) const { return values[names.indexOf(name)]; }
        bool has(const juce::String& name) const { return names.contains(name); }
    };

    explicit HitCaptureServer(const juce::File& folder) : folder(folder)
    {
        static const char* const script = R"(
import http.server, json, os, sys, time, urllib.parse
folder = sys.argv[1]
def control(name):
    path = os.path.join(folder, name)
    return open(path).read().strip() if os.path.exists(path) else None
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, format, *args):
        pass
    def setup(self):
        super().setup()
        with open(os.path.join(folder, "connections.log"), "a") as log:
            log.write("connection\n")
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode()
        record = {"path": self.path, "ua": self.headers.get("User-Agent", ""),
                  "body": urllib.parse.parse_qsl(body, keep_blank_values=True)}
        with open(os.path.join(folder, "hits.log"), "a") as log:
            log.write(json.dumps(record) + "\n")
        while os.path.exists(os.path.join(folder, "hold")):
            time.sleep(0.01)
        status = int(control("status") or "200")
        self.send_response(status)
        header = control("status-header")
        if header is not None:
            self.send_header("HTTPStatusCode", header)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"ok")
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(os.path.join(folder, "port.tmp"), "w") as out:
    out.write(str(server.server_port))
os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
server.serve_forever()
)";
        folder.createDirectory();
        server.start(script, { folder.getFullPathName().toStdString() }, folder.getChildFile("port"));
    }
    HitCaptureServer(const HitCaptureServer&) = delete;
    HitCaptureServer& operator=(const HitCaptureServer&) = delete;

    /** The port once the server listens (waiting up to 20 s); 0 when it never did. */
    int waitForPort() { return server.waitForPort(); }
    /** "http://127.0.0.1:<port>". */
    juce::String host() { return "http://127.0.0.1:" + juce::String(waitForPort()); }

    void setStatus(int status) { folder.getChildFile("status").replaceWithText(juce::String(status)); }
    void setStatusHeader(const juce::String& value) { folder.getChildFile("status-header").replaceWithText(value); }
    void hold(bool on) { on ? folder.getChildFile("hold").create() : folder.getChildFile("hold").deleteFile(); }

    /** How many connections were made to the server so far. */
    int connections() const
    {
        juce::StringArray lines;
        lines.addLines(folder.getChildFile("connections.log").loadFileAsString());
        lines.removeEmptyStrings();
        return lines.size();
    }

    /** Every request recorded so far, oldest first. */
    std::vector<Hit> hits() const
    {
        std::vector<Hit> result;
        juce::StringArray lines;
        lines.addLines(folder.getChildFile("hits.log").loadFileAsString());
        for (const auto& line : lines)
        {
            const auto record = juce::JSON::parse(line);
            if (!record.isObject())
                continue; // a line being written
            Hit hit;
            hit.path = record["path"].toString();
            hit.userAgent = record["ua"].toString();
            if (const auto* pairs = record["body"].getArray())
                for (const auto& pair : *pairs)
                {
                    hit.names.add(pair[0].toString());
                    hit.values.add(pair[1].toString());
                }
            result.push_back(hit);
        }
        return result;
    }

private:
    juce::File folder;
    LoopbackPythonServer server;
};
} // namespace tarvelion::test
