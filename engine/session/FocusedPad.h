#pragma once

#include "control/DataSource.h"
#include "engine/session/Pad.h"
#include "engine/session/Video.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace tarvelion_engine
{
class DeviceMapper;
class PadAudioProcessor;

/** The pad in focus of one grid (0 main, 1 drumming), family "FocusedPad", device grid + 1: a
    pad-shaped second address for the cell it follows. Pad commands sent here go to the followed
    pad and its outputs are mirrored here (Pad::publishOutput); controls 125 to 130 move the focus,
    choose the envelope property the editor works on and switch the followed pad's loop edit mode.
    It keeps the grid's pad timeline and the focused sample lists ("data://focusedSample..." with
    the grid's suffix "loop" or "drum") in step with the followed pad, and refuses to move while
    that pad records.

    Threads: commands are performed on the thread that issues them; focus moves, list callbacks,
    the delayed focus and the session's calls run on the message thread. One re-entrant lock is
    held while a command is forwarded, while a value is read for the followed pad and while the
    focus moves, so a forwarded command never sees a half-changed focus. */
class FocusedPad final : public Pad, public SessionListener, public ormolay::DataSourceListener, public Pad::Listener
{
public:
    static constexpr juce::uint8 familyCode = 5;
    enum FocusControlId : uint16_t
    {
        focusId = 125,
        focusRowId = 126,
        focusColumnId = 127,
        selectAdsrId = 128,
        activeAdsrPropertyId = 129,
        editLoopBpmModeId = 130,
    };
    /** The delay of a focus that follows a played pad. */
    static constexpr int focusLaterMs = 200;

    /** Registers itself (the pad controls and its own), focuses column 1, row 1, registers its
        timeline and listens to the session and, when the data-source registry exists, to its
        lists. Message thread, after the grid's pads are made. */
    FocusedPad(DeviceMapper* router, int gridKind);
    ~FocusedPad() override;

    int getGrid() const noexcept { return getGridKind(); }
    /** The lists' names: "data://focusedSampleTypes" and so on, followed by the grid's suffix. */
    juce::String getListUri(const juce::String& kind) const;
    /** The timeline's registered name: "focused", the suffix and "PadTimeline". */
    juce::String getTimelineName() const;
    juce::Component* getTimeline() const noexcept { return timeline.get(); }

    // Focus (message thread).
    /** Follows the cell (1-based within the grid) unless frozen, refused or out of range. */
    void setFocus(int column, int row);
    /** Focuses the cell focusLaterMs from now (a later call in between replaces it); the drumming
        grid's pad takes columns counted over both grids. */
    void focusLater(int column, int row);
    /** Follows nothing any more (before the session deletes its pads). */
    void detach();
    /** While frozen every focus request is ignored. Any thread. */
    void setFocusFrozen(bool on) noexcept { focusFrozen.store(on); }
    bool isFocusFrozen() const noexcept { return focusFrozen.load(); }
    /** A pad is followed and it is the cell's (1-based). Any thread. */
    bool isFollowing(int column, int row) const;
    /** The followed pad records (or, on the main grid, records drum pads). */
    bool isRecording();
    /** The followed pad waits to record. */
    bool isWaitingToRecord();
    /** The followed pad, or null. Any thread. */
    Pad* getPad() const noexcept { return followed.load(std::memory_order_acquire); }
    PadAudioProcessor* getFocusedAudioProcessor() const;
    int getFocusColumn() const { return focusColumn.load(); }
    int getFocusRow() const { return focusRow.load(); }
    int getAdsrProperty() const { return adsrProperty; }
    bool getEditLoopBpmMode() const { return editLoopBpmMode; }
    /** The envelope property (0 start to 5 release) that control 129 edits; out-of-range values wrap. */
    void selectAdsrProperty(int property);
    void setEditLoopBpmMode(bool on);

    /** The value of control id as the focused pad answers it: the followed pad's for its ids. */
    bool getControlValue(juce::uint16 id, control::ControlValue& value);
    /** Posts the value at the address and, for a pad control of a followed pad, at the pad's own. */
    void publishControl(const control::ControlAddress& address, const control::ControlValue& value);
    void publishControl(uint16_t id, const control::ControlValue& value);

    /** Message thread: the take recorded for the followed pad becomes its media. */
    void takeRecording(const juce::File& file);

    // Commands and values: pad controls go to the followed pad, the focus controls stay here.
    bool performCommand(const control::ControlCommand& command, const control::Modifiers& modifiers) override;
    bool performOwnCommand(const control::ControlCommand& command, const control::Modifiers& modifiers) override;
    bool getControlValue(const control::ControlAddress& address, control::ControlValue& value) override;

    // Pad operations forwarded to the followed pad (the defaults without one).
    bool isOverdubEnabled() const override;
    void refreshFromLibrary() override;
    void applyAdsr(const ADSR& values);
    void setRange(double start, double end);
    double getRegionStart() const;
    double getRegionLength() const;
    double getDurationMs() const;
    void recordDrumHit(int cell, bool on) override;
    juce::String getPlaybackMediaPath() const;
    juce::String getTrackMediaPath() const;

    // Listeners (message thread).
    void padChanged(Pad* pad, int column, int row) override;
    void dataSourceChanged(ormolay::DataSourceBase* source) override;
    void selectionChanged(ormolay::DataSourceBase* source) override;
    void dataSourceReplaced(ormolay::DataSourceBase* oldSource, ormolay::DataSourceBase* newSource) override;
    void dataSourceIsBeingDeleted(ormolay::DataSourceBase* source) override;
    void padPositionChanged(Pad* pad, double position) override;

private:
    /** The delayed focus of focusLater. */
    struct LaterFocus final : juce::Timer
    {
        explicit LaterFocus(FocusedPad& p) : owner(p) {}
        void timerCallback() override;
        FocusedPad& owner;
    };

    bool isMainGrid() const noexcept { return getGridKind() == 0; }
    /** Where a command or value request for the id goes: the followed pad's id, or -1 (stays). */
    int redirectedId(int id) const;
    /** The address on the followed pad for the id; false without a followed pad. */
    bool followedAddress(int id, control::ControlAddress& address) const;
    /** A logic output of the followed pad (false without one). */
    bool followedLogic(Pad& pad, uint16_t id) const;
    bool isBusyRecording(Pad& pad) const;
    /** Sets an input of the followed pad, as a command would. */
    void setFollowedInput(uint16_t id, const control::ControlValue& value);
    void updateListSelections();
    void followListSelection(ormolay::DataSourceBase* source);
    void connectLists();
    void disconnectLists();
    void setFocusRowControl(int value);
    void setFocusColumnControl(int value);
    void setFocusControl(int value);
    int getFocusOutput() const { return (getFocusColumn() << 16) | (getFocusRow() & 0xffff); }
    void setActiveAdsrProperty(double) {}
    double getActiveAdsrPropertyOutput() const { return 0.0; }

    DeviceMapper* const router; // not owned
    juce::CriticalSection lock;
    std::atomic<Pad*> followed { nullptr }; // written under lock
    std::atomic<int> focusColumn { 0 }, focusRow { 0 };
    int adsrProperty = 0;
    std::unique_ptr<juce::Component> timeline;
    std::atomic<bool> focusFrozen { false };
    ormolay::DataSourceBase *instrumentsSource = nullptr, *videoCategoriesSource = nullptr,
                            *sampleTypesSource = nullptr, *keysSource = nullptr;
    bool editLoopBpmMode = false;
    juce::uint8 followedFamily = 0, followedDevice = 0;
    int pendingColumn = 0, pendingRow = 0;
    LaterFocus laterFocus { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FocusedPad)
};
} // namespace tarvelion_engine
