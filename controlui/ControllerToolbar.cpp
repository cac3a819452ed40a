/*
 * Offers the actions on a list's controllers through a row of buttons, and a search field that
 * filters the rows. Each button listens to the mapping by itself and works out its enablement
 * again when the mapping's controller changes. A click passes the current controller, which may be
 * null, to perform(), so perform() checks for itself what it needs. Adding and removing change the
 * list first and the mapping afterwards, because the list box can select only what the list holds.
 */
#include "controlui/ControllerToolbar.h"

#include "control/ControllerFactory.h"
#include "control/CustomControllers.h"
#include "controlui/ControllerMappingEditor.h"

namespace control
{
namespace
{
/** Runs the information window over the controller's description; OK stores it and notifies. */
void toolbarEditNewControllerInfo(Controller& controller, ControllerListBase& list, juce::Component* parent,
                                  juce::LookAndFeel& lookAndFeel)
{
    // Any result but 1 leaves the controller as it is; nothing done before the window opened is
    // taken back. The modal loop keeps handling messages, so the caller has to hold a reference to
    // the controller until this returns.
    auto& document = controller.getDocument();
    ControllerInfoWindow window(document.getInfo(), parent);
    window.setLookAndFeel(&lookAndFeel);
    const int result = window.runModalLoop();
    window.setLookAndFeel(nullptr);
    if (result == 1)
    {
        document.setInfo(ControllerInfo(window.getEditedInfo()));
        list.notifyListeners();
    }
}

juce::File toolbarChooseFileWithChooser(bool save)
{
    const juce::String patterns = "*.mappings;*.mappings.xml";
    juce::FileChooser chooser(save ? TRANS("Export Mapping") : TRANS("Import Mapping"), {}, patterns);
    // Cancelling either dialog gives an empty File, which the callers take as the sign to stop.
    // The true makes the save dialog ask before overwriting.
    if (save)
        return chooser.browseForFileToSave(true) ? chooser.getResult() : juce::File();
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
}
} // namespace

//==============================================================================
ControllerToolbarButton::ControllerToolbarButton(const juce::String& text, ControllerToolbar& owner,
                                                 const juce::String& tooltip)
    : juce::TextButton(text, tooltip), toolbar(owner)
{
    setEnabled(false);
}

ControllerToolbarButton::~ControllerToolbarButton()
{
    if (mapping != nullptr)
        mapping->removeListener(this);
}

void ControllerToolbarButton::setControllerMapping(core::Ref<ControllerMapping> newMapping)
{
    // The old mapping is left while the pointer to it is still held. The refresh at the end is
    // needed because the enablement still reflects the earlier mapping.
    if (mapping != nullptr)
        mapping->removeListener(this);
    mapping = std::move(newMapping);
    if (mapping != nullptr)
        mapping->addListener(this);
    refresh();
}

void ControllerToolbarButton::controllerChanged(const ControllerMapping*, core::Ref<Controller>) { refresh(); }

void ControllerToolbarButton::refresh()
{
    const auto controller = mapping != nullptr ? mapping->getController() : nullptr;
    const bool hasController = controller != nullptr;
    // The subclass is asked only when a mapping is set. Its last flag is true for a custom
    // controller, and testing hasController first keeps isBuiltin() from being called on null.
    if (mapping == nullptr)
        setEnabled(false);
    else
        updateEnablement(controller, hasController, hasController && !controller->isBuiltin());
}

void ControllerToolbarButton::clicked()
{
    perform(mapping != nullptr ? mapping->getController() : nullptr, toolbar.getList(), toolbar);
}

//==============================================================================
ControllerToolbarAddButton::ControllerToolbarAddButton(ControllerToolbar& owner)
    : ControllerToolbarButton("+", owner, "Add Controller Mappings")
{
}

core::Ref<Controller> ControllerToolbarAddButton::createController(ControllerListBase& list, ControllerMapping& mapping)
{
    ControllerInfo info;
    info.fillDefaults();
    auto controller = ControllerFactory::getInstance().createController(mapping.getControllerKind(), info);
    if (controller == nullptr)
        return nullptr;
    // Listed before it becomes current: setting it makes the editor look it up in the list, and a
    // controller not found there would clear the selection.
    list.addController(controller, false, true, false);
    mapping.setController(controller);
    return controller;
}

void ControllerToolbarAddButton::perform(core::Ref<Controller>, ControllerListBase& list, ControllerToolbar& owner)
{
    if (mapping == nullptr)
        return;
    if (auto controller = createController(list, *mapping))
        toolbarEditNewControllerInfo(*controller, list, owner.findParentComponentOfClass<ControllerMappingEditor>(),
                                     getLookAndFeel());
}

//==============================================================================
ControllerToolbarRemoveButton::ControllerToolbarRemoveButton(ControllerToolbar& owner)
    : ControllerToolbarButton("-", owner, "Remove Controller Mappings")
{
}

void ControllerToolbarRemoveButton::perform(core::Ref<Controller> controller, ControllerListBase& list,
                                            ControllerToolbar& owner)
{
    if (controller == nullptr || controller->isBuiltin() || mapping == nullptr)
        return;
    if (!juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::NoIcon, TRANS("Remove Controller"),
                                            TRANS("Are you sure you want to delete this Controller?")))
        return;
    // A file that stays would bring the controller back at the next start: it stays listed.
    const bool deleted = owner.deleteFile != nullptr
                             ? owner.deleteFile(*controller)
                             : ControllerFactory::getInstance().deleteControllerFile(*controller);
    if (!deleted)
    {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, TRANS("Remove Controller"),
                                               TRANS("Removing Failed"));
        return;
    }
    // Taken before the removal, as the controller has no index afterwards. The one that moves up
    // into its place becomes current: of 5 shown, removing index 2 selects the former index 3,
    // while removing index 4 leaves 4 shown and selects index 3. Removing the only one sets null.
    const int index = list.indexOf(controller);
    list.removeController(controller);
    const int shown = list.getNumControllers(false);
    if (index >= 0 && index < shown)
        mapping->setController(list.getController(index));
    else
        mapping->setController(shown > 0 ? list.getController(shown - 1) : nullptr);
}

//==============================================================================
ControllerToolbarInfoButton::ControllerToolbarInfoButton(ControllerToolbar& owner)
    : ControllerToolbarButton("i", owner, "Edit Controller Info")
{
}

void ControllerToolbarInfoButton::perform(core::Ref<Controller> controller, ControllerListBase& list,
                                          ControllerToolbar&)
{
    // Makes the same list call as a double-click on the row, but with the button's own look and
    // feel instead of the model's copy.
    if (controller != nullptr && !controller->isBuiltin())
        list.editInfo(controller, &getLookAndFeel());
}

//==============================================================================
ControllerToolbarDuplicateButton::ControllerToolbarDuplicateButton(ControllerToolbar& owner)
    : ControllerToolbarButton("x2", owner, "Duplicate Controller Mappings")
{
}

core::Ref<Controller> ControllerToolbarDuplicateButton::duplicateController(Controller& controller,
                                                                            ControllerListBase& list,
                                                                            ControllerMapping& mapping)
{
    // A null copy leaves the mapping on the controller it had, and perform() then opens no window.
    auto copy = createCustomControllerCopy(controller, list, mapping);
    if (copy != nullptr)
        mapping.setController(copy);
    return copy;
}

void ControllerToolbarDuplicateButton::perform(core::Ref<Controller> controller, ControllerListBase& list,
                                               ControllerToolbar&)
{
    if (controller == nullptr || mapping == nullptr)
        return;
    if (auto copy = duplicateController(*controller, list, *mapping))
        toolbarEditNewControllerInfo(*copy, list, nullptr, getLookAndFeel());
}

//==============================================================================
ControllerToolbarImportButton::ControllerToolbarImportButton(ControllerToolbar& owner)
    : ControllerToolbarButton("->[]", owner, "Import Controller Mappings")
{
}

void ControllerToolbarImportButton::perform(core::Ref<Controller>, ControllerListBase& list, ControllerToolbar& owner)
{
    if (mapping == nullptr)
        return;
    const auto first = list.getController(0);
    XmlControllerDocument loaded(first != nullptr ? first->getDocument().getKind()
                                                  : static_cast<int>(XmlControllerDocument::undetermined));
    const juce::File file = owner.chooseFile != nullptr ? owner.chooseFile(false) : toolbarChooseFileWithChooser(false);
    if (file == juce::File())
        return;
    // A failure shows the framework's message with the document's reason ("Loading Failed").
    if (loaded.loadFrom(file, true, false).failed())
        return;
    // The new controller gets the mapping's kind, while its info and mappings come from the file.
    // The call receives a pointer into loaded, which therefore has to stay alive through it.
    // Unlike the add button, this does not make the new controller the mapping's current one.
    auto controller = ControllerFactory::getInstance().createController(mapping->getControllerKind(), loaded.getInfo(),
                                                                        &loaded.getMappings());
    if (controller != nullptr)
        list.addController(controller, false, true, false);
}

//==============================================================================
ControllerToolbarExportButton::ControllerToolbarExportButton(ControllerToolbar& owner)
    : ControllerToolbarButton("[]->", owner, "Export Controller Mappings")
{
}

void ControllerToolbarExportButton::perform(core::Ref<Controller> controller, ControllerListBase& list,
                                            ControllerToolbar& owner)
{
    if (controller == nullptr)
        return;
    juce::File file = owner.chooseFile != nullptr ? owner.chooseFile(true) : toolbarChooseFileWithChooser(true);
    if (file == juce::File())
        return;
    // "Pad.mappings" and "Pad.mappings.xml" stay as typed; the second needs its own test because
    // its extension is just .xml. "Pad" and "Pad.xml" both become "Pad.mappings", as
    // withFileExtension() replaces an extension that is there.
    if (!file.hasFileExtension("mappings") && !file.getFileName().endsWithIgnoreCase(".mappings.xml"))
        file = file.withFileExtension("mappings");
    // A copy under an id no shown controller has, so that importing it later does not collide. The
    // document keeps its own file: its later saves must not go to the export.
    auto& document = controller->getDocument();
    const int32_t ownId = document.getId();
    document.setId(list.makeUniqueId(ControllerFactory::getInstance().newId(document.getKind())));
    const auto written = document.saveDocument(file);
    // Put back before the result is looked at, so that a failed save also leaves the document
    // under its own id.
    document.setId(ownId);
    if (written.failed())
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, TRANS("Export Mapping"),
                                               written.getErrorMessage());
}

//==============================================================================
ControllerToolbar::ControllerToolbar(ControllerListBase& controllers, ControllerListBoxModel& listModel,
                                     ControllerListBox& box)
    : list(controllers), model(listModel), listBox(box)
{
    // This order is the order from left to right in resized(). The buttons are deleted as child
    // components by the destructor, not through this container.
    buttons = { new ControllerToolbarAddButton(*this),    new ControllerToolbarRemoveButton(*this),
                new ControllerToolbarInfoButton(*this),   new ControllerToolbarDuplicateButton(*this),
                new ControllerToolbarImportButton(*this), new ControllerToolbarExportButton(*this) };
    for (auto* button : buttons)
        addAndMakeVisible(button);
    addAndMakeVisible(searchField);
    list.addListener(this);
    searchField.addListener(this);
}

ControllerToolbar::~ControllerToolbar()
{
    list.removeListener(this);
    searchField.removeListener(this);
    // searchField is a member, not a heap object like the buttons: left among the children, it
    // would be deleted by deleteAllChildren() and destroyed once more as a member.
    removeChildComponent(&searchField);
    deleteAllChildren();
}

void ControllerToolbar::setControllerMapping(core::Ref<ControllerMapping> mapping)
{
    for (auto* button : buttons)
        button->setControllerMapping(mapping);
}

void ControllerToolbar::textEditorTextChanged(juce::TextEditor&)
{
    // Read before the filter changes, as the row number may mean another controller afterwards. If
    // an empty filter gives way to one that matches controllers 1, 2 and 4, the one at index 2
    // moves from row 2 to row 1. Without a selection the index is -1 and the rows end up
    // deselected.
    const int index = model.getControllerIndexForRow(listBox.getSelectedRow());
    model.setFilterText(searchField.getText());
    // Until the row is selected again below, the old row number can point at another controller.
    // The editor does not see this, since the change message reaches it only after this method has
    // returned.
    listBox.updateContent();
    const int row = index >= 0 ? model.getRowForControllerIndex(index) : -1;
    if (row >= 0 && row < model.getNumRows())
        listBox.selectRow(row);
    else
        listBox.deselectAllRows();
}

// The list box drops the filter on the same event, so the field is emptied to match. The true
// makes the field report the change, and textEditorTextChanged() then runs as if the user had
// cleared it.
void ControllerToolbar::controllerListChanged(const ControllerListBase*) { searchField.setText({}, true); }

void ControllerToolbar::resized()
{
    const int w = getWidth();
    const int c = static_cast<int>(getHeight() * 0.5);
    searchField.setBounds(0, 0, w, c - 2);
    const int n = static_cast<int>(buttons.size());
    // Each button gets whole pixels and half of the remainder goes to the left: a width of 250
    // with 6 buttons gives b = 41, a remainder of 4 and x = 2, so they span 2 to 248. At a height
    // of 50 the field covers 0 to 23 and the buttons 25 to 48.
    const int b = w / n;
    const int x = (w % n) / 2;
    for (int i = 0; i < n; ++i)
        buttons[static_cast<size_t>(i)]->setBounds(x + i * b, c, b, c - 2);
}
} // namespace control
