#pragma once

#include "foundation/slyde/TimeType.h"

namespace slyde
{
/** A point in time presented as its date in the short date style of the user's locale. The
    text depends on the locale and time zone at the moment of the call. */
class DateType : public TimeType
{
public:
    static const DateType& getInstance();

    bool isEditable(const ValueCell&) const override { return true; }
    /** A new DateEditor. */
    ValueEditor* createEditor(const ValueCell& cell) const override;
    bool isOwnEditor(const ValueCell& cell, const ValueEditor* editor) const override;

    /** The empty text for 0, else the localised short date. */
    juce::String present(const ValueCell& cell) const override;
};

/** A point in time presented as the localised short date, "-", and the local "%H:%M". */
class DateAndTimeType : public TimeType
{
public:
    static const DateAndTimeType& getInstance();

    bool isEditable(const ValueCell&) const override { return true; }
    /** A new DateAndTimeEditor. */
    ValueEditor* createEditor(const ValueCell& cell) const override;
    bool isOwnEditor(const ValueCell& cell, const ValueEditor* editor) const override;

    /** The empty text for 0, else the localised short date and the time of day. */
    juce::String present(const ValueCell& cell) const override;
};
} // namespace slyde
