#pragma once

#include "qorv/processors/ChangeMessageRelay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace qorv
{
/** Base of every audio processor of the engine: a fixed name and channel counts, a flat table of
    float parameters addressed by index, change messages, and fixed host-facing answers (no MIDI,
    no editor, one empty program, no stored state). Derived classes prepare, release and process. */
class QorvAudioProcessor : public juce::AudioProcessor, public juce::ChangeBroadcaster
{
public:
    /** One parameter. The value is written by control code and read on the audio thread without a
        lock; it is one atomic 32-bit float. */
    struct Parameter
    {
        Parameter(const juce::String& parameterName, float initialValue)
            : defaultValue(initialValue), value(initialValue), name(parameterName)
        {
        }
        Parameter(const Parameter& other)
            : defaultValue(other.defaultValue), value(other.value.load(std::memory_order_relaxed)), name(other.name)
        {
        }
        Parameter& operator=(const Parameter& other)
        {
            defaultValue = other.defaultValue;
            value.store(other.value.load(std::memory_order_relaxed), std::memory_order_relaxed);
            name = other.name;
            return *this;
        }

        float defaultValue;
        std::atomic<float> value;
        juce::String name;

        JUCE_LEAK_DETECTOR(Parameter)
    };

    /** The processor's parameters. Entries are only appended (during construction, before the
        processor reaches the audio thread), so an index stays valid for the processor's life. */
    class ParameterTable
    {
    public:
        ParameterTable() { entries.reserve(64); }

        /** Appends a copy; returns its index. */
        int add(const Parameter& entry)
        {
            entries.push_back(entry);
            return static_cast<int>(entries.size()) - 1;
        }
        int size() const noexcept { return static_cast<int>(entries.size()); }
        Parameter& operator[](int index) noexcept { return entries[static_cast<size_t>(index)]; }
        const Parameter& operator[](int index) const noexcept { return entries[static_cast<size_t>(index)]; }

    private:
        std::vector<Parameter> entries;

        JUCE_LEAK_DETECTOR(ParameterTable)
    };

    /** Channel names of one direction: a custom name, else "IN1/2" for a stereo pair, else "IN0". */
    class ChannelNames
    {
    public:
        ChannelNames(const juce::String& namePrefix, int numChannels);

        juce::String getChannelName(int index) const;
        bool isStereoPair(int pairIndex) const { return stereoPairs[static_cast<size_t>(pairIndex)]; }
        void setStereoPair(int pairIndex, bool isPair) { stereoPairs[static_cast<size_t>(pairIndex)] = isPair; }
        void setCustomName(int index, const juce::String& newName) { customNames.set(index, newName); }

    private:
        juce::String prefix;
        std::vector<bool> stereoPairs; // one per two channels
        juce::StringArray customNames; // one per channel, empty = use the generated name

        JUCE_LEAK_DETECTOR(ChannelNames)
    };

    /** Announces the channel counts to the framework with rate 0 and block size 0. */
    QorvAudioProcessor(const juce::String& processorName, int numInputs, int numOutputs);
    ~QorvAudioProcessor() override;

    /** The parameter's value through the virtual getParameter (overrides are honoured); audio thread. */
    float getParameterValue(int index) { return getParameter(index); }
    void setName(const juce::String& newName) { name = newName; }

    /** Any thread, audio thread included: asks for one change message on the message thread.
        Requests made before the delivery coalesce into one callback. Hides the broadcaster's own
        call, which takes the message queue's lock. */
    void sendChangeMessage() noexcept { changeRelay.request(); }

    const juce::String getName() const override { return name; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumParameters() override { return parameters.size(); }
    const juce::String getParameterName(int index) override { return parameters[index].name; }
    float getParameter(int index) override { return parameters[index].value.load(std::memory_order_relaxed); }
    const juce::String getParameterText(int index) override;
    /** Stores and notifies unless the value is already held (exact compare; NaN always stores). */
    void setParameter(int index, float newValue) override;
    bool isParameterAutomatable(int) const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    const juce::String getInputChannelName(int index) const override { return inputChannelNames.getChannelName(index); }
    const juce::String getOutputChannelName(int index) const override
    {
        return outputChannelNames.getChannelName(index);
    }
    bool isInputChannelStereoPair(int index) const override { return inputChannelNames.isStereoPair(index / 2); }
    bool isOutputChannelStereoPair(int index) const override { return outputChannelNames.isStereoPair(index / 2); }

    bool silenceInProducesSilenceOut() const override { return false; }

    using juce::AudioProcessor::processBlock;

protected:
    /** setParameter, then, with notifyHost, the framework's per-index listener call (the parameters
        are flat floats, not parameter objects). That call takes a lock: never ask for it inside an
        audio block, where the change message is all the listeners get. */
    void setParameterAndNotifyHost(int index, float newValue, bool notifyHost);

    ParameterTable parameters;
    ChannelNames inputChannelNames;
    ChannelNames outputChannelNames;

private:
    juce::String name;
    ChangeMessageRelay::Client changeRelay { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QorvAudioProcessor)
};
} // namespace qorv
