#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace remote_media
{
/** A file sent with a POST: from disk, or (when data is not empty) from memory. */
struct FileToUpload
{
    juce::String parameterName;
    juce::File file;
    /** The name told to the server; empty: the file's name. */
    juce::String filename;
    juce::String mimeType;
    juce::MemoryBlock data;
};

/** What the request functions send is shaped by these beside the address itself (its
    parameters and its POST data). The framework's address keeps its files to itself, so the
    files to send come here. */
struct RequestOptions
{
    /** The address's parameters go into a POST's body; false keeps them in the query. */
    bool parametersInBody = true;
    /** The Content-Type added when the caller's headers name none; empty: a form body. */
    juce::String contentType;
    /** A multipart body even for a single file. */
    bool forceMultipart = false;
    juce::Array<FileToUpload> files;
    /** The command of a request with a body when it is not POST ("PUT"); empty: POST. */
    juce::String method;
};

/** How long one attempt of a request may wait for the server. */
inline constexpr int webRequestTimeoutMs = 5000;
/** Redirects a request follows at most. */
inline constexpr int webRequestMaxRedirects = 5;

/** The progress of a request's body while it is sent: (context, bytes sent, total); false cancels. */
using RequestProgressCallback = bool (*)(void* context, int bytesSent, int totalBytes);

// Every function blocks its caller for the whole exchange and never throws: an address that
// cannot be opened answers "", a void value, null or false. Only https addresses, and http to
// this computer, are opened at all.

/** The whole reply as text (GET, or POST when asked). */
juce::String readURL(const juce::URL& url, bool usePost);
/** The same with the caller's headers, a content type and where the parameters go. */
juce::String postURL(const juce::URL& url, const juce::String& headers, const juce::String& contentType, bool usePost,
                     bool parametersInBody);
/** A reply parsed as JSON: void when empty or malformed. */
juce::var parseJsonReply(const juce::String& reply);

/** postURL's reply parsed as JSON (void when empty or malformed). */
juce::var postURLForJSON(const juce::URL& url, const juce::String& headers, const juce::String& contentType,
                         bool usePost, bool parametersInBody);
/** A POST when method is exactly "POST", a PUT (with the same body) when it is exactly "PUT", else a
    GET; the callback hears of the body's progress.
    The reply's headers replace responseHeaders' content when given. */
juce::String sendRequest(const juce::URL& url, RequestProgressCallback progressCallback, void* context,
                         const juce::String& headers, const juce::String& contentType, const juce::String& method,
                         bool parametersInBody, bool forceMultipart, juce::StringPairArray* responseHeaders,
                         const juce::Array<FileToUpload>& files = {});

/** Opens a GET stream. Kind 0: a plain response stream, attempted by the retry mode (0 once; 1 up
    to twice, 1 ms apart; 2 up to 5 times, 200 ms doubled between them; 3 up to 5 times, 400 ms more
    each time; 2 and 3 stop once the pauses reach 5000 ms). Kind 1: a SeekableWebInputStream over
    the address. Other kinds, or no attempt opened: null, the outputs untouched. The status code
    is the response's HTTP status. */
std::unique_ptr<juce::InputStream> openURLStream(const juce::URL& url, int streamKind, int retryMode,
                                                 const juce::String& headers, int* statusCode,
                                                 juce::StringPairArray* responseHeaders);

/** Writes the reply into a fresh file (what stood there before is replaced); true when the
    address opened and the reply was written whole. */
bool downloadURLToFile(const juce::URL& url, const juce::File& file);

namespace detail
{
/** How many attempts a retry mode makes at most. */
int retryAttempts(int retryMode);
/** The pause after failed attempt number `attempt` (from 0) of a retry mode, in ms. */
int retryPauseMs(int retryMode, int attempt);
} // namespace detail
} // namespace remote_media
