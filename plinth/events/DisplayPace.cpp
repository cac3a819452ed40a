#include "plinth/events/DisplayPace.h"

namespace plinth
{
DisplayPace::DisplayPace(juce::Component& windowToFollow) : window(windowToFollow)
{
    window.addComponentListener(this);
    juce::Desktop::getInstance().addFocusChangeListener(this);
    follow();
}

DisplayPace::~DisplayPace()
{
    window.removeComponentListener(this);
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    leave();
}

void DisplayPace::follow()
{
    auto* now = window.getPeer();
    if (now != nullptr && now == peer)
    {
        // Adding again is harmless, and covers a new native window made where the last one was.
        peer->addVBlankListener(this);
        return;
    }
    leave();
    if (now == nullptr)
        return;
    peer = now;
    peer->addVBlankListener(this);
    pace.emplace();
}

void DisplayPace::leave()
{
    // A native window may be gone before a word of it came (the relay's timer then noticed the
    // frames stop): only one that still exists is told.
    if (peer != nullptr && juce::ComponentPeer::isValidPeer(peer))
        peer->removeVBlankListener(this);
    peer = nullptr;
    pace.reset();
}

void DisplayPace::globalFocusChanged(juce::Component*)
{
    // Every native window's end brings this notice (most come with clicks and keys, and change
    // nothing here): a pace whose native window went leaves it.
    if (pace && !isPacing())
        follow();
}

void DisplayPace::onVBlank()
{
    if (pace)
        pace->frame();
}
} // namespace plinth
