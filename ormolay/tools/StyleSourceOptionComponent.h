#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** A row of the debug window's document and style lists: a label and an "enable" switch. It only
    reports the two gestures to its listeners. Message thread. */
class StyleSourceOptionComponent : public juce::Component, public juce::Button::Listener
{
public:
    class StyleSourceListener
    {
    public:
        virtual ~StyleSourceListener() = default;
        /** The row's switch was clicked. */
        virtual void styleSourceEnablementChanged(StyleSourceOptionComponent* option) = 0;
        /** The row itself was clicked. */
        virtual void styleSourceClicked(const juce::String& name) = 0;
    };

    /** name: the document's path, empty for the root document. */
    StyleSourceOptionComponent(const juce::String& label, const juce::String& name, bool enabled,
                               StyleSourceListener* listener);
    ~StyleSourceOptionComponent() override;

    /** A null listener and one already present are ignored. */
    void addListener(StyleSourceListener* listener);
    void removeListener(StyleSourceListener* listener);

    const juce::String& getSourceName() const noexcept { return name; }
    const juce::String& getLabel() const noexcept { return label; }
    bool getState() const { return enableSwitch.getToggleState(); }
    juce::ToggleButton& getSwitch() noexcept { return enableSwitch; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    /** Last added first; stops when a listener deleted this row. */
    template <typename Call>
    void notifyListeners(Call&& call);

    juce::Array<StyleSourceListener*> listeners;
    juce::ToggleButton enableSwitch { "enable" };
    juce::String name;
    juce::String label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StyleSourceOptionComponent)
};
} // namespace ormolay
