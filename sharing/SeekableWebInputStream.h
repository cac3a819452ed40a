#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace remote_media
{
/** A remote file read as a random-access stream: one response open at a time; a move to another
    position closes it and asks for the rest of the file from there ("Range: bytes=<n>-"). Only a
    reply that starts at the asked byte is used: a 206 whose range starts there, or a whole-file
    200, read through up to the position. Reads stop at the length of the first reply. Every
    request goes through openURLStream with the caller's headers and retry mode. */
class SeekableWebInputStream : public juce::InputStream
{
public:
    /** Opens the first reply at once (no Range); responseHeaders (may be null) gets its headers. */
    SeekableWebInputStream(const juce::URL& url, const juce::String& extraHeaders,
                           juce::StringPairArray* responseHeaders, int retryMode);
    ~SeekableWebInputStream() override;

    /** The first reply's length; 0 when it failed, -1 when it gave none. */
    juce::int64 getTotalLength() override { return totalLength; }
    bool isExhausted() override;
    int read(void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    /** Always true; a failed range leaves the stream exhausted until a later move succeeds. */
    bool setPosition(juce::int64 newPosition) override;

    /** The HTTP status of the first reply (0 when it failed). */
    int getFirstStatusCode() const noexcept { return firstStatus; }

private:
    /** The reply that starts at `position`, or null. Called under the lock. */
    std::unique_ptr<juce::InputStream> openAt(juce::int64 position, const juce::String& headers);

    juce::CriticalSection lock;
    std::unique_ptr<juce::InputStream> current;
    juce::URL url;
    int retryMode;
    juce::String extraHeaders;
    juce::int64 totalLength = 0;
    juce::int64 startOffset = 0;
    int firstStatus = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SeekableWebInputStream)
};
} // namespace remote_media
