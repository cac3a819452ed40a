#pragma once

#include "ormolay/components/LayoutComponent.h"
#include "ormolay/style/LayoutComponentStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace samples
{
/** What the library's two lists share: a framework list box whose rows are skin components built
    from a row template and filled with a model's values, above it an optional bar with a search
    box and its clear button, a sort choice and a user filter choice. The rows take no mouse events
    of their own: the list selects and drags them and, as a click ends, runs the row template's
    click and left mouse-up scripts (a double-click its double-click script) with the row's values
    put in as script text (substituteRowScript). The database and files lists derive from it and
    say where the values come from. Message thread. */
class TemplateRowList : public juce::Component,
                        public juce::ListBoxModel,
                        public juce::Button::Listener,
                        public juce::TextEditor::Listener,
                        public juce::ComboBox::Listener,
                        public juce::Timer,
                        public juce::AsyncUpdater,
                        public juce::ComponentListener,
                        private ormolay::LayoutComponent::ValueWatcher
{
public:
    TemplateRowList();
    ~TemplateRowList() override;

    /** Builds the prototype row from the template (the first element of a row template, as XML). */
    void setCellTemplate(const juce::String& text);
    /** The colour the list shows where it has no rows and under transparent ones. */
    void setListBackground(juce::Colour colour);
    juce::String getCellTemplate() const { return cellTemplate; }
    void setShowControls(bool show);

    juce::ListBox& getListBox() { return *listBox; }
    /** The bar's search box, made here when the list has not made it yet: the list makes it when
        it first shows its controls (a text editor that exists makes the framework watch the
        pointer, so a list nobody sees has none). */
    juce::TextEditor& getSearchBox();
    bool hasSearchBox() const noexcept { return searchBox != nullptr; }
    juce::TextButton& getClearButton() { return *clearButton; }
    juce::ComboBox& getSortCombo() { return *sortCombo; }
    juce::ComboBox& getUserFilterCombo() { return *userFilterCombo; }
    ormolay::LayoutComponent* getPrototype() const { return templateComponent.get(); }
    const juce::StringArray& getTemplateArgumentNames() const { return templateArgumentNames; }

    void deselectAllRows() { listBox->deselectAllRows(); }
    /** Whether the selected rows show their template's active look (the rows an import brought,
        chosen by the program); a click on a row ends it. */
    void setSelectionMarked(bool marked);
    bool isSelectionMarked() const noexcept { return selectionMarked; }
    /** The list box's last selected row, -1 when none. */
    int getLastSelectedRow() const { return listBox->getLastRowSelected(); }

    /** The argument set of a row: the model's values of the template's names, then the
        application arguments. False when the model could not be read now (the library is busy). */
    bool buildRowArguments(int row, juce::StringPairArray& arguments);

    // juce::ListBoxModel
    int getNumRows() override = 0;
    void paintListBoxItem(int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* existing) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent&) override;

    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor&) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted(juce::Component& component) override;
    void resized() override;
    /** On screen through a container that came on screen: the search box is made then. */
    void paint(juce::Graphics&) override;
    /** Shown again (a pop-over opened): the rows are refreshed, so that they show the controls'
        values of now. */
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

protected:
    /** The value of one template name for a row. */
    virtual juce::String getRowValue(int row, const juce::String& name) = 0;
    virtual bool isApplicationArgument(const juce::String& name) const = 0;
    virtual bool resolveApplicationArgument(const juce::String& name, juce::StringPairArray& arguments) const = 0;
    /** Around the value reads of one row; false when the reads cannot run now. */
    virtual bool beginRowReads() { return true; }
    virtual void endRowReads() {}
    /** A row could not be filled now: it keeps its values and the model retries. */
    virtual void rowReadsDeferred() {}
    virtual juce::String getScriptSourceName() const = 0;
    /** The search text after 200 ms without typing (at once when emptied). */
    virtual void searchTextChanged(const juce::String&) {}
    /** The width of the sort and the user filter choice in the bar. */
    virtual int getSortWidth() const { return 100; }
    virtual int getUserFilterWidth() const { return 60; }
    /** The list was laid out; the files list places its grant access button. */
    virtual void listLaidOut() {}

    void runScript(int row, const juce::String& attribute);
    /** The list box asks the model for its rows from then on (or no longer): derived classes call
        it at the end of their constructor and first in their destructor, while they exist. */
    void connectModel(bool connect) { listBox->setModel(connect ? this : nullptr); }

    std::unique_ptr<juce::ListBox> listBox;
    bool showControls = false;
    std::unique_ptr<juce::TextEditor> searchBox; // made on first show of the controls
    std::unique_ptr<juce::TextButton> clearButton;
    std::unique_ptr<juce::ComboBox> sortCombo;
    std::unique_ptr<juce::ComboBox> userFilterCombo;
    juce::String cellTemplate;
    std::unique_ptr<ormolay::LayoutComponent> templateComponent;
    ormolay::LayoutComponentStyle templateStyle;
    juce::StringArray templateArgumentNames;

private:
    std::unique_ptr<ormolay::LayoutComponent> buildRowComponent(bool registerComponents) const;
    /** Makes the search box once the controls are on screen. */
    void makeSearchBoxWhenShown();
    void layOutSearchBox();
    /** A row component for the list box, kept in the rows. */
    ormolay::LayoutComponent* makeRowComponent();
    /** The prototype is registered and hears its controls; the component at the same place in
        each row takes the value too (a marker lit while the loaded pack is its row's). */
    void componentValueSet(ormolay::LayoutComponent& component, const control::ControlAddress& address,
                           const control::ControlValue& value) override;
    /** The template style at the row's size given to the row; laid out again when that or the
        arguments changed something. */
    void fitRow(ormolay::LayoutComponent& rowComponent, bool argumentsChanged);

    /** The row components the list box holds now. */
    juce::Array<ormolay::LayoutComponent*> rows;
    bool selectionMarked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TemplateRowList)
};
} // namespace samples
