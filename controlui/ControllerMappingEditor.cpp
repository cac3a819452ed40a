/*
 * Puts the controller list with its toolbar beside the tree of mappings and keeps both in step
 * with one held mapping. A choice in the list arrives as a change message, is written to the
 * mapping and comes back as controllerChanged(), which updates the selection and the tree; a
 * controller set elsewhere enters at that last step. The frames own the two inner editors, so the
 * plain pointers to them are valid only while the frames exist.
 */
#include "controlui/ControllerMappingEditor.h"

#include "control/ControllerInfo.h"

namespace control
{
ControllersEditor::ControllersEditor(ControllerListBase& list)
    : model(std::make_unique<ControllerListBoxModel>(list)), listBox(std::make_unique<ControllerListBox>(list, *model)),
      toolbar(std::make_unique<ControllerToolbar>(list, *model, *listBox))
{
    layout.setGaps(4, 4);
    layout.addComponent(listBox.get());
    layout.addComponent(toolbar.get(), toolbarHeight);
    addAndMakeVisible(*listBox);
    addAndMakeVisible(*toolbar);
}

ControllersEditor::~ControllersEditor()
{
    // The layout was given plain pointers, so it is emptied before the components go. The list
    // box's destructor unsubscribes from the model and has to run before the model's; the
    // toolbar's destructor uses neither.
    layout.clear();
    listBox.reset();
    model.reset();
    toolbar.reset();
}

void ControllersEditor::resized() { layout.layOut(getLocalBounds()); }

//==============================================================================
ControllerMappingEditor::ControllerMappingEditor(ControllerListBase* controllers)
    : controllerList(controllers), emptyList(controllers == nullptr ? std::make_unique<ControllerList>() : nullptr),
      eventMappingEditor(new EventMappingEditor()),
      controllersEditor(new ControllersEditor(controllers != nullptr ? *controllers : *emptyList)),
      mappingsFrame(
          std::make_unique<plinth::Frame>(eventMappingEditor, TRANS("Mappings"), plinth::Frame::defaultInsets)),
      controllerFrame(
          std::make_unique<plinth::Frame>(controllersEditor, TRANS("Controller"), plinth::Frame::defaultInsets))
{
    layout.addComponent(controllerFrame.get(), controllerColumnWidth);
    layout.addComponent(mappingsFrame.get());
    addAndMakeVisible(*controllerFrame);
    addAndMakeVisible(*mappingsFrame);
    controllersEditor->getListBox().addChangeListener(this);
}

ControllerMappingEditor::~ControllerMappingEditor()
{
    // Has to happen while the list box still exists: resetting controllerFrame below deletes it.
    controllersEditor->getListBox().removeChangeListener(this);
    if (mapping != nullptr)
        mapping->removeListener(this);
    layout.clear();
    // The frames delete their content: the tree, then the list and its toolbar.
    mappingsFrame.reset();
    controllerFrame.reset();
    mapping = nullptr;
}

bool ControllerMappingEditor::setObject(core::Ref<ControllerMapping> object)
{
    // The old mapping must be left before the pointer is replaced, or this editor would go on
    // hearing from it.
    if (mapping != nullptr)
        mapping->removeListener(this);
    mapping = std::move(object);
    if (mapping != nullptr && mapping->getController() != nullptr)
        controllersEditor->getListBox().selectController(mapping->getController());
    if (mapping != nullptr)
        mapping->addListener(this);
    eventMappingEditor->setControllerMapping(mapping);
    controllersEditor->getToolbar().setControllerMapping(mapping);
    return mapping != nullptr;
}

void ControllerMappingEditor::controllerChanged(const ControllerMapping* subject, core::Ref<Controller> controller)
{
    if (mapping == nullptr || subject != mapping.get())
        return;
    controllersEditor->getListBox().selectController(controller);
    // The same mapping is handed over again so that the tree turns to the mappings of its new
    // controller.
    eventMappingEditor->setControllerMapping(mapping);
}

void ControllerMappingEditor::changeListenerCallback(juce::ChangeBroadcaster*)
{
    if (mapping == nullptr)
        return;
    // The mapping is held: rebinding notifies this editor, which may be handed another one then.
    const auto held = mapping;
    // Takes the selection as it is now, not as it was when the message was sent; without a
    // selected row this passes null.
    held->setController(controllersEditor->getListBox().getSelectedController());
}

void ControllerMappingEditor::localisationChanged(const lexarium::Localisation*)
{
    // The titles were translated once, at construction, so a new language needs them set again.
    mappingsFrame->setTitle(TRANS("Mappings"));
    controllerFrame->setTitle(TRANS("Controller"));
}

void ControllerMappingEditor::resized() { layout.layOut(getLocalBounds()); }

juce::String ControllerMappingEditor::getShownName() const
{
    const auto controller = mapping != nullptr ? mapping->getController() : nullptr;
    return controller != nullptr ? controller->getDocument().getInfo().getProperty(ControllerInfo::model)
                                 : juce::String();
}
} // namespace control
