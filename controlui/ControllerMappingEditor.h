#pragma once

#include "control/ControllerMapping.h"
#include "controlui/ControllerListBox.h"
#include "controlui/ControllerToolbar.h"
#include "controlui/EventMappingEditor.h"
#include "foundation/core/Editor.h"
#include "plinth/layout/LayoutManager.h"
#include "plinth/widgets/Frame.h"
#include "settings/lexarium/LocalisationListener.h"

#include <memory>

namespace control
{
/** The left column: the controller list above its toolbar. */
class ControllersEditor : public juce::Component
{
public:
    static constexpr int toolbarHeight = 50;

    explicit ControllersEditor(ControllerListBase& list);
    ~ControllersEditor() override;
    void resized() override;

    ControllerListBox& getListBox() noexcept { return *listBox; }
    ControllerListBoxModel& getModel() noexcept { return *model; }
    ControllerToolbar& getToolbar() noexcept { return *toolbar; }

private:
    std::unique_ptr<ControllerListBoxModel> model; // made before the list box over it
    std::unique_ptr<ControllerListBox> listBox;
    std::unique_ptr<ControllerToolbar> toolbar;
    plinth::VerticalLayoutManager layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControllersEditor)
};

/** The editor of one controller mapping: the "Controller" frame (280 pixels wide) with the list of
    the controllers of its kind and their toolbar, and the "Mappings" frame with the tree of the
    controls and their mappings. Choosing a controller in the list makes it the mapping's current
    controller; the tree always shows the mappings of the mapping's current controller. Message
    thread. */
class ControllerMappingEditor : public core::Editor<ControllerMapping, ControllerMappingListener, juce::Component>,
                                public juce::ChangeListener,
                                public lexarium::LocalisationListener
{
public:
    static constexpr int controllerColumnWidth = 280;

    /** The list may be null: the editor then lists nothing. */
    explicit ControllerMappingEditor(ControllerListBase* controllers);
    ~ControllerMappingEditor() override;

    /** Shows the mapping (null shows none); true when one is held afterwards. */
    bool setObject(core::Ref<ControllerMapping> object) override;
    void controllerChanged(const ControllerMapping* subject, core::Ref<Controller> controller) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void localisationChanged(const lexarium::Localisation* localisation) override;
    void resized() override;

    /** The model name of the mapping's current controller; empty without one. */
    juce::String getShownName() const;
    ControllerListBase* getControllerList() const noexcept { return controllerList; }
    ControllerMapping* getEditedMapping() const noexcept { return mapping.get(); }
    EventMappingEditor& getEventMappingEditor() noexcept { return *eventMappingEditor; }
    ControllersEditor& getControllersEditor() noexcept { return *controllersEditor; }
    plinth::Frame& getControllerFrame() noexcept { return *controllerFrame; }
    plinth::Frame& getMappingsFrame() noexcept { return *mappingsFrame; }

private:
    ControllerListBase* controllerList;
    std::unique_ptr<ControllerList> emptyList; // stands in for a missing list
    EventMappingEditor* eventMappingEditor;    // owned by the Mappings frame
    ControllersEditor* controllersEditor;      // owned by the Controller frame
    plinth::HorizontalLayoutManager layout;
    std::unique_ptr<plinth::Frame> mappingsFrame, controllerFrame;
    core::Ref<ControllerMapping> mapping;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControllerMappingEditor)
};
} // namespace control
