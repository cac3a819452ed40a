#pragma once

#include "control/ControllerList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace control
{
/** Which controllers of a list a text filter lets through. Rows are the matches of the first group,
    in list order; matches of the second group are recorded after them but never become rows. */
class ControllerListFilter
{
public:
    explicit ControllerListFilter(ControllerListBase& list);

    /** Every controller matches an empty text (or one of blanks only); otherwise a controller matches
        when one of model, manufacturer, version or publisher holds every word, ignoring case. */
    void setFilterText(const juce::String& text);
    /** The list index of a row; -1 outside the recorded entries. */
    int getControllerIndexForRow(int row) const;
    /** The first row holding the index, or -1; a row at or past getNumRows() for a controller that
        is not shown. */
    int getRowForControllerIndex(int index) const;
    int getNumRows() const noexcept { return visibleCount; }
    bool matches(Controller* controller) const;

private:
    ControllerListBase& list;
    juce::StringArray words;
    std::vector<int> rowToIndex;
    int visibleCount = 0;
};

/** The list box's model: the filter over the list, the rows, and the information window on a
    double-click of a custom controller's row. Message thread. */
class ControllerListBoxModel : public juce::ListBoxModel, public juce::ChangeBroadcaster
{
public:
    explicit ControllerListBoxModel(ControllerListBase& list);
    ~ControllerListBoxModel() override;

    void setFilterText(const juce::String& text) { filter.setFilterText(text); }
    int getControllerIndexForRow(int row) const { return filter.getControllerIndexForRow(row); }
    int getRowForControllerIndex(int index) const { return filter.getRowForControllerIndex(index); }
    /** False until the user first clicks a row; true from then on. */
    bool wasRowClicked() const noexcept { return rowClicked; }
    ControllerListBase& getList() const noexcept { return list; }

    int getNumRows() override { return filter.getNumRows(); }
    void paintListBoxItem(int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow(int row, bool isSelected, juce::Component* existing) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent&) override;
    void selectedRowsChanged(int lastRowSelected) override;

    /** Keeps a copy of the look and feel for the information window when it is a new one. */
    void takeDialogLookAndFeel(juce::LookAndFeel& current);
    juce::LookAndFeel* getDialogLookAndFeel() const noexcept { return dialogLookAndFeel.get(); }

private:
    ControllerListBase& list;
    ControllerListFilter filter;
    std::unique_ptr<juce::LookAndFeel> dialogLookAndFeel;
    juce::LookAndFeel* dialogLookAndFeelSource = nullptr;
    bool rowClicked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControllerListBoxModel)
};

/** One controller's row: icon, model, manufacturer and version, and the read-only emblem of a
    built-in one; orange while selected. Clicks go through to the list box. */
class Row : public juce::Component
{
public:
    static const juce::Colour selectedColour;

    explicit Row(core::Ref<Controller> controller);
    ~Row() override;

    void setController(core::Ref<Controller> newController);
    void setSelected(bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }
    const core::Ref<Controller>& getController() const noexcept { return controller; }
    void update();

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    bool selected = false;
    core::Ref<Controller> controller;
    juce::Label model { "ControllerModel" }, manufacturer { "ControllerManufacturer" }, version { "ControllerVersion" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Row)
};

/** "Controllers": the list box over the model. It tells its change listeners (the editor) each
    change of the selected row, and shows the whole list again after every change of the list. */
class ControllerListBox : public juce::ListBox,
                          public juce::ChangeBroadcaster,
                          public juce::ChangeListener,
                          public ControllerListBaseListener
{
public:
    static constexpr int rowHeight = 68;

    ControllerListBox(ControllerListBase& list, ControllerListBoxModel& model);
    ~ControllerListBox() override;

    /** Selects the controller's row alone and scrolls to it; a controller the filter hides (or one
        not in the list) clears the selection. */
    void selectController(const core::Ref<Controller>& controller);
    /** Null without a selection. */
    core::Ref<Controller> getSelectedController() const;

    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void controllerListChanged(const ControllerListBase* list) override;

private:
    ControllerListBase& list;
    ControllerListBoxModel& model;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControllerListBox)
};
} // namespace control
