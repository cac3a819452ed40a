#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/style/BackgroundPainter.h"
#include "ormolay/style/BorderPainter.h"
#include "ormolay/style/TemplatedString.h"
#include "ormolay/style/TextPainter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormolay
{
/** The skin's "button": a push or toggle button bound to a control, a value display (a text with a
    prefix and a suffix, a number, or an on and an off text), and a member of a mouse group, where a
    press dragged over the neighbouring members presses them in turn. It paints only through its
    style's painters and clicks when pressed. Message thread; setControlValue and repaints asked
    for on other threads are posted to it. */
class StylableImageButtonComponent : public juce::Button,
                                     public ComponentAdditionalBehaviour,
                                     public juce::Button::Listener,
                                     public juce::AsyncUpdater,
                                     public juce::MessageListener
{
public:
    /** Told of the button's selection and of its up, over, down and toggle states; both on the
        message thread, from the last added listener to the first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The selection changed with notification; coalesced, so a run of changes gives one call. */
        virtual void buttonValueChanged(StylableImageButtonComponent*) {}
        /** The up, over or down state or the toggle state changed; called at once. */
        virtual void buttonStateChanged(StylableImageButtonComponent*) {}
    };

    static constexpr const char* typeName = "button";

    StylableImageButtonComponent();
    ~StylableImageButtonComponent() override;

    /** Appends a listener unless it is already there. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    using juce::Button::addListener;
    using juce::Button::removeListener;

    /** Who hears the left-mouse presses and releases the button reports for its holder while a
        press moves through a mouse group; without one, the layout manager's action manager. */
    void setMouseReportListener(LayoutComponent::Listener* listener) noexcept { mouseReportListener = listener; }

    // ComponentAdditionalBehaviour
    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;
    bool handlesMouseEvents() const override { return editable; }
    /** The displayed text, with prefix and suffix. */
    juce::String getText() const override { return textPainter.getText(); }
    /** An empty text shows the text the button was made with. */
    void setText(const juce::String& newText) override;
    void setBackgroundColor(const LayoutColor& colour) override;
    void setBackgroundColorActive(const LayoutColor& colour) override;
    void setBorderColor(const LayoutColor& colour) override;
    void setBorderColorOver(const LayoutColor& colour) override;
    bool setTemplateArguments(const juce::StringPairArray& arguments) override;
    bool usesTemplateArguments() const override;
    void getTemplateArgumentNames(juce::StringArray& names) const override;
    /** Any thread (posted off the message thread); the address is not used. */
    void setControlValue(const control::ControlAddress& address, const control::ControlValue& value) override;
    control::ControlValue getControlValue(const control::ControlAddress& address) const override;
    /** "setSelectedId", "setSelectedIdWithoutChangeMessage", "click", "showPopover"; others ignored. */
    void invokeMethod(const juce::String& method, const juce::String& argument) override;
    void dataSourceChanged(DataSourceBase* source) override;
    void selectionChanged(DataSourceBase* source) override;
    void enablementChanged(DataSourceBase* source) override;

    /** The owned values the action manager reads on a click; null when the param is absent. */
    const control::ControlValue* getControlValueDelta() const noexcept { return controlValueDelta.get(); }
    const control::ControlValue* getRealControlValueDelta() const noexcept { return realControlValueDelta.get(); }
    const control::ControlValue* getNormalControlValueDelta() const noexcept { return normalControlValueDelta.get(); }

    // Entries, selection, menu and popover. Until the button's entry list is built these keep no
    // entries: selecting does nothing, selecting by text shows the text, no menu or popover opens.
    int getNumEntries() const noexcept { return 0; }
    /** The first selected entry number (from 1), 0 when none is selected. */
    int getFirstSelectedIndex() const noexcept { return 0; }
    juce::Array<int> getSelectedIds() const { return {}; }
    void selectEntry(int number, bool notify);
    /** Selects the entry with that text; shows the text itself when no entry has it. */
    void selectEntryByText(const juce::String& text);
    void showEntryMenu() {}
    void closeEntryMenu() {}
    bool hasPopover() const noexcept { return false; }
    void showPopover() {}
    void closePopover() {}

    bool isToggleable() const noexcept { return toggleable; }
    bool isEditable() const noexcept { return editable; }
    const juce::String& getMouseGroup() const noexcept { return mouseGroup; }
    int getMaxDeepSearch() const noexcept { return maxDeepSearch; }
    bool canDragBroadcastMouseUpEvent() const noexcept { return dragCanBroadcastMouseUpEvent; }
    int getNumberOfDecimalPlaces() const noexcept { return numberOfDecimalPlaces; }
    /** preunit + text + unit, the first character upper case when asked. */
    juce::String makeDisplayText(const juce::String& text) const;

    // juce::Button and juce::Component
    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    bool hitTest(int x, int y) override;
    void resized() override;
    void enablementChanged() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

protected:
    /** juce::Button's state hook: tells the listeners buttonStateChanged. */
    void buttonStateChanged() override;

private:
    class ValueMessage;
    enum MessageKind
    {
        valueMessage = 0,
        repaintMessage = 1,
        selectMessage = 2,
        enablementMessage = 3
    };

    // juce::Button::Listener (the button listens to itself)
    void buttonClicked(juce::Button*) override {}
    void buttonStateChanged(juce::Button*) override;
    void handleAsyncUpdate() override;
    void handleMessage(const juce::Message& message) override;

    void readParams(const juce::XmlElement& element);
    void readParam(const juce::String& name, const juce::String& value, const juce::XmlElement& param);
    void setBackgroundImage(const juce::String& value, const juce::String& enabled);
    void resolveControlValueText();
    void applyOnOffText();
    void setToggleQuietly(bool on);
    void requestRepaint();
    template <typename Callback>
    void notifyListeners(Callback callback);

    void press(const juce::MouseEvent& event);
    void flashDownState();
    juce::Component* findGroupSearchRoot() const;
    void reportLeftButton(juce::Component* button, bool down);

    TextPainter textPainter;
    BorderPainter borderPainter;
    BackgroundPainter backgroundPainter;
    ButtonPainter buttonPainter;
    SkinSource* skinSource = nullptr;
    bool widthFollowsText = false;
    bool displayCurrentValue = true;
    bool selectable = true;
    bool editable = true;
    bool toggleable = false;
    bool displayIcons = false;
    bool displayText = true;
    int itemHeight = -1;
    int selectionOffset = 0;
    int controlOffset = 0;
    bool hideComboIfUnnecessary = false;
    juce::String mouseGroup;
    int maxDeepSearch = 1;
    bool dragCanBroadcastMouseUpEvent = true;
    bool isPressed = false;
    juce::Component::SafePointer<juce::Component> glideTarget;
    bool firstCharacterIsUpperCase = false;
    juce::String baseText;
    bool noSelection = false;
    juce::String onText, offText;
    std::unique_ptr<control::ControlValue> controlValue, stringControlValue, realControlValue;
    std::unique_ptr<control::ControlValue> controlValueDelta, realControlValueDelta, normalControlValueDelta;
    TemplatedString controlValueText;
    bool controlValueTextIsReal = false; // the slot was filled by "realControlValue"
    TemplatedString stringControlValueText;
    juce::String lastStringValue;
    double lastNormalValue = 0.0;
    int lastIntegerValue = 0;
    int numberOfDecimalPlaces = 2;
    TemplatedString backgroundImageValue, backgroundImageEnabled;
    bool popoverTriggeredByMouse = true;
    juce::Array<Listener*> listeners;
    juce::String preunit, unit;
    bool dynamicTooltipText = false;
    LayoutComponent::Listener* mouseReportListener = nullptr;
    float styleOpacity = 1.0f;

    JUCE_DECLARE_WEAK_REFERENCEABLE(StylableImageButtonComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableImageButtonComponent)
};
} // namespace ormolay
