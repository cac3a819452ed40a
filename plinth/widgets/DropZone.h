#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plinth
{
/** For a drag target that a drop zone routes drags to: whether the refused-drop cursor (the
    framework's default cursor) shows while the target has the drag (else the zone's drag cursor). The framework's drag
   target lacks this query. */
class DragCursorQuery
{
public:
    virtual ~DragCursorQuery() = default;
    virtual bool shouldShowNormalCursor(const juce::DragAndDropTarget::SourceDetails&) { return false; }
};

/** A mixin for a component (found by a dynamic cast) that takes component drags and file drags.
    While a drag passes over it, a drag target of the neighbouring part of the tree under the pointer
    (among the children of the zone's grandparent) gets the drag; where none takes it, the zone itself
    is the target: it shows its drag cursor, paints a "Drop Zone" overlay (call
    paintDropIndicatorIfShowing after the children) and hands the drop to its own operations.
    Message thread only. */
class DropZone : public juce::DragAndDropTarget, public juce::FileDragAndDropTarget, public juce::ComponentListener
{
public:
    ~DropZone() override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragMove(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    void componentBeingDeleted(juce::Component& component) override;

    /** The zone's own interest in a component drag (description as text). */
    virtual bool isInterestedInDescription(const juce::String& description, juce::Component* source);
    /** A component drag dropped on the zone itself, at (x, y) in the zone component. */
    virtual void itemDroppedOnZone(const juce::String& description, juce::Component* source, int x, int y);
    virtual bool isInterestedInFiles(const juce::StringArray& files);
    virtual void filesDroppedOnZone(const juce::StringArray& files, int x, int y);
    virtual juce::MouseCursor getDragCursor(int x, int y);
    /** The overlay: 60 % black, a light grey outline and "Drop Zone"; nothing for a drag from the zone
        component itself. */
    virtual void paintDropIndicator(juce::Graphics& g, juce::Component* dragSource);

    /** Whether the zone updates its drag cursor as the pointer moves while it is the target. */
    void setCursorFeedback(bool on) { cursorFeedback = on; }
    void paintDropIndicatorIfShowing(juce::Graphics& g);

private:
    juce::Component* zoneComponent();
    juce::Component* findNeighbour(juce::Point<int> pointInZone, const std::function<bool(juce::Component&)>& accepts);
    juce::DragAndDropTarget* findTarget(const SourceDetails& details, juce::Point<int> pointInZone,
                                        juce::Component*& component);
    juce::FileDragAndDropTarget* findFileTarget(const juce::StringArray& files, juce::Point<int> pointInZone,
                                                juce::Component*& component, juce::Point<int>& pointInTarget);
    SourceDetails detailsFor(juce::Component& target, const SourceDetails& details);
    void setCurrentTarget(juce::DragAndDropTarget* target, juce::Component* component);
    void switchFileTarget(juce::FileDragAndDropTarget* target, juce::Component* component,
                          const juce::StringArray& files, juce::Point<int> pointInTarget);
    void selectCursorFor(juce::DragAndDropTarget& target, const SourceDetails& details);
    void beginOwnDrag(juce::Component* source, juce::Point<int> position);
    void endOwnDrag();
    void saveCursor();
    void setCursor(const juce::MouseCursor& cursor);
    void repaintZone();

    juce::DragAndDropTarget* currentTarget = nullptr;
    juce::Component* currentTargetComponent = nullptr;
    juce::FileDragAndDropTarget* currentFileTarget = nullptr;
    juce::Component* currentFileTargetComponent = nullptr;
    juce::MouseCursor savedCursor;
    bool showingIndicator = false;
    bool cursorFeedback = false;
    juce::Component::SafePointer<juce::Component> dragSource;
    juce::Component::SafePointer<juce::Component> cursorComponent;
    bool cursorSaved = false;
    juce::MouseCursor currentCursor;
};
} // namespace plinth
