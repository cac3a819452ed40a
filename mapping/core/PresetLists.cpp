/*
 * Keeps the offered presets with one selection, and lays out a preset's option editors in a
 * scrolling row. Clicks, new id lists and direct calls all end in PresetListModel::select(), which
 * stores the selection and notifies; PresetSelector then mirrors it in its list box. The options
 * row is driven separately, through setPreset() on its editor. Option changes come back to
 * PresetOptionsViewport as the editors' listener and leave as one delayed notification. Presets
 * and option editors are held by plain pointers, so they must be detached before they go.
 */
#include "mapping/core/PresetLists.h"

#include <algorithm>

namespace mapping
{
PresetListModel::PresetListModel(IdentifiablePresetListAdaptor* presetAdaptor) : adaptor(presetAdaptor) {}

PresetListModel::~PresetListModel() = default;

MappingPreset* PresetListModel::resolve(const slyde::Id& id) const
{
    // Only the low 32 bits count: 0x100000007 looks up preset 7.
    return adaptor->getPreset(static_cast<int>(static_cast<uint32_t>(id.getValue())));
}

void PresetListModel::select(MappingPreset* preset, bool force)
{
    if (!force && preset == selectedPreset)
        return;
    // Stored before notifying, because listeners read the selection back from the model. If one of
    // them selects the same preset again, the test above returns early and the notifications
    // cannot go round in circles.
    selectedPreset = preset;
    notify(preset, PresetChangedNotification());
}

void PresetListModel::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // getPresetId() indexes the vector unchecked, so rows outside the list must stop here.
    if (row < 0 || row >= getNumRows())
        return;
    const auto* preset = resolve(getPresetId(row));
    g.fillAll(rowIsSelected ? juce::Colours::orange : juce::Colours::white);
    g.setColour(rowIsSelected ? juce::Colours::white : juce::Colours::black);
    if (preset != nullptr)
        g.drawText(preset->getName(), 0, 0, width, height, juce::Justification::centred, false);
}

void PresetListModel::selectRow(int row, bool force)
{
    MappingPreset* candidate = row >= 0 && row < getNumRows() ? resolve(getPresetId(row)) : nullptr;
    select(candidate, force);
}

void PresetListModel::setPresetIds(const std::vector<slyde::Id>& ids)
{
    if (&ids != &presetIds)
        presetIds = ids;
    if (presetIds.empty())
    {
        select(nullptr, false);
        return;
    }
    // A selection that is still listed stays without a notification, even if its row has moved.
    if (selectedPreset != nullptr && indexOf(selectedPreset->getId()) >= 0)
        return;
    select(resolve(presetIds.front()), false);
}

int PresetListModel::indexOf(const slyde::Id& id) const
{
    const auto found = std::find(presetIds.begin(), presetIds.end(), id);
    return found != presetIds.end() ? static_cast<int>(found - presetIds.begin()) : -1;
}

int PresetListModel::getSelectedRow() const
{
    return selectedPreset != nullptr ? indexOf(selectedPreset->getId()) : -1;
}

void PresetListModel::setSelectedPreset(MappingPreset* preset) { select(preset, false); }

MappingPreset* PresetListModel::findPresetByName(const juce::String& name) const
{
    for (const auto& id : presetIds)
        if (auto* preset = resolve(id); preset != nullptr && preset->getName() == name)
            return preset;
    return nullptr;
}

//==============================================================================
PresetSelector::PresetSelector(PresetListModel* listModel)
    : model(listModel), list(std::make_unique<juce::ListBox>("", listModel)),
      layout(std::make_unique<plinth::VerticalLayoutManager>())
{
    title.setText("Available Presets", juce::dontSendNotification);
    addAndMakeVisible(title);

    list->setMultipleSelectionEnabled(false);
    list->updateContent();
    list->setWantsKeyboardFocus(false);
    addAndMakeVisible(*list);

    layout->setGaps(0, 5);
    layout->addComponent(&title, 20);
    layout->addComponent(list.get());

    model->addListener(this);
}

PresetSelector::~PresetSelector()
{
    // A queued update would use the list box, so it is cancelled before the list goes.
    cancelPendingUpdate();
    list.reset();
    layout.reset();
    model->removeListener(this);
}

void PresetSelector::resized() { layout->layOut(getLocalBounds()); }

void PresetSelector::presetChanged(const MappingPreset*)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void PresetSelector::handleAsyncUpdate()
{
    // Re-selecting the model's own selection sends no second presetChanged: the model is unchanged.
    list->setSelectedRows(juce::SparseSet<int>(), juce::dontSendNotification);
    // The selection was cleared silently first because updateContent() drops selected rows beyond
    // a shortened list and reports that to the model, which would then change its selection. It
    // must also precede selectRow(), which checks the row against the refreshed row count.
    list->updateContent();
    list->selectRow(model->getSelectedRow(), false, true);
}

//==============================================================================
PresetOptionsEditor::PresetOptionsEditor(PresetOptionsViewport* owner)
    : viewport(owner), layout(std::make_unique<plinth::HorizontalLayoutManager>())
{
    layout->setMargins(5, 5);
    layout->setGaps(10, 0);
}

PresetOptionsEditor::~PresetOptionsEditor() { detachShownEditors(); }

// With a width of 500 and a row of 300 the row starts at 100; a row at least as wide as the
// component starts at 0.
juce::Rectangle<int> PresetOptionsEditor::getRowArea() const
{
    // A row narrower than the viewport is shown centred in it.
    return { juce::jmax(0, (getWidth() - rowWidth) / 2), 0, rowWidth, getHeight() };
}

void PresetOptionsEditor::resized() { layout->layOut(getRowArea()); }

// Undoes what setPreset() did for each editor without deleting it. The layout is emptied first so
// that it keeps no pointers to editors that leave.
void PresetOptionsEditor::detachShownEditors()
{
    layout->clear();
    for (auto* editor : shownEditors)
    {
        editor->removeListener(viewport);
        removeChildComponent(editor);
    }
    shownEditors.clear();
}

void PresetOptionsEditor::setPreset(MappingPreset* newPreset)
{
    if (newPreset == preset)
        return;
    detachShownEditors();
    if (newPreset == nullptr)
    {
        preset = nullptr;
        return;
    }

    const auto show = [this](MappingOptionEditor* editor) {
        if (editor == nullptr)
            return;
        editor->addListener(viewport);
        addAndMakeVisible(editor);
        layout->addComponent(editor);
        shownEditors.push_back(editor);
    };
    // This is where a preset's editors come into being on first showing; a null one is skipped and
    // takes no room in the row.
    for (int index = 0; index < newPreset->getNumOptions(); ++index)
        show(newPreset->getOrCreateOptionEditor(index));
    if (newPreset->supportsAutoMidiOut())
        show(newPreset->getAutoMidiOutOptionEditor());
    preset = newPreset;

    auto& view = viewport->getViewport();
    const int items = layout->getNumItems();
    rowWidth = 150 * items;
    // Four items make a row of 600 and give up the scroll bar's thickness in height; three make
    // 450 and keep the full height. In a view 500 wide, the first scrolls and the second is
    // centred.
    const int height = view.getHeight() - (items > 3 ? view.getScrollBarThickness() : 0);
    setBounds(0, 0, juce::jmax(rowWidth, view.getWidth()), height);
    // setBounds() calls resized() only when the size changes, so a preset with as many editors as
    // the last one needs this explicit layout.
    layout->layOut(getRowArea());
}

//==============================================================================
PresetOptionsViewport::PresetOptionsViewport()
    : viewport(std::make_unique<juce::Viewport>()), optionsEditor(new PresetOptionsEditor(this))
{
    title.setText("Preset Options", juce::dontSendNotification);
    addAndMakeVisible(title);

    // Passing true makes the viewport delete the editor, which is why optionsEditor is a plain
    // pointer.
    viewport->setViewedComponent(optionsEditor, true);
    viewport->setScrollBarsShown(false, true, false, false);
    addAndMakeVisible(*viewport);
}

PresetOptionsViewport::~PresetOptionsViewport()
{
    cancelPendingUpdate();
    // The editors outlive this window (their preset owns them): they must not keep calling it.
    optionsEditor->setPreset(nullptr);
}

void PresetOptionsViewport::paint(juce::Graphics& g)
{
    g.setColour(findColour(juce::ListBox::backgroundColourId));
    g.fillRect(viewport->getBounds());
}

void PresetOptionsViewport::resized()
{
    title.setBounds(0, 0, getWidth(), 20);
    // The title takes 20 and a gap 5, so a height of 125 leaves the viewport 100.
    viewport->setBounds(0, 25, getWidth(), getHeight() - 25);
}

void PresetOptionsViewport::optionChanged(const MappingOptionEditor*) { triggerAsyncUpdate(); }

void PresetOptionsViewport::handleAsyncUpdate()
{
    // The preset reported is the one shown when the queued update runs.
    notify(optionsEditor->getPreset(), PresetOptionChangedNotification());
}
} // namespace mapping
