/*
 * Runs a skin's button that toggles on control values, works as a combo box over a list of
 * entries, opens a popover and lets a held drag glide across a group of buttons. Setup reads the
 * params, then the options, then the popover, and applies the style last, since each step uses
 * what the earlier ones stored. Values from the control become a toggle state, a selected entry or
 * a text; a choice in the entry menu comes back as a posted message and is passed on to the data
 * source, the listeners and the entry's script. Entry numbers built from a data source are the
 * item index plus 1, and 0 stands for no entry. Painting first moves the painters into the present
 * state and then draws a cached face keyed on it.
 */
#include "ormolay/components/StylableImageButtonComponent.h"

#include "ormolay/components/TimedRepainter.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/style/LookAndFeelCatalog.h"

#include <functional>
#include <vector>

namespace ormolay
{
namespace
{
/** A skin boolean: true when the text starts with 1, t, T, y or Y. */
bool readButtonParamBool(const juce::String& text)
{
    // The first character of an empty juce::String is the null character, so an empty text reads
    // as false. "True" and "yes" give true, "on" and "false" give false.
    const auto first = text[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

/** The window a button's entry menu opens inside: the button's own, so that a menu never hangs past
    its edge (a row's options at a list's right end). None, a menu window of its own, for a button
    in a temporary window (a pop-over), which would cut the menu down to its own size and cover a
    menu put in the window below it. */
juce::Component* buttonEntryMenuParent(juce::Component& button)
{
    // A button without a parent is its own top-level component. A window that is not on the
    // desktop has no peer and gives null as well, as it has nothing on screen to open the menu in.
    auto* window = button.getTopLevelComponent();
    auto* peer = window->getPeer();
    if (peer == nullptr || (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0)
        return nullptr;
    return window;
}
} // namespace

/** A control value handed over from another thread. */
class StylableImageButtonComponent::ValueMessage : public juce::Message
{
public:
    // The message holds its own copy of the value, so the sender's may be gone by the time the
    // message is delivered. A message built from a number leaves the value default, and one built
    // from a value leaves the number at 0; kind tells handleMessage which of the two to read.
    ValueMessage(int messageKind, const control::ControlValue& messageValue) : kind(messageKind), value(messageValue) {}
    ValueMessage(int messageKind, int messageNumber) : kind(messageKind), number(messageNumber) {}

    const int kind;
    const control::ControlValue value;
    const int number = 0;
};

StylableImageButtonComponent::StylableImageButtonComponent() : juce::Button({})
{
    // JUCE then leaves out the clip to the component's bounds before painting, so the painters
    // have to stay inside them by themselves.
    setPaintingIsUnclipped(true);
    // Clicks count at the press, not at the release. The glide in mouseDrag builds on this: a
    // button that is handed a mouseDown acts at once.
    setTriggeredOnMouseDown(true);
    textPainter.setOwner(this);
}

StylableImageButtonComponent::~StylableImageButtonComponent()
{
    // The menu goes first, while the button it was opened for is still whole; its callback holds a
    // SafePointer and finds null afterwards.
    closeEntryMenu();
    // The watcher holds a plain reference to the button, and hiding the popover below could
    // otherwise still call back through it.
    visibilityWatcher.reset();
    if (popover != nullptr && popover->isCurrentlyModal(false))
        popover->exitModalState(0);
    // The box was made around the holder's component, so it is destroyed before the holder is.
    popover.reset();
    if (popoverHolder != nullptr)
    {
        // While the layout manager goes, its registry goes with it: the holder is simply deleted.
        if (auto* manager = LayoutManager::getInstanceWithoutCreating())
            manager->dismissComponent(popoverHolder.getComponent(), 0);
        else
            delete popoverHolder.getComponent();
    }
    popoverHolder = nullptr;
    // The button listens to itself since initialise.
    juce::Button::removeListener(this);
    // A selection may have left an async update waiting, which must not reach a button that is
    // going.
    cancelPendingUpdate();
}

// Null and a listener already in the list are ignored. initialise relies on the null case, as it
// passes the result of a dynamic_cast straight in.
void StylableImageButtonComponent::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void StylableImageButtonComponent::removeListener(Listener* listener) { listeners.removeFirstMatchingValue(listener); }

template <typename Callback>
void StylableImageButtonComponent::notifyListeners(Callback callback)
{
    // Last added first; a listener may remove itself or others, or delete the button.
    const juce::WeakReference<StylableImageButtonComponent> self(this);
    // The index is checked against the size again at each turn, because a callback may shorten the
    // list. With three listeners, if the one at 2 removes itself and the one at 1, the next index
    // 1 is past the end, is pulled back to 0, and the last one left is still told. An emptied list
    // gives -1 and ends the loop.
    for (int index = listeners.size(); --index >= 0;)
    {
        if (index >= listeners.size())
            index = listeners.size() - 1;
        if (index < 0)
            break;
        callback(*listeners.getUnchecked(index));
        // If the callback deleted the button, the list is gone too, so nothing of this object may
        // be touched from here on.
        if (self == nullptr)
            return;
    }
}

// Puts preunit before and unit after the text, then raises the first character of the whole, so
// with a preunit it is the preunit that gets the capital. With the flag set and no units "reset"
// becomes "Reset". An empty text still gives the units, so the result is empty just when all three
// parts are.
juce::String StylableImageButtonComponent::makeDisplayText(const juce::String& text) const
{
    auto result = preunit + text + unit;
    if (firstCharacterIsUpperCase && result.isNotEmpty())
    {
        const auto first = result[0];
        if (!juce::CharacterFunctions::isUpperCase(first))
            result = juce::String::charToString(juce::CharacterFunctions::toUpperCase(first)) + result.substring(1);
    }
    return result;
}

void StylableImageButtonComponent::initialise(const LayoutComponentStyle& style, const juce::String& text,
                                              SkinSource* source, const juce::XmlElement* element)
{
    // Worked out before the params are read, so this element's unit, preunit and capital are not
    // in baseText. selectEntry and selectionChanged add them when they show baseText again.
    const auto displayed = makeDisplayText(text);
    // Set before the options are read, since addEntry loads the entries' pictures through it.
    skinSource = source;
    // The skin's action manager hears the clicks and the selection through whichever of the two
    // listener interfaces it implements.
    if (auto* layout = LayoutManager::getInstanceWithoutCreating())
        if (auto* manager = layout->getGuiActionManager())
        {
            if (auto* clicks = dynamic_cast<juce::Button::Listener*>(manager))
                juce::Button::addListener(clicks);
            // Gives null when the manager does not implement this interface, which addListener
            // ignores.
            addListener(dynamic_cast<Listener*>(manager));
        }
    // The button hears its own state changes, which is how a press opens the entry menu or the
    // popover.
    juce::Button::addListener(this);
    noSelection = false;
    baseText = displayed;
    juce::Button::setButtonText(displayed);
    textPainter.setText(displayed, false);
    if (element != nullptr)
    {
        // Params come first because an option marked as selected is selected while the options are
        // read, and that already uses the units, selectable and dynamicTooltipText.
        readParams(*element);
        readOptions(*element);
        // Fills popoverStyle, which applyStyle below hands to the popover.
        readPopover(*element);
    }
    // While the button is up this does no more than show onText or offText for the toggle state
    // the params left.
    buttonStateChanged(this);
    applyStyle(style, source, false);
}

// Goes through the params in document order, so of two that set the same field the later one wins.
// A param without a name or without a value is skipped.
void StylableImageButtonComponent::readParams(const juce::XmlElement& element)
{
    for (const auto* param : element.getChildWithTagNameIterator("param"))
        if (param->hasAttribute("name") && param->hasAttribute("value"))
            readParam(param->getStringAttribute("name"), param->getStringAttribute("value"), *param);
}

// Stores one param; a name not listed is ignored. Numbers are read with JUCE's lenient parsing, so
// a text without digits gives 0. The three delta params count by being there, not by their size: a
// delta of 0 still makes setControlValue leave the button's face alone.
void StylableImageButtonComponent::readParam(const juce::String& name, const juce::String& value,
                                             const juce::XmlElement& param)
{
    if (name == "displayCurrentValue")
        displayCurrentValue = readButtonParamBool(value);
    else if (name == "hideComboIfUnnecessary")
        hideComboIfUnnecessary = readButtonParamBool(value);
    else if (name == "controlValue" || name == "realControlValue")
    {
        // The text is kept beside the parsed value because it may be a template, which is parsed
        // again when its arguments arrive.
        controlValueText = value;
        controlValueTextIsReal = name == "realControlValue";
        resolveControlValueText();
    }
    else if (name == "stringControlValue")
    {
        // Unlike the numeric values, the string value is made at once even from an unresolved
        // template; setTemplateArguments replaces it later.
        stringControlValueText = value;
        stringControlValue = std::make_unique<control::ControlValue>(control::ControlValue::string(value));
    }
    else if (name == "controlValueDelta")
        controlValueDelta =
            std::make_unique<control::ControlValue>(control::ControlValue::integer(value.getIntValue()));
    else if (name == "realControlValueDelta")
        realControlValueDelta =
            std::make_unique<control::ControlValue>(control::ControlValue::real(value.getDoubleValue()));
    else if (name == "normalControlValueDelta")
        normalControlValueDelta =
            std::make_unique<control::ControlValue>(control::ControlValue::real(value.getDoubleValue()));
    else if (name == "selectable")
        selectable = readButtonParamBool(value);
    else if (name == "editable")
    {
        editable = readButtonParamBool(value);
        // Given either value, the button itself stops taking clicks here while its children still
        // may. hitTest asks both editable and these click flags before it accepts the mouse.
        setInterceptsMouseClicks(false, true);
    }
    else if (name == "toggleable")
    {
        // Read as the boolean it is: "false" leaves clicking without toggling.
        toggleable = readButtonParamBool(value);
        setClickingTogglesState(toggleable);
    }
    else if (name == "toggleState")
    {
        const bool on = readButtonParamBool(value);
        // If this changes the state, the listeners added in initialise hear it at once, before the
        // options and the popover have been read.
        setToggleState(on, juce::sendNotification);
        // toggleState also decides whether clicks toggle, so it overrides a toggleable param that
        // stands before it, and one that stands after it overrides this.
        toggleable = on;
        setClickingTogglesState(on);
    }
    else if (name == "tooltipText")
        setTooltip(value);
    else if (name == "dynamicTooltipText")
        dynamicTooltipText = readButtonParamBool(value);
    else if (name == "displayText")
        displayText = readButtonParamBool(value);
    else if (name == "displayIcons")
        displayIcons = readButtonParamBool(value);
    else if (name == "itemHeight")
        itemHeight = value.getIntValue();
    else if (name == "autoRepeat")
    {
        // The value is the repeat interval in milliseconds, and initialDelay falls back to it:
        // "100" alone gives a delay of 100, an interval of 100 and a minimum of 0. With a minimum
        // of 0 or more JUCE shortens the interval the longer the button is held.
        const int interval = value.getIntValue();
        setRepeatSpeed(param.getIntAttribute("initialDelay", interval), interval, param.getIntAttribute("minValue", 0));
    }
    else if (name == "selectionOffset")
        selectionOffset = value.getIntValue();
    else if (name == "controlOffset")
        controlOffset = value.getIntValue();
    else if (name == "mouseGroup")
    {
        // Buttons with the same text here form one glide group, see mouseDrag. Without further
        // attributes the other members are looked for under the direct parent, and releases during
        // the drag are reported.
        mouseGroup = value;
        maxDeepSearch = param.getIntAttribute("maxDeepSearch", 0);
        dragCanBroadcastMouseUpEvent =
            param.hasAttribute("dragCanBroadcastMouseUpEvent")
                ? readButtonParamBool(param.getStringAttribute("dragCanBroadcastMouseUpEvent"))
                : true;
    }
    else if (name == "firstCharacterIsUpperCase")
        firstCharacterIsUpperCase = readButtonParamBool(value);
    else if (name == "background-image")
        setBackgroundImage(value, param.getStringAttribute("enabled", "true"));
    else if (name == "unit")
        unit = value;
    else if (name == "preunit")
        preunit = value;
    else if (name == "numberOfDecimalPlaces")
        numberOfDecimalPlaces = value.getIntValue();
    else if (name == "popoverTriggeredByMouse")
        popoverTriggeredByMouse = readButtonParamBool(value);
    else if (name == "onText")
        onText = value;
    else if (name == "offText")
        offText = value;
}

// Turns the text into a typed value. "3" gives an integer and "0.5" a normal value because of the
// point, while realControlValue makes a real of either.
void StylableImageButtonComponent::resolveControlValueText()
{
    // A template still waiting for arguments is left unparsed and the earlier value stays;
    // setTemplateArguments calls again once the text is resolved.
    if (controlValueText.isEmpty() || !controlValueText.isResolved())
        return;
    const auto text = controlValueText.getText();
    if (controlValueTextIsReal)
        realControlValue = std::make_unique<control::ControlValue>(control::ControlValue::real(text.getDoubleValue()));
    else if (text.contains("."))
        controlValue = std::make_unique<control::ControlValue>(control::ControlValue::normal(text.getDoubleValue()));
    else
        controlValue = std::make_unique<control::ControlValue>(control::ControlValue::integer(text.getIntValue()));
}

void StylableImageButtonComponent::applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow)
{
    // Remembered for setText, which then asks for a new layout whenever the text changes.
    widthFollowsText = style.width.getUnit() == LayoutPosition::text;
    // Points at the caller's style, or at withImage when a param names an image. withImage is
    // declared at method level because the painters below still read through this pointer.
    const LayoutComponentStyle* effective = &style;
    LayoutComponentStyle withImage;
    if (backgroundImageValue.isNotEmpty() && backgroundImageEnabled.getText() != "false")
    {
        // A copy takes the image, so the param wins over the style's own image and the caller's
        // style stays as it is. Any enabled text other than exactly "false" counts as enabled.
        withImage = style;
        withImage.backgroundImage = backgroundImageValue.getText();
        effective = &withImage;
    }
    textPainter.applyStyle(*effective);
    backgroundPainter.applyStyle(*effective, source);
    buttonPainter.applyStyle(*effective, source);
    borderPainter.applyStyle(*effective);
    styleOpacity = effective->opacity.getValue();
    // A style that sets no opacity leaves the alpha the component already has.
    if (effective->opacity.isSet())
        setAlpha(effective->opacity.getValue());
    // The popover gets the style of its own class, not the button's.
    if (popover != nullptr)
        popover->applyStyle(popoverStyle, source, repaintNow);
    if (repaintNow)
        requestRepaint();
}

void StylableImageButtonComponent::setText(const juce::String& newText)
{
    auto displayed = makeDisplayText(newText);
    // An empty text brings back the one given at initialise: with no units, setText("") on a
    // button made as "Play" shows "Play". With a unit the displayed text is not empty, so the unit
    // is shown alone.
    if (displayed.isEmpty() && baseText.isNotEmpty())
        displayed = baseText;
    // The text is held twice, by juce::Button and by the painter that draws it, and both have to
    // be set together.
    juce::Button::setButtonText(displayed);
    textPainter.setText(displayed, false);
    // Read back from the painter, so the tooltip shows the text as displayed, with template
    // arguments filled in.
    if (dynamicTooltipText)
        setTooltip(textPainter.getText());
    // A button sized by its text needs its holder laid out again; without a holder or a host there
    // is nothing to lay out and the size stays.
    if (widthFollowsText)
        if (auto* holder = findParentComponentOfClass<LayoutComponent>())
            if (auto* host = LayoutComponent::getHost())
                host->updateLayout(*holder, false);
}

void StylableImageButtonComponent::setBackgroundColor(const LayoutColor& colour)
{
    // Just backgroundPainter takes the new colour. buttonPainter, which paints over it, keeps what
    // applyStyle gave it.
    backgroundPainter.setBackgroundColour(colour.toString());
    requestRepaint();
}

void StylableImageButtonComponent::setBackgroundColorActive(const LayoutColor& colour)
{
    backgroundPainter.setActiveBackgroundColour(colour.toString());
    requestRepaint();
}

void StylableImageButtonComponent::setBorderColor(const LayoutColor& colour)
{
    borderPainter.setBorderColour(colour.toString());
    requestRepaint();
}

void StylableImageButtonComponent::setBorderColorOver(const LayoutColor& colour)
{
    borderPainter.setOverBorderColour(colour.toString());
    requestRepaint();
}

void StylableImageButtonComponent::setBackgroundImage(const juce::String& value, const juce::String& enabled)
{
    // Both texts are stored before the image is shown, as the enabled text decides whether it is.
    backgroundImageValue.set(value, false);
    backgroundImageEnabled.set(enabled, false);
    showTemplatedBackgroundImage();
}

void StylableImageButtonComponent::showTemplatedBackgroundImage()
{
    // A plain name reaches the painter through applyStyle; a templated one once it is resolved.
    if (backgroundImageValue.hasTemplateArguments() && backgroundImageValue.isResolved()
        && backgroundImageEnabled.isResolved() && backgroundImageEnabled.getText() != "false")
        if (backgroundPainter.setImage(backgroundImageValue.getText(), skinSource))
            requestRepaint();
}

// Hands a row's values to every templated text of the button and returns whether the text, the
// image, its enabled text or a control value's text changed. Changes in the menu entries are not
// part of the result.
bool StylableImageButtonComponent::setTemplateArguments(const juce::StringPairArray& arguments)
{
    bool changed = textPainter.setTemplateArguments(arguments);
    // The texts are compared before and after, because the results of the two calls below serve to
    // tell whether a template took part, not whether the text differs.
    const auto imageBefore = backgroundImageValue.getText();
    const auto enabledBefore = backgroundImageEnabled.getText();
    // Kept as two statements so that both run; joined with || the second would be skipped whenever
    // the first gave true.
    const bool imageTemplated = backgroundImageValue.setTemplateArguments(arguments);
    const bool enabledTemplated = backgroundImageEnabled.setTemplateArguments(arguments);
    changed =
        changed || imageBefore != backgroundImageValue.getText() || enabledBefore != backgroundImageEnabled.getText();
    if (imageTemplated || enabledTemplated)
        showTemplatedBackgroundImage();
    if (stringControlValueText.hasTemplateArguments())
    {
        const auto before = stringControlValueText.getText();
        // The order counts: first the arguments, then the value made from the new text, then the
        // last received string again. If the text becomes "piano" and "piano" was the last value
        // received, the button lights up without waiting for another value.
        stringControlValueText.setTemplateArguments(arguments);
        changed = changed || before != stringControlValueText.getText();
        stringControlValue =
            std::make_unique<control::ControlValue>(control::ControlValue::string(stringControlValueText.getText()));
        setControlValue({}, control::ControlValue::string(lastStringValue));
    }
    if (controlValueText.hasTemplateArguments())
    {
        const auto before = controlValueText.getText();
        controlValueText.setTemplateArguments(arguments);
        changed = changed || before != controlValueText.getText();
        // With arguments still open the old control value stays in force. Once resolved, the last
        // number received is compared again, in the kind the new value has.
        if (controlValueText.isResolved())
        {
            resolveControlValueText();
            if (controlValue != nullptr)
                setControlValue({}, controlValue->isNormal() ? control::ControlValue::normal(lastNormalValue)
                                                             : control::ControlValue::integer(lastIntegerValue));
        }
    }
    // A std::function, because the lambda has to call itself for submenu entries. The menu reads
    // the enabled texts as it is built, so a menu already open is not changed.
    const std::function<void(juce::OwnedArray<Option>&)> resolveEntries = [&](juce::OwnedArray<Option>& list) {
        for (auto* entry : list)
        {
            entry->enabled.setTemplateArguments(arguments);
            entry->onSelected.setTemplateArguments(arguments);
            resolveEntries(entry->children);
        }
    };
    resolveEntries(entries);
    return changed;
}

bool StylableImageButtonComponent::usesTemplateArguments() const
{
    for (const auto* entry : entries)
        if (entry->enabled.hasTemplateArguments() || entry->onSelected.hasTemplateArguments())
            return true;
    return textPainter.hasTemplateArguments() || backgroundImageValue.hasTemplateArguments()
           || backgroundImageEnabled.hasTemplateArguments() || controlValueText.hasTemplateArguments()
           || stringControlValueText.hasTemplateArguments();
}

// Appends to the caller's array without dropping duplicates, so a name used in two texts is listed
// twice.
void StylableImageButtonComponent::getTemplateArgumentNames(juce::StringArray& names) const
{
    names.addArray(textPainter.getTemplateArgumentNames());
    names.addArray(backgroundImageValue.getTemplateArgumentNames());
    names.addArray(backgroundImageEnabled.getTemplateArgumentNames());
    names.addArray(controlValueText.getTemplateArgumentNames());
    names.addArray(stringControlValueText.getTemplateArgumentNames());
    // A list row's menu entries take the row's values too ("Reset" enabled when the pack has a reset file).
    const std::function<void(const juce::OwnedArray<Option>&)> addEntries = [&](const juce::OwnedArray<Option>& list) {
        for (const auto* entry : list)
        {
            names.addArray(entry->enabled.getTemplateArgumentNames());
            names.addArray(entry->onSelected.getTemplateArgumentNames());
            addEntries(entry->children);
        }
    };
    addEntries(entries);
}

// Sets the state without telling click or state listeners. setControlValue uses it so that a value
// coming from the control is not sent back as if the user had clicked.
void StylableImageButtonComponent::setToggleQuietly(bool on)
{
    if (getToggleState() != on)
        setToggleState(on, juce::dontSendNotification);
}

void StylableImageButtonComponent::setControlValue(const control::ControlAddress& address,
                                                   const control::ControlValue& value)
{
    juce::ignoreUnused(address);
    // The address does not travel with the message, as it is not used; handleMessage calls this
    // method again on the message thread.
    if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        postMessage(new ValueMessage(valueMessage, value));
        return;
    }
    // A button that steps the value ("-" and "+" beside it) keeps its own face: the control adds
    // its step, the value is shown elsewhere.
    if (controlValueDelta != nullptr || realControlValueDelta != nullptr || normalControlValueDelta != nullptr)
        return;
    // From here to the end of the method, entries is this count and hides the member list of that
    // name. The branches below are tried in order: an integer goes to an entry when there is more
    // than one, numbered controlOffset plus the value, so an offset of 1 and a value of 2 select
    // number 3. With fewer entries it is compared with controlValue.
    const int entries = getNumEntries();
    if (value.isLogic())
    {
        // Without a data source a Logic value also chooses an entry, number 1 for false and number
        // 2 for true, so a two-entry list can show off and on.
        setToggleQuietly(value.getLogic());
        if (entries > 0 && getDataSource() == nullptr)
            selectEntry(value.getLogic() ? 2 : 1, false);
    }
    else if (value.isInteger() && entries > 1)
        selectEntry(controlOffset + value.getInteger(), false);
    else if (value.isInteger() && controlValue != nullptr)
    {
        // The value is remembered so that setTemplateArguments can compare it again when
        // controlValue changes.
        lastIntegerValue = value.getInteger();
        setToggleQuietly(lastIntegerValue == controlValue->getInteger());
    }
    else if (value.isNormal() && controlValue != nullptr)
    {
        // The comparison is exact, with no tolerance, so a value that differs by rounding leaves
        // the button unlit.
        lastNormalValue = value.getNormal();
        setToggleQuietly(lastNormalValue == controlValue->getNormal());
    }
    else if (value.isReal())
    {
        // With a realControlValue the number decides the toggle state; without one it is shown as
        // text, 3.14159 with 2 decimal places as "3.14".
        if (realControlValue != nullptr)
        {
            lastNormalValue = value.getReal();
            setToggleQuietly(lastNormalValue == realControlValue->getReal());
        }
        else
            setText(juce::String(value.getReal(), numberOfDecimalPlaces));
    }
    else if (value.isTrigger())
        flashDownState();
    else if (value.isString() && stringControlValue != nullptr)
    {
        setToggleQuietly(value.getString() == stringControlValue->getString());
        lastStringValue = value.getString();
    }
    else if (value.isString() || value.isInteger())
    {
        // Reached by strings without a stringControlValue and by integers without a controlValue.
        // The text picks the entry of that name or else is shown as it is, and the holder then
        // receives the resulting text.
        selectEntryByText(value.isString() ? value.getString() : juce::String(value.getInteger()));
        if (auto* holder = findParentComponentOfClass<LayoutComponent>())
            holder->setText(getText());
    }
    // Runs after each branch but the Logic one, so a button with a controlValue lights up just on
    // an equal value, whatever the branch above did. A Logic value is left out because it has
    // already given the state itself.
    if (controlValue != nullptr && !value.isLogic())
        setToggleQuietly(*controlValue == value);
    // Comes last because it depends on the toggle state just set; onText or offText then replaces
    // a text shown above.
    applyOnOffText();
}

// A fixed controlValue wins over everything. Without a selection come the string value, the real
// value and then the toggle state as Logic; with a selection the entry's number decides.
control::ControlValue StylableImageButtonComponent::getControlValue(const control::ControlAddress& address) const
{
    juce::ignoreUnused(address);
    if (controlValue != nullptr)
        return *controlValue;
    if (getFirstSelectedIndex() <= 0)
    {
        if (stringControlValue != nullptr)
            return control::ControlValue::string(stringControlValue->getString());
        if (realControlValue != nullptr)
            return control::ControlValue::real(realControlValue->getReal());
        return control::ControlValue::logic(getToggleState());
    }
    // Entry numbers are brought down to a base of 0 and shifted: number 3 gives 2 with a
    // selectionOffset of 0, and 12 with an offset of 10.
    return control::ControlValue::integer(getFirstSelectedIndex() - 1 + selectionOffset);
}

void StylableImageButtonComponent::invokeMethod(const juce::String& method, const juce::String& argument)
{
    // An argument that is not a number reads as 0, which matches no entry and so shows the base
    // text. Unknown method names do nothing, and showPopover has effect just while the left button
    // is held.
    if (method == "setSelectedId")
        selectEntry(argument.getIntValue(), true);
    else if (method == "setSelectedIdWithoutChangeMessage")
        selectEntry(argument.getIntValue(), false);
    else if (method == "click")
        triggerClick();
    else if (method == "showPopover")
        showPopover();
}

// --- entries -------------------------------------------------------------------------------------

StylableImageButtonComponent::Option::~Option()
{
    // addEntry lets both pointers share one drawable when there is no separate selected one, so
    // without this test it would be deleted twice.
    if (selectedDrawable != drawable)
        delete selectedDrawable;
    delete drawable;
}

bool StylableImageButtonComponent::Option::isEnabled() const
{
    // Just "true" and "1" enable an entry, so a template that has not been resolved to one of them
    // leaves it disabled.
    const auto& text = enabled.getText();
    if (text == "true" || text == "1")
        return true;
    if (!enabledOnKeyboardModifier)
        return false;
    // Asks for the keys held at this moment. An entry with enabled set to "false" and
    // enabledOnKeyboardModifier set becomes available while, say, shift is down as the menu is
    // built.
    const auto modifiers = juce::ModifierKeys::getCurrentModifiersRealtime();
    return modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown();
}

StylableImageButtonComponent::Option* StylableImageButtonComponent::findOption(int number) const
{
    // 0 marks headers and the lack of an entry, so it matches nothing.
    if (number == 0)
        return nullptr;
    // Last first, each entry before its children, so a later entry wins over an earlier one.
    for (int index = entries.size(); --index >= 0;)
    {
        auto* entry = entries.getUnchecked(index);
        if (entry->number == number)
            return entry;
        for (int child = entry->children.size(); --child >= 0;)
            if (entry->children.getUnchecked(child)->number == number)
                return entry->children.getUnchecked(child);
    }
    return nullptr;
}

const StylableImageButtonComponent::Option* StylableImageButtonComponent::findEntry(int number) const
{
    return findOption(number);
}

// Counts top-level entries that can be chosen, leaving out separators (empty text) and headers,
// and without looking into submenus. buttonStateChanged uses it to spot a list of exactly two.
int StylableImageButtonComponent::countTextEntries() const
{
    int count = 0;
    for (const auto* entry : entries)
        if (entry->text.isNotEmpty() && !entry->isHeader)
            ++count;
    return count;
}

void StylableImageButtonComponent::clearEntries()
{
    entries.clear();
    // Marks left by the old list go too, or the first entry of the new list would get a separator
    // in front of it.
    pendingSeparator = false;
    pendingChildSeparators.clear();
}

// Only notes the separator; the next addEntry puts it in. Two separators in a row therefore give
// one, and one after the last entry does not show.
void StylableImageButtonComponent::markSeparator(int parentNumber)
{
    if (parentNumber == 0)
    {
        pendingSeparator = !entries.isEmpty(); // a separator before the first entry is dropped
        return;
    }
    for (const auto* entry : entries)
        if (entry->number == parentNumber)
        {
            // As at the top level, a submenu does not begin with a separator. A parent number that
            // matches no entry is ignored.
            if (!entry->children.isEmpty())
                pendingChildSeparators[parentNumber] = true;
            return;
        }
}

void StylableImageButtonComponent::addSectionHeader(const juce::String& text)
{
    auto* header = entries.add(new Option());
    header->text = text;
    header->isHeader = true;
}

namespace
{
// The list takes ownership of the entry. A position of -1, or one at or past the end, appends.
template <typename Entry>
void insertInto(juce::OwnedArray<Entry>& list, Entry* entry, int position)
{
    if (position < 0 || position >= list.size())
        list.add(entry);
    else
        list.insert(position, entry);
}
} // namespace

void StylableImageButtonComponent::addEntry(const juce::String& text, int number, int parentNumber, int insertPosition,
                                            int deletableIndex, const juce::String& imageName,
                                            const juce::String& selectedImageName, const juce::String& onSelected,
                                            const juce::String& enabled, bool enabledOnKeyboardModifier)
{
    // Puts in the separator noted by markSeparator, an Option without text. With insertPosition at
    // -1 both are appended, the separator ahead of the entry.
    if (pendingSeparator)
    {
        pendingSeparator = false;
        insertInto(entries, new Option(), insertPosition);
    }

    auto entry = std::make_unique<Option>();
    entry->text = text;
    entry->number = number;
    // Number 0 makes a header, so an option element without an id attribute becomes one too and
    // cannot be chosen.
    entry->isHeader = number == 0;
    entry->deletableIndex = deletableIndex;
    entry->parentNumber = parentNumber;
    entry->onSelected = onSelected;
    entry->enabled = enabled;
    entry->enabledOnKeyboardModifier = enabledOnKeyboardModifier;

    auto& catalog = LookAndFeelCatalog::getInstance();
    const auto imagePath = imageName.isNotEmpty() ? catalog.getIcon(imageName) : juce::String();
    const auto selectedPath = selectedImageName.isNotEmpty() ? catalog.getIcon(selectedImageName) : juce::String();
    // Without a skin source the entry has no pictures. Names with ".svg" become drawables that the
    // entry owns and its destructor deletes; other names become images.
    if (skinSource != nullptr)
    {
        if (imagePath.isNotEmpty() && !imagePath.contains(".svg"))
            entry->image = skinSource->getImage(imagePath, -1);
        if (selectedPath.isNotEmpty() && !selectedPath.contains(".svg"))
            entry->selectedImage = skinSource->getImage(selectedPath, -1);
        if (imageName.contains(".svg"))
            entry->drawable = skinSource->getDrawable(imageName).release();
        if (selectedPath.contains(".svg"))
            entry->selectedDrawable = skinSource->getDrawable(selectedPath).release();
    }
    // The selected look falls back to the plain picture, so showSelectedIcons has something to
    // show for an entry with one picture.
    if (!entry->selectedImage.isValid())
        entry->selectedImage = entry->image;
    if (entry->selectedDrawable == nullptr)
        entry->selectedDrawable = entry->drawable;

    // Parents are searched among the top-level entries alone, so the menu is at most two levels
    // deep. The parent has to be added before its children.
    if (parentNumber != 0)
    {
        Option* parent = nullptr;
        for (auto* candidate : entries)
            if (candidate->number == parentNumber)
            {
                parent = candidate;
                break;
            }
        if (parent == nullptr)
            return; // an entry of an unknown parent is dropped
        if (auto flag = pendingChildSeparators.find(parentNumber); flag != pendingChildSeparators.end() && flag->second)
        {
            // Cleared as the separator goes in, so that the entries after this one do not each get
            // another.
            flag->second = false;
            auto* separator = new Option();
            separator->parentNumber = parentNumber;
            insertInto(parent->children, separator, insertPosition);
        }
        // Ownership passes from the unique_ptr to the list; on the early return above, the
        // unique_ptr deletes the entry.
        insertInto(parent->children, entry.release(), insertPosition);
        return;
    }
    insertInto(entries, entry.release(), insertPosition);
}

void StylableImageButtonComponent::readOptions(const juce::XmlElement& element)
{
    // An element without options leaves the present entries alone instead of emptying the list.
    if (element.getChildByName("option") == nullptr)
        return;
    clearEntries();
    for (const auto* option : element.getChildWithTagNameIterator("option"))
    {
        if (!isElementEnabled(*option))
            continue;
        // The text decides the kind: "---" is a separator, ">>>Banks" a header reading "Banks",
        // anything else an entry.
        const auto text = option->getAllSubText();
        const int parent = option->getIntAttribute("parentId", 0);
        if (text == "---")
            markSeparator(parent);
        else if (text.startsWith(">>>"))
            addSectionHeader(text.fromFirstOccurrenceOf(">>>", false, false));
        else
        {
            const int number = option->getIntAttribute("id", 0);
            addEntry(text, number, parent, -1, -1, option->getStringAttribute("imageUri"),
                     option->getStringAttribute("selectedImageUri"), option->getStringAttribute("onSelected"),
                     option->getStringAttribute("enabled", "true"),
                     option->getBoolAttribute("enabledOnKeyboardModifier", false));
            // Done right after the entry is added, since selectEntry looks it up by number. It
            // counts as a real choice, so listeners, data source and script are told.
            if (option->getBoolAttribute("selected", false))
                selectEntry(number, true);
        }
    }
}

// An entry without a picture of a kind leaves the painter's icon of that kind untouched.
void StylableImageButtonComponent::showSelectedIcons(const Option& entry)
{
    if (entry.selectedImage.isValid())
        textPainter.setIcon(entry.selectedImage);
    if (entry.selectedDrawable != nullptr)
        textPainter.setIconDrawable(entry.selectedDrawable);
}

// The one place where a selection is made, by the user, a data source or a control value. With
// notify the choice is also passed on; without it just this button's state and look change. A
// number without an entry shows the base text in the disabled look, and a disabled entry is
// refused with nothing changed.
void StylableImageButtonComponent::selectEntry(int number, bool notify)
{
    const auto* entry = findOption(number);
    if (entry != nullptr && !entry->isEnabled())
        return;
    noSelection = entry == nullptr;
    selectedText = makeDisplayText(entry != nullptr ? entry->text : baseText);

    auto* source = getDataSource();
    // The same number already selected alone and shown: nothing to do. Another entry of the same
    // text is a change, so it is compared by number.
    const bool unchanged = selectedNumbers.size() == 1 && *selectedNumbers.begin() == number;
    // Single selection replaces the earlier number, while a multi-selection source adds to the
    // set.
    if (source == nullptr || !source->isMultiSelection())
        selectedNumbers.clear();
    selectedNumbers.insert(number);
    // Choosing the shown entry again does nothing and tells nobody. This holds just while
    // selectable: with selectable off the list works as a menu of commands, and choosing the same
    // entry twice runs its script twice.
    if (unchanged && textPainter.getText() == selectedText && selectable
        && (source == nullptr || !source->isMultiSelection()))
        return;

    juce::Button::setButtonText(selectedText);
    textPainter.setText(selectedText, false);
    if (dynamicTooltipText)
        setTooltip(selectedText);
    if (entry != nullptr)
        showSelectedIcons(*entry);

    if (notify)
    {
        const juce::WeakReference<StylableImageButtonComponent> self(this);
        // The listeners hear of the choice later, through handleAsyncUpdate, and not from inside
        // this call.
        triggerAsyncUpdate();
        auto* layout = LayoutManager::getInstanceWithoutCreating();
        auto* manager = layout != nullptr ? layout->getGuiActionManager() : nullptr;
        if (source != nullptr)
        {
            // Numbers start at 1 and source indices at 0, so number 3 selects item 2; jmax keeps
            // number 0 at item 0.
            source->setSelected(juce::jmax(0, number - 1), true, true);
            // Reads back what the source now holds. It calls selectEntry without notify, so the
            // two methods do not call each other without end.
            selectionChanged(source);
            if (auto* listener = dynamic_cast<Listener*>(manager))
                listener->buttonValueChanged(this);
            // The action manager's handler may have deleted the button.
            if (self == nullptr)
                return;
        }
        // Runs with or without a data source, but just for a notified choice, so following a
        // source's selection does not run scripts.
        if (entry != nullptr && entry->onSelected.isNotEmpty() && manager != nullptr)
        {
            juce::String ignored;
            manager->runScript(entry->onSelected.getText(), ignored, "buttonValueChanged", 0, false);
        }
    }
    requestRepaint();
}

juce::Array<int> StylableImageButtonComponent::getSelectedIds() const
{
    juce::Array<int> ids;
    for (const int number : selectedNumbers)
    {
        // A selected number without an entry, such as 0 for the base text, is replaced by the
        // integer controlValue or by 0, and the search ends there. With {0} and a controlValue of
        // 5 the result is one id, 5.
        if (findOption(number) == nullptr)
        {
            ids.add(controlValue != nullptr && controlValue->isInteger() ? controlValue->getInteger() : 0);
            break;
        }
        ids.add(number);
    }
    return ids;
}

// Despite its name this gives an entry number, counted from 1 for a data source. 0 means that
// nothing is selected or that the selection has no entry.
int StylableImageButtonComponent::getFirstSelectedIndex() const
{
    const auto ids = getSelectedIds();
    return ids.isEmpty() ? 0 : ids.getFirst();
}

// Compares without regard to case and takes the first match; a text that matches no entry is shown
// as plain text.
void StylableImageButtonComponent::selectEntryByText(const juce::String& text, bool withoutNotification)
{
    for (int index = 0; index < entries.size(); ++index)
        if (entries.getUnchecked(index)->text.equalsIgnoreCase(text))
        {
            // The entry is chosen by its place plus one, a match at index 2 as number 3, so the
            // list's numbers have to run from 1 in order.
            selectEntry(index + 1, !withoutNotification);
            return;
        }
    setText(text);
}

void StylableImageButtonComponent::enableEntry(int number)
{
    if (auto* entry = findOption(number))
        entry->enabled = juce::String("true");
}

void StylableImageButtonComponent::dataSourceChanged(DataSourceBase* source)
{
    // A call about a source the button no longer follows is ignored.
    if (source == nullptr || source != getDataSource())
        return;
    clearEntries();
    noSelection = source->getFirstSelectedIndex() < 0;
    // The number of the latest item without "###"; the "###" items after it become its submenu.
    // Before the first such item it is 0, which puts a "###" item at the top level.
    int parent = 0;
    for (int index = 0; index < source->getNumItems(); ++index)
    {
        const auto& item = source->getItemProperties(index);
        auto text = item.getValue("default");
        if (text == "---")
        {
            markSeparator(0);
            continue;
        }
        if (text.startsWith(">>>"))
        {
            addSectionHeader(text.fromFirstOccurrenceOf(">>>", false, false));
            continue;
        }
        // Separators and headers use up an index too. For "Bank", "###One", "---", "Other" the
        // entries get the numbers 1, 2 under parent 1, and 4, so number minus 1 remains the item's
        // index in the source.
        const int number = index + 1;
        int parentOfItem = 0;
        if (text.startsWith("###"))
        {
            text = text.substring(3);
            parentOfItem = parent;
        }
        else
            parent = number;
        // The index is kept on the entry for the removal question; -1 gives an ordinary item
        // without a delete button.
        const bool deletable = item.getIntValue("userEditableEntryType", 0) != 0;
        addEntry(text, number, parentOfItem, -1, deletable ? index : -1, item.getValue("iconUri"),
                 item.getValue("selectedIconUri"), item.getValue("onSelectedScript"), "true", false);
        // An item whose text equals the last one selected counts as selected too, so a choice can
        // outlast a rebuilt list even when the source does not mark it.
        if (source->isSelected(index) || (selectedText.isNotEmpty() && selectedText == text))
            selectEntry(number, true);
        else
            enableEntry(number);
        if (source != getDataSource())
            return; // a handler unbound the button
    }
}

void StylableImageButtonComponent::selectionChanged(DataSourceBase* source)
{
    if (source == nullptr || source != getDataSource())
        return;
    selectedNumbers.clear();
    std::vector<int> selected;
    {
        // The positions are copied inside this block so that the lock is let go before selectEntry
        // runs other code.
        auto& selection = source->getSelection();
        const juce::ScopedLock lock(selection.lock);
        selected.assign(selection.positions.begin(), selection.positions.end());
    }
    if (selected.empty())
        textPainter.setText(makeDisplayText(baseText), false);
    // Without notify, as the source already knows; a notified call would set the source's
    // selection again and come back here.
    for (const int index : selected)
        selectEntry(index + 1, false);
    requestRepaint();
}

void StylableImageButtonComponent::enablementChanged(DataSourceBase* source)
{
    if (source == nullptr || source != getDataSource())
        return;
    // Replaces the enabled text of the top-level entries, a template included, so these no longer
    // follow the template arguments.
    for (auto* entry : entries)
        entry->enabled = juce::String("true");
}

// --- the entry menu ------------------------------------------------------------------------------

void StylableImageButtonComponent::showEntryMenu()
{
    // menuShowing stays set until menuFinished, so state changes during the press do not open a
    // second menu.
    if (entries.isEmpty() || menuShowing)
        return;
    // Without an itemHeight param the button's own height is used, held between 12 and 24: a
    // button 40 high gives 24, one 8 high gives 12.
    const int standardHeight = itemHeight > 0 ? itemHeight : juce::jlimit(12, 24, getHeight());
    menu = std::make_unique<juce::PopupMenu>();
    menu->setLookAndFeel(&getLookAndFeel());
    // Lists that are menus of commands, with selectable off, show no ticks.
    const auto isTicked = [this](int number) { return selectable && selectedNumbers.count(number) > 0; };
    for (const auto* entry : entries)
    {
        // The order of these tests matters: children make a submenu whatever else the entry has,
        // an empty text is a separator, and a deletable entry gets its delete button even when it
        // has a picture.
        if (!entry->children.isEmpty())
        {
            juce::PopupMenu subMenu;
            for (const auto* child : entry->children)
            {
                if (child->text.isEmpty())
                    subMenu.addSeparator();
                else if (child->isHeader)
                    subMenu.addSectionHeader(makeDisplayText(child->text));
                else
                {
                    juce::PopupMenu::Item item(makeDisplayText(child->text));
                    item.setID(child->number).setEnabled(child->isEnabled()).setTicked(isTicked(child->number));
                    if (child->image.isValid())
                        item.setImage(std::make_unique<juce::DrawableImage>(child->image));
                    subMenu.addItem(std::move(item));
                }
            }
            menu->addSubMenu(makeDisplayText(entry->text), subMenu, entry->isEnabled());
        }
        else if (entry->text.isEmpty())
            menu->addSeparator();
        else if (entry->isHeader)
            menu->addSectionHeader(makeDisplayText(entry->text));
        else if (entry->deletableIndex >= 0)
            menu->addCustomItem(entry->number,
                                std::make_unique<DeletableItemComponent>(makeDisplayText(entry->text), entry->number,
                                                                         *this, isTicked(entry->number),
                                                                         standardHeight),
                                nullptr, makeDisplayText(entry->text));
        else if (entry->image.isValid() || entry->drawable != nullptr)
            menu->addCustomItem(entry->number,
                                std::make_unique<IconItemComponent>(makeDisplayText(entry->text), entry->isEnabled(),
                                                                    isTicked(entry->number), entry->image,
                                                                    entry->drawable, itemHeight),
                                nullptr, makeDisplayText(entry->text));
        else
            menu->addItem(entry->number, makeDisplayText(entry->text), entry->isEnabled(), isTicked(entry->number));
    }
    // Set before the menu is shown, so that the flag is already right for anything the showing
    // sets off.
    menuShowing = true;
    const auto ids = getSelectedIds();
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent(this)
                             .withParentComponent(buttonEntryMenuParent(*this))
                             .withItemThatMustBeVisible(ids.isEmpty() ? 1 : ids.getFirst())
                             .withMinimumWidth(getWidth())
                             .withMaximumNumColumns(1)
                             .withStandardItemHeight(standardHeight);
    // The call returns at once and the answer comes later, when the button may be gone, hence the
    // SafePointer.
    menu->showMenuAsync(options, [self = juce::Component::SafePointer<StylableImageButtonComponent>(this)](int result) {
        if (self != nullptr)
            self->menuFinished(result);
    });
}

void StylableImageButtonComponent::closeEntryMenu()
{
    // This JUCE call closes every open popup menu of the program, not just this one, so it is made
    // just while this button's menu is open.
    if (menuShowing)
        juce::PopupMenu::dismissAllActiveMenus();
}

void StylableImageButtonComponent::menuFinished(int result)
{
    menuShowing = false;
    menu.reset();
    // A press on an item's delete button stores its number before the menu ends. If entry 4 was
    // marked and the menu returns 4, the user is asked about removal and entry 4 is not selected.
    if (result != 0 && result == pendingRemoval)
    {
        confirmEntryRemoval();
        requestRepaint();
        return;
    }
    // The menu ended with something other than the marked entry, so the mark is dropped and cannot
    // affect the next menu.
    pendingRemoval = -1;
    if (result == 0)
        return;
    // Posted, so the choice and the scripts it may run happen after the menu's callback has
    // returned. The repaint is posted second and so follows the selection.
    postMessage(new ValueMessage(selectMessage, result));
    postMessage(new ValueMessage(repaintMessage, 0));
}

void StylableImageButtonComponent::confirmEntryRemoval()
{
    if (pendingRemoval == -1)
        return;
    // Items can be removed just from a DataSource; with another kind of source the mark is cleared
    // and nothing is asked.
    auto* source = dynamic_cast<DataSource*>(getDataSource());
    if (source != nullptr)
    {
        const Option* entry = nullptr;
        for (const auto* candidate : entries)
            if (candidate->number == pendingRemoval)
                entry = candidate;
        if (entry == nullptr)
            return;
        // The index and the text are taken now, by value, because the entry may be rebuilt while
        // the question is open.
        const int index = entry->deletableIndex;
        const auto text = source->getItemText(index);
        // Asked without blocking the message thread; the answer removes the item when the button
        // still follows the same source and the item still has that text. The question is also
        // the window's description, for screen readers.
        const auto question = "Are you sure you want to remove \"" + text + "\"?";
        auto* window = new juce::AlertWindow("Remove", question, juce::MessageBoxIconType::QuestionIcon);
        window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
        window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
        window->setDescription(question);
        // The last argument makes JUCE delete the window when it is dismissed, so nothing here
        // keeps the pointer.
        window->enterModalState(true,
                                juce::ModalCallbackFunction::create(
                                    [self = juce::Component::SafePointer<StylableImageButtonComponent>(this), source,
                                     index, text](int answer) {
                                        // The order of the tests matters: source is compared as a
                                        // bare pointer first and used just when the button still
                                        // follows it, and the index is checked before the text at
                                        // it is read.
                                        if (answer == 1 && self != nullptr && self->getDataSource() == source
                                            && index < source->getNumItems() && source->getItemText(index) == text)
                                            source->removeItem(index, true);
                                    }),
                                true);
    }
    pendingRemoval = -1;
}

// --- the popover ---------------------------------------------------------------------------------

/** Tells the button when it or an ancestor is shown or hidden. */
class StylableImageButtonComponent::VisibilityWatcher : public juce::ComponentMovementWatcher
{
public:
    // Registers with the button and follows its ancestors too. It holds a plain reference, so it
    // must not outlive the button.
    explicit VisibilityWatcher(StylableImageButtonComponent& watched)
        : juce::ComponentMovementWatcher(&watched), button(watched)
    {
    }
    void componentMovedOrResized(bool, bool) override {}
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override { button.ancestorVisibilityChanged(); }

private:
    StylableImageButtonComponent& button;
};

void StylableImageButtonComponent::readPopover(const juce::XmlElement& element)
{
    const auto* popoverElement = element.getChildByName("popover");
    // A popover element without content, or with autoCreate set to false, builds nothing;
    // showPopover then has no box and does nothing.
    if (popoverElement == nullptr || popoverElement->getFirstChildElement() == nullptr
        || !popoverElement->getBoolAttribute("autoCreate", true))
        return;
    auto* manager = LayoutManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return;
    LayoutManager::CaseMap defaults;
    popoverHolder = manager->buildComponentTree(popoverElement, nullptr, defaults, true, 0, true);
    if (popoverHolder == nullptr)
        return;
    manager->resolveStyle(popoverStyle, popoverElement->getStringAttribute("class"));
    // Without a parent the holder sizes itself from its own pixel sizes, or else fills the box the
    // popover element's classes give, within the box's padding; its children follow.
    const auto& holderStyle = popoverHolder->getStyle();
    // A side the class does not set takes the callout box's default padding, the same name the box
    // itself declares.
    const auto padding = [](const LayoutInt& side) {
        return side.isSet() ? side.getValue() : StylableCalloutBox::defaultPadding;
    };
    // The holder's own pixel size wins, then the popover's less its paddings, then the present
    // size. A popover 200 wide with 10 set on the left and on the right gives a holder of 180; the
    // result does not go below 0.
    const auto pixels = [](const LayoutPosition& own, const LayoutPosition& popoverLength, int paddings, int current) {
        return own.isAbsolute()             ? own.getValue()
               : popoverLength.isAbsolute() ? juce::jmax(0, popoverLength.getValue() - paddings)
                                            : current;
    };
    popoverHolder->setSize(
        pixels(holderStyle.width, popoverStyle.width,
               padding(popoverStyle.paddingLeft) + padding(popoverStyle.paddingRight), popoverHolder->getWidth()),
        pixels(holderStyle.height, popoverStyle.height,
               padding(popoverStyle.paddingTop) + padding(popoverStyle.paddingBottom), popoverHolder->getHeight()));
    // Laid out after the size is set and before the box is made around the holder, so the children
    // are placed within the final size.
    manager->updateLayout(*popoverHolder, false);
    popover = std::make_unique<StylableCalloutBox>(popoverHolder.getComponent(), popoverStyle);
    visibilityWatcher = std::make_unique<VisibilityWatcher>(*this);
}

void StylableImageButtonComponent::showPopover()
{
    // Holds for each caller, invokeMethod included: without the left button down, no popover
    // opens.
    if (popover == nullptr || !juce::ModifierKeys::currentModifiers.isLeftButtonDown())
        return;
    // Laid out again as it opens, against its own size: a popover built while its skin loaded
    // missed the layout then (the manager holds every pass back until the skin stands), and its
    // children had no size.
    if (auto* manager = LayoutManager::getInstanceWithoutCreating(); manager != nullptr && popoverHolder != nullptr)
    {
        // The holder's present size is written into its displayed style so that the layout pass
        // takes it as given.
        auto& shown = popoverHolder->getDisplayedStyle();
        shown.width = popoverHolder->getWidth();
        shown.height = popoverHolder->getHeight();
        manager->updateLayout(*popoverHolder, false);
    }
    popover->showFor(this, true);
    requestRepaint();
}

void StylableImageButtonComponent::closePopover()
{
    if (popover != nullptr)
        popover->hide();
}

// Called by the watcher. isShowing() is also false when an ancestor is hidden, so hiding a whole
// page closes the popover of a button on it; a popover not on screen is left alone.
void StylableImageButtonComponent::ancestorVisibilityChanged()
{
    // Hidden with its button, as a click outside would close it.
    if (popover != nullptr && !isShowing() && popoverHolder != nullptr && popoverHolder->isShowing())
        popover->closeLater();
}

// --- menu items ----------------------------------------------------------------------------------

namespace
{
/** The text before "<end>", and the trimmed text after it as the shortcut text. */
std::pair<juce::String, juce::String> splitItemText(const juce::String& text)
{
    // "Save<end> Ctrl+S" gives "Save" and "Ctrl+S"; without the mark the shortcut is empty.
    if (!text.contains("<end>"))
        return { text, {} };
    return { text.upToFirstOccurrenceOf("<end>", false, false),
             text.fromFirstOccurrenceOf("<end>", false, false).trim() };
}
} // namespace

IconItemComponent::IconItemComponent(const juce::String& text, bool isEnabled, bool isTicked,
                                     const juce::Image& iconImage, const juce::Drawable* iconDrawable, int height)
    : juce::PopupMenu::CustomComponent(true), image(iconImage), drawable(iconDrawable), ticked(isTicked),
      enabled(isEnabled), itemHeight(height)
{
    setName(text);
    // A drawable is turned into an image once, here, and just when no image was given; the image
    // is then used both for the width and for painting.
    if (drawable != nullptr && !image.isValid())
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        const double scale = display != nullptr ? display->scale : 1.0;
        // Scaled up so that the picture stays sharp on a dense display: an item height of 20 at
        // scale 2 gives 40 pixels, and no height at scale 1.5 gives 21.
        const int side = static_cast<int>((itemHeight > 0 ? itemHeight : 14) * scale);
        // The drawing is inset by one pixel on each side, so a side of 2 or less would leave no
        // area to draw in.
        if (side > 2)
        {
            image = juce::Image(juce::Image::ARGB, side, side, true);
            juce::Graphics g(image);
            drawable->drawWithin(g, juce::Rectangle<float>(1.0f, 1.0f, float(side - 2), float(side - 2)),
                                 juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        }
    }
    if (image.isValid())
        imageDrawable = std::make_unique<juce::DrawableImage>(image);
}

void IconItemComponent::getIdealSize(int& idealWidth, int& idealHeight)
{
    getLookAndFeel().getIdealPopupMenuItemSize(getName(), false, itemHeight, idealWidth, idealHeight);
    // The look and feel does not count the picture, so its width is added to keep the text from
    // being cut.
    if (image.isValid())
        idealWidth += image.getWidth();
}

void IconItemComponent::paint(juce::Graphics& g)
{
    auto& lookAndFeel = getLookAndFeel();
    const auto [text, shortcut] = splitItemText(getName());
    const int height = getHeight();
    // A height of 20 gives a tick column of 21. The item itself is drawn to the right of this
    // column.
    const int tickWidth = height * 5 / 4 - 4;
    if (isItemHighlighted())
    {
        g.setColour(lookAndFeel.findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(getLocalBounds().reduced(1));
    }
    // The tick is drawn here because the look and feel's item has one place for either an icon or
    // a tick; this way an entry with a picture shows both.
    if (ticked)
    {
        const auto fontHeight = lookAndFeel.getPopupMenuFont().getHeight();
        const auto area =
            juce::Rectangle<float>(0.0f, (float(height) - fontHeight) * 0.5f, float(tickWidth), fontHeight);
        const auto tick = lookAndFeel.getTickShape(1.0f);
        g.setColour(lookAndFeel.findColour(juce::PopupMenu::textColourId));
        g.fillPath(tick, tick.getTransformToScaleToFit(area, true));
    }
    // Undoes the shift of the origin when the method ends.
    juce::Graphics::ScopedSaveState state(g);
    g.setOrigin(tickWidth, 0);
    // The width is trimmed by as much as the origin was moved, so the item ends at the component's
    // right edge. The tick is passed on just when there is no picture.
    lookAndFeel.drawPopupMenuItem(g, getLocalBounds().withTrimmedRight(tickWidth), false, enabled, isItemHighlighted(),
                                  ticked && !image.isValid(), false, text, shortcut, imageDrawable.get(), nullptr);
}

DeletableItemComponent::DeletableItemComponent(const juce::String& itemText, int entryNumber,
                                               StylableImageButtonComponent& owningButton, bool isTicked, int height)
    : juce::PopupMenu::CustomComponent(true), text(itemText), number(entryNumber), owner(&owningButton),
      ticked(isTicked), standardHeight(height)
{
    setName(itemText);
    // On the press, so the entry is marked before the menu sees the release and chooses the item.
    deleteButton.setTriggeredOnMouseDown(true);
    deleteButton.addListener(this);
    addAndMakeVisible(deleteButton);
}

void DeletableItemComponent::getIdealSize(int& idealWidth, int& idealHeight)
{
    getLookAndFeel().getIdealPopupMenuItemSize(text, false, standardHeight, idealWidth, idealHeight);
    // Half as high again and a quarter wider than a plain item, to make room for the delete
    // button: 100 by 20 becomes 125 by 30.
    idealHeight += idealHeight / 2;
    idealWidth += idealWidth / 4;
}

void DeletableItemComponent::resized()
{
    // 18 by 18 at the right edge and centred in height: in an item 200 wide and 30 high it stands
    // at 182, 6.
    deleteButton.setBounds(getWidth() - 18, juce::roundToInt((getHeight() - 18) / 2.0), 18, 18);
}

void DeletableItemComponent::paint(juce::Graphics& g)
{
    const auto [label, shortcut] = splitItemText(text);
    getLookAndFeel().drawPopupMenuItem(g, getLocalBounds(), false, true, isItemHighlighted(), ticked, false, label,
                                       shortcut, nullptr, nullptr);
}

void DeletableItemComponent::buttonClicked(juce::Button*)
{
    // The mark has to be set before the item is triggered, since triggering ends the menu and
    // menuFinished compares its result with the mark.
    if (owner != nullptr)
        owner->setPendingRemoval(number);
    triggerMenuItem();
}
void StylableImageButtonComponent::flashDownState()
{
    // The down look for 100 ms, without a click; a press made meanwhile keeps the button down.
    if (!isEnabled())
        return;
    setState(juce::Button::buttonDown);
    // An earlier end is dropped so that the look lasts 100 ms from the latest trigger: with
    // triggers at 0 and 60 ms it ends at 160.
    flashEnd.cancelAll();
    flashEnd.callAfter(100, [this] {
        if (!isMouseButtonDown())
            setState(isMouseOver(true) ? juce::Button::buttonOver : juce::Button::buttonNormal);
    });
}

// Shows the text of the present toggle state; when that text is empty, the one shown stays. It
// goes through setText, so units, tooltip and layout follow.
void StylableImageButtonComponent::applyOnOffText()
{
    if (onText.isNotEmpty() && getToggleState())
        setText(onText);
    else if (offText.isNotEmpty() && !getToggleState())
        setText(offText);
}

// The listener callback the button gets from itself at each change of state, over and release
// included; the test for isDown picks out the press.
void StylableImageButtonComponent::buttonStateChanged(juce::Button*)
{
    if (isDown() && editable)
    {
        if (selectable && hideComboIfUnnecessary && countTextEntries() == 2)
        {
            // A list of two needs no menu, as each press moves on to the other entry: from nothing
            // to 1, from 1 to 2, from 2 back to 1.
            const int selected = getFirstSelectedIndex();
            selectEntry(selected <= 1 ? selected + 1 : 1, true);
        }
        else
            showEntryMenu();
        if (hasPopover() && popoverTriggeredByMouse && juce::ModifierKeys::currentModifiers.isLeftButtonDown())
        {
            showPopover();
            requestRepaint();
        }
    }
    // Reached at each change, not just at a press, because a click may have switched the toggle
    // state.
    applyOnOffText();
}

void StylableImageButtonComponent::buttonStateChanged()
{
    // The hook of juce::Button itself, not the listener callback of the same name; it passes the
    // change on to this class's own listeners.
    notifyListeners([this](Listener& listener) { listener.buttonStateChanged(this); });
}

void StylableImageButtonComponent::handleAsyncUpdate()
{
    // Delivers what selectEntry asked for with triggerAsyncUpdate. Several selections made before
    // it runs are merged into one call, so a listener should read the present selection.
    notifyListeners([this](Listener& listener) { listener.buttonValueChanged(this); });
}

void StylableImageButtonComponent::handleMessage(const juce::Message& message)
{
    const auto* posted = dynamic_cast<const ValueMessage*>(&message);
    // Messages of another type are ignored.
    if (posted == nullptr)
        return;
    switch (posted->kind)
    {
        case valueMessage: setControlValue({}, posted->value); break;
        case repaintMessage: requestRepaint(); break;
        // The choice from the entry menu, made with notify so that source, listeners and script
        // hear of it.
        case selectMessage: selectEntry(posted->number, true); break;
        case enablementMessage: enablementChanged(); break;
        default: break;
    }
}

void StylableImageButtonComponent::requestRepaint()
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        TimedRepainter::requestRepaint(this);
    else
        postMessage(new ValueMessage(repaintMessage, 0));
}

void StylableImageButtonComponent::paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    // First of all, because the painters' versions that go into the cache key have to belong to
    // the state about to be drawn.
    const bool withText = takeState(isMouseOver, isButtonDown);
    // While the text painter reports that it is not still, a kept picture would be out of date, so
    // the face is painted directly.
    if (!textPainter.paintsStill())
    {
        paintFace(g, withText);
        return;
    }
    faceCache.draw(g, getLocalBounds(), faceKey(withText),
                   [this, withText](juce::Graphics& target) { paintFace(target, withText); });
}

PaintCache::Key StylableImageButtonComponent::faceKey(bool withText) const
{
    // The flags cover what paintFace reads outside the painters: text, label and icons all on give
    // 7, and 6 when the text is left out. Anything more that paintFace comes to depend on belongs
    // in this key, or an old face would be drawn again.
    return { backgroundPainter.getPaintVersion(), buttonPainter.getPaintVersion(), textPainter.getPaintVersion(),
             borderPainter.getPaintVersion(),
             (withText ? 1u : 0u) | (displayText ? 2u : 0u) | (displayIcons ? 4u : 0u) };
}

PaintCache::Cover StylableImageButtonComponent::faceCover(juce::Point<int> positionOnDevice,
                                                          juce::Rectangle<int> device)
{
    // juce::Button::paint paints the face in the state isOver() and isDown() give.
    const bool withText = takeState(isOver(), isDown());
    if (!textPainter.paintsStill())
        return {};
    return faceCache.cover(getLocalBounds(), faceKey(withText), positionOnDevice, device);
}

// Moves all painters into the state to be drawn and returns whether the text is painted. Both
// paintButton and faceCover go through it, so that they arrive at the same key.
bool StylableImageButtonComponent::takeState(bool isMouseOver, bool isButtonDown)
{
    const bool enabled = isEnabled();
    // A disabled button shows neither over nor down, but one that is toggled on still has the
    // active look.
    if (!enabled)
        isMouseOver = isButtonDown = false;
    const bool active = isButtonDown || getToggleState();
    for (BackgroundPainter* painter : { &backgroundPainter, static_cast<BackgroundPainter*>(&buttonPainter) })
    {
        if (painter->isActive() != active)
            painter->setActive(active);
        painter->setEnabled(enabled);
        painter->setMouseOver(isMouseOver);
    }
    const bool withText = textPainter.getText().isNotEmpty() && displayCurrentValue;
    if (withText)
    {
        // Without a selection the base text is drawn in the disabled look, like a hint, even
        // though the button can be used.
        textPainter.setDisabled(!enabled || noSelection);
        textPainter.setMouseOverAndActive(isMouseOver, active);
    }
    if (borderPainter.hasBorder())
    {
        if (borderPainter.isActive() != active)
            borderPainter.setActive(active);
        borderPainter.setEnabled(enabled);
        borderPainter.setMouseOver(isMouseOver);
    }
    return withText;
}

void StylableImageButtonComponent::paintFace(juce::Graphics& g, bool withText)
{
    const bool bordered = borderPainter.hasBorder();
    // Clips all that follows to the border's outline, so that backgrounds and text do not show
    // outside rounded corners. The clip is not undone here.
    if (bordered)
        g.reduceClipRegion(borderPainter.createOutlinePath(true));
    // The order is the stacking: background, button face, text with icon, and the border on top of
    // them.
    backgroundPainter.paint(g);
    buttonPainter.paint(g);
    if (withText)
        textPainter.paint(g, displayText, displayIcons);
    if (bordered)
        borderPainter.paint(g);
}

// Not editable, the button lets the mouse through; otherwise the click flags the holder set decide.
bool StylableImageButtonComponent::hitTest(int x, int y) { return editable && juce::Button::hitTest(x, y); }

void StylableImageButtonComponent::resized()
{
    const int width = getWidth(), height = getHeight();
    // The painters keep their own copy of the size and paint without being given one, so each of
    // them has to be told.
    textPainter.setSize(width, height);
    borderPainter.setSize(width, height);
    backgroundPainter.setSize(width, height);
    buttonPainter.setSize(width, height);
}

// The hook of juce::Component, unlike the overload that takes a data source. A repaint is enough,
// since takeState reads the enabled state at each paint.
void StylableImageButtonComponent::enablementChanged() { requestRepaint(); }

void StylableImageButtonComponent::reportLeftButton(juce::Component* button, bool down)
{
    if (button == nullptr)
        return;
    // A listener set on purpose comes before the skin's action manager. The report names the
    // nearest layout component around the button, not the button, so without one nothing is
    // reported.
    auto* listener = mouseReportListener;
    if (listener == nullptr)
        if (auto* manager = LayoutManager::getInstanceWithoutCreating())
            listener = manager->getGuiActionManager();
    auto* holder = button->findParentComponentOfClass<LayoutComponent>();
    if (listener == nullptr || holder == nullptr)
        return;
    if (down)
        listener->leftButtonDown(holder);
    else
        listener->leftButtonUp(holder);
}

// A press that comes about through a drag. It reports the button as down, which mouseDown does not
// do by itself.
void StylableImageButtonComponent::press(const juce::MouseEvent& event)
{
    isPressed = true;
    juce::Button::mouseDown(event);
    reportLeftButton(this, true);
}

juce::Component* StylableImageButtonComponent::findGroupSearchRoot() const
{
    auto* root = getParentComponent();
    // A maxDeepSearch of 0 or 1 gives the direct parent and 3 goes two levels above it, stopping
    // at the topmost component. Without a parent the result is null.
    for (int level = 1; root != nullptr && level < maxDeepSearch && root->getParentComponent() != nullptr; ++level)
        root = root->getParentComponent();
    return root;
}

void StylableImageButtonComponent::mouseDown(const juce::MouseEvent& event)
{
    isPressed = true;
    juce::Button::mouseDown(event);
}

// JUCE sends the whole drag to the button where it began, so this button steers the others of its
// group: gliding from A over B to C releases A and presses B, then releases B and presses C.
// glideTarget holds the member pressed at present, if there is one.
void StylableImageButtonComponent::mouseDrag(const juce::MouseEvent& event)
{
    if (mouseGroup.isEmpty())
    {
        if (!isPressed)
            press(event);
        juce::Button::mouseDrag(event);
        return;
    }
    const auto pressHere = [this, &event] {
        if (glideTarget != nullptr)
        {
            auto* target = glideTarget.getComponent();
            // Cleared before the release, so that code run by mouseUp already finds the glide
            // ended; the SafePointer covers a target deleted by its own handler.
            glideTarget = nullptr;
            const juce::Component::SafePointer<juce::Component> kept(target);
            target->mouseUp(event.getEventRelativeTo(target));
            if (dragCanBroadcastMouseUpEvent && kept != nullptr)
                reportLeftButton(kept.getComponent(), false);
            // The drag has come back to where it started, so this button is pressed anew after the
            // other was released.
            press(event);
        }
        else if (!isPressed)
            press(event);
        juce::Button::mouseDrag(event);
    };
    if (getLocalBounds().contains(event.getPosition()))
    {
        pressHere();
        return;
    }
    auto* root = findGroupSearchRoot();
    if (root == nullptr)
        return;
    // The event's position is relative to this button and is converted first, as getComponentAt
    // expects the root's coordinates.
    auto* found = root->getComponentAt(event.getEventRelativeTo(root).getPosition());
    if (found == this)
    {
        pressHere();
        return;
    }
    auto* member = dynamic_cast<StylableImageButtonComponent*>(found);
    if (member != nullptr && member->mouseGroup == mouseGroup)
    {
        // The press leaves this button in both forms, so its look is released as well; only the
        // report of the release depends on broadcasting.
        const bool wasPressed = isPressed;
        // Cleared so that further drag events over the member do not report this button's release
        // again.
        isPressed = false;
        juce::Button::mouseUp(event);
        if (dragCanBroadcastMouseUpEvent && wasPressed)
            reportLeftButton(this, false);
        // Still over the same member, which gets the drag in its own coordinates and handles it as
        // one inside its bounds.
        if (glideTarget == member)
        {
            member->mouseDrag(event.getEventRelativeTo(member));
            return;
        }
        if (auto* old = glideTarget.getComponent())
        {
            // The member left behind is released before the new one is pressed, so the two are not
            // down at the same time.
            glideTarget = nullptr;
            const juce::Component::SafePointer<juce::Component> kept(old);
            old->mouseUp(event.getEventRelativeTo(old));
            if (dragCanBroadcastMouseUpEvent && kept != nullptr)
                reportLeftButton(kept.getComponent(), false);
        }
        glideTarget = member;
        const juce::Component::SafePointer<juce::Component> kept(member);
        member->mouseDown(event.getEventRelativeTo(member));
        // The press may have deleted the member, so it is reported just when it still exists.
        if (kept != nullptr)
            reportLeftButton(member, true);
        return;
    }
    // Outside the group just this button is released. A glide target stays pressed until the drag
    // reaches another member, comes back here or ends.
    const bool wasPressed = isPressed;
    isPressed = false;
    juce::Button::mouseUp(event);
    if (dragCanBroadcastMouseUpEvent && wasPressed)
        reportLeftButton(this, false);
}

void StylableImageButtonComponent::mouseUp(const juce::MouseEvent& event)
{
    auto* target = glideTarget.getComponent();
    // The drag has not glided to another button, so this is an ordinary release, and like
    // mouseDown it is not reported from here.
    if (target == nullptr)
    {
        isPressed = false;
        juce::Button::mouseUp(event);
        return;
    }
    glideTarget = nullptr;
    const juce::Component::SafePointer<juce::Component> kept(target);
    // The real release comes to the button where the drag began, so it is passed on to the member
    // pressed at the end. Both releases are reported whatever dragCanBroadcastMouseUpEvent says,
    // as that flag is read just during the drag.
    target->mouseUp(event.getEventRelativeTo(target));
    if (kept != nullptr)
        reportLeftButton(kept.getComponent(), false);
    isPressed = false;
    juce::Button::mouseUp(event);
    reportLeftButton(this, false);
}
} // namespace ormolay
