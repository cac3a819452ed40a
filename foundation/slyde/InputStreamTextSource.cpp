/*
 * Decodes UTF-8 characters from a stream, a file or memory. The file and memory sources wrap their
 * data in a stream and hand it to an inner stream source, which does the reading. A null stream
 * stands for an empty source.
 */
#include "foundation/slyde/InputStreamTextSource.h"

namespace slyde
{
namespace
{
const plinth::StreamOptions plainStream { 0, 0 };

core::OwnedPtr<juce::InputStream> openFile(const juce::File& file)
{
    // The stream object exists even when opening fails, so its status decides; the null result is
    // what makes an unopened file read as empty.
    auto stream = std::make_unique<juce::FileInputStream>(file);
    if (!stream->openedOk())
        return {};
    return core::OwnedPtr<juce::InputStream>(stream.release());
}
} // namespace

InputStreamTextSource::InputStreamTextSource(core::OwnedPtr<juce::InputStream> source,
                                             const plinth::StreamOptions& options)
    : stream(source ? plinth::decorateInputStream(std::move(source), options) : core::OwnedPtr<juce::InputStream>())
{
}

int32_t InputStreamTextSource::read()
{
    if (!stream)
        return 0;
    return static_cast<int32_t>(plinth::readUTF8Character(*stream));
}

bool InputStreamTextSource::hasMore() { return stream && !stream->isExhausted(); }

FileTextSource::FileTextSource(const juce::File& file) : input(openFile(file), plainStream) {}

// An empty block gets no stream: copying it would hand memcpy a null pointer.
MemoryTextSource::MemoryTextSource(const juce::MemoryBlock& block)
    : input(block.isEmpty() ? core::OwnedPtr<juce::InputStream>()
                            : core::OwnedPtr<juce::InputStream>(new juce::MemoryInputStream(block, true)),
            plainStream)
{
}

MemoryTextSource::MemoryTextSource(const void* data, size_t size)
    : input(core::OwnedPtr<juce::InputStream>(new juce::MemoryInputStream(data, size, false)), plainStream)
{
}
} // namespace slyde
