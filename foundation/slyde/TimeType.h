#pragma once

#include "foundation/slyde/NumericType.h"

namespace slyde
{
/** A point in time: signed 64-bit milliseconds since 1970-01-01 00:00 UTC, 0 meaning no time.
    Presented in local time as "%m/%d/%y-%H:%M"; otherwise a signed 64-bit number. */
class TimeType : public Int64Type
{
public:
    static const TimeType& getInstance();

    bool isPresentable(const ValueCell&) const override { return true; }
    /** The empty text for 0, else the local date and time. */
    juce::String present(const ValueCell& cell) const override;
};

/** A point in time presented as its local time of day, "%H:%M:%S". */
class TimeSecsType : public TimeType
{
public:
    static const TimeSecsType& getInstance();

    /** The empty text for 0, else the local time of day with seconds. */
    juce::String present(const ValueCell& cell) const override;
};
} // namespace slyde
