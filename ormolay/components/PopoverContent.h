#pragma once

#include "ormolay/components/StylableCalloutBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormolay
{
class LayoutComponent;

/** The popover a widget builds from a "popover" child of its element: the layout components of
    the element's first child, laid out, in a callout box styled by the element's "class". */
namespace popover
{
/** Fills content, style and callout from the element; leaves them as they are when there is no
    layout manager or the element builds no component. */
void build(const juce::XmlElement& element, LayoutComponent*& content, LayoutComponentStyle& style,
           std::unique_ptr<StylableCalloutBox>& callout);
/** The callout leaves the modal state (result 0) when it is the foremost modal component. */
void leaveModalState(StylableCalloutBox* callout);
/** Unregisters and deletes the content at once (no fade); null afterwards. */
void dismissContent(LayoutComponent*& content);
} // namespace popover
} // namespace ormolay
