/*
 * Builds touch bar pages from XML documents and links the chosen page into the window's responder
 * chain. The manager keeps document text until a peer arrives, then turns enabled child elements
 * into hidden skin components, the holders, and native items that refer to them. A page's delegate
 * owns its items and hands them out by identifier when a touch bar asks. Popovers are built as
 * pages of their own by the same recursive call, and their items are made known to the outer
 * page's delegate too. Items have to be in place before a page is attached, because the add calls
 * other than the popover's do nothing afterwards.
 */
#include "ormolay/touchbar/TouchbarManager.h"

#include "foundation/core/DocumentReader.h"
#include "ormolay/components/ComponentEventBindings.h"
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinElements.h"
#include "ormolay/layout/SkinManager.h"
#include "ormolay/style/LayoutComponentStyle.h"
#include "ormolay/touchbar/TouchbarItems.h"

namespace ormolay
{
namespace
{
// An item's own condition: "feature" when it has one, else "notFeature".
bool touchbarItemIsEnabled(const juce::XmlElement& element)
{
    // "feature" decides alone: when both attributes are present, "notFeature" is not looked at.
    // For a feature of "x" the condition asked is "feature=x".
    if (element.hasAttribute("feature"))
        return LayoutComponentStyle::isConditionTrue("feature=" + element.getStringAttribute("feature"));
    if (element.hasAttribute("notFeature"))
        return !LayoutComponentStyle::isConditionTrue("feature=" + element.getStringAttribute("notFeature"));
    return true;
}

// Only the first child counts. A button whose text comes before its options gives that text,
// trimmed; one that begins with an option gives an empty string even if text follows.
juce::String touchbarItemText(const juce::XmlElement& element)
{
    if (const auto* first = element.getFirstChildElement(); first != nullptr && first->isTextElement())
        return skinElements::trimWhitespace(first->getText());
    return {};
}
} // namespace

// --- TouchBarDelegate ---------------------------------------------------------------------------

TouchBarDelegate::~TouchBarDelegate()
{
    // The touch bar asks this delegate for items: it goes first.
    touchbar.reset();
    // These are bare pointers to items of the popovers' pages, so clearing them deletes nothing,
    // while clearing the items below deletes them.
    subItems.clear();
    items.clear();
}

platform::touchbar::TouchBar* TouchBarDelegate::makeTouchBar()
{
    // The bar is made once and its identifier list is not rebuilt. An item added after this call
    // can still be found by identifier, but the bar does not list it.
    if (touchbar != nullptr)
        return touchbar.get();
    touchbar = std::make_unique<platform::touchbar::TouchBar>();
    touchbar->setDelegate(this);
    juce::StringArray identifiers;
    for (const auto& item : items)
        identifiers.add(item->getIdentifier());
    // The proxy marks the place where items of other bars in the responder chain may appear, here
    // after the page's own. Sub-items are left out of the list because they belong in a popover's
    // bar.
    identifiers.add(platform::touchbar::TouchBar::otherItemsProxyIdentifier);
    touchbar->setDefaultItemIdentifiers(identifiers);
    return touchbar.get();
}

platform::touchbar::Item* TouchBarDelegate::makeItemForIdentifier(platform::touchbar::TouchBar&,
                                                                  const juce::String& identifier)
{
    // Searching from the end lets a later item win over an earlier one: with "a", "b", "a" the
    // third is returned. An own item also hides a sub-item of the same identifier.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->getIdentifier() == identifier)
            return it->get();
    for (int index = subItems.size(); --index >= 0;)
        if (subItems.getUnchecked(index)->getIdentifier() == identifier)
            return subItems.getUnchecked(index);
    return nullptr;
}

platform::touchbar::Item* TouchBarDelegate::addItem(std::unique_ptr<platform::touchbar::Item> item)
{
    // The vector holds pointers, so the returned address stays valid when it grows. Outer pages
    // rely on this, as they keep bare pointers to these items.
    items.push_back(std::move(item));
    return items.back().get();
}

// --- Touchbar -----------------------------------------------------------------------------------

class Touchbar::Pimpl : public juce::ComponentListener
{
public:
    explicit Pimpl(juce::ComponentPeer* windowPeer) : peer(windowPeer)
    {
        // A peer whose window has gone since it was handed over is no peer.
        if (peer != nullptr && !juce::ComponentPeer::isValidPeer(peer))
            peer = nullptr;
        // Without a valid peer no delegate is made. The page then still has its name and
        // container, but the add calls, attach() and detach() do nothing.
        if (peer == nullptr)
            return;
        delegate = std::make_unique<TouchBarDelegate>();
        peerComponent = &peer->getComponent();
        peerComponent->addComponentListener(this);
        // Kept from the start because it is the key by which attach() and detach() look up the
        // native window.
        nativeView = peer->getNativeHandle();
    }

    // Both tests fail once the window's component has been deleted, since componentBeingDeleted()
    // has by then detached the page and cleared the pointers.
    ~Pimpl() override
    {
        if (peerComponent != nullptr)
            peerComponent->removeComponentListener(this);
        if (peer != nullptr)
            detach();
    }

    // Puts the delegate directly behind the window, ahead of what was there. With window, A, rest,
    // attaching B gives window, B, A, rest; attaching A again first takes it out and then gives
    // window, A, B, rest.
    void attach()
    {
        if (peer == nullptr || delegate == nullptr)
            return;
        // Set before the view is checked, so a page without a native view still counts as attached
        // and takes no more plain items.
        attached = true;
        if (nativeView == nullptr)
            return;
        auto& window = platform::touchbar::Window::forNativeView(nativeView);
        // Linked once: a second attach would make the chain a loop.
        window.removeFromResponderChain(*delegate);
        // The old next responder has to be read before the window is pointed at the delegate, or
        // the rest of the chain would be lost.
        delegate->setNextResponder(window.getNextResponder());
        window.setNextResponder(delegate.get());
        // The bar the window holds is dropped first, so that the request on the next line is
        // answered from the new chain. Its result is not needed here.
        window.setTouchBar(nullptr);
        window.getTouchBar();
    }

    void detach()
    {
        if (peer == nullptr || delegate == nullptr)
            return;
        attached = false;
        if (nativeView == nullptr)
            return;
        // Uses find(), which may return null, so a window that is no longer known is simply
        // skipped.
        if (auto* window = platform::touchbar::Window::find(nativeView))
        {
            window->setTouchBar(nullptr);
            // Wherever it is in the chain: pages attached after it stay linked.
            window->removeFromResponderChain(*delegate);
        }
    }

    void componentBeingDeleted(juce::Component& component) override
    {
        if (&component != peerComponent)
            return;
        // Must come before the peer is cleared, because detach() returns at once without one and
        // the delegate would stay in the chain.
        detach();
        component.removeComponentListener(this);
        peerComponent = nullptr;
        peer = nullptr;
    }

    // Null when there was no valid peer or the window's component is gone; attach() and detach()
    // depend on this test.
    juce::ComponentPeer* peer = nullptr;
    juce::Component* peerComponent = nullptr;
    void* nativeView = nullptr;
    std::unique_ptr<TouchBarDelegate> delegate;
    // Says that attach() was the last of the two calls to take effect, also when there was no
    // native view to link.
    bool attached = false;
};

Touchbar::Touchbar(LayoutManager& manager, juce::ComponentPeer* windowPeer, const juce::String& touchbarName)
    : layoutManager(manager), name(touchbarName), peer(windowPeer)
{
    platform::touchbar::setAutomaticCustomizeTouchBarMenuItemEnabled(true);
    pimpl = std::make_unique<Pimpl>(peer);
    container = std::make_unique<LayoutComponent>(nullptr, nullptr, nullptr, false);
    container->setName(name);
    layoutManager.getRegistry().registerComponent(*container, false);
}

// The order matters. The container leaves the registry while it still exists. The delegate goes
// before the sub-pages, whose items it points to, and the items go before the container that holds
// their holders. Sub-pages go before the container too, since their own containers are children of
// it.
Touchbar::~Touchbar()
{
    layoutManager.getRegistry().unregisterComponent(*container, true);
    pimpl.reset();
    subTouchbars.clear(true);
    container.reset();
}

bool Touchbar::isAttached() const noexcept { return pimpl != nullptr && pimpl->attached; }

TouchBarDelegate* Touchbar::getDelegate() const noexcept { return pimpl != nullptr ? pimpl->delegate.get() : nullptr; }

platform::touchbar::TouchBar* Touchbar::getNativeTouchBar() const noexcept
{
    auto* delegate = getDelegate();
    return delegate != nullptr ? delegate->getTouchbar() : nullptr;
}

const std::vector<std::unique_ptr<platform::touchbar::Item>>* Touchbar::getNativeItems() const noexcept
{
    auto* delegate = getDelegate();
    return delegate != nullptr ? &delegate->getItems() : nullptr;
}

void Touchbar::makeTouchBar()
{
    if (auto* delegate = getDelegate())
        delegate->makeTouchBar();
}

void Touchbar::attach()
{
    if (pimpl != nullptr)
        pimpl->attach();
}

void Touchbar::detach()
{
    if (pimpl != nullptr)
        pimpl->detach();
}

void Touchbar::addComponent(LayoutComponent* component)
{
    if (component == nullptr)
        return;
    layoutManager.getRegistry().registerComponent(*component, true);
    container->addChildComponent(component);
}

void Touchbar::addSubTouchbar(Touchbar* touchbar)
{
    if (touchbar != nullptr)
        subTouchbars.add(touchbar);
}

// Closes the page once attached: the bar's identifier list is made only once, so a late item would
// never be listed in it.
bool Touchbar::canAddItem() const noexcept { return getDelegate() != nullptr && !isAttached(); }

void Touchbar::addButton(const juce::String& identifier, const juce::String& text, LayoutComponent* holder)
{
    if (!canAddItem())
        return;
    auto button = std::make_unique<TouchbarButton>(text);
    button->setLayoutComponent(holder);
    getDelegate()->addItem(std::make_unique<platform::touchbar::CustomItem>(identifier, std::move(button)));
}

// The text is not used; the item carries a fixed customisation label instead. It is created for
// buttons that have options but no popover.
void Touchbar::addScrubber(const juce::String& identifier, const juce::String&, LayoutComponent* holder)
{
    if (!canAddItem())
        return;
    auto scrubber = std::make_unique<TouchbarScrubber>();
    scrubber->setLayoutComponent(holder);
    auto item = std::make_unique<platform::touchbar::CustomItem>(identifier, std::move(scrubber));
    item->setCustomizationLabel("Scrubber");
    getDelegate()->addItem(std::move(item));
}

void Touchbar::addLabel(const juce::String& identifier, const juce::String& text, LayoutComponent* holder)
{
    if (!canAddItem())
        return;
    auto label = std::make_unique<TouchbarLabel>(text);
    label->setLayoutComponent(holder);
    getDelegate()->addItem(std::make_unique<platform::touchbar::CustomItem>(identifier, std::move(label)));
}

void Touchbar::addSlider(const juce::String& identifier, const juce::String& text, LayoutComponent* holder)
{
    if (!canAddItem())
        return;
    // The slider is a touch bar item itself and takes the identifier directly, as the popover
    // does. The other kinds are views and need a CustomItem around them.
    auto slider = std::make_unique<TouchbarSlider>(identifier);
    slider->setLayoutComponent(holder);
    slider->setLabel(text);
    slider->setCustomizationLabel(text);
    getDelegate()->addItem(std::move(slider));
}

void Touchbar::addProgress(const juce::String& identifier, const juce::String& text, LayoutComponent* holder)
{
    if (!canAddItem())
        return;
    auto progress = std::make_unique<TouchbarProgress>(text);
    progress->setLayoutComponent(holder);
    getDelegate()->addItem(std::make_unique<platform::touchbar::CustomItem>(identifier, std::move(progress)));
}

// Takes no holder: the picture comes from the component registered under componentId, not from the
// one created for this element.
void Touchbar::addComponentImage(const juce::String& identifier, const juce::String& componentId)
{
    if (!canAddItem())
        return;
    auto view = std::make_unique<TouchbarComponentImage>(layoutManager);
    view->setComponentImageId(componentId);
    view->setAllowedTouchTypes(platform::touchbar::View::touchTypeDirect);
    getDelegate()->addItem(std::make_unique<platform::touchbar::CustomItem>(identifier, std::move(view)));
}

void Touchbar::addWaveform(const juce::String& identifier, const juce::String& componentId)
{
    if (!canAddItem())
        return;
    auto view = std::make_unique<TouchbarWaveform>(layoutManager);
    view->setComponentImageId(componentId);
    view->setAllowedTouchTypes(platform::touchbar::View::touchTypeDirect);
    getDelegate()->addItem(std::make_unique<platform::touchbar::CustomItem>(identifier, std::move(view)));
}

// The sub-page's makeTouchBar() has to run first; without a native bar the popover gets none.
// Afterwards that bar asks this page's delegate for its items, so they are registered here as
// sub-items. Only the sub-page's direct items are needed: a popover nested deeper has a bar that
// asks the sub-page's delegate.
void Touchbar::addPopover(const juce::String& identifier, const juce::String& text, LayoutComponent* holder,
                          Touchbar* subTouchbar)
{
    auto* delegate = getDelegate();
    if (delegate == nullptr)
        return;
    auto popover = std::make_unique<TouchbarPopover>(identifier);
    popover->setCustomizationLabel(text);
    popover->setCollapsedRepresentationLabel(text);
    if (subTouchbar != nullptr)
        if (auto* subBar = subTouchbar->getNativeTouchBar())
        {
            popover->setPopoverTouchBar(subBar);
            subBar->setDelegate(delegate);
        }
    popover->setLayoutComponent(holder);
    if (subTouchbar != nullptr)
        if (const auto* subItems = subTouchbar->getNativeItems())
            for (const auto& item : *subItems)
                delegate->addSubItem(item.get());
    delegate->addItem(std::move(popover));
}

// --- TouchbarManager ----------------------------------------------------------------------------

TouchbarManager::TouchbarManager(LayoutManager& owner) : layoutManager(owner) {}

TouchbarManager::~TouchbarManager() { clear(); }

// A null peer only sends later documents back to waiting; touch bars already built stay.
void TouchbarManager::setPeer(juce::ComponentPeer* newPeer)
{
    peer = newPeer;
    if (peer == nullptr)
        return;
    // Works on a copy with the list already emptied, so a document is built once even if setPeer()
    // is called again. Those that fail to parse or are disabled are dropped, not kept for another
    // try.
    const auto waiting = pendingDocuments;
    pendingDocuments.clear();
    for (const auto& text : waiting)
        if (auto* touchbar = parseDocument(text))
            touchbars.add(touchbar);
}

void TouchbarManager::addDocument(const juce::String& documentText)
{
    if (peer == nullptr)
    {
        pendingDocuments.add(documentText);
        return;
    }
    if (auto* touchbar = parseDocument(documentText))
        touchbars.add(touchbar);
}

// The caller takes ownership of the returned page. The XML tree lives only until this call
// returns.
Touchbar* TouchbarManager::parseDocument(const juce::String& text)
{
    const auto root = core::readXml(text);
    if (root == nullptr)
        return nullptr;
    return createTouchbar(root.get());
}

// Builds one page and, through its popover elements, the pages below it. The result is owned by
// the caller; null means the element was absent or disabled.
Touchbar* TouchbarManager::createTouchbar(const juce::XmlElement* element)
{
    if (element == nullptr || !isElementEnabled(*element))
        return nullptr;
    auto touchbar = std::make_unique<Touchbar>(layoutManager, peer, element->getStringAttribute("id"));
    const bool isDefault = element->getBoolAttribute("default", false);
    SkinSource* source = nullptr;
    if (auto* skins = SkinManager::getInstanceWithoutCreating())
        source = skins->getSkinSource();

    for (const auto* child : element->getChildIterator())
    {
        if (child->isTextElement() || !touchbarItemIsEnabled(*child))
            continue;
        LayoutComponentStyle style;
        if (child->hasAttribute("class"))
            layoutManager.resolveStyle(style, child->getStringAttribute("class"));
        const auto tag = child->getTagName();
        const auto identifier = child->getStringAttribute("id");
        const auto text = touchbarItemText(*child);

        // Stays null when the factory makes nothing for the tag. The native item is then still
        // added, without a component to mirror.
        LayoutComponent* holder = nullptr;
        if (auto made = layoutManager.getComponentFactory().createLayoutComponent(tag, identifier, text, style, source,
                                                                                  child, false))
        {
            holder = made.release();
            // The holder gets its name and attributes before addComponent() registers it and
            // refreshes the registry's indexes.
            holder->setName(identifier);
            elementAttributes::apply(*holder, *child);
            touchbar->addComponent(holder);
        }

        // The tag picks the native item. A button becomes a popover if it has an enabled one, else
        // a scrubber if it has options, else a plain button; with both a popover and options, the
        // popover wins. A tag that matches no branch leaves just its hidden holder.
        if (tag == "button")
        {
            std::unique_ptr<Touchbar> sub;
            bool hasOptions = false;
            for (const auto* part : child->getChildIterator())
            {
                if (part->hasTagName("popover"))
                {
                    // The last popover is the one used.
                    sub.reset(createTouchbar(part));
                    // Done here, when the sub-page has all its items, because the list of
                    // identifiers is fixed by this call and addPopover() needs the finished bar.
                    if (sub != nullptr)
                        sub->makeTouchBar();
                }
                else if (part->hasTagName("option"))
                    hasOptions = true;
            }
            if (sub != nullptr)
            {
                auto* subTouchbar = sub.release();
                // The sub-page's container becomes a child of this page's container, while the
                // sub-page itself is owned through addSubTouchbar().
                touchbar->addComponent(subTouchbar->getContainer());
                touchbar->addSubTouchbar(subTouchbar);
                touchbar->addPopover(identifier, text, holder, subTouchbar);
            }
            else if (hasOptions)
                touchbar->addScrubber(identifier, text, holder);
            else
                touchbar->addButton(identifier, text, holder);
        }
        else if (tag == "block")
            touchbar->addLabel(identifier, text, holder);
        else if (tag == "componentImage")
            touchbar->addComponentImage(identifier, child->getStringAttribute("componentId"));
        else if (tag == "progress")
            touchbar->addProgress(identifier, text, holder);
        else if (tag == "waveform")
            touchbar->addWaveform(identifier, child->getStringAttribute("componentId"));
        else if (tag == "slider-horizontal" || tag == "slider-vertical" || tag == "slider")
            touchbar->addSlider(identifier, text, holder);
    }
    // Has to wait until the loop is done, as an attached page refuses further items.
    if (isDefault)
        touchbar->attach();
    return touchbar.release();
}

// Waiting documents are not touched, so they are still built when a peer arrives.
void TouchbarManager::clear() { touchbars.clear(true); }

void TouchbarManager::setActiveTouchbar(const juce::String& name)
{
    // The name is looked up before anything is detached, so that an unknown one leaves the current
    // page showing.
    bool known = false;
    for (auto* touchbar : touchbars)
        known = known || touchbar->getName() == name;
    if (!known)
        return;
    // Every other page goes first, so that the one named is the one shown.
    for (auto* touchbar : touchbars)
        if (touchbar->isAttached() || touchbar->getName() == name)
            touchbar->detach();
    // The named pages were detached above as well, so one that was already showing is linked
    // afresh. If several share the name, the last one attached ends up first in the chain.
    for (auto* touchbar : touchbars)
        if (touchbar->getName() == name)
            touchbar->attach();
}

juce::String TouchbarManager::getActiveTouchbar() const
{
    // When several pages are attached, the one built first gives the name, whichever is in front
    // in the chain.
    for (auto* touchbar : touchbars)
        if (touchbar->isAttached())
            return touchbar->getName();
    return {};
}
} // namespace ormolay
