#pragma once

#include "dsp/jfx/DspModule.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace jfx
{
/** Owns the instances of one DSP module (one per sample rate), keeps its named parameter list
    with an index map that can hide parameters, formats values as text and forwards audio.
    Parameter changes and processing are serialised by the owner (no lock inside). */
class Dsp
{
public:
    /** The construction settings. */
    struct Settings
    {
        int32_t sampleRate = 44100;
        int32_t channels = 2;
        float tempo = 120.0f;
    };

    /** What getInfo returns; the effect takes its name from name. */
    struct Info
    {
        int32_t id = 0;
        juce::String name;
        juce::String maker;
    };

    /** One kernel parameter; value points at the live float in the first instance's values. */
    struct ParameterInfo
    {
        juce::String name;
        int32_t type = -1; // the descriptor's type through mapType; timeType on a time in ms
        int32_t flags = 0; // 2 marks a frequency parameter
        float defaultValue = 0.0f;
        float minValue = 0.0f;
        float maxValue = 1.0f;
        float* value = nullptr;
    };

    /** The type a subclass gives a time parameter in milliseconds (tempo-syncable). */
    static constexpr int32_t timeType = 6;
    /** The value an internal-to-exposed entry holds for a hidden parameter. */
    static constexpr int32_t hiddenMark = 2147483647;

    Dsp(const DspModuleDescriptor& module, Settings settings);
    virtual ~Dsp();

    /** The text of value for exposed parameter index (at most textSize - 1 characters). */
    virtual void getParameterText(int index, char* text, int textSize, float value);
    /** Switches the current instance's processing on or off. */
    virtual void resume();
    virtual void suspend();

    int getNumParameters() const;
    /** The record of exposed parameter index; an empty record outside the range. */
    const ParameterInfo& getParameterInfo(int index) const;
    /** Writes the live value and tells the current instance; no clamping. Outside the range:
        nothing. */
    void setParameter(int index, float value);
    float getParameter(int index) const;

    /** Interleaved frames of the construction channel count, in place (audio thread). */
    void process(float* samples, int frames);

    /** Switches to the instance for that rate, creating it the first time, and makes the memory
        it processes in ready (what processing before this call would fault in on its thread).
        Allocates: never on the audio thread. */
    void setSampleRate(int32_t rate);
    int32_t getSampleRate() const;
    /** The tail, in milliseconds, that the hosting unit declares. */
    void setTail(int32_t milliseconds);
    int32_t getTail() const;
    const Info& getInfo() const;

    /** Descriptor types to record types: 1..4 stay, 5 -> 0, 6 -> -1, 7 -> 5, else -1. */
    static int32_t mapType(int32_t descriptorType);
    /** Bits 0 and 1 of the descriptor's flags swapped. */
    static int32_t mapFlags(int32_t descriptorFlags);

protected:
    void setName(const juce::String& name);
    void setParameterName(int internalIndex, const juce::String& name);
    void setParameterType(int internalIndex, int32_t type);
    /** Removes internal parameter h from the exposed list. */
    void hideParameter(int internalIndex);
    /** -1 outside the range. */
    int toInternalIndex(int exposedIndex) const;
    /** -1 for a hidden parameter or outside the range. */
    int toExposedIndex(int internalIndex) const;
    /** The current instance (for subclasses' formatting). */
    DspKernel* getCurrentInstance() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Dsp)
};
} // namespace jfx
