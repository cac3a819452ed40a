#pragma once

#include "foundation/core/OwnedPtr.h"
#include "foundation/slyde/TextSource.h"
#include "plinth/text/StreamUtilities.h"

namespace slyde
{
/** UTF-8 characters from an owned stream (which may be null: then at its end at once). */
class InputStreamTextSource : public TextSource
{
public:
    InputStreamTextSource(core::OwnedPtr<juce::InputStream> stream, const plinth::StreamOptions& options);

    int32_t read() override;
    bool hasMore() override;

private:
    core::OwnedPtr<juce::InputStream> stream;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InputStreamTextSource)
};

/** UTF-8 characters of a file; a file that cannot be opened gives an empty source. */
class FileTextSource : public TextSource
{
public:
    explicit FileTextSource(const juce::File& file);

    int32_t read() override { return input.next(); }
    bool hasMore() override { return !input.isAtEnd(); }

private:
    InputStreamTextSource input;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FileTextSource)
};

/** UTF-8 characters of bytes in memory. */
class MemoryTextSource : public TextSource
{
public:
    /** Reads a copy of the block. */
    explicit MemoryTextSource(const juce::MemoryBlock& block);
    /** Reads the caller's bytes in place; the caller keeps them alive. */
    MemoryTextSource(const void* data, size_t size);

    int32_t read() override { return input.next(); }
    bool hasMore() override { return !input.isAtEnd(); }

private:
    InputStreamTextSource input;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MemoryTextSource)
};
} // namespace slyde
