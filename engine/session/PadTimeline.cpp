/*
 * Keeps the pointer to the installed timeline services and supplies the default ones used when
 * none is installed. Callers reach either through get() and pass back the component that
 * createTimeline made. Each default setter casts that component to PlainPadTimeline and forwards
 * the values, so the state lives in the component and the services keep just the registered names.
 */
#include "engine/session/PadTimeline.h"

#include "control/DataSourceRegistry.h"

namespace tarvelion_engine
{
namespace
{
// Not owned: whoever installs services must install null before destroying them, or get() returns
// a dangling reference.
PadTimelineServices* padTimelineInstalled = nullptr; // message thread

// Null for a component of another type, which turns the default setters into no-ops for it.
PlainPadTimeline* padTimelineOf(juce::Component& component) { return dynamic_cast<PlainPadTimeline*>(&component); }
} // namespace

PadTimelineServices& PadTimelineServices::get()
{
    // Built on the first call and kept for the process, so names registered with the default
    // survive while other services are installed.
    static PadTimelineServices fallback;
    return padTimelineInstalled != nullptr ? *padTimelineInstalled : fallback;
}

void PadTimelineServices::install(PadTimelineServices* services) noexcept { padTimelineInstalled = services; }

std::unique_ptr<juce::Component> PadTimelineServices::createTimeline() { return std::make_unique<PlainPadTimeline>(); }

void PadTimelineServices::registerComponent(juce::Component&, const juce::String& name)
{
    // Called for its side effect alone; the returned registry is not used.
    ormolay::DataSourceRegistry::getInstance();
    // Appended without a duplicate check: registering one name twice lists it twice.
    registeredNames.add(name);
}

void PadTimelineServices::setFocusedPad(juce::Component& timeline, FocusedPad* pad)
{
    if (auto* t = padTimelineOf(timeline))
        t->setFocusedPad(pad);
}

void PadTimelineServices::setRegion(juce::Component& timeline, double start, double length)
{
    if (auto* t = padTimelineOf(timeline))
        t->setRegion(start, length);
}

void PadTimelineServices::setAdsr(juce::Component& timeline, const ADSR& values)
{
    if (auto* t = padTimelineOf(timeline))
        t->setAdsr(values);
}

void PadTimelineServices::setLoopEditMode(juce::Component& timeline, bool on)
{
    if (auto* t = padTimelineOf(timeline))
        t->setLoopEditMode(on);
}

void PadTimelineServices::setSelectedAdsrProperty(juce::Component& timeline, int property)
{
    if (auto* t = padTimelineOf(timeline))
        t->setSelectedAdsrProperty(property);
}

void PadTimelineServices::setEnvelopeEditable(juce::Component& timeline, bool on)
{
    if (auto* t = padTimelineOf(timeline))
        t->setEnvelopeEditable(on);
}

void PadTimelineServices::setPlayPosition(juce::Component& timeline, double position)
{
    if (auto* t = padTimelineOf(timeline))
        t->setPlayPosition(position);
}

void PadTimelineServices::setAudioFile(juce::Component& timeline, const juce::String& path, bool visual, bool silent,
                                       bool sequence)
{
    if (auto* t = padTimelineOf(timeline))
        t->setAudioFile(path, visual, silent, sequence);
}

void PadTimelineServices::setReversed(juce::Component& timeline, bool on)
{
    if (auto* t = padTimelineOf(timeline))
        t->setReversed(on);
}
} // namespace tarvelion_engine
