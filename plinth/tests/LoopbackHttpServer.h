#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the network tests: serves in-memory resources, honours
// (or ignores) "Range: bytes=N-", can cut a response short, and records every request's headers.
// Each connection on a thread of its own (a stalled response does not hold up the next), joined
// when the server ends; "Connection: close" on every response.

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace plinth::test
{
class LoopbackHttpServer
{
public:
    struct Resource
    {
        juce::MemoryBlock body;
        int status = 200;
        bool honourRange = true;
        bool sendLength = true;           // false: no Content-Length, the end is the connection's close
        juce::int64 announcedLength = -1; // >= 0: this Content-Length is sent instead of the real one
        juce::int64 cutAfterOnce = -1;    // >= 0: the next response stops after this many body bytes
        int holdBeforeCloseMs = 0;        // after a cut, keep the connection open (silent) up to this long,
                                          // or until the client gives up and closes it
        juce::String contentRange;        // when not empty, sent on a 206 instead of the computed one
        juce::String etag;                // when not empty, sent as ETag; an If-Range naming another
                                          // value gets the whole resource (200)
    };

    struct Request
    {
        juce::String method;
        juce::String path;
        juce::StringPairArray headers;
    };

    LoopbackHttpServer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0; // a free port
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(listener, 8) == 0)
        {
            socklen_t length = sizeof(address);
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
            port = ntohs(address.sin_port);
        }
        worker = std::thread([this] { serve(); });
    }

    ~LoopbackHttpServer()
    {
        running = false;
        worker.join();
        for (auto& connection : connections)
            connection.join();
        ::close(listener);
    }

    int getPort() const noexcept { return port; }
    juce::String url(const juce::String& path) const { return "http://127.0.0.1:" + juce::String(port) + path; }

    void setResource(const juce::String& path, Resource resource)
    {
        std::lock_guard<std::mutex> lock(mutex);
        resources[path] = std::move(resource);
    }

    std::vector<Request> getRequests() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }

private:
    void serve()
    {
        while (running)
        {
            pollfd p { listener, POLLIN, 0 };
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            connections.emplace_back([this, connection] {
                handle(connection);
                ::close(connection);
            });
        }
    }

    static bool sendAll(int connection, const void* data, size_t size)
    {
        const char* p = static_cast<const char*>(data);
        while (size > 0)
        {
            const ssize_t n = ::send(connection, p, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            p += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    void handle(int connection)
    {
        std::string head;
        char c = 0;
        while (head.size() < 65536 && head.find("\r\n\r\n") == std::string::npos)
        {
            pollfd p { connection, POLLIN, 0 };
            if (::poll(&p, 1, 5000) <= 0 || ::recv(connection, &c, 1, 0) != 1)
                return;
            head.push_back(c);
        }

        juce::StringArray lines;
        lines.addLines(juce::String(head));
        Request request;
        request.method = lines[0].upToFirstOccurrenceOf(" ", false, false);
        request.path = lines[0].fromFirstOccurrenceOf(" ", false, false).upToFirstOccurrenceOf(" ", false, false);
        for (int i = 1; i < lines.size(); ++i)
            if (lines[i].containsChar(':'))
                request.headers.set(lines[i].upToFirstOccurrenceOf(":", false, false).trim(),
                                    lines[i].fromFirstOccurrenceOf(":", false, false).trim());

        Resource resource;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(request);
            auto it = resources.find(request.path.upToFirstOccurrenceOf("?", false, false));
            if (it != resources.end())
            {
                found = true;
                resource = it->second;
                it->second.cutAfterOnce = -1;
            }
        }

        if (!found)
        {
            const std::string notFound =
                "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
            sendAll(connection, notFound.data(), notFound.size());
            return;
        }

        const auto size = static_cast<juce::int64>(resource.body.getSize());
        juce::int64 start = 0;
        // (A range past the end is not needed by the tests; it is clamped to an empty body.)
        int status = resource.status;
        const juce::String range = request.headers["Range"];
        const juce::String ifRange = request.headers["If-Range"];
        const bool validatorHolds = ifRange.isEmpty() || ifRange == resource.etag;
        if (status == 200 && resource.honourRange && validatorHolds && range.startsWith("bytes=")
            && range.endsWithChar('-'))
        {
            start = juce::jlimit<juce::int64>(0, size, range.substring(6).dropLastCharacters(1).getLargeIntValue());
            status = 206;
        }

        juce::String reply;
        reply << "HTTP/1.1 " << status
              << (status == 206   ? " Partial Content"
                  : status == 200 ? " OK"
                                  : " Error")
              << "\r\n";
        // First, as real servers do: JUCE's curl backend loses the first header line of a response.
        reply << "Server: plinth-test\r\n";
        if (status == 206)
            reply << "Content-Range: "
                  << (resource.contentRange.isNotEmpty()
                          ? resource.contentRange
                          : "bytes " + juce::String(start) + "-" + juce::String(size - 1) + "/" + juce::String(size))
                  << "\r\n";
        if (resource.etag.isNotEmpty())
            reply << "ETag: " << resource.etag << "\r\n";
        const juce::int64 length = size - start;
        if (resource.announcedLength >= 0)
            reply << "Content-Length: " << resource.announcedLength << "\r\n";
        else if (resource.sendLength)
            reply << "Content-Length: " << length << "\r\n";
        reply << "Connection: close\r\n\r\n";
        if (!sendAll(connection, reply.toRawUTF8(), reply.getNumBytesAsUTF8()))
            return;

        juce::int64 toSend = length;
        if (resource.cutAfterOnce >= 0)
            toSend = juce::jmin(toSend, resource.cutAfterOnce);
        const char* body = static_cast<const char*>(resource.body.getData()) + start;
        if (toSend > 0 && !sendAll(connection, body, static_cast<size_t>(toSend)))
            return;
        if (resource.cutAfterOnce >= 0 && resource.holdBeforeCloseMs > 0)
        {
            pollfd p { connection, POLLIN, 0 };
            ::poll(&p, 1, resource.holdBeforeCloseMs);
        }
    }

    int listener = -1;
    int port = 0;
    std::atomic<bool> running { true };
    mutable std::mutex mutex;
    std::map<juce::String, Resource> resources;
    std::vector<Request> requests;
    std::thread worker;
    std::vector<std::thread> connections; // the accepting thread's own

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LoopbackHttpServer)
};
} // namespace plinth::test
