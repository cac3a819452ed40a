/*
 * Wraps one widget of a skin in a layout node that holds its style, effects, cursor, handler names
 * and layout children, and passes texts, values and colours to the widget through its
 * ComponentAdditionalBehaviour. Off the message thread a property setter only posts a copy of its
 * value; handleMessage then calls the setter again on the message thread, where it stores the
 * value and has the host lay out or tells the widget and listeners. childrenChanged may move added
 * children into a scrolled proxy or a native window, so code that walks them goes through
 * getLayoutChildComponent, which joins these places.
 */
#include "ormolay/components/LayoutComponent.h"

#include "ormolay/components/CoveredFill.h"

#include "control/DataSourceRegistry.h"
#include "control/VirtualDataSource.h"

#include <algorithm>
#include <any>

namespace ormolay
{
namespace
{
// Shared by the layout components and not owned here: whoever calls setHost keeps it alive, or
// sets null before it goes. The uses below check it for null first.
LayoutComponentHost* layoutComponentHost = nullptr; // message thread only

/** What a property message asks for; the number travels as the message's first integer. */
enum LayoutMessageKind
{
    grabFocusKind = 0,
    desktopKind = 1,
    textKind = 2,
    // The numbers run on from textKind: this is 3, desktopFlagsKind 4, marginTopKind 5. A new kind
    // needs a case in handleMessage, or its message is dropped there without effect.
    backgroundImageKind,
    desktopFlagsKind,
    marginTopKind,
    marginBottomKind,
    marginLeftKind,
    marginRightKind,
    paddingTopKind,
    paddingBottomKind,
    paddingLeftKind,
    paddingRightKind,
    widthKind,
    maxWidthKind,
    minWidthKind,
    heightKind,
    maxHeightKind,
    minHeightKind,
    xKind,
    maxXKind,
    minXKind,
    yKind,
    maxYKind,
    minYKind,
    borderColorKind,
    borderColorOverKind,
    backgroundColorKind,
    backgroundColorActiveKind,
    backgroundOverlayColorKind,
    backgroundOverlayColorActiveKind
};

/** A setter call made off the message thread: a copy of its value, freed with the message whether
    it is delivered or withdrawn with its destroyed component. */
class LayoutPropertyMessage : public plinth::MessageListener::Message
{
public:
    // The type held by the any must be exactly the one handleMessage casts to for this kind, since
    // std::any_cast throws std::bad_any_cast on a mismatch. A reference passed in is stored as a
    // copy, so the caller's value may go before the message arrives.
    LayoutPropertyMessage(int kind, bool animate, std::any value) : payload(std::move(value))
    {
        intArg1 = kind;
        intArg2 = animate ? 1 : 0;
    }
    std::any payload;
};

// Also false while there is no MessageManager, and asking does not create one; a setter called
// then takes the posting path.
bool layoutIsMessageThread() { return juce::MessageManager::existsAndIsCurrentThread(); }
} // namespace

void LayoutComponent::setHost(LayoutComponentHost* host) noexcept { layoutComponentHost = host; }

LayoutComponentHost* LayoutComponent::getHost() noexcept { return layoutComponentHost; }

namespace
{
/** The property that marks a component as a layout component: a look-up among the component's
    own few properties (none for most widgets), where a dynamic_cast walks every base. */
const juce::Identifier& layoutComponentMark()
{
    // Built on first use and kept. Identifiers compare by the pointer of their pooled text, so the
    // look-up compares no characters.
    static const juce::Identifier mark("ormolayLayoutComponent");
    return mark;
}
} // namespace

LayoutComponent* LayoutComponent::asLayoutComponent(juce::Component* component) noexcept
{
    // The static_cast rests on the mark alone: the constructor sets it on each layout component,
    // proxies included. It must not be set on a component of another class, and removing it from a
    // layout component makes this answer null.
    return component != nullptr && component->getProperties().contains(layoutComponentMark())
               ? static_cast<LayoutComponent*>(component)
               : nullptr;
}

const LayoutComponent* LayoutComponent::asLayoutComponent(const juce::Component* component) noexcept
{
    return component != nullptr && component->getProperties().contains(layoutComponentMark())
               ? static_cast<const LayoutComponent*>(component)
               : nullptr;
}

LayoutComponent::LayoutComponent(juce::Component* widget, const LayoutComponentStyle* initialStyle, SkinSource* source,
                                 bool ownsChildren)
    : skinSource(source), ownsAllChildren(ownsChildren)
{
    // Set before the early return below, so that a component made without a style is recognised by
    // asLayoutComponent too.
    getProperties().set(layoutComponentMark(), true);
    // Without a style, as for the scrolled proxy, the component stays bare: a widget passed in is
    // not attached, no viewport is made and the mouse click settings keep JUCE's defaults.
    if (initialStyle == nullptr)
        return;
    // Only a starting value: with a widget and a set forceOpaque, setStylableComponent overrides
    // it, and applyStyle decides it anew.
    if (initialStyle->isOnDesktop.getValue() > 0)
        setOpaque(true);
    style = *initialStyle;
    setStylableComponent(widget);
    // Neither this component nor the widget takes clicks itself, while children still do;
    // setHandlesMouseEvents turns the first part on.
    setInterceptsMouseClicks(false, true);
    if (stylableComponent != nullptr)
        stylableComponent->setInterceptsMouseClicks(false, true);
    // Comes after the widget is attached, so that the viewport lies above the widget among the
    // children.
    if (style.overflow.isSet() && style.overflow.getValue())
        createViewport();
}

void LayoutComponent::createViewport()
{
    viewport = std::make_unique<juce::Viewport>();
    // The first two hide the vertical and horizontal bars; the last two also refuse scrolling by
    // the wheel in a direction whose bar is hidden.
    viewport->setScrollBarsShown(false, false, false, false);
    if (style.overflowVisible.isSet())
        overflowVisible = style.overflowVisible.getValue();
    // The first argument is "vertical bar on the right", so false puts it on the left; the
    // horizontal bar stays at the bottom.
    if (style.overflowAlign.isSet() && style.overflowAlign.toString().containsIgnoreCase("left"))
        viewport->setScrollBarPosition(false, true);
    // A plain pointer beside the owning one: setViewedComponent below is told to delete the proxy
    // with the viewport, so this pointer is dead once the viewport is gone and must be cleared
    // with it.
    proxy = new LayoutComponentProxy();
    proxy->style = style;
    proxy->setName("proxy");
    viewport->setViewedComponent(proxy, true);
    viewport->setFocusContainerType(juce::Component::FocusContainerType::focusContainer);
    viewport->setBounds(getLocalBounds());
    // Adding the viewport calls childrenChanged, which needs viewport and proxy set by then: it
    // leaves the widget and the viewport here and moves other children into the proxy.
    addAndMakeVisible(viewport.get());
}

// The order counts: listeners, effects and the data source are taken off while the widget is still
// known, then the children moved into the native proxy go, then the own children, and last the
// viewport with what it scrolls.
LayoutComponent::~LayoutComponent()
{
    stopTimer();
    dropWindow.reset();
    // Done while the id, the widget and the children are still in place.
    if (auto* registry = getRegistry())
        registry->unregisterComponent(*this, true);
    if (stylableComponent != nullptr)
    {
        // From here on the widget's deletion no longer reaches componentBeingDeleted, so
        // stylableComponent may dangle until it is cleared at the end; below it is only compared,
        // not used.
        stylableComponent->removeComponentListener(this);
        stylableComponent->removeMouseListener(this);
    }
    removeEffects();
    // Finds the listener to remove through getBehaviour, so it has to run before the widget is
    // deleted or forgotten.
    releaseDataSource();
    dropHighlightPainter.reset();
    dropHighlightBorder.reset();
    dragHighlightPainter.reset();
    if (nativeProxy != nullptr)
    {
        // The children moved into it are this component's layout children.
        for (int index = nativeProxy->getNumChildComponents(); --index >= 0;)
        {
            auto* child = nativeProxy->getChildComponent(index);
            child->removeMouseListener(this);
            nativeProxy->removeChildComponent(child);
            // Unless this component owns all children, a child that is not a layout component is
            // only detached, not deleted. The loop runs backwards because each removal shrinks the
            // list.
            if (ownsAllChildren || dynamic_cast<LayoutComponent*>(child) != nullptr)
                delete child;
        }
        nativeProxy.reset();
    }
    // The unique_ptr owns the viewport; left among the children it would be deleted by
    // deleteAllChildren and then again by the reset below.
    if (viewport != nullptr)
        removeChildComponent(viewport.get());
    // This deletes the widget along with the rest. In the other branch a plain widget is only
    // detached and outlives this component, while layout children are deleted.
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
    viewport.reset(); // and with it the proxy and the scrolled children
    proxy = nullptr;
    // Must come before stylableComponent is cleared: if the cursor target is the widget, which may
    // be deleted by now, the comparison with that pointer keeps a listener from being removed
    // through a dead one. Another target that was deleted has already been cleared by
    // componentBeingDeleted.
    watchCursorTarget(nullptr);
    stylableComponent = nullptr;
}

void LayoutComponent::setStylableComponent(juce::Component* widget)
{
    // A null widget only clears the pointer; taking the listeners off an attached widget is the
    // work of detachStylableComponent.
    stylableComponent = widget;
    if (widget == nullptr)
        return;
    // Lets componentBeingDeleted clear the pointer should the widget be deleted elsewhere.
    widget->addComponentListener(this);
    // Index 0 is the back of the stack, so layout children added later paint over the widget. It
    // also makes the widget layout child 0, which takeAlphaFromSecondChild counts on.
    addAndMakeVisible(widget, 0);
    widget->setBounds(getLocalBounds());
    // The mouse callbacks below then hear the widget's events as well; false leaves out those of
    // components nested in the widget.
    widget->addMouseListener(this, false);
    updateEffect();
    applyCursor();
    if (style.forceOpaque.isSet())
    {
        widget->setOpaque(style.forceOpaque.getValue());
        setOpaque(style.forceOpaque.getValue());
    }
    // Only made here, not yet shown: childrenChanged activates it when the first child has to move
    // into it.
    if (auto* behaviour = getBehaviour();
        behaviour != nullptr && nativeProxy == nullptr && behaviour->needsNativeProxy())
        nativeProxy = std::make_unique<NativeProxyComponent>(*this);
}

// Lets go of the widget without removing it from the child list or deleting it.
void LayoutComponent::detachStylableComponent()
{
    if (stylableComponent == nullptr)
        return;
    stylableComponent->removeMouseListener(this);
    // One listener registration serves both roles. If the widget is also the cursor target it
    // stays registered, so that its deletion still clears cursorTarget; watchCursorTarget removes
    // it once the target changes.
    if (stylableComponent != cursorTarget)
        stylableComponent->removeComponentListener(this);
    stylableComponent = nullptr;
}

int LayoutComponent::getNumLayoutChildComponents() const
{
    // The own children include the widget and the viewport, so this is not the number of layout
    // components; callers cast each child to tell them apart.
    int count = getNumChildComponents();
    if (proxy != nullptr)
        count += proxy->getNumLayoutChildComponents();
    if (nativeProxy != nullptr)
        count += nativeProxy->getNumChildComponents();
    return count;
}

// Indices run through the own children, then the scrolled ones, then those in the native proxy.
// With a widget and a viewport here and three children in the proxy, 0 and 1 are own, 2 to 4 are
// the proxy's 0 to 2, and 5 gives null if there is no native proxy.
juce::Component* LayoutComponent::getLayoutChildComponent(int index) const
{
    if (index < 0)
        return nullptr;
    const int own = getNumChildComponents();
    if (index < own)
        return getChildComponent(index);
    index -= own;
    if (proxy != nullptr)
    {
        const int inProxy = proxy->getNumLayoutChildComponents();
        if (index < inProxy)
            return proxy->getLayoutChildComponent(index);
        index -= inProxy;
    }
    // JUCE answers null for an index past the end, so an index that is too large gives null on
    // this path too.
    return nativeProxy != nullptr ? nativeProxy->getChildComponent(index) : nullptr;
}

ComponentAdditionalBehaviour* LayoutComponent::getBehaviour() const
{
    // Null when there is no widget or when it does not implement the interface; callers have to
    // check.
    return dynamic_cast<ComponentAdditionalBehaviour*>(stylableComponent);
}

void LayoutComponent::addListener(Listener* listener)
{
    // Null is ignored and a listener added twice is called once.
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
        // A callback may have removed several listeners. With three of them, if the call at index
        // 2 removes two, the loop arrives with index 1 and size 1, so the index becomes 0 and the
        // one left is still called. An emptied list gives -1 and ends the loop.
        if (index >= listeners.size())
            index = listeners.size() - 1;
        if (index < 0)
            break;
        (listeners.getUnchecked(index)->*callback)(this);
        // The callback may have deleted this component, and with it the list, so no member is
        // touched after this says so.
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
    // Replaces any text with placeholders by the plain id, which is why setTemplateArguments saves
    // templatedId around its call of this method.
    templatedId = id;
    setComponentID(id);
    // The brackets keep this component's name apart from the widget's, which is the bare id that
    // getId reads back.
    juce::Component::setName("[" + id + "]");
    if (stylableComponent != nullptr)
        stylableComponent->setName(id);
}

juce::String LayoutComponent::getText() const
{
    // The widget's text comes before the stored one, which may be older: sendTextChanged announces
    // a change without storing anything here.
    if (auto* behaviour = getBehaviour())
        return behaviour->getText();
    return text;
}

void LayoutComponent::setText(const juce::String& newText)
{
    if (!layoutIsMessageThread())
    {
        // The text travels in the message: the component's fields are the message thread's.
        postMessage(new LayoutPropertyMessage(textKind, false, newText));
        return;
    }
    text = newText;
    applyText();
}

void LayoutComponent::applyText()
{
    if (auto* behaviour = getBehaviour())
        if (behaviour->getText() != text)
            behaviour->setText(text);
    notify(&Listener::textChanged);
}

void LayoutComponent::sendTextChanged() { notify(&Listener::textChanged); }

void LayoutComponent::setTooltip(const juce::String& newTooltip)
{
    // Kept even when the widget cannot show tooltips or there is none yet; refreshTooltip hands it
    // on again later.
    tooltip = newTooltip;
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(stylableComponent))
        client->setTooltip(tooltip);
}

void LayoutComponent::refreshTooltip() { setTooltip(tooltip); }

void LayoutComponent::setHandlesMouseEvents(bool handles)
{
    // Set on both, since either may lie under the mouse; the second argument keeps the children
    // clickable whatever is chosen.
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
        // A list of names is joined in a source of this component's own, made even when no
        // behaviour listens. A single name below uses the registry's source directly and is bound
        // only for a behaviour.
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

// The listener comes off before the joined source lets go of its parts and is destroyed. Does
// nothing when nothing is bound.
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
    auto* behaviour = getBehaviour();
    // Without a behaviour the value goes nowhere, and the watcher is not told either.
    if (behaviour == nullptr)
        return;
    behaviour->setControlValue(address, value);
    // Called after the widget has taken the value, so a watcher that reads it back gets the new
    // one.
    if (valueWatcher != nullptr)
        valueWatcher->componentValueSet(*this, address, value);
    // A text-sized component changes its width with its text.
    if (value.isString() && style.width.isSet() && style.width.getUnit() == LayoutPosition::text)
        if (auto* parent = findParentLayoutComponent(); parent != nullptr && getHost() != nullptr)
            getHost()->updateLayout(*parent, true);
}

void LayoutComponent::setValueWatcherOfTree(ValueWatcher* watcher)
{
    // The watcher is not owned: pass null over the same tree before it goes. Children added later
    // do not get it by themselves.
    valueWatcher = watcher;
    for (auto* child : getLayoutChildren())
        if (auto* layout = dynamic_cast<LayoutComponent*>(child))
            layout->setValueWatcherOfTree(watcher);
}

control::ControlValue LayoutComponent::getComponentValue(const control::ControlAddress& address) const
{
    if (auto* behaviour = getBehaviour())
        return behaviour->getControlValue(address);
    return {};
}

bool LayoutComponent::setTemplateArgument(const juce::String& name, const juce::String& value)
{
    // The array holds this one pair and replaces the whole set, so arguments given earlier are not
    // kept.
    juce::StringPairArray arguments(true);
    arguments.set(name, value);
    return setTemplateArguments(arguments);
}

void LayoutComponent::letTemplatedClassesGiveVisibility()
{
    // Marks the components in the tree now; one added later keeps its own setting.
    templatedClassesGiveVisibility = true;
    for (int index = 0; index < getNumLayoutChildComponents(); ++index)
        if (auto* layout = dynamic_cast<LayoutComponent*>(getLayoutChildComponent(index)))
            layout->letTemplatedClassesGiveVisibility();
}

bool LayoutComponent::setTemplateArguments(const juce::StringPairArray& arguments)
{
    // Repeating the same arguments stops here, before the children are visited. The flag lets a
    // first call with an empty set through, which would otherwise equal the empty initial one.
    if (hasTemplateArguments && arguments == templateArguments)
        return false;
    hasTemplateArguments = true;
    templateArguments = arguments;
    if (templatedId.hasTemplateArguments())
    {
        templatedId.setTemplateArguments(arguments);
        auto* registry = getRegistry();
        // Taken out under the old id and put back under the new one, so the registry never holds
        // the component while its id changes.
        if (registry != nullptr)
            registry->unregisterComponent(*this, true);
        const auto substituted = templatedId.toString();
        const auto source = templatedId;
        setName(substituted);
        templatedId = source; // keeps its placeholders for the next arguments
        if (registry != nullptr)
            registry->registerComponent(*this, false);
    }
    const bool templatedClasses = style.classes.setTemplateArguments(arguments);
    bool changed = templatedClasses;
    auto& b = eventBindings;
    // The call stands left of the || so that it runs for each handler; the other way round, the
    // first change would leave the remaining handlers with their old arguments.
    for (auto* handler : { &b.onClick, &b.onLeftMouseUp, &b.onRightMouseUp, &b.dragDescription })
        changed = handler->setTemplateArguments(arguments) || changed;
    // The widget is itself one of these children, so it receives the arguments through the
    // behaviour branch, while layout children pass them down their own trees.
    for (int index = 0; index < getNumLayoutChildComponents(); ++index)
    {
        auto* child = getLayoutChildComponent(index);
        if (auto* layout = dynamic_cast<LayoutComponent*>(child))
            changed = layout->setTemplateArguments(arguments) || changed;
        else if (auto* behaviour = dynamic_cast<ComponentAdditionalBehaviour*>(child))
            changed = behaviour->setTemplateArguments(arguments) || changed;
    }
    // A new id alone does not count as a change: the component is registered again above, but
    // neither restyled nor reported to listeners.
    if (!changed)
        return false;
    // A restyle never changes the visibility scripts have set, unless the component lets the
    // classes that the arguments name decide it.
    const auto keptVisible = style.visible;
    if (auto* host = getHost())
        host->restyleComponent(*this);
    // The restyle's visibility stands only if the arguments changed this component's own classes
    // and letTemplatedClassesGiveVisibility was called; a change in a handler or a child is not
    // enough.
    if (!(templatedClasses && templatedClassesGiveVisibility))
        style.visible = keptVisible;
    notify(&Listener::styleChanged);
    return true;
}

void LayoutComponent::getTemplateArgumentNames(juce::StringArray& names) const
{
    // Appends to what the list already holds, and a name used in several places is appended
    // several times, so a caller wanting distinct names has to reduce it.
    names.addArray(style.classes.getTemplateArgumentNames());
    const auto& b = eventBindings;
    for (const auto* handler : { &b.onClick, &b.onLeftMouseUp, &b.onRightMouseUp, &b.dragDescription })
        names.addArray(handler->getTemplateArgumentNames());
    for (int index = 0; index < getNumLayoutChildComponents(); ++index)
    {
        auto* child = getLayoutChildComponent(index);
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
    // A widget without the behaviour interface is reported as none, so the registry sees only
    // widgets it can talk to through that interface.
    return getBehaviour() != nullptr ? stylableComponent : nullptr;
}

juce::String LayoutComponent::getRegistryTypeName() const
{
    auto* behaviour = getBehaviour();
    return behaviour != nullptr ? behaviour->getTypeName() : juce::String();
}

juce::Array<RegisteredComponent*> LayoutComponent::getLayoutChildren() const
{
    // A fresh list on each call. Children inside the scrolled or native proxy are listed, the
    // proxies themselves are not.
    juce::Array<RegisteredComponent*> children;
    for (int index = 0; index < getNumLayoutChildComponents(); ++index)
        if (auto* layout = dynamic_cast<LayoutComponent*>(getLayoutChildComponent(index)))
            children.add(layout);
    return children;
}

void LayoutComponent::mouseEnter(const juce::MouseEvent&) { notify(&Listener::mouseEntered); }

void LayoutComponent::mouseExit(const juce::MouseEvent&) { notify(&Listener::mouseExited); }

void LayoutComponent::mouseDoubleClick(const juce::MouseEvent&) { notify(&Listener::mouseDoubleClicked); }

void LayoutComponent::mouseDown(const juce::MouseEvent& event)
{
    // One notification per press: with several buttons down, right goes before left and left
    // before middle.
    if (event.mods.isRightButtonDown())
        notify(&Listener::rightButtonDown);
    else if (event.mods.isLeftButtonDown())
        notify(&Listener::leftButtonDown);
    else if (event.mods.isMiddleButtonDown())
        notify(&Listener::middleButtonDown);
}

void LayoutComponent::mouseUp(const juce::MouseEvent& event)
{
    // In a mouse-up event JUCE still reports the released button as down, so the same tests tell
    // which one it was.
    if (event.mods.isRightButtonDown())
        notify(&Listener::rightButtonUp);
    else if (event.mods.isLeftButtonDown())
        notify(&Listener::leftButtonUp);
    else if (event.mods.isMiddleButtonDown())
        notify(&Listener::middleButtonUp);
}

void LayoutComponent::modifierKeysChanged(const juce::ModifierKeys& modifiers)
{
    // The key handling takes modifier changes as presses of key code 43 without a character.
    if (auto* host = getHost())
        host->keyPressedIn(*this, juce::KeyPress(43, modifiers, 0));
}

void LayoutComponent::componentBeingDeleted(juce::Component& component)
{
    // The widget can be the cursor target as well, so both pointers are tested, not one or the
    // other.
    if (&component == cursorTarget)
        cursorTarget = nullptr;
    if (&component == stylableComponent)
        stylableComponent = nullptr;
}

namespace
{
/** The bindings' field an event attribute fills, a templated or a plain text; neither for the rest. */
std::pair<TemplatedString*, juce::String*> handlerField(ComponentEventBindings& b, const juce::String& attribute)
{
    if (attribute == "onClick")
        return { &b.onClick, nullptr };
    if (attribute == "onLeftMouseUp")
        return { &b.onLeftMouseUp, nullptr };
    if (attribute == "onRightMouseUp")
        return { &b.onRightMouseUp, nullptr };
    if (attribute == "dragDescription")
        return { &b.dragDescription, nullptr };
    if (attribute == "canDrag")
        return { nullptr, &b.canDrag };
    if (attribute == "isInterestedInDrop")
        return { nullptr, &b.isInterestedInDrop };
    if (attribute == "isInterestedInFileDrop")
        return { nullptr, &b.isInterestedInFileDrop };
    if (attribute == "onDropped")
        return { nullptr, &b.onDropped };
    if (attribute == "onFileDropped")
        return { nullptr, &b.onFileDropped };
    // With neither pointer set, setHandlerName and getHandlerName both fall back to handlerNames.
    // Moving an attribute between the two places means changing it here only, since both go
    // through this look-up.
    return {};
}
} // namespace

void LayoutComponent::setHandlerName(const juce::String& attribute, const juce::String& functionName)
{
    const auto [templated, plain] = handlerField(eventBindings, attribute);
    if (templated != nullptr)
        *templated = functionName;
    else if (plain != nullptr)
        *plain = functionName;
    else
        handlerNames.set(attribute, functionName);
}

juce::String LayoutComponent::getHandlerName(const juce::String& attribute) const
{
    // The const_cast lets one look-up serve reading and writing; nothing is changed through it
    // here.
    const auto [templated, plain] = handlerField(const_cast<ComponentEventBindings&>(eventBindings), attribute);
    if (templated != nullptr)
        return templated->toString();
    if (plain != nullptr)
        return *plain;
    return handlerNames[attribute];
}

void LayoutComponent::componentPlaced()
{
    if (auto* behaviour = getBehaviour())
        behaviour->componentPlaced();
}

void LayoutComponent::componentLaidOut()
{
    if (auto* behaviour = getBehaviour())
        behaviour->componentLaidOut();
}

// Property setters ------------------------------------------------------------------------------

template <typename Property>
bool LayoutComponent::storeOrPost(int kind, Property& target, const Property& value, bool animate)
{
    // True means the value is stored and the caller goes on to the layout. False means only a copy
    // was posted and target was not touched; the caller must stop, as the setter runs again from
    // handleMessage and then takes this branch.
    if (layoutIsMessageThread())
    {
        target = value;
        return true;
    }
    postMessage(new LayoutPropertyMessage(kind, animate, value));
    return false;
}

bool LayoutComponent::postedDesktopRequest(int mode, bool force)
{
    // False tells the caller to do the work itself, true that it is on its way and the caller must
    // return. The force flag travels in the place of the animate flag.
    if (layoutIsMessageThread())
        return false;
    postMessage(new LayoutPropertyMessage(desktopKind, force, mode));
    return true;
}

bool LayoutComponent::postedDesktopFlags(const LayoutInt& flags)
{
    if (layoutIsMessageThread())
        return false;
    postMessage(new LayoutPropertyMessage(desktopFlagsKind, false, flags));
    return true;
}

void LayoutComponent::grabKeyboardFocusAnyThread()
{
    if (layoutIsMessageThread())
        grabKeyboardFocus();
    else
        postMessage(new LayoutPropertyMessage(grabFocusKind, false, {}));
}

LayoutComponent* LayoutComponent::findParentLayoutComponent() const
{
    // The nearest one above. For a scrolled child that is the proxy, not the component that has
    // the viewport.
    return findParentComponentOfClass<LayoutComponent>();
}

void LayoutComponent::relayoutParent(bool animate)
{
    auto* host = getHost();
    auto* parent = findParentLayoutComponent();
    // Without a host or a layout parent the stored value simply waits for a later layout.
    if (host != nullptr && parent != nullptr)
        host->updateLayout(*parent, animate);
}

void LayoutComponent::relayoutForSize(bool animate)
{
    auto* host = getHost();
    auto* parent = findParentLayoutComponent();
    // The parent's layout places the siblings anew and gives this component its size. Animated, or
    // without a host or parent, the size comes straight from the style's raw numbers below and
    // only this component's own content is laid out.
    if (parent != nullptr && host != nullptr && !animate)
    {
        host->updateLayout(*parent, false);
        return;
    }
    setBounds(getX(), getY(), style.width.getRawValue(), style.height.getRawValue());
    if (host != nullptr)
        host->updateLayout(*this, animate);
}

void LayoutComponent::followColour(void (ComponentAdditionalBehaviour::*tellWidget)(const LayoutColor&),
                                   LayoutColor& target, const LayoutColor& value)
{
    // The widget is told before the style changes.
    if (auto* behaviour = getBehaviour())
        (behaviour->*tellWidget)(value);
    target = value;
    notify(&Listener::styleChanged);
}

void LayoutComponent::setBackgroundImage(const LayoutString& value)
{
    if (storeOrPost(backgroundImageKind, style.backgroundImage, value, false))
        applyStyle(skinSource);
}

// Setters for what shifts this component in its parent: the parent is laid out at once, without
// animation. A posted value causes its layout when the message arrives, not at the call.
#define ORMOLAY_LAYOUT_RELAYOUT_SETTER(Name, Type, field, kind)                                                        \
    void LayoutComponent::Name(const Type& value)                                                                      \
    {                                                                                                                  \
        if (storeOrPost(kind, style.field, value, false))                                                              \
            relayoutParent(false);                                                                                     \
    }
// Limits are only stored; they show in the next layout that something else asks for.
#define ORMOLAY_LAYOUT_PLAIN_SETTER(Name, Type, field, kind)                                                           \
    void LayoutComponent::Name(const Type& value) { storeOrPost(kind, style.field, value, false); }
// Does not use storeOrPost, which would change the style before followColour has told the widget.
// The behaviour interface must have a setter of the same name, as Name stands for both.
#define ORMOLAY_LAYOUT_COLOUR_SETTER(Name, field, kind)                                                                \
    void LayoutComponent::Name(const LayoutColor& value)                                                               \
    {                                                                                                                  \
        if (!layoutIsMessageThread())                                                                                  \
            postMessage(new LayoutPropertyMessage(kind, false, value));                                                \
        else                                                                                                           \
            followColour(&ComponentAdditionalBehaviour::Name, style.field, value);                                     \
    }

// The kind in each line must be the one whose case in handleMessage calls the same setter; a
// mix-up would go unnoticed on the message thread and put posted values into another field.
ORMOLAY_LAYOUT_RELAYOUT_SETTER(setMarginTop, LayoutInt, marginTop, marginTopKind)
ORMOLAY_LAYOUT_RELAYOUT_SETTER(setMarginBottom, LayoutInt, marginBottom, marginBottomKind)
ORMOLAY_LAYOUT_RELAYOUT_SETTER(setMarginLeft, LayoutInt, marginLeft, marginLeftKind)
ORMOLAY_LAYOUT_RELAYOUT_SETTER(setMarginRight, LayoutInt, marginRight, marginRightKind)
ORMOLAY_LAYOUT_RELAYOUT_SETTER(setPaddingTop, LayoutInt, paddingTop, paddingTopKind)
ORMOLAY_LAYOUT_RELAYOUT_SETTER(setPaddingBottom, LayoutInt, paddingBottom, paddingBottomKind)
ORMOLAY_LAYOUT_RELAYOUT_SETTER(setPaddingLeft, LayoutInt, paddingLeft, paddingLeftKind)
ORMOLAY_LAYOUT_RELAYOUT_SETTER(setPaddingRight, LayoutInt, paddingRight, paddingRightKind)
ORMOLAY_LAYOUT_PLAIN_SETTER(setMaxWidth, LayoutPosition, maxWidth, maxWidthKind)
ORMOLAY_LAYOUT_PLAIN_SETTER(setMinWidth, LayoutPosition, minWidth, minWidthKind)
ORMOLAY_LAYOUT_PLAIN_SETTER(setMaxHeight, LayoutPosition, maxHeight, maxHeightKind)
ORMOLAY_LAYOUT_PLAIN_SETTER(setMinHeight, LayoutPosition, minHeight, minHeightKind)
ORMOLAY_LAYOUT_RELAYOUT_SETTER(setMaxX, LayoutPosition, maxX, maxXKind)
ORMOLAY_LAYOUT_RELAYOUT_SETTER(setMinX, LayoutPosition, minX, minXKind)
ORMOLAY_LAYOUT_RELAYOUT_SETTER(setMaxY, LayoutPosition, maxY, maxYKind)
ORMOLAY_LAYOUT_RELAYOUT_SETTER(setMinY, LayoutPosition, minY, minYKind)
ORMOLAY_LAYOUT_COLOUR_SETTER(setBorderColor, borderColor, borderColorKind)
ORMOLAY_LAYOUT_COLOUR_SETTER(setBorderColorOver, borderColorOver, borderColorOverKind)
ORMOLAY_LAYOUT_COLOUR_SETTER(setBackgroundColor, backgroundColor, backgroundColorKind)
ORMOLAY_LAYOUT_COLOUR_SETTER(setBackgroundColorActive, backgroundColorActive, backgroundColorActiveKind)
ORMOLAY_LAYOUT_COLOUR_SETTER(setBackgroundOverlayColor, backgroundOverlayColor, backgroundOverlayColorKind)
ORMOLAY_LAYOUT_COLOUR_SETTER(setBackgroundOverlayColorActive, backgroundOverlayColorActive,
                             backgroundOverlayColorActiveKind)

#undef ORMOLAY_LAYOUT_RELAYOUT_SETTER
#undef ORMOLAY_LAYOUT_PLAIN_SETTER
#undef ORMOLAY_LAYOUT_COLOUR_SETTER

void LayoutComponent::setWidth(const LayoutPosition& value, bool animate)
{
    if (storeOrPost(widthKind, style.width, value, animate))
        relayoutForSize(animate);
}

void LayoutComponent::setHeight(const LayoutPosition& value, bool animate)
{
    if (storeOrPost(heightKind, style.height, value, animate))
        relayoutForSize(animate);
}

void LayoutComponent::setX(const LayoutPosition& value, bool animate)
{
    // A position concerns the parent's layout alone, so unlike a width it has no path that lays
    // out this component's own content.
    if (storeOrPost(xKind, style.x, value, animate))
        relayoutParent(animate);
}

void LayoutComponent::setY(const LayoutPosition& value, bool animate)
{
    if (storeOrPost(yKind, style.y, value, animate))
        relayoutParent(animate);
}

// The second half of a setter call made on another thread. The setters called from here find
// themselves on the message thread, so they store and act instead of posting again.
void LayoutComponent::handleMessage(const plinth::MessageListener::Message& message)
{
    const auto* property = dynamic_cast<const LayoutPropertyMessage*>(&message);
    if (property == nullptr)
        return;
    const auto& payload = property->payload;
    const bool animate = message.intArg2 != 0;
    // The casts wait in lambdas until a case asks for one: run up front, those that do not fit the
    // payload would throw.
    const auto asInt = [&payload] { return std::any_cast<LayoutInt>(payload); };
    const auto asPosition = [&payload] { return std::any_cast<LayoutPosition>(payload); };
    const auto asColour = [&payload] { return std::any_cast<LayoutColor>(payload); };
    switch (message.intArg1)
    {
        case grabFocusKind: grabKeyboardFocus(); break;
        case desktopKind: setOnDesktop(std::any_cast<int>(payload), animate); break; // the flag is "force"
        case desktopFlagsKind: setDesktopFlags(asInt()); break;
        case textKind:
            // Stores and applies directly, doing what setText does on the message thread.
            text = std::any_cast<juce::String>(payload);
            applyText();
            break;
        case backgroundImageKind: setBackgroundImage(std::any_cast<LayoutString>(payload)); break;
        case marginTopKind: setMarginTop(asInt()); break;
        case marginBottomKind: setMarginBottom(asInt()); break;
        case marginLeftKind: setMarginLeft(asInt()); break;
        case marginRightKind: setMarginRight(asInt()); break;
        case paddingTopKind: setPaddingTop(asInt()); break;
        case paddingBottomKind: setPaddingBottom(asInt()); break;
        case paddingLeftKind: setPaddingLeft(asInt()); break;
        case paddingRightKind: setPaddingRight(asInt()); break;
        case widthKind: setWidth(asPosition(), animate); break;
        case maxWidthKind: setMaxWidth(asPosition()); break;
        case minWidthKind: setMinWidth(asPosition()); break;
        case heightKind: setHeight(asPosition(), animate); break;
        case maxHeightKind: setMaxHeight(asPosition()); break;
        case minHeightKind: setMinHeight(asPosition()); break;
        case xKind: setX(asPosition(), animate); break;
        case maxXKind: setMaxX(asPosition()); break;
        case minXKind: setMinX(asPosition()); break;
        case yKind: setY(asPosition(), animate); break;
        case maxYKind: setMaxY(asPosition()); break;
        case minYKind: setMinY(asPosition()); break;
        case borderColorKind: setBorderColor(asColour()); break;
        case borderColorOverKind: setBorderColorOver(asColour()); break;
        case backgroundColorKind: setBackgroundColor(asColour()); break;
        case backgroundColorActiveKind: setBackgroundColorActive(asColour()); break;
        case backgroundOverlayColorKind: setBackgroundOverlayColor(asColour()); break;
        case backgroundOverlayColorActiveKind: setBackgroundOverlayColorActive(asColour()); break;
        default: break; // not ours
    }
}

// Styling -----------------------------------------------------------------------------------------

void LayoutComponent::applyStyle(SkinSource* source)
{
    // The widget is styled first, because its styling may change whether it is opaque, and that is
    // read below.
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
    {
        // The widget keeps a bare pointer to its effect, so it has to let go before the effects
        // are destroyed below.
        stylableComponent->setComponentEffect(nullptr);
        // Only glow and shadow lift the clipping, so only then is it put back; otherwise a
        // widget's own choice stays untouched.
        if (glowEffect != nullptr || shadowEffect != nullptr)
        {
            stylableComponent->setPaintingIsUnclipped(false);
            setPaintingIsUnclipped(false);
        }
    }
    glowEffect.reset();
    shadowEffect.reset();
    desaturateEffect.reset();
}

void LayoutComponent::resetEffect()
{
    // Drops the effect objects first, so updateEffect builds new ones instead of reusing what is
    // there.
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
    // The first part names the effect in any letter case, the rest are its numbers and colour. A
    // name not known below changes nothing.
    const auto name = style.effect.get(0).toLowerCase();
    // Effects go on the widget only, so child layout components are not affected.
    // A glow or a shadow reaches past the widget's edges, so neither it nor this component clips it.
    const auto paintUnclipped = [this](bool unclipped) {
        stylableComponent->setPaintingIsUnclipped(unclipped);
        setPaintingIsUnclipped(unclipped);
    };
    if (name == "opacity")
        stylableComponent->setAlpha(style.effect.get(1).getFloatValue());
    else if (name == "glow")
    {
        // Detached first, since the effect shown now may be the shadow or the desaturation deleted
        // in the next two lines. The other branches follow the same order.
        stylableComponent->setComponentEffect(nullptr);
        shadowEffect.reset();
        desaturateEffect.reset();
        // An existing glow is reused and only given new values.
        if (glowEffect == nullptr)
            glowEffect = std::make_unique<LayoutGlowEffect>();
        glowEffect->setGlow(style.effect.get(1).getFloatValue(), juce::Colour::fromString(style.effect.get(2)));
        stylableComponent->setComponentEffect(glowEffect.get());
        paintUnclipped(true);
    }
    else if (name == "shadow")
    {
        stylableComponent->setComponentEffect(nullptr);
        // The radius is cut to a whole number. The parts shadow, 4.7, 0.5, 0, 2 give radius 4,
        // half-transparent black and an offset of 2 downwards.
        const auto radius = static_cast<int>(style.effect.get(1).getFloatValue());
        const auto alpha = style.effect.get(2).getFloatValue();
        const juce::Point<int> offset(style.effect.get(3).getIntValue(), style.effect.get(4).getIntValue());
        glowEffect.reset();
        desaturateEffect.reset();
        if (shadowEffect == nullptr)
            shadowEffect = std::make_unique<juce::DropShadowEffect>();
        shadowEffect->setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(alpha), radius, offset));
        stylableComponent->setComponentEffect(shadowEffect.get());
        paintUnclipped(true);
    }
    else if (name == "desaturate")
    {
        stylableComponent->setComponentEffect(nullptr);
        shadowEffect.reset();
        glowEffect.reset();
        if (desaturateEffect == nullptr)
            desaturateEffect = std::make_unique<DesaturateEffect>();
        stylableComponent->setComponentEffect(desaturateEffect.get());
        // This effect stays within the widget, so the clipping that an earlier glow or shadow
        // lifted comes back.
        paintUnclipped(false);
    }
}

void LayoutComponent::enablementChanged()
{
    if (stylableComponent != nullptr)
        stylableComponent->setEnabled(isEnabled());
}

// Keeps cursorTarget from dangling: the listener added here is what lets componentBeingDeleted
// clear it. The old target is released first, so one foreign component is watched at a time.
void LayoutComponent::watchCursorTarget(juce::Component* target)
{
    // The widget and the component itself are watched already, or need not be.
    const auto watchedOtherwise = [this](juce::Component* c) { return c == stylableComponent || c == this; };
    if (cursorTarget != nullptr && !watchedOtherwise(cursorTarget))
        cursorTarget->removeComponentListener(this);
    cursorTarget = target;
    if (cursorTarget != nullptr && !watchedOtherwise(cursorTarget))
        cursorTarget->addComponentListener(this);
}

void LayoutComponent::applyCursor()
{
    if (!style.cursor.isSet())
    {
        cursor = juce::MouseCursor();
        return;
    }
    const auto newCursor = style.cursor.getMouseCursor(skinSource);
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    // While a drag is under way the component under the mouse shows the drag source's or target's cursor.
    if (under != nullptr && (hasDropHighlight() || hasDragHighlight())
        && juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        under->setMouseCursor(newCursor);
    if (stylableComponent != nullptr)
        stylableComponent->setMouseCursor(newCursor);
    cursor = newCursor;
    watchCursorTarget(under);
}

void LayoutComponent::setCursor(const juce::String& cursorText)
{
    style.cursor = cursorText;
    applyCursor();
    // A child with a cursor of its own ends the descent on its branch; one that takes its parent's
    // passes it on to its own children in the same way.
    for (int index = 0; index < getNumLayoutChildComponents(); ++index)
        if (auto* layout = dynamic_cast<LayoutComponent*>(getLayoutChildComponent(index)))
            if (layout->style.cursor.isSet() && layout->style.cursor.isFromParent())
                layout->setCursor(style.cursor.toString());
}

void LayoutComponent::childrenChanged()
{
    if (movingChildren)
        return; // the moves below call back here
    // The children are gathered before any is moved, since each move takes one out of the list
    // being walked. Several moved at once arrive in reverse, A and B as B and A; children added
    // one by one keep their order.
    const auto ownChildrenExcept = [this](std::initializer_list<const juce::Component*> kept) {
        juce::Array<juce::Component*> moved;
        for (int index = getNumChildComponents(); --index >= 0;) // the last one first
            if (auto* child = getChildComponent(index); std::find(kept.begin(), kept.end(), child) == kept.end())
                moved.add(child);
        return moved;
    };
    // Resets the flag on each way out, including the return further down.
    const juce::ScopedValueSetter<bool> moving(movingChildren, true);
    if (viewport != nullptr && proxy != nullptr)
    {
        // What the tree builder adds to a scrolling component ends up in the scrolled content.
        proxy->style = style;
        for (auto* child : ownChildrenExcept({ stylableComponent, viewport.get() }))
            proxy->addAndMakeVisible(child);
    }
    // With a viewport the loop above has already moved the children, so this one has work only
    // where the component does not scroll.
    if (nativeProxy != nullptr)
        if (auto* behaviour = getBehaviour(); behaviour != nullptr && behaviour->needsNativeProxy())
            for (auto* child : ownChildrenExcept({ stylableComponent, nativeProxy.get(), viewport.get() }))
            {
                // The window is set up with the first child that needs it, and before the child
                // moves into it.
                if (!nativeProxy->isActivated())
                    nativeProxy->activate();
                nativeProxy->addAndMakeVisible(child);
            }
    // A child whose cursor comes from the parent takes this one's as soon as it is added.
    if (!style.cursor.isSet() || style.cursor.isFromParent())
        return;
    for (int index = 0; index < getNumLayoutChildComponents(); ++index)
        if (auto* layout = dynamic_cast<LayoutComponent*>(getLayoutChildComponent(index)))
            if (layout->style.cursor.isSet() && layout->style.cursor.isFromParent())
                layout->setCursor(style.cursor.toString());
}

void LayoutComponent::resized()
{
    if (stylableComponent != nullptr)
        stylableComponent->setBounds(getLocalBounds());
    if (viewport != nullptr)
    {
        // Bounds first: the bars depend on the size of the view, and the scroll position on both.
        viewport->setBounds(getLocalBounds());
        updateScrollBars();
        restoreScrollPosition();
    }
    // The highlight painters are not children, so nothing else keeps their size equal to this
    // component's.
    if (dropHighlightPainter != nullptr)
        dropHighlightPainter->setSize(getWidth(), getHeight());
    if (dropHighlightBorder != nullptr)
        dropHighlightBorder->setSize(getWidth(), getHeight());
}

void LayoutComponent::moved()
{
    if (stylableComponent != nullptr)
        stylableComponent->setBounds(getLocalBounds());
    if (viewport != nullptr)
        viewport->setBounds(getLocalBounds());
}

void LayoutComponent::childBoundsChanged(juce::Component*)
{
    if (viewport != nullptr && proxy != nullptr)
        proxy->childrenChanged();
    if (nativeProxy != nullptr)
        nativeProxy->childrenChanged();
    if (viewport != nullptr && proxy != nullptr && proxy->getNumLayoutChildComponents() > 0)
        if (auto* first = proxy->getLayoutChildComponent(0))
            viewport->setSingleStepSizes(first->getWidth(), first->getHeight());
}

// Highlights --------------------------------------------------------------------------------------

void LayoutComponent::createDropHighlight()
{
    // Painters that exist are kept with their style and only resized.
    if (dropHighlightPainter == nullptr)
        dropHighlightPainter = std::make_unique<BackgroundPainter>();
    if (dropHighlightBorder == nullptr)
        dropHighlightBorder = std::make_unique<BorderPainter>();
    dropHighlightPainter->setSize(getWidth(), getHeight());
    dropHighlightBorder->setSize(getWidth(), getHeight());
}

void LayoutComponent::setDropHighlightStyle(const LayoutComponentStyle& highlightStyle, SkinSource* source)
{
    // Without a painter the style is dropped, so createDropHighlight has to come first.
    if (dropHighlightPainter != nullptr)
        dropHighlightPainter->applyStyle(highlightStyle, source);
    if (dropHighlightBorder != nullptr)
        dropHighlightBorder->applyStyle(highlightStyle);
}

void LayoutComponent::createDragHighlight()
{
    if (dragHighlightPainter == nullptr)
        dragHighlightPainter = std::make_unique<BackgroundPainter>();
}

void LayoutComponent::setDragHighlightStyle(const LayoutComponentStyle& highlightStyle, SkinSource* source)
{
    if (dragHighlightPainter != nullptr)
        dragHighlightPainter->applyStyle(highlightStyle, source);
    dragHighlightStyled = true;
}

void LayoutComponent::setDropHighlightShown(bool shown)
{
    if (dropHighlightShown == shown)
        return;
    dropHighlightShown = shown;
    repaint();
}

void LayoutComponent::paintOverChildren(juce::Graphics& g)
{
    // Stands before the early return because each paint must end this way, highlight or not: a
    // child's fill may have left a face to fill beneath itself that was then not drawn, and it has
    // to forget that before a later paint.
    CoveredFill::endOfChildren(*this);
    if (!dropHighlightShown)
        return;
    if (dropHighlightPainter != nullptr)
        dropHighlightPainter->paint(g);
    if (dropHighlightBorder != nullptr)
        dropHighlightBorder->paint(g);
}

// Scrolled content --------------------------------------------------------------------------------

LayoutComponentProxy::LayoutComponentProxy() : LayoutComponent(nullptr, nullptr, nullptr, true)
{
    // Only a starting style: createViewport and childrenChanged copy the scrolling component's
    // style over it.
    getStyle().width = "100%";
    getStyle().height = "100%";
}

// The children go before the base destructor starts, so before the proxy is taken out of the
// registry.
LayoutComponentProxy::~LayoutComponentProxy() { deleteAllChildren(); }

void LayoutComponentProxy::resized()
{
    LayoutComponent::resized();
    // The content changed size: the view stays at the same fraction of it.
    if (auto* shower = findParentComponentOfClass<LayoutComponent>(); shower != nullptr && shower->hasViewport())
        shower->restoreScrollPosition();
}

// Measures from the displayed styles, not from the components' current bounds. Children without an
// area are skipped, and with none left the result is empty.
juce::Rectangle<int> LayoutComponentProxy::computeChildrenBounds(bool verticalScrollbar) const
{
    juce::Rectangle<int> bounds;
    bool first = true;
    const auto* shownBy = findParentComponentOfClass<juce::Viewport>();
    // Only then are children of 100% width narrowed by the bar: shown at 300 with a bar of 12,
    // such a child counts as 288. With (0, 0, 288, 50) and (0, 50, 100, 30) the result is 288 by
    // 80.
    const bool narrowFullWidth =
        verticalScrollbar && getStyle().overflowVisible.isSet() && getStyle().overflowVisible.getValue();
    for (int index = getNumLayoutChildComponents(); --index >= 0;)
    {
        const auto* layout = dynamic_cast<const LayoutComponent*>(getLayoutChildComponent(index));
        if (layout == nullptr)
            continue;
        const auto& shown = layout->getDisplayedStyle();
        int width = shown.width.getValue();
        const auto& styledWidth = layout->getStyle().width;
        if (narrowFullWidth && styledWidth.isRelative() && styledWidth.getValue() == 100 && shownBy != nullptr)
            width = juce::jmax(0, width - shownBy->getScrollBarThickness());
        const juce::Rectangle<int> area(shown.x.getValue(), shown.y.getValue(), width, shown.height.getValue());
        if (area.getWidth() <= 0 || area.getHeight() <= 0)
            continue;
        // The first area is taken as it is: a union with the empty start rectangle would stretch
        // the result to the origin.
        bounds = first ? area : bounds.getUnion(area);
        first = false;
    }
    return bounds;
}

void LayoutComponentProxy::childBoundsChanged(juce::Component*)
{
    auto* parent = getParentComponent();
    auto children = computeChildrenBounds(false);
    // Not yet in a viewport, the proxy takes just the size of its content.
    if (parent == nullptr)
    {
        setSize(children.getWidth(), children.getHeight());
        return;
    }
    // Content larger than the view in either direction is measured again with room for the
    // vertical bar.
    if (parent->getHeight() < children.getHeight() || parent->getWidth() < children.getWidth())
        children = computeChildrenBounds(true);
    juce::Rectangle<int> result = children;
    // The content is at least as large as the view: a view of 300 by 200 at the origin with
    // children of 288 by 500 gives 300 by 500. Only the size is used; the proxy's position is the
    // viewport's to set.
    if (parent->getWidth() > 0 && parent->getHeight() > 0)
        result = children.isEmpty() ? parent->getBounds() : parent->getBounds().getUnion(children);
    setSize(result.getWidth(), result.getHeight());
}

void LayoutComponentProxy::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setSize(juce::jmax(getWidth(), parent->getWidth()), juce::jmax(getHeight(), parent->getHeight()));
}

void LayoutComponentProxy::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // One wheel notch scrolls by one child.
    const juce::Component* firstChild = nullptr;
    for (int index = 0; index < getNumLayoutChildComponents() && firstChild == nullptr; ++index)
        firstChild = dynamic_cast<const LayoutComponent*>(getLayoutChildComponent(index));
    // A purely horizontal wheel move, or one over content without a layout child, is passed on
    // unchanged.
    if (wheel.deltaY == 0.0f || firstChild == nullptr)
    {
        juce::Component::mouseWheelMove(event, wheel);
        return;
    }
    auto stepped = wheel;
    // Only the direction of the wheel is kept: with a first child 30 high, both 0.1 and 0.5 become
    // 30, and -0.1 becomes -30.
    stepped.deltaY = static_cast<float>(firstChild->getHeight()) * (wheel.deltaY > 0.0f ? 1.0f : -1.0f);
    juce::Component::mouseWheelMove(event, stepped);
}

// Native proxy ------------------------------------------------------------------------------------

LayoutComponent::NativeProxyComponent::NativeProxyComponent(LayoutComponent& ownerComponent) : owner(ownerComponent)
{
    // Taken once, when the proxy is made; a later setName on the owner does not change it.
    const auto name =
        (owner.getStylableComponent() != nullptr ? owner.getStylableComponent()->getName() : owner.getComponentID())
        + "-NativeProxyComponent";
    setName(name);
    setComponentID(name);
}

LayoutComponent::NativeProxyComponent::~NativeProxyComponent()
{
    // First, so that no update queued by activate reaches a half-destroyed proxy. The owner is
    // still usable here, as its destructor resets this proxy from its own body.
    cancelPendingUpdate();
    if (ownerWindowComponent != nullptr)
        ownerWindowComponent->removeComponentListener(this);
    if (parentWindowComponent != nullptr)
        parentWindowComponent->removeComponentListener(this);
    owner.removeComponentListener(this);
    if (isOnDesktop())
        removeFromDesktop();
}

void LayoutComponent::NativeProxyComponent::listenTo(juce::Component* component)
{
    // Removing first leaves one registration however often activate runs, and also when the
    // owner's and the parent's window are the same.
    component->removeComponentListener(this);
    component->addComponentListener(this);
}

void LayoutComponent::NativeProxyComponent::takeAlphaFromSecondChild()
{
    // Child 0 is the widget, so 1 is the first child after it. The index holds before and after
    // the move: with only the widget left in the owner, 1 leads to child 0 of this proxy.
    if (auto* second = dynamic_cast<LayoutComponent*>(owner.getLayoutChildComponent(1)))
        if (second->getStylableComponent() != nullptr)
            setAlpha(second->getStylableComponent()->getAlpha());
}

void LayoutComponent::NativeProxyComponent::activate()
{
    // Showing, sizing and adding the window to the desktop send callbacks that could lead back
    // here before the work is done.
    if (activating)
        return;
    activating = true;
    desktopFlags = juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                   | juce::ComponentPeer::windowIgnoresKeyPresses;
    // A stand-by place; updateBounds gives the real one once the owner has a window.
    setBounds(100, 100, 100, 100);
    setVisible(true);
    listenTo(&owner);
    // Already a window of its own (activated before): it follows the owner's window too.
    if (getPeer() != nullptr)
        if (auto* top = owner.getTopLevelComponent(); top != nullptr && top != &owner)
        {
            ownerWindowComponent = top;
            listenTo(top);
        }
    if (auto* parent = dynamic_cast<LayoutComponent*>(owner.getParentComponent()))
        if (auto* parentWidget = parent->getStylableComponent(); parentWidget != nullptr && parentWidget->getPeer())
        {
            parentWindowComponent = &parentWidget->getPeer()->getComponent();
            listenTo(parentWindowComponent);
        }
    auto* behaviour = owner.getBehaviour();
    // Without a window for the owner none is made here either: the proxy counts as activated, but
    // updateBounds leaves it where it is.
    if (behaviour != nullptr && behaviour->needsNativeProxy() && owner.getPeer() != nullptr)
    {
        takeAlphaFromSecondChild();
        // Passing the owner's native handle attaches the new window to the owner's window.
        addToDesktop(desktopFlags, owner.getPeer()->getNativeHandle());
        if (ownerWindowComponent == nullptr)
        {
            ownerWindowComponent = &owner.getPeer()->getComponent();
            listenTo(ownerWindowComponent);
        }
    }
    // Set before updateBounds, which does nothing until the proxy is activated.
    activated = true;
    activating = false;
    updateBounds();
    triggerAsyncUpdate();
}

void LayoutComponent::NativeProxyComponent::updateBounds()
{
    auto* ownerPeer = owner.getPeer();
    if (!activated || ownerPeer == nullptr)
        return;
    // Converts from the screen into the owner's window, then shifts by 10 up and left: an owner at
    // (500, 300) in a window whose content starts at (400, 200) gives (100, 100) and so (90, 90).
    // The size stays the owner's.
    const auto inWindow = ownerPeer->getComponent().getLocalArea(nullptr, owner.getScreenBounds());
    setBounds(inWindow.translated(-10, -10));
    // False raises the window without taking the keyboard focus.
    toFront(false);
}

void LayoutComponent::NativeProxyComponent::componentVisibilityChanged(juce::Component& component)
{
    // The proxy follows whichever watched component changed last, the owner or one of the windows.
    setVisible(component.isVisible());
    updateBounds();
}

void LayoutComponent::NativeProxyComponent::childrenChanged()
{
    // The first child may have been replaced, so its alpha is taken again, though only while the
    // owner is in a window.
    if (owner.getPeer() != nullptr)
        takeAlphaFromSecondChild();
}
} // namespace ormolay
