#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace fx
{
/** One unit parameter as the time tweaks see it. */
struct TimeParameter
{
    juce::String name;         // the time tweaks are named after it
    int32_t isTime = 0;        // 1: a duration in ms that may follow the tempo
    double defaultValue = 0.0; // normalised start value of the time tweaks built for it
};

/** What an effect tells its base about its unit's parameters: how many, which are tempo-syncable
    times, whether the effect needs a tweak poller; it also applies time parameters. Holds no
    data of its own; concrete wrappers point at their unit (not owned). */
class ParametersWrapper
{
public:
    ParametersWrapper() = default;
    virtual ~ParametersWrapper() = default;

    /** True when at least one parameter is a time; the effect then has time tweaks. */
    virtual bool hasTimeParameters() = 0;
    /** True when the effect must own a tweak poller. */
    virtual bool needsTweakPoller() = 0;
    /** Number of unit parameters, equal to the effect's own tweak count. */
    virtual int getNumParameters() = 0;
    /** Resizes the list to the parameter count and fills it in tweak order. */
    virtual void getTimeParameters(std::vector<TimeParameter>& parameters) = 0;
    /** The range of time parameter index in ms and true; false (outputs untouched) otherwise. */
    virtual bool getTimeParameterRange(int index, double& minMs, double& maxMs) = 0;
    /** Applies a time parameter: value in ms, or the tweak's normalised value when normalised is
        true. Safe from any thread while the audio thread processes (no lock, no allocation). */
    virtual void setTimeParameter(int index, bool normalised, double value) = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ParametersWrapper)
};

/** A wrapper with no parameters. */
class EmptyParametersWrapper : public ParametersWrapper
{
public:
    bool hasTimeParameters() override { return false; }
    bool needsTweakPoller() override { return false; }
    int getNumParameters() override { return 0; }
    void getTimeParameters(std::vector<TimeParameter>&) override {}
    bool getTimeParameterRange(int, double&, double&) override { return false; }
    void setTimeParameter(int, bool, double) override {}

private:
    JUCE_LEAK_DETECTOR(EmptyParametersWrapper)
};

/** The limiter's wrapper: four parameters, no times, and a tweak poller for its meter. */
class W1LimiterParametersWrapper : public EmptyParametersWrapper
{
public:
    bool needsTweakPoller() override { return true; }
    int getNumParameters() override { return 4; }

private:
    JUCE_LEAK_DETECTOR(W1LimiterParametersWrapper)
};
} // namespace fx
