/*
 * Builds the SQL that creates, seeds and upgrades the effect, genre, instrument and key tables,
 * and translates effect and key names. The statements are only returned; running them is the
 * caller's part. Instrument and key names sit in fixed arrays whose positions determine the row
 * ids, so seeds, upgrades and key look-ups all depend on the order of the entries. Effect rows are
 * read from a data source at run time instead.
 */
#include "samples/LookupTables.h"

#include "control/DataSourceRegistry.h"

namespace samples
{
namespace
{
// The position is the id written to the table, so a new name belongs at the end: one inserted
// earlier would shift the later ids away from the rows that existing libraries hold.
constexpr const char* lookupInstrumentNames[] = {
    "None",
    "Drums",
    "Percs",
    "Bass",
    "Synth",
    "Lead",
    "Wind",
    "Vocals",
    "Pad",
    "Rise",
    "Siren",
    "Noise",
    "Keys",
    "Strings",
    "Guitar",
    "Kick",
    "Snare",
    "Clap",
    "Rimshot",
    "Cymbal",
    "Hi-hat closed",
    "Hi-hat open",
    "Tom",
    "Shaker",
    "Tamb",
    "Bell",
    "Electric guitar",
    "Piano",
    "FX",
    "Impact",
    "Brass",
    "Flute",
    "Sax",
    "Cowbell",
    "Tabla",
    "Triangle",
    "Conga",
    "Bongo",
    "Gong",
    "Synth Bass",
    "Banjo",
    "Mandolin",
    "Sitar",
    "Electric Piano",
    "Organ",
    "Accordion",
    "Harmonica",
    "Vibraphone",
    "Steeldrum",
    "Violin",
    "Cello",
    "Harp",
    "Trumpet",
    "Stab",
    "Scratch",
    "Vocoder",
};

// Twelve major keys, then the minor ones in the same order, so a minor key sits 12 places after
// its major: "A" is 9 and "Am" is 21.
constexpr const char* lookupKeyNames[] = {
    "C",  "C#",  "D",  "D#",  "E",  "F",  "F#",  "G",  "G#",  "A",  "A#",  "B",
    "Cm", "C#m", "Dm", "D#m", "Em", "Fm", "F#m", "Gm", "G#m", "Am", "A#m", "Bm"
};

// Pairs a name used in pack documents with the library's name for the effect. As the first match
// wins, "Crush" from a document finds only its own pair near the end and stays "Crush", while the
// library's "Crush" meets { "Delay", "Crush" } first and is written as "Delay".
struct LegacyEffectName
{
    const char* legacy;
    const char* library;
};

// Searched in this order in both directions: "Delay" stands for most of the library's effects.
constexpr LegacyEffectName lookupLegacyEffects[] = {
    { "Delay", "Delay" },
    { "Delay", "Low Phaser" },
    { "Flanger", "Flangus" },
    { "Delay", "Jet-Up" },
    { "Delay", "Metalizer" },
    { "Delay", "Basic Slicer" },
    { "Delay", "Fast Gate" },
    { "Delay", "Crush" },
    { "Whoosh", "Bliss" },
    { "Delay", "Low-Pass" },
    { "Delay", "Hi-Pass" },
    { "Delay", "Infinite Delay" },
    { "Delay", "Big Bright Hall" },
    { "Delay", "Freezer" },
    { "Delay", "Reactor" },
    { "Filter", "Infinite Delay" },
    { "Reverb", "Infinite Delay" },
    { "Ping Pong Delay", "Infinite Delay" },
    { "Infinite Delay", "Infinite Delay" },
    { "Low Phaser", "Low Phaser" },
    { "Flangus", "Flangus" },
    { "Jet-Up", "Jet-Up" },
    { "Metalizer", "Metalizer" },
    { "Basic Slicer", "Basic Slicer" },
    { "Fast Gate", "Fast Gate" },
    { "Crush", "Crush" },
    { "Bliss", "Bliss" },
    { "Low-Pass", "Low-Pass" },
    { "Hi-Pass", "Hi-Pass" },
    { "Infinite Delay", "Infinite Delay" },
    { "Big Bright Hall", "Big Bright Hall" },
    { "Freezer", "Freezer" },
    { "Reactor", "Reactor" },
};

// The id is written out because AUTOINCREMENT would hand out ids from 1.
juce::String lookupRowZero(const juce::String& table) { return nameRowInsert(table, 0, {}); }

// Both ends are included and must be positions in the name array; with first above last there are
// no statements.
juce::StringArray lookupInstrumentRows(int first, int last)
{
    juce::StringArray statements;
    for (int id = first; id <= last; ++id)
        statements.add(nameRowInsert(SampleInstrument::tableName, id, lookupInstrumentNames[id]));
    return statements;
}
} // namespace

// effects -----------------------------------------------------------------------------------------

const juce::String Effect::tableName { "effects" };

juce::String Effect::getCreateTableStatement()
{
    static const juce::String statement = nameTableCreateStatement(tableName);
    return statement;
}

// The name column is UNIQUE, so a name that occurs twice in the list makes its second insert fail.
std::vector<Database::BoundStatement> Effect::getDefaultRows()
{
    std::vector<Database::BoundStatement> statements { { lookupRowZero(tableName), {} } };
    auto* names = ormolay::DataSourceRegistry::getInstance().getDataSource("data://focusedFxNames");
    for (int i = 0; i < names->getNumItems(); ++i)
        statements.push_back({ "insert into " + tableName + " (id,name) VALUES (?, ?)",
                               { juce::var(i + 1), juce::var(names->getItemText(i)) } });
    return statements;
}

// Case is ignored: "ping pong delay" gives "Infinite Delay". The empty result lets a caller tell
// an unknown name from a missing one, which gives "Delay".
juce::String Effect::translateLegacyName(const juce::String& name)
{
    if (name.isEmpty())
        return lookupLegacyEffects[0].library;
    for (const auto& pair : lookupLegacyEffects)
        if (name.equalsIgnoreCase(pair.legacy))
            return pair.library;
    return {};
}

// Several effects share one document name, so a round trip need not return the same effect:
// "Freezer" is written as "Delay", which reads back as "Delay".
juce::String Effect::toLegacyName(const juce::String& libraryName)
{
    if (libraryName.isNotEmpty())
        for (const auto& pair : lookupLegacyEffects)
            if (libraryName.equalsIgnoreCase(pair.library))
                return pair.legacy;
    return lookupLegacyEffects[0].legacy;
}

// sampleGenre -------------------------------------------------------------------------------------

const juce::String SampleGenre::tableName { "sampleGenre" };

juce::String SampleGenre::getCreateTableStatement()
{
    static const juce::String statement = nameTableCreateStatement(tableName);
    return statement;
}

juce::StringArray SampleGenre::getDefaultRows() { return { lookupRowZero(tableName) }; }

// sampleInstrument --------------------------------------------------------------------------------

const juce::String SampleInstrument::tableName { "sampleInstrument" };

juce::String SampleInstrument::getCreateTableStatement()
{
    static const juce::String statement = nameTableCreateStatement(tableName);
    return statement;
}

juce::StringArray SampleInstrument::getDefaultRows()
{
    return lookupInstrumentRows(0, static_cast<int>(std::size(lookupInstrumentNames)) - 1);
}

// Version 15 or older gets ids 15 to 55 in one go, version 16 only 33 to 55. The ranges must not
// overlap rows already stored, since the ids are primary keys and a second insert would fail.
juce::StringArray SampleInstrument::getUpgradeStatementsAfter(int storedVersion)
{
    // Rows 15 to 32 came with version 16, rows 33 to 55 with version 17.
    const int last = static_cast<int>(std::size(lookupInstrumentNames)) - 1;
    if (storedVersion <= 15)
        return lookupInstrumentRows(15, last);
    if (storedVersion == 16)
        return lookupInstrumentRows(33, last);
    return {};
}

// sampleKey ---------------------------------------------------------------------------------------

const juce::String SampleKey::tableName { "sampleKey" };

juce::String SampleKey::getCreateTableStatement()
{
    static const juce::String statement = nameTableCreateStatement(tableName);
    return statement;
}

juce::StringArray SampleKey::getDefaultRows()
{
    juce::StringArray statements { lookupRowZero(tableName) };
    for (int index = 0; index < static_cast<int>(std::size(lookupKeyNames)); ++index)
        statements.add(nameRowInsert(tableName, index + 1, lookupKeyNames[index]));
    return statements;
}

// Takes the array position, not the table id: "Am" is row 22 but index 21.
juce::String SampleKey::getKeyName(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(lookupKeyNames)))
        return "-";
    return lookupKeyNames[index];
}

// Adding 1 to the result gives the table id, and turns the -1 of an unknown name into row 0, "no
// key".
int SampleKey::getKeyIndex(const juce::String& name)
{
    for (int index = 0; index < static_cast<int>(std::size(lookupKeyNames)); ++index)
        if (name == lookupKeyNames[index])
            return index;
    return -1;
}
} // namespace samples
