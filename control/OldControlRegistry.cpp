#include "control/OldControlRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

namespace control
{
namespace
{
// Strings by character codes, case-sensitive. The bytes of UTF-8 compare in the order of the codes
// they spell, so strcmp gives String::compare's order without decoding every character.
bool less(const juce::String& a, const juce::String& b)
{
    return std::strcmp(a.getCharPointer().getAddress(), b.getCharPointer().getAddress()) < 0;
}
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

/** The matches of the older part, then those of the newer one (empty for the indexes without). */
template <typename Index, typename Key>
uint32_t copyMatches(const Index& index, const Key& key, const std::vector<OldControlRegistry::Entry>& entries,
                     std::vector<OldControlRegistry::Entry>& result, const Index& newer = {})
{
    const auto [first, last] = std::equal_range(index.begin(), index.end(), key, ByKey());
    const auto [newFirst, newLast] = std::equal_range(newer.begin(), newer.end(), key, ByKey());
    const auto count = static_cast<uint32_t>(std::distance(first, last) + std::distance(newFirst, newLast));
    if (count == 0)
        return 0;
    result.clear();
    result.reserve(count);
    for (auto r = first; r != last; ++r)
        result.push_back(entries[r->entry]);
    for (auto r = newFirst; r != newLast; ++r)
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

/** Merges a batch of new records into an index in one linear pass (inserting them one by one
    moved half the index each time). Equal keys stay in order of addition, oldest first, or newest
    first for the address index (findByAddress takes the first); entry numbers follow the order of
    addition, so they decide between equal keys. */
template <typename Index>
void mergeInto(Index& index, Index& batch, bool newestFirst = false)
{
    if (batch.empty())
        return;
    const auto order = [newestFirst](const auto& a, const auto& b) {
        if (less(a.key, b.key))
            return true;
        if (less(b.key, a.key))
            return false;
        return newestFirst ? a.entry > b.entry : a.entry < b.entry;
    };
    std::sort(batch.begin(), batch.end(), order);
    const auto oldSize = static_cast<std::ptrdiff_t>(index.size());
    std::move(batch.begin(), batch.end(), std::back_inserter(index));
    std::inplace_merge(index.begin(), index.begin() + oldSize, index.end(), order);
    batch.clear();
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
    // A single record goes straight into the main parts, so the recent ones must join them first
    // (everything in a recent part is newer than everything in its main part).
    foldRecent();
    ++changes;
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
    restartMergeTimer(); // fires 500 ms after the last of a series
}

void OldControlRegistry::add(std::vector<Entry>&& batch)
{
    if (batch.empty())
        return;
    ++changes;
    Index<ControlAddress> addresses;
    Index<juce::String> names;
    addresses.reserve(batch.size());
    names.reserve(batch.size());
    {
        const juce::ScopedLock sl(lock);
        for (auto& entry : batch)
        {
            const size_t number = entries.size();
            entries.push_back(std::move(entry));
            const auto& d = entries.back().description;
            addresses.push_back({ number, d.address });
            names.push_back({ number, d.name });
            pendingTypes.push_back({ number, d.type });
            pendingOwners.push_back({ number, d.owner });
            pendingCategories.push_back({ number, d.category });
        }
    }
    batch.clear();
    mergeInto(recentAddresses, addresses, true);
    mergeInto(recentNames, names);
    if (recentAddresses.size() >= recentLimit)
        foldRecent();
    restartMergeTimer();
}

void OldControlRegistry::restartMergeTimer()
{
    {
        const juce::ScopedLock sl(lock);
        lastAdditionMs = juce::Time::getMillisecondCounterHiRes();
    }
    startTimer(mergeDelayMs);
}

void OldControlRegistry::foldRecent()
{
    mergeInto(addressIndex, recentAddresses, true);
    mergeInto(nameIndex, recentNames);
}

const OldControlRegistry::Entry* OldControlRegistry::findByAddress(const ControlAddress& address) const
{
    // The recent part first: its records are the newer ones.
    for (const auto* index : { &recentAddresses, &addressIndex })
    {
        const auto at = std::lower_bound(index->begin(), index->end(), address, ByKey());
        if (at != index->end() && !less(address, at->key))
            return &entries[at->entry];
    }
    return nullptr;
}

OldControlRegistry::Entry* OldControlRegistry::findByAddress(const ControlAddress& address)
{
    return const_cast<Entry*>(std::as_const(*this).findByAddress(address));
}

uint32_t OldControlRegistry::findByName(const juce::String& name, std::vector<Entry>& result) const
{
    return copyMatches(nameIndex, name, entries, result, recentNames);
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
    remove(std::vector<ControlDescription> { description });
}

void OldControlRegistry::remove(const std::vector<ControlDescription>& descriptions)
{
    // Equal texts have equal addresses: only the entries the address index holds under a
    // description's address are compared. The text is made of the address, the type's name, the
    // name, the owner and the category: equal fields give equal texts, so the texts are only made
    // (before anything moves: a description may be one of ours) for the rare entry that differs.
    struct Wanted
    {
        ControlDescription description;
        juce::String text;
    };
    std::vector<Wanted> wanted;
    for (const auto& description : descriptions)
        if (description.type >= 0)
            wanted.push_back({ description, {} });
    if (wanted.empty())
        return;
    const auto sameFields = [](const ControlDescription& a, const ControlDescription& b) {
        return a.type == b.type && a.name == b.name && a.owner == b.owner && a.category == b.category;
    };
    foldRecent();

    const juce::ScopedLock sl(lock);
    std::vector<bool> going(entries.size(), false);
    bool any = false;
    for (auto& w : wanted)
    {
        const auto range = std::equal_range(addressIndex.begin(), addressIndex.end(), w.description.address, ByKey());
        for (auto r = range.first; r != range.second; ++r)
        {
            if (going[r->entry])
                continue;
            const auto& candidate = entries[r->entry].description;
            bool match = sameFields(candidate, w.description);
            if (!match)
            {
                if (w.text.isEmpty())
                    w.text = w.description.toString();
                match = candidate.toString() == w.text;
            }
            if (match)
                going[r->entry] = any = true;
        }
    }
    // Nothing is moved unless something goes: descriptions not present leave every entry intact.
    if (!any)
        return;
    ++changes;
    mergeLocked();

    // Compacted in place: the entries that stay move down over the ones that go.
    std::vector<int64_t> newNumber(entries.size(), -1);
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (going[i])
            continue;
        newNumber[i] = static_cast<int64_t>(kept);
        if (kept != i)
            entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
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
    // The framework's timer thread takes the time it slept off every countdown at once, so on a
    // busy machine a timer fires well before its interval: wait out the rest of the pause.
    double pausedMs = 0.0;
    {
        const juce::ScopedLock sl(lock);
        pausedMs = juce::Time::getMillisecondCounterHiRes() - lastAdditionMs;
    }
    if (pausedMs < mergeDelayMs)
    {
        startTimer(juce::jmax(1, static_cast<int>(std::ceil(mergeDelayMs - pausedMs))));
        return;
    }
    stopTimer();
    // A merge still running leaves later records pending until the next timer run or query.
    if (!isThreadRunning())
        startThread();
}
} // namespace control
