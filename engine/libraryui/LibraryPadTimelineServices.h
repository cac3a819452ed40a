#pragma once

#include "engine/session/PadTimeline.h"

namespace tarvelion_engine
{
/** The pad-timeline services of the library's user interface: a focused pad gets the drawn
    PadTimeline, registered with the main layout manager under its name so that the skin's element
    with that id shows it, and the setters drive it (a plain timeline made elsewhere is handed to
    the default's). The program installs them before the session starts. Message thread. */
class LibraryPadTimelineServices : public PadTimelineServices
{
public:
    std::unique_ptr<juce::Component> createTimeline() override;
    /** The default's registration (its name kept, the data-source registry up), then the layout
        manager's. */
    void registerComponent(juce::Component& component, const juce::String& name) override;

    void setFocusedPad(juce::Component& timeline, FocusedPad* pad) override;
    void setRegion(juce::Component& timeline, double start, double length) override;
    void setAdsr(juce::Component& timeline, const ADSR& values) override;
    void setLoopEditMode(juce::Component& timeline, bool on) override;
    void setSelectedAdsrProperty(juce::Component& timeline, int property) override;
    void setEnvelopeEditable(juce::Component& timeline, bool on) override;
    void setPlayPosition(juce::Component& timeline, double position) override;
    void setAudioFile(juce::Component& timeline, const juce::String& path, bool visual, bool silent,
                      bool sequence) override;
    void setReversed(juce::Component& timeline, bool on) override;
};
} // namespace tarvelion_engine
