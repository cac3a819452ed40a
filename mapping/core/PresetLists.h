#pragma once

#include "foundation/slyde/Id.h"
#include "mapping/core/OptionEditors.h"
#include "mapping/core/PresetParameters.h"
#include "plinth/layout/LayoutManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The reusable pieces of a mapping window: the list of offered presets with its selection, and the
// scrolling row of the selected preset's option editors. Message thread, except where told.
namespace mapping
{
class PresetOptionsViewport;

/** Turns a preset id (its low 32 bits) into a preset of one catalogue. */
class IdentifiablePresetListAdaptor
{
public:
    virtual ~IdentifiablePresetListAdaptor() = default;
    /** Null when the catalogue has no preset with that id. */
    virtual MappingPreset* getPreset(int id) = 0;
};

/** The offered presets, held as ids in row order, with the current selection; announces a changed
    selection as presetChanged. */
class PresetListModel : public juce::ListBoxModel, public MappingPresetNotifier
{
public:
    /** Takes ownership of the adaptor. */
    explicit PresetListModel(IdentifiablePresetListAdaptor* adaptor);
    ~PresetListModel() override;

    int getNumRows() override { return static_cast<int>(presetIds.size()); }
    /** The preset's name centred, white on orange when selected, black on white otherwise. */
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged(int lastRowSelected) override { selectRow(lastRowSelected, false); }
    /** Selects the row's preset (none for -1 or a row not listed) and notifies when it differs, or
        always with force. */
    virtual void selectRow(int row, bool force);

    /** Replaces the list; keeps a selection that is still listed, else selects the first preset. */
    void setPresetIds(const std::vector<slyde::Id>& ids);
    const std::vector<slyde::Id>& getPresetIds() const noexcept { return presetIds; }
    slyde::Id getPresetId(int row) const { return presetIds[static_cast<size_t>(row)]; }
    /** The first row holding the id, or -1. */
    int indexOf(const slyde::Id& id) const;
    /** The selected preset's row, or -1. */
    int getSelectedRow() const;
    MappingPreset* getSelectedPreset() const noexcept { return selectedPreset; }
    /** Stores and announces a different selection. */
    void setSelectedPreset(MappingPreset* preset);
    /** The first listed preset with exactly that name, or null. */
    MappingPreset* findPresetByName(const juce::String& name) const;

private:
    MappingPreset* resolve(const slyde::Id& id) const;
    void select(MappingPreset* preset, bool force);

    std::vector<slyde::Id> presetIds;
    MappingPreset* selectedPreset = nullptr; // not owned
    std::unique_ptr<IdentifiablePresetListAdaptor> adaptor;
};

/** "Available Presets" over the list of a model. The model must outlive it. */
class PresetSelector : public juce::Component, public MappingPresetListener, private juce::AsyncUpdater
{
public:
    explicit PresetSelector(PresetListModel* model);
    ~PresetSelector() override;

    void resized() override;
    /** Updates the list at once on the message thread, later from any other. */
    void presetChanged(const MappingPreset* preset) override;
    void presetOptionChanged(const MappingPreset*) override {}

    juce::ListBox& getList() noexcept { return *list; }
    juce::Label& getTitle() noexcept { return title; }

private:
    void handleAsyncUpdate() override;

    PresetListModel* const model;
    juce::Label title;
    std::unique_ptr<juce::ListBox> list;
    std::unique_ptr<plinth::VerticalLayoutManager> layout;
};

/** The row of the shown preset's option editors, each 140 wide; the editors stay their preset's. */
class PresetOptionsEditor : public juce::Component
{
public:
    explicit PresetOptionsEditor(PresetOptionsViewport* owner);
    ~PresetOptionsEditor() override;

    void resized() override;
    /** Shows the preset's option editors (created when needed) and its Auto MIDI OUT editor; null
        shows nothing. The same preset again changes nothing. */
    void setPreset(MappingPreset* preset);
    MappingPreset* getPreset() const noexcept { return preset; }
    const std::vector<MappingOptionEditor*>& getShownEditors() const noexcept { return shownEditors; }
    /** The width of the row of editors (150 each). */
    int getRowWidth() const noexcept { return rowWidth; }

private:
    void detachShownEditors();
    juce::Rectangle<int> getRowArea() const;

    PresetOptionsViewport* const viewport;
    MappingPreset* preset = nullptr; // not owned
    std::unique_ptr<plinth::HorizontalLayoutManager> layout;
    std::vector<MappingOptionEditor*> shownEditors;
    int rowWidth = 0;
};

/** "Preset Options" over a horizontally scrolling options editor; announces option changes of the
    shown editors as one presetOptionChanged per message-loop turn. */
class PresetOptionsViewport : public juce::Component,
                              public MappingPresetNotifier,
                              public MappingOptionEditorListener,
                              private juce::AsyncUpdater
{
public:
    PresetOptionsViewport();
    ~PresetOptionsViewport() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void optionChanged(const MappingOptionEditor* editor) override;

    PresetOptionsEditor* getOptionsEditor() const noexcept { return optionsEditor; }
    juce::Viewport& getViewport() noexcept { return *viewport; }

private:
    void handleAsyncUpdate() override;

    juce::Label title;
    std::unique_ptr<juce::Viewport> viewport;
    PresetOptionsEditor* optionsEditor; // owned by the viewport
};
} // namespace mapping
