#pragma once

// Helpers of the zip tests: a scratch folder, outside tools run as child processes, and
// archives written entry by entry through libzip (names taken as given, however hostile).

#include <juce_core/juce_core.h>
#include <unistd.h>
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace plinth::test
{
struct ScratchFolder
{
    juce::File root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("plinth-zip-test-" + juce::String(::getpid()), "", false);
    ScratchFolder() { root.createDirectory(); }
    ~ScratchFolder() { root.deleteRecursively(false); }
    juce::File operator/(const char* name) const { return root.getChildFile(name); }
};

struct ToolResult
{
    int exitCode = -1;
    juce::String output;
};

/** Runs a command line through sh; the paths in it are the tests' own scratch paths. */
inline ToolResult runTool(const juce::String& commandLine)
{
    juce::ChildProcess process;
    ToolResult result;
    if (!process.start(juce::StringArray { "/bin/sh", "-c", commandLine + " 2>&1" }))
        return result;
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish(30000);
    result.exitCode = static_cast<int>(process.getExitCode());
    return result;
}

inline juce::String quoted(const juce::File& f) { return "'" + f.getFullPathName() + "'"; }

inline juce::MemoryBlock randomBlock(size_t size, juce::int64 seed)
{
    juce::MemoryBlock block(size);
    juce::Random random(seed);
    auto* bytes = static_cast<juce::uint8*>(block.getData());
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<juce::uint8>(random.nextInt(256));
    return block;
}

inline bool writeFile(const juce::File& file, const juce::MemoryBlock& data)
{
    if (!file.getParentDirectory().createDirectory().wasOk())
        return false;
    if (data.isEmpty()) // replaceWithData would delete the file instead
        return file.deleteFile() && file.create().wasOk();
    return file.replaceWithData(data.getData(), data.getSize());
}

inline bool writeFile(const juce::File& file, const juce::String& text)
{
    return file.getParentDirectory().createDirectory().wasOk() && file.replaceWithText(text);
}

/** Writes an archive whose entries have exactly these names and contents (a name ending in "/"
    is a folder entry). True when libzip wrote it. */
inline bool makeArchive(const juce::File& file, const std::vector<std::pair<std::string, std::string>>& entries,
                        const char* comment = nullptr)
{
    int error = 0;
    zip_t* archive = zip_open(file.getFullPathName().toRawUTF8(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        return false;
    for (const auto& [name, data] : entries)
    {
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
        {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    if (comment != nullptr)
        zip_set_archive_comment(archive, comment, static_cast<zip_uint16_t>(strlen(comment)));
    return zip_close(archive) == 0;
}

/** Every file and folder under root, as "/"-separated paths relative to it, sorted ignoring
    case and joined by ", ". */
inline juce::String treeOf(const juce::File& root)
{
    juce::StringArray paths;
    for (const auto& entry : juce::RangedDirectoryIterator(root, true, "*", juce::File::findFilesAndDirectories))
        paths.add(entry.getFile().getRelativePathFrom(root));
    paths.sort(true);
    return paths.joinIntoString(", ");
}
} // namespace plinth::test
