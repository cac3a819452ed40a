#pragma once

#include "settings/FilterUpdater.h"
#include "settings/PropertyComponent.h"
#include "settings/PropertyEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The editor of which transitions are active. Its value is an XML document:
//   <transitions><transition friendlyName=".." uri=".." selected="1" icon=".."/>...</transitions>
// One transition always stays selected. "Reset Defaults" writes "reload" to ask the setting's owner
// for its defaults.

namespace settings
{
/** Draws a row's toggle as its text with the tick box at the right-hand end, without a focus outline. */
class CheckListLookAndFeel : public juce::LookAndFeel_V3
{
public:
    /** The look and feel whose tick box is drawn (not owned); this one's own when null. */
    juce::LookAndFeel* tickBoxLookAndFeel = nullptr;

    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver, bool isButtonDown) override;
};

/** The rows of the filter-mask list, one toggle per transition. */
class CheckedListModel : public juce::ListBoxModel, public juce::Button::Listener
{
public:
    struct Entry
    {
        juce::Component::SafePointer<juce::ToggleButton> toggleButton; // owned by the list
        juce::PropertySet properties;                                  // "friendlyName", "uri", "selected", "icon"
    };

    CheckedListModel(FilterUpdater& updater, juce::LookAndFeel& tickBoxLookAndFeel);

    /** Reads the document; text that is no XML document leaves the rows as they were. */
    void readDocument(const juce::String& text);
    juce::String writeDocument() const;
    /** Every row selected, or (all false) only the first one. */
    void selectAll(bool all);
    void setTickBoxLookAndFeel(juce::LookAndFeel& newLookAndFeel) { lookAndFeel.tickBoxLookAndFeel = &newLookAndFeel; }

    const std::vector<Entry>& getEntries() const noexcept { return items; }

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* existing) override;
    void buttonClicked(juce::Button* button) override;

private:
    std::vector<Entry> items;
    FilterUpdater* updater;
    CheckListLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CheckedListModel)
};

/** The toggle list over "Select None", "Select All" and "Reset Defaults"; 540 × 380. Message thread. */
class FilterMaskListComponent : public juce::Component,
                                public PropertyComponent,
                                public FilterUpdater,
                                public juce::Button::Listener
{
public:
    explicit FilterMaskListComponent(PropertyValue& value);
    ~FilterMaskListComponent() override;

    juce::ListBox& getList() const noexcept { return *list; }
    const CheckedListModel& getModel() const noexcept { return *model; }

    void propertyValueChangedAsync(const PropertyValue* value, int code) override;
    void buttonClicked(juce::Button* button) override;
    void updateFilter() override;
    void parentHierarchyChanged() override;
    void resized() override;

private:
    std::unique_ptr<CheckedListModel> model;
    std::unique_ptr<juce::ListBox> list;
    std::unique_ptr<juce::TextButton> selectNoneButton;
    std::unique_ptr<juce::TextButton> selectAllButton;
    std::unique_ptr<juce::TextButton> resetButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilterMaskListComponent)
};

/** Builds the filter-mask list inside a frame titled "Active Transitions", 540 × 380. */
class FilterMaskListPropertyEditor final : public PropertyEditor
{
public:
    FilterMaskListPropertyEditor() = default;

    PropertyEditor* clone() const override { return new FilterMaskListPropertyEditor(); }
    bool acceptsValue(const PropertyValue&) const override { return true; }
    juce::Component* createComponent(PropertyValue& value) const override;
    bool hasFixedHeight() const override { return true; }
    int getFixedHeight() const override { return 380; }

private:
    JUCE_LEAK_DETECTOR(FilterMaskListPropertyEditor)
};
} // namespace settings
