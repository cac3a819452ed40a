#pragma once

#include "mapping/core/Pins.h"
#include "midi/MidiControllerMappingEditor.h"
#include "plinth/widgets/ExtendableTabbedComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>
#include <vector>

namespace midi
{
/** The MIDI page of the preferences: a tab with a mapping editor per controller of the MIDI set-up
    (except the remote plug-in's "YKM"), rebuilt whenever the set-up changes. A tab is grey while
    its device is unplugged and flashes green while events arrive from it; "-" removes the mapping
    of an unplugged device. Without a device it says so and shows the link the page gives. The
    current tab's device is current again in the next panel. Message thread, except pinTraversed
    (the thread that brings the events). */
class MidiSetupComponent : public mapping::Chip,
                           public mapping::ChipPinListener,
                           public plinth::ExtendableTabbedComponent<MidiControllerMappingEditor>
{
public:
    static const juce::Colour pluggedColour;
    static const juce::Colour unpluggedColour;
    static const juce::Colour activityColour;
    static constexpr int blinkMs = 100;

    /** Turns one tab to its blink colour while events come, back to its rest colour 100 ms after
        the last. */
    class TabBlinker : public juce::Timer, public juce::AsyncUpdater
    {
    public:
        TabBlinker(juce::TabbedComponent& tabs, int index, juce::Colour blink, juce::Colour rest);
        ~TabBlinker() override;
        void timerCallback() override;
        void handleAsyncUpdate() override;

    private:
        juce::TabbedComponent& tabbedComponent;
        const int32_t tabIndex;
        const juce::Colour blinkColour;
        const juce::Colour restColour;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TabBlinker)
    };

    MidiSetupComponent();
    ~MidiSetupComponent() override;

    /** The hint and the address shown while there is no device. */
    void setLink(const juce::String& text, const juce::URL& url);

    void inputChanged(mapping::ChipPin* pin) override;
    void pinTraversed(const mapping::ChipPin* pin) override;
    void getTabName(int index, juce::String& name) override;
    void tabRemoved(MidiControllerMappingEditor* editor) override;
    void currentTabChanged(int index, const juce::String& name) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    /** The editor of the tab (null outside the tabs). */
    MidiControllerMappingEditor* getEditor(int index);
    juce::HyperlinkButton* getLink() const noexcept { return link.get(); }
    mapping::TriggerPin* getChangePin() const noexcept { return changePin; }

private:
    virtual void updateLink();
    /** Builds a tab per mapping again; with selectPlugged the first plugged-in device's is current. */
    void rebuildTabs(bool selectPlugged);

    mapping::TriggerPin* const changePin;
    std::unique_ptr<juce::HyperlinkButton> link;
    juce::String linkText;
    juce::URL linkUrl;

    // The mappings whose event pin the panel listens to, held until it stops listening.
    std::vector<core::Ref<MidiControllerMapping>> listened;
    // Read by pinTraversed on the event threads: the event pin of each tab and the blinkers.
    std::mutex tabPinsLock;
    std::vector<const mapping::ChipPin*> tabPins;
    std::vector<std::unique_ptr<TabBlinker>> blinkers;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiSetupComponent)
};
} // namespace midi
