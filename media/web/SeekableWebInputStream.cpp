/*
 * Lets an HTTP resource be read like a seekable stream by choosing the cheapest way to each new
 * position: staying put, reading past a short gap, or sending a new request. open() checks the
 * address and makes the first connection, connect() swaps in a new body, and read() advances
 * position, as does skip(), which reads through it. totalLength stays -1 until a response reveals
 * it, then bounds reads and jumps on later connections too.
 */
#include "media/web/SeekableWebInputStream.h"

#include "plinth/net/Download.h"

namespace remote_media
{
std::unique_ptr<SeekableWebInputStream> SeekableWebInputStream::open(const juce::URL& address)
{
    if (!plinth::Download::isAllowedURL(address))
        return nullptr;
    std::unique_ptr<SeekableWebInputStream> stream(new SeekableWebInputStream(address));
    if (!stream->connect(0))
        return nullptr;
    return stream;
}

SeekableWebInputStream::SeekableWebInputStream(const juce::URL& url) : address(juce::URL(url)) {}

SeekableWebInputStream::~SeekableWebInputStream() = default;

bool SeekableWebInputStream::connect(juce::int64 from)
{
    connection.reset();
    int status = 0;
    juce::StringPairArray headers;
    // Counted before the answer is known, so refused requests count as well.
    ++connectionCount;
    auto options = juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                       .withExtraHeaders("Range: bytes=" + juce::String(from) + "-")
                       .withConnectionTimeoutMs(connectionTimeoutMs)
                       .withStatusCode(&status)
                       .withResponseHeaders(&headers);
    auto stream = address.createInputStream(options);
    if (stream == nullptr || (status != 200 && status != 206))
        return false;
    const auto headerValue = [&headers](const char* name) {
        for (const auto& key : headers.getAllKeys())
            if (key.equalsIgnoreCase(name))
                return headers[key].trim();
        return juce::String();
    };
    connection = std::move(stream);
    if (status == 206)
    {
        // "bytes <first>-<last>/<total>"
        const auto range = headerValue("Content-Range");
        // For "bytes 500-999/1000" the number parse stops at the dash and gives first 500, while
        // total is 1000.
        const auto first = range.fromFirstOccurrenceOf("bytes", false, true).trim().getLargeIntValue();
        const auto total = range.fromLastOccurrenceOf("/", false, false).trim();
        // A body that starts elsewhere would make position disagree with the bytes delivered.
        if (first != from)
            return false;
        // A server may send "*" for an unknown total; a length learned earlier is then kept.
        if (total != "*" && total.isNotEmpty())
            totalLength = total.getLargeIntValue();
        rangesHonoured = true;
        position = from;
        return true;
    }
    // 200: the whole resource from its first byte.
    rangesHonoured = false;
    const auto length = headerValue("Content-Length");
    if (length.isNotEmpty())
        totalLength = length.getLargeIntValue();
    // Must come before skip(), whose reads advance position from here up to from.
    position = 0;
    return skip(from);
}

bool SeekableWebInputStream::skip(juce::int64 bytes)
{
    char buffer[8192];
    while (bytes > 0)
    {
        const int got = read(buffer, static_cast<int>(juce::jmin<juce::int64>(bytes, sizeof(buffer))));
        if (got <= 0)
            return false;
        bytes -= got;
    }
    return true;
}

bool SeekableWebInputStream::isExhausted()
{
    if (totalLength >= 0)
        return position >= totalLength;
    return connection == nullptr || connection->isExhausted();
}

int SeekableWebInputStream::read(void* destBuffer, int maxBytesToRead)
{
    if (connection == nullptr || maxBytesToRead <= 0)
        return 0;
    // At the known end this gives 0, so the loop does not run and the connection is not asked.
    if (totalLength >= 0)
        maxBytesToRead = static_cast<int>(juce::jmin<juce::int64>(maxBytesToRead, totalLength - position));
    int total = 0;
    auto* dest = static_cast<char*>(destBuffer);
    // The connection may answer a little at a time; a read returns what was asked unless the body ends.
    while (total < maxBytesToRead)
    {
        const int got = connection->read(dest + total, maxBytesToRead - total);
        if (got <= 0)
            break;
        total += got;
    }
    position += total;
    return total;
}

bool SeekableWebInputStream::setPosition(juce::int64 newPosition)
{
    // A position equal to the total length is valid: it is the end of the stream.
    if (newPosition < 0 || (totalLength >= 0 && newPosition > totalLength))
        return false;
    if (newPosition == position && connection != nullptr)
        return true;
    // With position 1000, a jump to 66536 is exactly 65536 bytes and is read through; one to 66537
    // sends a request.
    if (newPosition > position && newPosition - position <= skipForwardBytes && connection != nullptr)
        return skip(newPosition - position);
    if (totalLength >= 0 && newPosition == totalLength)
    {
        // Nothing is left to read: no request for an empty range.
        connection.reset();
        position = newPosition;
        return true;
    }
    return connect(newPosition);
}
} // namespace remote_media
