#include "control/OldControlRegistry.h"

#include <algorithm>

namespace control
{
namespace
{
// Strings by character codes, case-sensitive.
bool less(const juce::String& a, const juce::String& b) { return a.compare(b) < 0; }
bool less(int32_t a, int32_t b) { return a < b; }
bool less(const ControlAddress& a, const ControlAddress& b) { return a < b; }

// A record's key, or a key itself, so that one comparator serves both sides of a search.
template <typename R>
auto keyOf(const R& record) -> decltype((record.key))
{
    return record.key;
}
const juce::String& keyOf(const juce::String& key) { return key; }
int32_t keyOf(int32_t key) { return key; }
const ControlAddress& keyOf(const ControlAddress& key) { return key; }

struct ByKey
{
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const
    {
        return less(keyOf(a), keyOf(b));
    }
};

/** After every record of an equal key, so that equal keys keep their order of insertion. */
template <typename Index, typename Record>
void insertAfterEqual(Index& index, Record&& record)
{
    if (index.empty() || !less(record.key, index.back().key))
    {
        index.push_back(std::forward<Record>(record));
        return;
    }
    const auto at = std::upper_bound(index.begin(), index.end(), record.key, ByKey());
    index.insert(at, std::forward<Record>(record));
}

template <typename Index, typename Key>
uint32_t copyMatches(const Index& index, const Key& key, const std::vector<OldControlRegistry::Entry>& entries,
                     std::vector<OldControlRegistry::Entry>& result)
{
    const auto [first, last] = std::equal_range(index.begin(), index.end(), key, ByKey());
    const auto count = static_cast<uint32_t>(std::distance(first, last));
    if (count == 0)
        return 0;
    result.clear();
    result.reserve(count);
    for (auto r = first; r != last; ++r)
        result.push_back(entries[r->entry]);
    return count;
}

/** Drops the records of removed entries and renumbers the others (newNumber -1 = removed). */
template <typename Index>
void renumber(Index& index, const std::vector<int64_t>& newNumber)
{
    index.erase(std::remove_if(index.begin(), index.end(), [&](const auto& r) { return newNumber[r.entry] < 0; }),
                index.end());
    for (auto& r : index)
        r.entry = static_cast<size_t>(newNumber[r.entry]);
}

template <typename Index>
void mergeInto(Index& index, Index& pending)
{
    std::stable_sort(pending.begin(), pending.end(), ByKey());
    for (auto& r : pending)
        insertAfterEqual(index, std::move(r));
    pending.clear();
}
} // namespace

OldControlRegistry::OldControlRegistry() : juce::Thread(threadName)
{
    nameIndex.reserve(64);
    typeIndex.reserve(64);
    ownerIndex.reserve(64);
    categoryIndex.reserve(64);
}

OldControlRegistry::~OldControlRegistry()
{
    stopTimer();
    stopThread(-1);
}

void OldControlRegistry::add(const Entry& entry)
{
    const size_t number = entries.size();
    entries.push_back(entry);
    const auto& d = entries.back().description;

    const auto at = std::lower_bound(addressIndex.begin(), addressIndex.end(), d.address, ByKey());
    addressIndex.insert(at, { number, d.address });
    insertAfterEqual(nameIndex, Record<juce::String> { number, d.name });
    {
        const juce::ScopedLock sl(lock);
        pendingTypes.push_back({ number, d.type });
        pendingOwners.push_back({ number, d.owner });
        pendingCategories.push_back({ number, d.category });
    }
    startTimer(mergeDelayMs); // restarts: fires 500 ms after the last of a series
}

const OldControlRegistry::Entry* OldControlRegistry::findByAddress(const ControlAddress& address) const
{
    const auto at = std::lower_bound(addressIndex.begin(), addressIndex.end(), address, ByKey());
    if (at == addressIndex.end() || less(address, at->key))
        return nullptr;
    return &entries[at->entry];
}

OldControlRegistry::Entry* OldControlRegistry::findByAddress(const ControlAddress& address)
{
    return const_cast<Entry*>(std::as_const(*this).findByAddress(address));
}

uint32_t OldControlRegistry::findByName(const juce::String& name, std::vector<Entry>& result) const
{
    return copyMatches(nameIndex, name, entries, result);
}

uint32_t OldControlRegistry::findByType(int32_t type, std::vector<Entry>& result)
{
    const juce::ScopedLock sl(lock);
    mergeLocked();
    return copyMatches(typeIndex, type, entries, result);
}

uint32_t OldControlRegistry::findByOwner(const juce::String& owner, std::vector<Entry>& result)
{
    const juce::ScopedLock sl(lock);
    mergeLocked();
    return copyMatches(ownerIndex, owner, entries, result);
}

uint32_t OldControlRegistry::findByCategory(const juce::String& category, std::vector<Entry>& result)
{
    const juce::ScopedLock sl(lock);
    mergeLocked();
    return copyMatches(categoryIndex, category, entries, result);
}

bool OldControlRegistry::getNthOfOwner(const juce::String& owner, int n, Entry& result)
{
    if (n < 0)
        return false;
    const juce::ScopedLock sl(lock);
    mergeLocked();
    const auto [first, last] = std::equal_range(ownerIndex.begin(), ownerIndex.end(), owner, ByKey());
    if (std::distance(first, last) <= n)
        return false;
    result = entries[(first + n)->entry];
    return true;
}

void OldControlRegistry::remove(const ControlDescription& description)
{
    if (description.type < 0)
        return;
    const auto text = description.toString(); // before anything moves: it may be one of ours

    const juce::ScopedLock sl(lock);
    // Nothing is moved unless something goes: a description not present leaves every entry intact.
    if (std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.description.toString() == text; }))
        return;
    mergeLocked();

    std::vector<int64_t> newNumber(entries.size(), -1);
    std::vector<Entry> kept;
    kept.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].description.toString() == text)
            continue;
        newNumber[i] = static_cast<int64_t>(kept.size());
        kept.push_back(std::move(entries[i]));
    }
    entries = std::move(kept);
    renumber(addressIndex, newNumber);
    renumber(nameIndex, newNumber);
    renumber(typeIndex, newNumber);
    renumber(ownerIndex, newNumber);
    renumber(categoryIndex, newNumber);
}

size_t OldControlRegistry::getNumPendingRecords() const
{
    const juce::ScopedLock sl(lock);
    return pendingTypes.size() + pendingOwners.size() + pendingCategories.size();
}

void OldControlRegistry::mergeLocked()
{
    mergeInto(ownerIndex, pendingOwners);
    mergeInto(typeIndex, pendingTypes);
    mergeInto(categoryIndex, pendingCategories);
}

void OldControlRegistry::merge()
{
    const juce::ScopedLock sl(lock);
    mergeLocked();
}

void OldControlRegistry::run() { merge(); }

void OldControlRegistry::timerCallback()
{
    stopTimer();
    // A merge still running leaves later records pending until the next timer run or query.
    if (!isThreadRunning())
        startThread();
}
} // namespace control
