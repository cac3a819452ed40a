#pragma once

#include <juce_core/juce_core.h>

#include <utility>

namespace core
{
/** A value, or the reason a user can read why there is none: what a call at an I/O boundary
    returns when it must hand back a value as well as say why it failed. T must be default
    constructible; a failed ResultOr holds T{} (null for a pointer). */
template <typename T>
class ResultOr
{
public:
    ResultOr(T v) : value(std::move(v)) {}
    /** A failure; an ok Result given here becomes a failure without a reason. */
    ResultOr(const juce::Result& failure) : result(failure.failed() ? failure : juce::Result::fail("no value")) {}

    bool wasOk() const noexcept { return result.wasOk(); }
    bool failed() const noexcept { return result.failed(); }
    const juce::Result& getResult() const noexcept { return result; }
    const juce::String& getErrorMessage() const noexcept { return result.getErrorMessage(); }

    T& getValue() noexcept { return value; }
    const T& getValue() const noexcept { return value; }
    /** Moves the value out (T{} on failure). */
    T takeValue() { return std::move(value); }

private:
    juce::Result result = juce::Result::ok();
    T value {};
};
} // namespace core
