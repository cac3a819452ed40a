#pragma once

#include "platform/touchbar/TouchBarItems.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform::touchbar
{
class TouchBar;

/** A link of a window's responder chain. A responder may provide a touch bar (makeTouchBar);
    the strip shows the first one found along the chain. */
class Responder
{
public:
    Responder() = default;
    virtual ~Responder() = default;

    void setNextResponder(Responder* next) noexcept { nextResponder = next; }
    Responder* getNextResponder() const noexcept { return nextResponder; }
    /** The responder's touch bar, made on first request; none by default. */
    virtual TouchBar* makeTouchBar() { return nullptr; }

private:
    Responder* nextResponder = nullptr;

    JUCE_DECLARE_NON_COPYABLE(Responder)
};

/** Answers a touch bar's requests for its items. */
class Delegate
{
public:
    virtual ~Delegate() = default;
    /** The item of that identifier; none when the delegate has none. */
    virtual Item* makeItemForIdentifier(TouchBar& touchBar, const juce::String& identifier) = 0;
};

/** The items of one strip page, by identifier in display order; the delegate supplies them. */
class TouchBar
{
public:
    /** Stands for the items the responders further along the chain add. */
    static constexpr const char* otherItemsProxyIdentifier = "NSTouchBarItemIdentifierOtherItemsProxy";

    TouchBar() = default;
    ~TouchBar();

    void setDelegate(Delegate* newDelegate) noexcept { delegate = newDelegate; }
    Delegate* getDelegate() const noexcept { return delegate; }
    void setDefaultItemIdentifiers(const juce::StringArray& identifiers) { defaultItemIdentifiers = identifiers; }
    const juce::StringArray& getDefaultItemIdentifiers() const noexcept { return defaultItemIdentifiers; }
    void setPrincipalItemIdentifier(const juce::String& identifier) { principalItemIdentifier = identifier; }
    const juce::String& getPrincipalItemIdentifier() const noexcept { return principalItemIdentifier; }

    /** Asks the delegate; none without one. */
    Item* itemForIdentifier(const juce::String& identifier);
    /** The items shown, in the order of the default identifiers (the proxy and unknown ones left out). */
    juce::Array<Item*> getShownItems();

private:
    Delegate* delegate = nullptr;
    juce::StringArray defaultItemIdentifiers;
    juce::String principalItemIdentifier;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TouchBar)
};

/** The strip's side of a desktop window: the head of its responder chain and the touch bar it
    shows. One per native view, made on first request and kept for the process (a page leaving a
    window unlinks itself, so a view handle used again finds an empty chain). Message thread. */
class Window : public Responder
{
public:
    /** The window of the native view (a peer's native handle), made when there is none yet. */
    static Window& forNativeView(void* nativeView);
    /** The window of the native view, or none. */
    static Window* find(void* nativeView) noexcept;

    ~Window() override;

    /** Set to none, the next request searches the responder chain again. */
    void setTouchBar(TouchBar* newTouchBar) noexcept { shown = newTouchBar; }
    /** The touch bar set, else the first one a responder of the chain makes (then kept). */
    TouchBar* getTouchBar();
    /** Unlinks the responder wherever it is in the chain (the window's own touch bar stays). */
    void removeFromResponderChain(Responder& responder) noexcept;
    bool isInResponderChain(const Responder& responder) const noexcept;

private:
    Window() = default;

    TouchBar* shown = nullptr;

    // No leak detector: the windows go with the process-wide table, after the detector's count.
    JUCE_DECLARE_NON_COPYABLE(Window)
};

/** The application's "Customize Touch Bar…" menu item. */
void setAutomaticCustomizeTouchBarMenuItemEnabled(bool enabled) noexcept;
bool isAutomaticCustomizeTouchBarMenuItemEnabled() noexcept;
} // namespace platform::touchbar
