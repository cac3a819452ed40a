/*
 * Builds a popover's content and callout box from an XML element and takes them down again through
 * the layout manager. The caller owns the pointers, and build replaces them only once the new
 * component tree exists.
 */
#include "ormolay/components/PopoverContent.h"

#include "ormolay/components/LayoutComponent.h"
#include "ormolay/layout/LayoutManager.h"

namespace ormolay::popover
{
void build(const juce::XmlElement& element, LayoutComponent*& content, LayoutComponentStyle& style,
           std::unique_ptr<StylableCalloutBox>& callout)
{
    auto* manager = LayoutManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return;
    LayoutManager::CaseMap defaults;
    auto* built = manager->buildComponentTree(&element, nullptr, defaults, true, -1, true);
    if (built == nullptr)
        return;
    // The old content goes only now, so a build that fails leaves the caller's popover as it was.
    if (content != nullptr)
        dismissContent(content);
    content = built;
    // Reset first, so that nothing of an earlier class remains when the element has none.
    style = LayoutComponentStyle();
    if (element.hasAttribute("class"))
        manager->resolveStyle(style, element.getStringAttribute("class"));
    manager->layoutComponent(juce::Time::getMillisecondCounter(), content, false, nullptr, true, true);
    callout = std::make_unique<StylableCalloutBox>(content, style);
}

void leaveModalState(StylableCalloutBox* callout)
{
    if (callout != nullptr && juce::Component::getCurrentlyModalComponent() == callout)
        callout->exitModalState(0);
}

void dismissContent(LayoutComponent*& content)
{
    if (content == nullptr)
        return;
    auto* going = content;
    // The caller's pointer is null before the deletion starts, so code run by it cannot reach the
    // dying content.
    content = nullptr;
    if (auto* manager = LayoutManager::getInstanceWithoutCreating())
        manager->dismissComponent(going, 0);
    else
        delete going;
}
} // namespace ormolay::popover
