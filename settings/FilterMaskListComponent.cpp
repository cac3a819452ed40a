/*
 * Edits which transitions are active, as a list of check boxes over an XML text held in a property
 * value. The model keeps the parsed entries together with pointers to the toggles the list box
 * shows for them. A click updates the entries first and then has the component write the whole
 * document back; a change of the value is parsed into the entries and refreshes the rows. The
 * toggles are drawn by a look and feel inside the model, so the model must outlive them.
 */
#include "settings/FilterMaskListComponent.h"

#include "foundation/core/DocumentReader.h"
#include "plinth/widgets/Frame.h"

namespace settings
{
namespace
{
// Just the number 1 counts as selected; a missing value or any other number does not.
bool filterMaskIsSelected(const juce::PropertySet& properties) { return properties.getIntValue("selected") == 1; }
} // namespace

//==============================================================================
void CheckListLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver,
                                            bool isButtonDown)
{
    const float width = static_cast<float>(button.getWidth());
    const float height = static_cast<float>(button.getHeight());
    // In a row 30 pixels high the font size is 15, the limit, and the tick box size is 16.5, drawn
    // with sides of 16. At a width of 540 it starts at x 519.5 and y 6.75.
    const float fontSize = juce::jmin(0.75f * height, 15.0f);
    const float tickSize = 1.1f * fontSize;
    const float tickExtent = static_cast<float>(static_cast<int>(tickSize));

    juce::LookAndFeel& tickBoxes = tickBoxLookAndFeel != nullptr ? *tickBoxLookAndFeel : *this;
    tickBoxes.drawTickBox(g, button, width - 4.0f - tickSize, (height - tickSize) * 0.5f, tickExtent, tickExtent,
                          button.getToggleState(), button.isEnabled(), isMouseOver, isButtonDown);

    // The colour set on the button or its look and feel, never a parent's.
    juce::Colour textColour = button.findColour(juce::ToggleButton::textColourId, false);
    if (!button.isEnabled())
        textColour = textColour.withMultipliedAlpha(0.5f);
    g.setColour(textColour);
    g.setFont(fontSize);
    g.drawFittedText(button.getButtonText(), 4, 0, button.getWidth() - 6, button.getHeight(),
                     juce::Justification::centredLeft, 10);
}

//==============================================================================
CheckedListModel::CheckedListModel(FilterUpdater& owner, juce::LookAndFeel& tickBoxLookAndFeel) : updater(&owner)
{
    lookAndFeel.tickBoxLookAndFeel = &tickBoxLookAndFeel;
}

void CheckedListModel::readDocument(const juce::String& text)
{
    const auto document = core::readXml(text);
    // Text that gives no document keeps the present rows, unlike in ComboListModel, which empties
    // its lists.
    if (document == nullptr)
        return;
    // The new entries are built aside because the old ones are still needed for their toggles;
    // read.size() is the index of the row being read. When five rows become three, the first three
    // toggles are carried over and the other two pointers are dropped, while the buttons
    // themselves belong to the list.
    std::vector<Entry> read;
    for (const auto* element : document->getChildIterator())
    {
        Entry entry;
        // A row that is still there keeps its toggle, so a write during its own click leaves it alive.
        if (read.size() < items.size())
            entry.toggleButton = items[read.size()].toggleButton;
        for (const char* key : { "friendlyName", "uri", "icon" })
            entry.properties.setValue(key, element->getStringAttribute(key));
        entry.properties.setValue("selected", element->getIntAttribute("selected"));
        read.push_back(std::move(entry));
    }
    items.swap(read);
}

juce::String CheckedListModel::writeDocument() const
{
    juce::XmlElement root("transitions");
    for (const auto& entry : items)
    {
        auto* transition = root.createNewChildElement("transition");
        transition->setAttribute("friendlyName", entry.properties.getValue("friendlyName"));
        transition->setAttribute("uri", entry.properties.getValue("uri"));
        transition->setAttribute("selected", filterMaskIsSelected(entry.properties) ? "1" : "0");
        transition->setAttribute("icon", entry.properties.getValue("icon"));
    }
    return root.toString();
}

void CheckedListModel::selectAll(bool all)
{
    // Row 0 stays selected even when none are asked for, so a list of four becomes 1, 0, 0, 0 and
    // a transition remains active.
    for (size_t i = 0; i < items.size(); ++i)
        items[i].properties.setValue("selected", (all || i == 0) ? 1 : 0);
}

int CheckedListModel::getNumRows() { return static_cast<int>(items.size()); }

void CheckedListModel::paintListBoxItem(int row, juce::Graphics& g, int, int, bool)
{
    if (!juce::isPositiveAndBelow(row, getNumRows()))
        return;
    // The pointer is null until the list has asked for this row, and again after the list has
    // deleted its button.
    if (auto* button = items[static_cast<size_t>(row)].toggleButton.getComponent())
        button->paintEntireComponent(g, false);
}

juce::Component* CheckedListModel::refreshComponentForRow(int row, bool, juce::Component* existing)
{
    if (!juce::isPositiveAndBelow(row, getNumRows()))
    {
        delete existing;
        return nullptr;
    }
    Entry& entry = items[static_cast<size_t>(row)];
    const bool selected = filterMaskIsSelected(entry.properties);
    const juce::String name = entry.properties.getValue("friendlyName");
    // Setting the state without notification matters here: a refresh must not come back as a click
    // and write the document again. A component that is not this row's own toggle is deleted and
    // replaced below.
    if (existing != nullptr && existing == entry.toggleButton.getComponent())
    {
        entry.toggleButton->setButtonText(name);
        entry.toggleButton->setToggleState(selected, juce::dontSendNotification);
        return existing;
    }
    delete existing;
    auto* button = new juce::ToggleButton(name);
    button->setLookAndFeel(&lookAndFeel);
    button->setToggleState(selected, juce::dontSendNotification);
    button->addListener(this);
    entry.toggleButton = button;
    return button;
}

void CheckedListModel::buttonClicked(juce::Button* button)
{
    const bool on = button->getToggleState();
    if (!on)
    {
        // The button has already flipped, but the entries still hold the state before the click.
        // Switching off one of two selected rows therefore counts 2 and goes ahead, while
        // switching off a single one counts 1 and is undone. The early return keeps the outdated
        // "off" from being stored afterwards.
        const auto selectedCount = std::count_if(items.begin(), items.end(),
                                                 [](const Entry& e) { return filterMaskIsSelected(e.properties); });
        // The last active transition cannot be switched off: the button turns on again, and that
        // click comes back here.
        if (selectedCount < 2)
        {
            button->setToggleState(true, juce::sendNotification);
            return;
        }
    }
    const juce::String name = button->getButtonText();
    // Entries are found by the button's text, so those that share a friendly name change together.
    for (auto& entry : items)
        if (entry.properties.getValue("friendlyName") == name)
            entry.properties.setValue("selected", on);
    updater->updateFilter();
}

//==============================================================================
FilterMaskListComponent::FilterMaskListComponent(PropertyValue& valueToEdit)
    : PropertyComponent(valueToEdit), model(std::make_unique<CheckedListModel>(*this, getLookAndFeel())),
      list(std::make_unique<juce::ListBox>("FilterMaskListBox", nullptr))
{
    // The model is filled before the list gets it, so the list finds its rows at once.
    model->readDocument(value->getStringValue());
    list->setModel(model.get());
    list->setRowHeight(30);
    addAndMakeVisible(*list);
    selectNoneButton = std::make_unique<juce::TextButton>("Select None");
    selectAllButton = std::make_unique<juce::TextButton>("Select All");
    resetButton = std::make_unique<juce::TextButton>("Reset Defaults");
    for (auto* button : { selectNoneButton.get(), selectAllButton.get(), resetButton.get() })
    {
        button->addListener(this);
        addAndMakeVisible(button);
    }
    setSize(540, 380);
}

FilterMaskListComponent::~FilterMaskListComponent()
{
    list.reset(); // the rows' toggles use the model's look and feel
    model.reset();
    for (auto* button : { selectNoneButton.get(), selectAllButton.get(), resetButton.get() })
        button->removeListener(this);
}

// The look and feel depends on the parents, and the constructor ran before there was one, so the
// tick boxes must be given the current one whenever the hierarchy changes.
void FilterMaskListComponent::parentHierarchyChanged() { model->setTickBoxLookAndFeel(getLookAndFeel()); }

void FilterMaskListComponent::propertyValueChangedAsync(const PropertyValue*, int)
{
    model->readDocument(value->getStringValue());
    list->updateContent();
}

void FilterMaskListComponent::buttonClicked(juce::Button* button)
{
    if (button == resetButton.get())
    {
        if (value->isEditable())
            *value = juce::String("reload");
        // Going on to updateFilter would overwrite the request with the old document.
        return;
    }
    // Any button but "Select All" means "Select None" here, as the reset button has already
    // returned.
    model->selectAll(button == selectAllButton.get());
    updateFilter();
    list->updateContent();
}

void FilterMaskListComponent::updateFilter()
{
    if (value->isEditable())
        *value = model->writeDocument();
}

void FilterMaskListComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // At a width of 540, c is 270, m is 135 and each button is 130 wide. The buttons start at x
    // 130, 270 and 410, which leaves gaps of 10 pixels and ends the last one at the right edge.
    const int c = static_cast<int>(w * 0.5);
    const int m = (w - c) / 2;
    const int buttonWidth = c / 2 - 5;
    list->setBounds(0, 0, w, juce::jmax(0, h - 20));
    selectNoneButton->setBounds(m - 5, h - 20, buttonWidth, 20);
    selectAllButton->setBounds(2 * m, h - 20, buttonWidth, 20);
    resetButton->setBounds(c / 2 + 2 * m + 5, h - 20, buttonWidth, 20);
}

juce::Component* FilterMaskListPropertyEditor::createComponent(PropertyValue& value) const
{
    auto* frame =
        new plinth::Frame(new FilterMaskListComponent(value), "Active Transitions", plinth::Frame::defaultInsets);
    // The height equals the one CorrespondanceListPropertyEditor gives its frame, so both lists
    // appear at the same size.
    frame->setSize(540, 380);
    return frame;
}
} // namespace settings
