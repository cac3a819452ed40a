#pragma once

#include "samples/DatabaseView.h"
#include "samples/browser/TemplateRowList.h"

namespace samples
{
/** The list of one library browser step: the rows of a DatabaseView as template rows, the search
    box (one term, the whole text, 200 ms after the last key), the sort choice (label:column items,
    each ascending and descending) and the user filter choice (label:condition items). A row's
    values are read in one exclusive transaction; while another thread's transaction holds the
    library the row keeps what it shows and the view retries. Drags describe the selected rows as
    "table:id, id". Message thread. */
class DatabaseViewListBoxComponent : public TemplateRowList, public DatabaseView::Listener
{
public:
    class Listener
    {
    public:
        virtual void rowSelectionChanged(DatabaseViewListBoxComponent* listBox) = 0;

    protected:
        ~Listener() = default;
    };

    explicit DatabaseViewListBoxComponent(DatabaseView& view);
    ~DatabaseViewListBoxComponent() override;

    void setSortColumns(const juce::StringArray& entries);
    void setUserFilterableColumns(const juce::StringArray& entries);
    void attachToView();

    void addListener(Listener* listener) { listeners.addIfNotAlreadyThere(listener); }
    void removeListener(Listener* listener) { listeners.removeFirstMatchingValue(listener); }

    /** Selects the rows whose id is larger than the given one, marked, and scrolls to the first,
        once the view holds its rows of now (at once when it does); a later call replaces it. */
    void selectRowsAfterId(std::int64_t id);
    /** The selected rows' values of the expression, in the list's order. */
    juce::StringArray getSelectedValues(const juce::String& expression);

    /** The view's id of the last selected row: -2 when none. */
    int getSelectedRowId() const;
    juce::String getSelectedValue(const juce::String& expression);
    DatabaseView& getView() const { return view; }
    const juce::StringArray& getSortClauses() const { return sortClauses; }
    const juce::StringArray& getUserFilterConditions() const { return userFilterConditions; }

    int getNumRows() override { return view.getNumRows(); }
    void selectedRowsChanged(int lastRowSelected) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int>& rows) override;
    /** Heard from the list's rows. */
    void mouseDown(const juce::MouseEvent& event) override;
    void comboBoxChanged(juce::ComboBox* combo) override;

    void viewContentChanged() override;
    void viewColumnsChanged() override { listBox->updateContent(); }

protected:
    juce::String getRowValue(int row, const juce::String& name) override { return view.getValue(row, name); }
    bool isApplicationArgument(const juce::String& name) const override
    {
        return DatabaseView::isApplicationArgument(name);
    }
    bool resolveApplicationArgument(const juce::String& name, juce::StringPairArray& arguments) const override
    {
        return DatabaseView::resolveApplicationArgument(name, arguments);
    }
    bool beginRowReads() override;
    void endRowReads() override;
    void rowReadsDeferred() override { view.retryWhenFree(); }
    juce::String getScriptSourceName() const override { return "DatabaseViewListBoxComponent"; }
    void searchTextChanged(const juce::String& text) override;

private:
    void selectPendingRows();

    juce::Array<Listener*> listeners;
    /** The id selectRowsAfterId waits to select after; -1 when none waits. */
    std::int64_t selectAfterId = -1;
    DatabaseView& view;
    juce::StringArray sortClauses;
    juce::StringArray userFilterConditions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DatabaseViewListBoxComponent)
};
} // namespace samples
