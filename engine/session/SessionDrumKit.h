#pragma once

#include "engine/session/Sequencer.h"

namespace tarvelion_engine
{
class Session;

/** The drumming grid and the settings the main-grid pads' sequencers play through: the session's
    drum pads by cell index (drum column x N + row), its overdub setting and the pack's drum
    quantise. The audio-thread calls only read the session's pad table and the pads' atomics. */
class SessionDrumKit final : public Sequencer::DrumKit
{
public:
    explicit SessionDrumKit(Session& owner) : session(owner) {}

    bool hasDrumPad(int cell) const override;
    bool isGatePad(int cell) const override;
    void triggerFromSequence(bool on, int cell) override;
    bool getOverdub() const override;
    double getPackDrumQuantize() const override;
    void continueLoadedLoop() override;

private:
    Session& session;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SessionDrumKit)
};
} // namespace tarvelion_engine
