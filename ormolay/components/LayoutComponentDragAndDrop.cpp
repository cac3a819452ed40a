/*
 * Runs the drag-and-drop side of a layout component: it starts item drags, asks script handlers
 * whether a drop is welcome, shows feedback and reports the drop. Item and file drags each pass
 * through an interest question and an enter step, then an exit, a drop or a cancel. Feedback is
 * either a highlight painted by the component or a separate desktop window laid over it, whose own
 * drag callbacks are forwarded to the component. The component's exit methods only hide that
 * window, while its drop and cancel methods delete it, so the window may be destroyed from inside
 * its own callback.
 */
#include "ormolay/components/LayoutComponent.h"

#include "ormolay/scripting/GuiActionManager.h"
#include "plinth/widgets/DragCursors.h"

namespace ormolay
{
namespace
{
/** Temporary, ignoring clicks and key presses: the drop window and the native proxy. */
constexpr int overlayWindowFlags = juce::ComponentPeer::windowIsTemporary
                                   | juce::ComponentPeer::windowIgnoresMouseClicks
                                   | juce::ComponentPeer::windowIgnoresKeyPresses;

const juce::MouseCursor& dropCursorFor(bool forbidden)
{
    return forbidden ? plinth::getRefusedDropCursor() : plinth::getAcceptedDropCursor();
}

// Null when the mouse is over none of the application's components, so the result has to be
// checked before use.
juce::Component* componentUnderMainMouse()
{
    return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
}
} // namespace

// An element without a handler for the attribute yields an empty string, which matches neither
// "true" nor "false". The two interest questions therefore default to no, and the "canDrag"
// question defaults to allowed. Callers that need the answer pass synchronous as true; the drop
// notifications ignore the result and pass false.
juce::String LayoutComponent::runDropHandler(const juce::String& attribute, const char* label,
                                             const juce::String& argument, bool synchronous)
{
    const auto handler = getHandlerName(attribute);
    if (handler.isEmpty())
        return {};
    // The text goes to the script as a string value, never spliced into source text.
    return GuiActionManager::getInstance().runHandler(handler, { argument }, label, synchronous);
}

void LayoutComponent::mouseDrag(const juce::MouseEvent& event)
{
    const auto description = eventBindings.dragDescription.toString();
    if (description.isNotEmpty())
        if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this))
        {
            // An image left empty makes JUCE draw the drag from a snapshot of the source
            // component. Drag events keep coming while the mouse moves, but the container ignores
            // further calls once this component is being dragged.
            juce::ScaledImage image;
            if (dragHighlightPainter != nullptr && dragHighlightStyled)
                image = juce::ScaledImage(dragHighlightPainter->getCurrentImage());
            // The image starts out exactly over the component.
            const auto offset = -event.getEventRelativeTo(this).getPosition();
            // The event is first made relative to this component, then negated: a mouse at (30,
            // 12) inside it gives the offset (-30, -12). The true argument lets the drag reach
            // other desktop windows of the application, which the drop window is.
            container->startDragging(description, this, image, true, &offset, &event.source);
        }
    notify(&Listener::mouseDragged);
}

bool LayoutComponent::isInterestedInDragSource(const SourceDetails& details)
{
    return runDropHandler("isInterestedInDrop", "isInterestedInDragSource", details.description.toString(), true)
           == "true";
}

// Only an explicit "false" from the handler forbids; a missing handler or any other answer allows
// the drag.
bool LayoutComponent::itemDragEnterForbidden(const SourceDetails& details)
{
    return runDropHandler("canDrag", "itemDragEnterForbidden", details.description.toString(), true) == "false";
}

void LayoutComponent::showDropWindow(const juce::MouseCursor& dropCursor)
{
    if (dropWindow != nullptr)
    {
        // A window kept from an earlier enter may have been hidden, and the component may have
        // moved or been resized since, so it is placed again. A new window does the same in its
        // constructor.
        dropWindow->addToDesktop(overlayWindowFlags);
        dropWindow->setBounds(getScreenBounds());
        dropWindow->setVisible(true);
    }
    else
        dropWindow = std::make_unique<Window>(dropHighlightPainter.get(), *this);
    dropWindow->setMouseCursor(dropCursor);
}

void LayoutComponent::itemDragEnter(const SourceDetails& details)
{
    // Listeners may delete this component, so no member may be touched after the notification
    // until the checker has been asked.
    const juce::Component::BailOutChecker checker(this);
    notify(&Listener::itemDragEntered);
    if (checker.shouldBailOut())
        return;
    // A refusal changes only the cursor; the highlight or drop window appears either way.
    const bool forbidden = itemDragEnterForbidden(details);
    if (auto* behaviour = getBehaviour(); behaviour != nullptr && behaviour->needsNativeProxy())
        showDropWindow(dropCursorFor(forbidden)); // a native view hides what is painted over it
    else
        setDropHighlightShown(true);
    // The previous target gets the normal cursor back before another one is watched; otherwise it
    // would keep the drop cursor after the mouse had moved on to a different child.
    if (cursorTarget != nullptr)
        cursorTarget->setMouseCursor(cursor);
    watchCursorTarget(componentUnderMainMouse());
    if (cursorTarget != nullptr)
        cursorTarget->setMouseCursor(dropCursorFor(forbidden));
}

void LayoutComponent::giveCursorBack()
{
    if (cursorTarget != nullptr)
        cursorTarget->setMouseCursor(cursor);
    if (stylableComponent != nullptr)
        stylableComponent->setMouseCursor(cursor);
}

void LayoutComponent::itemDragExit(const SourceDetails&)
{
    // The mouse has already left the watched target, so it is let go before listeners run and
    // before the cursor is given back below.
    if (cursorTarget != nullptr && cursorTarget != componentUnderMainMouse())
        watchCursorTarget(nullptr);
    const juce::Component::BailOutChecker checker(this);
    notify(&Listener::itemDragExited);
    if (checker.shouldBailOut())
        return;
    // Hidden rather than deleted, so that a later enter can reuse it; this method also runs on
    // behalf of the window itself, which is then still inside its own callback.
    if (dropWindow != nullptr)
        dropWindow->setVisible(false);
    giveCursorBack();
    setDropHighlightShown(false);
}

void LayoutComponent::deleteDropWindow() { dropWindow.reset(); }

void LayoutComponent::itemDropped(const SourceDetails& details)
{
    const juce::Component::BailOutChecker checker(this);
    // The cursor is restored before the exit step, because that step may let go of the cursor
    // target, after which it could no longer be reached from here.
    giveCursorBack();
    // A drop also counts as an exit: listeners get itemDragExited, and the highlight is gone
    // before the script handler is started.
    itemDragExit(details);
    if (checker.shouldBailOut())
        return;
    runDropHandler("onDropped", "itemDropped", details.description.toString(), false);
    deleteDropWindow();
}

void LayoutComponent::cancelItemDrag(const SourceDetails& details)
{
    const juce::Component::BailOutChecker checker(this);
    itemDragExit(details);
    if (checker.shouldBailOut())
        return;
    giveCursorBack();
    deleteDropWindow();
}

bool LayoutComponent::isInterestedInFileDrag(const juce::StringArray& files)
{
    // All paths travel as one string: "a.wav" and "b.wav" reach the handler as "a.wav|b.wav".
    return runDropHandler("isInterestedInFileDrop", "isInterestedInFileDrag", files.joinIntoString("|"), true)
           == "true";
}

void LayoutComponent::fileDragEnter(const juce::StringArray&, int, int)
{
    // File drags always show the drop window, whatever the widget.
    dropHighlightShown = true;
    if (dropWindow != nullptr)
        dropWindow->setVisible(true);
    else
        dropWindow = std::make_unique<Window>(dropHighlightPainter.get(), *this);
    repaint();
}

void LayoutComponent::fileDragExit(const juce::StringArray&)
{
    if (dropWindow != nullptr)
        dropWindow->setVisible(false);
    setDropHighlightShown(false);
}

void LayoutComponent::filesDropped(const juce::StringArray& files, int, int)
{
    // Feedback is removed first, then the handler is started, and the window is deleted last
    // because this call may have come through it.
    fileDragExit(files);
    runDropHandler("onFileDropped", "filesDropped", files.joinIntoString("|"), false);
    deleteDropWindow();
}

void LayoutComponent::cancelFileDrag(const juce::StringArray& files)
{
    fileDragExit(files);
    deleteDropWindow();
}

// Drop window -------------------------------------------------------------------------------------

LayoutComponent::Window::Window(BackgroundPainter* highlightPainter, LayoutComponent& ownerComponent)
    : painter(highlightPainter), owner(ownerComponent)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    addToDesktop(overlayWindowFlags);
    // On the desktop a component's bounds are screen coordinates, hence the owner's screen bounds.
    // The window has to be on the desktop before they are set.
    setBounds(owner.getScreenBounds());
    setVisible(true);
    juce::Desktop::getInstance().addGlobalMouseListener(this);
    setName(owner.getName() + " Window");
}

LayoutComponent::Window::~Window()
{
    // The desktop keeps only a raw pointer to the listener, so leaving it registered would send
    // mouse events to a destroyed window.
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    removeFromDesktop();
}

void LayoutComponent::Window::paint(juce::Graphics& g)
{
    // The painter is borrowed from the owner and may be null; an opaque fill then marks the drop
    // area.
    if (painter != nullptr)
        painter->paint(g);
    else
        g.fillAll(juce::Colour(0xffadff2f));
}

bool LayoutComponent::Window::isInterestedInDragSource(const SourceDetails& details)
{
    return owner.isInterestedInDragSource(details);
}

void LayoutComponent::Window::itemDragEnter(const SourceDetails& details) { owner.itemDragEnter(details); }

void LayoutComponent::Window::itemDragExit(const SourceDetails& details)
{
    // The owner is held in a local reference because the member goes away with the window in the
    // last call.
    auto& keptOwner = owner;
    keptOwner.itemDragExit(details);
    keptOwner.giveCursorBack();
    keptOwner.deleteDropWindow(); // this window: nothing of it is touched after this
}

// The owner's method deletes this window before it returns, so nothing may be added after the
// forwarding call. The same holds for filesDropped.
void LayoutComponent::Window::itemDropped(const SourceDetails& details) { owner.itemDropped(details); }

bool LayoutComponent::Window::isInterestedInFileDrag(const juce::StringArray& files)
{
    return owner.isInterestedInFileDrag(files);
}

void LayoutComponent::Window::fileDragEnter(const juce::StringArray& files, int x, int y)
{
    owner.fileDragEnter(files, x, y);
}

void LayoutComponent::Window::fileDragExit(const juce::StringArray& files)
{
    auto& keptOwner = owner;
    keptOwner.fileDragExit(files);
    keptOwner.deleteDropWindow(); // this window: nothing of it is touched after this
}

void LayoutComponent::Window::filesDropped(const juce::StringArray& files, int x, int y)
{
    owner.filesDropped(files, x, y);
}
} // namespace ormolay
