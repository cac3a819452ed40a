/*
 * Shows a block of content in place when there is room for it, and otherwise a button that opens
 * the same content in a callout box. initialise builds the button and the content from the XML
 * element, resized decides between the two forms, and a press of the button opens the box. There
 * is one content component, which moves between this component and the box. The box's content
 * pointer records where it is: null while the content is inline.
 */
#include "ormolay/components/StylableCollapsibleComponent.h"

#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/PopoverContent.h"
#include "ormolay/layout/LayoutManager.h"

namespace ormolay
{
StylableCollapsibleComponent::StylableCollapsibleComponent() { setPaintingIsUnclipped(true); }

StylableCollapsibleComponent::~StylableCollapsibleComponent()
{
    // The open box watches the button as its target. Hiding it first ends that watch, so the
    // button can be destroyed before the box below.
    if (callout != nullptr)
        callout->hide();
    popover::dismissContent(content);
    if (placeholderButton != nullptr)
        placeholderButton->juce::Button::removeListener(this);
    placeholderButton.reset();
    callout.reset();
}

void StylableCollapsibleComponent::initialise(const LayoutComponentStyle& style, const juce::String&,
                                              SkinSource* source, const juce::XmlElement* element)
{
    ownStyle = style;
    skinSource = source;
    if (element != nullptr)
        for (const auto* child : element->getChildIterator())
        {
            if (child->hasTagName("placeholderButton"))
                readPlaceholderButton(*child);
            else if (child->hasTagName("contentBlock") && child->getFirstChildElement() != nullptr)
                readContentBlock(*child);
        }
    applyStyle(style, source, false);
}

void StylableCollapsibleComponent::readPlaceholderButton(const juce::XmlElement& element)
{
    if (placeholderButton != nullptr)
    {
        placeholderButton->juce::Button::removeListener(this);
        removeChildComponent(placeholderButton.get());
    }
    placeholderButton = std::make_unique<StylableImageButtonComponent>();
    if (auto* manager = LayoutManager::getInstanceWithoutCreating())
        manager->resolveStyle(placeholderStyle, element.getStringAttribute("class"));
    juce::String text;
    if (const auto* first = element.getFirstChildElement(); first != nullptr && first->isTextElement())
        text = LayoutManager::trimWhitespace(first->getText());
    placeholderButton->initialise(placeholderStyle, text, skinSource, &element);
    placeholderButton->juce::Button::addListener(this);
    addAndMakeVisible(*placeholderButton);
}

void StylableCollapsibleComponent::readContentBlock(const juce::XmlElement& element)
{
    auto* manager = LayoutManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return;
    LayoutManager::CaseMap defaults;
    auto* built = manager->buildComponentTree(&element, nullptr, defaults, true, 0, true);
    // A block that builds nothing leaves the earlier content and its box in use; they are given up
    // only once a replacement exists.
    if (built == nullptr)
        return;
    if (callout != nullptr)
        callout->hide();
    callout.reset();
    popover::dismissContent(content);
    content = built;
    manager->resolveStyle(calloutStyle, element.getStringAttribute("class"));
    // The layout comes before the box is made, because applyStyle on the box measures the content
    // when its width or height is to fit.
    manager->layoutComponent(juce::Time::getMillisecondCounter(), content, false, nullptr, true, true);
    callout = std::make_unique<StylableCalloutBox>(content, calloutStyle);
    callout->applyStyle(calloutStyle, skinSource, true);
}

bool StylableCollapsibleComponent::isShowingContentInline() const
{
    return content != nullptr && content->getParentComponent() == this;
}

void StylableCollapsibleComponent::resized()
{
    if (content == nullptr)
    {
        if (placeholderButton != nullptr)
            placeholderButton->setBounds(getLocalBounds());
        return;
    }
    const auto& contentStyle = content->getStyle();
    // Both lengths must fit, and an exact fit counts: content styled 300 by 200 is inline at 300
    // by 200, while at 299 by 200 the button takes its place.
    if (getWidth() >= contentStyle.width.getValue() && getHeight() >= contentStyle.height.getValue())
    {
        if (placeholderButton != nullptr)
            placeholderButton->setVisible(false);
        // Room again while the box is open: the content leaves the box, which would stand empty.
        if (callout != nullptr)
        {
            if (callout->isOpen())
                callout->hide();
            // Inline the content is no longer the box's: the box would centre it in itself.
            if (callout->getContentComponent() == content)
            {
                // setContentComponent only replaces the pointer when given null, so the box has to
                // be removed as a listener here. Otherwise it would still be told of each inline
                // resize.
                content->removeComponentListener(callout.get());
                callout->setContentComponent(nullptr);
            }
        }
        addAndMakeVisible(content);
        content->setBounds(getLocalBounds());
    }
    else
    {
        // A different pointer means that the content was inline until now. Its size is restored
        // before the hand-over, since setContentComponent measures it; being added to the box also
        // takes it out of this component.
        if (callout != nullptr && callout->getContentComponent() != content)
        {
            // Back at the size it was laid out for, not the inline area it had.
            content->setSize(contentStyle.width.getValue(), contentStyle.height.getValue());
            callout->setContentComponent(content);
        }
        if (placeholderButton != nullptr)
        {
            placeholderButton->setVisible(true);
            placeholderButton->setBounds(getLocalBounds());
        }
    }
}

void StylableCollapsibleComponent::buttonStateChanged(juce::Button* button)
{
    // Opens on the press, not on the release. resized shows the button only after making sure that
    // an existing box holds the content, so the box does not open empty.
    if (button == placeholderButton.get() && button->getState() == juce::Button::buttonDown && content != nullptr
        && callout != nullptr)
        callout->showFor(placeholderButton.get(), true);
}
} // namespace ormolay
