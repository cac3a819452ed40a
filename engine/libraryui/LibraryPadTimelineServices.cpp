/*
 * Passes pad-timeline settings to whichever component can show them. Timelines travel as plain
 * juce::Component references, so each setter first looks for a PadTimeline behind the reference
 * and calls it directly; any other component goes to the PadTimelineServices version with the same
 * arguments. A call takes one of the two ways, never both. Nothing is stored here, so the timeline
 * itself holds the state.
 */
#include "engine/libraryui/LibraryPadTimelineServices.h"

#include "engine/libraryui/PadTimeline.h"
#include "ormolay/layout/LayoutManager.h"

namespace tarvelion_engine
{
namespace
{
// Null for a component of another type, which is what sends the setters to the base class.
PadTimeline* drawnTimelineOf(juce::Component& component) { return dynamic_cast<PadTimeline*>(&component); }
} // namespace

std::unique_ptr<juce::Component> LibraryPadTimelineServices::createTimeline()
{
    return std::make_unique<PadTimeline>();
}

void LibraryPadTimelineServices::registerComponent(juce::Component& component, const juce::String& name)
{
    // The qualified name calls the base version; without it this method would call itself.
    PadTimelineServices::registerComponent(component, name);
    ormolay::LayoutManager::getInstance().registerPrebuiltComponent(&component, name);
}

void LibraryPadTimelineServices::setFocusedPad(juce::Component& timeline, FocusedPad* pad)
{
    if (auto* t = drawnTimelineOf(timeline))
        t->setFocusedPad(pad);
    else
        PadTimelineServices::setFocusedPad(timeline, pad);
}

void LibraryPadTimelineServices::setRegion(juce::Component& timeline, double start, double length)
{
    // The region becomes the drawn timeline's partial range, with start and length in the same
    // order.
    if (auto* t = drawnTimelineOf(timeline))
        t->setPartialRange(start, length);
    else
        PadTimelineServices::setRegion(timeline, start, length);
}

void LibraryPadTimelineServices::setAdsr(juce::Component& timeline, const ADSR& values)
{
    if (auto* t = drawnTimelineOf(timeline))
        t->setAdsr(values);
    else
        PadTimelineServices::setAdsr(timeline, values);
}

void LibraryPadTimelineServices::setLoopEditMode(juce::Component& timeline, bool on)
{
    if (auto* t = drawnTimelineOf(timeline))
        t->setLoopEditMode(on);
    else
        PadTimelineServices::setLoopEditMode(timeline, on);
}

void LibraryPadTimelineServices::setSelectedAdsrProperty(juce::Component& timeline, int property)
{
    if (auto* t = drawnTimelineOf(timeline))
        t->setSelectedAdsrProperty(property);
    else
        PadTimelineServices::setSelectedAdsrProperty(timeline, property);
}

void LibraryPadTimelineServices::setEnvelopeEditable(juce::Component& timeline, bool on)
{
    // For the drawn timeline, an editable envelope means that its ADSR is enabled.
    if (auto* t = drawnTimelineOf(timeline))
        t->setAdsrEnabled(on);
    else
        PadTimelineServices::setEnvelopeEditable(timeline, on);
}

void LibraryPadTimelineServices::setPlayPosition(juce::Component& timeline, double position)
{
    if (auto* t = drawnTimelineOf(timeline))
        t->setPlayPosition(position);
    else
        PadTimelineServices::setPlayPosition(timeline, position);
}

void LibraryPadTimelineServices::setAudioFile(juce::Component& timeline, const juce::String& path, bool visual,
                                              bool silent, bool sequence)
{
    if (auto* t = drawnTimelineOf(timeline))
        t->setSource(path, visual, silent, sequence);
    else
        PadTimelineServices::setAudioFile(timeline, path, visual, silent, sequence);
}

void LibraryPadTimelineServices::setReversed(juce::Component& timeline, bool on)
{
    if (auto* t = drawnTimelineOf(timeline))
        t->setReversed(on);
    else
        PadTimelineServices::setReversed(timeline, on);
}
} // namespace tarvelion_engine
