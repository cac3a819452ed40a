#include "engine/store/StoreComponent.h"

#include "engine/session/Session.h"
#include "engine/session/Video.h"
#include "engine/store/Store.h"
#include "engine/store/StorePackList.h"
#include "plinth/windows/Window.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_engine
{
StoreComponent::StoreComponent()
{
    setSize(600, 640);
    if (TarvelionSettingsProvider::getProductFeatures().sorrelcast)
    {
        auto* session = Session::getInstance();
        if (auto* video = session != nullptr ? session->getVideo() : nullptr)
            content.reset(video->createStoreContent(*this));
    }
    // The pack list where the video object brings no store of its own: the catalogue's packs, or
    // its error and "Retry" when it cannot be fetched, in either edition.
    if (content == nullptr)
        content = std::make_unique<StorePackList>(*this);
    addAndMakeVisible(*content);
    Store::getInstance().getInapplist().addListener(this);
    resized();
    repaint();
}

StoreComponent::~StoreComponent()
{
    if (auto* store = Store::getInstanceWithoutCreating())
        store->getInapplist().removeListener(this);
    content.reset();
}

void StoreComponent::setCurrentPanel(int panel)
{
    if (panel != currentPanel)
        currentPanel = panel;
}

void StoreComponent::resized()
{
    if (content != nullptr)
        content->setBounds(getLocalBounds());
}

StoreDialogWindow::StoreDialogWindow(juce::DialogWindow::LaunchOptions& options)
    : juce::DialogWindow(options.dialogTitle, options.dialogBackgroundColour, options.escapeKeyTriggersCloseButton,
                         false)
{
    if (options.content.get() != nullptr)
    {
        if (options.content.willDeleteObject())
            setContentOwned(options.content.release(), true);
        else
            setContentNonOwned(options.content.release(), true);
    }
    setResizable(options.resizable, options.useBottomRightCornerResizer);
    if (!plinth::centreAroundMainWindow(this))
        centreWithSize(getWidth(), getHeight());
    // Put on the desktop once, floating and hidden: on X11 the framework makes a new native window
    // for each change of the title bar or the floating flag, and shows the one the title bar's
    // change makes, so a store built on the desktop flashed up a window that vanished at once.
    setUsingNativeTitleBar(options.useNativeTitleBar);
    setAlwaysOnTop(true);
    addToDesktop();
}

StoreComponent* StoreDialogWindow::getStoreComponent() const
{
    return dynamic_cast<StoreComponent*>(getContentComponent());
}

void StoreDialogWindow::closeButtonPressed()
{
    if (auto* session = Session::getInstance())
        session->showStore(false);
    else
        setVisible(false);
}

int StoreDialogWindow::getDesktopWindowStyleFlags() const
{
    // Title bar, resizable border and close button. A temporary window would be an
    // override-redirect window on X11, with no frame and no focus of its own, and the floating
    // level has no X11 flag: the window is made always on top instead.
    return juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable
           | juce::ComponentPeer::windowHasCloseButton;
}

void StoreDialogWindow::liftModalWindowsAbove()
{
    if (!isVisible())
        return;
    auto& modal = *juce::ModalComponentManager::getInstance();
    juce::Array<juce::Component::SafePointer<juce::Component>> lifted;
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* window = modal.getModalComponent(i);
            window != nullptr && window->isOnDesktop() && window != this && !isParentOf(window))
            lifted.add(window);
    // Innermost last, so that it ends on top. Each gets a new native window, always on top, which
    // maps above the store's: without a window manager, asking X11 to bring one forward raises nothing.
    for (int i = lifted.size(); --i >= 0;)
        if (auto* window = lifted.getReference(i).getComponent())
        {
            if (!window->isAlwaysOnTop())
            {
                window->setAlwaysOnTop(true);
            }
            else if (auto* peer = window->getPeer())
            {
                // Already floating, yet under the store, whose window came later: made anew, as
                // the framework does to change the flag.
                const int flags = peer->getStyleFlags();
                window->removeFromDesktop();
                window->addToDesktop(flags);
            }
            window->toFront(i == 0);
        }
}
} // namespace tarvelion_engine
