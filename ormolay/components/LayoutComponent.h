#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "ormolay/components/ComponentEventBindings.h"
#include "ormolay/layout/ComponentRegistry.h"
#include "ormolay/style/BackgroundPainter.h"
#include "ormolay/style/BorderPainter.h"
#include "ormolay/style/SharedDrawables.h"
#include "ormolay/style/TemplatedString.h"

#include "plinth/events/MessageListener.h"
#include "plinth/widgets/DropZone.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormolay
{
class SkinSource;
class VirtualDataSource;
class LayoutComponent;
class LayoutComponentProxy;

/** What a layout component asks of the engine that lays out and scripts the interface (the layout
    manager and its script side install one). Every call is made on the message thread; without a
    host the requests are dropped and the stored values show at the next layout pass. */
class LayoutComponentHost
{
public:
    virtual ~LayoutComponentHost() = default;
    /** Lays the component and its children out again. */
    virtual void updateLayout(LayoutComponent& component, bool animate) = 0;
    /** Applies the style sheet's classes to the component and its children again. */
    virtual void restyleComponent(LayoutComponent&) {}
    /** A key press to run the key handling for, as if typed in the component. */
    virtual void keyPressedIn(LayoutComponent&, const juce::KeyPress&) {}
    /** The width (horizontal) or height the component's children need, in pixels; -1 when the host
        cannot tell, and a scrolling component measures its scrolled content instead. */
    virtual int getChildrenLength(LayoutComponent&, bool /*horizontal*/, juce::uint32 /*pass*/) { return -1; }
};

/** The node of an interface built from a skin: a component carrying the element's style, its
    texts and bindings and an optional inner widget (child 0), which it reaches through the
    stylable-component mixin. Message thread. */
class LayoutComponent : public juce::Component,
                        public RegisteredComponent,
                        public juce::DragAndDropTarget,
                        public juce::FileDragAndDropTarget,
                        public plinth::DragCursorQuery,
                        private juce::ComponentListener,
                        private plinth::MessageListener,
                        private juce::Timer,
                        private juce::FocusChangeListener
{
public:
    class NativeProxyComponent;
    class Window;

    /** The layout component that the component is, or null. A layout pass asks this of most of
        the components it meets, and a dynamic_cast through the many bases of the components and
        their widgets took it half its time: this reads a mark among the component's own properties. */
    static LayoutComponent* asLayoutComponent(juce::Component* component) noexcept;
    static const LayoutComponent* asLayoutComponent(const juce::Component* component) noexcept;

    /** The process's host, or none; set and read on the message thread. */
    static void setHost(LayoutComponentHost* host) noexcept;
    static LayoutComponentHost* getHost() noexcept;

    /** Told of a layout component's events; every callback defaults to nothing. Listeners may
        remove themselves, or delete the component, from inside a callback. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void leftButtonUp(LayoutComponent*) {}
        virtual void leftButtonDown(LayoutComponent*) {}
        virtual void rightButtonUp(LayoutComponent*) {}
        virtual void rightButtonDown(LayoutComponent*) {}
        virtual void middleButtonUp(LayoutComponent*) {}
        virtual void middleButtonDown(LayoutComponent*) {}
        virtual void mouseEntered(LayoutComponent*) {}
        virtual void mouseExited(LayoutComponent*) {}
        virtual void mouseDoubleClicked(LayoutComponent*) {}
        virtual void mouseDragged(LayoutComponent*) {}
        virtual void itemDragEntered(LayoutComponent*) {}
        virtual void itemDragExited(LayoutComponent*) {}
        virtual void styleChanged(LayoutComponent*) {}
        virtual void textChanged(LayoutComponent*) {}
    };

    /** Without a style the widget is not attached. ownsAllChildren: the destructor deletes every
        child, the widget included; otherwise only the child layout components. */
    LayoutComponent(juce::Component* widget, const LayoutComponentStyle* style, SkinSource* skinSource,
                    bool ownsAllChildren);
    ~LayoutComponent() override;

    void setStylableComponent(juce::Component* widget);
    juce::Component* getStylableComponent() const noexcept { return stylableComponent; }
    /** Stops listening to the widget and forgets it; it stays among the children. */
    void detachStylableComponent();
    ComponentAdditionalBehaviour* getBehaviour() const;

    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    /** Tells the listeners that the style changed (after an edit made from outside). */
    void notifyStyleChanged() { notify(&Listener::styleChanged); }

    /** Own children (the widget first, then the viewport), then the proxy's layout children, then
        the native proxy's children. */
    int getNumLayoutChildComponents() const;
    juce::Component* getLayoutChildComponent(int index) const;

    /** The widget's name when there is a widget, else the component id. */
    juce::String getId() const;
    /** Component id and widget name become the id; the component's own name is "[id]". */
    void setName(const juce::String& id) override;

    juce::String getText() const;
    /** Any thread; the widget and the listeners hear of it on the message thread. */
    void setText(const juce::String& newText);
    void sendTextChanged();
    void setTooltip(const juce::String& newTooltip);
    /** The tooltip text stored here (the widget shows it when it can). */
    const juce::String& getTooltip() const noexcept { return tooltip; }
    void refreshTooltip();
    void setHandlesMouseEvents(bool handles);

    void setDataSourceUri(const juce::String& uri) { dataSourceUri = uri; }
    void bindDataSource();
    void releaseDataSource();
    VirtualDataSource* getVirtualDataSource() const noexcept { return virtualDataSource.get(); }

    void setComponentValue(const control::ControlAddress& address, const control::ControlValue& value);
    /** Told of every control value a component takes (a list's row template, whose rows are
        built without registering and so hear their controls only through it). */
    class ValueWatcher
    {
    public:
        virtual ~ValueWatcher() = default;
        virtual void componentValueSet(LayoutComponent& component, const control::ControlAddress& address,
                                       const control::ControlValue& value) = 0;
    };
    /** Watches this component and the layout components under it; null stops it. */
    void setValueWatcherOfTree(ValueWatcher* watcher);
    control::ControlValue getComponentValue(const control::ControlAddress& address) const;
    bool setTemplateArgument(const juce::String& name, const juce::String& value);
    /** False when the arguments equal the last ones or nothing holds placeholders. */
    bool setTemplateArguments(const juce::StringPairArray& arguments);
    /** From now on, in this component and the layout components inside it, classes that the
        template arguments name decide the visibility (a list row's icon of its type,
        "visible_if_{{type}}_equal_1"); otherwise a restyle keeps the visibility scripts set. */
    void letTemplatedClassesGiveVisibility();
    void getTemplateArgumentNames(juce::StringArray& names) const;

    /** The script function an event attribute names ("onClick", "dragDescription" ...); "onClick",
        "onLeftMouseUp", "onRightMouseUp" and "dragDescription" take template arguments. */
    void setHandlerName(const juce::String& attribute, const juce::String& functionName);
    juce::String getHandlerName(const juce::String& attribute) const;

    void componentPlaced();
    void componentLaidOut();

    /** Any thread: off the message thread each posts itself and returns; on it, it stores the
        value in the style and follows up (restyle, colour hand-over or a relayout). */
    void grabKeyboardFocusAnyThread();
    void setBackgroundImage(const LayoutString& value);
    void setMarginTop(const LayoutInt& value);
    void setMarginBottom(const LayoutInt& value);
    void setMarginLeft(const LayoutInt& value);
    void setMarginRight(const LayoutInt& value);
    void setPaddingTop(const LayoutInt& value);
    void setPaddingBottom(const LayoutInt& value);
    void setPaddingLeft(const LayoutInt& value);
    void setPaddingRight(const LayoutInt& value);
    void setWidth(const LayoutPosition& value, bool animate);
    void setMaxWidth(const LayoutPosition& value);
    void setMinWidth(const LayoutPosition& value);
    void setHeight(const LayoutPosition& value, bool animate);
    void setMaxHeight(const LayoutPosition& value);
    void setMinHeight(const LayoutPosition& value);
    void setX(const LayoutPosition& value, bool animate);
    void setMaxX(const LayoutPosition& value);
    void setMinX(const LayoutPosition& value);
    void setY(const LayoutPosition& value, bool animate);
    void setMaxY(const LayoutPosition& value);
    void setMinY(const LayoutPosition& value);
    void setBorderColor(const LayoutColor& value);
    void setBorderColorOver(const LayoutColor& value);
    void setBackgroundColor(const LayoutColor& value);
    void setBackgroundColorActive(const LayoutColor& value);
    void setBackgroundOverlayColor(const LayoutColor& value);
    void setBackgroundOverlayColorActive(const LayoutColor& value);

    juce::Viewport* getViewport() const noexcept { return viewport.get(); }
    LayoutComponentProxy* getProxy() const noexcept { return proxy; }
    NativeProxyComponent* getNativeProxy() const noexcept { return nativeProxy.get(); }
    const LayoutComponentDisplayedStyle& getDisplayedStyle() const noexcept { return displayedStyle; }
    LayoutComponentDisplayedStyle& getDisplayedStyle() noexcept { return displayedStyle; }

    /** Hands the style to the widget (repainting), settles opacity, tells the listeners. */
    void applyStyle(SkinSource* source);
    void reapplyStyle() { applyStyle(skinSource); }
    /** The widget's effect from "effect": opacity, glow, shadow or desaturate; at most one. */
    void updateEffect();
    void resetEffect();
    void removeEffects();
    /** The widget's cursor from "cursor" (the normal cursor kept here when it is not set). */
    void applyCursor();
    /** Replaces "cursor" and hands it on to the children whose cursor comes from the parent. */
    void setCursor(const juce::String& cursorText);
    juce::MouseCursor getCursor() const { return cursor; }

    /** The highlight painters a drop target and a drag source show; made when an element names a
        drop handler or a drag description, styled by the sheet's highlight classes. */
    void createDropHighlight();
    void setDropHighlightStyle(const LayoutComponentStyle& highlightStyle, SkinSource* source);
    void createDragHighlight();
    void setDragHighlightStyle(const LayoutComponentStyle& highlightStyle, SkinSource* source);
    bool hasDropHighlight() const noexcept { return dropHighlightPainter != nullptr; }
    bool hasDragHighlight() const noexcept { return dragHighlightPainter != nullptr; }
    bool isDragHighlightStyled() const noexcept { return dragHighlightStyled; }
    /** Draws the drop highlight over the children (while an accepted drag is over the component). */
    void setDropHighlightShown(bool shown);
    BackgroundPainter* getDropHighlightPainter() const noexcept { return dropHighlightPainter.get(); }
    BorderPainter* getDropHighlightBorder() const noexcept { return dropHighlightBorder.get(); }
    BackgroundPainter* getDragHighlightPainter() const noexcept { return dragHighlightPainter.get(); }

    const LayoutComponentStyle& getStyle() const noexcept { return style; }
    LayoutComponentStyle& getStyle() noexcept { return style; }
    SkinSource* getSkinSource() const noexcept { return skinSource; }
    void setSwitchIds(const juce::String& switchId, const juce::String& caseId);
    /** The element's hover, drag and handler bindings (see elementAttributes). */
    ComponentEventBindings& getEventBindings() noexcept { return eventBindings; }
    const ComponentEventBindings& getEventBindings() const noexcept { return eventBindings; }

    // RegisteredComponent
    juce::String getRegistryId() const override { return getId(); }
    juce::String getRegistryComponentId() const override { return getComponentID(); }
    juce::Component* getRegistryStylable() const override;
    juce::String getRegistryTypeName() const override;
    bool isRegistryPersistent() const override
    {
        return style.persistantState.isSet() && style.persistantState.getValue();
    }
    juce::String getSwitchId() const override { return switchId; }
    juce::String getSwitchCaseId() const override { return switchCaseId; }
    juce::Array<RegisteredComponent*> getLayoutChildren() const override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;

    void modifierKeysChanged(const juce::ModifierKeys& modifiers) override;

    // Drag and drop: the element's handlers ("isInterestedInDrop", "canDrag", "onDropped",
    // "isInterestedInFileDrop", "onFileDropped") decide; the questions run at once, the drops queued.
    bool isInterestedInDragSource(const SourceDetails& details) override;
    /** True when "canDrag" answers exactly "false": the drag may hover but shows the refused cursor. */
    bool itemDragEnterForbidden(const SourceDetails& details);
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    /** Ends a hover without a drop. */
    void cancelItemDrag(const SourceDetails& details);
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    void cancelFileDrag(const juce::StringArray& files);
    bool shouldShowNormalCursor(const SourceDetails& details) override { return itemDragEnterForbidden(details); }
    /** The desktop window showing the drop highlight over a native view, while it exists. */
    Window* getDropWindow() const noexcept { return dropWindow.get(); }
    bool isDropHighlightShown() const noexcept { return dropHighlightShown; }

    // Desktop presentation ("isOnDesktop"): 0 in the parent, 1 a window of its own at the saved
    // bounds, 2 full screen where the component's centre is, 3 full screen on another display than
    // the main window's (nothing when there is none), 4 the same or else on the main window's own
    // display (the main window keeping the keyboard focus), 5 and above on the display at (0, 0).
    /** Any thread (posted off the message thread). Nothing for the current mode unless forced. With
        three or more displays modes 3 and 4 ask for the screen in a menu; dismissing it restores
        the old mode. */
    void setOnDesktop(int mode, bool force);
    void refreshDesktop() { setOnDesktop(style.isOnDesktop.getValue(), true); }
    /** Any thread: the window style flags (137 when not set), applied again at once. */
    void setDesktopFlags(const LayoutInt& flags);
    /** "x y width height" of the window before the last full-screen mode. */
    const juce::String& getSavedBounds() const noexcept { return savedBounds; }
    /** The displayed geometry becomes the window's (saved bounds in full-screen modes). */
    void captureDesktopBounds();
    /** The geometry and mode as an XML document named by the id; empty when never laid out. */
    juce::String saveState();
    /** Takes back a saved geometry and mode (applied by the next layout pass); not a full-screen
        mode 4 with one display, which would cover the main window. */
    void restoreState(const juce::XmlElement* element);
    /** The menu of the displays that do not hold the point, one "Screen " + number item each (ids
        from 1 in the list's order) under the header "Available Screens". */
    static juce::PopupMenu createScreenMenu(const juce::Array<juce::Rectangle<int>>& displayAreas,
                                            juce::Point<int> mainCentre);
    void userTriedToCloseWindow() override;

    // Scrolling (with "overflow"): positions in pixels of the content, durations in milliseconds.
    bool hasViewport() const noexcept { return viewport != nullptr; }
    int getViewportX() const;
    int getViewportY() const;
    /** With a duration the view moves there over that time on a 60 ms timer and the script runs
        (queued) when it arrives; without one it jumps. Nothing when already there. */
    void setViewportX(int x, int durationMs, const juce::String& script);
    void setViewportY(int y, int durationMs, const juce::String& script);
    /** The view at the kept fractions of the content's size. */
    void restoreScrollPosition();
    float getScrollFractionX() const noexcept { return scrollFractionX; }
    float getScrollFractionY() const noexcept { return scrollFractionY; }

    void enablementChanged() override;
    void childrenChanged() override;
    void paint(juce::Graphics&) override {}
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void moved() override;
    void childBoundsChanged(juce::Component* child) override;

private:
    friend class NativeProxyComponent;
    friend class Window;
    friend class LayoutComponentProxy;

    void componentBeingDeleted(juce::Component& component) override;
    void handleMessage(const plinth::MessageListener::Message& message) override;
    void notify(void (Listener::*callback)(LayoutComponent*));
    void applyText();
    void createViewport();
    LayoutComponent* findParentLayoutComponent() const;
    void relayoutParent(bool animate);
    void relayoutForSize(bool animate);
    void followColour(void (ComponentAdditionalBehaviour::*tellWidget)(const LayoutColor&), LayoutColor& target,
                      const LayoutColor& value);
    /** False after posting the setter's message (off the message thread). */
    template <typename Property>
    bool storeOrPost(int kind, Property& target, const Property& value, bool animate);
    void watchCursorTarget(juce::Component* target);
    /** Runs the handler an attribute names with the text as its one string value ("" without one). */
    juce::String runDropHandler(const juce::String& attribute, const char* label, const juce::String& argument,
                                bool synchronous);
    void giveCursorBack();
    void deleteDropWindow();
    void showDropWindow(const juce::MouseCursor& dropCursor);
    void timerCallback() override;
    void updateScrollBars();
    void setViewPositionKeepingFractions(int x, int y);
    void globalFocusChanged(juce::Component* focused) override;
    void coverDisplayAt(juce::Point<int> target, bool mainKeepsFocus);
    void showFocusedWindowComponent();
    /** Off the message thread: posts the call and answers true. */
    bool postedDesktopRequest(int mode, bool force);
    bool postedDesktopFlags(const LayoutInt& flags);

    juce::Component* stylableComponent = nullptr;
    LayoutComponentStyle style;
    ComponentEventBindings eventBindings;
    SkinSource* skinSource = nullptr;
    TemplatedString templatedId;
    juce::StringPairArray templateArguments { true };
    bool hasTemplateArguments = false;
    bool templatedClassesGiveVisibility = false;
    juce::String text, tooltip, dataSourceUri, switchId, switchCaseId;
    ValueWatcher* valueWatcher = nullptr;
    juce::Array<Listener*> listeners;
    bool ownsAllChildren = false;
    std::unique_ptr<VirtualDataSource> virtualDataSource;
    juce::MouseCursor cursor;
    std::unique_ptr<LayoutGlowEffect> glowEffect;
    std::unique_ptr<juce::DropShadowEffect> shadowEffect;
    std::unique_ptr<DesaturateEffect> desaturateEffect;
    juce::Component* cursorTarget = nullptr;
    LayoutComponentDisplayedStyle displayedStyle;
    juce::StringPairArray handlerNames { true }; // the event attributes the bindings have no field for
    std::unique_ptr<juce::Viewport> viewport;
    LayoutComponentProxy* proxy = nullptr; // owned by the viewport
    bool overflowVisible = true;
    std::unique_ptr<NativeProxyComponent> nativeProxy;
    std::unique_ptr<BackgroundPainter> dropHighlightPainter, dragHighlightPainter;
    std::unique_ptr<BorderPainter> dropHighlightBorder;
    bool dragHighlightStyled = false;
    bool dropHighlightShown = false;
    bool movingChildren = false;
    std::unique_ptr<Window> dropWindow;
    float scrollFractionX = 0.0f, scrollFractionY = 0.0f;
    /** One animation per axis; the elapsed times start at 0 with each request. */
    struct ScrollAnimation
    {
        int start = -1, target = -1, durationMs = 0;
        double elapsedMs = 0.0;
        juce::uint32 lastTickMs = 0; // 0: no step yet
        juce::String script;
        bool running = false;
    };
    void stepAnimation(ScrollAnimation& animation, bool horizontal, juce::uint32 now);
    ScrollAnimation animationX, animationY;
    juce::String savedBounds;
    bool focusListening = false;
};

/** The content a scrolling layout component's viewport shows: it holds the scrolled layout
    children and sizes itself to them, never smaller than the visible area. */
class LayoutComponentProxy : public LayoutComponent
{
public:
    LayoutComponentProxy();
    ~LayoutComponentProxy() override;

    /** The union of the layout children's displayed rectangles (empty when none has a size); with
        the scrollbar allowance and "overflow-visible", full-width children leave room for the bar. */
    juce::Rectangle<int> computeChildrenBounds(bool verticalScrollbar) const;

    /** The viewport of the nearest layout component keeps its scroll fractions of the new size. */
    void resized() override;

    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void childBoundsChanged(juce::Component* child) override;
    void parentSizeChanged() override;
};

/** A native child window over a layout component whose widget shows a native view, so that the
    component's other children can be seen above that view; they are moved into it. */
class LayoutComponent::NativeProxyComponent : public juce::Component,
                                              public juce::DragAndDropTarget,
                                              public juce::FileDragAndDropTarget,
                                              private juce::ComponentListener,
                                              private juce::AsyncUpdater
{
public:
    explicit NativeProxyComponent(LayoutComponent& owner);
    ~NativeProxyComponent() override;

    /** Puts the proxy on the desktop as a native child of the owner's window and follows the owner. */
    void activate();
    bool isActivated() const noexcept { return activated; }
    /** Over the owner, 10 px up and to the left of its place in its window. */
    void updateBounds();

    void childrenChanged() override;
    void paint(juce::Graphics&) override {}

private:
    void componentMovedOrResized(juce::Component&, bool, bool) override { updateBounds(); }
    bool isInterestedInDragSource(const SourceDetails& details) override
    {
        return owner.isInterestedInDragSource(details);
    }
    void itemDragEnter(const SourceDetails& details) override { owner.itemDragEnter(details); }
    void itemDragExit(const SourceDetails& details) override { owner.itemDragExit(details); }
    void itemDropped(const SourceDetails& details) override { owner.itemDropped(details); }
    bool isInterestedInFileDrag(const juce::StringArray& files) override { return owner.isInterestedInFileDrag(files); }
    void fileDragEnter(const juce::StringArray& files, int x, int y) override { owner.fileDragEnter(files, x, y); }
    void fileDragExit(const juce::StringArray& files) override { owner.fileDragExit(files); }
    void filesDropped(const juce::StringArray& files, int x, int y) override { owner.filesDropped(files, x, y); }
    void componentBroughtToFront(juce::Component&) override { triggerAsyncUpdate(); }
    void componentVisibilityChanged(juce::Component& component) override;
    void handleAsyncUpdate() override { toFront(false); }
    void takeAlphaFromSecondChild();
    void listenTo(juce::Component* component);

    LayoutComponent& owner;
    bool activated = false, activating = false;
    // The windows may go before the owner.
    juce::Component::SafePointer<juce::Component> ownerWindowComponent, parentWindowComponent;
    int desktopFlags = 0;
};

/** The drop highlight of a component whose widget shows a native view: a temporary desktop window
    over the component (painting inside it would be hidden), passing the drag on to the owner, who
    deletes it when the drag leaves. Message thread. */
class LayoutComponent::Window : public juce::Component,
                                public juce::DragAndDropTarget,
                                public juce::FileDragAndDropTarget
{
public:
    /** Shows itself at once over the owner; without a painter it paints 0xFFADFF2F. */
    Window(BackgroundPainter* painter, LayoutComponent& owner);
    ~Window() override;

    void paint(juce::Graphics& g) override;
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    /** The owner deletes this window at the end. */
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    /** The owner deletes this window at the end. */
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

private:
    BackgroundPainter* painter;
    LayoutComponent& owner;
};

/** A layout component for application code outside a skin, around a widget it holds. */
template <typename Widget>
class FakeLayoutComponent : public LayoutComponent
{
public:
    FakeLayoutComponent() : LayoutComponent(nullptr, nullptr, nullptr, false) { setStylableComponent(&widget); }
    ~FakeLayoutComponent() override { detachStylableComponent(); }
    Widget& getWidget() noexcept { return widget; }

private:
    Widget widget;
};
} // namespace ormolay
