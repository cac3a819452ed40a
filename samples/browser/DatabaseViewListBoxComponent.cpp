/*
 * Connects one DatabaseView to a list of template rows and turns the user's choices into changes
 * of the view's query. Sort, filter and search input goes to the view, and the view reports back
 * through viewContentChanged, which refreshes the list and retries a waiting selection. The combo
 * boxes and their clause arrays run in parallel, so an item's id minus one is its index in the
 * array. The view must outlive this object, and the cell template must be set before attachToView.
 */
#include "samples/browser/DatabaseViewListBoxComponent.h"

namespace samples
{
namespace
{
// A separator inside double quotes does not split, and the quotes stay in the token: Name:"a:b"
// gives Name and "a:b".
juce::StringArray databaseListTokens(const juce::String& text, const char* separators)
{
    juce::StringArray tokens;
    tokens.addTokens(text, separators, "\"");
    return tokens;
}
} // namespace

DatabaseViewListBoxComponent::DatabaseViewListBoxComponent(DatabaseView& databaseView) : view(databaseView)
{
    connectModel(true);
    // Listening to the list's children as well lets mouseDown hear presses that land on the row
    // components.
    listBox->addMouseListener(this, true);
}

DatabaseViewListBoxComponent::~DatabaseViewListBoxComponent()
{
    // The links are undone here, while the overrides they call still exist; the base class's
    // destructor would be too late.
    listBox->removeMouseListener(this);
    connectModel(false);
    view.removeListener(this);
}

void DatabaseViewListBoxComponent::attachToView()
{
    view.addListener(this);
    // Only an absolute template height sets the row height; otherwise the list keeps the one it
    // has.
    if (templateComponent != nullptr && templateComponent->getStyle().height.isSet()
        && templateComponent->getStyle().height.isAbsolute())
    {
        listBox->setRowHeight(templateComponent->getStyle().height.getValue());
        resized();
    }
    listBox->scrollToEnsureRowIsOnscreen(0);
}

void DatabaseViewListBoxComponent::setSortColumns(const juce::StringArray& entries)
{
    sortClauses.clear();
    sortCombo->clear(juce::dontSendNotification);
    // Ids start at 1 because a ComboBox uses 0 for no selection. "Name:title" adds "Name ASC" as 1
    // and "Name DESC" as 2, for the clauses "title ASC" at index 0 and "title DESC" at 1. An entry
    // without a colon serves as both label and column.
    int nextId = 1;
    for (const auto& entry : entries)
    {
        const auto tokens = databaseListTokens(entry, ":");
        if (tokens.isEmpty())
            continue;
        const auto label = tokens[0];
        const auto column = tokens.size() > 1 ? tokens[1] : tokens[0];
        sortCombo->addItem(label + " ASC", nextId++);
        sortCombo->addItem(label + " DESC", nextId++);
        sortClauses.add(column + " ASC");
        sortClauses.add(column + " DESC");
    }
    sortCombo->setSelectedId(1, juce::sendNotificationAsync);
}

void DatabaseViewListBoxComponent::setUserFilterableColumns(const juce::StringArray& entries)
{
    userFilterConditions.clear();
    userFilterCombo->clear(juce::dontSendNotification);
    int nextId = 1;
    for (const auto& entry : entries)
    {
        const auto tokens = databaseListTokens(entry, ":");
        if (tokens.isEmpty())
            continue;
        userFilterCombo->addItem(tokens[0], nextId++);
        // A label without a condition still adds an empty string, which keeps the array in step
        // with the items. Choosing it passes no conditions to the view.
        userFilterConditions.add(tokens.size() > 1 ? tokens[1] : juce::String());
    }
    userFilterCombo->setSelectedId(1, juce::sendNotificationAsync);
    userFilterCombo->setVisible(userFilterCombo->getNumItems() > 0);
    resized();
}

void DatabaseViewListBoxComponent::comboBoxChanged(juce::ComboBox* combo)
{
    if (combo == sortCombo.get())
    {
        // With no item selected the id is 0 and the index -1, which the range check turns away.
        const int index = sortCombo->getSelectedId() - 1;
        if (!juce::isPositiveAndBelow(index, sortClauses.size()))
            return;
        // "title ASC" splits into the column and the direction, so a column name with a space has
        // to be in double quotes.
        const auto tokens = databaseListTokens(sortClauses[index], " ");
        view.setOrderBy(tokens[0], tokens[1] == "ASC", true);
    }
    else if (combo == userFilterCombo.get())
    {
        const int index = userFilterCombo->getSelectedId() - 1;
        if (!juce::isPositiveAndBelow(index, userFilterConditions.size()))
            return;
        auto conditions = databaseListTokens(userFilterConditions[index], " ");
        view.setUserConditions(conditions, true);
    }
}

void DatabaseViewListBoxComponent::selectRowsAfterId(std::int64_t id)
{
    // Raised to at least 0, because a negative value means that nothing is waiting.
    selectAfterId = juce::jmax<std::int64_t>(id, 0);
    selectPendingRows();
}

void DatabaseViewListBoxComponent::viewContentChanged()
{
    triggerAsyncUpdate();
    selectPendingRows();
}

void DatabaseViewListBoxComponent::selectPendingRows()
{
    // A view that waits for another thread's transaction still holds its rows of before.
    if (selectAfterId < 0 || view.isBusy())
        return;
    // The request is cleared before the selection is touched, so it is carried out once, even if
    // no row qualifies.
    const auto after = selectAfterId;
    selectAfterId = -1;
    // The list must know the current row count first, since it drops selected rows beyond the
    // count it knows and the asynchronous update may not have run yet.
    listBox->updateContent();
    juce::SparseSet<int> chosen;
    int first = -1;
    // After id 40, rows with the ids 12, 41 and 43 give a selection of rows 1 and 2, and the list
    // scrolls to row 1.
    for (int row = 0; row < view.getNumRows(); ++row)
        if (view.getRowId(row) > after)
        {
            chosen.addRange({ row, row + 1 });
            if (first < 0)
                first = row;
        }
    if (first < 0)
        return;
    setSelectionMarked(true);
    // No notification is sent, so listeners do not take this for a choice by the user.
    listBox->setSelectedRows(chosen, juce::dontSendNotification);
    listBox->scrollToEnsureRowIsOnscreen(first);
}

juce::StringArray DatabaseViewListBoxComponent::getSelectedValues(const juce::String& expression)
{
    juce::StringArray values;
    const auto selected = listBox->getSelectedRows();
    for (int i = 0; i < selected.size(); ++i)
        values.add(view.getValue(selected[i], expression));
    return values;
}

int DatabaseViewListBoxComponent::getSelectedRowId() const { return view.getRowId(listBox->getLastRowSelected()); }

juce::String DatabaseViewListBoxComponent::getSelectedValue(const juce::String& expression)
{
    return view.getValue(listBox->getLastRowSelected(), expression);
}

void DatabaseViewListBoxComponent::selectedRowsChanged(int)
{
    for (int i = listeners.size(); --i >= 0;)
    {
        listeners.getUnchecked(i)->rowSelectionChanged(this);
        // A listener may remove itself or others during the call. If i is 2 and only one listener
        // is left, i becomes 1 and the loop goes on with 0.
        i = juce::jmin(i, listeners.size());
    }
}

void DatabaseViewListBoxComponent::mouseDown(const juce::MouseEvent& event)
{
    // A plain press on one of several selected rows (the rows an import marked, say) takes that row
    // alone, so that a drag from it carries the row the pointer holds, not the whole selection.
    if (event.mods.isAnyModifierKeyDown() || event.mods.isPopupMenu() || listBox->getNumSelectedRows() < 2
        || !listBox->isParentOf(event.eventComponent))
        return;
    // The press is reported in the coordinates of the component it hit, so it is converted to the
    // list's own before the row is looked up.
    const auto at = event.getEventRelativeTo(listBox.get()).getPosition();
    const int row = listBox->getRowContainingPosition(at.x, at.y);
    if (row >= 0 && listBox->isRowSelected(row))
        listBox->selectRow(row, true, true);
}

juce::var DatabaseViewListBoxComponent::getDragSourceDescription(const juce::SparseSet<int>& rows)
{
    juce::StringArray ids;
    for (int i = 0; i < rows.size(); ++i)
        ids.add(juce::String(view.getRowId(rows[i])));
    return view.getTableName() + Database::getDatabaseSeparator() + ids.joinIntoString(", ");
}

bool DatabaseViewListBoxComponent::beginRowReads()
{
    // A true result leaves a transaction open, which endRowReads must commit. A closed database is
    // never asked for one.
    return view.getDatabase().isOpen() && view.getDatabase().tryBeginTransaction(true);
}

void DatabaseViewListBoxComponent::endRowReads() { view.getDatabase().commitTransaction(); }

void DatabaseViewListBoxComponent::searchTextChanged(const juce::String& text)
{
    view.setFilterTerms(juce::StringArray(text), true);
}
} // namespace samples
