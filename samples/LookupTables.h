#pragma once

#include "samples/NameTables.h"

#include <vector>

namespace samples
{
/** An effect of the library; row 0 is "no effect". Its seed rows are the focused effect's preset
    names ("data://focusedFxNames") at the moment the library file is made. */
class Effect : public NameRecord
{
public:
    static const juce::String tableName;
    static juce::String getCreateTableStatement();
    /** Row 0, then one row per name of the focused effect's list, ids from 1 in the list's order;
        the names are bound, never written into the text. */
    static std::vector<Database::BoundStatement> getDefaultRows();

    /** The library name of an effect named in a pack document; "Delay" for an empty name, empty
        for a name the legacy table does not know. */
    static juce::String translateLegacyName(const juce::String& name);
    /** The name pack documents store for a library effect; "Delay" for an empty or unknown name. */
    static juce::String toLegacyName(const juce::String& libraryName);

    using NameRecord::NameRecord;
};

class SampleGenre : public NameRecord
{
public:
    static const juce::String tableName;
    static juce::String getCreateTableStatement();
    static juce::StringArray getDefaultRows();

    using NameRecord::NameRecord;
};

/** Instruments 0 ("None") to 55; libraries of version 16 or older gain the later rows. */
class SampleInstrument : public NameRecord
{
public:
    static const juce::String tableName;
    static juce::String getCreateTableStatement();
    static juce::StringArray getDefaultRows();
    static juce::StringArray getUpgradeStatementsAfter(int storedVersion);

    using NameRecord::NameRecord;
};

/** Musical keys: row 0 is "no key", rows 1 to 24 the key table's entries 0 to 23. */
class SampleKey : public NameRecord
{
public:
    static const juce::String tableName;
    static juce::String getCreateTableStatement();
    static juce::StringArray getDefaultRows();

    /** The key table's entry for 0 to 23, else "-". */
    static juce::String getKeyName(int index);
    /** The index of the entry equal to the name (case counts), else -1. */
    static int getKeyIndex(const juce::String& name);

    using NameRecord::NameRecord;
};
} // namespace samples
