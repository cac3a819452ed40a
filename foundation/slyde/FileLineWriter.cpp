#include "foundation/slyde/FileLineWriter.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace slyde
{
namespace
{
constexpr size_t fileBufferSize = 16384;

// The shared temporary folder is writable by everyone, so a predictable or check-then-create name
// there can be taken or swapped by another user. Temporary files go into a folder of ours with mode
// 0700 instead, and each is created exclusively (mkstemps uses O_CREAT | O_EXCL).
juce::File getPrivateTemporaryFolder()
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("tarvelion-" + juce::String(static_cast<juce::uint64>(::geteuid())));
    const auto path = folder.getFullPathName();
    if (::mkdir(path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return {};

    // Refuse a folder someone else made (or a link planted in its place) under our name.
    struct stat info
    {
    };
    if (::lstat(path.toRawUTF8(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & 077) != 0)
        return {};
    return folder;
}

juce::File createPrivateTemporaryFile()
{
    const auto folder = getPrivateTemporaryFolder();
    if (folder == juce::File())
        return {};

    constexpr int suffixLength = 4; // ".tmp"
    auto pattern = folder.getChildFile("temp_XXXXXXXX.tmp").getFullPathName().toStdString();
    const int descriptor = ::mkstemps(pattern.data(), suffixLength);
    if (descriptor < 0)
        return {};
    ::close(descriptor);
    return juce::File(juce::String::fromUTF8(pattern.c_str()));
}
} // namespace

FileLineWriter::FileLineWriter(const juce::File& fileToAppendTo)
    : file(fileToAppendTo),
      stream(file != juce::File() ? std::make_unique<juce::FileOutputStream>(file, fileBufferSize) : nullptr),
      writer(stream != nullptr && stream->openedOk() ? stream.get() : nullptr)
{
}

FileLineWriter::~FileLineWriter() = default;

void FileLineWriter::writeLine(const juce::String& text) { writer.writeLine(text); }

TemporaryFileLineWriter::TemporaryFileLineWriter()
{
    const auto file = createPrivateTemporaryFile();
    if (file != juce::File())
        writer = std::make_unique<FileLineWriter>(file);
}

TemporaryFileLineWriter::~TemporaryFileLineWriter()
{
    if (writer == nullptr)
        return;
    const auto file = writer->getFile();
    writer.reset(); // close (and flush) before the file goes
    file.deleteFile();
}

void TemporaryFileLineWriter::writeLine(const juce::String& text)
{
    if (writer != nullptr)
        writer->writeLine(text);
}

juce::File TemporaryFileLineWriter::getFile() const { return writer != nullptr ? writer->getFile() : juce::File(); }
} // namespace slyde
