/*
 * A text field that builds its real editor late, when it is first shown, focused or clicked by a
 * script. Until then the edit itself holds the text, font, filter, listeners and other settings,
 * and getEditor applies them in one go; afterwards the setters update both the stored copy and the
 * live editor. The editor reports its size, keys and double clicks back to the edit, which scales
 * the font, inserts newlines and opens the popover. Mouse events on the editor are passed on to
 * the surrounding layout component.
 */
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
    // The editor asks its look for a caret, so this override is what puts the focus-dependent
    // caret into the field.
    juce::CaretComponent* createCaretComponent(juce::Component* keyFocusOwner) override
    {
        return plinth::FocusedCaret::create(keyFocusOwner);
    }
};
} // namespace

/** The editor itself: its keys, double clicks and size go through the edit. */
class StylableEditComponent::Field : public juce::TextEditor
{
public:
    explicit Field(StylableEditComponent& e) : juce::TextEditor(juce::String(), 0), edit(e)
    {
        setPaintingIsUnclipped(true);
    }

    void resized() override
    {
        // The font is fitted to the new height first, so that the editor lays out its text with
        // the final size.
        edit.fieldResized(*this);
        juce::TextEditor::resized();
    }
    bool keyPressed(const juce::KeyPress& key) override
    {
        // The edit sees the key first and may add a newline. As it returns false, the editor goes
        // on to handle the same key.
        return edit.fieldKeyPressed(*this, key) || juce::TextEditor::keyPressed(key);
    }
    void mouseDoubleClick(const juce::MouseEvent& event) override
    {
        // The editor does its own double click selection before the popover can open over it.
        juce::TextEditor::mouseDoubleClick(event);
        edit.fieldDoubleClicked();
    }

private:
    StylableEditComponent& edit;
};

// The edit takes the focus only as long as it has no editor; focusGained then makes one and hands
// the focus over.
StylableEditComponent::StylableEditComponent() { setWantsKeyboardFocus(true); }

StylableEditComponent::~StylableEditComponent()
{
    if (callout != nullptr)
    {
        // The box ends its modal state before it is deleted, and only then is the content it
        // showed dismissed.
        popover::leaveModalState(callout.get());
        callout.reset();
    }
    popover::dismissContent(popoverContent);
    // The editor goes before the look it takes from here and the filter it uses.
    if (editor != nullptr)
        editor->removeMouseListener(this);
    editor.reset();
    if (lookAndFeel != nullptr)
    {
        // The component must stop using the look before the look is freed, as it does not own it.
        setLookAndFeel(nullptr);
        lookAndFeel.reset();
    }
}

// Makes the editor on the first call and returns the same one afterwards. Calling it is enough to
// create the editor even while the edit is not showing.
juce::TextEditor& StylableEditComponent::getEditor()
{
    if (editor != nullptr)
        return *editor;
    editor = std::make_unique<Field>(*this);
    auto& field = *editor;
    // A child before it takes its text: the editor colours what is inserted by the look it finds
    // then, which is this edit's.
    addChildComponent(field);
    field.setMultiLine(multiLine, true);
    // Only a pixel height sets this font. A percentage depends on the field's height and is worked
    // out in fieldResized.
    if (fontSet)
        field.setFont(font);
    field.setJustification(justification);
    if (textWhenEmpty.isNotEmpty())
        field.setTextToShowWhenEmpty(textWhenEmpty, textWhenEmptyColour);
    // The false leaves ownership of the filter with this edit, which is why the destructor deletes
    // the editor first.
    if (inputFilter != nullptr)
        field.setInputFilter(inputFilter.get(), false);
    // Sizing comes before the text: it runs fieldResized, which sets the font that the inserted
    // text then takes.
    field.setBounds(getLocalBounds());
    field.juce::TextEditor::setText(text, false);
    if (selectAllWhenMade)
        field.selectAll();
    else
        field.moveCaretToEnd();
    // Listeners join after the text is in, so filling a new editor tells them nothing.
    for (auto* listener : listeners)
        field.addListener(listener);
    // Brings the editor's mouse events to this edit's handlers, which forward them to the holder.
    field.addMouseListener(this, false);
    field.setVisible(true);
    // From now on the editor alone takes the focus (a grab of this edit's reaches it, as its only
    // focusable child), so that a traversal meets one stop, not the edit and then its editor.
    const bool focused = hasKeyboardFocus(false);
    setWantsKeyboardFocus(false);
    if (focused)
        field.grabKeyboardFocus();
    return field;
}

void StylableEditComponent::makeEditorWhenShown()
{
    // isShowing needs every parent to be visible and the whole to be on screen, so a hidden page
    // of a skin costs no editors.
    if (editor == nullptr && isShowing())
        getEditor();
}

// Painted means shown, also when a container above it came on screen (which tells no
// descendant): the editor made here is painted in the same pass, as the children follow.
void StylableEditComponent::paint(juce::Graphics&) { makeEditorWhenShown(); }

void StylableEditComponent::parentHierarchyChanged() { makeEditorWhenShown(); }

void StylableEditComponent::focusGained(FocusChangeType) { getEditor().grabKeyboardFocus(); }

void StylableEditComponent::addListener(juce::TextEditor::Listener* listener)
{
    // The own list refuses null and duplicates and outlives the wait for the editor: getEditor
    // hands over whoever registered before it existed.
    if (listener == nullptr || listeners.contains(listener))
        return;
    listeners.add(listener);
    if (editor != nullptr)
        editor->addListener(listener);
}

void StylableEditComponent::removeListener(juce::TextEditor::Listener* listener)
{
    listeners.removeFirstMatchingValue(listener);
    if (editor != nullptr)
        editor->removeListener(listener);
}

juce::MouseListener* StylableEditComponent::holderListening() const
{
    // The parent counts as holder only if this edit is its stylable component, not when the edit
    // merely sits inside it as some other child.
    auto* holder = dynamic_cast<LayoutComponent*>(getParentComponent());
    return holder != nullptr && holder->getStylableComponent() == this ? holder : nullptr;
}

template <typename Event>
void StylableEditComponent::forwardFieldMouse(const juce::MouseEvent& event, Event handler)
{
    // Only the editor's: the holder hears this edit's own events itself.
    if (editor == nullptr || event.eventComponent != editor.get())
        return;
    // The handler is a pointer to a virtual method, so the holder's own override runs. The event
    // is passed unchanged, with positions relative to the editor; as the editor fills the edit
    // from its top left corner, they match the edit's own.
    if (auto* holder = holderListening())
        (holder->*handler)(event);
}

void StylableEditComponent::mouseEnter(const juce::MouseEvent& e)
{
    forwardFieldMouse(e, &juce::MouseListener::mouseEnter);
}
void StylableEditComponent::mouseExit(const juce::MouseEvent& e)
{
    forwardFieldMouse(e, &juce::MouseListener::mouseExit);
}
void StylableEditComponent::mouseDown(const juce::MouseEvent& e)
{
    forwardFieldMouse(e, &juce::MouseListener::mouseDown);
}
void StylableEditComponent::mouseUp(const juce::MouseEvent& e) { forwardFieldMouse(e, &juce::MouseListener::mouseUp); }
void StylableEditComponent::mouseDrag(const juce::MouseEvent& e)
{
    forwardFieldMouse(e, &juce::MouseListener::mouseDrag);
}
void StylableEditComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    forwardFieldMouse(e, &juce::MouseListener::mouseDoubleClick);
}

void StylableEditComponent::setEditorText(const juce::String& newText)
{
    // The stored copy is what a later editor starts with. A live one is updated too, without a
    // change message.
    text = newText;
    if (editor != nullptr)
        editor->juce::TextEditor::setText(newText, false);
}

// Typing changes only the editor, so once it exists its text counts and the stored copy may lag
// behind.
juce::String StylableEditComponent::getText() const { return editor != nullptr ? editor->getText() : text; }

juce::String StylableEditComponent::filterTempoText(const juce::String& text)
{
    if (text.isEmpty())
        return text;
    // The comma is converted before the other characters are dropped: "120,5 bpm" becomes "120.5",
    // where the opposite order would give "1205". Characters are judged one by one; the form of
    // the whole number is not checked.
    return text.replaceCharacter(',', '.').retainCharacters("0123456789.-");
}

void StylableEditComponent::initialise(const LayoutComponentStyle& style, const juce::String& initialText,
                                       SkinSource* source, const juce::XmlElement* element)
{
    // The order matters: the popover has to exist when applyStyle styles its box, and the params
    // come after applyStyle because the hint text takes its colour from the look made there.
    if (element != nullptr)
        buildPopover(*element);
    applyStyle(style, source, false);
    if (element != nullptr)
        readParams(*element);
    if (auto* layout = LayoutManager::getInstanceWithoutCreating())
        if (auto* editorListener = dynamic_cast<juce::TextEditor::Listener*>(layout->getGuiActionManager()))
            addListener(editorListener);
    // Without an editor the text is only stored, and getEditor later inserts it silently, so the
    // change message below is sent only if an editor already exists.
    text = initialText;
    selectAllWhenMade = false;
    if (editor != nullptr)
    {
        // As the editor's own setText with its change message.
        editor->juce::TextEditor::setText(initialText, true);
        editor->moveCaretToEnd();
    }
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
        {
            textWhenEmpty = param->getStringAttribute("value");
            // The hint uses the outline colour, which applyStyle sets from the style's border
            // colour.
            textWhenEmptyColour = lookAndFeel != nullptr ? lookAndFeel->findColour(juce::TextEditor::outlineColourId)
                                                         : juce::Colours::transparentBlack;
            if (editor != nullptr)
                editor->setTextToShowWhenEmpty(textWhenEmpty, textWhenEmptyColour);
        }
        else if (name == "setMultiLine")
        {
            multiLine = param->getBoolAttribute("value");
            if (editor != nullptr)
                editor->setMultiLine(multiLine, true);
        }
        else if (name == "needsModifierToCreateNewline")
            needsModifierToCreateNewline = param->getBoolAttribute("value");
        else if (name == "numberOfDecimalPlaces")
            numberOfDecimalPlaces = param->getIntAttribute("value");
        else if (name == "formater" && param->getStringAttribute("value") == "BpmFormater")
        {
            // The editor is switched to the new filter before the move below frees the previous
            // one, as it holds only a pointer.
            auto filter = std::make_unique<BpmFormater>();
            if (editor != nullptr)
                editor->setInputFilter(filter.get(), false);
            inputFilter = std::move(filter);
        }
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
    // Selected text takes the background colour, to read against the highlight that the active
    // colour gives.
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
    // A height in pixels is fixed, so the font can be made here. fontSet lets getEditor know that
    // there is one to apply.
    if (fontHeight.isSet() && fontHeight.getUnit() == LayoutPosition::px)
    {
        font = juce::Font(static_cast<float>(fontHeight.getValue()));
        fontSet = true;
        if (editor != nullptr)
            editor->setFont(font);
    }
    if (style.textAlign.isSet())
    {
        justification = style.textAlign.getJustification();
        if (editor != nullptr)
            editor->setJustification(justification);
    }
    // Set on the edit, the look also reaches the editor, which finds it through its parent. The
    // new look is in place before the assignment deletes the old one.
    setLookAndFeel(fresh.get());
    lookAndFeel = std::move(fresh);
    // The box is styled with the style read from the popover element, not with the one passed in
    // for the field.
    if (callout != nullptr)
        callout->applyStyle(popoverStyle, source, repaintNow);
    if (repaintNow)
        TimedRepainter::requestRepaint(this);
}

void StylableEditComponent::fieldResized(juce::TextEditor& field)
{
    if (!fontHeight.isSet())
        return;
    int height = 0;
    // A percentage follows the field's height: 60 percent of a field 25 high gives a font of 15.
    // Other units than percent and pixels leave the font alone.
    if (fontHeight.getUnit() == LayoutPosition::percent)
        height = fontHeight.getValue() * field.getHeight() / 100;
    else if (fontHeight.getUnit() == LayoutPosition::px)
        height = fontHeight.getValue();
    else
        return;
    field.applyFontToAllText(juce::Font(static_cast<float>(height)), true);
}

void StylableEditComponent::resized()
{
    // A change of size leads on to the field's own resized, and from there to fieldResized.
    if (editor != nullptr)
        editor->setBounds(getLocalBounds());
}

bool StylableEditComponent::fieldKeyPressed(juce::TextEditor& field, const juce::KeyPress& key)
{
    // By default the framework's editor treats return as a message to its listeners, so a
    // multi-line field gets its newline here. If a modifier is required, return alone inserts
    // nothing; with Shift, Ctrl, Alt or Command held it always does.
    if (field.isMultiLine() && key.isKeyCode(juce::KeyPress::returnKey))
    {
        const auto mods = key.getModifiers();
        if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()
            || !needsModifierToCreateNewline)
            field.insertTextAtCaret("\n");
    }
    // Never claims the key, so the editor still processes return and all others.
    return false;
}

void StylableEditComponent::fieldDoubleClicked()
{
    if (popoverContent != nullptr && callout != nullptr)
        callout->showFor(this, true);
}

void StylableEditComponent::visibilityChanged()
{
    makeEditorWhenShown();
    // A hidden editor's open popover closes under the box's own rules for input elsewhere.
    if (popoverContent != nullptr && !isShowing() && popoverContent->isShowing())
        if (auto* box = popoverContent->getParentComponent())
            box->inputAttemptWhenModal();
}

void StylableEditComponent::setControlValue(const control::ControlAddress&, const control::ControlValue& value)
{
    if (value.isString())
        setEditorText(value.getString());
    else if (value.isLogic())
    {
        // Remembered before the check for an editor, so that one made later starts with everything
        // selected or with the caret at the end.
        selectAllWhenMade = value.getLogic();
        if (editor == nullptr)
            return;
        if (value.getLogic())
            editor->selectAll();
        else
            editor->moveCaretToEnd(false);
    }
    else if (value.isReal())
    {
        // With two decimal places 120 is shown as "120.00". Text that comes out without a point
        // gets one, followed by that many zeros; jmax keeps the count from going negative when the
        // setting is -1.
        auto text = juce::String(value.getReal(), numberOfDecimalPlaces);
        if (!text.containsChar('.'))
            text << "." << juce::String::repeatedString("0", juce::jmax(0, numberOfDecimalPlaces));
        setEditorText(text);
    }
}

control::ControlValue StylableEditComponent::getControlValue(const control::ControlAddress&) const
{
    const auto shown = getText();
    // The decimal setting picks the kind of value: -1 hands out the text as it stands, anything
    // else a number. "120.50" then gives 120.5, and text that does not start with a number gives
    // 0.
    if (numberOfDecimalPlaces == -1)
        return control::ControlValue::string(shown);
    return control::ControlValue::real(shown.getDoubleValue());
}

void StylableEditComponent::invokeMethod(const juce::String& method, const juce::String&)
{
    // The editor is made if needed, so a scripted click can start text entry before the field was
    // ever painted. Other method names are ignored.
    if (method == "click")
        getEditor().grabKeyboardFocus();
}
} // namespace ormolay
