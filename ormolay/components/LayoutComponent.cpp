#include "ormolay/components/LayoutComponent.h"

#include "control/DataSourceRegistry.h"
#include "control/VirtualDataSource.h"

namespace ormolay
{
LayoutComponent::LayoutComponent(juce::Component* widget, const LayoutComponentStyle* initialStyle, SkinSource* source,
                                 bool ownsChildren)
    : skinSource(source), ownsAllChildren(ownsChildren)
{
    if (initialStyle == nullptr)
        return;
    if (initialStyle->isOnDesktop.getValue() > 0)
        setOpaque(true);
    style = *initialStyle;
    setStylableComponent(widget);
    setInterceptsMouseClicks(false, true);
    if (stylableComponent != nullptr)
        stylableComponent->setInterceptsMouseClicks(false, true);
}

LayoutComponent::~LayoutComponent()
{
    if (auto* registry = getRegistry())
        registry->unregisterComponent(*this, true);
    if (stylableComponent != nullptr)
    {
        stylableComponent->removeComponentListener(this);
        stylableComponent->removeMouseListener(this);
    }
    removeEffects();
    releaseDataSource();
    if (ownsAllChildren)
        deleteAllChildren();
    else
        for (int index = getNumChildComponents(); --index >= 0;)
        {
            auto* child = getChildComponent(index);
            child->removeMouseListener(this);
            removeChildComponent(child);
            if (auto* layout = dynamic_cast<LayoutComponent*>(child))
                delete layout;
        }
    stylableComponent = nullptr;
}

void LayoutComponent::setStylableComponent(juce::Component* widget)
{
    stylableComponent = widget;
    if (widget == nullptr)
        return;
    widget->addComponentListener(this);
    addAndMakeVisible(widget, 0);
    widget->setBounds(getLocalBounds());
    widget->addMouseListener(this, false);
    updateEffect();
    applyCursor();
    if (style.forceOpaque.isSet())
    {
        widget->setOpaque(style.forceOpaque.getValue());
        setOpaque(style.forceOpaque.getValue());
    }
}

ComponentAdditionalBehaviour* LayoutComponent::getBehaviour() const
{
    return dynamic_cast<ComponentAdditionalBehaviour*>(stylableComponent);
}

void LayoutComponent::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void LayoutComponent::removeListener(Listener* listener) { listeners.removeFirstMatchingValue(listener); }

void LayoutComponent::notify(void (Listener::*callback)(LayoutComponent*))
{
    // From the last listener to the first; the list may shrink and the component may go.
    const juce::Component::BailOutChecker checker(this);
    for (int index = listeners.size(); --index >= 0;)
    {
        if (index >= listeners.size())
            index = listeners.size() - 1;
        if (index < 0)
            break;
        (listeners.getUnchecked(index)->*callback)(this);
        if (checker.shouldBailOut())
            return;
    }
}

juce::String LayoutComponent::getId() const
{
    return stylableComponent != nullptr ? stylableComponent->getName() : getComponentID();
}

void LayoutComponent::setName(const juce::String& id)
{
    templatedId = id;
    setComponentID(id);
    juce::Component::setName("[" + id + "]");
    if (stylableComponent != nullptr)
        stylableComponent->setName(id);
}

juce::String LayoutComponent::getText() const
{
    if (auto* behaviour = getBehaviour())
        return behaviour->getText();
    return text;
}

void LayoutComponent::setText(const juce::String& newText)
{
    text = newText;
    if (auto* behaviour = getBehaviour())
        if (behaviour->getText() != text)
            behaviour->setText(text);
    notify(&Listener::textChanged);
}

void LayoutComponent::sendTextChanged() { notify(&Listener::textChanged); }

void LayoutComponent::setTooltip(const juce::String& newTooltip)
{
    tooltip = newTooltip;
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(stylableComponent))
        client->setTooltip(tooltip);
}

void LayoutComponent::setHandlesMouseEvents(bool handles)
{
    setInterceptsMouseClicks(handles, true);
    if (stylableComponent != nullptr)
        stylableComponent->setInterceptsMouseClicks(handles, true);
}

void LayoutComponent::bindDataSource()
{
    if (dataSourceUri.isEmpty())
        return;
    auto* behaviour = getBehaviour();
    auto& registry = DataSourceRegistry::getInstance();
    if (dataSourceUri.containsChar(','))
    {
        virtualDataSource = std::make_unique<VirtualDataSource>(dataSourceUri);
        // Pieces are not trimmed: a blank after the comma belongs to the next name.
        for (const auto& piece : juce::StringArray::fromTokens(dataSourceUri, ",", ""))
            virtualDataSource->addDataSource(registry.getDataSource(piece), false);
        if (behaviour != nullptr)
            virtualDataSource->addListener(behaviour, true);
    }
    else if (behaviour != nullptr)
        registry.getDataSource(dataSourceUri)->addListener(behaviour, true);
}

void LayoutComponent::releaseDataSource()
{
    auto* behaviour = getBehaviour();
    if (virtualDataSource != nullptr)
    {
        if (behaviour != nullptr)
            virtualDataSource->removeListener(behaviour);
        virtualDataSource->removeAllDataSources();
        virtualDataSource.reset();
    }
    else if (behaviour != nullptr && behaviour->getDataSource() != nullptr)
        behaviour->getDataSource()->removeListener(behaviour);
}

void LayoutComponent::setComponentValue(const control::ControlAddress& address, const control::ControlValue& value)
{
    if (auto* behaviour = getBehaviour())
        behaviour->setControlValue(address, value);
}

control::ControlValue LayoutComponent::getComponentValue(const control::ControlAddress& address) const
{
    if (auto* behaviour = getBehaviour())
        return behaviour->getControlValue(address);
    return {};
}

bool LayoutComponent::setTemplateArgument(const juce::String& name, const juce::String& value)
{
    juce::StringPairArray arguments(true);
    arguments.set(name, value);
    return setTemplateArguments(arguments);
}

bool LayoutComponent::setTemplateArguments(const juce::StringPairArray& arguments)
{
    if (hasTemplateArguments && arguments == templateArguments)
        return false;
    hasTemplateArguments = true;
    templateArguments = arguments;
    if (templatedId.hasTemplateArguments())
    {
        templatedId.setTemplateArguments(arguments);
        auto* registry = getRegistry();
        if (registry != nullptr)
            registry->unregisterComponent(*this, true);
        const auto substituted = templatedId.toString();
        const auto source = templatedId;
        setName(substituted);
        templatedId = source; // keeps its placeholders for the next arguments
        if (registry != nullptr)
            registry->registerComponent(*this, false);
    }
    bool changed = style.classes.setTemplateArguments(arguments);
    for (auto* child : getChildren())
    {
        if (auto* layout = dynamic_cast<LayoutComponent*>(child))
            changed = layout->setTemplateArguments(arguments) || changed;
        else if (auto* behaviour = dynamic_cast<ComponentAdditionalBehaviour*>(child))
            changed = behaviour->setTemplateArguments(arguments) || changed;
    }
    if (!changed)
        return false;
    notify(&Listener::styleChanged);
    return true;
}

void LayoutComponent::getTemplateArgumentNames(juce::StringArray& names) const
{
    names.addArray(style.classes.getTemplateArgumentNames());
    for (auto* child : getChildren())
    {
        if (auto* layout = dynamic_cast<LayoutComponent*>(child))
            layout->getTemplateArgumentNames(names);
        else if (auto* behaviour = dynamic_cast<ComponentAdditionalBehaviour*>(child))
            behaviour->getTemplateArgumentNames(names);
    }
}

void LayoutComponent::setSwitchIds(const juce::String& newSwitchId, const juce::String& caseId)
{
    switchId = newSwitchId;
    switchCaseId = caseId;
}

juce::Component* LayoutComponent::getRegistryStylable() const
{
    return getBehaviour() != nullptr ? stylableComponent : nullptr;
}

juce::String LayoutComponent::getRegistryTypeName() const
{
    auto* behaviour = getBehaviour();
    return behaviour != nullptr ? behaviour->getTypeName() : juce::String();
}

juce::Array<RegisteredComponent*> LayoutComponent::getLayoutChildren() const
{
    juce::Array<RegisteredComponent*> children;
    for (auto* child : getChildren())
        if (auto* layout = dynamic_cast<LayoutComponent*>(child))
            children.add(layout);
    return children;
}

void LayoutComponent::mouseEnter(const juce::MouseEvent&) { notify(&Listener::mouseEntered); }

void LayoutComponent::mouseExit(const juce::MouseEvent&) { notify(&Listener::mouseExited); }

void LayoutComponent::mouseDoubleClick(const juce::MouseEvent&) { notify(&Listener::mouseDoubleClicked); }

void LayoutComponent::mouseDrag(const juce::MouseEvent&) { notify(&Listener::mouseDragged); }

void LayoutComponent::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        notify(&Listener::rightButtonDown);
    else if (event.mods.isLeftButtonDown())
        notify(&Listener::leftButtonDown);
    else if (event.mods.isMiddleButtonDown())
        notify(&Listener::middleButtonDown);
}

void LayoutComponent::mouseUp(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        notify(&Listener::rightButtonUp);
    else if (event.mods.isLeftButtonDown())
        notify(&Listener::leftButtonUp);
    else if (event.mods.isMiddleButtonDown())
        notify(&Listener::middleButtonUp);
}

void LayoutComponent::componentBeingDeleted(juce::Component& component)
{
    if (&component == stylableComponent)
        stylableComponent = nullptr;
}

void LayoutComponent::applyStyle(SkinSource* source)
{
    if (auto* behaviour = getBehaviour())
        behaviour->applyStyle(style, source, true);
    if (style.forceOpaque.isSet())
    {
        if (stylableComponent != nullptr)
            stylableComponent->setOpaque(style.forceOpaque.getValue());
        setOpaque(style.forceOpaque.getValue());
    }
    else
        setOpaque(stylableComponent != nullptr && stylableComponent->isOpaque());
    notify(&Listener::styleChanged);
}

void LayoutComponent::removeEffects()
{
    if (stylableComponent != nullptr)
        stylableComponent->setComponentEffect(nullptr);
    glowEffect.reset();
    shadowEffect.reset();
    desaturateEffect.reset();
}

void LayoutComponent::resetEffect()
{
    removeEffects();
    updateEffect();
}

void LayoutComponent::updateEffect()
{
    if (stylableComponent == nullptr)
        return;
    if (!style.effect.isSet())
    {
        removeEffects();
        return;
    }
    const auto name = style.effect.get(0).toLowerCase();
    // Effects go on the widget only, so child layout components are not affected.
    if (name == "opacity")
        stylableComponent->setAlpha(style.effect.get(1).getFloatValue());
    else if (name == "glow")
    {
        stylableComponent->setComponentEffect(nullptr);
        shadowEffect.reset();
        desaturateEffect.reset();
        if (glowEffect == nullptr)
            glowEffect = std::make_unique<juce::GlowEffect>();
        glowEffect->setGlowProperties(style.effect.get(1).getFloatValue(),
                                      juce::Colour::fromString(style.effect.get(2)));
        stylableComponent->setComponentEffect(glowEffect.get());
    }
    else if (name == "shadow")
    {
        stylableComponent->setComponentEffect(nullptr);
        const auto radius = static_cast<int>(style.effect.get(1).getFloatValue());
        const auto alpha = style.effect.get(2).getFloatValue();
        const juce::Point<int> offset(style.effect.get(3).getIntValue(), style.effect.get(4).getIntValue());
        glowEffect.reset();
        desaturateEffect.reset();
        if (shadowEffect == nullptr)
            shadowEffect = std::make_unique<juce::DropShadowEffect>();
        shadowEffect->setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(alpha), radius, offset));
        stylableComponent->setComponentEffect(shadowEffect.get());
    }
    else if (name == "desaturate")
    {
        stylableComponent->setComponentEffect(nullptr);
        shadowEffect.reset();
        glowEffect.reset();
        if (desaturateEffect == nullptr)
            desaturateEffect = std::make_unique<DesaturateEffect>();
        stylableComponent->setComponentEffect(desaturateEffect.get());
    }
}

void LayoutComponent::enablementChanged()
{
    if (stylableComponent != nullptr)
        stylableComponent->setEnabled(isEnabled());
}

void LayoutComponent::applyCursor()
{
    if (!style.cursor.isSet())
    {
        cursor = juce::MouseCursor();
        return;
    }
    cursor = style.cursor.getMouseCursor(skinSource);
    if (stylableComponent != nullptr)
        stylableComponent->setMouseCursor(cursor);
}

void LayoutComponent::setCursor(const juce::String& cursorText)
{
    style.cursor = cursorText;
    applyCursor();
    for (auto* child : getChildren())
        if (auto* layout = dynamic_cast<LayoutComponent*>(child))
            if (layout->style.cursor.isSet() && layout->style.cursor.isFromParent())
                layout->setCursor(style.cursor.toString());
}

void LayoutComponent::resized()
{
    if (stylableComponent != nullptr)
        stylableComponent->setBounds(getLocalBounds());
}

void LayoutComponent::childrenChanged()
{
    // A child whose cursor comes from the parent takes this one's as soon as it is added.
    if (!style.cursor.isSet() || style.cursor.isFromParent())
        return;
    for (auto* child : getChildren())
        if (auto* layout = dynamic_cast<LayoutComponent*>(child))
            if (layout->style.cursor.isSet() && layout->style.cursor.isFromParent())
                layout->setCursor(style.cursor.toString());
}
} // namespace ormolay
