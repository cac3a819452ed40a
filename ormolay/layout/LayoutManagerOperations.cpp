/*
 * Changes a built component tree at run time and keeps those changes on the message thread. Called
 * from another thread, an operation such as addClass or removeChild packs itself with its
 * arguments into an OperationMessage, and handleMessage later calls the same method again on the
 * message thread. While a skin loads, such messages are collected instead and endLoadBatch runs
 * them before one shared layout pass. After loading, relayouts put off inside a RelayoutDeferral
 * gather in deferredRelayouts until flushDeferredRelayouts runs them. Below these come operations
 * that act directly, and the application commands for reloading and debugging.
 */
#include "ormolay/layout/LayoutManager.h"

#include "foundation/core/DocumentReader.h"
#include "ormolay/layout/SkinManager.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tools/DebugBodyProxyComponent.h"
#include "ormolay/touchbar/TouchbarManager.h"

#include <algorithm>
#include <utility>

namespace ormolay
{
namespace
{
// The values travel in the message's intArg1. handleMessage drops a code above
// removeAllChildrenCode, so a new highest code must be matched by a new upper bound there.
enum OperationCode
{
    updateLayoutCode = 0,
    restyleComponentCode = 1,
    invokeMethodCode = 2,
    addClassCode = 3,
    removeClassCode = 4,
    modifyClassesCode = 5,
    setComponentVisibilityCode = 6,
    setComponentTemplateArgumentCode = 7,
    appendChildCode = 9,
    removeChildCode = 12,
    removeAllChildrenCode = 13
};

/** An operation posted to the message thread: the code, the call with its copied arguments, and
    the component it was given (if any), watched so that a message whose component died is dropped. */
class OperationMessage : public plinth::MessageListener::Message
{
public:
    OperationMessage(int code, std::function<void(LayoutManager&)> call, LayoutComponent* target)
        : operation(std::move(call)), component(target), hadComponent(target != nullptr)
    {
        // Kept outside the callable so that handleMessage can check the code and pick out
        // invokeMethodCode before it runs anything.
        intArg1 = code;
    }

    std::function<void(LayoutManager&)> operation;
    juce::Component::SafePointer<LayoutComponent> component;
    // A SafePointer is null both when no component was given and when the component has died. This
    // flag tells the two apart: operations that look up an id pass no component and must still
    // run.
    const bool hadComponent;
};

bool onMessageThread() { return juce::MessageManager::getInstance()->isThisTheMessageThread(); }

juce::uint32 nowStamp() { return juce::Time::getMillisecondCounter(); }

// Stops the shared desktop animator for a whole subtree. The second argument true makes an
// animated component jump to its final position instead of stopping midway. finishDismiss calls
// this before deleting the component.
void cancelAnimationsBelow(juce::Component& component)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    animator.cancelAnimation(&component, true);
    for (auto* child : component.getChildren())
        cancelAnimationsBelow(*child);
}

/** Depth first, each component after its descendants. */
void collectLayoutComponentsAfterDescendants(LayoutComponent& component, juce::Array<LayoutComponent*>& found)
{
    // A child that is not a LayoutComponent is skipped together with whatever lies beneath it.
    for (int index = 0; index < component.getNumLayoutChildComponents(); ++index)
        if (auto* child = dynamic_cast<LayoutComponent*>(component.getLayoutChildComponent(index)))
            collectLayoutComponentsAfterDescendants(*child, found);
    found.add(&component);
}
} // namespace

// Looks at the first component registered under the id and no further: if that one is not a
// LayoutComponent the result is null, even when a later one would be. Callers have to handle null
// for unknown ids too.
LayoutComponent* LayoutManager::findFirst(const juce::String& id) const
{
    const auto components = registry.getComponentsById(id);
    return components.isEmpty() ? nullptr : dynamic_cast<LayoutComponent*>(components.getFirst());
}

// Takes an operation from another thread either into the batch of a running load or to the message
// queue. The component, when given, is the one whose death should cancel the operation.
void LayoutManager::postOperation(int code, std::function<void(LayoutManager&)> operation, LayoutComponent* component)
{
    plinth::MessageListener::Message::Ptr message = new OperationMessage(code, std::move(operation), component);
    {
        // A load runs what its scripts ask for before its one layout pass.
        const juce::ScopedLock guard(loadOperationsLock);
        if (collectingLoadOperations)
        {
            // Kept in the order of arrival, which is the order endLoadBatch runs them in.
            loadOperations.push_back(message);
            return;
        }
    }
    // Reached after the lock has been released, so posting does not hold up a thread that is
    // draining the batch.
    postMessage(message);
}

// Opens a batch, or joins the one already open. With a depth of 0 the first call raises it to 1
// and starts collecting; a nested call raises it to 2 and returns, so it does not clear a
// relayoutWaiting set since the outer call.
void LayoutManager::beginLoadBatch()
{
    if (loadBatchDepth++ > 0)
        return;
    relayoutWaiting = false;
    const juce::ScopedLock guard(loadOperationsLock);
    collectingLoadOperations = true;
}

// Closes one level of the batch. At depth 2 it just goes down to 1 and returns; at depth 1 it
// drains the collected operations and then runs the layout pass if one was asked for.
void LayoutManager::endLoadBatch()
{
    if (loadBatchDepth > 1)
    {
        --loadBatchDepth;
        return;
    }
    // What the scripts asked of the message thread, in both of the ways they ask, until nothing
    // more comes; the batch stays open meanwhile, so their relayouts wait for the pass below.
    for (;;)
    {
        // Served again in every round, because an operation run in the round before may have led
        // to new calls.
        if (guiActionManager != nullptr)
            guiActionManager->serveMessageThreadCalls();
        std::vector<plinth::MessageListener::Message::Ptr> operations;
        {
            const juce::ScopedLock guard(loadOperationsLock);
            // The test for an empty list and the end of collecting share one lock. A thread
            // posting at that moment either gets in before the test and is handled here, or finds
            // collecting switched off and uses the message queue, so no operation is left behind
            // in the list.
            if (loadOperations.empty())
            {
                collectingLoadOperations = false;
                break;
            }
            // Taken out under the lock but run without it, since an operation may take long and
            // other threads must still be able to post. What they add goes into the emptied list
            // and is picked up in the next round.
            operations.swap(loadOperations);
        }
        for (auto& operation : operations)
            handleMessage(*operation);
    }
    // Set before the pass, because relayouts asked for while the batch is open are made to wait.
    loadBatchDepth = 0;
    if (std::exchange(relayoutWaiting, false) && body != nullptr)
        updateLayout(body, false, false, false, nowStamp());
}

// Scopes are counted rather than flagged, so an inner one that ends does not end an outer one. A
// null owner makes the scope do nothing.
LayoutManager::RelayoutDeferral::RelayoutDeferral(LayoutManager* owner) : manager(owner)
{
    if (manager != nullptr)
        ++manager->relayoutDeferral;
}

LayoutManager::RelayoutDeferral::~RelayoutDeferral()
{
    if (manager != nullptr)
        --manager->relayoutDeferral;
}

// Notes a component whose layout pass should run later and makes sure a flush is on its way.
void LayoutManager::deferRelayout(LayoutComponent& start)
{
    // A component already waiting is not added again, as one pass serves repeated requests.
    if (std::find(deferredRelayouts.begin(), deferredRelayouts.end(), &start) == deferredRelayouts.end())
        deferredRelayouts.emplace_back(&start);
    // The first request posts the callback and later ones rely on it: three requests in a row give
    // up to three list entries but a single callAsync.
    if (std::exchange(deferredFlushPosted, true))
        return;
    // The callback can outlive the manager. The weak pointer to aliveToken is tested before a
    // member is touched through this.
    juce::MessageManager::callAsync([this, alive = std::weak_ptr<bool>(aliveToken)] {
        if (alive.expired())
            return;
        // Cleared before the flush, so that a relayout deferred while the passes run posts a
        // callback of its own.
        deferredFlushPosted = false;
        flushDeferredRelayouts();
    });
}

// Runs the waiting passes, skipping those that a waiting ancestor's pass will cover. handleMessage
// also calls it directly, ahead of the posted callback, which then finds an empty list or what has
// been added since.
void LayoutManager::flushDeferredRelayouts()
{
    if (deferredRelayouts.empty())
        return;
    std::vector<juce::Component::SafePointer<LayoutComponent>> waiting;
    // The loop below works on a local list, so a pass that defers another relayout does not change
    // the vector being walked.
    waiting.swap(deferredRelayouts);
    const auto isWaiting = [&waiting](const LayoutComponent* component) {
        return std::find(waiting.begin(), waiting.end(), component) != waiting.end();
    };
    // The passes run now, also when asked for from inside a scope.
    const juce::ScopedValueSetter<int> open(relayoutDeferral, 0);
    for (auto& start : waiting)
    {
        // Tested when its turn comes, since a component may have been deleted while waiting or by
        // an earlier pass.
        if (start == nullptr)
            continue;
        // A waiting ancestor's pass lays this subtree out too when it reaches it: when this component
        // and those between them show (a pass leaves a hidden component's children as they are).
        bool inside = false;
        const auto* step = start.getComponent();
        // Visibility is tested before each step up. Say C waits, its parent B does not, and B's
        // parent A does: if B is visible the walk reaches A and C is skipped; if B is hidden the
        // walk stops at B and C gets its own pass.
        while (!inside && step->getStyle().visible.getValue())
        {
            step = getParentLayoutComponent(step);
            if (step == nullptr)
                break;
            inside = isWaiting(step);
        }
        if (!inside)
            updateLayout(start.getComponent(), false, false, false, nowStamp());
    }
}

// Runs a posted operation on the message thread. Messages of another type, codes out of range and
// empty callables are ignored.
void LayoutManager::handleMessage(const plinth::MessageListener::Message& message)
{
    const auto* operation = dynamic_cast<const OperationMessage*>(&message);
    if (operation == nullptr || message.intArg1 < 0 || message.intArg1 > removeAllChildrenCode
        || operation->operation == nullptr)
        return;
    if (operation->hadComponent && operation->component == nullptr)
        return; // the component went before its message
    // A widget's method may read the layout; what other threads ask for otherwise is laid out
    // together, once the messages waiting have been handled.
    if (message.intArg1 == invokeMethodCode)
    {
        // Flushed first and run without a deferral, so the widget's method reads positions that
        // include the changes waiting until now.
        flushDeferredRelayouts();
        operation->operation(*this);
        return;
    }
    // Lives until the operation returns, so the operation runs with relayoutDeferral raised.
    const RelayoutDeferral deferral(this);
    operation->operation(*this);
}

// --- operations from any thread -------------------------------------------------------------

void LayoutManager::updateLayout(LayoutComponent& component, bool animate)
{
    updateLayout(&component, animate, false, false, nowStamp());
}

// Rebuilds the style from the current class definitions and hands it to the behaviour, then does
// the same for the children if asked. It does not call updateLayout itself, so a caller that needs
// new positions has to ask for them.
void LayoutManager::restyleComponent(LayoutComponent* component, bool recursive)
{
    if (component == nullptr)
        return;
    if (!onMessageThread())
    {
        // The callable holds a plain pointer. Passing the same component as the message's target
        // is what lets handleMessage drop the call once the component is gone.
        postOperation(
            restyleComponentCode,
            [component, recursive](LayoutManager& manager) { manager.restyleComponent(component, recursive); },
            component);
        return;
    }
    forgetAutoLengths();
    if (component->getBehaviour() != nullptr)
    {
        auto& style = component->getStyle();
        if (!style.classes.isEmpty())
        {
            style.reset(false);
            style.applyClasses(styleClasses);
        }
        else
            style.reset(true);
        component->getBehaviour()->applyStyle(style, currentSource, true);
    }
    // The parent is done before its children. This part is also reached when the component has no
    // behaviour, so a bare container still passes the restyle on.
    if (recursive)
        for (int index = 0; index < component->getNumLayoutChildComponents(); ++index)
            if (auto* child = dynamic_cast<LayoutComponent*>(component->getLayoutChildComponent(index)))
                restyleComponent(child, true);
}

// Calls a method on the widget with this id. The strings are copied into the callable and the
// lookup happens when it runs, so a component that has gone by then is passed over quietly.
void LayoutManager::invokeMethod(const juce::String& id, const juce::String& method, const juce::String& argument,
                                 bool asynchronous)
{
    const auto call = [id, method, argument](LayoutManager& manager) {
        if (auto* component = manager.findFirst(id))
            if (auto* behaviour = component->getBehaviour())
                behaviour->invokeMethod(method, argument);
    };
    if (onMessageThread())
    {
        call(*this);
        return;
    }
    // Built here instead of through postOperation, so a call made during a load goes to the
    // message queue and is not collected in the batch.
    plinth::MessageListener::Message::Ptr message = new OperationMessage(invokeMethodCode, call, nullptr);
    // A synchronous caller waits for the message, except during a load, when it is posted without
    // waiting as an asynchronous one is.
    if (asynchronous || loading)
        postMessage(message);
    else
        postMessageAndWait(message, 1000);
}

// The shared core of addClass, removeClass and modifyClasses; it must run on the message thread.
// Removal comes before addition, so a class named in both lists ends up present. With classes a
// and b, removing b and c and adding b, d and d gives a, b, d.
void LayoutManager::editClasses(LayoutComponent& component, const juce::String& classesToRemove,
                                const juce::String& classesToAdd, bool relayout, bool animate)
{
    auto& style = component.getStyle();
    // Read before the reset wipes it: if the removed class was what set the effect, the new style
    // no longer shows that there is one to clear.
    const bool hadEffect = style.effect.isSet();
    TemplatedStringArray removed, added;
    removed.addTokens(classesToRemove, true);
    added.addTokens(classesToAdd, true);
    for (const auto& token : removed)
        style.classes.removeString(token.getText(), false);
    for (const auto& token : added)
    {
        const auto text = token.getText();
        // Tested against the list as it grows, so a token repeated within classesToAdd is added
        // once.
        const bool present =
            std::any_of(style.classes.begin(), style.classes.end(),
                        [&text](const TemplatedString& existing) { return existing.getText() == text; });
        if (text.isNotEmpty() && !present)
            style.classes.add(TemplatedString(text));
    }
    // The style is built anew from the remaining classes, since what a removed class had set
    // cannot be told apart from the rest and undone singly.
    style.reset(false);
    style.applyClasses(styleClasses);
    forgetAutoLengths();
    if (style.cursor.isSet())
        component.applyCursor();
    // Repainted with or without a new layout: a class that only changes colours (a pad's state)
    // must show without the next hover.
    if (auto* behaviour = component.getBehaviour())
        behaviour->applyStyle(style, currentSource, true);
    component.notifyStyleChanged();
    if (hadEffect || style.effect.isSet())
        component.resetEffect();
    // Laid out from the parent: what the classes changed may move the siblings too.
    if (relayout)
        updateLayout(&component, animate, true, false, nowStamp());
}

// Adds classes to the first component with this id. From another thread the arguments are copied
// and the id is looked up when the message runs, so no target component is passed along; the other
// operations that take an id post themselves in the same way.
void LayoutManager::addClass(const juce::String& id, const juce::String& classes, bool relayout, bool animate)
{
    if (!onMessageThread())
    {
        postOperation(
            addClassCode, [=](LayoutManager& manager) { manager.addClass(id, classes, relayout, animate); }, nullptr);
        return;
    }
    if (auto* component = findFirst(id))
        editClasses(*component, {}, classes, relayout, animate);
}

void LayoutManager::removeClass(const juce::String& id, const juce::String& classes, bool relayout, bool animate)
{
    if (!onMessageThread())
    {
        postOperation(
            removeClassCode, [=](LayoutManager& manager) { manager.removeClass(id, classes, relayout, animate); },
            nullptr);
        return;
    }
    if (auto* component = findFirst(id))
        editClasses(*component, classes, {}, relayout, animate);
}

void LayoutManager::modifyClasses(const juce::String& id, const juce::String& classesToRemove,
                                  const juce::String& classesToAdd, bool relayout, bool animate)
{
    if (!onMessageThread())
    {
        postOperation(
            modifyClassesCode,
            [=](LayoutManager& manager) {
                manager.modifyClasses(id, classesToRemove, classesToAdd, relayout, animate);
            },
            nullptr);
        return;
    }
    // One edit and one restyle: the listeners never see the classes between removal and addition.
    if (auto* component = findFirst(id))
        editClasses(*component, classesToRemove, classesToAdd, relayout, animate);
}

void LayoutManager::setComponentVisibility(LayoutComponent* component, bool visible, bool animate)
{
    if (component == nullptr)
        return;
    if (!onMessageThread())
    {
        postOperation(
            setComponentVisibilityCode,
            [=](LayoutManager& manager) { manager.setComponentVisibility(component, visible, animate); }, component);
        return;
    }
    component->getStyle().visible = visible;
    // Laid out from the parent, because showing or hiding one child can move its siblings.
    updateLayout(getParentLayoutComponent(component), animate, false, false, nowStamp());
}

// On the message thread the result comes from the component. From another thread true means that
// the change was posted, not that it was made.
bool LayoutManager::setComponentTemplateArgument(LayoutComponent* component, const juce::String& name,
                                                 const juce::String& value)
{
    if (component == nullptr)
        return false;
    if (!onMessageThread())
    {
        postOperation(
            setComponentTemplateArgumentCode,
            [=](LayoutManager& manager) { manager.setComponentTemplateArgument(component, name, value); }, component);
        return true;
    }
    return component->setTemplateArgument(name, value);
}

// Builds new children from XML text inside the component with this id. An unknown id or text that
// does not parse leaves the tree as it was.
void LayoutManager::appendChild(const juce::String& id, const juce::String& xmlText)
{
    if (!onMessageThread())
    {
        postOperation(
            appendChildCode, [=](LayoutManager& manager) { manager.appendChild(id, xmlText); }, nullptr);
        return;
    }
    auto* component = findFirst(id);
    if (component == nullptr)
        return;
    // XML allows one root element, so the wrapper lets the text hold several sibling elements, or
    // none.
    const auto block = core::readXml("<block>" + xmlText + "</block>");
    if (block == nullptr)
        return;
    // Handed to buildComponentTree and applied further down, after the children have been laid
    // out.
    CaseMap defaults;
    buildComponentTree(block.get(), component, defaults, true, -1, true);
    // One stamp is taken for the loop, so the children are laid out as parts of the same pass. The
    // children that were there before are included, as the new ones may shift them.
    const auto stamp = nowStamp();
    for (auto& child : getLayoutChildrenNow(*component))
        if (child != nullptr)
            layoutComponent(stamp, child, false, component, true, true);
    if (guiActionManager != nullptr)
        applyDefaultCases(defaults);
    // Comes last, when the new components have been built.
    registry.resolveReferences();
}

void LayoutManager::removeChild(const juce::String& id, int fadeMs)
{
    if (!onMessageThread())
    {
        postOperation(
            removeChildCode, [=](LayoutManager& manager) { manager.removeChild(id, fadeMs); }, nullptr);
        return;
    }
    // An unknown id gives null here, which dismissComponent accepts.
    dismissComponent(findFirst(id), fadeMs);
}

void LayoutManager::removeAllChildren(const juce::String& id, int fadeMs)
{
    if (!onMessageThread())
    {
        postOperation(
            removeAllChildrenCode, [=](LayoutManager& manager) { manager.removeAllChildren(id, fadeMs); }, nullptr);
        return;
    }
    auto* component = findFirst(id);
    if (component == nullptr)
        return;
    // Taken from a list made first: a fading child stays a child until its fade is over. The
    // component's own widget is not one of the children the skin gave it.
    juce::Array<juce::Component::SafePointer<juce::Component>> children;
    for (int index = 0; index < component->getNumLayoutChildComponents(); ++index)
        if (auto* child = component->getLayoutChildComponent(index); child != component->getStylableComponent())
            children.add(child);
    for (int index = children.size(); --index >= 0;)
    {
        auto* child = children.getReference(index).getComponent();
        if (child == nullptr)
            continue;
        if (auto* layout = dynamic_cast<LayoutComponent*>(child))
            dismissComponent(layout, fadeMs);
        else
        {
            // A plain component is detached and deleted at once; fadeMs applies to
            // LayoutComponents.
            if (auto* parent = child->getParentComponent())
                parent->removeChildComponent(child);
            delete child;
        }
    }
}

// --- message-thread operations ----------------------------------------------------------------

void LayoutManager::dismissComponent(LayoutComponent* component, int fadeMs)
{
    if (component == nullptr)
        return;
    if (fadeMs <= 0)
    {
        finishDismiss(component);
        return;
    }
    // The component itself fades (it stays a child until then), so a dismissed component is seen to go.
    juce::Desktop::getInstance().getAnimator().animateComponent(component, component->getBounds(), 0.0f, fadeMs, false,
                                                                1.0, 1.0);
    // The component may be deleted in some other way before the fade ends; the callback then has
    // nothing to do.
    juce::Component::SafePointer<LayoutComponent> target(component);
    dismissals.callAfter(fadeMs, [this, target] {
        if (target != nullptr)
            finishDismiss(target.getComponent());
    });
}

// Detaches, unregisters and deletes the component, which must not be null. The deletion has to
// stay last, as the steps before it still use the component.
void LayoutManager::finishDismiss(LayoutComponent* component)
{
    if (auto* parent = component->getParentComponent(); dynamic_cast<LayoutComponent*>(parent) != nullptr)
        parent->removeChildComponent(component);
    // desktopComponents and desktopComponentParents run in parallel: the same index links a
    // component on the desktop to the one it belongs to. Both entries must go together or later
    // indexes would no longer match.
    const int owned = desktopComponentParents.indexOf(component);
    if (owned >= 0)
    {
        auto* desktopComponent = desktopComponents[owned];
        desktopComponent->removeFromDesktop();
        desktopComponent->removeComponentListener(this);
        // Back under its owner before cancelAnimationsBelow walks the children, so its animations
        // are cancelled as well.
        component->addChildComponent(desktopComponent);
        desktopComponents.remove(owned);
        desktopComponentParents.remove(owned);
    }
    registry.unregisterComponent(*component, true);
    cancelAnimationsBelow(*component);
    if (component == body)
    {
        // The listener is removed while the pointer is still set. With body null, endLoadBatch and
        // editStyleClass leave out their work on the tree.
        body->removeComponentListener(this);
        body = nullptr;
    }
    delete component;
}

// Moves a component under another parent, placed by a reference sibling if one is named. Several
// components may share the parent's id, so the choice falls first on one that is on screen, then
// on one whose own style and ancestors' styles are visible, and last on whatever findFirst gives.
void LayoutManager::moveComponent(const juce::String& id, const juce::String& newParentId,
                                  const juce::String& firstReferenceId, const juce::String& secondReferenceId)
{
    // A style that does not set visibility counts as visible.
    const auto styleVisible = [](const LayoutComponent& component) {
        return !component.getStyle().visible.isSet() || component.getStyle().visible.getValue();
    };
    const auto candidates = registry.getComponentsByComponentID(newParentId);
    LayoutComponent* newParent = nullptr;
    for (auto* candidate : candidates)
        if (auto* layout = dynamic_cast<LayoutComponent*>(candidate);
            layout != nullptr && layout->isShowing() && styleVisible(*layout))
        {
            newParent = layout;
            break;
        }
    // A component can be visible by style and still not be showing, for instance while its window
    // is closed, so this second search goes by styles alone.
    if (newParent == nullptr)
        for (auto* candidate : candidates)
        {
            auto* layout = dynamic_cast<LayoutComponent*>(candidate);
            if (layout == nullptr || !styleVisible(*layout))
                continue;
            bool ancestorsVisible = true;
            for (auto* ancestor = getParentLayoutComponent(layout); ancestor != nullptr && ancestorsVisible;
                 ancestor = getParentLayoutComponent(ancestor))
                ancestorsVisible = styleVisible(*ancestor);
            if (ancestorsVisible)
            {
                newParent = layout;
                break;
            }
        }
    if (newParent == nullptr)
        newParent = findFirst(newParentId);
    auto* component = findFirst(id);
    if (newParent == nullptr || component == nullptr)
        return;
    // Taken out before positions are worked out, so that in a move within one parent the indexes
    // count the remaining siblings.
    if (auto* parent = component->getParentComponent(); dynamic_cast<LayoutComponent*>(parent) != nullptr)
        parent->removeChildComponent(component);
    // Positions count the parent's children from the skin; its own widget (child 0) is left out.
    auto* widget = newParent->getStylableComponent();
    const int widgetOffset = widget != nullptr && widget->getParentComponent() == newParent ? 1 : 0;
    const auto indexOf = [&](const juce::String& referenceId) {
        auto* reference = findFirst(referenceId);
        const int index = reference != nullptr ? newParent->getIndexOfChildComponent(reference) : -1;
        return index >= 0 ? index - widgetOffset : -1;
    };
    int position = -1;
    // With the widget at 0, A at 1 and B at 2, a first reference of A gives 0 + 1 = 1, and adding
    // the widget offset gives 2, the place between A and B. If both references are empty the
    // position stays -1.
    if (firstReferenceId.isNotEmpty())
        position = indexOf(firstReferenceId) + 1;
    else if (secondReferenceId.isNotEmpty())
        position = indexOf(secondReferenceId) - 1;
    // A negative position is left as it is, because addChildComponent takes it to mean the end of
    // the list.
    if (position >= 0)
        position += widgetOffset;
    newParent->addChildComponent(component, position);
    const auto stamp = nowStamp();
    for (auto& child : getLayoutChildrenNow(*newParent))
        if (child != nullptr)
            layoutComponent(stamp, child, false, newParent, true, false);
}

// A component without a behaviour is reported as not having the class, whatever its style lists.
bool LayoutManager::hasClass(const juce::String& id, const juce::String& className) const
{
    auto* component = findFirst(id);
    if (component == nullptr || component->getBehaviour() == nullptr)
        return false;
    return component->getStyle().classes.contains(className);
}

// Changes one property of a class definition and restyles the components that use the class. An
// unknown class is not created.
void LayoutManager::editStyleClass(const juce::String& className, const juce::String& property,
                                   const juce::String& value)
{
    if (const auto* definition = styleClasses.find(className))
    {
        // The definition found is const, so a copy is edited and stored back under the same name.
        LayoutComponentStyle edited = *definition;
        edited.setProperty(property, value);
        styleClasses.set(className, edited);
    }
    if (body == nullptr)
        return;
    juce::Array<LayoutComponent*> components;
    collectLayoutComponentsAfterDescendants(*body, components);
    for (auto* component : components)
    {
        auto& style = component->getStyle();
        if (!style.classes.contains(className))
            continue;
        // The reset drops what the old definition had set before the edited one is applied with
        // the component's other classes.
        style.reset(false);
        style.applyClasses(styleClasses);
        if (auto* behaviour = component->getBehaviour())
            behaviour->applyStyle(style, currentSource, true);
        updateLayout(getParentLayoutComponent(component), false, false, false, nowStamp());
    }
}

// Asks the widget first, counting its children as part of it. Failing that, the last mouse source
// must have the widget itself beneath it, not one of its children.
bool LayoutManager::isMouseOver(const juce::String& id) const
{
    auto* component = findFirst(id);
    auto* inner = component != nullptr ? component->getStylableComponent() : nullptr;
    if (inner == nullptr)
        return false;
    if (inner->isMouseOver(true))
        return true;
    auto& desktop = juce::Desktop::getInstance();
    const int sources = desktop.getNumMouseSources();
    // Without this test the index sources - 1 below would be -1.
    if (sources == 0)
        return false;
    return desktop.getMouseSource(sources - 1)->getComponentUnderMouse() == inner;
}

void LayoutManager::setTemplateArgument(const juce::String& id, const juce::String& name, const juce::String& value)
{
    if (auto* component = findFirst(id))
        setComponentTemplateArgument(component, name, value);
}

void LayoutManager::registerPrebuiltComponent(juce::Component* component, const juce::String& id)
{
    getComponentFactory().registerPrebuiltComponent(component, id);
}

void LayoutManager::registerRequest(Request* request)
{
    // emplace does not overwrite, so under a name already in use the earlier request stays. To
    // replace one, call unregisterRequest first.
    if (request != nullptr)
        requests.emplace(request->getName(), request);
}

void LayoutManager::unregisterRequest(const juce::String& name) { requests.erase(name); }

// An unknown name gives false, which a caller cannot tell from a request that answered false.
bool LayoutManager::getAnswerFromRequest(const juce::String& name, const juce::String& question)
{
    const auto entry = requests.find(name);
    return entry != requests.end() && entry->second->answer(question);
}

void LayoutManager::setActiveTouchbar(const juce::String& name)
{
    if (touchbarManager != nullptr)
        touchbarManager->setActiveTouchbar(name);
}

juce::String LayoutManager::getActiveTouchbar() const
{
    return touchbarManager != nullptr ? touchbarManager->getActiveTouchbar() : juce::String();
}

// --- commands ---------------------------------------------------------------------------------

void LayoutManager::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    commands.addArray({ reloadLayoutAndStyleCommand, reloadLayoutCommand, reloadStyleCommand, openLayoutCommand,
                        enableDebugTrackingCommand, disableDebugTrackingCommand });
}

// The shortcuts are added just when there is a debug window, so without one F5 stays free for the
// application. An unknown command leaves the result untouched.
void LayoutManager::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const auto describe = [&result](const char* name, const char* category) {
        result.setInfo(name, name, category, 0);
    };
    // With the debug window, F5 reloads everything and Ctrl+F5 asks for a layout.
    const bool keys = debugWindow != nullptr;
    switch (commandID)
    {
        case reloadLayoutAndStyleCommand:
            describe("Reload layout and style", "Layout");
            if (keys)
                result.addDefaultKeypress(juce::KeyPress::F5Key, juce::ModifierKeys::noModifiers);
            break;
        case reloadLayoutCommand: describe("Reload layout", "Layout"); break;
        case reloadStyleCommand: describe("Reload style", "Layout"); break;
        case openLayoutCommand:
            describe("Open layout", "Layout");
            if (keys)
                result.addDefaultKeypress(juce::KeyPress::F5Key, juce::ModifierKeys::ctrlModifier);
            break;
        case enableDebugTrackingCommand: describe("enableDebugTracking", "debug"); break;
        case disableDebugTrackingCommand: describe("disableDebugTracking", "debug"); break;
        default: break;
    }
}

bool LayoutManager::perform(const InvocationInfo& info)
{
    // A private manager passes -1 instead of the index held by the shared SkinManager.
    const int skinIndex = isPrivate ? -1 : SkinManager::getInstance().getCurrentSkinIndex();
    switch (info.commandID)
    {
        case reloadLayoutAndStyleCommand: reloadSkin(true, true, true, skinIndex, false); return true;
        case reloadLayoutCommand: reloadSkin(false, false, true, skinIndex, false); return true;
        case reloadStyleCommand: reloadSkin(true, false, false, skinIndex, false); return true;
        case enableDebugTrackingCommand:
        case disableDebugTrackingCommand:
            if (debugProxy != nullptr)
                debugProxy->setTracking(info.commandID == enableDebugTrackingCommand);
            // Counts as handled even when there is no debugProxy to switch.
            return true;
        default: return false;
    }
}
} // namespace ormolay
