/*
 * Turns millisecond times into local-time text; both types share one helper and differ only in the
 * pattern they pass.
 */
#include "foundation/slyde/TimeType.h"

namespace slyde
{
namespace
{
juce::String formatLocalTime(juce::int64 milliseconds, const char* pattern)
{
    // Without the test for 0, a value meaning no time would show as the start of 1970.
    return milliseconds == 0 ? juce::String() : juce::Time(milliseconds).formatted(pattern);
}
} // namespace

const TimeType& TimeType::getInstance() { return typeInstance<TimeType>(); }

juce::String TimeType::present(const ValueCell& cell) const { return formatLocalTime(get(cell), "%m/%d/%y-%H:%M"); }

const TimeSecsType& TimeSecsType::getInstance() { return typeInstance<TimeSecsType>(); }

juce::String TimeSecsType::present(const ValueCell& cell) const { return formatLocalTime(get(cell), "%H:%M:%S"); }
} // namespace slyde
