// OldControlRegistry is the live catalogue of control descriptions; the name is fixed by its callers.
#pragma once

#include "control/Control.h"
#include "control/ControlDescription.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace control
{
/** The catalogue of control descriptions, in order of addition, looked up by address, name, value
    type, owner and category. The address and name indexes are exact at every addition; the type,
    owner and category records wait in pending lists until additions pause for 500 ms, when a
    short-lived thread merges them (a query on those indexes merges first, so it sees everything).

    Threads: the entries and the address and name indexes are not guarded; the owner serialises
    additions, removals and reads of them. The pending lists and the deferred indexes are guarded
    by the catalogue's own lock. The timer fires on the message thread: destroy the catalogue on
    the message thread, or while no message loop runs. */
class OldControlRegistry : private juce::Thread, private juce::Timer
{
public:
    /** One control: its description, the object that serves it (null for none) and a value of
        its kind. */
    struct Entry
    {
        ControlDescription description;
        core::Ref<Control> control;
        ControlValue value;

        JUCE_LEAK_DETECTOR(Entry)
    };

    /** The merge thread's name (Linux keeps at most 15 bytes of a thread name). */
    static constexpr const char* threadName = "CtlCatalog";
    /** Additions must pause this long before the background merge starts. */
    static constexpr int mergeDelayMs = 500;

    OldControlRegistry();
    ~OldControlRegistry() override;

    /** Appends a copy; its number is the previous size. */
    void add(const Entry& entry);
    /** Appends the entries in their order, as that many single additions would (the batch is
        emptied), merging each index once: a controllable's whole table at a time. */
    void add(std::vector<Entry>&& batch);
    size_t size() const noexcept { return entries.size(); }
    /** i must be below size(). */
    const Entry& getEntry(size_t i) const { return entries[i]; }
    Entry& getEntry(size_t i) { return entries[i]; }

    /** The entry with exactly this address (the last added one when several share it), or null. */
    const Entry* findByAddress(const ControlAddress& address) const;
    Entry* findByAddress(const ControlAddress& address);

    // The finds return how many entries match; when some do, the result is replaced by copies of
    // them in index order, otherwise it is left as it was.
    uint32_t findByName(const juce::String& name, std::vector<Entry>& result) const;
    uint32_t findByType(int32_t type, std::vector<Entry>& result);
    uint32_t findByOwner(const juce::String& owner, std::vector<Entry>& result);
    uint32_t findByCategory(const juce::String& category, std::vector<Entry>& result);

    /** Copies the n-th (from 0) entry of the owner; false when it has n entries or fewer. */
    bool getNthOfOwner(const juce::String& owner, int n, Entry& result);
    bool getFirstOfOwner(const juce::String& owner, Entry& result) { return getNthOfOwner(owner, 0, result); }

    /** Removes every entry whose description text equals that of the description (nothing for an
        invalid type). The description may be one of the catalogue's own. */
    void remove(const ControlDescription& description);
    /** remove for each of the descriptions, in one pass over the catalogue. */
    void remove(const std::vector<ControlDescription>& descriptions);

    /** Type, owner and category records not merged yet (for diagnostics and tests). */
    size_t getNumPendingRecords() const;
    /** How many additions and removals have changed the entries so far: equal counts, equal entries. */
    uint64_t getNumChanges() const noexcept { return changes; }

private:
    template <typename Key>
    struct Record
    {
        size_t entry;
        Key key;
    };

    template <typename Key>
    using Index = std::vector<Record<Key>>;

    void run() override;
    void timerCallback() override;
    /** Notes the time of an addition and starts the merge's countdown again. */
    void restartMergeTimer();

    /** Merges the recent parts of the address and name indexes into their main parts. */
    void foldRecent();
    /** Under the lock: sorts the pending records and inserts them into their indexes. */
    void mergeLocked();
    void merge();

    std::vector<Entry> entries;
    uint64_t changes = 0;
    Index<ControlAddress> addressIndex;
    Index<juce::String> nameIndex;
    // The latest batches' address and name records, sorted alike and all newer than the main
    // parts': lookups read both. They join the main parts once they hold recentLimit records (or
    // before a single addition or a removal), so a series of batches (a session registers some 25,000
    // controls, a controllable at a time) moves the main parts once per recentLimit records instead of
    // once per batch.
    static constexpr size_t recentLimit = 4096;
    Index<ControlAddress> recentAddresses;
    Index<juce::String> recentNames;
    Index<int32_t> typeIndex;
    Index<juce::String> ownerIndex;
    Index<juce::String> categoryIndex;
    Index<int32_t> pendingTypes;
    Index<juce::String> pendingOwners;
    Index<juce::String> pendingCategories;
    // Guards the pending lists and the type, owner and category indexes.
    mutable juce::CriticalSection lock;
    // Under the lock: when the latest addition came (juce::Time::getMillisecondCounterHiRes, ms);
    // the merge waits for mergeDelayMs without one.
    double lastAdditionMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OldControlRegistry)
};
} // namespace control
