#pragma once

#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "ormolay/touchbar/TouchbarItems.h"
#include "ormolay/touchbar/TouchbarManager.h"
#include "platform/touchbar/TouchBar.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace ormolay::test
{
/** The process-wide layout manager on a host that enters a desktop window only when show() is
    called (the touch bars' peer arrives then), with a folder skin of the files given. */
class TouchbarFixture : public ConsoleFixture
{
protected:
    TouchbarFixture()
    {
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
    }
    ~TouchbarFixture() override
    {
        LayoutManager::deleteInstance();
        if (window != nullptr)
            window->removeFromDesktop();
        window.reset();
    }

    /** application.xml is the skin document; false when the load failed. */
    bool loadSkin(const std::map<juce::String, juce::String>& files)
    {
        folder.write("manifest.xml", "<manifest><name>Strip</name></manifest>");
        for (const auto& [path, text] : files)
            folder.write(path, text);
        return manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr)
               == 0;
    }

    /** A shown desktop window takes the host: the layout manager hands its peer to the touch bars. */
    void show()
    {
        window = std::make_unique<juce::Component>();
        window->setBounds(0, 0, 300, 200);
        window->addToDesktop(0);
        window->setVisible(true);
        window->addAndMakeVisible(host);
        host.setBounds(window->getLocalBounds());
    }

    TouchbarManager& touchbars() const { return *manager->getTouchbarManager(); }
    /** The model window of the host's peer; none before show(). */
    platform::touchbar::Window* stripWindow() const
    {
        return window != nullptr && window->getPeer() != nullptr
                   ? &platform::touchbar::Window::forNativeView(window->getPeer()->getNativeHandle())
                   : nullptr;
    }
    Touchbar* touchbarNamed(const juce::String& name, int occurrence = 0) const
    {
        for (auto* touchbar : touchbars().getTouchbars())
            if (touchbar->getName() == name && occurrence-- == 0)
                return touchbar;
        return nullptr;
    }
    /** The native item of that identifier, as the strip asks the touch bar for it. */
    static platform::touchbar::Item* itemOf(Touchbar& touchbar, const juce::String& identifier)
    {
        touchbar.makeTouchBar();
        auto* native = touchbar.getNativeTouchBar();
        return native != nullptr ? native->itemForIdentifier(identifier) : nullptr;
    }
    template <typename View>
    static View* viewOf(Touchbar& touchbar, const juce::String& identifier)
    {
        auto* item = itemOf(touchbar, identifier);
        return item != nullptr ? dynamic_cast<View*>(item->getView()) : nullptr;
    }
    LayoutComponent* holder(const juce::String& id) const { return findLayoutComponent(*manager, id); }

    juce::Component host;
    std::unique_ptr<juce::Component> window;
    TemporaryFolder folder;
    LayoutManager* manager = nullptr;
};
} // namespace ormolay::test
