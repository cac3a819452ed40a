#pragma once

#include "settings/FilterUpdater.h"
#include "settings/PropertyComponent.h"
#include "settings/PropertyEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

// The editor of which video effect goes with each audio effect. Its value is an XML document:
//   <effects><associations><effect audio=".." video=".." videoShaderUri=".."/>...</associations>
//            <allVideoEffects><effect video=".." videoShaderUri=".."/>...</allVideoEffects></effects>
// To ask the setting's owner for its defaults the editor writes "reload" into the value; it then
// shows whatever document the owner answers with.

namespace settings
{
class SettingsLabel;

/** One row: the audio effect's name beside a combo box of every video effect. */
class ComboItem : public juce::Component, public juce::ComboBox::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void comboItemChanged(ComboItem& item) = 0;
    };

    ComboItem(int row, const juce::PropertySet& association, const std::vector<juce::PropertySet>& videoEffects);
    ~ComboItem() override;

    /** Selects the entry of the association's video effect again, without notification. */
    void update(const juce::PropertySet& association);
    /** The chosen video effect with the row's "audio"; empty without a valid choice. */
    juce::PropertySet getAssociation() const;
    int getRow() const noexcept { return row; }
    juce::ComboBox& getComboBox() const noexcept { return *comboBox; }

    void comboBoxChanged(juce::ComboBox* box) override;
    void resized() override;

    Listener* listener = nullptr;

private:
    std::unique_ptr<juce::ComboBox> comboBox;
    std::unique_ptr<SettingsLabel> label;
    std::vector<juce::PropertySet> videoEffects;
    int row;
    juce::String audioName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComboItem)
};

/** The rows' data: the associations and every available video effect. */
class ComboListModel : public juce::ListBoxModel, public ComboItem::Listener
{
public:
    explicit ComboListModel(FilterUpdater& updater);

    /** Reads the document; text that is no XML document empties both lists. */
    void readDocument(const juce::String& text);
    /** The document, or the empty text when there are no video effects. */
    juce::String writeDocument() const;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* existing) override;
    void comboItemChanged(ComboItem& item) override;

private:
    std::map<int, juce::Component::SafePointer<ComboItem>> rowItems; // the list owns the rows
    std::vector<juce::PropertySet> videoEffects;
    std::vector<juce::PropertySet> associations;
    FilterUpdater* updater;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComboListModel)
};

/** A list of the associations over a "Reset Defaults" button; 540 × 380. Message thread. */
class CorrespondanceListComponent : public juce::Component,
                                    public PropertyComponent,
                                    public FilterUpdater,
                                    public juce::Button::Listener
{
public:
    /** Asks the owner for a list at once when the value is empty. */
    explicit CorrespondanceListComponent(PropertyValue& value);
    ~CorrespondanceListComponent() override;

    juce::ListBox& getList() const noexcept { return *list; }

    void propertyValueChangedAsync(const PropertyValue* value, int code) override;
    void buttonClicked(juce::Button* button) override;
    void updateFilter() override;
    void resized() override;

private:
    std::unique_ptr<ComboListModel> model;
    std::unique_ptr<juce::ListBox> list;
    std::unique_ptr<juce::TextButton> resetButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CorrespondanceListComponent)
};

/** Builds the correspondence list inside a frame titled "Associations", 540 × 380. */
class CorrespondanceListPropertyEditor final : public PropertyEditor
{
public:
    CorrespondanceListPropertyEditor() = default;

    PropertyEditor* clone() const override { return new CorrespondanceListPropertyEditor(); }
    bool acceptsValue(const PropertyValue&) const override { return true; }
    juce::Component* createComponent(PropertyValue& value) const override;
    bool hasFixedHeight() const override { return true; }
    int getFixedHeight() const override { return 380; }

private:
    JUCE_LEAK_DETECTOR(CorrespondanceListPropertyEditor)
};
} // namespace settings
