/*
 * Supplies the create, seed and upgrade statements of the small name tables, and the records that
 * read their rows. Fixed arrays of id and name feed one insert builder, which both the first
 * seeding and the later upgrades use, so a row gets the same text either way. The upgrade methods
 * pick their statements by the stored version and return an empty list when there is nothing to
 * do. Two tables, sampleSource and sampleTracksUserTags, write their own create statement because
 * their columns or constraints differ.
 */
#include "samples/NameTables.h"

namespace samples
{
namespace
{
// Carries its id explicitly, because the ids of these tables may start at -1, 0 or 1 and so differ
// from the array position.
struct NameRow
{
    int id;
    const char* name;
};

juce::String nameTableSeed(const juce::String& table, const NameRow& row)
{
    return nameRowInsert(table, row.id, juce::String::fromUTF8(row.name));
}

// Taking the array by reference lets the compiler deduce its length, so a row added to an array is
// seeded without a count to adjust.
template <size_t count>
juce::StringArray nameTableSeeds(const juce::String& table, const NameRow (&rows)[count])
{
    juce::StringArray statements;
    for (const auto& row : rows)
        statements.add(nameTableSeed(table, row));
    return statements;
}

// Positions run one ahead of the ids: the entry at 4 is id 3, "oneshot-retrigger", which the
// upgrade picks by position.
constexpr NameRow playModeRows[] = {
    { -1, "invalid" }, { 0, "loop" }, { 1, "oneshot" }, { 2, "holdloop" }, { 3, "oneshot-retrigger" },
};
constexpr NameRow sourceRows[] = {
    { 1, "built-in" }, { 2, "store pack" }, { 3, "filesystem" }, { 4, "filesystem description" },
    { 5, "itunes" },   { 6, "recording" },
};
constexpr NameRow styleRows[] = { { 0, "None" } };
constexpr NameRow typeRows[] = { { 1, "loop" }, { 2, "fx" }, { 3, "drum" }, { 4, "note" } };
// New categories go at the end: the upgrade below takes the last three entries by position.
constexpr NameRow videoCategoryRows[] = {
    { -1, "Video Input" }, { 0, "None" },      { 1, "Background" }, { 2, "Black&white" }, { 3, "Geometric" },
    { 4, "Tunnel" },       { 5, "Particles" }, { 6, "Color" },      { 7, "Fluid" },       { 8, "Glow" },
    { 9, "Light" },        { 10, "Dancer" },   { 11, "Nature" },    { 12, "Time" },       { 13, "Travel" },
    { 14, "Music" },       { 15, "Glam" },     { 16, "Urban" },     { 17, "Holidays" },   { 18, "Technology" },
    { 19, "Tribal" },      { 20, "Other" },    { 21, "Mirror" },    { 22, "Abstract" },   { 23, "Overlay" },
};
} // namespace

// The table name goes into the text as it is, so it has to be a plain identifier; the name passes
// through sqlTextLiteral.
juce::String nameRowInsert(const juce::String& table, int id, const juce::String& name)
{
    return "insert into " + table + " (id,name) VALUES (" + juce::String(id) + ", " + sqlTextLiteral(name) + ");";
}

// With AUTOINCREMENT, SQLite does not give the id of a deleted row to a new one, so an id stored
// elsewhere cannot come to mean another name.
juce::String nameTableCreateStatement(const juce::String& table)
{
    return "CREATE TABLE " + table + " (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,name text NOT NULL UNIQUE);";
}

NameRecord::NameRecord(const Database::DatabaseItem::Ptr& rowItem) : CollectionGenericElement(rowItem)
{
    // Called in this constructor's body because a virtual call made while the base is being
    // constructed would not reach the readFromItem of this class.
    attachToItem();
}

void NameRecord::readFromItem() { name = getRowValues()["name"].toString(); }

// samplePlayMode

const juce::String SamplePlayMode::tableName { "samplePlayMode" };

juce::String SamplePlayMode::getCreateTableStatement()
{
    static const juce::String statement = nameTableCreateStatement(tableName);
    return statement;
}

juce::StringArray SamplePlayMode::getDefaultRows() { return nameTableSeeds(tableName, playModeRows); }

// Version 9 or older lacks "oneshot-retrigger"; the other rows are left as they are.
juce::StringArray SamplePlayMode::getUpgradeStatementsAfter(int storedVersion)
{
    if (storedVersion > 9)
        return {};
    return { nameTableSeed(tableName, playModeRows[4]) };
}

// sampleSource

const juce::String SampleSource::tableName { "sampleSource" };

juce::String SampleSource::getCreateTableStatement()
{
    // Unlike the shared statement this has neither AUTOINCREMENT nor UNIQUE, so SQLite may reuse
    // the highest id once its row is deleted.
    static const juce::String statement = "CREATE TABLE " + tableName
                                          + " (id integer PRIMARY KEY NOT NULL,"
                                            "name text NOT NULL);";
    return statement;
}

juce::StringArray SampleSource::getDefaultRows() { return nameTableSeeds(tableName, sourceRows); }

// sampleStyle

const juce::String SampleStyle::tableName { "sampleStyle" };

juce::String SampleStyle::getCreateTableStatement()
{
    static const juce::String statement = nameTableCreateStatement(tableName);
    return statement;
}

juce::StringArray SampleStyle::getDefaultRows() { return nameTableSeeds(tableName, styleRows); }

// sampleType

const juce::String SampleType::tableName { "sampleType" };

juce::String SampleType::getCreateTableStatement()
{
    static const juce::String statement = nameTableCreateStatement(tableName);
    return statement;
}

juce::StringArray SampleType::getDefaultRows() { return nameTableSeeds(tableName, typeRows); }

// For version 9 or older, rows 1 to 3 take their present names before row 4, "note", goes in. The
// UNIQUE name column would refuse "note" if one of those rows still carried it.
juce::StringArray SampleType::getUpgradeStatementsBefore(int storedVersion)
{
    if (storedVersion > 9)
        return {};
    juce::StringArray statements;
    for (int row = 0; row < 3; ++row)
        statements.add("UPDATE " + tableName + " SET name=" + sqlTextLiteral(typeRows[row].name)
                       + " where id=" + juce::String(typeRows[row].id));
    statements.add(nameTableSeed(tableName, typeRows[3]));
    return statements;
}

// sampleVideoCategory

const juce::String SampleVideoCategory::tableName { "sampleVideoCategory" };

juce::String SampleVideoCategory::getCreateTableStatement()
{
    static const juce::String statement = nameTableCreateStatement(tableName);
    return statement;
}

juce::StringArray SampleVideoCategory::getDefaultRows() { return nameTableSeeds(tableName, videoCategoryRows); }

// Up to version 3 the table is created with all its rows; versions 4 to 10 gain only the last
// three. The first case must return on its own, since adding those three again would repeat their
// ids.
juce::StringArray SampleVideoCategory::getUpgradeStatementsBefore(int storedVersion)
{
    if (storedVersion <= 3)
    {
        juce::StringArray statements { getCreateTableStatement() };
        statements.addArray(getDefaultRows());
        return statements;
    }
    if (storedVersion <= 10)
    {
        // The rows added later: 21 "Mirror", 22 "Abstract" and 23 "Overlay", the last three.
        juce::StringArray statements;
        // The array has 25 entries, so this starts at position 22, which holds id 21.
        for (size_t row = std::size(videoCategoryRows) - 3; row < std::size(videoCategoryRows); ++row)
            statements.add(nameTableSeed(tableName, videoCategoryRows[row]));
        return statements;
    }
    return {};
}

// sampleUserTags

const juce::String SampleUserTag::tableName { "sampleUserTags" };

juce::String SampleUserTag::getCreateTableStatement()
{
    static const juce::String statement = nameTableCreateStatement(tableName);
    return statement;
}

// sampleTracksUserTags

const juce::String SampleTracksUserTag::tableName { "sampleTracksUserTags" };

// The pair is UNIQUE, so tagging a track twice with one tag is refused. There are no foreign keys:
// the table itself does not clear the pairs of a deleted track or tag.
juce::String SampleTracksUserTag::getCreateTableStatement()
{
    static const juce::String statement = "CREATE TABLE " + tableName
                                          + " (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                                            "sampleId integer,"
                                            "tagId integer,"
                                            "UNIQUE(sampleId,tagId));";
    return statement;
}

SampleTracksUserTag::SampleTracksUserTag(const Database::DatabaseItem::Ptr& rowItem) : CollectionGenericElement(rowItem)
{
    attachToItem();
}

void SampleTracksUserTag::readFromItem()
{
    const auto& values = getRowValues();
    sampleId = static_cast<juce::int64>(values["sampleId"]);
    tagId = static_cast<juce::int64>(values["tagId"]);
}
} // namespace samples
