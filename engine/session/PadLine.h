#pragma once

#include "control/Controlled.h"
#include "engine/session/Pad.h"

#include <juce_core/juce_core.h>

namespace tarvelion_engine
{
class DeviceMapper;

/** One row of the main grid as a unit, family "Line" (4), device row + 1: its LineState control
    reads whether the row plays (or is about to), and a true input starts the row, or stops it when
    it all plays. Only the pack's columns take part, and GATE pads neither count nor get pressed.

    The pads belong to their mixer channels; the list is fixed after construction and read without
    a lock. Inputs run on the thread that performs the command. */
class PadLine final : public control::Controlled, public Pad::Listener
{
public:
    static constexpr juce::uint8 familyCode = 4;
    static constexpr juce::uint16 lineStateId = 2;

    /** centre: where it registers and posts (null: the program's). */
    PadLine(DeviceMapper* router, int row, control::ControlCenter* centre = nullptr);
    ~PadLine() override;

    int getRow() const noexcept { return row; }
    /** Appends the pad of the next column; null is ignored. */
    void addPad(Pad* pad);
    int getNumPads() const noexcept { return pads.size(); }
    Pad* getPad(int index) const { return pads[index]; }

    /** False as soon as a counted pad neither plays nor waits to start, or plays but waits for a
        change; true otherwise (also with no pack). */
    bool getLineState() const;
    /** True: presses every counted pad that disagrees with the row's state, then moves the main
        grid's focus to the row's first pad; the clock, when stopped, starts once after all presses.
        False, or while play is not allowed: nothing. */
    void setLineState(bool on);
    /** True on the thread that runs a row launch, while it presses the row's pads. */
    static bool isLaunchRunning() noexcept;

private:
    int getCountedPadCount() const;

    const int row;
    juce::Array<Pad*> pads;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PadLine)
};
} // namespace tarvelion_engine
