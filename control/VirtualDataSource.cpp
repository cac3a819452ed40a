/*
 * Presents several data sources as one flat list in which each member contributes a header row
 * followed by its items. Calls with a combined position go through locate, which finds the owning
 * member and its local position, and combinedPosition converts results back. The list stores no
 * items of its own: counts, texts and selection are worked out from the members on each call. It
 * registers as a listener on its members to relay their notices and to swap or drop a member that
 * is going away.
 */
#include "control/VirtualDataSource.h"

#include "control/DataSourceRegistry.h"

#include <algorithm>

namespace ormolay
{
namespace
{
/** The row shown where there is none: a separator that is never selected automatically. */
juce::PropertySet& virtualDataSourcePlaceholderItem()
{
    // Built once and shared by all virtual lists, including through the writable reference that
    // getHeaderItem returns.
    static juce::PropertySet item = [] {
        juce::PropertySet made;
        made.setValue("default", "---");
        made.setValue("selectableEntryType", false);
        return made;
    }();
    return item;
}

// Stands in for negative positions where the caller needs a writable reference.
juce::PropertySet& virtualDataSourceEmptyItem()
{
    static juce::PropertySet item;
    return item;
}

const juce::PropertySet& virtualDataSourceEmptyConstItem()
{
    static const juce::PropertySet item;
    return item;
}
} // namespace

VirtualDataSource::VirtualDataSource(const juce::String& uri) : DataSourceBase(uri) {}

VirtualDataSource::~VirtualDataSource()
{
    // Members are not owned and may outlive this list, so its registration with them is withdrawn
    // before it is gone.
    removeAllDataSources();
    detachAllListeners();
}

void VirtualDataSource::addDataSource(DataSourceBase* source, bool notify)
{
    if (source == nullptr)
        return;
    // Appending leaves the combined positions of earlier rows unchanged. There is no check for
    // duplicates, so a source added twice shows its rows twice.
    members.push_back(source);
    source->addListener(this, true);
    if (notify)
    {
        // New rows can bring selected items with them, so both notices are posted.
        postDataSourceChanged();
        postSelectionChanged();
    }
}

// Removes the first member with this URI and does nothing when there is none. Rows of later
// members move up, and no notice is posted from here.
void VirtualDataSource::removeDataSource(const juce::String& uri)
{
    auto found = std::find_if(members.begin(), members.end(), [&uri](auto* member) { return member->getUri() == uri; });
    if (found == members.end())
        return;
    (*found)->removeListener(this);
    members.erase(found);
}

void VirtualDataSource::removeAllDataSources()
{
    for (auto* member : members)
        member->removeListener(this);
    members.clear();
}

// Walks the members, subtracting whole blocks of rows. With members of 2 and 3 items, the blocks
// start at 0 and 3; position 5 lies in the second, giving local 5 - 3 - 1 = 1, and position 3
// gives -1, its header. Outside the list the member is null. Local is -1 in that case too, so
// callers must test the member first.
VirtualDataSource::Row VirtualDataSource::locate(int position) const
{
    if (position < 0)
        return {};
    int start = 0;
    for (auto* member : members)
    {
        const int rows = member->getNumItems() + 1;
        if (position < start + rows)
            return { member, position - start - 1 };
        start += rows;
    }
    return {};
}

// The inverse of locate: with members of 2 and 3 items, item 1 of the second is at 3 + 1 + 1 = 5.
// A local position of -1 yields the header row.
int VirtualDataSource::combinedPosition(size_t memberIndex, int local) const
{
    int start = 0;
    for (size_t i = 0; i < memberIndex; ++i)
        start += members[i]->getNumItems() + 1;
    return start + 1 + local;
}

juce::PropertySet& VirtualDataSource::getHeaderItem() { return virtualDataSourcePlaceholderItem(); }

// Empties the members but keeps them in the list, so their header rows remain.
void VirtualDataSource::clear()
{
    for (auto* member : members)
        member->clear();
}

// Headers count as rows, so two empty members still give 2.
int VirtualDataSource::getNumItems() const
{
    int rows = 0;
    for (auto* member : members)
        rows += member->getNumItems() + 1;
    return rows;
}

juce::PropertySet VirtualDataSource::getItem(int position) const
{
    const Row row = locate(position);
    if (row.member == nullptr)
        return virtualDataSourcePlaceholderItem();
    return row.local < 0 ? row.member->getHeaderItem() : row.member->getItem(row.local);
}

// Negative positions yield an empty set, whereas positions past the end yield the "---" row.
const juce::PropertySet& VirtualDataSource::getItemProperties(int position) const
{
    if (position < 0)
        return virtualDataSourceEmptyConstItem();
    const Row row = locate(position);
    if (row.member == nullptr)
        return virtualDataSourcePlaceholderItem();
    return row.local < 0 ? row.member->getHeaderItem() : row.member->getItemProperties(row.local);
}

// The reference leads into the owning member, so a write changes that member's item or header and
// is seen by other users of the same source.
juce::PropertySet& VirtualDataSource::getMutableItemProperties(int position)
{
    if (position < 0)
        return virtualDataSourceEmptyItem();
    const Row row = locate(position);
    if (row.member == nullptr)
        return virtualDataSourcePlaceholderItem();
    return row.local < 0 ? row.member->getHeaderItem() : row.member->getMutableItemProperties(row.local);
}

juce::String VirtualDataSource::getItemText(int position, const juce::String& key) const
{
    // The cast is needed because the lookup with the writable result is not const; this call only
    // reads through it.
    return const_cast<VirtualDataSource*>(this)->getMutableItemProperties(position).getValue(key);
}

// Searches header rows as well as items, so a text equal to a member's header returns the header's
// position. The first match in list order wins.
int VirtualDataSource::indexOfText(const juce::String& text) const
{
    const int rows = getNumItems();
    for (int position = 0; position < rows; ++position)
        if (getItemProperties(position).getValue("default") == text)
            return position;
    return -1;
}

bool VirtualDataSource::isMultiSelection() const
{
    if (members.empty())
        return false;
    // Members keep separate selections, so with two or more of them several rows can be selected
    // at once even if each allows just one.
    return members.size() >= 2 || members.front()->isMultiSelection();
}

bool VirtualDataSource::setSelected(int position, bool select, bool notify)
{
    const Row row = locate(position);
    // Headers cannot be selected, and a position outside the list is refused the same way.
    if (row.member == nullptr || row.local < 0)
        return false;
    const bool changed = row.member->setSelected(row.local, select, notify);
    if (notify && changed)
        postSelectionChanged();
    return changed;
}

bool VirtualDataSource::isSelected(int position) const
{
    const Row row = locate(position);
    return row.member != nullptr && row.local >= 0 && row.member->isSelected(row.local);
}

int VirtualDataSource::getFirstSelectedIndex() const
{
    for (size_t i = 0; i < members.size(); ++i)
        if (const int first = members[i]->getFirstSelectedIndex(); first >= 0)
            return combinedPosition(i, first);
    return -1;
}

// Rebuilds the combined set on every call and returns a reference to it, so a later call changes
// what an earlier caller sees. The lock is released on return; a reader should hold the
// selection's lock while iterating, as is done here for each member. With members of 2 and 3
// items, local 1 of the first and local 0 of the second become 2 and 4.
const DataSourceSelection& VirtualDataSource::getSelection()
{
    const juce::ScopedLock hold(combinedSelection.lock);
    combinedSelection.positions.clear();
    for (size_t i = 0; i < members.size(); ++i)
    {
        const auto& selection = members[i]->getSelection();
        const juce::ScopedLock holdMember(selection.lock);
        for (const int local : selection.positions)
            combinedSelection.positions.insert(combinedPosition(i, local));
    }
    return combinedSelection;
}

bool VirtualDataSource::selectItemWithValue(const juce::String& key, const juce::String& value, bool select,
                                            bool notify)
{
    // Stops at the first member that reports true, so later members with the same value are left
    // alone.
    return std::any_of(members.begin(), members.end(),
                       [&](auto* member) { return member->selectItemWithValue(key, value, select, notify); });
}

// Asks the members about their items only, so unlike indexOfText it does not consider header rows.
int VirtualDataSource::indexOfItemWithValue(const juce::String& key, const juce::String& value) const
{
    for (size_t i = 0; i < members.size(); ++i)
        if (const int local = members[i]->indexOfItemWithValue(key, value); local >= 0)
            return combinedPosition(i, local);
    return -1;
}

void VirtualDataSource::enableAllItems()
{
    for (auto* member : members)
        member->enableAllItems();
}

void VirtualDataSource::setItemEnabled(int position, bool enabled)
{
    const Row row = locate(position);
    if (row.member != nullptr && row.local >= 0)
        row.member->setItemEnabled(row.local, enabled);
}

// Headers and positions past the end count as available; only negative positions and the member's
// own answer can give false.
bool VirtualDataSource::isItemAvailable(int position) const
{
    if (position < 0)
        return false;
    const Row row = locate(position);
    if (row.member == nullptr || row.local < 0)
        return true;
    return row.member->isItemAvailable(row.local);
}

void VirtualDataSource::dataSourceReplaced(DataSourceBase* old, DataSourceBase* replacement)
{
    if (old == nullptr || old == replacement)
        return;
    if (replacement == nullptr)
    {
        // Reached when a member is being deleted, as no replacement is known then. The registry
        // may still hand out the very source that is going, which must not be kept, so that case
        // becomes a removal.
        replacement = DataSourceRegistry::getInstance().getDataSource(old->getUri());
        if (replacement == old)
            replacement = nullptr;
    }
    auto found = std::find(members.begin(), members.end(), old);
    if (found == members.end())
        return;
    // The replacement takes the same slot, so the order of the members is kept. Listeners belong
    // to each source, so this list has to register with the new one.
    if (replacement != nullptr)
    {
        *found = replacement;
        replacement->addListener(this, true);
    }
    else
    {
        // The rows of later members move up by the size of the lost block.
        members.erase(found);
    }
}
} // namespace ormolay
