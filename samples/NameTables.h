#pragma once

#include "samples/CollectionGenericElement.h"

namespace samples
{
/** "insert into <table> (id,name) VALUES (<id>, <name as a literal>);", for the fixed rows. */
juce::String nameRowInsert(const juce::String& table, int id, const juce::String& name);
/** A names table with an AUTOINCREMENT id and a unique name. */
juce::String nameTableCreateStatement(const juce::String& table);

/** A record of a list of names (id, name): play modes, sources, styles, types, video categories,
    user tags, effects, genres, instruments and keys. None of them writes its row: seeds, upgrades
    and the collection's inserts do. */
class NameRecord : public CollectionGenericElement
{
public:
    /** Loads the row at once. */
    explicit NameRecord(const Database::DatabaseItem::Ptr& item);

    juce::String getName() const { return name; }
    void readFromItem() override;

private:
    juce::String name;
};

/** A pad's play mode: -1 invalid, 0 loop, 1 oneshot, 2 holdloop, 3 oneshot-retrigger. */
class SamplePlayMode : public NameRecord
{
public:
    static const juce::String tableName;
    static juce::String getCreateTableStatement();
    static juce::StringArray getDefaultRows();
    static juce::StringArray getUpgradeStatementsAfter(int storedVersion);
    using NameRecord::NameRecord;
};

/** Where a track came from; 3 "filesystem" is a track's default. Names need not be unique. */
class SampleSource : public NameRecord
{
public:
    static const juce::String tableName;
    static juce::String getCreateTableStatement();
    static juce::StringArray getDefaultRows();
    using NameRecord::NameRecord;
};

class SampleStyle : public NameRecord
{
public:
    static const juce::String tableName;
    static juce::String getCreateTableStatement();
    static juce::StringArray getDefaultRows();
    using NameRecord::NameRecord;
};

/** Sample types: 1 loop, 2 fx, 3 drum, 4 note. */
class SampleType : public NameRecord
{
public:
    static const juce::String tableName;
    static juce::String getCreateTableStatement();
    static juce::StringArray getDefaultRows();
    static juce::StringArray getUpgradeStatementsBefore(int storedVersion);
    using NameRecord::NameRecord;
};

/** Video categories (the video edition's table only). */
class SampleVideoCategory : public NameRecord
{
public:
    static const juce::String tableName;
    static juce::String getCreateTableStatement();
    static juce::StringArray getDefaultRows();
    static juce::StringArray getUpgradeStatementsBefore(int storedVersion);
    using NameRecord::NameRecord;
};

class SampleUserTag : public NameRecord
{
public:
    static const juce::String tableName;
    static juce::String getCreateTableStatement();
    using NameRecord::NameRecord;
};

/** Which track (sampleId) carries which tag (tagId), each pair once. */
class SampleTracksUserTag : public CollectionGenericElement
{
public:
    static const juce::String tableName;
    static juce::String getCreateTableStatement();
    explicit SampleTracksUserTag(const Database::DatabaseItem::Ptr& item);

    std::int64_t getSampleId() const { return sampleId; }
    std::int64_t getTagId() const { return tagId; }
    void readFromItem() override;

private:
    std::int64_t sampleId = 0;
    std::int64_t tagId = 0;
};
} // namespace samples
