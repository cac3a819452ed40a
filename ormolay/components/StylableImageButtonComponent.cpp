#include "ormolay/components/StylableImageButtonComponent.h"

#include "ormolay/components/TimedRepainter.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"

namespace ormolay
{
namespace
{
/** A skin boolean: true when the text starts with 1, t, T, y or Y. */
bool readButtonParamBool(const juce::String& text)
{
    const auto first = text[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}
} // namespace

/** A control value handed over from another thread. */
class StylableImageButtonComponent::ValueMessage : public juce::Message
{
public:
    ValueMessage(int messageKind, const control::ControlValue& messageValue) : kind(messageKind), value(messageValue) {}
    ValueMessage(int messageKind, int messageNumber) : kind(messageKind), number(messageNumber) {}

    const int kind;
    const control::ControlValue value;
    const int number = 0;
};

StylableImageButtonComponent::StylableImageButtonComponent() : juce::Button({})
{
    setPaintingIsUnclipped(true);
    setTriggeredOnMouseDown(true);
    textPainter.setOwner(this);
}

StylableImageButtonComponent::~StylableImageButtonComponent()
{
    closeEntryMenu();
    closePopover();
    juce::Button::removeListener(this);
    cancelPendingUpdate();
}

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
    for (int index = listeners.size(); --index >= 0;)
    {
        if (index >= listeners.size())
            index = listeners.size() - 1;
        if (index < 0)
            break;
        callback(*listeners.getUnchecked(index));
        if (self == nullptr)
            return;
    }
}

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
    const auto displayed = makeDisplayText(text);
    skinSource = source;
    // The action manager hears the clicks as a juce::Button::Listener and the selection as a
    // Listener once it implements both; until then the holder's events reach it as they do.
    juce::Button::addListener(this);
    noSelection = false;
    baseText = displayed;
    juce::Button::setButtonText(displayed);
    textPainter.setText(displayed, false);
    if (element != nullptr)
        readParams(*element);
    buttonStateChanged(this);
    applyStyle(style, source, false);
}

void StylableImageButtonComponent::readParams(const juce::XmlElement& element)
{
    for (const auto* param : element.getChildWithTagNameIterator("param"))
        if (param->hasAttribute("name") && param->hasAttribute("value"))
            readParam(param->getStringAttribute("name"), param->getStringAttribute("value"), *param);
}

void StylableImageButtonComponent::readParam(const juce::String& name, const juce::String& value,
                                             const juce::XmlElement& param)
{
    if (name == "displayCurrentValue")
        displayCurrentValue = readButtonParamBool(value);
    else if (name == "hideComboIfUnnecessary")
        hideComboIfUnnecessary = readButtonParamBool(value);
    else if (name == "controlValue" || name == "realControlValue")
    {
        controlValueText = value;
        controlValueTextIsReal = name == "realControlValue";
        resolveControlValueText();
    }
    else if (name == "stringControlValue")
    {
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
        setToggleState(on, juce::sendNotification);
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
        const int interval = value.getIntValue();
        setRepeatSpeed(param.getIntAttribute("initialDelay", interval), interval, param.getIntAttribute("minValue", 0));
    }
    else if (name == "selectionOffset")
        selectionOffset = value.getIntValue();
    else if (name == "controlOffset")
        controlOffset = value.getIntValue();
    else if (name == "mouseGroup")
    {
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

void StylableImageButtonComponent::resolveControlValueText()
{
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
    widthFollowsText = style.width.getUnit() == LayoutPosition::text;
    const LayoutComponentStyle* effective = &style;
    LayoutComponentStyle withImage;
    if (backgroundImageValue.isNotEmpty() && backgroundImageEnabled.getText() != "false")
    {
        withImage = style;
        withImage.backgroundImage = backgroundImageValue.getText();
        effective = &withImage;
    }
    textPainter.applyStyle(*effective);
    backgroundPainter.applyStyle(*effective, source);
    buttonPainter.applyStyle(*effective, source);
    borderPainter.applyStyle(*effective);
    styleOpacity = effective->opacity.getValue();
    if (effective->opacity.isSet())
        setAlpha(effective->opacity.getValue());
    if (repaintNow)
        requestRepaint();
}

void StylableImageButtonComponent::setText(const juce::String& newText)
{
    auto displayed = makeDisplayText(newText);
    if (displayed.isEmpty() && baseText.isNotEmpty())
        displayed = baseText;
    juce::Button::setButtonText(displayed);
    textPainter.setText(displayed, false);
    if (dynamicTooltipText)
        setTooltip(textPainter.getText());
    if (widthFollowsText)
        if (auto* holder = findParentComponentOfClass<LayoutComponent>())
            if (auto* host = LayoutComponent::getHost())
                host->updateLayout(*holder, false);
}

void StylableImageButtonComponent::setBackgroundColor(const LayoutColor& colour)
{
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
    backgroundImageValue.set(value, false);
    backgroundImageEnabled.set(enabled, false);
    if (backgroundImageValue.hasTemplateArguments() && backgroundImageValue.isResolved()
        && backgroundImageEnabled.isResolved() && backgroundImageEnabled.getText() != "false")
        if (backgroundPainter.setImage(backgroundImageValue.getText(), skinSource))
            requestRepaint();
}

bool StylableImageButtonComponent::setTemplateArguments(const juce::StringPairArray& arguments)
{
    bool changed = textPainter.setTemplateArguments(arguments);
    const auto imageBefore = backgroundImageValue.getText();
    const auto enabledBefore = backgroundImageEnabled.getText();
    const bool imageTemplated = backgroundImageValue.setTemplateArguments(arguments);
    const bool enabledTemplated = backgroundImageEnabled.setTemplateArguments(arguments);
    changed =
        changed || imageBefore != backgroundImageValue.getText() || enabledBefore != backgroundImageEnabled.getText();
    if (imageTemplated || enabledTemplated)
    {
        // Re-set from the source texts so that the painter follows the new arguments.
        const auto image = backgroundImageValue;
        const auto enabledText = backgroundImageEnabled;
        if (backgroundImageValue.isResolved() && backgroundImageEnabled.isResolved()
            && backgroundImageEnabled.getText() != "false")
            if (backgroundPainter.setImage(image.getText(), skinSource))
                requestRepaint();
        juce::ignoreUnused(enabledText);
    }
    if (stringControlValueText.hasTemplateArguments())
    {
        const auto before = stringControlValueText.getText();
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
        if (controlValueText.isResolved())
        {
            resolveControlValueText();
            if (controlValue != nullptr)
                setControlValue({}, controlValue->isNormal() ? control::ControlValue::normal(lastNormalValue)
                                                             : control::ControlValue::integer(lastIntegerValue));
        }
    }
    return changed;
}

bool StylableImageButtonComponent::usesTemplateArguments() const
{
    return textPainter.hasTemplateArguments() || backgroundImageValue.hasTemplateArguments()
           || backgroundImageEnabled.hasTemplateArguments() || controlValueText.hasTemplateArguments()
           || stringControlValueText.hasTemplateArguments();
}

void StylableImageButtonComponent::getTemplateArgumentNames(juce::StringArray& names) const
{
    names.addArray(textPainter.getTemplateArgumentNames());
    names.addArray(backgroundImageValue.getTemplateArgumentNames());
    names.addArray(backgroundImageEnabled.getTemplateArgumentNames());
    names.addArray(controlValueText.getTemplateArgumentNames());
    names.addArray(stringControlValueText.getTemplateArgumentNames());
}

void StylableImageButtonComponent::setToggleQuietly(bool on)
{
    if (getToggleState() != on)
        setToggleState(on, juce::dontSendNotification);
}

void StylableImageButtonComponent::setControlValue(const control::ControlAddress& address,
                                                   const control::ControlValue& value)
{
    juce::ignoreUnused(address);
    if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        postMessage(new ValueMessage(valueMessage, value));
        return;
    }
    const int entries = getNumEntries();
    if (value.isLogic())
    {
        setToggleQuietly(value.getLogic());
        if (entries > 0 && getDataSource() == nullptr)
            selectEntry(value.getLogic() ? 2 : 1, false);
    }
    else if (value.isInteger() && entries > 1)
        selectEntry(controlOffset + value.getInteger(), false);
    else if (value.isInteger() && controlValue != nullptr)
    {
        lastIntegerValue = value.getInteger();
        setToggleQuietly(lastIntegerValue == controlValue->getInteger());
    }
    else if (value.isNormal() && controlValue != nullptr)
    {
        lastNormalValue = value.getNormal();
        setToggleQuietly(lastNormalValue == controlValue->getNormal());
    }
    else if (value.isReal())
    {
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
        selectEntryByText(value.isString() ? value.getString() : juce::String(value.getInteger()));
        if (auto* holder = findParentComponentOfClass<LayoutComponent>())
            holder->setText(getText());
    }
    if (controlValue != nullptr && !value.isLogic())
        setToggleQuietly(*controlValue == value);
    applyOnOffText();
}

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
    return control::ControlValue::integer(getFirstSelectedIndex() - 1 + selectionOffset);
}

void StylableImageButtonComponent::invokeMethod(const juce::String& method, const juce::String& argument)
{
    if (method == "setSelectedId")
        selectEntry(argument.getIntValue(), true);
    else if (method == "setSelectedIdWithoutChangeMessage")
        selectEntry(argument.getIntValue(), false);
    else if (method == "click")
        triggerClick();
    else if (method == "showPopover")
        showPopover();
}

void StylableImageButtonComponent::selectEntry(int number, bool notify)
{
    // No entries are kept yet, so there is nothing to select.
    juce::ignoreUnused(number, notify);
}

void StylableImageButtonComponent::selectEntryByText(const juce::String& text) { setText(text); }

void StylableImageButtonComponent::dataSourceChanged(DataSourceBase*) {}

void StylableImageButtonComponent::selectionChanged(DataSourceBase*) {}

void StylableImageButtonComponent::enablementChanged(DataSourceBase*) {}

void StylableImageButtonComponent::flashDownState()
{
    // The down look for 100 ms, without a click; a press made meanwhile keeps the button down.
    if (!isEnabled())
        return;
    setState(juce::Button::buttonDown);
    juce::Timer::callAfterDelay(100, [self = juce::Component::SafePointer<StylableImageButtonComponent>(this)] {
        if (self != nullptr && !self->isMouseButtonDown())
            self->setState(self->isMouseOver(true) ? juce::Button::buttonOver : juce::Button::buttonNormal);
    });
}

void StylableImageButtonComponent::applyOnOffText()
{
    if (onText.isNotEmpty() && getToggleState())
        setText(onText);
    else if (offText.isNotEmpty() && !getToggleState())
        setText(offText);
}

void StylableImageButtonComponent::buttonStateChanged(juce::Button*)
{
    if (isDown() && editable)
    {
        const int textEntries = 0; // top-level entries with a text: none kept yet
        if (selectable && hideComboIfUnnecessary && textEntries == 2)
        {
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
    applyOnOffText();
}

void StylableImageButtonComponent::buttonStateChanged()
{
    notifyListeners([this](Listener& listener) { listener.buttonStateChanged(this); });
}

void StylableImageButtonComponent::handleAsyncUpdate()
{
    notifyListeners([this](Listener& listener) { listener.buttonValueChanged(this); });
}

void StylableImageButtonComponent::handleMessage(const juce::Message& message)
{
    const auto* posted = dynamic_cast<const ValueMessage*>(&message);
    if (posted == nullptr)
        return;
    switch (posted->kind)
    {
        case valueMessage: setControlValue({}, posted->value); break;
        case repaintMessage: requestRepaint(); break;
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
    const bool bordered = borderPainter.hasBorder();
    if (bordered)
        g.reduceClipRegion(borderPainter.createOutlinePath(true));
    const bool enabled = isEnabled();
    if (!enabled)
        isMouseOver = isButtonDown = false;
    const bool active = isButtonDown || getToggleState();
    for (BackgroundPainter* painter : { &backgroundPainter, static_cast<BackgroundPainter*>(&buttonPainter) })
    {
        if (painter->isActive() != active)
            painter->setActive(active);
        painter->setEnabled(enabled);
        painter->setMouseOver(isMouseOver);
        painter->paint(g);
    }
    if (textPainter.getText().isNotEmpty() && displayCurrentValue)
    {
        textPainter.setDisabled(!enabled || noSelection);
        textPainter.setMouseOverAndActive(isMouseOver, active);
        textPainter.paint(g, displayText, displayIcons);
    }
    if (bordered)
    {
        if (borderPainter.isActive() != active)
            borderPainter.setActive(active);
        borderPainter.setEnabled(enabled);
        borderPainter.setMouseOver(isMouseOver);
        borderPainter.paint(g);
    }
}

bool StylableImageButtonComponent::hitTest(int, int) { return editable; }

void StylableImageButtonComponent::resized()
{
    const int width = getWidth(), height = getHeight();
    textPainter.setSize(width, height);
    borderPainter.setSize(width, height);
    backgroundPainter.setSize(width, height);
    buttonPainter.setSize(width, height);
}

void StylableImageButtonComponent::enablementChanged() { requestRepaint(); }

void StylableImageButtonComponent::reportLeftButton(juce::Component* button, bool down)
{
    if (button == nullptr)
        return;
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

void StylableImageButtonComponent::press(const juce::MouseEvent& event)
{
    isPressed = true;
    juce::Button::mouseDown(event);
    reportLeftButton(this, true);
}

juce::Component* StylableImageButtonComponent::findGroupSearchRoot() const
{
    auto* root = getParentComponent();
    for (int level = 1; root != nullptr && level < maxDeepSearch && root->getParentComponent() != nullptr; ++level)
        root = root->getParentComponent();
    return root;
}

void StylableImageButtonComponent::mouseDown(const juce::MouseEvent& event)
{
    isPressed = true;
    juce::Button::mouseDown(event);
}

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
            glideTarget = nullptr;
            const juce::Component::SafePointer<juce::Component> kept(target);
            target->mouseUp(event.getEventRelativeTo(target));
            if (dragCanBroadcastMouseUpEvent && kept != nullptr)
                reportLeftButton(kept.getComponent(), false);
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
    auto* found = root->getComponentAt(event.getEventRelativeTo(root).getPosition());
    if (found == this)
    {
        pressHere();
        return;
    }
    auto* member = dynamic_cast<StylableImageButtonComponent*>(found);
    if (member != nullptr && member->mouseGroup == mouseGroup)
    {
        if (!dragCanBroadcastMouseUpEvent)
            juce::Button::mouseUp(event);
        else if (isPressed)
            reportLeftButton(this, false);
        isPressed = false;
        if (glideTarget == member)
        {
            member->mouseDrag(event.getEventRelativeTo(member));
            return;
        }
        if (auto* old = glideTarget.getComponent())
        {
            glideTarget = nullptr;
            const juce::Component::SafePointer<juce::Component> kept(old);
            old->mouseUp(event.getEventRelativeTo(old));
            if (dragCanBroadcastMouseUpEvent && kept != nullptr)
                reportLeftButton(kept.getComponent(), false);
        }
        glideTarget = member;
        const juce::Component::SafePointer<juce::Component> kept(member);
        member->mouseDown(event.getEventRelativeTo(member));
        if (kept != nullptr)
            reportLeftButton(member, true);
        return;
    }
    const bool wasPressed = isPressed;
    isPressed = false;
    juce::Button::mouseUp(event);
    if (dragCanBroadcastMouseUpEvent && wasPressed)
        reportLeftButton(this, false);
}

void StylableImageButtonComponent::mouseUp(const juce::MouseEvent& event)
{
    auto* target = glideTarget.getComponent();
    if (target == nullptr)
    {
        isPressed = false;
        juce::Button::mouseUp(event);
        return;
    }
    glideTarget = nullptr;
    const juce::Component::SafePointer<juce::Component> kept(target);
    target->mouseUp(event.getEventRelativeTo(target));
    if (kept != nullptr)
        reportLeftButton(kept.getComponent(), false);
    isPressed = false;
    juce::Button::mouseUp(event);
    reportLeftButton(this, false);
}
} // namespace ormolay
