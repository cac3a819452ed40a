/*
 * Receives item and file drags for a component and either handles them itself or passes them to a
 * neighbouring target under the pointer. Moves look up the neighbour afresh; a current one gets
 * the events in its own coordinates while the zone's indicator is hidden. Otherwise the zone runs
 * its own drag, where beginOwnDrag saves and replaces a cursor and endOwnDrag puts it back. Item
 * and file drags keep separate current targets but share the cursor, indicator and source state.
 * The zone listens to each current target's component so that a deleted one is forgotten.
 */
#include "plinth/widgets/DropZone.h"

#include "plinth/widgets/DragCursors.h"

namespace plinth
{
namespace
{
juce::Component* dropZoneComponentUnderPointer()
{
    return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
}
} // namespace

DropZone::~DropZone()
{
    if (currentTargetComponent != nullptr)
        currentTargetComponent->removeComponentListener(this);
    if (currentFileTargetComponent != nullptr)
        currentFileTargetComponent->removeComponentListener(this);
}

// The cast finds the component that this object also is. It gives null when there is none, so
// callers check before use.
juce::Component* DropZone::zoneComponent() { return dynamic_cast<juce::Component*>(this); }

void DropZone::repaintZone()
{
    if (auto* zone = zoneComponent())
        zone->repaint();
}

// Searches the branches beside the zone's parent: in each other child of the grandparent it takes
// the deepest component at the point and offers that component's parent to accepts. The first one
// accepted, in child order, wins; without a grandparent there is nothing to search.
juce::Component* DropZone::findNeighbour(juce::Point<int> pointInZone,
                                         const std::function<bool(juce::Component&)>& accepts)
{
    auto* zone = zoneComponent();
    auto* parent = zone != nullptr ? zone->getParentComponent() : nullptr;
    auto* grandparent = parent != nullptr ? parent->getParentComponent() : nullptr;
    if (grandparent == nullptr)
        return nullptr;
    const auto onScreen = zone->localPointToGlobal(pointInZone);
    for (auto* child : grandparent->getChildren())
    {
        if (child == zone || child == parent)
            continue;
        auto* deepest = child->getComponentAt(child->getLocalPoint(nullptr, onScreen));
        // When the point hits the child itself and nothing inside it, the candidate is the
        // grandparent.
        auto* candidate = deepest != nullptr ? deepest->getParentComponent() : nullptr;
        if (candidate != nullptr && accepts(*candidate))
            return candidate;
    }
    return nullptr;
}

// The lambda sets found when it accepts, so the returned target and component are two views of one
// object, both set or both null.
juce::DragAndDropTarget* DropZone::findTarget(const SourceDetails& details, juce::Point<int> pointInZone,
                                              juce::Component*& component)
{
    juce::DragAndDropTarget* found = nullptr;
    component = findNeighbour(pointInZone, [&](juce::Component& candidate) {
        auto* target = dynamic_cast<juce::DragAndDropTarget*>(&candidate);
        // Interest is asked with the position already converted, so a target that decides by
        // position judges its own coordinates.
        if (target == nullptr || !target->isInterestedInDragSource(detailsFor(candidate, details)))
            return false;
        found = target;
        return true;
    });
    return found;
}

juce::FileDragAndDropTarget* DropZone::findFileTarget(const juce::StringArray& files, juce::Point<int> pointInZone,
                                                      juce::Component*& component, juce::Point<int>& pointInTarget)
{
    // The real paths throughout: a neighbour that takes only some files must see which they are.
    juce::FileDragAndDropTarget* found = nullptr;
    component = findNeighbour(pointInZone, [&](juce::Component& candidate) {
        auto* target = dynamic_cast<juce::FileDragAndDropTarget*>(&candidate);
        if (target == nullptr || !target->isInterestedInFileDrag(files))
            return false;
        found = target;
        return true;
    });
    if (component != nullptr)
        pointInTarget = component->getLocalPoint(zoneComponent(), pointInZone);
    return found;
}

juce::DragAndDropTarget::SourceDetails DropZone::detailsFor(juce::Component& target, const SourceDetails& details)
{
    // The routed target sees the position in its own coordinates, as if it had the drag itself.
    return { details.description, details.sourceComponent.get(),
             target.getLocalPoint(zoneComponent(), details.localPosition) };
}

void DropZone::setCurrentTarget(juce::DragAndDropTarget* target, juce::Component* component)
{
    // Leaving the old component before joining the new one keeps the registration balanced even
    // when both are the same. Two nulls just clear the target.
    if (currentTargetComponent != nullptr)
        currentTargetComponent->removeComponentListener(this);
    currentTarget = target;
    currentTargetComponent = component;
    if (component != nullptr)
        component->addComponentListener(this);
}

void DropZone::switchFileTarget(juce::FileDragAndDropTarget* target, juce::Component* component,
                                const juce::StringArray& files, juce::Point<int> pointInTarget)
{
    // The old target gets its exit before the new one gets its enter, so the two never hold the
    // drag together. target and component must be both set or both null, as findFileTarget returns
    // them.
    if (currentFileTarget != nullptr)
    {
        currentFileTarget->fileDragExit(files);
        currentFileTargetComponent->removeComponentListener(this);
    }
    if (target != nullptr)
    {
        target->fileDragEnter(files, pointInTarget.x, pointInTarget.y);
        component->addComponentListener(this);
    }
    currentFileTarget = target;
    currentFileTargetComponent = component;
}

void DropZone::selectCursorFor(juce::DragAndDropTarget& target, const SourceDetails& details)
{
    // The query interface is optional: a target without it gets the zone's drag cursor, chosen by
    // the position in zone coordinates.
    auto* query = dynamic_cast<DragCursorQuery*>(&target);
    if (query != nullptr && query->shouldShowNormalCursor(details))
        setCursor(getRefusedDropCursor());
    else
        setCursor(getDragCursor(details.localPosition.x, details.localPosition.y));
}

void DropZone::saveCursor()
{
    // A second save during the same drag would store the drag cursor as the original. endOwnDrag
    // clears the flag when it puts the cursor back.
    if (cursorSaved)
        return;
    savedCursor = cursorComponent != nullptr ? cursorComponent->getMouseCursor() : juce::MouseCursor::NormalCursor;
    cursorSaved = true;
}

void DropZone::setCursor(const juce::MouseCursor& cursor)
{
    if (cursor == currentCursor)
        return;
    // Recorded even without a cursor component, because itemDragMove gives currentCursor to the
    // next component it finds under the pointer.
    currentCursor = cursor;
    if (cursorComponent != nullptr)
        cursorComponent->setMouseCursor(cursor);
}

void DropZone::beginOwnDrag(juce::Component* source, juce::Point<int> position)
{
    juce::Component* under = dropZoneComponentUnderPointer();
    if (under == nullptr)
        under = zoneComponent();
    // The source keeps its own cursor while the pointer is still over it. This has to be settled
    // before saveCursor reads cursorComponent, and saveCursor has to run before setCursor replaces
    // what it saves.
    cursorComponent = under == source ? nullptr : under;
    saveCursor();
    setCursor(getDragCursor(position.x, position.y));
    showingIndicator = true;
    repaintZone();
    dragSource = source;
}

void DropZone::endOwnDrag()
{
    juce::Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate();
    if (cursorComponent != nullptr && cursorSaved)
    {
        cursorComponent->setMouseCursor(savedCursor);
        // Keeps setCursor's comparison in step with what the component now shows; otherwise the
        // next drag could skip setting the same drag cursor.
        currentCursor = savedCursor;
        cursorSaved = false;
    }
    cursorComponent = nullptr;
    showingIndicator = false;
    repaintZone();
    dragSource = nullptr;
}

bool DropZone::isInterestedInDragSource(const SourceDetails& details)
{
    // The framework asks before it sets the details' position for this target: the pointer says where.
    auto* zone = zoneComponent();
    const auto pointer = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    juce::Component* component = nullptr;
    // A willing neighbour is looked for first, so even a disabled zone accepts a drag in order to
    // route it.
    if (zone != nullptr && findTarget(details, zone->getLocalPoint(nullptr, pointer), component) != nullptr)
        return true;
    if (zone != nullptr && !zone->isEnabled())
        return false;
    return isInterestedInDescription(details.description.toString(), details.sourceComponent.get());
}

void DropZone::itemDragEnter(const SourceDetails& details)
{
    juce::Component* component = nullptr;
    auto* routed = findTarget(details, details.localPosition, component);
    if (routed == nullptr)
    {
        beginOwnDrag(details.sourceComponent.get(), details.localPosition);
        return;
    }
    setCurrentTarget(routed, component);
    routed->itemDragEnter(detailsFor(*component, details));
    showingIndicator = false;
    repaintZone();
    selectCursorFor(*routed, details);
    dragSource = details.sourceComponent.get();
}

void DropZone::itemDragMove(const SourceDetails& details)
{
    juce::Component* under = dropZoneComponentUnderPointer();
    juce::Component* component = nullptr;
    auto* routed = findTarget(details, details.localPosition, component);
    saveCursor();

    // itemDragExit clears dragSource even when it keeps a target, so a drag that comes back is
    // given its source again here.
    if (dragSource == nullptr)
        dragSource = details.sourceComponent.get();
    if (dragSource != details.sourceComponent.get())
    {
        DBG("I am not the one you want.");
    }

    if (under != nullptr && under != cursorComponent && under != dragSource)
    {
        if (cursorComponent != nullptr)
            cursorComponent->setMouseCursor(savedCursor);
        cursorComponent = under;
        under->setMouseCursor(currentCursor);
    }

    // A target is only left here, not exchanged: if routed is another neighbour, this move sends
    // the exit and shows the indicator, and the next move enters the new one through the branch
    // below.
    if (currentTarget != nullptr)
    {
        if (routed == currentTarget)
        {
            currentTarget->itemDragMove(detailsFor(*currentTargetComponent, details));
            showingIndicator = false;
        }
        else
        {
            currentTarget->itemDragExit(detailsFor(*currentTargetComponent, details));
            setCurrentTarget(nullptr, nullptr);
            showingIndicator = true;
        }
        repaintZone();
    }
    else if (routed != nullptr)
    {
        setCurrentTarget(routed, component);
        const auto routedDetails = detailsFor(*component, details);
        routed->itemDragEnter(routedDetails);
        routed->itemDragMove(routedDetails);
        selectCursorFor(*routed, details);
        showingIndicator = false;
        repaintZone();
    }
    else if (cursorFeedback)
    {
        setCursor(getDragCursor(details.localPosition.x, details.localPosition.y));
        repaintZone();
    }
}

void DropZone::itemDragExit(const SourceDetails& details)
{
    if (currentTarget == nullptr)
    {
        endOwnDrag();
        return;
    }
    const auto pointer = currentTargetComponent->getLocalPoint(
        nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt());
    // hitTest is asked as well as the bounds, because a component may refuse points inside its
    // rectangle. If both agree, currentTarget is kept and gets no itemDragExit.
    if (currentTargetComponent->getLocalBounds().contains(pointer)
        && currentTargetComponent->hitTest(pointer.x, pointer.y))
    {
        // The drag has moved onto the target itself, not away from it.
        showingIndicator = false;
        repaintZone();
        dragSource = nullptr;
        return;
    }
    // The exit goes first, as detailsFor needs the component that setCurrentTarget then clears.
    currentTarget->itemDragExit(detailsFor(*currentTargetComponent, details));
    setCurrentTarget(nullptr, nullptr);
    endOwnDrag();
}

void DropZone::itemDropped(const SourceDetails& details)
{
    if (currentTarget != nullptr)
    {
        // If the drop deletes the target, componentBeingDeleted has cleared both pointers by the
        // time setCurrentTarget runs, which then has nothing to detach.
        currentTarget->itemDropped(detailsFor(*currentTargetComponent, details));
        // The drag is over: a later one starts from idle.
        setCurrentTarget(nullptr, nullptr);
    }
    else
        itemDroppedOnZone(details.description.toString(), details.sourceComponent.get(), details.localPosition.x,
                          details.localPosition.y);
    if (cursorComponent != nullptr)
        endOwnDrag();
    else
    {
        showingIndicator = false;
        repaintZone();
        dragSource = nullptr;
    }
}

bool DropZone::isInterestedInFileDrag(const juce::StringArray& files)
{
    auto* zone = zoneComponent();
    // Unlike for item drags, neighbours are not asked here: the zone's enabled state and its own
    // file filter decide.
    return (zone == nullptr || zone->isEnabled()) && isInterestedInFiles(files);
}

// A file drag names no source component, hence the null. Routing to a neighbour waits for the
// first move or the drop.
void DropZone::fileDragEnter(const juce::StringArray&, int x, int y) { beginOwnDrag(nullptr, { x, y }); }

void DropZone::fileDragMove(const juce::StringArray& files, int x, int y)
{
    juce::Component* component = nullptr;
    juce::Point<int> pointInTarget;
    auto* routed = findFileTarget(files, { x, y }, component, pointInTarget);
    if (routed != nullptr)
        showingIndicator = false;
    // Equality includes no target before and none now, where the zone shows its indicator. When a
    // target is left for none, this move only performs the switch and the indicator returns with
    // the next one.
    if (routed == currentFileTarget)
    {
        if (routed != nullptr)
            routed->fileDragMove(files, pointInTarget.x, pointInTarget.y);
        else
            showingIndicator = true;
    }
    else
        switchFileTarget(routed, component, files, pointInTarget);

    if (!showingIndicator)
        repaintZone();
    else if (cursorFeedback)
    {
        setCursor(getDragCursor(x, y));
        repaintZone();
    }
}

void DropZone::fileDragExit(const juce::StringArray& files)
{
    if (currentFileTarget == nullptr)
    {
        endOwnDrag();
        return;
    }
    currentFileTarget->fileDragExit(files);
    currentFileTargetComponent->removeComponentListener(this);
    currentFileTarget = nullptr;
    currentFileTargetComponent = nullptr;
}

void DropZone::filesDropped(const juce::StringArray& files, int x, int y)
{
    juce::Component* component = nullptr;
    juce::Point<int> pointInTarget;
    auto* routed = findFileTarget(files, { x, y }, component, pointInTarget);
    // The drop may land on another neighbour than the last move did; going through the switch
    // gives that target an enter before its drop.
    if (routed != currentFileTarget)
        switchFileTarget(routed, component, files, pointInTarget);
    if (routed != nullptr)
    {
        routed->filesDropped(files, pointInTarget.x, pointInTarget.y);
        if (showingIndicator)
            filesDroppedOnZone(files, x, y);
        // The drag is over: a later one starts from idle.
        currentFileTargetComponent->removeComponentListener(this);
        currentFileTarget = nullptr;
        currentFileTargetComponent = nullptr;
    }
    else
    {
        showingIndicator = true;
        filesDroppedOnZone(files, x, y);
    }
    if (cursorComponent != nullptr)
        endOwnDrag();
}

void DropZone::componentBeingDeleted(juce::Component& component)
{
    // Forgetting the target and its component together keeps them both set or both null, which the
    // other methods rely on when they test only one of the two.
    if (&component == currentFileTargetComponent)
    {
        currentFileTarget = nullptr;
        currentFileTargetComponent = nullptr;
    }
    else if (&component == currentTargetComponent)
    {
        currentTarget = nullptr;
        currentTargetComponent = nullptr;
    }
    else
        return;
    component.removeComponentListener(this);
}

// With these defaults the zone takes nothing itself: isInterestedInDragSource is true only when a
// neighbour wants the item, and isInterestedInFileDrag is false.
bool DropZone::isInterestedInDescription(const juce::String&, juce::Component*) { return false; }

void DropZone::itemDroppedOnZone(const juce::String&, juce::Component*, int, int) {}

bool DropZone::isInterestedInFiles(const juce::StringArray&) { return false; }

void DropZone::filesDroppedOnZone(const juce::StringArray&, int, int) {}

juce::MouseCursor DropZone::getDragCursor(int, int) { return juce::MouseCursor::DraggingHandCursor; }

void DropZone::paintDropIndicatorIfShowing(juce::Graphics& g)
{
    if (showingIndicator)
        paintDropIndicator(g, dragSource.getComponent());
}

void DropZone::paintDropIndicator(juce::Graphics& g, juce::Component* source)
{
    auto* zone = zoneComponent();
    // A drag that began in the zone itself gets no indicator; file drags pass a null source and do
    // get one.
    if (zone == nullptr || source == zone)
        return;
    const int w = zone->getWidth();
    const int h = zone->getHeight();
    g.fillAll(juce::Colours::black.withAlpha(0.6f));
    g.setColour(juce::Colour(211, 211, 211));
    // The inset of 2 keeps the 2-pixel line inside the zone, as it reaches 1 pixel to either side
    // of its path. A 100 by 50 zone gets a 96 by 46 frame, and jmax stops a zone smaller than 4
    // from giving a negative size.
    g.drawRoundedRectangle(2.0f, 2.0f, static_cast<float>(juce::jmax(w - 4, 0)),
                           static_cast<float>(juce::jmax(h - 4, 0)), 2.0f, 2.0f);
    g.setFont(juce::Font(20.0f, juce::Font::bold));
    g.drawText("Drop Zone", 0, 0, w, h, juce::Justification::centred, true);
}
} // namespace plinth
