#pragma once

#include "qorv/sources/ScratchMethod.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace qorv
{
/** Plays its input at a variable speed, pitch following speed (0 to 20), with a speed-to-gain curve.
    Two inputs: the main one, and a direct one read instead while useDirectSource is set.
    Threading: processing thread only; setters are plain fields set between blocks. */
class ScratchAudioSource : public juce::AudioSource
{
public:
    ScratchAudioSource();
    ~ScratchAudioSource() override;

    /** Replaces the main input (the previous one is deleted when owned and different) and resets. */
    void setSource(juce::AudioSource* newSource, bool deleteWhenDeleted);
    /** Replaces the direct input the same way. */
    void setDirectSource(juce::AudioSource* newSource, bool deleteWhenDeleted);
    void setUseDirectSource(bool shouldUse) noexcept { useDirectSource = shouldUse; }
    bool isUsingDirectSource() const noexcept { return useDirectSource; }

    void reset() { method->reset(); }
    float getCurrentSpeed() const noexcept { return method->getCurrentSpeed(); }
    void setTargetSpeed(float speed) { method->setTargetSpeed(speed); }
    void setTargetSpeed(float speed, float timeMs) { method->setTargetSpeed(speed, timeMs); }
    void setTransitionTime(float ms) noexcept { method->setTransitionTime(ms); }
    float getTransitionTime() const noexcept { return method->getTransitionTime(); }
    /** Chooses the gain by this speed instead of the playing one, until clearGainSpeed. */
    void setGainSpeed(float speed) noexcept { method->setGainSpeed(speed); }
    void clearGainSpeed() noexcept { method->clearGainSpeed(); }
    /** The speed-to-gain curve, 0..4. */
    void setGainFunction(int index) { method->setGainFunction(index); }

    ScratchMethod& getMethod() noexcept { return *method; }

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

private:
    std::unique_ptr<ScratchMethod> method;
    float* work = nullptr;
    int workCapacity = 0; // floats
    juce::AudioSource* source = nullptr;
    bool deleteSource = false;
    juce::AudioSource* directSource = nullptr;
    bool deleteDirectSource = false;
    bool useDirectSource = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScratchAudioSource)
};
} // namespace qorv
