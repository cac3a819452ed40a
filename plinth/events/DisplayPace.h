#pragma once

#include "foundation/realtime/AudioToMessageRelay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace plinth
{
/** Paces the message thread's relay (realtime::AudioToMessageRelay) by the frames of the display a
    desktop window is on: while the window has its native window, each display frame is a tick of
    the relay, so that the relay's pass and the window's paint share one wake-up, at the display's
    rate; without one, the relay's own timer ticks. Message thread; the window outlives this. */
class DisplayPace : private juce::ComponentListener, private juce::ComponentPeer::VBlankListener
{
public:
    explicit DisplayPace(juce::Component& window);
    ~DisplayPace() override;

    /** Whether the display's frames tick the relay now: the window has the native window it had
        when it last changed hierarchy (removing a window from the desktop says nothing, and the
        relay's timer then ticks until it comes back). */
    bool isPacing() const
    {
        return pace.has_value() && juce::ComponentPeer::isValidPeer(peer) && window.getPeer() == peer;
    }

    DisplayPace(const DisplayPace&) = delete;
    DisplayPace& operator=(const DisplayPace&) = delete;

private:
    void componentParentHierarchyChanged(juce::Component&) override { follow(); }
    void onVBlank() override;
    /** Listens to the window's native window of now, if any. */
    void follow();
    void leave();

    juce::Component& window;
    juce::ComponentPeer* peer = nullptr;
    std::optional<realtime::AudioToMessageRelay::Pace> pace;
};
} // namespace plinth
