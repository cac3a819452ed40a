/*
 * Builds the tree of header nodes and rows for one controller mapping's input set, filtered by the
 * search field. Each change of mapping, set, search text or language ends in the same rebuild,
 * which saves the tree's openness, replaces the headers and restores the openness. Headers hold no
 * rows until they open, so the rebuild tests the controls themselves to decide which headers to
 * add. The same visibility test then picks the rows, and the nodes reach the set and the control
 * centre through the editor, with a null check on each use.
 */
#include "controlui/EventMappingEditor.h"

#include "control/ControlCenter.h"
#include "control/EventMapping.h"
#include "plinth/text/StringUtilities.h"

#include <algorithm>

namespace control
{
namespace
{
// Decides whether a header is worth adding. An empty list gives false, so an owner without
// controls gets no header, and since the test includes the search, headers with no match vanish
// while the user types.
bool eventMappingAnyShown(EventMappingEditor& editor, const juce::Array<ControlAddress>& addresses)
{
    return std::any_of(addresses.begin(), addresses.end(),
                       [&](const ControlAddress& address) { return editor.isControlShown(address); });
}

juce::Array<ControlAddress> eventMappingApplicationCommands(ControlCenter& centre, const juce::String& category)
{
    auto commands = centre.getApplicationCommandsInCategory(category);
    // Sorted by command number, so the rows do not depend on the order in which the centre returns
    // the commands.
    std::sort(commands.begin(), commands.end(), [](const ControlAddress& a, const ControlAddress& b) {
        return a.getApplicationCommand().get() < b.getApplicationCommand().get();
    });
    return commands;
}
} // namespace

//==============================================================================
void EventMappingEditorTreeView::mouseDown(const juce::MouseEvent& event)
{
    // A popup click stops here and does not reach the base class; other clicks keep the tree's
    // normal handling.
    if (event.mods.isPopupMenu())
        editor.showMappingsMenu();
    else
        juce::TreeView::mouseDown(event);
}

//==============================================================================
EventMappingEditor::EventMappingEditor() : treeView(*this)
{
    setLinesDrawnForSubItems(false);
    // Headers start closed, so their rows are first built when the user or a restored state opens
    // them.
    treeView.setDefaultOpenness(false);
    treeView.setRootItemVisible(false);
    treeView.setRootItem(this);
    treeView.setIndentSize(16);
    addAndMakeVisible(treeView);
    searchField.setMultiLine(false);
    addAndMakeVisible(searchField);
    searchField.addListener(this);
    searchField.setTextToShowWhenEmpty(TRANS("Search"), juce::Colour(0xff555555));
    treeView.setColour(juce::TreeView::backgroundColourId, backgroundColour);
    setWantsKeyboardFocus(true);
    setEnabled(false);
}

EventMappingEditor::~EventMappingEditor()
{
    searchField.removeListener(this);
    if (auto* set = getInputMappings())
        set->removeListener(this);
    // The view only points at its root, so it must let go before the editor is destroyed. The
    // nodes are then deleted here, while the members they reach through their editor reference
    // still exist; left to the base class destructor, they would outlive those members.
    treeView.setRootItem(nullptr);
    clearSubItems();
}

EventMappingSet* EventMappingEditor::getInputMappings() const
{
    return controllerMapping != nullptr ? controllerMapping->getInputMappings() : nullptr;
}

ControlCenter* EventMappingEditor::getControlCenter() const
{
    auto* set = getInputMappings();
    return set != nullptr ? &set->getControlCenter() : nullptr;
}

juce::String EventMappingEditor::getUniqueName() const
{
    // The tree view identifies items by unique name when it saves and restores openness, and the
    // root needs a name as well.
    auto* set = getInputMappings();
    return set != nullptr ? set->getName() : juce::String();
}

void EventMappingEditor::setControllerMapping(core::Ref<ControllerMapping> mapping)
{
    // Must come before the assignment below: the old set is reached through controllerMapping, and
    // would otherwise keep this editor as a listener.
    if (auto* set = getInputMappings())
        set->removeListener(this);
    controllerMapping = std::move(mapping);
    const auto controller = controllerMapping != nullptr ? controllerMapping->getController() : nullptr;
    setEnabled(controller != nullptr);
    // A built-in controller leaves the editor enabled but read-only, so its mappings can still be
    // browsed. Without a controller it is both disabled and read-only.
    readOnly = controller == nullptr || controller->isBuiltin();
    if (controllerMapping == nullptr)
    {
        clearSubItems();
        return;
    }
    controllerMapping->getInputMappings()->addListener(this);
    rebuild();
}

// The argument can be ignored, because the editor listens to one set at a time.
void EventMappingEditor::mappingChanged(const EventMappingSet*) { rebuild(); }

void EventMappingEditor::rebuild()
{
    auto* centre = getControlCenter();
    if (centre == nullptr) // without a set the root has no name, and no state to keep
    {
        clearSubItems();
        return;
    }
    // Taken before the nodes go, since it is read from them; true includes the scroll position.
    const auto state = treeView.getOpennessState(true);
    clearSubItems();
    if (eventMappingAnyShown(*this, eventMappingApplicationCommands(*centre, "Application")))
        addSubItem(new ApplicationMappingsNode(*this));
    for (const auto& owner : centre->getOwnerNames())
    {
        // Application and Modifiers have header nodes of their own, added before and after this
        // loop; Registers gets none.
        if (owner == "Application" || owner == "Modifiers" || owner == "Registers")
            continue;
        const auto devices = centre->getDevicesOfOwner(owner);
        if (devices.isEmpty())
            continue;
        const auto controls = centre->getControlsOfOwner(owner, static_cast<uint8_t>(devices.getFirst()));
        if (devices.size() == 1)
        {
            // The empty display name makes the header show the owner's name, as there is no second
            // device to tell apart.
            if (eventMappingAnyShown(*this, controls))
                addSubItem(new DeviceMappingsNode(*this, owner, devices.getFirst(), {}));
            continue;
        }
        for (const int device : devices)
        {
            // A fresh copy for each device: the controls were fetched for the first device only,
            // and are given this device's number before the test. An owner with devices 0 and 1
            // can thus get two headers, one, or none.
            auto readdressed = controls;
            for (auto& address : readdressed)
                address.setDevice(static_cast<uint8_t>(device));
            if (!eventMappingAnyShown(*this, readdressed))
                continue;
            const auto family = readdressed.isEmpty() ? uint8_t(0) : uint8_t(readdressed.getFirst().getFamily());
            addSubItem(new DeviceMappingsNode(*this, owner, device,
                                              centre->getDeviceName(family, static_cast<uint8_t>(device))));
        }
    }
    auto* set = getInputMappings();
    // One shown modifier is enough for the header, which finds its own rows when opened; without
    // the break there would be a header for each modifier.
    for (const auto& modifier : centre->getModifierAddresses())
        if (set->canMap(set->makeMapping(modifier)) && isControlShown(modifier))
        {
            addSubItem(new ModifiersMappingsNode(*this));
            break;
        }
    // Reopening a header builds its rows again through itemOpennessChanged. The false leaves the
    // selection unrestored.
    if (state != nullptr)
        treeView.restoreOpennessState(*state, false);
}

bool EventMappingEditor::isControlShown(const ControlAddress& address)
{
    auto* set = getInputMappings();
    if (set == nullptr || !set->canMap(set->makeMapping(address)))
        return false;
    ControlDescription description;
    if (!set->getControlCenter().findControlDescription(address, description))
        return false;
    // All the words must be found in the label, or all in the owner's name; a search matched
    // partly by one and partly by the other fails.
    if (!searchText.isEmpty() && !plinth::containsAllWordsIgnoreCase(description.label, searchWords)
        && !plinth::containsAllWordsIgnoreCase(description.owner, searchWords))
        return false;
    if (!description.direction.isInput() || description.hidden)
        return false;
    // Listed for all devices only: the row at the address of all devices.
    return !description.reservedFlag || address.getDevice() == Channel<Dev>::All;
}

void EventMappingEditor::localisationChanged(const lexarium::Localisation*)
{
    rebuild();
    searchField.setTextToShowWhenEmpty(TRANS("Search"), juce::Colour(0xff555555));
}

void EventMappingEditor::textEditorTextChanged(juce::TextEditor&)
{
    searchText = searchField.getText();
    // addTokens appends, so the previous words must go first. Text in double quotes is not split:
    // "play all" deck gives two tokens, not three.
    searchWords.clear();
    searchWords.addTokens(searchText, " \t\n\r", "\"");
    rebuild();
}

void EventMappingEditor::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    // The true sends the change notification, so textEditorTextChanged clears the filter and
    // rebuilds the tree.
    searchField.setText({}, true);
    searchField.giveAwayKeyboardFocus();
    // With the focus on the editor, the find shortcut in keyPressed keeps working.
    grabKeyboardFocus();
}

bool EventMappingEditor::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress('f', juce::ModifierKeys::commandModifier, 0)
        || key == juce::KeyPress('F', juce::ModifierKeys::commandModifier, 0))
    {
        searchField.grabKeyboardFocus();
        return true;
    }
    return false;
}

void EventMappingEditor::resized()
{
    // The search field takes the bottom 24 pixels: at a height of 300 the tree gets 276 and the
    // field starts at 276.
    treeView.setBounds(0, 0, getWidth(), getHeight() - 24);
    searchField.setBounds(0, getHeight() - 24, getWidth(), 24);
}

void EventMappingEditor::setColours(juce::Colour background, juce::Colour text, juce::Colour add, juce::Colour remove,
                                    juce::Colour edit)
{
    bool changed = false;
    // Each pair holds a pointer to the member, so the assignment in the loop changes the editor's
    // own colour.
    for (auto [held, given] :
         { std::pair { &backgroundColour, background }, std::pair { &textColour, text }, std::pair { &addColour, add },
           std::pair { &removeColour, remove }, std::pair { &editColour, edit } })
        if (*held != given)
        {
            *held = given;
            changed = true;
        }
    if (!changed)
        return;
    treeView.setColour(juce::TreeView::backgroundColourId, backgroundColour);
    repaint();
}

void EventMappingEditor::showMappingsMenu()
{
    const auto controller = controllerMapping != nullptr ? controllerMapping->getController() : nullptr;
    if (controller == nullptr || controller->isBuiltin())
        return;
    juce::PopupMenu menu;
    menu.addSectionHeader("Mappings");
    menu.addItem(1, "Clear All", true, false);
    // A dismissed menu returns 0, so only the item with id 1 goes on to the confirmation.
    if (menu.show() != 1)
        return;
    if (!juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, TRANS("Reset to defaults"),
                                            TRANS("Reset all the mappings?"), TRANS("Reset")))
        return;
    // Fetched only now, since the menu and the box run modally and the mapping may have changed
    // meanwhile.
    if (auto* set = getInputMappings())
        set->clearMappings();
}

juce::LookAndFeel* EventMappingEditor::createLookAndFeel()
{
    // Copies the colour scheme only, not colours set one by one; any other kind of look and feel
    // gives the default scheme. Each call makes a new object, which the editor does not keep.
    if (auto* v4 = dynamic_cast<juce::LookAndFeel_V4*>(&getLookAndFeel()))
        return new juce::LookAndFeel_V4(v4->getCurrentColourScheme());
    return new juce::LookAndFeel_V4();
}

void EventMappingEditor::editMapping(ControlAddress address, int index)
{
    // The mapping stays while its learn window runs, even if the tree is rebuilt meanwhile.
    if (const auto mapping = controllerMapping; mapping != nullptr)
        mapping->editMapping(address, index, this);
}

//==============================================================================
void EventMappingEditor::Node::itemClicked(const juce::MouseEvent& event)
{
    // The control key is tested as well because isPopupMenu covers a control click on macOS only.
    if (event.mods.isPopupMenu() || event.mods.isCtrlDown())
        editor.showMappingsMenu();
}

void EventMappingEditor::MappingsNode::itemOpennessChanged(bool isNowOpen)
{
    // Closing deletes the rows and opening builds them afresh. The check for zero keeps a header
    // that already has rows from getting them twice.
    if (!isNowOpen)
        clearSubItems();
    else if (getNumSubItems() == 0)
        buildChildren();
}

void EventMappingEditor::MappingsNode::paintItem(juce::Graphics& g, int width, int height)
{
    g.setColour(editor.getTextColour());
    // At the header height of 28 this gives a font height of 16.8.
    g.setFont(juce::Font(height * 0.6f, juce::Font::bold));
    g.drawText(getLabel(), 2, 0, width - 2, height, juce::Justification::centredLeft, true);
}

void EventMappingEditor::ApplicationMappingsNode::buildChildren()
{
    auto* centre = editor.getControlCenter();
    if (centre == nullptr)
        return;
    // Only commands without a category get a row here.
    for (const auto& address : eventMappingApplicationCommands(*centre, "Application"))
        if (centre->getControlCategory(address).isEmpty() && editor.isControlShown(address))
            addSubItem(new SimpleMappingNode(editor, address));
}

EventMappingEditor::DeviceMappingsNode::DeviceMappingsNode(EventMappingEditor& owner, const juce::String& ownerText,
                                                           int deviceNumber, const juce::String& display)
    : MappingsNode(owner), ownerName(ownerText), device(deviceNumber),
      displayName(display.isEmpty() ? ownerText : display)
{
}

void EventMappingEditor::DeviceMappingsNode::buildChildren()
{
    auto* centre = editor.getControlCenter();
    if (centre == nullptr)
        return;
    const auto dev = static_cast<uint8_t>(device);
    auto controls = centre->getControlsOfOwner(ownerName, dev);
    // Commands filed under the owner's name follow its controls in the same list, and so go
    // through the same category handling.
    controls.addArray(eventMappingApplicationCommands(*centre, ownerName));
    // With controls A, B1, C, B2, where B1 and B2 share a category, i = 1 adds the group and
    // removes B2, leaving rows for A, the group and C. The inner loop runs downwards and stops
    // above i, so a removal neither skips an entry nor shifts those already handled.
    for (int i = 0; i < controls.size(); ++i)
    {
        auto address = controls[i];
        const auto category = centre->getControlCategory(address);
        if (category.isEmpty())
        {
            // Only addresses in the control space take the device number; application commands
            // keep their address as it is.
            if (address.getSpace() == ControlAddress::controlSpace)
                address.setDevice(dev);
            if (editor.isControlShown(address))
                addSubItem(new SimpleMappingNode(editor, address));
            continue;
        }
        if (editor.isControlShown(address))
            addSubItem(new ComplexMappingNode(editor, category, dev));
        // One group node per category, at the place of its first member.
        for (const auto& member : centre->getControlsInCategory(dev, category))
            for (int j = controls.size() - 1; j > i; --j)
                if (controls[j] == member)
                    controls.remove(j);
    }
}

void EventMappingEditor::ModifiersMappingsNode::buildChildren()
{
    auto* centre = editor.getControlCenter();
    auto* set = editor.getInputMappings();
    if (centre == nullptr || set == nullptr)
        return;
    for (const auto& modifier : centre->getModifierAddresses())
        if (set->canMap(set->makeMapping(modifier)) && editor.isControlShown(modifier))
            addSubItem(new SimpleMappingNode(editor, modifier));
}

std::unique_ptr<juce::Component> EventMappingEditor::SimpleMappingNode::createItemComponent()
{
    // The tree view owns the component and may delete and recreate it as the item scrolls, so the
    // row gets what it needs from the node each time.
    return std::make_unique<SimpleMappingRow>(editor, address);
}

std::unique_ptr<juce::Component> EventMappingEditor::ComplexMappingNode::createItemComponent()
{
    // The row gets a category and a device in place of one address, as it stands for a whole
    // group.
    return std::make_unique<ComplexMappingRow>(editor, category, device);
}
} // namespace control
