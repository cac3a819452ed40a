#pragma once

#include "control/ControllerMapping.h"
#include "controlui/ControllerListBox.h"

#include <functional>
#include <vector>

namespace control
{
class ControllerToolbar;

/** A toolbar button acting on the current controller of a controller mapping; disabled until it
    has a mapping, then enabled as its subclass says. */
class ControllerToolbarButton : public ControllerMappingListener, public juce::TextButton
{
public:
    ControllerToolbarButton(const juce::String& text, ControllerToolbar& toolbar, const juce::String& tooltip);
    ~ControllerToolbarButton() override;

    void setControllerMapping(core::Ref<ControllerMapping> newMapping);
    void controllerChanged(const ControllerMapping* subject, core::Ref<Controller> controller) override;
    void clicked() override;

protected:
    virtual void perform(core::Ref<Controller> controller, ControllerListBase& list, ControllerToolbar& toolbar) = 0;
    virtual void updateEnablement(const core::Ref<Controller>&, bool /*hasController*/, bool /*isCustom*/) {}
    void refresh();

    core::Ref<ControllerMapping> mapping;
    ControllerToolbar& toolbar;
};

class ControllerToolbarAddButton : public ControllerToolbarButton
{
public:
    explicit ControllerToolbarAddButton(ControllerToolbar& owner);
    /** A new custom controller with the placeholder description, saved, appended to the list and
        made current; null when the factory has no folder for the mapping's kind. */
    static core::Ref<Controller> createController(ControllerListBase& list, ControllerMapping& mapping);

protected:
    void perform(core::Ref<Controller>, ControllerListBase& list, ControllerToolbar& toolbar) override;
    void updateEnablement(const core::Ref<Controller>&, bool, bool) override { setEnabled(true); }
};

class ControllerToolbarRemoveButton : public ControllerToolbarButton
{
public:
    explicit ControllerToolbarRemoveButton(ControllerToolbar& owner);

protected:
    void perform(core::Ref<Controller> controller, ControllerListBase& list, ControllerToolbar& toolbar) override;
    void updateEnablement(const core::Ref<Controller>&, bool, bool isCustom) override { setEnabled(isCustom); }
};

class ControllerToolbarInfoButton : public ControllerToolbarButton
{
public:
    explicit ControllerToolbarInfoButton(ControllerToolbar& owner);

protected:
    void perform(core::Ref<Controller> controller, ControllerListBase& list, ControllerToolbar& toolbar) override;
    void updateEnablement(const core::Ref<Controller>&, bool, bool isCustom) override { setEnabled(isCustom); }
};

class ControllerToolbarDuplicateButton : public ControllerToolbarButton
{
public:
    explicit ControllerToolbarDuplicateButton(ControllerToolbar& owner);
    /** A saved custom copy of the controller's description (under a model name unique in the list)
        and mappings, added to the list and made current; null when the factory has no folder. */
    static core::Ref<Controller> duplicateController(Controller& controller, ControllerListBase& list,
                                                     ControllerMapping& mapping);

protected:
    void perform(core::Ref<Controller> controller, ControllerListBase& list, ControllerToolbar& toolbar) override;
    void updateEnablement(const core::Ref<Controller>&, bool hasController, bool) override
    {
        setEnabled(hasController);
    }
};

class ControllerToolbarImportButton : public ControllerToolbarButton
{
public:
    explicit ControllerToolbarImportButton(ControllerToolbar& owner);

protected:
    void perform(core::Ref<Controller>, ControllerListBase& list, ControllerToolbar& toolbar) override;
    void updateEnablement(const core::Ref<Controller>&, bool, bool) override { setEnabled(true); }
};

class ControllerToolbarExportButton : public ControllerToolbarButton
{
public:
    explicit ControllerToolbarExportButton(ControllerToolbar& owner);

protected:
    void perform(core::Ref<Controller> controller, ControllerListBase& list, ControllerToolbar& toolbar) override;
    void updateEnablement(const core::Ref<Controller>&, bool hasController, bool) override
    {
        setEnabled(hasController);
    }
};

/** The search field over the controller list and the six buttons: add, remove, information,
    duplicate, import and export. Message thread. */
class ControllerToolbar : public juce::Component, public juce::TextEditor::Listener, public ControllerListBaseListener
{
public:
    enum ButtonIndex
    {
        addButton,
        removeButton,
        infoButton,
        duplicateButton,
        importButton,
        exportButton,
        numButtons
    };

    ControllerToolbar(ControllerListBase& list, ControllerListBoxModel& model, ControllerListBox& listBox);
    ~ControllerToolbar() override;

    void setControllerMapping(core::Ref<ControllerMapping> mapping);

    void textEditorTextChanged(juce::TextEditor& editor) override;
    void controllerListChanged(const ControllerListBase* list) override;
    void resized() override;

    ControllerToolbarButton& getButton(int index) const { return *buttons[static_cast<size_t>(index)]; }
    juce::TextEditor& getSearchField() noexcept { return searchField; }
    ControllerListBase& getList() const noexcept { return list; }

    /** The file to export to (save) or import from; an invalid file when the user cancelled. By
        default the framework's modal file chooser for controller documents. */
    std::function<juce::File(bool save)> chooseFile;
    /** Deletes a custom controller's file (false when it could not); by default the factory's. */
    std::function<bool(Controller&)> deleteFile;

private:
    ControllerListBase& list;
    ControllerListBoxModel& model;
    ControllerListBox& listBox;
    std::vector<ControllerToolbarButton*> buttons;
    juce::TextEditor searchField;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControllerToolbar)
};
} // namespace control
