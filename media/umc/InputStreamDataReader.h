#pragma once

#include <juce_core/juce_core.h>

namespace media
{
/** What InputStreamDataReader::Init is given: the stream and whether the reader owns it. */
struct InputStreamReaderParams
{
    juce::InputStream* stream = nullptr;
    bool ownsStream = false;

    /** True for "InputStreamReaderParams" and its general kind "DataReaderParams". */
    static bool isA(const char* className);
};

/** The byte source of the seekable compressed-audio reader's demuxer: a juce::InputStream behind
    the reading, moving and caching operations the demuxer asks for, answering with their status
    codes. */
class InputStreamDataReader
{
public:
    enum Status
    {
        ok = 0,
        nullPointer = -995,
        failed = -999,
        endOfStream = -895
    };

    InputStreamDataReader() = default;
    ~InputStreamDataReader();

    /** True for "InputStreamDataReader" and its general kind "DataReader". */
    static bool isA(const char* className);

    /** Takes the stream of params; a null stream (or params) closes the reader: nullPointer. */
    int Init(const InputStreamReaderParams* params);
    /** Deletes the stream when owned and forgets it. */
    int Close();
    /** Positions the stream at 0. */
    int Reset();
    /** Reads up to *size bytes; *size becomes the count read. endOfStream when fewer came and the
        stream already stood at or past its end. */
    int ReadData(void* data, juce::uint32* size);
    /** Positions the stream bytes further. */
    int MovePosition(juce::uint64 bytes);
    /** Reads *size bytes from distance bytes after the position, which stays where it was. */
    int CacheData(void* data, juce::uint32* size, juce::int32 distance);
    juce::uint64 GetPosition() const;
    juce::uint64 GetSize() const;
    /** Positions the stream at its total length times fraction, truncated. */
    int SetPosition(double fraction);
    /** Positions the stream at an absolute byte offset: from the start when it lies before the
        current position, otherwise by moving forward. */
    int SetPosition(juce::uint64 offset);

private:
    juce::InputStream* stream = nullptr;
    bool ownsStream = false;

    JUCE_DECLARE_NON_COPYABLE(InputStreamDataReader)
};
} // namespace media
