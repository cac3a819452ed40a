/*
 * Turns the column and pad objects of a pack document into rows of the sample database. A pad
 * first brings in the samples it names, by track document or, for the audio substitute, by bare
 * media file, because its row needs their track ids. Both row imports then gather their values
 * and, when the context overwrites, update the row already at that place before falling back to an
 * insert. The session or grid row must exist beforehand, since its id is passed in, and -1 is the
 * result when no row comes about.
 */
#include "samples/packs/PackObjects.h"

#include "samples/Collection.h"
#include "samples/LookupTables.h"
#include "samples/SamplePack.h"
#include "samples/SamplePad.h"
#include "samples/packs/PackDocumentFiles.h"
#include "samples/packs/TrackDocuments.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_engine
{
namespace
{
// Builds an equality condition, column name to wanted value. A NamedValueSet holds one value per
// name, so a column named twice would keep just the last one.
juce::NamedValueSet packObjectConditions(std::initializer_list<std::pair<const char*, juce::var>> pairs)
{
    juce::NamedValueSet conditions;
    for (const auto& [name, value] : pairs)
        conditions.set(name, value);
    return conditions;
}

/** Filter and EQ come from -1 to 1 and are kept from 0 to 1, in single precision. */
double packColumnStoredValue(const juce::var& value)
{
    // Shifts, then halves: -1 gives 0, 0 gives 0.5, 0.5 gives 0.75 and 1 gives 1.
    return static_cast<double>((packfiles::asFloat(value) + 1.0f) * 0.5f);
}

// Only a missing key brings the fallback; a key that is present with a null value hands that null
// on.
juce::var packObjectValueOr(const juce::var& object, const char* key, const juce::var& fallback)
{
    return object.hasProperty(key) ? object[key] : fallback;
}

/** The track of a sample named by a pad: its track document's track, or (the audio substitute
    only) the media file's; -1 when there is none. */
std::int64_t importPadSample(ImportContext& context, const juce::String& sampleName, const juce::File& samplesFolder,
                             bool mediaFileWithoutDocument)
{
    // Both names are resolved before the disk is asked about either, and an empty File from one of
    // them refuses the sample.
    const auto document = packfiles::fileInsideFolder(samplesFolder, packfiles::trackDocumentName(sampleName));
    const auto media = packfiles::fileInsideFolder(samplesFolder, sampleName);
    if (document == juce::File() || media == juce::File())
    {
        // The path is joined as text, since no accepted File exists for it, and shows the name as
        // the pad wrote it.
        context.addFailedFile(samplesFolder.getFullPathName() + "/" + sampleName,
                              "A pad names it, and it lies outside the pack's samples folder");
        return -1;
    }
    // Asked before the document is opened. A reason given here ends the import of this sample,
    // even for a substitute whose media file could have been taken alone.
    if (const auto refusal = packfiles::irregularFileReason(document); refusal.isNotEmpty())
    {
        context.addFailedFile(document.getFullPathName(), refusal);
        return -1;
    }
    // An existing document decides the outcome: when it cannot be read, the media file is not
    // tried in its place.
    if (document.existsAsFile())
    {
        juce::String whyNot;
        const auto object = packfiles::readJsonObject(document, whyNot);
        if (!object.isObject())
        {
            context.addFailedFile(document.getFullPathName(), whyNot);
            return -1;
        }
        // The 4 becomes the row's sampleSourceId; a track made from a bare media file gets 3.
        return importTrackDocument(context, object, document, 4);
    }
    if (mediaFileWithoutDocument && media.existsAsFile())
        return importMediaTrack(context, media);
    // Several pads may name the same missing sample, so it is listed once, with the reason first
    // found.
    if (!context.failedFiles.contains(media.getFullPathName()))
        context.addFailedFile(media.getFullPathName(), media.existsAsFile()
                                                           ? "A pad names it, and it has no track document beside it"
                                                           : "A pad names it, and the pack does not hold it");
    return -1;
}
} // namespace

// Counts the limits that the interval reaches and stores the count in tenths. 0.25 reaches 1/16,
// 1/8 and 0.25, giving 0.3; 3 beats reach six limits, giving 0.6. Below 1/16 the result is 0, and
// from 16 upwards it is 0.9.
float repeatBeatsToStored(float beats)
{
    static constexpr float limits[] = { 1.0f / 16.0f, 1.0f / 8.0f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f };
    int index = 0;
    // The index is tested first, so that 16 beats or more end the loop without a read past the
    // last limit.
    while (index < static_cast<int>(std::size(limits)) && beats >= limits[index])
        ++index;
    return static_cast<float>(index) / 10.0f;
}

std::int64_t importPackColumn(ImportContext& context, const juce::var& column, std::int64_t sessionId)
{
    if (context.isCancelled())
        return -1;
    auto* database = samples::Collection::getInstance().getDatabase();
    if (database == nullptr)
        return -1;

    const auto effect = samples::Effect::translateLegacyName(column["effect_name"].toString());
    juce::NamedValueSet values;
    values.set("sampleSessionId", static_cast<juce::int64>(sessionId));
    values.set("columnNo", column["col"]);
    // A column without a level keeps the table's default (full level), not a NULL that plays silent.
    if (column.hasProperty("level"))
        values.set("level", column["level"]);
    values.set("effectXParam", column["effect_x"]);
    values.set("effectYParam", column["effect_y"]);
    values.set("effectId", static_cast<juce::int64>(samples::Collection::getInstance().getEffectId(effect)));
    values.set("effectLockParam", column["effect_lock"]);
    // The document's keys and the table's columns are spelled differently, hence the pairs. A key
    // that is absent is not scaled, so its column stays out of the values.
    for (const auto& [key, columnName] : { std::pair { "filter", "filter" }, std::pair { "eq_bass", "eqBass" },
                                           std::pair { "eq_mid", "eqMid" }, std::pair { "eq_treb", "eqTreb" } })
        if (column.hasProperty(key))
            values.set(columnName, packColumnStoredValue(column[key]));
    if (column.hasProperty("colorId"))
        values.set("colorId", column["colorId"]);

    const auto& table = samples::SamplePackColumn::tableName;
    if (context.overwrite)
    {
        const auto existing =
            database->selectId(table, packObjectConditions({ { "sampleSessionId", static_cast<juce::int64>(sessionId) },
                                                             { "columnNo", column["col"] } }));
        // A failed update does not end the import: control falls through to the insert.
        if (existing != -1
            && database->update(table, values, packObjectConditions({ { "id", static_cast<juce::int64>(existing) } })))
            return existing;
    }
    return database->insertOrFail(table, values);
}

std::int64_t importPad(ImportContext& context, const juce::var& pad, std::int64_t gridId,
                       const juce::File& samplesFolder)
{
    if (context.isCancelled())
        return -1;
    auto* database = samples::Collection::getInstance().getDatabase();
    if (database == nullptr)
        return -1;
    const bool video = TarvelionSettingsProvider::getProductFeatures().sorrelcast;

    // A pad without its main sample gets no row, so this comes before any value is gathered. The
    // false means that a media file alone is not enough here.
    const auto trackId = importPadSample(context, pad["sampleName"].toString(), samplesFolder, false);
    if (trackId == -1)
        return -1;
    // Stays -1 when no substitute is named or its import fails; the pad is still written then.
    std::int64_t substituteId = -1;
    if (video && pad.hasProperty("sampleAudioSubstituteName"))
    {
        if (context.isCancelled())
            return -1;
        substituteId = importPadSample(context, pad["sampleAudioSubstituteName"].toString(), samplesFolder, true);
    }

    juce::NamedValueSet values;
    values.set("sampleTrackId", static_cast<juce::int64>(trackId));
    values.set("sampleGridId", static_cast<juce::int64>(gridId));
    values.set("columnNo", pad["col"]);
    values.set("rowNo", pad["line"]);
    // A pad in column 3 that names no channel goes to channel 3.
    values.set("mixerChannel", packObjectValueOr(pad, "mixerChannel", pad["col"]));
    // A key the pad document leaves out keeps the table's default (full gain, centred, the pack's
    // quantise), not a zero.
    for (const char* key : { "gain", "quantize", "reverse", "pan", "pitch" })
        if (pad.hasProperty(key))
            values.set(key, pad[key]);
    values.set("playModeId", pad["playMode"]);
    // The document holds beats, the table a step: 4 beats reach seven limits and are stored as
    // 0.7.
    values.set("repeat", static_cast<double>(repeatBeatsToStored(packfiles::asFloat(pad["repeat"]))));
    values.set("timeStretch", packObjectValueOr(pad, "timeStretch", 1));
    values.set("tempoFollow", packObjectValueOr(pad, "tempoFollow", 1));
    values.set("speedFactor", packObjectValueOr(pad, "speedFactor", 1.0));
    values.set("muteAudio", packObjectValueOr(pad, "muteAudio", 0));
    // Unlike gain or pan above, the keys from here on are written even when the document lacks
    // them, so an overwritten pad takes these fallbacks.
    values.set("replaySequenceQuantize", packObjectValueOr(pad, "replaySequenceQuantize", -1.0));
    for (const char* key : { "start", "end", "attack", "decay", "sustain", "release" })
        values.set(key, packObjectValueOr(pad, key, -1.0));
    for (const char* key : { "linkGroup", "linkLauncher", "chokeGroup" })
        values.set(key, packObjectValueOr(pad, key, 0));
    if (video)
    {
        values.set("audioSubstituteSampleTrackId", static_cast<juce::int64>(substituteId));
        values.set("generatorState", pad["generatorState"]);
    }
    // The last chance to cancel before the pad is written; tracks imported above stay in the
    // table.
    if (context.isCancelled())
        return -1;

    const auto& table = samples::SamplePad::tableName;
    // Grid, column and row together identify a pad, both for overwriting and for the lookup after
    // a failed insert.
    const auto cell = packObjectConditions(
        { { "sampleGridId", static_cast<juce::int64>(gridId) }, { "columnNo", pad["col"] }, { "rowNo", pad["line"] } });
    if (context.overwrite)
    {
        const auto existing = database->selectId(table, cell);
        if (existing != -1
            && database->update(table, values, packObjectConditions({ { "id", static_cast<juce::int64>(existing) } })))
            return existing;
    }
    const auto id = database->insertOrFail(table, values);
    return id != -1 ? id : database->selectId(table, cell);
}
} // namespace tarvelion_engine
