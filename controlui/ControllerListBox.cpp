/*
 * Turns a list of controllers into selectable, filterable rows. The filter keeps a table from row
 * to list index, needed because the two differ once a text is set. A changed selection travels
 * from the model to the list box and on to the box's own listeners as change messages, which JUCE
 * delivers later on the message thread, so a listener reads the selection as it stands by then.
 * Whoever sets a new filter text has to call updateContent() afterwards, or the box goes on with
 * the old row count.
 */
#include "controlui/ControllerListBox.h"

#include "control/ControllerInfo.h"
#include "plinth/text/StringUtilities.h"

#include <algorithm>

namespace control
{
//==============================================================================
ControllerListFilter::ControllerListFilter(ControllerListBase& controllers) : list(controllers) { setFilterText({}); }

// Rebuilds the table in one pass over both groups; indices below getNumControllers(false) are the
// first group, so its matches fill the front. With 5 controllers, 3 of them in the first group,
// and matches at 0, 2 and 4, the table becomes 0, 2, 4, 0, 0 and visibleCount 2: index 4 is
// recorded but is no row.
void ControllerListFilter::setFilterText(const juce::String& text)
{
    words.clear();
    words.addTokens(text, true); // white space, quoted phrases kept whole with their quotes
    const int total = list.getNumControllers(true);
    const int shown = list.getNumControllers(false);
    rowToIndex.assign(static_cast<size_t>(total), 0);
    visibleCount = 0;
    size_t next = 0;
    for (int index = 0; index < total; ++index)
    {
        if (text.isNotEmpty() && !matches(list.getController(index).get()))
            continue;
        rowToIndex[next++] = index;
        if (index < shown)
            ++visibleCount;
    }
}

bool ControllerListFilter::matches(Controller* controller) const
{
    if (controller == nullptr)
        return false;
    const auto& info = controller->getDocument().getInfo();
    // Relies on the properties from model to publisher having consecutive values. The words must
    // all be in the same property: one found only in the model and another only in the
    // manufacturer make no match.
    for (int property = ControllerInfo::model; property <= ControllerInfo::publisher; ++property)
        if (plinth::containsAllWordsIgnoreCase(info.getProperty(property), words))
            return true;
    return false;
}

int ControllerListFilter::getControllerIndexForRow(int row) const
{
    return row >= 0 && row < static_cast<int>(rowToIndex.size()) ? rowToIndex[static_cast<size_t>(row)] : -1;
}

int ControllerListFilter::getRowForControllerIndex(int index) const
{
    // Positions from visibleCount on are no rows (matches of the second group, then zeros): a
    // caller compares the answer with getNumRows().
    const auto found = std::find(rowToIndex.begin(), rowToIndex.end(), index);
    return found != rowToIndex.end() ? static_cast<int>(found - rowToIndex.begin()) : -1;
}

//==============================================================================
ControllerListBoxModel::ControllerListBoxModel(ControllerListBase& controllers) : list(controllers), filter(controllers)
{
}

ControllerListBoxModel::~ControllerListBoxModel() = default;

// The list box hands over ownership of the existing component and takes ownership of the returned
// one, so a component of another type is deleted here. A Row is reused for whichever controller
// its row now shows.
juce::Component* ControllerListBoxModel::refreshComponentForRow(int row, bool isSelected, juce::Component* existing)
{
    if (row >= filter.getNumRows())
        return existing;
    auto controller = list.getController(filter.getControllerIndexForRow(row));
    auto* rowComponent = dynamic_cast<Row*>(existing);
    if (rowComponent == nullptr)
    {
        delete existing;
        rowComponent = new Row(controller);
    }
    else
        rowComponent->setController(controller);
    rowComponent->setSelected(isSelected);
    return rowComponent;
}

void ControllerListBoxModel::listBoxItemClicked(int, const juce::MouseEvent&) { rowClicked = true; }

void ControllerListBoxModel::listBoxItemDoubleClicked(int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= filter.getNumRows())
        return;
    if (auto controller = list.getController(filter.getControllerIndexForRow(row));
        controller != nullptr && !controller->isBuiltin())
        list.editInfo(controller, dialogLookAndFeel.get());
}

void ControllerListBoxModel::selectedRowsChanged(int) { sendChangeMessage(); }

void ControllerListBoxModel::takeDialogLookAndFeel(juce::LookAndFeel& current)
{
    if (&current == dialogLookAndFeelSource)
        return;
    // A fresh look and feel with the same colours: the window must not share the list's object.
    if (auto* v4 = dynamic_cast<juce::LookAndFeel_V4*>(&current))
        dialogLookAndFeel = std::make_unique<juce::LookAndFeel_V4>(v4->getCurrentColourScheme());
    else
        dialogLookAndFeel = std::make_unique<juce::LookAndFeel_V4>();
    dialogLookAndFeelSource = &current;
}

//==============================================================================
const juce::Colour Row::selectedColour { 240, 135, 48 };

Row::Row(core::Ref<Controller> rowController) : controller(std::move(rowController))
{
    setInterceptsMouseClicks(false, false);
    for (auto* label : { &model, &manufacturer, &version })
    {
        label->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(*label);
    }
    manufacturer.setColour(juce::Label::textColourId, juce::Colour(0xff555555));
    version.setColour(juce::Label::textColourId, juce::Colour(0xff555555));
    update();
}

Row::~Row() = default;

void Row::setController(core::Ref<Controller> newController)
{
    controller = std::move(newController);
    update();
}

void Row::setSelected(bool shouldBeSelected)
{
    if (selected == shouldBeSelected)
        return;
    selected = shouldBeSelected;
    repaint();
}

// The labels hold their own copies of the texts, so a change in the controller's info shows only
// after this has run again.
void Row::update()
{
    if (controller != nullptr)
    {
        const auto& info = controller->getDocument().getInfo();
        model.setText(info.getProperty(ControllerInfo::model), juce::dontSendNotification);
        manufacturer.setText(info.getProperty(ControllerInfo::manufacturer), juce::dontSendNotification);
        version.setText(info.getProperty(ControllerInfo::version), juce::dontSendNotification);
    }
    repaint();
}

void Row::paint(juce::Graphics& g)
{
    const int h = getHeight(), w = getWidth();
    g.fillAll(selected ? selectedColour : juce::Colour(0x00ffffff));
    if (controller == nullptr)
        return;
    controller->drawIcon(g, { 0, 0, h, h });
    // For a row 68 pixels high a is 68 * 11 / 24 = 31: a square of 31, 4 pixels from the right
    // edge, with its top at 68 - 46 + 1 = 23.
    const int a = h * 11 / 24;
    controller->drawReadOnlyEmblem(g, { w - a - 4, h - (3 * a / 2) + 1, a, a });
}

void Row::resized()
{
    const int h = getHeight(), w = getWidth();
    // 24 is the 8 above the first label, two gaps of 4, and 8 below the last. For h = 68 each
    // label is round(44 / 3) = 15 high and they start at 8, 27 and 46; the rounding leaves 7 at
    // the bottom.
    const int c = juce::roundToInt((h - 24) / 3.0);
    model.setBounds(h + 8, 8, w - h - 12, c);
    manufacturer.setBounds(h + 8, c + 12, w - h - 12, c);
    version.setBounds(h + 8, 2 * c + 16, w - h - 12, c);
}

//==============================================================================
ControllerListBox::ControllerListBox(ControllerListBase& controllers, ControllerListBoxModel& listModel)
    : juce::ListBox("Controllers", &listModel), list(controllers), model(listModel)
{
    model.addChangeListener(this);
    list.addListener(this);
    setRowHeight(rowHeight);
    setColour(juce::ListBox::backgroundColourId, juce::Colour(0x00ffffff));
}

ControllerListBox::~ControllerListBox()
{
    // The box owns neither the list nor the model and either may outlive it, so both must drop
    // their pointers to it.
    list.removeListener(this);
    model.removeChangeListener(this);
    setModel(nullptr);
}

void ControllerListBox::selectController(const core::Ref<Controller>& controller)
{
    // The row of the controller's list index through the filter: with a filter the two differ.
    const int index = controller != nullptr ? list.indexOf(controller) : -1;
    const int row = index >= 0 ? model.getRowForControllerIndex(index) : -1;
    // selectRow() on a row that is already the only selected one reports nothing, which ends the
    // round trip when a choice made in the list comes back here through the mapping.
    if (row >= 0 && row < model.getNumRows())
        selectRow(row);
    else
        deselectAllRows();
}

core::Ref<Controller> ControllerListBox::getSelectedController() const
{
    const int row = getSelectedRow();
    if (row < 0 || row >= model.getNumRows())
        return nullptr;
    const int index = model.getControllerIndexForRow(row);
    return index >= 0 ? list.getController(index) : nullptr;
}

void ControllerListBox::changeListenerCallback(juce::ChangeBroadcaster*)
{
    sendChangeMessage();
    model.takeDialogLookAndFeel(getLookAndFeel());
}

void ControllerListBox::controllerListChanged(const ControllerListBase*)
{
    // Indices may have shifted, so the table is rebuilt before updateContent() asks for the number
    // of rows.
    model.setFilterText({});
    updateContent();
}
} // namespace control
