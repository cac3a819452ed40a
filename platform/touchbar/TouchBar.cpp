/*
 * Keeps one Window per native view in a process-wide table and finds the touch bar to show by
 * walking that window's responder chain. The first bar found stays in shown until setTouchBar
 * changes it. Chain links and delegates are plain pointers that own nothing, so a responder has to
 * be unlinked before it is destroyed.
 */
#include "platform/touchbar/TouchBar.h"

#include <map>
#include <memory>

namespace platform::touchbar
{
namespace
{
// Message thread only, as the windows they stand for.
std::map<void*, std::unique_ptr<Window>>& touchBarWindows()
{
    static std::map<void*, std::unique_ptr<Window>> windows;
    return windows;
}

bool touchBarCustomizeMenuItemEnabled = false;
} // namespace

TouchBar::~TouchBar() = default;

Item* TouchBar::itemForIdentifier(const juce::String& identifier)
{
    return delegate != nullptr ? delegate->makeItemForIdentifier(*this, identifier) : nullptr;
}

// Asks the delegate anew on each call; with a, the proxy and an unknown b as identifiers, only a's
// item is returned.
juce::Array<Item*> TouchBar::getShownItems()
{
    juce::Array<Item*> items;
    for (const auto& identifier : defaultItemIdentifiers)
        if (identifier != otherItemsProxyIdentifier)
            if (auto* item = itemForIdentifier(identifier))
                items.add(item);
    return items;
}

Window& Window::forNativeView(void* nativeView)
{
    // Indexing adds an empty slot for a new handle, which is filled below; find() looks up without
    // adding one.
    auto& slot = touchBarWindows()[nativeView];
    if (slot == nullptr)
        slot.reset(new Window());
    return *slot;
}

Window* Window::find(void* nativeView) noexcept
{
    const auto& windows = touchBarWindows();
    const auto found = windows.find(nativeView);
    return found != windows.end() ? found->second.get() : nullptr;
}

Window::~Window() = default;

TouchBar* Window::getTouchBar()
{
    if (shown != nullptr)
        return shown;
    // Starts behind the window itself. Finding nothing is not remembered, so a responder linked
    // later is still found by the next call.
    for (auto* responder = getNextResponder(); responder != nullptr; responder = responder->getNextResponder())
        if (auto* made = responder->makeTouchBar())
            return shown = made;
    return nullptr;
}

void Window::removeFromResponderChain(Responder& responder) noexcept
{
    // Starts at the window so that the first responder can be unlinked too. A responder outside
    // the chain is left untouched.
    for (Responder* link = this; link != nullptr; link = link->getNextResponder())
        if (link->getNextResponder() == &responder)
        {
            // Must come before the responder's own link is cleared, or everything behind it would
            // be lost.
            link->setNextResponder(responder.getNextResponder());
            responder.setNextResponder(nullptr);
            return;
        }
}

bool Window::isInResponderChain(const Responder& responder) const noexcept
{
    for (const auto* link = getNextResponder(); link != nullptr; link = link->getNextResponder())
        if (link == &responder)
            return true;
    return false;
}

void setAutomaticCustomizeTouchBarMenuItemEnabled(bool enabled) noexcept { touchBarCustomizeMenuItemEnabled = enabled; }
bool isAutomaticCustomizeTouchBarMenuItemEnabled() noexcept { return touchBarCustomizeMenuItemEnabled; }
} // namespace platform::touchbar
