#pragma once

#include <juce_core/juce_core.h>

namespace lexarium
{
/** The date of the time (local time zone) in the short date style of the user's locale, without a
    time of day. The locale is the one the environment names for dates (LC_ALL, LC_TIME, LANG);
    the C locale when none is named or it is not installed. Any thread. */
juce::String formatShortDate(juce::Time time);

/** The same date in the locale's full style: its weekday name, then its short date. */
juce::String formatFullDate(juce::Time time);

/** The local time of day of the time, "%H:%M" when withoutSeconds is true, else "%H:%M:%S". */
juce::String formatTimeOfDay(juce::Time time, bool withoutSeconds);
} // namespace lexarium
