#pragma once

// A python3 http.server on 127.0.0.1 serving a folder, for tests of code that loads web pages:
// it picks a free port, and every request it answers goes as a line ("GET /page.html ...") to a
// log the test reads. Stopped (killed and waited for) with the object.

#include "tests/LoopbackPythonServer.h"

#include <juce_core/juce_core.h>

namespace tarvelion::test
{
class LoopbackWebServer
{
public:
    /** Serves the folder; the port file and the log are written beside it, not in it. */
    explicit LoopbackWebServer(const juce::File& root)
        : portFile(root.getSiblingFile(root.getFileName() + "-port")),
          logFile(root.getSiblingFile(root.getFileName() + "-requests.log"))
    {
        static const char* const script = R"(
import functools, http.server, os, sys
root, port_file, log_file = sys.argv[1:4]
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        with open(log_file, "a") as log:
            log.write(format % args + "\n")
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=root))
with open(port_file + ".tmp", "w") as out:
    out.write(str(server.server_port))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
)";
        logFile.deleteFile();
        server.start(script,
                     { root.getFullPathName().toStdString(), portFile.getFullPathName().toStdString(),
                       logFile.getFullPathName().toStdString() },
                     portFile);
    }
    ~LoopbackWebServer()
    {
        server.stop();
        portFile.deleteFile();
        logFile.deleteFile();
    }
    LoopbackWebServer(const LoopbackWebServer&) = delete;
    LoopbackWebServer& operator=(const LoopbackWebServer&) = delete;

    /** The port once the server listens (waiting up to 20 s); 0 when it never did. */
    int waitForPort() { return server.waitForPort(); }
    /** http://127.0.0.1:<port><path>; the path starts with a slash. */
    juce::String address(const juce::String& path) { return "http://127.0.0.1:" + juce::String(waitForPort()) + path; }
    /** The request lines so far. */
    juce::String requests() const { return logFile.loadFileAsString(); }

private:
    juce::File portFile, logFile;
    LoopbackPythonServer server;
};
} // namespace tarvelion::test
