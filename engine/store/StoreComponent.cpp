#include "engine/store/StoreComponent.h"

namespace tarvelion_engine
{
StoreComponent::StoreComponent() { setSize(800, 600); }

StoreDialogWindow::StoreDialogWindow(juce::DialogWindow::LaunchOptions& options)
    : juce::DialogWindow(options.dialogTitle, options.dialogBackgroundColour, options.escapeKeyTriggersCloseButton,
                         true)
{
    setUsingNativeTitleBar(options.useNativeTitleBar);
    if (options.content.get() != nullptr)
        setContentOwned(options.content.release(), true);
    setResizable(options.resizable, options.useBottomRightCornerResizer);
    if (options.componentToCentreAround != nullptr)
        centreAroundComponent(options.componentToCentreAround, getWidth(), getHeight());
    else
        centreWithSize(getWidth(), getHeight());
}

StoreComponent* StoreDialogWindow::getStoreComponent() const
{
    return dynamic_cast<StoreComponent*>(getContentComponent());
}
} // namespace tarvelion_engine
