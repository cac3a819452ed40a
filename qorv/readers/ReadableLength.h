#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qorv
{
/** How much of a file that may have been cut short can be read: its header may claim more than
    is there (a copy broken off, a download or a recording that stopped). The readers give the
    length a tolerant reader reads instead of the claim: for uncompressed sound the whole frames
    actually present, for coded sound the samples of the frames that are whole. Each measure reads
    the stream from its current position, which it restores, and answers -1 when it cannot tell
    (not its kind of stream, or a layout it does not follow): the reader's own length stands then.
    A measure reads little: the chunk headers, the last FLAC frames, or the MPEG frame headers. */
class ReadableLength
{
public:
    /** AIFF or AIFC: the frames of its sound data chunk that lie inside the stream. */
    static juce::int64 ofAiff(juce::InputStream& stream);

    /** FLAC: when the last frame ends the stream whole, the samples up to its end; when it is
        broken off, the samples before it (the frames before a cut are whole). The frame headers
        are recognised by their checksums and the frames by theirs, found in a window at the end
        of the stream twice the largest frame size (bounded). */
    static juce::int64 ofFlac(juce::InputStream& stream);

    /** MPEG audio (layers I to III, after any ID3v2 tag): the samples of the frames whose headers
        the stream holds (a decoder gives a frame broken off by the end too) when the first frame
        is an information frame (Xing, Info or VBRI, whose frame count the decoders trust) that
        claims more bytes than the stream holds or gives no byte count; the information frame
        itself is not counted, and the encoder delay a LAME tag names (and the decoder's 529
        samples) is taken off, as decoders skip them. Junk between frames is skipped as decoders
        resynchronise, up to maxResyncBytes. -1 otherwise: a stream without such a frame is
        measured by its size already. */
    static juce::int64 ofMpegAudio(juce::InputStream& stream);
    static constexpr int maxResyncBytes = 65536;

    /** Lowers the reader's length to the readable one when that is known and shorter. */
    static void trim(juce::AudioFormatReader& reader, juce::int64 readable);

private:
    ReadableLength() = delete;
};
} // namespace qorv
