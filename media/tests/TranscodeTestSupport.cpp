/*
 * Gives the tests emptied folders and runs ffprobe and ffmpeg on their output files, turning what
 * the tools print into strings that can be compared.
 */
#include "media/tests/TranscodeTestSupport.h"

#include "media/tests/MediaTestSupport.h"

namespace media::test
{
juce::File freshFolder(const juce::String& name)
{
    const auto folder = scratchFolder().getChildFile(name);
    // Deletes what an earlier run left, so that names are free and old results can't pass for new
    // ones.
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

juce::StringArray probe(const juce::File& file, const juce::String& entries, const juce::String& streams)
{
    juce::StringArray args { "ffprobe", "-v", "error" };
    if (streams.isNotEmpty())
        args.addArray({ "-select_streams", streams });
    args.addArray({ "-show_entries", entries, "-of", "default=noprint_wrappers=1:nokey=1", file.getFullPathName() });
    juce::MemoryBlock output;
    // A failed run gives an empty array, so callers that index the result should check its size
    // first.
    if (!runCommand(args, &output))
        return {};
    // Trimming drops the final line break, which could otherwise add an empty entry and upset the
    // counts.
    return juce::StringArray::fromLines(output.toString().trim());
}

juce::String videoPacketDigest(const juce::File& file)
{
    juce::MemoryBlock output;
    if (!runCommand({ "ffmpeg", "-nostdin", "-v", "error", "-i", file.getFullPathName(), "-map", "0:v", "-c", "copy",
                      "-f", "md5", "-" },
                    &output))
        return {};
    return output.toString().trim();
}
} // namespace media::test
