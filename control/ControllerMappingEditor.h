#pragma once

#include "control/ControllerList.h"
#include "control/ControllerMapping.h"
#include "foundation/core/Editor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace control
{
/** The editor of one controller mapping's mappings over the controllers of a list. For now it
    shows the model name of the mapping's controller (empty without one) and follows its changes.
    Message thread. */
class ControllerMappingEditor : public core::Editor<ControllerMapping, ControllerMappingListener, juce::Component>
{
public:
    /** The list may be null (none yet). */
    explicit ControllerMappingEditor(ControllerListBase* controllers);
    ~ControllerMappingEditor() override;

    /** Follows the mapping (null detaches); false when none is held afterwards. */
    bool setObject(core::Ref<ControllerMapping> object) override;
    void controllerChanged(const ControllerMapping* subject, core::Ref<Controller> controller) override;
    void resized() override;

    const juce::String& getShownName() const noexcept { return shownName; }
    ControllerListBase* getControllerList() const noexcept { return controllerList; }

private:
    void showController(const core::Ref<Controller>& controller);

    ControllerListBase* controllerList;
    core::Ref<ControllerMapping> mapping;
    juce::Label nameLabel;
    juce::String shownName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControllerMappingEditor)
};
} // namespace control
