/*
 * Presents a juce::InputStream through calls that answer with status codes. Init hands over the
 * stream and says who owns it, the other calls act on that stream's own position, and Close lets
 * go of it. Without a stream the calls that read or move answer nullPointer and the two getters
 * answer 0. Nothing is buffered here, so anyone else who moves the same stream also moves this
 * reader.
 */
#include "media/umc/InputStreamDataReader.h"

#include <cstring>

namespace media
{
bool InputStreamReaderParams::isA(const char* className)
{
    return std::strcmp(className, "InputStreamReaderParams") == 0 || std::strcmp(className, "DataReaderParams") == 0;
}

InputStreamDataReader::~InputStreamDataReader() { Close(); }

bool InputStreamDataReader::isA(const char* className)
{
    return std::strcmp(className, "InputStreamDataReader") == 0 || std::strcmp(className, "DataReader") == 0;
}

int InputStreamDataReader::Init(const InputStreamReaderParams* params)
{
    // Runs before params is checked, so a refused Init also leaves the reader empty.
    Close();
    if (params == nullptr || params->stream == nullptr)
        return nullPointer;
    stream = params->stream;
    ownsStream = params->ownsStream;
    return ok;
}

int InputStreamDataReader::Close()
{
    if (ownsStream)
        delete stream;
    stream = nullptr;
    ownsStream = false;
    return ok;
}

int InputStreamDataReader::Reset()
{
    if (stream == nullptr)
        return nullPointer;
    return stream->setPosition(0) ? ok : failed;
}

int InputStreamDataReader::ReadData(void* data, juce::uint32* size)
{
    if (data == nullptr || size == nullptr || *size == 0 || stream == nullptr)
        return nullPointer;
    const juce::int64 before = stream->getPosition();
    // The stream takes an int count, so larger requests are cut to 0x7fffffff bytes.
    const int wanted = static_cast<int>(juce::jmin<juce::uint32>(*size, 0x7fffffff));
    const int got = juce::jmax(0, stream->read(data, wanted));
    *size = static_cast<juce::uint32>(got);
    // A short read alone is still ok. In a 100-byte stream at 90, asking for 20 gives 10 bytes and
    // ok; the next call gives 0 bytes and endOfStream.
    return got < wanted && before >= stream->getTotalLength() ? endOfStream : ok;
}

int InputStreamDataReader::MovePosition(juce::uint64 bytes)
{
    if (stream == nullptr)
        return nullPointer;
    return stream->setPosition(stream->getPosition() + static_cast<juce::int64>(bytes)) ? ok : failed;
}

int InputStreamDataReader::CacheData(void* data, juce::uint32* size, juce::int32 distance)
{
    if (data == nullptr || size == nullptr || *size == 0 || stream == nullptr)
        return nullPointer;
    const juce::int64 here = stream->getPosition();
    const juce::int64 start = here + distance;
    if (!stream->setPosition(start))
        return failed;
    const int wanted = static_cast<int>(juce::jmin<juce::uint32>(*size, 0x7fffffff));
    const int got = juce::jmax(0, stream->read(data, wanted));
    *size = static_cast<juce::uint32>(got);
    // If the way back fails, the result is failed although data and *size are already filled.
    if (!stream->setPosition(here))
        return failed;
    return got < wanted && start >= stream->getTotalLength() ? endOfStream : ok;
}

juce::uint64 InputStreamDataReader::GetPosition() const
{
    return stream != nullptr ? static_cast<juce::uint64>(juce::jmax<juce::int64>(0, stream->getPosition())) : 0;
}

juce::uint64 InputStreamDataReader::GetSize() const
{
    return stream != nullptr ? static_cast<juce::uint64>(juce::jmax<juce::int64>(0, stream->getTotalLength())) : 0;
}

int InputStreamDataReader::SetPosition(double fraction)
{
    if (stream == nullptr)
        return nullPointer;
    const auto target = static_cast<juce::int64>(static_cast<double>(stream->getTotalLength()) * fraction);
    return stream->setPosition(target) ? ok : failed;
}

int InputStreamDataReader::SetPosition(juce::uint64 offset)
{
    if (stream == nullptr)
        return nullPointer;
    const juce::uint64 here = GetPosition();
    // MovePosition takes an unsigned distance and can only go forward, so a target behind the
    // position goes through 0 first: from 500 to 200 means 0, then 200 on.
    if (offset < here)
    {
        const int status = SetPosition(0.0);
        return status != ok ? status : MovePosition(offset);
    }
    return MovePosition(offset - here);
}
} // namespace media
