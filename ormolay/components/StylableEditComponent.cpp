#include "ormolay/components/StylableEditComponent.h"

#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/PopoverContent.h"
#include "ormolay/components/TimedRepainter.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "plinth/widgets/FocusedCaret.h"

namespace ormolay
{
namespace
{
/** Lets through what a tempo can be written with, the decimal comma read as a point. */
class BpmFormater : public juce::TextEditor::InputFilter
{
public:
    juce::String filterNewText(juce::TextEditor&, const juce::String& newInput) override
    {
        return StylableEditComponent::filterTempoText(newInput);
    }
};

/** The field's look: its caret blinks only while the field has the focus. */
class EditFieldLookAndFeel : public juce::LookAndFeel_V3
{
public:
    juce::CaretComponent* createCaretComponent(juce::Component* keyFocusOwner) override
    {
        return plinth::FocusedCaret::create(keyFocusOwner);
    }
};
} // namespace

StylableEditComponent::StylableEditComponent() : juce::TextEditor(juce::String(), 0) { setPaintingIsUnclipped(true); }

StylableEditComponent::~StylableEditComponent()
{
    if (callout != nullptr)
    {
        popover::leaveModalState(callout.get());
        callout.reset();
    }
    popover::dismissContent(popoverContent);
    if (lookAndFeel != nullptr)
    {
        setLookAndFeel(nullptr);
        lookAndFeel.reset();
    }
}

juce::String StylableEditComponent::filterTempoText(const juce::String& text)
{
    if (text.isEmpty())
        return text;
    return text.replaceCharacter(',', '.').retainCharacters("0123456789.-");
}

void StylableEditComponent::initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                                       const juce::XmlElement* element)
{
    if (element != nullptr)
        buildPopover(*element);
    applyStyle(style, source, false);
    if (element != nullptr)
        readParams(*element);
    if (auto* layout = LayoutManager::getInstanceWithoutCreating())
        if (auto* editorListener = dynamic_cast<juce::TextEditor::Listener*>(layout->getGuiActionManager()))
            addListener(editorListener);
    juce::TextEditor::setText(text, true);
    moveCaretToEnd();
}

void StylableEditComponent::buildPopover(const juce::XmlElement& element)
{
    for (const auto* child : element.getChildWithTagNameIterator("popover"))
        popover::build(*child, popoverContent, popoverStyle, callout);
}

void StylableEditComponent::readParams(const juce::XmlElement& element)
{
    for (const auto* param : element.getChildWithTagNameIterator("param"))
    {
        if (!param->hasAttribute("name") || !param->hasAttribute("value"))
            continue;
        const auto name = param->getStringAttribute("name");
        if (name == "textToShowWhenEmpty")
            setTextToShowWhenEmpty(param->getStringAttribute("value"),
                                   lookAndFeel != nullptr ? lookAndFeel->findColour(juce::TextEditor::outlineColourId)
                                                          : juce::Colours::transparentBlack);
        else if (name == "setMultiLine")
            setMultiLine(param->getBoolAttribute("value"), true);
        else if (name == "needsModifierToCreateNewline")
            needsModifierToCreateNewline = param->getBoolAttribute("value");
        else if (name == "numberOfDecimalPlaces")
            numberOfDecimalPlaces = param->getIntAttribute("value");
        else if (name == "formater" && param->getStringAttribute("value") == "BpmFormater")
            setInputFilter(new BpmFormater(), true);
    }
}

void StylableEditComponent::applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow)
{
    // The editor lets go of the old look before it is deleted.
    auto fresh = std::make_unique<EditFieldLookAndFeel>();
    fontHeight = style.fontHeight;
    fresh->setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    // Without a background of its own the field shows what lies under it, as a label does: the
    // framework's white would hide a light text until the field took the focus.
    fresh->setColour(juce::TextEditor::backgroundColourId, style.backgroundColor.isSet()
                                                               ? style.backgroundColor.getColour()
                                                               : juce::Colours::transparentBlack);
    if (style.backgroundColor.isSet())
        fresh->setColour(juce::TextEditor::highlightedTextColourId, style.backgroundColor.getColour());
    if (style.color.isSet())
    {
        fresh->setColour(juce::TextEditor::textColourId, style.color.getColour());
        fresh->setColour(juce::CaretComponent::caretColourId, style.color.getColour());
    }
    if (style.colorActive.isSet())
        fresh->setColour(juce::TextEditor::highlightColourId, style.colorActive.getColour());
    fresh->setColour(juce::TextEditor::outlineColourId,
                     style.borderColor.isSet() ? style.borderColor.getColour() : juce::Colours::transparentBlack);
    fresh->setColour(juce::TextEditor::focusedOutlineColourId, style.borderColorActive.isSet()
                                                                   ? style.borderColorActive.getColour()
                                                                   : juce::Colours::transparentBlack);
    if (fontHeight.isSet() && fontHeight.getUnit() == LayoutPosition::px)
        setFont(juce::Font(static_cast<float>(fontHeight.getValue())));
    if (style.textAlign.isSet())
        setJustification(style.textAlign.getJustification());
    setLookAndFeel(fresh.get());
    lookAndFeel = std::move(fresh);
    if (callout != nullptr)
        callout->applyStyle(popoverStyle, source, repaintNow);
    if (repaintNow)
        TimedRepainter::requestRepaint(this);
}

void StylableEditComponent::applyFontHeight(int height)
{
    const juce::Font font(static_cast<float>(height));
    applyFontToAllText(font, true);
}

void StylableEditComponent::resized()
{
    if (fontHeight.isSet())
    {
        if (fontHeight.getUnit() == LayoutPosition::percent)
            applyFontHeight(fontHeight.getValue() * getHeight() / 100);
        else if (fontHeight.getUnit() == LayoutPosition::px)
            applyFontHeight(fontHeight.getValue());
    }
    juce::TextEditor::resized();
}

bool StylableEditComponent::keyPressed(const juce::KeyPress& key)
{
    if (isMultiLine() && key.isKeyCode(juce::KeyPress::returnKey))
    {
        const auto mods = key.getModifiers();
        if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()
            || !needsModifierToCreateNewline)
            insertTextAtCaret("\n");
    }
    return juce::TextEditor::keyPressed(key);
}

void StylableEditComponent::mouseDoubleClick(const juce::MouseEvent& event)
{
    juce::TextEditor::mouseDoubleClick(event);
    if (popoverContent != nullptr && callout != nullptr)
        callout->showFor(this, true);
}

void StylableEditComponent::visibilityChanged()
{
    juce::TextEditor::visibilityChanged();
    // A hidden editor's open popover closes under the box's own rules for input elsewhere.
    if (popoverContent != nullptr && !isShowing() && popoverContent->isShowing())
        if (auto* box = popoverContent->getParentComponent())
            box->inputAttemptWhenModal();
}

void StylableEditComponent::setControlValue(const control::ControlAddress&, const control::ControlValue& value)
{
    if (value.isString())
        juce::TextEditor::setText(value.getString(), false);
    else if (value.isLogic())
    {
        if (value.getLogic())
            selectAll();
        else
            moveCaretToEnd(false);
    }
    else if (value.isReal())
    {
        auto text = juce::String(value.getReal(), numberOfDecimalPlaces);
        if (!text.containsChar('.'))
            text << "." << juce::String::repeatedString("0", juce::jmax(0, numberOfDecimalPlaces));
        juce::TextEditor::setText(text, false);
    }
}

control::ControlValue StylableEditComponent::getControlValue(const control::ControlAddress&) const
{
    const auto text = juce::TextEditor::getText();
    if (numberOfDecimalPlaces == -1)
        return control::ControlValue::string(text);
    return control::ControlValue::real(text.getDoubleValue());
}

void StylableEditComponent::invokeMethod(const juce::String& method, const juce::String&)
{
    if (method == "click")
        grabKeyboardFocus();
}
} // namespace ormolay
