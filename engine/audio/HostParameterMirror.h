#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tarvelion_engine
{
/** One parameter of the plug-in host kept in step with a processor parameter of the graph (the
    plug-in build). Each block the host's value, when it changed since it was last seen, is taken
    into the processor parameter; then a processor value that differs from it goes back to the host.
    The block only writes the host parameter's value: the host is told of it on the message thread
    (telling it takes the parameter's listener lock).

    Threads: setHostParameter on the message thread under the audio lock; takeHostValue and push on
    the audio thread; notifyHostOfPush on the message thread. */
class HostParameterMirror
{
public:
    /** seenValue: what the processor parameter starts from (so a host still at it changes nothing). */
    explicit HostParameterMirror(float seenValue) : seenHost(seenValue), inStep(seenValue) {}

    void setHostParameter(juce::AudioProcessorParameter* parameter) { host = parameter; }
    juce::AudioProcessorParameter* getHostParameter() const { return host; }

    /** Audio thread: true, with the host's value in value, when the host moved it since last seen. */
    bool takeHostValue(float& value);
    /** Audio thread: a processor value other than the one both sides last agreed on is written to
        the host; true when it was (the caller has the host told through notifyHostOfPush). */
    bool push(float value);
    /** Message thread: tells the host of the last value pushed, if one waits. */
    void notifyHostOfPush();

private:
    juce::AudioProcessorParameter* host = nullptr;
    float seenHost; // the host's value as last read or written
    float inStep;   // the processor value both sides last agreed on
    std::atomic<bool> pushPending { false };
};
} // namespace tarvelion_engine
