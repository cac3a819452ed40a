#pragma once

#include "platform/touchbar/TouchBar.h"
#include "platform/touchbar/TouchBarItems.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ormolay
{
class LayoutComponent;
class LayoutManager;

/** Provides one touch bar page and its items to the strip: a link of the window's responder chain
    when attached, and the delegate its touch bars ask for items by identifier (its own first,
    then the items of the popovers' pages). Owns its items. Message thread. */
class TouchBarDelegate : public platform::touchbar::Responder, public platform::touchbar::Delegate
{
public:
    TouchBarDelegate() = default;
    ~TouchBarDelegate() override;

    /** The touch bar, made on first call: these items' identifiers, then the other items' proxy. */
    platform::touchbar::TouchBar* makeTouchBar() override;
    /** The last item of that identifier, else the last such sub-item; none when neither has it. */
    platform::touchbar::Item* makeItemForIdentifier(platform::touchbar::TouchBar& touchBar,
                                                    const juce::String& identifier) override;

    platform::touchbar::TouchBar* getTouchbar() const noexcept { return touchbar.get(); }
    const std::vector<std::unique_ptr<platform::touchbar::Item>>& getItems() const noexcept { return items; }
    platform::touchbar::Item* addItem(std::unique_ptr<platform::touchbar::Item> item);
    /** Not owned: the popover page's delegate owns them, and goes after this one. */
    void addSubItem(platform::touchbar::Item* item) { subItems.add(item); }
    const juce::Array<platform::touchbar::Item*>& getSubItems() const noexcept { return subItems; }

private:
    std::unique_ptr<platform::touchbar::TouchBar> touchbar;
    std::vector<std::unique_ptr<platform::touchbar::Item>> items;
    juce::Array<platform::touchbar::Item*> subItems;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TouchBarDelegate)
};

/** One page of the strip built from a touchbar document: its items, each mirroring a hidden skin
    component (a holder in the never-shown container), and its popovers' pages. Items are added
    before it is first attached. Message thread. */
class Touchbar
{
public:
    /** Turns the customise menu item on; with a peer, makes the delegate and follows the peer's
        component. The container takes the name as its id and enters the manager's registry. */
    Touchbar(LayoutManager& manager, juce::ComponentPeer* peer, const juce::String& name);
    virtual ~Touchbar();

    const juce::String& getName() const noexcept { return name; }
    bool isAttached() const noexcept;
    LayoutComponent* getContainer() const noexcept { return container.get(); }
    platform::touchbar::TouchBar* getNativeTouchBar() const noexcept;
    /** None without a delegate. */
    const std::vector<std::unique_ptr<platform::touchbar::Item>>* getNativeItems() const noexcept;
    TouchBarDelegate* getDelegate() const noexcept;
    void makeTouchBar();

    /** Puts the delegate into the peer's window's responder chain, so the window shows its bar. */
    void attach();
    /** Takes it out again; the window asks its chain anew. */
    void detach();

    /** Registered (indexes refreshed at once) and made a hidden child of the container. */
    void addComponent(LayoutComponent* component);
    void addSubTouchbar(Touchbar* touchbar);
    const juce::OwnedArray<Touchbar>& getSubTouchbars() const noexcept { return subTouchbars; }

    // Items: nothing without a delegate, nor (but a popover) once attached.
    void addButton(const juce::String& identifier, const juce::String& text, LayoutComponent* holder);
    void addScrubber(const juce::String& identifier, const juce::String& text, LayoutComponent* holder);
    void addLabel(const juce::String& identifier, const juce::String& text, LayoutComponent* holder);
    void addSlider(const juce::String& identifier, const juce::String& text, LayoutComponent* holder);
    void addProgress(const juce::String& identifier, const juce::String& text, LayoutComponent* holder);
    void addComponentImage(const juce::String& identifier, const juce::String& componentId);
    void addWaveform(const juce::String& identifier, const juce::String& componentId);
    void addPopover(const juce::String& identifier, const juce::String& text, LayoutComponent* holder,
                    Touchbar* subTouchbar);

private:
    class Pimpl;
    bool canAddItem() const noexcept;

    LayoutManager& layoutManager;
    const juce::String name;
    juce::ComponentPeer* peer = nullptr;
    std::unique_ptr<Pimpl> pimpl;
    std::unique_ptr<LayoutComponent> container;
    juce::OwnedArray<Touchbar> subTouchbars;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Touchbar)
};

/** The loaded skin's touch bars: documents wait for the main window's peer, are then built in the
    order given, and one page (by name) is shown at a time. Owned by the layout manager. Message
    thread. */
class TouchbarManager
{
public:
    explicit TouchbarManager(LayoutManager& owner);
    ~TouchbarManager();

    /** A peer builds every pending document, in order. */
    void setPeer(juce::ComponentPeer* newPeer);
    bool hasPeer() const noexcept { return peer != nullptr; }
    /** Built at once with a peer (a touch bar when it parses and is enabled), else kept pending. */
    void addDocument(const juce::String& documentText);
    /** None for text that does not parse or a disabled root. */
    Touchbar* parseDocument(const juce::String& text);
    Touchbar* createTouchbar(const juce::XmlElement* element);
    /** Deletes every touch bar, last first. */
    void clear();
    /** Shows the touch bars of that name (all of them, when documents share it) and no other;
        a name that none has changes nothing. */
    void setActiveTouchbar(const juce::String& name);
    /** The name of the attached touch bar; empty when none is. */
    juce::String getActiveTouchbar() const;

    const juce::OwnedArray<Touchbar>& getTouchbars() const noexcept { return touchbars; }
    const juce::StringArray& getPendingDocuments() const noexcept { return pendingDocuments; }

private:
    LayoutManager& layoutManager;
    juce::ComponentPeer* peer = nullptr;
    juce::OwnedArray<Touchbar> touchbars;
    juce::StringArray pendingDocuments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TouchbarManager)
};
} // namespace ormolay
