#pragma once

#include <juce_core/juce_core.h>

// What a recording that never reached its end (the program was killed while it recorded) left:
// its writer wrote the header first, with no length yet, and would have set the length when it
// finished. Message thread or any thread but the audio thread.
namespace rec
{
/** The extension of the files of each output format the recorder offers (".wav", ".aiff", ".ogg",
    ".flac", ".m4a"). */
juce::StringArray getRecordingExtensions();

/** Sets the lengths in a WAV or AIFF header to the whole frames the file holds, as the writer would
    have at its end, when the header tells less (a file cut off before it) or more than the file
    holds (a writer that ended on a full disk counted frames that never reached it). True when the
    header was changed; false when it told the whole length already, the file is of another
    format, its chunks do not read (at most 64 are read, each within the file), or the length
    would not fit its header's fields (a WAV of 4 GB and more). */
bool completeCutOffRecording(const juce::File& file);

/** The length of the audio in the file in milliseconds, as its header tells it; -1 when no format
    the recorder writes reads the file. */
double readRecordingMilliseconds(const juce::File& file);
} // namespace rec
