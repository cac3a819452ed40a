#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace audio
{
/** The ports and the tail a unit (or an effect) declares; a value type filled by describe. */
class UnitDescription
{
public:
    static constexpr int maxPorts = 32;

    struct Port
    {
        juce::String name;
        bool stereoStart = false; // true on the first port of a stereo pair
    };

    UnitDescription() = default;

    /** Appends one port; a list already holding maxPorts ports is left as it is (false). */
    bool addInput(const juce::String& name);
    bool addOutput(const juce::String& name);
    /** Appends two ports, the first marked as the start of a stereo pair; false (nothing added)
        when both do not fit. */
    bool addStereoInputs(const juce::String& first, const juce::String& second);
    bool addStereoOutputs(const juce::String& first, const juce::String& second);

    int getNumInputs() const { return numInputs; }
    int getNumOutputs() const { return numOutputs; }
    /** Port i of the list (0 <= i < the count). */
    const Port& getInput(int i) const { return inputs[i]; }
    const Port& getOutput(int i) const { return outputs[i]; }

    /** Milliseconds the unit keeps sounding after its input stops; 0 means none. */
    void setTail(int32_t milliseconds) { tail = milliseconds; }
    int32_t getTail() const { return tail; }

private:
    static bool add(Port* ports, int32_t& count, const juce::String& name, bool stereoStart);

    int32_t numInputs = 0;
    int32_t numOutputs = 0;
    Port inputs[maxPorts];
    Port outputs[maxPorts];
    int32_t tail = 10;

    JUCE_LEAK_DETECTOR(UnitDescription)
};
} // namespace audio
