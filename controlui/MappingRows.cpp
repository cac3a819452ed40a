/*
 * Builds, lays out and paints the rows of a mapping editor, where a user changes, adds or removes
 * the event mappings of one control or of a whole control category. A row's constructor asks the
 * editor's mapping set how many mappings its key has, adds one change button for each, then adds
 * the edit, remove and create buttons in that order. MappingRow::resized counts from the end of
 * the child list to tell those last three from the change buttons it may hide, and paint takes the
 * first visible child as the point where the name must stop. Buttons hold the editor and an
 * address and pass their work to the editor or the mapping set. Without a mapping set a row stays
 * empty of buttons.
 */
#include "control/ControlCenter.h"
#include "control/Event.h"
#include "control/EventMapping.h"
#include "controlui/EventMappingEditor.h"

namespace control
{
namespace
{
// Width of a change button for a row's inner height h: the text at 0.6 h plus 6 pixels, kept
// between 4 h and 8 h. With h = 20, a text of 50 pixels measures 56 and is raised to 80, while one
// of 200 measures 206 and is cut to 160.
int mappingRowsChangeButtonWidth(const juce::String& text, int h)
{
    // A row that has not been given a size yet passes a negative h, which would turn the limits of
    // jlimit round (h = -2 gives -8 and -16) and ask for a font of negative height.
    if (h <= 0)
        return 0;
    const int measured = juce::Font(h * 0.6f).getStringWidth(text) + 6;
    return juce::jlimit(4 * h, 8 * h, measured);
}

// Text for the change button of mapping number index under key. A name stored in the set wins;
// otherwise the text comes from the mapping's single event.
juce::String mappingRowsLabel(EventMappingSet& set, const EventMapping& key, int index)
{
    EventMapping mapping;
    set.getMapping(key, index, mapping);
    // The count is tested first, because front() may not be called on an empty list. A mapping
    // with two or more events gets the fixed text as well, since one button can name only one
    // event.
    if (mapping.getNumEvents() != 1 || mapping.getEvents().front().get() == nullptr)
        return "corrupted mapping";
    const auto name = set.getMappingName(key, index);
    return name.isNotEmpty() ? name : mapping.getFirstEvent().toString();
}
} // namespace

//==============================================================================
EventMappingEditor::MappingRow::MappingRow(EventMappingEditor& owner) : editor(owner)
{
    // The row itself lets clicks through to what lies behind it, while its child buttons still
    // receive theirs.
    setInterceptsMouseClicks(false, true);
}

// Appends the button to the child list, so the order of calls is the order that resized and paint
// work with. The set sees the button last, when it already has its parent and its visibility. The
// pointer must come from new, as the row destructors delete the children.
void EventMappingEditor::MappingRow::addButton(MappingButton* button, bool visible)
{
    addChildComponent(button);
    button->setVisible(visible);
    if (auto* set = editor.getInputMappings())
        set->customizeMappingButton(*button);
}

void EventMappingEditor::MappingRow::paint(juce::Graphics& g)
{
    // With no visible button the name may use the full width. Otherwise the first visible child is
    // the leftmost one, because resized places the children from right to left, starting with the
    // last.
    int x = getWidth();
    for (auto* child : getChildren())
        if (child->isVisible())
        {
            x = child->getX();
            break;
        }
    g.setFont(juce::Font(getHeight() * 0.7f));
    g.setColour(editor.getTextColour());
    // The text starts at 4 and is max(x, 45) - 5 wide, so with the first button at x = 200 it is
    // 195 wide and ends at 199. The floor of 45 keeps 40 pixels for the name even when buttons
    // crowd it.
    g.drawText(getDisplayName(), 4, 0, std::max(x, 45) - 5, getHeight(), juce::Justification::centredLeft, true);
}

// Places the buttons from the right edge inwards and hides the change buttons that would run into
// the name. Visibility of the last three is left as the constructor set it.
void EventMappingEditor::MappingRow::resized()
{
    const int n = getNumChildComponents();
    // Uses the same font height as paint, so that the measured width matches the drawn name. Keep
    // the two factors equal.
    int nameWidth = juce::Font(getHeight() * 0.7f).getStringWidth(getDisplayName());
    if (n > 0)
        nameWidth = std::max(nameWidth, 40) + 4;
    int right = getWidth();
    bool anyHidden = false;
    // The third child from the end is the edit button. With two mappings there are five children:
    // 0 and 1 are change buttons, 2 is edit, 3 remove and 4 create.
    juce::Component* menu = n >= 3 ? getChildComponent(n - 3) : nullptr;
    if (menu != nullptr)
        menu->setEnabled(false);
    for (int i = n - 1; i >= 0; --i)
    {
        auto* button = dynamic_cast<MappingButton*>(getChildComponent(i));
        if (button == nullptr)
            continue;
        const int h = getHeight() - 2;
        const int w = button->getPreferredWidth(h);
        button->setBounds(right - w, 1, w, h);
        // A button of zero width takes no gap either, so it leaves no hole in the row.
        if (w != 0)
            right = right - w - 1;
        if (i < n - 3)
        {
            // right is now the space left of this button. If it was 200 and the button is 120
            // wide, 79 remain, and a name needing 84 hides the button. The space only shrinks from
            // there, so the change buttons with lower indices are hidden too, and those that stay
            // visible are the last ones.
            const bool fits = nameWidth <= right;
            button->setVisible(fits);
            anyHidden = anyHidden || !fits;
        }
    }
    // The way to the mappings whose buttons did not fit.
    if (menu != nullptr)
        menu->setEnabled(anyHidden);
}

// Row for a single control. The key made from its address selects the mappings, and the position
// of a mapping under that key becomes the index its change button keeps.
EventMappingEditor::SimpleMappingRow::SimpleMappingRow(EventMappingEditor& owner, const ControlAddress& controlAddress)
    : MappingRow(owner), address(controlAddress)
{
    auto* set = editor.getInputMappings();
    if (set == nullptr)
        return;
    const bool readOnlyRow = isReadOnly();
    const auto key = set->makeMapping(address);
    const int count = set->getNumMappings(key);
    for (int i = 0; i < count; ++i)
    {
        auto* button = new SimpleMappingChangeButton(editor, address, mappingRowsLabel(*set, key, i), i);
        button->setEnabled(!readOnlyRow);
        addButton(button, true);
    }
    const bool editable = count > 0 && !readOnlyRow;
    // These three are added even when they start hidden, because resized finds them by their
    // distance from the end of the child list. Leaving one out would make it treat a change button
    // as the edit button.
    addButton(new SimpleMappingEditButton(editor, address), editable);
    addButton(new SimpleMappingRemoveButton(editor, address), editable);
    addButton(new SimpleMappingCreateButton(editor, address), !readOnlyRow);
}

// The buttons were made with plain new and juce::Component does not delete its children, so the
// row has to do it.
EventMappingEditor::SimpleMappingRow::~SimpleMappingRow() { deleteAllChildren(); }

juce::String EventMappingEditor::SimpleMappingRow::getDisplayName() const
{
    auto* centre = editor.getControlCenter();
    return centre != nullptr ? centre->getControlDisplayName(address) : juce::String();
}

// Row for a category of controls on one device. The category's first control stands for all of
// them: its address gives the row's name and the key under which the mappings are looked up.
EventMappingEditor::ComplexMappingRow::ComplexMappingRow(EventMappingEditor& owner, const juce::String& categoryName,
                                                         uint8_t deviceNumber)
    : MappingRow(owner), category(categoryName), device(deviceNumber)
{
    auto* centre = editor.getControlCenter();
    auto* set = editor.getInputMappings();
    if (centre == nullptr || set == nullptr)
        return;
    const auto members = centre->getControlsInCategory(device, category);
    // An empty category has no control to take an address from, so the row keeps an empty name and
    // no buttons.
    if (members.isEmpty())
        return;
    auto group = members.getFirst();
    // The device has to be set before the display name and the key are derived from this address.
    group.setDevice(device);
    displayName = centre->getControlDisplayName(group);
    const bool readOnlyRow = isReadOnly();
    const auto key = set->makeMapping(group);
    const int count = set->getNumMappings(key);
    for (int i = 0; i < count; ++i)
    {
        const auto name = set->getMappingName(key, i);
        // A mapping without a name of its own shows the category instead, so its button is not
        // left blank.
        auto* button =
            new ComplexMappingChangeButton(editor, group, device, i, category, name.isNotEmpty() ? name : category);
        button->setEnabled(!readOnlyRow);
        addButton(button, true);
    }
    const bool editable = count > 0 && !readOnlyRow;
    addButton(new ComplexMappingEditButton(editor, group, device, category), editable);
    addButton(new ComplexMappingRemoveButton(editor, group), editable);
    addButton(new ComplexMappingCreateButton(editor, group), !readOnlyRow);
}

EventMappingEditor::ComplexMappingRow::~ComplexMappingRow() { deleteAllChildren(); }

//==============================================================================
EventMappingEditor::MappingButton::MappingButton(EventMappingEditor& owner, const ControlAddress& controlAddress,
                                                 const juce::String& name)
    : juce::Button(name), editor(owner), address(controlAddress)
{
    // Clicking a button leaves the keyboard focus where it was.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

void EventMappingEditor::MappingButton::paintButton(juce::Graphics& g, bool, bool)
{
    drawHighlight(g, getLocalBounds(), editor.getTextColour(), hasKeyboardFocus(false));
}

void EventMappingEditor::MappingButton::drawGlyph(juce::Graphics& g, juce::Colour colour, MappingGlyph glyph,
                                                  MappingVariant variant, bool isOver, bool isDown)
{
    drawGlyphButton(g, getLocalBounds(), colour, glyph, variant, isOver, isDown, isEnabled());
    // The qualified name calls the base version directly. A plain paintButton would reach the
    // subclass's override, which calls drawGlyph again and would never end.
    MappingButton::paintButton(g, isOver, isDown);
}

// Picks one of the mappings of this button's address, then removes it or opens it in the editor. A
// single mapping is taken without asking, several bring up a menu, and none at all ends the call
// with nothing done.
void EventMappingEditor::MappingButton::chooseMappingThen(bool remove)
{
    auto* set = editor.getInputMappings();
    auto* centre = editor.getControlCenter();
    if (set == nullptr || centre == nullptr)
        return;
    const auto key = set->makeMapping(address);
    const int count = set->getNumMappings(key);
    int chosen = count == 1 ? 0 : -1;
    if (count > 1)
    {
        const bool grouped = centre->getControlCategory(address).isNotEmpty();
        juce::PopupMenu menu;
        menu.setLookAndFeel(&editor.getLookAndFeel());
        for (int i = 0; i < count; ++i)
        {
            // Mappings of a control that belongs to a category are listed by their index; those of
            // other controls are listed by their first event.
            juce::String text(i);
            if (!grouped)
            {
                EventMapping mapping;
                set->getMapping(key, i, mapping);
                text = mapping.getNumEvents() > 0 && mapping.getEvents().front().get() != nullptr
                           ? mapping.getFirstEvent().toDisplayString()
                           : juce::String();
            }
            // Item ids start at 1 because show() returns 0 when the menu is dismissed. Index 2
            // therefore has id 3 and comes back as 2, while a dismissal becomes -1 and is caught
            // below.
            menu.addItem(i + 1, text, true, false);
        }
        chosen = menu.show() - 1;
    }
    if (chosen < 0)
        return;
    // The row goes with the tree's rebuild: nothing of this button is touched afterwards.
    if (remove)
        set->removeMapping(key, chosen);
    else
        editor.editMapping(address, chosen);
}

//==============================================================================
EventMappingEditor::SimpleMappingChangeButton::SimpleMappingChangeButton(EventMappingEditor& owner,
                                                                         const ControlAddress& controlAddress,
                                                                         const juce::String& label, int mappingIndex)
    : MappingButton(owner, controlAddress, label), index(mappingIndex)
{
    setButtonText(label);
    setTriggeredOnMouseDown(true);
    // The index is the mapping's position when the row was built and is not updated here, so the
    // row must be rebuilt once mappings are added or removed.
    onClick = [this] { editor.editMapping(address, index); };
}

int EventMappingEditor::SimpleMappingChangeButton::getPreferredWidth(int h) const
{
    return mappingRowsChangeButtonWidth(getButtonText(), h);
}

void EventMappingEditor::SimpleMappingChangeButton::paintButton(juce::Graphics& g, bool isOver, bool isDown)
{
    drawChangeButton(g, getLocalBounds(), editor.getTextColour(), isOver, isDown, isEnabled(), getButtonText());
    MappingButton::paintButton(g, isOver, isDown);
}

void EventMappingEditor::SimpleMappingChangeButton::enablementChanged()
{
    setTooltip(isEnabled() ? "Change mapping..." : juce::String());
    MappingButton::enablementChanged();
}

EventMappingEditor::SimpleMappingEditButton::SimpleMappingEditButton(EventMappingEditor& owner,
                                                                     const ControlAddress& controlAddress)
    : MappingButton(owner, controlAddress)
{
    setTooltip("Change mapping...");
}

void EventMappingEditor::SimpleMappingEditButton::paintButton(juce::Graphics& g, bool isOver, bool isDown)
{
    drawGlyph(g, editor.getEditColour(), MappingGlyph::edit, MappingVariant::simple, isOver, isDown);
}

EventMappingEditor::SimpleMappingRemoveButton::SimpleMappingRemoveButton(EventMappingEditor& owner,
                                                                         const ControlAddress& controlAddress)
    : MappingButton(owner, controlAddress)
{
    setTooltip("Remove mapping...");
}

void EventMappingEditor::SimpleMappingRemoveButton::paintButton(juce::Graphics& g, bool isOver, bool isDown)
{
    drawGlyph(g, editor.getRemoveColour(), MappingGlyph::minus, MappingVariant::simple, isOver, isDown);
}

EventMappingEditor::SimpleMappingCreateButton::SimpleMappingCreateButton(EventMappingEditor& owner,
                                                                         const ControlAddress& controlAddress)
    : MappingButton(owner, controlAddress)
{
    setTooltip("Add mapping...");
}

void EventMappingEditor::SimpleMappingCreateButton::paintButton(juce::Graphics& g, bool isOver, bool isDown)
{
    drawGlyph(g, editor.getAddColour(), MappingGlyph::plus, MappingVariant::simple, isOver, isDown);
}

// The label is kept apart from the button's own text, which juce::Button sets to the fixed name
// passed here; paintButton draws the label.
EventMappingEditor::ComplexMappingChangeButton::ComplexMappingChangeButton(EventMappingEditor& owner,
                                                                           const ControlAddress& controlAddress,
                                                                           uint8_t deviceNumber, int mappingIndex,
                                                                           const juce::String& categoryName,
                                                                           const juce::String& labelText)
    : MappingButton(owner, controlAddress, "ComplexMappingChangeButton"), device(deviceNumber), index(mappingIndex),
      category(categoryName), label(labelText)
{
    setTriggeredOnMouseDown(true);
    onClick = [this] { editor.editMapping(address, index); };
}

int EventMappingEditor::ComplexMappingChangeButton::getPreferredWidth(int h) const
{
    return mappingRowsChangeButtonWidth(category, h);
}

void EventMappingEditor::ComplexMappingChangeButton::paintButton(juce::Graphics& g, bool isOver, bool isDown)
{
    drawChangeButton(g, getLocalBounds(), editor.getTextColour(), isOver, isDown, isEnabled(), label);
    MappingButton::paintButton(g, isOver, isDown);
}

void EventMappingEditor::ComplexMappingChangeButton::enablementChanged()
{
    setTooltip(isEnabled() ? "Change complex mapping..." : juce::String());
    MappingButton::enablementChanged();
}

EventMappingEditor::ComplexMappingEditButton::ComplexMappingEditButton(EventMappingEditor& owner,
                                                                       const ControlAddress& controlAddress,
                                                                       uint8_t deviceNumber,
                                                                       const juce::String& categoryName)
    : MappingButton(owner, controlAddress, "ComplexMappingEditButton"), device(deviceNumber), category(categoryName)
{
    setTooltip("Change complex mapping...");
}

void EventMappingEditor::ComplexMappingEditButton::paintButton(juce::Graphics& g, bool isOver, bool isDown)
{
    drawGlyph(g, editor.getEditColour(), MappingGlyph::edit, MappingVariant::complex, isOver, isDown);
}

EventMappingEditor::ComplexMappingRemoveButton::ComplexMappingRemoveButton(EventMappingEditor& owner,
                                                                           const ControlAddress& controlAddress)
    : MappingButton(owner, controlAddress)
{
    setTooltip("Remove complex mapping...");
}

void EventMappingEditor::ComplexMappingRemoveButton::paintButton(juce::Graphics& g, bool isOver, bool isDown)
{
    drawGlyph(g, editor.getRemoveColour(), MappingGlyph::minus, MappingVariant::complex, isOver, isDown);
}

EventMappingEditor::ComplexMappingCreateButton::ComplexMappingCreateButton(EventMappingEditor& owner,
                                                                           const ControlAddress& controlAddress)
    : MappingButton(owner, controlAddress)
{
    setTooltip("Add complex mapping...");
}

void EventMappingEditor::ComplexMappingCreateButton::paintButton(juce::Graphics& g, bool isOver, bool isDown)
{
    drawGlyph(g, editor.getAddColour(), MappingGlyph::plus, MappingVariant::complex, isOver, isDown);
}
} // namespace control
