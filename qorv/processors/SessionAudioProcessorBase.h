#pragma once

#include <juce_core/juce_core.h>

namespace qorv
{
/** Second base of the engine's session processor (the root of the audio graph): constructing one
    registers it as the process-wide session processor; destroying the registered one withdraws
    the registration, so the slot never points at a dead object. */
class SessionAudioProcessorBase
{
public:
    SessionAudioProcessorBase();
    virtual ~SessionAudioProcessorBase();

    /** The registered session processor, or null. Any thread. */
    static SessionAudioProcessorBase* getInstance() noexcept;
    /** Replaces the registration (null clears it). */
    static void setInstance(SessionAudioProcessorBase* processor) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SessionAudioProcessorBase)
};
} // namespace qorv
