/*
 * Sends web requests and hands the replies back as text, JSON, an open stream or a downloaded
 * file. The text and JSON functions all end in request(), where prepare() turns address, headers
 * and options into one PreparedRequest, connect() opens it and the reply is read whole.
 * openURLStream() and downloadURLToFile() use prepare() and connect() directly, since they need
 * the stream itself; the seekable kind goes to SeekableWebInputStream instead. No state is kept
 * here between calls, and only the plain stream of openURLStream() is retried in this code.
 */
#include "sharing/WebRequests.h"

#include "foundation/core/DocumentReader.h"
#include "plinth/net/Download.h"
#include "sharing/SeekableWebInputStream.h"

namespace remote_media
{
namespace
{
/** One request as the framework's stream is to send it: the address (with its query and body)
    and the header lines, each ending in CR LF. */
struct PreparedRequest
{
    juce::URL url;
    juce::String headers;
    // Empty leaves the choice to the framework, which sends a POST when the address carries POST
    // data and a GET otherwise.
    juce::String command; // a request command the framework would not pick by itself
};

// Makes sure that another header line can be appended directly, as prepare() does. "A: 1" and "A:
// 1\n" both become "A: 1" with one CR LF; empty headers stay empty, so no blank line gets in front
// of the first added header.
juce::String withLineEnd(const juce::String& headers)
{
    if (headers.isEmpty() || headers.endsWith("\r\n"))
        return headers;
    return headers.trimCharactersAtEnd("\r\n") + "\r\n";
}

/** The parameters in form encoding: "name=value" pairs joined with "&". */
juce::String formEncode(const juce::URL& url)
{
    juce::String text;
    // Two parallel arrays: the value at an index belongs to the name at the same index, and the
    // order of the address is kept.
    const auto& names = url.getParameterNames();
    const auto& values = url.getParameterValues();
    for (int i = 0; i < names.size(); ++i)
    {
        if (i > 0)
            text << '&';
        text << juce::URL::addEscapeChars(names[i], true);
        // An empty value leaves out the equals sign too: a with value 1 and b without a value give
        // "a=1&b".
        if (values[i].isNotEmpty())
            text << '=' << juce::URL::addEscapeChars(values[i], true);
    }
    return text;
}

/** Appends the bytes of a file to send (its data when it has some). */
void appendFileBytes(juce::MemoryOutputStream& out, const FileToUpload& upload)
{
    // Data in memory wins over the file on disk, which is then not opened.
    if (upload.data.getSize() > 0)
    {
        out.write(upload.data.getData(), upload.data.getSize());
        return;
    }
    juce::FileInputStream in(upload.file);
    if (in.openedOk())
        out.writeFromInputStream(in, -1);
}

/** The address and headers of a request: a GET keeps the parameters in the query and sends no
    body; a POST's body follows the options. */
PreparedRequest prepare(const juce::URL& url, const juce::String& headers, bool post, const RequestOptions& options)
{
    PreparedRequest request;
    request.headers = withLineEnd(headers);
    if (!post)
    {
        // The address is rebuilt from its text, so POST data attached to the caller's URL is not
        // carried into a GET. The options play no part on this path.
        request.url = juce::URL(url.toString(true));
        return request;
    }
    // The parameters go to exactly one place: when they are to be in the body, the address is
    // written without its query.
    const juce::String address = url.toString(!options.parametersInBody);
    juce::MemoryBlock body;
    {
        // This inner scope matters: the stream grows the block in larger steps and trims it to the
        // written length when it is destroyed. The size checks and withPOSTData() further down
        // must therefore come after the closing brace.
        juce::MemoryOutputStream out(body, false);
        if (options.files.isEmpty())
        {
            if (options.parametersInBody)
                out << formEncode(url);
            // The caller's own POST data follows the encoded parameters with no separator between
            // them. A caller that sends a JSON text, for instance, either has no parameters or
            // keeps them in the query.
            out << url.getPostDataAsMemoryBlock();
            // A type named in the caller's headers wins over options.contentType, so that the
            // header is not sent twice.
            if (!request.headers.containsIgnoreCase("Content-Type"))
                request.headers << "Content-Type: "
                                << (options.contentType.isNotEmpty()
                                        ? options.contentType
                                        : juce::String("application/x-www-form-urlencoded"))
                                << "\r\n";
        }
        else if (options.files.size() == 1 && !options.parametersInBody && !options.forceMultipart)
        {
            // A single file with its parameters in the query needs no multipart wrapping: the body
            // carries the file's bytes directly and the file's own type describes them.
            const auto& file = options.files.getReference(0);
            request.headers << "Content-Type: "
                            << (file.mimeType.isNotEmpty() ? file.mimeType : juce::String("application/octet-stream"))
                            << "\r\n";
            appendFileBytes(out, file);
            out << "\r\n";
        }
        else
        {
            const juce::String boundary = juce::String::toHexString(juce::Random::getSystemRandom().nextInt64());
            request.headers << "Content-Type: multipart/form-data; boundary=" << boundary << "\r\n";
            // The opening delimiter is written once here, and every part then begins with a line
            // break and ends with the next delimiter. With boundary B and one field the body reads
            // --B, the field's header, an empty line, its value, --B, and the two dashes written
            // after the loops turn that last delimiter into the closing one. A new part has to
            // follow the same pattern.
            out << "--" << boundary;
            if (options.parametersInBody)
                for (int i = 0; i < url.getParameterNames().size(); ++i)
                    out << "\r\nContent-Disposition: form-data; name=\"" << url.getParameterNames()[i] << "\"\r\n\r\n"
                        << url.getParameterValues()[i] << "\r\n--" << boundary;
            for (const auto& file : options.files)
            {
                // The name told to the server falls back to the file's name on disk, so an upload
                // from memory should set filename.
                out << "\r\nContent-Disposition: form-data; name=\"" << file.parameterName << "\"; filename=\""
                    << (file.filename.isNotEmpty() ? file.filename : file.file.getFileName()) << "\"\r\n";
                if (file.mimeType.isNotEmpty())
                    out << "Content-Type: " << file.mimeType << "\r\n";
                out << "Content-Transfer-Encoding: binary\r\n\r\n";
                appendFileBytes(out, file);
                out << "\r\n--" << boundary;
            }
            out << "--\r\n";
        }
    }
    // Starts from the plain text address, so the body attached below is the only POST data the
    // request has.
    request.url = juce::URL(address);
    if (options.method.isNotEmpty())
    {
        // A body sent with another command than POST (a PUT of a file).
        request.command = options.method;
        // Without a body the framework has no length to announce, so the header states a length of
        // zero explicitly.
        if (body.getSize() > 0)
            request.url = request.url.withPOSTData(body);
        else
            request.headers << "Content-length: 0\r\n";
        return request;
    }
    if (body.getSize() > 0)
    {
        // The framework sends it as it stands and adds its "Content-length".
        request.url = request.url.withPOSTData(body);
    }
    else
    {
        request.headers << "Content-length: 0\r\n";
        // Without POST data the framework would choose GET, so the command has to be named here.
        request.command = "POST";
    }
    return request;
}

// Turns the framework's listener call into the plain callback with its context. A missing callback
// answers true, which lets the sending go on; false from the callback stops it.
struct ProgressRelay : juce::WebInputStream::Listener
{
    ProgressRelay(RequestProgressCallback c, void* x) : callback(c), context(x) {}
    bool postDataSendProgress(juce::WebInputStream&, int bytesSent, int totalBytes) override
    {
        return callback == nullptr || callback(context, bytesSent, totalBytes);
    }
    RequestProgressCallback callback;
    void* context;
};

/** One attempt: the connected stream, or null (a refused address makes no connection). */
std::unique_ptr<juce::WebInputStream> connect(const PreparedRequest& request, int timeoutMs,
                                              RequestProgressCallback progressCallback = nullptr,
                                              void* context = nullptr)
{
    // Checked on the final address, before any stream exists. Redirects are followed by the
    // framework within the limit set below and do not come back through this check.
    if (!plinth::Download::isAllowedURL(request.url))
        return nullptr;
    auto stream = std::make_unique<juce::WebInputStream>(request.url, false);
    if (request.headers.isNotEmpty())
        stream->withExtraHeaders(request.headers);
    stream->withConnectionTimeout(timeoutMs);
    stream->withNumRedirectsToFollow(webRequestMaxRedirects);
    if (request.command.isNotEmpty())
        stream->withCustomRequestCommand(request.command);
    // The relay may live on the stack because the body is sent while connect() runs. Without a
    // callback no listener is passed at all.
    ProgressRelay relay(progressCallback, context);
    if (!stream->connect(progressCallback != nullptr ? &relay : nullptr) || stream->isError())
        return nullptr;
    return stream;
}

// Common path of the text requests, made in a single attempt. An empty result stands for a failed
// connection, a failed read and an empty reply alike. The HTTP status is not looked at here, so a
// caller has to judge the reply by its text.
juce::String request(const juce::URL& url, const juce::String& headers, bool post, const RequestOptions& options,
                     RequestProgressCallback progressCallback, void* context, juce::StringPairArray* responseHeaders)
{
    auto stream = connect(prepare(url, headers, post, options), webRequestTimeoutMs, progressCallback, context);
    if (stream == nullptr)
        return {};
    if (responseHeaders != nullptr)
    {
        // Cleared first so that headers of an earlier reply do not mix with these. When the
        // connection fails the caller's array keeps its old content.
        responseHeaders->clear();
        responseHeaders->addArray(stream->getResponseHeaders());
    }
    // A reply longer than any document the services send is no answer.
    juce::String reply;
    return core::readText(*stream, reply).wasOk() ? reply : juce::String();
}
} // namespace

namespace detail
{
// A mode outside 1 to 3 gets one attempt, and retryPauseMs() gives it no pause.
int retryAttempts(int retryMode)
{
    if (retryMode == 1)
        return 2;
    return retryMode == 2 || retryMode == 3 ? 5 : 1;
}

int retryPauseMs(int retryMode, int attempt)
{
    switch (retryMode)
    {
        case 1: return 1;
        // Doubles with each attempt: 200, 400, 800, 1600 and 3200 ms for attempts 0 to 4.
        case 2: return 200 << attempt;
        // Grows by a fixed step: 400, 800, 1200, 1600 and 2000 ms for attempts 0 to 4.
        case 3: return 400 * (attempt + 1);
        default: return 0;
    }
}
} // namespace detail

juce::String readURL(const juce::URL& url, bool usePost)
{
    return request(url, {}, usePost, {}, nullptr, nullptr, nullptr);
}

juce::String postURL(const juce::URL& url, const juce::String& headers, const juce::String& contentType, bool usePost,
                     bool parametersInBody)
{
    RequestOptions options;
    options.parametersInBody = parametersInBody;
    options.contentType = contentType;
    return request(url, headers, usePost, options, nullptr, nullptr, nullptr);
}

juce::var parseJsonReply(const juce::String& reply)
{
    juce::var parsed;
    if (reply.isEmpty() || core::readJson(reply, parsed).failed())
        return {};
    return parsed;
}

juce::var postURLForJSON(const juce::URL& url, const juce::String& headers, const juce::String& contentType,
                         bool usePost, bool parametersInBody)
{
    return parseJsonReply(postURL(url, headers, contentType, usePost, parametersInBody));
}

juce::String sendRequest(const juce::URL& url, RequestProgressCallback progressCallback, void* context,
                         const juce::String& headers, const juce::String& contentType, const juce::String& method,
                         bool parametersInBody, bool forceMultipart, juce::StringPairArray* responseHeaders,
                         const juce::Array<FileToUpload>& files)
{
    RequestOptions options;
    options.parametersInBody = parametersInBody;
    options.contentType = contentType;
    options.forceMultipart = forceMultipart;
    options.files = files;
    // POST is not copied into the options: an empty method already means POST in prepare(). The
    // comparison respects case, so "put" is sent as a GET.
    if (method == "PUT")
        options.method = "PUT";
    return request(url, headers, method == "POST" || method == "PUT", options, progressCallback, context,
                   responseHeaders);
}

std::unique_ptr<juce::InputStream> openURLStream(const juce::URL& url, int streamKind, int retryMode,
                                                 const juce::String& headers, int* statusCode,
                                                 juce::StringPairArray* responseHeaders)
{
    std::unique_ptr<juce::InputStream> stream;
    int status = 0;
    // Status and headers are gathered in locals and handed over only once a stream exists, which
    // leaves the caller's outputs untouched on failure. Header names are compared without regard
    // to case.
    juce::StringPairArray captured(true);
    if (streamKind == 1)
    {
        // The retry mode is handed on to the seekable stream, so the loop below serves the plain
        // kind alone.
        auto seekable = std::make_unique<SeekableWebInputStream>(juce::URL(url), headers, &captured, retryMode);
        status = seekable->getFirstStatusCode();
        stream = std::move(seekable);
    }
    else if (streamKind == 0)
    {
        const auto prepared = prepare(url, headers, false, {});
        // connect() makes the same check, but a refused address would there look like a failed
        // attempt and be retried with pauses; here it ends at once.
        if (!plinth::Download::isAllowedURL(prepared.url))
            return nullptr;
        // A pause follows each failed attempt (the last one too); the spaced modes give up
        // once their pauses reach 5000 ms. An open stream is answered at once.
        int paused = 0;
        // After four failures the pauses add up to 3000 ms in mode 2 and 4000 ms in mode 3; the
        // fifth brings them to 6200 and 6000 ms. Only pauses are counted, so the time spent
        // waiting for the server comes on top.
        for (int attempt = 0; attempt < detail::retryAttempts(retryMode); ++attempt)
        {
            if (auto web = connect(prepared, webRequestTimeoutMs))
            {
                status = web->getStatusCode();
                captured.addArray(web->getResponseHeaders());
                stream = std::move(web);
                break;
            }
            const int pause = detail::retryPauseMs(retryMode, attempt);
            if (pause > 0)
                juce::Thread::sleep(pause);
            paused += pause;
            if ((retryMode == 2 || retryMode == 3) && paused >= 5000)
                break;
        }
    }
    if (stream == nullptr)
        return nullptr;
    if (statusCode != nullptr)
        *statusCode = status;
    if (responseHeaders != nullptr)
    {
        responseHeaders->clear();
        responseHeaders->addArray(captured);
    }
    return stream;
}

bool downloadURLToFile(const juce::URL& url, const juce::File& file)
{
    constexpr int defaultTimeoutMs = 60000;
    auto stream = connect(prepare(url, {}, false, {}), defaultTimeoutMs);
    if (stream == nullptr)
        return false;
    // Written beside the target and moved over it once whole: an earlier file is replaced, never
    // appended to, and a broken transfer leaves it as it was.
    juce::TemporaryFile fresh(file);
    {
        // The inner scope closes the output file before it is moved over the target, since an open
        // file cannot be replaced on some platforms.
        juce::FileOutputStream out(fresh.getFile(), 32768);
        if (!out.openedOk())
            return false;
        juce::HeapBlock<char> buffer(240000);
        while (!stream->isExhausted())
        {
            const int got = stream->read(buffer.get(), 240000);
            if (got <= 0)
                break;
            if (!out.write(buffer.get(), static_cast<size_t>(got)))
                return false;
        }
        // The last bytes may still be in the stream's 32768-byte buffer, so a full disk can show
        // up only now; the status is read after the flush for that reason.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return fresh.overwriteTargetFileWithTemporary();
}
} // namespace remote_media
