/*
 * Carries the control addresses and script handlers written as attributes on a skin element over
 * to its layout component, and takes them off again. Both directions run through the same readers,
 * and a Mode decides whether an attribute found on the element sets its field or empties it.
 * General attributes are read before specific ones, so the order of the reads decides which value
 * wins. Separately, the ids a skin declares are gathered by walking the body of its application
 * document and the documents it includes, without building components.
 */
#include "ormolay/components/ComponentEventBindings.h"

#include "foundation/core/DocumentReader.h"
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/layout/SkinElements.h"
#include "ormolay/layout/SkinSource.h"

namespace ormolay::elementAttributes
{
namespace
{
// Splits at semicolons outside double quotes and appends to what the list already holds: "a;b"
// adds two entries, an empty text none. Duplicates are kept.
void bindingAddAddresses(juce::StringArray& list, const juce::String& text) { list.addTokens(text, ";", "\""); }

/** Sets (apply) or empties (clear) the field when the element has the attribute. */
template <typename Field>
bool bindingReadText(const juce::XmlElement& element, const char* attribute, Mode mode, Field& field)
{
    // A missing attribute leaves the field as it was. The result is true in both modes, so callers
    // can copy the field to its partner after setting and after emptying alike.
    if (!element.hasAttribute(attribute))
        return false;
    field = mode == Mode::apply ? element.getStringAttribute(attribute) : juce::String();
    return true;
}

/** A handler's script or text as its author wrote it: a skin's XML documents are read with each
    plus sign written "%2B" (for their include references), which a script must not see. */
template <typename Field>
bool bindingReadHandler(const juce::XmlElement& element, const char* attribute, Mode mode, Field& field)
{
    // Presence is what counts here: an attribute with an empty value still replaces the handler,
    // with an empty one.
    if (!element.hasAttribute(attribute))
        return false;
    field = mode == Mode::apply ? SkinSource::withPlusSigns(element.getStringAttribute(attribute)) : juce::String();
    return true;
}

/** The mouse-button handlers count as present only with a non-empty value. */
template <typename Field>
bool bindingReadButtonHandler(const juce::XmlElement& element, const char* attribute, Mode mode, Field& field)
{
    const auto value = element.getStringAttribute(attribute);
    // A missing attribute also reads as an empty string, so onMouseUp="" and no onMouseUp are one
    // case: the field keeps its value, in clear mode too.
    if (value.isEmpty())
        return false;
    field = mode == Mode::apply ? SkinSource::withPlusSigns(value) : juce::String();
    return true;
}

bool bindingReadsAsTrue(const juce::String& text)
{
    // Indexing an empty string yields the terminating null character, so blank text reads as
    // false. Only the first character counts: " yes" and "10" are true, "0" and "on" are false.
    const auto first = text.trimStart()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}
} // namespace

void readControlAddresses(LayoutComponent& component, const juce::XmlElement& element, Mode mode)
{
    auto& addresses = component.addresses;
    auto& bindings = component.getEventBindings();
    const bool apply = mode == Mode::apply;
    if (element.hasAttribute("controlAddress"))
    {
        const auto value = element.getStringAttribute("controlAddress");
        if (apply)
        {
            // The inputs take the value split up, the click address takes it whole: "a;b" gives
            // two inputs and the click text "a;b".
            bindingAddAddresses(addresses.inputs, value);
            addresses.click = value;
        }
        else
        {
            addresses.inputs.clear();
            addresses.click = {};
        }
    }
    if (element.hasAttribute("controlAddressIn"))
    {
        // Appends, so controlAddress="a" with controlAddressIn="b;c" gives the inputs a, b and c.
        // Clearing either attribute empties the whole list.
        if (apply)
            bindingAddAddresses(addresses.inputs, element.getStringAttribute("controlAddressIn"));
        else
            addresses.inputs.clear();
    }
    // Read after controlAddress, so that a separate click address replaces the one taken from
    // there while the inputs stay.
    bindingReadText(element, "onClickControlAddressOut", mode, addresses.click);
    bindingReadText(element, "onDblClickControlAddressOut", mode, addresses.doubleClick);
    if (bindingReadText(element, "onMouseUpControlAddressOut", mode, addresses.leftUp))
    {
        // Both buttons start from the general address. The copy has to come before the
        // right-button reads below, or it would overwrite their result.
        addresses.rightUp = addresses.leftUp;
        if (apply && bindings.mappingHint.isEmpty())
            bindings.mappingHint = "Holder Button";
    }
    if (bindingReadText(element, "onMouseDownControlAddressOut", mode, addresses.leftDown))
        addresses.rightDown = addresses.leftDown;
    // A holder address serves both press and release. When it is present, the separate left-button
    // attributes are not read at all, in either mode.
    if (bindingReadText(element, "onLeftHolderControlAddressOut", mode, addresses.leftUp))
        addresses.leftDown = addresses.leftUp;
    else
    {
        if (bindingReadText(element, "onLeftMouseUpControlAddressOut", mode, addresses.leftUp) && apply
            && bindings.mappingHint.isEmpty())
            bindings.mappingHint = "Holder Button";
        bindingReadText(element, "onLeftMouseDownControlAddressOut", mode, addresses.leftDown);
    }
    // The right button follows the same scheme but leaves the mapping hint alone.
    if (bindingReadText(element, "onRightHolderControlAddressOut", mode, addresses.rightDown))
        addresses.rightUp = addresses.rightDown;
    else
    {
        bindingReadText(element, "onRightMouseDownControlAddressOut", mode, addresses.rightDown);
        bindingReadText(element, "onRightMouseUpControlAddressOut", mode, addresses.rightUp);
    }
    bindingReadText(element, "onMouseDragControlAddressOut", mode, addresses.drag);
    bindingReadText(element, "onMouseEnterControlAddressOut", mode, bindings.mouseEnterAddressOut);
    bindingReadText(element, "onMouseExitControlAddressOut", mode, bindings.mouseExitAddressOut);
    bindingReadText(element, "onItemDragEnterControlAddressOut", mode, bindings.itemDragEnterAddressOut);
    bindingReadText(element, "onItemDragExitControlAddressOut", mode, bindings.itemDragExitAddressOut);
    if (element.hasAttribute("onValueChangedControlAddressOut"))
    {
        if (apply)
            bindingAddAddresses(addresses.valueChanged, element.getStringAttribute("onValueChangedControlAddressOut"));
        else
            addresses.valueChanged.clear();
    }
    // Comes after the hints suggested above so that a written one wins: "Holder Button" from a
    // mouse-up address gives way to mappingHint="Knob".
    bindingReadText(element, "mappingHint", mode, bindings.mappingHint);
    // Unlike the other fields, this one is reset when its attribute is absent, so an earlier true
    // does not survive a new apply.
    if (!apply || !element.hasAttribute("learnable"))
    {
        bindings.learnable = false;
        if (!apply)
            return;
    }
    else
        bindings.learnable = bindingReadsAsTrue(element.getStringAttribute("learnable"));
    // The last fallback, reached on every apply, learnable or not; mappingHint="" ends up here
    // too.
    if (bindings.mappingHint.isEmpty())
        bindings.mappingHint = "Toggler Button";
}

void readEventHandlers(LayoutComponent& component, const juce::XmlElement& element, Mode mode)
{
    auto& b = component.getEventBindings();
    bindingReadHandler(element, "onResized", mode, b.onResized);
    bindingReadHandler(element, "onVisibilityChanged", mode, b.onVisibilityChanged);
    bindingReadHandler(element, "onClick", mode, b.onClick);
    bindingReadHandler(element, "onDblClick", mode, b.onDblClick);
    // The general handler goes to both buttons first, then the one-sided reads below may replace
    // it: onMouseUp="a" with onRightMouseUp="b" gives left a, right b, while onRightMouseUp=""
    // leaves a on both.
    if (bindingReadButtonHandler(element, "onMouseUp", mode, b.onLeftMouseUp))
        b.onRightMouseUp = b.onLeftMouseUp;
    if (bindingReadButtonHandler(element, "onMouseDown", mode, b.onLeftMouseDown))
        b.onRightMouseDown = b.onLeftMouseDown;
    bindingReadButtonHandler(element, "onLeftMouseUp", mode, b.onLeftMouseUp);
    bindingReadButtonHandler(element, "onLeftMouseDown", mode, b.onLeftMouseDown);
    bindingReadButtonHandler(element, "onRightMouseUp", mode, b.onRightMouseUp);
    bindingReadButtonHandler(element, "onRightMouseDown", mode, b.onRightMouseDown);
    bindingReadHandler(element, "onMouseEnter", mode, b.onMouseEnter);
    bindingReadHandler(element, "onMouseExit", mode, b.onMouseExit);
    bindingReadHandler(element, "onMouseDrag", mode, b.onMouseDrag);
    bindingReadHandler(element, "onItemDragEnter", mode, b.onItemDragEnter);
    bindingReadHandler(element, "onItemDragExit", mode, b.onItemDragExit);
    bindingReadHandler(element, "onValueChanged", mode, b.onValueChanged);
    bindingReadHandler(element, "onSubmit", mode, b.onSubmit);
    bindingReadHandler(element, "onEscape", mode, b.onEscape);
    bindingReadHandler(element, "onDropped", mode, b.onDropped);
    bindingReadHandler(element, "onFileDropped", mode, b.onFileDropped);
    bindingReadHandler(element, "canDrag", mode, b.canDrag);
    bindingReadHandler(element, "isInterestedInDrop", mode, b.isInterestedInDrop);
    bindingReadHandler(element, "isInterestedInFileDrop", mode, b.isInterestedInFileDrop);
    bindingReadHandler(element, "dragDescription", mode, b.dragDescription);
    if (mode == Mode::apply && b.dragDescription.isNotEmpty())
        component.createDragHighlight();
    if (mode == Mode::apply && (b.isInterestedInDrop.isNotEmpty() || b.isInterestedInFileDrop.isNotEmpty()))
        component.createDropHighlight();
    if (b.dragDescription.isNotEmpty() || b.isInterestedInDrop.isNotEmpty() || b.isInterestedInFileDrop.isNotEmpty())
        component.setHandlesMouseEvents(mode == Mode::apply);
}

void apply(LayoutComponent& component, const juce::XmlElement& element)
{
    readControlAddresses(component, element, Mode::apply);
    readEventHandlers(component, element, Mode::apply);
    if (element.hasAttribute("dataSource"))
    {
        component.getEventBindings().dataSourceUri = element.getStringAttribute("dataSource");
        component.setDataSourceUri(component.getEventBindings().dataSourceUri);
        component.bindDataSource();
    }
}

void clear(LayoutComponent& component, const juce::XmlElement& element)
{
    // Works from the element's attributes, not from what the component holds, so it needs the
    // element that was applied.
    readControlAddresses(component, element, Mode::clear);
    readEventHandlers(component, element, Mode::clear);
}

namespace
{
// As the layout takes includes: none nested deeper, none of a document already being included.
constexpr int maximumIncludeDepth = 16;

void collectDeclaredIds(SkinSource& source, const juce::XmlElement& parent, juce::StringArray& ids,
                        juce::StringArray& includeChain)
{
    // Depth first, so ids come out in document order; repeated ids are kept.
    for (const auto* child : parent.getChildIterator())
    {
        if (skinElements::isDataElement(*child))
            continue;
        if (child->hasAttribute("source"))
        {
            const auto url = child->getStringAttribute("source");
            // The chain holds just the documents being read at this moment. If A includes B and B
            // includes A, the second A is skipped, along with the including element's own id and
            // children. With 16 documents open, a 17th is skipped likewise.
            if (includeChain.contains(url) || includeChain.size() >= maximumIncludeDepth)
                continue;
            // If the document is empty or cannot be parsed, the element falls through and is
            // treated as an ordinary one.
            const auto text = source.getEvaluatedDocument(url);
            if (text.isNotEmpty())
                if (auto included = core::readXml(text))
                {
                    if (const auto* body = skinElements::getChildElementByPath(included.get(), "body"))
                    {
                        includeChain.add(url);
                        collectDeclaredIds(source, *body, ids, includeChain);
                        // Taken off again so that a sibling may include the same document; its ids
                        // are then listed twice.
                        includeChain.removeString(url);
                    }
                    // Once parsed, the document stands in for the element, whose own id and
                    // children are not listed, even if the document has no body.
                    continue;
                }
        }
        if (child->hasAttribute("id"))
            ids.add(child->getStringAttribute("id"));
        collectDeclaredIds(source, *child, ids, includeChain);
    }
}
} // namespace

std::unique_ptr<juce::StringArray> getComponentIds(SkinSource& source)
{
    auto document = core::readXml(source.getApplicationDocument());
    const auto* body = skinElements::getChildElementByPath(document.get(), "body");
    // Null means no readable document or no body; a body without ids gives an empty array instead.
    if (document == nullptr || body == nullptr)
        return nullptr;
    auto ids = std::make_unique<juce::StringArray>();
    // The walk looks only at children, so the body's own id is added here.
    if (body->hasAttribute("id"))
        ids->add(body->getStringAttribute("id"));
    juce::StringArray includeChain;
    collectDeclaredIds(source, *body, *ids, includeChain);
    return ids;
}

std::unique_ptr<juce::StringArray> getComponentIds(const juce::String& path)
{
    const juce::File file(path);
    std::unique_ptr<SkinSource> source;
    // The directory test comes first, so a folder whose name ends in ".zip" is still read as a
    // folder. Extensions match in either case.
    if (file.isDirectory() || (file.existsAsFile() && file.hasFileExtension(".xml")))
        source = std::make_unique<SkinSourceFile>(path, -1);
    else if (file.existsAsFile() && file.hasFileExtension(".zip"))
        source = std::make_unique<SkinSourceZip>(path, -1);
    else
        return nullptr;
    return getComponentIds(*source);
}
} // namespace ormolay::elementAttributes
