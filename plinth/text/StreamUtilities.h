#pragma once

#include "foundation/core/OwnedPtr.h"
// readUTF8Character lives with the file helpers; included so stream readers need one header.
#include "plinth/text/FileUtilities.h"

#include <juce_core/juce_core.h>

#include <cstddef>

namespace plinth
{
/** How a stream is wrapped when it is opened. */
struct StreamOptions
{
    StreamOptions(int compressionKind, int bufferBytes) noexcept : compression(compressionKind), bufferSize(bufferBytes)
    {
    }

    int compression; // 0 none; 1 zlib-format compression
    int bufferSize;  // bytes of read buffering around an input stream; 0 or less for none

    JUCE_LEAK_DETECTOR(StreamOptions)
};

/** Compression 1 wraps the stream in a zlib decompressor, then a buffer size above 0 wraps that in
    a buffered stream; the returned outermost stream owns the chain. (0, 0) gives the stream back. */
core::OwnedPtr<juce::InputStream> decorateInputStream(core::OwnedPtr<juce::InputStream> stream,
                                                      const StreamOptions& options);

/** Compression 1 wraps the stream in a zlib compressor (level 1), which owns it; the buffer size is
    not used. The compressed data are complete once the returned stream is destroyed. */
core::OwnedPtr<juce::OutputStream> decorateOutputStream(core::OwnedPtr<juce::OutputStream> stream,
                                                        const StreamOptions& options);

//==============================================================================
// UTF-8 text with an optional byte-order mark (EF BB BF).

/** Removes a leading mark from a block longer than 2 bytes; true when one was removed. */
bool removeByteOrderMark(juce::MemoryBlock& block);

/** Steps over a leading mark (size > 2): the pointer moves on 3 bytes and the size shrinks by 3. */
bool skipByteOrderMark(const char*& data, size_t& size);

/** The data decoded as UTF-8, without a leading mark. In data that are not well-formed UTF-8
    (core::isWellFormedUtf8), each well-formed sequence is its character and any other byte the
    character of its value, as in Latin-1 (a zero byte is left out). */
juce::String stringFromUTF8Data(const void* data, size_t size);

/** The rest of the stream decoded as UTF-8, without a leading mark. */
juce::String stringFromUTF8Stream(juce::InputStream& stream);

/** Adds the trimmed, non-empty lines of UTF-8 data. */
void addLinesFromUTF8Data(const void* data, size_t size, juce::StringArray& lines);

/** Adds the trimmed, non-empty lines of the rest of a UTF-8 stream. */
void addLinesFromUTF8Stream(juce::InputStream& stream, juce::StringArray& lines);
} // namespace plinth
