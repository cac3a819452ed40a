#pragma once

#include "foundation/slyde/NumericType.h"

namespace slyde
{
/** A duration in seconds (a double), presented as [hh:]mm:ss. */
class RelativeTimeType : public DoubleType
{
public:
    static const RelativeTimeType& getInstance();

    /** The duration text of seconds: hours (two digits at least, left out below one hour), minutes
        and seconds, each truncated; with milliseconds, ":" and three more digits. The empty text
        below one millisecond; negative durations get a leading "-". */
    static juce::String formatDuration(double seconds, bool withMilliseconds);

    bool isEditable(const ValueCell&) const override { return true; }
    /** A new RelativeTimeEditor (also for RelativeTimeMsecType). */
    ValueEditor* createEditor(const ValueCell& cell) const override;
    bool isOwnEditor(const ValueCell& cell, const ValueEditor* editor) const override;

    bool isPresentable(const ValueCell&) const override { return true; }
    juce::String present(const ValueCell& cell) const override;
};

/** A duration in seconds presented with milliseconds, [hh:]mm:ss:mmm. */
class RelativeTimeMsecType : public RelativeTimeType
{
public:
    static const RelativeTimeMsecType& getInstance();

    juce::String present(const ValueCell& cell) const override;
};
} // namespace slyde
