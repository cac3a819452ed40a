#pragma once

#include "foundation/slyde/LineWriter.h"

#include <memory>

namespace slyde
{
/** Appends lines (each ending in CR LF) to a file through a 16384-byte buffer; an existing file is
    appended to. Destruction closes the stream, which flushes it. */
class FileLineWriter : public LineWriter
{
public:
    explicit FileLineWriter(const juce::File& file);
    ~FileLineWriter() override;

    void writeLine(const juce::String& text) override;

    const juce::File& getFile() const noexcept { return file; }
    /** False when the file could not be opened; lines are then dropped. */
    bool openedOk() const noexcept { return stream != nullptr && stream->openedOk(); }

private:
    juce::File file;
    std::unique_ptr<juce::FileOutputStream> stream;
    OutputStreamLineWriter writer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FileLineWriter)
};

/** Writes lines to a new ".tmp" file that only this user can reach; destruction closes and deletes it. */
class TemporaryFileLineWriter : public LineWriter
{
public:
    TemporaryFileLineWriter();
    ~TemporaryFileLineWriter() override;

    void writeLine(const juce::String& text) override;

    /** The temporary file, or an empty File when none could be created. */
    juce::File getFile() const;

private:
    std::unique_ptr<FileLineWriter> writer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TemporaryFileLineWriter)
};
} // namespace slyde
