/*
 * Holds a list of text items with a selection and a set of disabled positions, and tells listeners
 * when these change. A change made with notification posts a message, which handleMessage later
 * turns into a listener callback, so no listener runs inside the call that made the change. The
 * direct calls in addListener and detachAllListeners are the exceptions. The selection stores
 * positions, not items, so inserting and removing must shift it along with the list.
 * createStateXml and restoreState form a pair in which items travel as XML text nested inside the
 * state's own XML.
 */
#include "control/DataSource.h"

#include "foundation/core/DocumentReader.h"

#include <algorithm>

namespace ormolay
{
namespace
{
constexpr size_t dataSourceListenerRoom = 100;

/** Delivers one listener callback with the source as the listeners see it (changeable). */
class DataSourceNotification final : public core::Notification<DataSourceBase, DataSourceListener>
{
public:
    using Member = void (DataSourceListener::*)(DataSourceBase*);
    explicit DataSourceNotification(Member m) : member(m) {}
    void call(const DataSourceBase* source, DataSourceListener* listener) const override
    {
        (listener->*member)(const_cast<DataSourceBase*>(source));
    }

private:
    // The callback to run; one class serves the three message kinds that carry no position.
    Member member;
};

// Separate from DataSourceNotification because this callback also takes a position, which does not
// fit that class's member pointer type.
class DataSourceElementDeletedNotification final : public core::Notification<DataSourceBase, DataSourceListener>
{
public:
    explicit DataSourceElementDeletedNotification(int p) : position(p) {}
    void call(const DataSourceBase* source, DataSourceListener* listener) const override
    {
        listener->elementHasBeenDeleted(const_cast<DataSourceBase*>(source), position);
    }

private:
    int position;
};

// Items have no identity of their own: two are the same when all their keys and values match, so a
// single differing value makes a new item for restoreState.
bool dataSourceSameItem(const juce::PropertySet& a, const juce::PropertySet& b)
{
    // The framework offers the pairs only through a changeable reference; they are only read here.
    return const_cast<juce::PropertySet&>(a).getAllProperties() == const_cast<juce::PropertySet&>(b).getAllProperties();
}

// The item as a small XML document without a header, stored as plain text inside the state and
// parsed a second time on restore.
juce::String dataSourceItemText(const juce::PropertySet& item)
{
    const auto element = item.createXml("propertySet");
    juce::XmlElement::TextFormat format;
    format.addDefaultHeader = false;
    format.lineWrapLength = 60;
    return element->toString(format);
}
} // namespace

DataSourceBase::DataSourceBase(const juce::String& sourceUri) : uri(sourceUri)
{
    reserveListeners(dataSourceListenerRoom);
}

DataSourceBase::~DataSourceBase() = default;

void DataSourceBase::addListener(DataSourceListener* listener, bool notifyNow)
{
    if (listener == nullptr)
        return;
    Notifier::addListener(listener);
    // A listener knows one source at a time: adding it to a second source overwrites this pointer.
    listener->source = this;
    if (notifyNow)
        listener->dataSourceChanged(this);
}

void DataSourceBase::removeListener(DataSourceListener* listener)
{
    if (listener == nullptr)
        return;
    Notifier::removeListener(listener);
    // Cleared whichever source the pointer names, so a listener that already follows another
    // source must be taken off through the Notifier's own removeListener, as registerDataSource
    // does.
    listener->source = nullptr;
}

void DataSourceBase::handleMessage(const juce::Message& message)
{
    // Messages of another type are ignored.
    const auto* posted = dynamic_cast<const DataSourceMessage*>(&message);
    if (posted == nullptr)
        return;
    switch (posted->kind)
    {
        case DataSourceMessage::dataSourceChangedKind:
            notify(this, DataSourceNotification(&DataSourceListener::dataSourceChanged));
            break;
        case DataSourceMessage::selectionChangedKind:
            notify(this, DataSourceNotification(&DataSourceListener::selectionChanged));
            break;
        case DataSourceMessage::enablementChangedKind:
            notify(this, DataSourceNotification(&DataSourceListener::enablementChanged));
            break;
        case DataSourceMessage::elementDeletedKind:
            notify(this, DataSourceElementDeletedNotification(posted->position));
            break;
        default: break;
    }
}

void DataSourceBase::detachAllListeners()
{
    // Works on a copy of the list, since removeListener changes the listeners that getListener(i)
    // walks through.
    std::vector<DataSourceListener*> current;
    for (int i = 0; auto* listener = getListener(i); ++i)
        current.push_back(listener);
    for (auto* listener : current)
    {
        // Told before it is detached, so getDataSource still names this source during the
        // callback.
        listener->dataSourceIsBeingDeleted(this);
        removeListener(listener);
    }
}

//==============================================================================
DataSource::DataSource(const juce::String& uri, int selection_, int availability_)
    : DataSourceBase(uri), selectionBehaviour(selection_), availabilityBehaviour(availability_)
{
    header.setValue("default", "---");
}

DataSource::DataSource(const juce::String& uri, const DataSource& other)
    : DataSource(uri, other.selectionBehaviour, other.availabilityBehaviour)
{
    persistent = other.persistent;
    // Each item is copied into a new object, so later edits in one list do not show in the other.
    for (const auto& item : other.items)
        items.push_back(std::make_unique<juce::PropertySet>(*item));
}

// Done here rather than in the base destructor, because listeners may still call the source's
// virtual methods while its items and selection exist.
DataSource::~DataSource() { detachAllListeners(); }

void DataSource::setHeaderText(const juce::String& text) { header.setValue("default", ">>>" + text); }

void DataSource::clear()
{
    const juce::ScopedLock hold(selection.lock);
    items.clear();
    selection.positions.clear();
}

juce::String DataSource::getItemText(int position, const juce::String& key) const
{
    if (position < 0 || position >= getNumItems())
        return {};
    return items[static_cast<size_t>(position)]->getValue(key.isEmpty() ? juce::String("default") : key);
}

// The first match wins when several items share a text; letter case counts.
int DataSource::indexOfText(const juce::String& text) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->getValue("default") == text)
            return static_cast<int>(i);
    return -1;
}

// Returns whether the selection changed. With positions {2} selected, selecting 5 gives {5} under
// behaviour 0 and {2, 5} under 1 or 2. Selecting -1 empties the selection, and other positions
// outside the list are ignored.
bool DataSource::setSelected(int position, bool select, bool notify)
{
    // The notifications below are only posted, so no listener code runs while this lock is held.
    const juce::ScopedLock hold(selection.lock);
    auto& selected = selection.positions;
    bool changed = false;
    if (select)
    {
        if (position >= 0 && position < getNumItems() && selected.count(position) == 0)
        {
            if (selectionBehaviour == 0)
                selected.clear();
            selected.insert(position);
            changed = true;
        }
        else if (position == -1 && !selected.empty())
        {
            selected.clear();
            if (notify)
                postSelectionChanged();
            return true;
        }
    }
    else if (selected.count(position) != 0)
    {
        if (selectionBehaviour == 0)
            selected.clear();
        else
            selected.erase(position);
        changed = true;
    }
    if (changed && notify)
    {
        // In marking mode a changed mark alters which items can be used, not what is chosen, so it
        // goes out as an enablement change.
        if (selectionBehaviour == 2)
            postEnablementChanged();
        else
            postSelectionChanged();
    }
    return changed;
}

bool DataSource::isSelected(int position) const
{
    const juce::ScopedLock hold(selection.lock);
    // Marks are hidden here; isItemAvailable asks isSelectedPosition instead, which still sees
    // them.
    return selectionBehaviour != 2 && selection.positions.count(position) != 0;
}

int DataSource::getFirstSelectedIndex() const
{
    const juce::ScopedLock hold(selection.lock);
    // The set is sorted, so its first element is the lowest selected position, whatever the order
    // of selecting.
    return selection.positions.empty() ? -1 : *selection.positions.begin();
}

bool DataSource::selectItemWithValue(const juce::String& key, const juce::String& value, bool select, bool notify)
{
    const int position = indexOfItemWithValue(key, value);
    if (position < 0)
        return false;
    // The result of setSelected is dropped: true means that the item was found, even if it was
    // already in the wanted state.
    setSelected(position, select, notify);
    return true;
}

int DataSource::indexOfItemWithValue(const juce::String& key, const juce::String& value) const
{
    // An item without the key reads as empty text, so a search for an empty value also matches
    // such items.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->getValue(key) == value)
            return static_cast<int>(i);
    return -1;
}

void DataSource::enableAllItems()
{
    disabled.clear();
    postEnablementChanged();
}

void DataSource::setItemEnabled(int position, bool enabled)
{
    // The set is consulted only under availability behaviour 3, but listeners are told in every
    // case, even when nothing changed.
    if (enabled)
        disabled.erase(position);
    else
        disabled.insert(position);
    postEnablementChanged();
}

bool DataSource::isItemAvailable(int position) const
{
    // With positions 0 and 3 selected, behaviour 1 makes both unavailable, while behaviour 2 keeps
    // 0 available and blocks only 3. Position 0 can thus serve as an entry that may be chosen
    // repeatedly.
    switch (availabilityBehaviour)
    {
        case 1: return !isSelectedPosition(position);
        case 2: return position == 0 || !isSelectedPosition(position);
        case 3: return disabled.count(position) == 0;
        default: return true;
    }
}

bool DataSource::isSelectedPosition(int position) const
{
    const juce::ScopedLock hold(selection.lock);
    return selection.positions.count(position) != 0;
}

int DataSource::addItem(const juce::PropertySet& item, bool notify)
{
    // The caller's item is copied. Appending moves no other item, so the selection needs no shift.
    items.push_back(std::make_unique<juce::PropertySet>(item));
    if (notify)
        postDataSourceChanged();
    return getNumItems() - 1;
}

int DataSource::insertItem(const juce::PropertySet& item, int position, bool notify)
{
    auto copy = std::make_unique<juce::PropertySet>(item);
    if (position >= 0 && position < getNumItems())
        items.insert(items.begin() + position, std::move(copy));
    else
        items.push_back(std::move(copy));
    if (position >= 0)
    {
        const juce::ScopedLock hold(selection.lock);
        std::set<int> moved;
        // With {1, 3} selected, an insertion at 2 gives {1, 4}. A new set is built because the
        // elements of a set cannot be changed in place.
        for (const int selected : selection.positions)
            moved.insert(selected >= position ? selected + 1 : selected);
        selection.positions = std::move(moved);
    }
    if (notify)
        postDataSourceChanged();
    return getNumItems() - 1;
}

void DataSource::removeItem(int position, bool notify)
{
    // The item goes first, so getNumItems below already gives the reduced count.
    const bool removed = position >= 0 && position < getNumItems();
    if (removed)
        items.erase(items.begin() + position);

    bool wasSelected = false;
    {
        const juce::ScopedLock hold(selection.lock);
        auto& selected = selection.positions;
        wasSelected = selected.count(position) != 0;
        if (wasSelected)
        {
            // Multiple selection and marking just lose the removed position. Under single
            // selection the position stays, unless the last item went, and so selects the item
            // that moved into its place.
            if (selectionBehaviour != 0)
            {
                selected.erase(position);
            }
            else if (position == getNumItems())
            {
                // The last item was removed: of five items with 4 selected, the count is now 4 and
                // equals the position. The selection falls back to 3, the new last item, or
                // becomes empty if the list is.
                selected.erase(position);
                const int last = getNumItems() - 1;
                if (last >= 0)
                {
                    // An item without the key counts as selectable; only one that carries it with
                    // a false value is passed over, leaving nothing selected.
                    const auto& item = *items[static_cast<size_t>(last)];
                    if (!item.containsKey("selectableEntryType") || item.getBoolValue("selectableEntryType"))
                        selected.insert(last);
                }
            }
        }
        // The positions above the removed item move down with their items, so that they keep
        // marking the items they marked.
        if (removed)
        {
            std::set<int> moved;
            // With {1, 3, 4} selected in multiple mode, removing 3 leaves {1, 4} after the erase
            // above and {1, 3} here.
            for (const int p : selected)
                moved.insert(p > position ? p - 1 : p);
            selected = std::move(moved);
        }
    }
    if (notify)
    {
        // Messages are posted from general to specific, and the position in the last one refers to
        // the list before the removal.
        postDataSourceChanged();
        if (wasSelected)
            postSelectionChanged();
        postElementHasBeenDeleted(position);
    }
}

void DataSource::clearItems(bool notify)
{
    clear();
    if (notify)
        postDataSourceChanged();
}

void DataSource::restoreState(const juce::String& state)
{
    if (state.isEmpty())
        return;
    const auto root = core::readXml(state);
    if (root == nullptr)
        return;
    // The behaviours come before the entries, because setSelected below depends on
    // selectionBehaviour. A missing element keeps the present behaviour; a missing attribute reads
    // as 0.
    const auto* selectionElement = root->getChildByName("selection");
    if (selectionElement != nullptr)
        selectionBehaviour = selectionElement->getIntAttribute("selectionBehaviour");
    if (const auto* availability = root->getChildByName("availability"))
        availabilityBehaviour = availability->getIntAttribute("availabilityBehaviour");

    // Items first, so that a saved selection of a user-added item finds it; an item already
    // present (a source that fills itself, or a second restore) is not added again.
    if (const auto* itemsElement = root->getChildByName("items"))
    {
        for (const auto* itemElement : itemsElement->getChildIterator())
        {
            // The element's text is itself an XML document, the one written by dataSourceItemText.
            // An item that cannot be parsed is skipped and the rest still load.
            const auto itemRoot = core::readXml(itemElement->getAllSubText());
            if (itemRoot == nullptr)
                continue;
            juce::PropertySet item;
            item.restoreFromXml(*itemRoot);
            const bool present = std::any_of(items.begin(), items.end(), [&item](const auto& existing) {
                return dataSourceSameItem(*existing, item);
            });
            if (!present)
                addItem(item, true);
        }
    }
    // Entries are added to the present selection by index; under single selection the last valid
    // one wins. Indexes past the end are ignored by setSelected.
    if (selectionElement != nullptr)
        for (const auto* entry : selectionElement->getChildIterator())
            setSelected(entry->getIntAttribute("index"), true, true);
}

juce::String DataSource::createStateXml(bool onlyUserEditable, bool)
{
    // Held throughout, so that the positions cannot change while they are written.
    const juce::ScopedLock hold(selection.lock);
    // Built as elements and written by the framework, so that item texts and the URI are escaped:
    // a CDATA section would be closed early by an item holding "]]>".
    juce::XmlElement root("dataSource");
    root.setAttribute("uri", getUri());
    root.createNewChildElement("availability")->setAttribute("availabilityBehaviour", availabilityBehaviour);
    auto* selectionElement = root.createNewChildElement("selection");
    selectionElement->setAttribute("selectionBehaviour", selectionBehaviour);
    for (const int position : selection.positions)
    {
        // A position without an item is left out, as the lookup below does no range check.
        if (position < 0 || position >= getNumItems())
            continue;
        auto* entry = selectionElement->createNewChildElement("item");
        entry->setAttribute("index", position);
        // Written beside the index, though restoreState selects by index alone.
        entry->addTextElement(dataSourceItemText(*items[static_cast<size_t>(position)]));
    }
    auto* itemsElement = root.createNewChildElement("items");
    for (const auto& item : items)
    {
        // An item counts as user-editable only if it has the key and its value is true; one
        // without the key is not saved in this mode.
        if (onlyUserEditable
            && !(item->containsKey("userEditableEntryType") && item->getBoolValue("userEditableEntryType")))
            continue;
        itemsElement->createNewChildElement("item")->addTextElement(dataSourceItemText(*item));
    }
    stateText = root.toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return stateText;
}
} // namespace ormolay
