#pragma once

// For tests of framed channels: a python3 TCP listener on 127.0.0.1, run as this user or as another
// one (setpriv), that accepts every connection, reports what arrives and writes what it is told.
// Frames are three big-endian 32-bit words (type, tag, payload length) and the payload.
// Reports, one line each in a scratch file: "port <n>" (or "failed" when the port is taken), "accepted <n>", "frame
// <conn> <type> <tag> <payload hex>", "closed <conn> <bytes received>". Commands on its standard input: "send <type>
// <tag> <payload hex>" and "raw <hex>" (to every open connection), "close" (every connection), "unlisten" (stop
// accepting: later connections are refused, open ones stay).

#include "tests/MessageLoop.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelion::test
{
class ChannelListener
{
public:
    /** port 0 takes a free port; asUser "" runs as this user, else as that account. */
    explicit ChannelListener(int port = 0, const juce::String& asUser = {})
    {
        ::chmod(folder.getFullPathName().toRawUTF8(), 0777);
        events.create();
        ::chmod(events.getFullPathName().toRawUTF8(), 0666);
        std::string command;
        if (asUser.isNotEmpty())
            command = "setpriv --reuid=" + asUser.toStdString() + " --regid=nogroup --clear-groups ";
        command += "/usr/bin/python3 -u -c '" + std::string(script) + "' " + std::to_string(port) + " "
                   + events.getFullPathName().toStdString();
        pipe = ::popen(command.c_str(), "w");
        if (pipe != nullptr && pumpUntil([this] { return lines().size() > 0; }, 10000))
            listeningPort = lines()[0].startsWith("port ") ? lines()[0].substring(5).getIntValue() : 0;
    }
    ~ChannelListener()
    {
        if (pipe != nullptr)
            ::pclose(pipe); // end of input ends the listener
        folder.deleteRecursively();
    }
    ChannelListener(const ChannelListener&) = delete;
    ChannelListener& operator=(const ChannelListener&) = delete;

    /** The port listened on; 0 when the listener did not start. */
    int port() const { return listeningPort; }
    juce::StringArray lines() const { return juce::StringArray::fromLines(events.loadFileAsString().trim()); }
    /** Report lines starting with prefix. */
    juce::StringArray linesStartingWith(const juce::String& prefix) const
    {
        juce::StringArray found;
        for (const auto& line : lines())
            if (line.startsWith(prefix))
                found.add(line);
        return found;
    }
    /** Runs the message loop until a report line starting with prefix is there count times. */
    bool waitFor(const juce::String& prefix, int count = 1, int timeoutMs = 5000, WAIT_SITE_ARGUMENTS) const
    {
        return pumpUntil([&] { return linesStartingWith(prefix).size() >= count; }, timeoutMs, file, line);
    }
    void command(const std::string& line)
    {
        std::fputs((line + "\n").c_str(), pipe);
        std::fflush(pipe);
    }

private:
    static constexpr const char* script = R"PY(
import socket, struct, sys, threading
port, path = int(sys.argv[1]), sys.argv[2]
out = open(path, "a", buffering=1)
lock = threading.Lock()
def report(text):
    with lock:
        out.write(text + "\n")
server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    server.bind(("127.0.0.1", port))
    server.listen(8)
except OSError:
    report("failed")
    sys.exit(1)
report("port %d" % server.getsockname()[1])
connections = []
def serve(number, conn):
    data, total = b"", 0
    while True:
        try:
            chunk = conn.recv(65536)
        except OSError:
            chunk = b""
        if not chunk:
            break
        total += len(chunk)
        data += chunk
        while len(data) >= 12:
            kind, tag, length = struct.unpack(">III", data[:12])
            if len(data) < 12 + length:
                break
            report("frame %d %d %d %s" % (number, kind, tag, data[12:12 + length].hex()))
            data = data[12 + length:]
    report("closed %d %d" % (number, total))
def accept():
    number = 0
    while True:
        try:
            conn, _ = server.accept()
        except OSError:
            break
        number += 1
        with lock:
            connections.append(conn)
        report("accepted %d" % number)
        threading.Thread(target=serve, args=(number, conn), daemon=True).start()
threading.Thread(target=accept, daemon=True).start()
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "unlisten":
        try:
            server.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        server.close()
        report("unlistened")
        continue
    if words[0] == "send":
        payload = bytes.fromhex(words[3]) if len(words) > 3 else b""
        message = struct.pack(">III", int(words[1]), int(words[2]), len(payload)) + payload
    elif words[0] == "raw":
        message = bytes.fromhex(words[1])
    else:
        message = None
    with lock:
        for conn in connections:
            try:
                if message is None:
                    conn.shutdown(socket.SHUT_RDWR)
                else:
                    conn.sendall(message)
            except OSError:
                pass
        if message is None:
            connections.clear()
)PY";

    // A fresh folder of its own: tests in private networks run in PID namespaces of their own, where
    // side-by-side runs share process ids (and /tmp).
    static juce::File makeFolder()
    {
        char path[] = "/tmp/tarvelion-channel-XXXXXX";
        return ::mkdtemp(path) != nullptr ? juce::File(path) : juce::File();
    }

    juce::File folder { makeFolder() };
    juce::File events { folder.getChildFile("events.txt") };
    FILE* pipe = nullptr;
    int listeningPort = 0;
};
} // namespace tarvelion::test
