#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "ormolay/components/StylableCalloutBox.h"
#include "ormolay/components/StylableImageButtonComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormolay
{
class LayoutComponent;

/** The skin's "collapsibleBlock": shows the block of its "contentBlock" child inline while it has
    room for the content's style width and height; when it has less, it shows its
    "placeholderButton" instead, and pressing that opens the content in a call-out box beside it.
    Message thread. */
class StylableCollapsibleComponent : public juce::Component,
                                     public ComponentAdditionalBehaviour,
                                     public juce::Button::Listener
{
public:
    static constexpr const char* typeName = "collapsibleBlock";

    StylableCollapsibleComponent();
    /** The content goes through the layout engine (unregistered and deleted), then the button and
        the box. */
    ~StylableCollapsibleComponent() override;

    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void paint(juce::Graphics&) override {}
    void resized() override;

    /** Null without a "contentBlock" that builds a component. */
    LayoutComponent* getContent() const noexcept { return content; }
    /** Null without a "placeholderButton" child. */
    StylableImageButtonComponent* getPlaceholderButton() const noexcept { return placeholderButton.get(); }
    /** Null without a content. */
    StylableCalloutBox* getCallout() const noexcept { return callout.get(); }
    /** True while the content sits in this component rather than in the call-out box. */
    bool isShowingContentInline() const;

    // juce::Button::Listener (the placeholder button)
    void buttonClicked(juce::Button*) override {}
    void buttonStateChanged(juce::Button* button) override;

private:
    void readPlaceholderButton(const juce::XmlElement& element);
    void readContentBlock(const juce::XmlElement& element);

    LayoutComponent* content = nullptr;
    std::unique_ptr<StylableImageButtonComponent> placeholderButton;
    LayoutComponentStyle placeholderStyle, calloutStyle, ownStyle;
    std::unique_ptr<StylableCalloutBox> callout;
    SkinSource* skinSource = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableCollapsibleComponent)
};
} // namespace ormolay
