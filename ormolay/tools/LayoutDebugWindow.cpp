/*
 * Shows and steers an application's layout from a window that is itself laid out by the same
 * engine. Two managers are involved: a private one arranges the window's own buttons, tabs and
 * code view, while the application's manager supplies the document lists and receives the changes.
 * Buttons and style switches become command ids sent asynchronously through the command manager.
 * After a reload, layoutReloaded turns the lists on and refreshes them, and it makes the inspector
 * forget its component.
 */
#include "ormolay/tools/LayoutDebugWindow.h"

#include "ormolay/components/LayoutComponent.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinManager.h"
#include "ormolay/layout/SkinSource.h"

namespace ormolay
{
namespace
{
const juce::Colour debugWindowTabColour { 0xff555555 };

// The code view's first content, replaced as soon as a style source is clicked.
const char* const debugWindowBanner = "/*\n"
                                      "   _                            _\n"
                                      "  | |    __ _ _   _  ___  _   _| |_\n"
                                      "  | |   / _` | | | |/ _ \\| | | | __|\n"
                                      "  | |__| (_| | |_| | (_) | |_| | |_\n"
                                      "  |_____\\__,_|\\__, |\\___/ \\__,_|\\__|\n"
                                      "              |___/    ____       _\n"
                                      "                      |  _ \\  ___| |__  _   _  __ _\n"
                                      "                      | | | |/ _ \\ '_ \\| | | |/ _` |\n"
                                      "                      | |_| |  __/ |_) | |_| | (_| |\n"
                                      "                      |____/ \\___|_.__/ \\__,_|\\__, |\n"
                                      "*/\n";
} // namespace

StyleModel::StyleModel(LayoutManager* applicationManager, LayoutDebugWindow* debugWindow)
    : manager(applicationManager), window(debugWindow)
{
}

// The list stays empty until layoutReloaded enables the model. The null test here also guards
// getEntries, which uses the manager unchecked.
int StyleModel::getNumRows() { return enabled && manager != nullptr ? getEntries().size() : 0; }

const juce::StringArray& StyleModel::getEntries() const { return manager->getStyleDocuments(); }

bool StyleModel::isEntryEnabled(const juce::String& name) const
{
    // A document whose state the manager cannot tell counts as disabled.
    return manager->getStyleDocumentEnablement(name).value_or(false);
}

const juce::StringArray& StructureModel::getEntries() const { return manager->getIncludedDocuments(); }

// Follows the list box contract: the existing component is handed over, so it must be either
// returned or deleted here. Deleting a null one is harmless.
juce::Component* StyleModel::refreshComponentForRow(int row, bool, juce::Component* existing)
{
    // The list also asks about visible rows beyond the last entry; those get no component.
    if (row >= getNumRows())
    {
        delete existing;
        return nullptr;
    }
    const auto name = getEntries()[row];
    // The list hands a row's component to other rows as it scrolls: one showing another entry is
    // made again.
    if (auto* option = dynamic_cast<StyleSourceOptionComponent*>(existing);
        option != nullptr && option->getSourceName() == name)
        return existing;
    delete existing;
    // An empty name is only labelled "[root]"; the option still carries the real name, which is
    // what goes back to the manager when it is switched.
    return new StyleSourceOptionComponent(name.isEmpty() ? juce::String("[root]") : name, name, isEntryEnabled(name),
                                          window);
}

LayoutDebugWindow::LayoutDebugWindow(LayoutManager* manager, juce::ApplicationCommandManager* commands)
    : commandManager(commands), applicationManager(manager)
{
    styleModel = std::make_unique<StyleModel>(applicationManager, this);
    structureModel = std::make_unique<StructureModel>(applicationManager, this);
    structureList.setModel(structureModel.get());
    styleList.setModel(styleModel.get());
    structureList.setRowHeight(20);
    styleList.setRowHeight(20);

    reloadAllButton.setButtonText("Reload Layout and Style");
    reloadLayoutButton.setButtonText("Reload Layout");
    reloadStyleButton.setButtonText("Reload Style");
    for (auto* button : { &reloadAllButton, &reloadLayoutButton, &reloadStyleButton })
        button->addListener(this);

    watchPage.addAndMakeVisible(debugModeSwitch);
    // A provisional size; componentMovedOrResized sets the real one once the tabs are laid out.
    debugModeSwitch.setBounds(0, 0, 10, 10);
    debugModeSwitch.setButtonText("Enable debug mode");
    debugModeSwitch.addListener(this);
    watchPage.addAndMakeVisible(inspector);

    tabs.setName("tabs");
    // Registered before the private skin is loaded, so the first sizing of the tabs already places
    // the pages.
    tabs.addComponentListener(this);
    // The false in these calls leaves ownership with this window, whose members the pages are.
    tabs.addTab("structure", debugWindowTabColour, &structureList, false);
    tabs.addTab("style", debugWindowTabColour, &styleList, false);
    tabs.addTab("watch", debugWindowTabColour, &watchPage, false);

    codeView = std::make_unique<juce::CodeEditorComponent>(document, &tokeniser);
    // The tokeniser's colours are meant for a light page.
    codeView->setColour(juce::CodeEditorComponent::backgroundColourId, juce::Colours::white);
    codeView->setColour(juce::CodeEditorComponent::defaultTextColourId, juce::Colours::black);
    codeView->setColour(juce::CodeEditorComponent::lineNumberBackgroundId, juce::Colour(0xffeeeeee));
    codeView->setColour(juce::CodeEditorComponent::lineNumberTextId, juce::Colours::grey);
    codeView->setColour(juce::CodeEditorComponent::highlightColourId, juce::Colour(0x401e90ff));
    codeView->loadContent(debugWindowBanner);

    privateManager = LayoutManager::createPrivateInstance();
    privateManager->initialise(nullptr, nullptr, -1, -1, false, false);
    // The widgets are registered by name before loadSkin, so that the skin being loaded can refer
    // to them.
    privateManager->registerPrebuiltComponent(&reloadAllButton, "reloadLayoutAndStyle");
    privateManager->registerPrebuiltComponent(&reloadLayoutButton, "reloadLayout");
    privateManager->registerPrebuiltComponent(&reloadStyleButton, "reloadStyle");
    privateManager->registerPrebuiltComponent(&tabs, "leftPanel");
    privateManager->registerPrebuiltComponent(codeView.get(), "rightPanel");
    // Kept as a member because loadSkin receives only a bare pointer.
    builtInSource = std::make_unique<SkinSourceBinaryData>();
    privateManager->loadSkin(builtInSource.get(), -1, true, false, true, nullptr);
}

LayoutDebugWindow::~LayoutDebugWindow()
{
    // The private manager's layout still holds the code view and the other widgets: they leave
    // it before they go.
    codeView.reset();
    for (auto* button : { &reloadAllButton, &reloadLayoutButton, &reloadStyleButton })
        button->removeListener(this);
    debugModeSwitch.removeListener(this);
    // From here on, changes to the tabs during teardown no longer reach componentMovedOrResized.
    tabs.removeComponentListener(this);
    privateManager.reset();
    tabs.clearTabs();
    // The lists hold bare pointers to models owned by this window, so they let go before the
    // models are destroyed.
    structureList.setModel(nullptr);
    styleList.setModel(nullptr);
}

void LayoutDebugWindow::invokeAsync(int commandId)
{
    // The true makes the call asynchronous: the command runs from the message loop after the
    // current click has returned, so a reload does not start inside the callback of the control
    // that asked for it. Without a command manager the request is dropped.
    if (commandManager != nullptr)
        commandManager->invokeDirectly(commandId, true);
}

void LayoutDebugWindow::styleSourceEnablementChanged(StyleSourceOptionComponent* option)
{
    if (option == nullptr || applicationManager == nullptr)
        return;
    // The new state is stored first, so that the reload requested next finds it.
    applicationManager->setStyleDocumentEnabled(option->getSourceName(), option->getState());
    invokeAsync(LayoutManager::reloadStyleCommand);
}

void LayoutDebugWindow::styleSourceClicked(const juce::String& name)
{
    // The text comes from the shared skin manager, not from this window's private layout manager.
    codeView->loadContent(SkinManager::getInstance().getDocument(name));
}

void LayoutDebugWindow::layoutReloaded()
{
    // Enabling has to come before updateContent, which asks for the number of rows and would get 0
    // from a disabled model.
    styleModel->setEnabled(true);
    structureModel->setEnabled(true);
    structureList.updateContent();
    styleList.updateContent();
    // A reload can replace the layout components, so the inspector must not keep a pointer to an
    // old one.
    inspector.clearComponent();
}

// Null is accepted: the inspector then ignores edits until it is given a component.
void LayoutDebugWindow::showComponentProperties(LayoutComponent* component) { inspector.setComponent(component); }

void LayoutDebugWindow::buttonClicked(juce::Button* button)
{
    if (commandManager == nullptr)
        return;
    if (button == &reloadAllButton)
        invokeAsync(LayoutManager::reloadLayoutAndStyleCommand);
    else if (button == &reloadLayoutButton)
        invokeAsync(LayoutManager::reloadLayoutCommand);
    else if (button == &reloadStyleButton)
        invokeAsync(LayoutManager::reloadStyleCommand);
    else if (button == &debugModeSwitch)
        invokeAsync(debugModeSwitch.getToggleState() ? LayoutManager::enableDebugTrackingCommand
                                                     : LayoutManager::disableDebugTrackingCommand);
}

void LayoutDebugWindow::componentMovedOrResized(juce::Component& component, bool, bool)
{
    // The tabs are recognised by the name given in the constructor, so that name must not change.
    if (component.getName() != tabs.getName())
        return;
    const int width = tabs.getWidth(), height = tabs.getHeight();
    // For tabs of 400 by 300 each page gets x 1, y 30, width 398 and height 269, leaving one pixel
    // free at the left, right and bottom. The inspector lies inside the watch page, where the top
    // 30 pixels leave room for the debug switch, 20 high.
    for (auto* page : { static_cast<juce::Component*>(&structureList), static_cast<juce::Component*>(&styleList),
                        static_cast<juce::Component*>(&inspector) })
        page->setBounds(1, 30, width - 2, height - 31);
    debugModeSwitch.setBounds(1, 0, width - 2, 20);
}
} // namespace ormolay
