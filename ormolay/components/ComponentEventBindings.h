#pragma once

#include "ormolay/style/TemplatedString.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace ormolay
{
class LayoutComponent;
class SkinSource;

/** What a skin element binds its layout component to besides the address texts the registry
    indexes (RegisteredComponent::addresses): the output addresses of the hover and item-drag
    events (the drag address is the registry's drag list), the learning hint, and the names of the script handlers of
   its events. Set from the element's attributes as written; message thread. */
struct ComponentEventBindings
{
    juce::String dataSourceUri;
    juce::String mouseEnterAddressOut, mouseExitAddressOut;
    juce::String itemDragEnterAddressOut, itemDragExitAddressOut;
    juce::String mappingHint;
    bool learnable = false; // learn mode offers the control only with learnable="true"

    juce::String onResized, onVisibilityChanged;
    TemplatedString onClick;
    juce::String onDblClick;
    TemplatedString onLeftMouseUp, onRightMouseUp;
    juce::String onLeftMouseDown, onRightMouseDown;
    juce::String onMouseEnter, onMouseExit, onMouseDrag, onItemDragEnter, onItemDragExit;
    juce::String onValueChanged, onSubmit, onEscape, onDropped, onFileDropped;
    juce::String canDrag, isInterestedInDrop, isInterestedInFileDrop;
    TemplatedString dragDescription;
};

/** Reading an element's binding attributes into its layout component: in apply mode a present
    attribute sets its fields, in clear mode it empties them; absent attributes leave them. */
namespace elementAttributes
{
enum class Mode
{
    apply,
    clear
};

/** The addresses, then the handlers, then the data source (bound at once). */
void apply(LayoutComponent& component, const juce::XmlElement& element);
/** Empties every field one of the element's attributes would set. */
void clear(LayoutComponent& component, const juce::XmlElement& element);
void readControlAddresses(LayoutComponent& component, const juce::XmlElement& element, Mode mode);
void readEventHandlers(LayoutComponent& component, const juce::XmlElement& element, Mode mode);

/** The ids the body of the source's application document declares, includes followed; null when
    the document does not parse or has no body. */
std::unique_ptr<juce::StringArray> getComponentIds(SkinSource& source);
/** The same for a package path: an ".xml" file or a folder, or a ".zip" archive; null otherwise. */
std::unique_ptr<juce::StringArray> getComponentIds(const juce::String& path);
} // namespace elementAttributes
} // namespace ormolay
