#pragma once

#include "foundation/realtime/AudioToMessageRelay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace plinth
{
/** Paces the message thread's relay (realtime::AudioToMessageRelay) by the frames of the display a
    desktop window is on: while the window has its native window, each display frame is a tick of
    the relay, so that the relay's pass and the window's paint share one wake-up, at the display's
    rate; without one, the relay's own timer ticks. A native window that goes is noticed at the
    desktop's next focus notice, which every native window's end brings, so the relay's timer takes
    over from the next message on. Message thread; the window outlives this. */
class DisplayPace : private juce::ComponentListener,
                    private juce::ComponentPeer::VBlankListener,
                    private juce::FocusChangeListener
{
public:
    explicit DisplayPace(juce::Component& window);
    ~DisplayPace() override;

    /** Whether the display's frames tick the relay now: the window has the native window it had
        when it last changed hierarchy (removing a window from the desktop says nothing to the
        window; the desktop's focus notice that follows hands the ticks back to the relay's timer
        until it comes back). */
    bool isPacing() const
    {
        return pace.has_value() && juce::ComponentPeer::isValidPeer(peer) && window.getPeer() == peer;
    }

    DisplayPace(const DisplayPace&) = delete;
    DisplayPace& operator=(const DisplayPace&) = delete;

private:
    void componentParentHierarchyChanged(juce::Component&) override { follow(); }
    void onVBlank() override;
    void globalFocusChanged(juce::Component*) override;
    /** Listens to the window's native window of now, if any. */
    void follow();
    void leave();

    juce::Component& window;
    juce::ComponentPeer* peer = nullptr;
    std::optional<realtime::AudioToMessageRelay::Pace> pace;
};
} // namespace plinth
