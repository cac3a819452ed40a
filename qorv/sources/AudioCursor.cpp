#include "qorv/sources/AudioCursor.h"

#include "qorv/sources/MediaSource.h"

#include <cstdlib>

namespace qorv
{
juce::int64 PlayerAudioCursor::advance(int n)
{
    // audio thread: consumes in place, no allocation
    auto* source = mediaSource.load();
    if (source == nullptr)
        return 0;
    auto& list = source->getPlayedSegments();
    if (list.empty())
        return 0;
    if (n == 0)
        return list.front().start;
    if (n < 0)
        return source->resetSegments();

    // Counts are summed in 64 bits: one segment may be a long stretch of a long file.
    juce::int64 sum = 0;
    size_t k = 0;
    for (; k < list.size(); ++k)
    {
        sum += std::llabs(list[k].length);
        if (sum >= n)
            break;
    }
    if (k == list.size())
        return source->resetSegments();

    const juce::int64 excess = sum - n;
    auto& segment = list[k];
    const juce::int64 end = segment.end();
    if (segment.length >= 0)
        segment = { end - excess, excess };
    else
        segment = { end + excess, -excess };
    list.erase(list.begin(), list.begin() + (std::ptrdiff_t) k);
    return list.front().start;
}

juce::int64 PlayerAudioCursor::moveTo(juce::int64 p)
{
    auto* source = mediaSource.load();
    if (source == nullptr)
        return 0;
    auto& list = source->getPlayedSegments();
    if (list.empty())
        list.push_back({ p, 0 }); // only before the first prepare: the reserve is already there
    else
    {
        list.resize(1);
        list.front() = { p, 0 };
    }
    return p;
}

juce::int64 PlayerAudioCursor::collapse()
{
    auto* source = mediaSource.load();
    return source != nullptr ? source->resetSegments() : 0;
}

bool PlayerAudioCursor::isEmpty() const
{
    auto* source = mediaSource.load();
    return source == nullptr || source->getPlayedSegments().empty();
}
} // namespace qorv
