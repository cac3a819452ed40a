#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace remote_media
{
/** An input stream over an HTTP(S) address that can seek: each jump asks the server for the rest
    of the resource from the new position with a Range request (a server that ignores ranges is
    read again from the start up to the position). Only https addresses, and http to this
    computer, are opened (plinth::Download's rule). */
class SeekableWebInputStream : public juce::InputStream
{
public:
    /** Bytes a forward jump reads and drops instead of asking for a new range. */
    static constexpr juce::int64 skipForwardBytes = 65536;
    static constexpr int connectionTimeoutMs = 10000;

    /** The stream, connected and answered with 200 or 206; null when refused or not answered. */
    static std::unique_ptr<SeekableWebInputStream> open(const juce::URL& address);

    ~SeekableWebInputStream() override;

    juce::int64 getTotalLength() override { return totalLength; }
    bool isExhausted() override;
    int read(void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition(juce::int64 newPosition) override;

    /** How many connections the stream made (the first one and one per range asked). */
    int getConnectionCount() const noexcept { return connectionCount; }

private:
    explicit SeekableWebInputStream(const juce::URL& address);
    /** Connects for the bytes from `from` on; true when the body now starts at position from. */
    bool connect(juce::int64 from);
    bool skip(juce::int64 bytes);

    juce::URL address;
    std::unique_ptr<juce::InputStream> connection;
    juce::int64 position = 0;
    juce::int64 totalLength = -1;
    bool rangesHonoured = false;
    int connectionCount = 0;

    JUCE_DECLARE_NON_COPYABLE(SeekableWebInputStream)
};
} // namespace remote_media
