#pragma once

#include "ormolay/tools/LayoutComponentPropertyPanel.h"
#include "ormolay/tools/StyleSourceOptionComponent.h"
#include "ormolay/tools/XmlCodeTokeniser.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace ormolay
{
class LayoutComponent;
class LayoutDebugWindow;
class LayoutManager;
class SkinSource;

/** The rows of one of the debug window's lists: the application manager's style sources
    (StyleModel) or its layout documents (StructureModel), none until a skin has loaded. */
class StyleModel : public juce::ListBoxModel
{
public:
    StyleModel(LayoutManager* applicationManager, LayoutDebugWindow* window);

    void setEnabled(bool on) noexcept { enabled = on; }
    bool isEnabled() const noexcept { return enabled; }

    int getNumRows() override;
    void paintListBoxItem(int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* existing) override;

protected:
    /** The list's entries as the application manager holds them now. */
    virtual const juce::StringArray& getEntries() const;
    /** The switch state a new row of that name starts with. */
    virtual bool isEntryEnabled(const juce::String& name) const;

    bool enabled = false;
    LayoutManager* manager = nullptr;
    LayoutDebugWindow* window = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StyleModel)
};

class StructureModel : public StyleModel
{
public:
    using StyleModel::StyleModel;

protected:
    const juce::StringArray& getEntries() const override;
    bool isEntryEnabled(const juce::String&) const override { return true; }

private:
    JUCE_LEAK_DETECTOR(StructureModel)
};

/** The skin author's inspector window (debug mode only): reload buttons, the lists of layout
    documents and style sources, the component inspector and a code view of the last document
    clicked. Its own window is a skin too, built by a private layout manager from the built-in
    package, with this window's widgets placed by element id. Message thread. */
class LayoutDebugWindow : public StyleSourceOptionComponent::StyleSourceListener,
                          public juce::Button::Listener,
                          public juce::ComponentListener
{
public:
    /** Made by the application manager's initialise; commandManager may be null (no actions). */
    LayoutDebugWindow(LayoutManager* applicationManager, juce::ApplicationCommandManager* commandManager);
    ~LayoutDebugWindow() override;

    /** Records the row's switch state for its style source and reloads the style (asynchronously). */
    void styleSourceEnablementChanged(StyleSourceOptionComponent* option) override;
    /** Shows the named document of the current skin in the code view (the application document
        for an empty name). */
    void styleSourceClicked(const juce::String& name) override;
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void buttonClicked(juce::Button* button) override;

    /** The application manager finished a load: the lists fill and the inspector forgets its
        component. */
    void layoutReloaded();
    /** Shows the component in the inspector (a click of the debug overlay). */
    void showComponentProperties(LayoutComponent* component);

    LayoutManager* getPrivateManager() const noexcept { return privateManager.get(); }
    juce::TabbedComponent& getTabs() noexcept { return tabs; }
    juce::TextButton& getReloadAllButton() noexcept { return reloadAllButton; }
    juce::TextButton& getReloadLayoutButton() noexcept { return reloadLayoutButton; }
    juce::TextButton& getReloadStyleButton() noexcept { return reloadStyleButton; }
    juce::ListBox& getStructureList() noexcept { return structureList; }
    juce::ListBox& getStyleList() noexcept { return styleList; }
    juce::CodeEditorComponent& getCodeView() noexcept { return *codeView; }
    juce::CodeDocument& getDocument() noexcept { return document; }
    juce::ToggleButton& getDebugModeSwitch() noexcept { return debugModeSwitch; }
    LayoutComponentPropertyPanel& getInspector() noexcept { return inspector; }

private:
    void invokeAsync(int commandId);

    // The built-in package the private manager shows; it outlives that manager.
    std::unique_ptr<SkinSource> builtInSource;
    std::unique_ptr<LayoutManager> privateManager;
    juce::ApplicationCommandManager* commandManager = nullptr;
    LayoutManager* applicationManager = nullptr;
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };
    juce::TextButton reloadAllButton, reloadLayoutButton, reloadStyleButton;
    juce::ListBox structureList, styleList;
    std::unique_ptr<StyleModel> styleModel;
    std::unique_ptr<StructureModel> structureModel;
    std::unique_ptr<juce::CodeEditorComponent> codeView;
    juce::CodeDocument document;
    XmlCodeTokeniser tokeniser;
    juce::Component watchPage;
    juce::ToggleButton debugModeSwitch;
    LayoutComponentPropertyPanel inspector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LayoutDebugWindow)
};
} // namespace ormolay
