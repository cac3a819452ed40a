#pragma once

#include "control/DataSource.h"
#include "engine/session/Fx.h"

namespace tarvelion_engine
{
/** The focused effect, family "FocusedFx", device 1: a second address for the effect slot it
    follows (control 14 "Focus" picks the slot). Commands for controls 1 to 13 go to that slot, whose
    outputs it mirrors here; the selection of "data://focusedFxNames" follows the slot's effect, and
    a selection made in the list selects that effect in the slot.

    Threads: commands on the thread that performs them, the list callbacks and the session's focus
    changes on the message thread; one re-entrant lock keeps a command from reaching a slot that is
    being replaced. */
class FocusedFx final : public Fx, public ormolay::DataSourceListener
{
public:
    static constexpr juce::uint8 familyCode = 32;
    static constexpr juce::uint16 focusId = 14;
    static constexpr const char* namesUri = "data://focusedFxNames";

    /** Registered at once (controls 1 to 14), following slot 0, listening to the names list when the
        data-source registry exists. Message thread, after the slots are made. */
    explicit FocusedFx(DeviceMapper* router, control::ControlCenter* centre = nullptr);
    ~FocusedFx() override;

    /** Follows slot index (0 to 20; others are ignored) and posts its outputs here. */
    void setFocusedSlot(int index);
    int getFocusedSlot() const;
    /** Whether a slot is followed and it is that one. */
    bool isFollowing(int slot) const;
    Fx* getFollowed() const;
    /** The list's selection moves to the followed slot's effect. */
    void syncSelection();
    /** Before the slots go: nothing is followed. */
    void clearFocus();

    bool performCommand(const control::ControlCommand& command, const control::Modifiers& modifiers) override;
    bool performOwnCommand(const control::ControlCommand& command, const control::Modifiers& modifiers) override;
    bool getControlValue(const control::ControlAddress& address, control::ControlValue& value) override;

    void dataSourceChanged(ormolay::DataSourceBase* source) override;
    void selectionChanged(ormolay::DataSourceBase* source) override;
    void dataSourceReplaced(ormolay::DataSourceBase* oldSource, ormolay::DataSourceBase* newSource) override;
    void dataSourceIsBeingDeleted(ormolay::DataSourceBase* source) override;

private:
    void followListSelection(ormolay::DataSourceBase* source);
    /** Under lock: the list shows the followed slot's effect. */
    void selectFollowedInList();
    /** The command for the followed slot's address; false without one. */
    bool retarget(const control::ControlCommand& command, control::ControlCommand& forwarded, Fx*& slot) const;

    juce::CriticalSection lock;
    Fx* followed = nullptr; // under lock
    int followedIndex = -1;
    juce::uint8 followedFamily = 0, followedDevice = 0;
    ormolay::DataSourceBase* namesSource = nullptr; // message thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FocusedFx)
};
} // namespace tarvelion_engine
