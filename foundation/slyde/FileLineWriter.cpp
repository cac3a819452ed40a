#include "foundation/slyde/FileLineWriter.h"

#include "platform/files/ExclusiveFiles.h"

namespace slyde
{
namespace
{
constexpr size_t fileBufferSize = 16384;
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
    // Only this user can reach the file (see platform/files/ExclusiveFiles.h).
    const auto file = platform::createPrivateTemporaryFile("temp_", ".tmp");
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
