#pragma once

#include "engine/audio/ADSREnvelope.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tarvelion_engine
{
class FocusedPad;

/** The pad editor a focused pad keeps showing its followed pad: the waveform, the play region and
    the envelope. This one is a plain component that only keeps what it was told; the library's
    user interface (engine/libraryui) brings the drawn PadTimeline through PadTimelineServices. */
class PlainPadTimeline : public juce::Component
{
public:
    PlainPadTimeline() = default;
    ~PlainPadTimeline() override = default;

    void setFocusedPad(FocusedPad* pad) { focusedPad = pad; }
    void setRegion(double start, double length)
    {
        regionStart = start;
        regionLength = length;
    }
    void setAdsr(const ADSR& values) { adsr = values; }
    void setLoopEditMode(bool on) { loopEditMode = on; }
    void setSelectedAdsrProperty(int property) { selectedAdsrProperty = property; }
    void setEnvelopeEditable(bool on) { envelopeEditable = on; }
    void setPlayPosition(double position) { playPosition = position; }
    void setAudioFile(const juce::String& path, bool visual, bool silent, bool sequence)
    {
        audioFile = path;
        visualMedia = visual;
        silentSource = silent;
        sequenceMedia = sequence;
    }
    void setReversed(bool on) { reversed = on; }

    FocusedPad* focusedPad = nullptr;
    double regionStart = 0.0, regionLength = 1.0, playPosition = 0.0;
    ADSR adsr;
    bool loopEditMode = false, envelopeEditable = true, reversed = false;
    bool visualMedia = false, silentSource = false, sequenceMedia = false;
    int selectedAdsrProperty = 0;
    juce::String audioFile;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PlainPadTimeline)
};

/** What a focused pad needs of the user-interface layers for its timeline: making the component,
    registering it under a name for the skins to place, and telling it what to show. The layers
    above the engine implement it and the program installs theirs at start-up (install); without one
    the default below serves: it makes a PlainPadTimeline, hands the setters to it and keeps the
    registrations. Message thread. */
class PadTimelineServices
{
public:
    virtual ~PadTimelineServices() = default;

    /** The installed services, else the default. */
    static PadTimelineServices& get();
    /** Installs services (not owned; null goes back to the default). */
    static void install(PadTimelineServices* services) noexcept;

    virtual std::unique_ptr<juce::Component> createTimeline();
    /** Registers the component under the name with the skin layout; the default keeps the name and
        brings up the data-source registry that skins read, as the layout does on first use. */
    virtual void registerComponent(juce::Component& component, const juce::String& name);

    // The timeline's setters (the default hands them to a PlainPadTimeline, anything else is ignored).
    virtual void setFocusedPad(juce::Component& timeline, FocusedPad* pad);
    virtual void setRegion(juce::Component& timeline, double start, double length);
    virtual void setAdsr(juce::Component& timeline, const ADSR& values);
    virtual void setLoopEditMode(juce::Component& timeline, bool on);
    virtual void setSelectedAdsrProperty(juce::Component& timeline, int property);
    virtual void setEnvelopeEditable(juce::Component& timeline, bool on);
    virtual void setPlayPosition(juce::Component& timeline, double position);
    virtual void setAudioFile(juce::Component& timeline, const juce::String& path, bool visual, bool silent,
                              bool sequence);
    virtual void setReversed(juce::Component& timeline, bool on);

    /** The names registered through the default, in order. */
    juce::StringArray getRegisteredNames() const { return registeredNames; }

private:
    juce::StringArray registeredNames;
};
} // namespace tarvelion_engine
