/*
 * Moves media in and out of a pad: a path or an id becomes library records or a plain file, the
 * pad's media fields are filled, a reader is ordered, and its arrival builds the source that the
 * audio processor plays. A load runs through loadMedia, startLoading and readerCreated in that
 * order; clearMedia and unload take it back. The refresh methods then publish the outputs again,
 * from the records or, without a track, from defaults. The last part exchanges the content of two
 * cells, with their processors, listeners and database rows.
 */
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/GridLayout.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "qorv/sources/MediaSource.h"
#include "samples/Collection.h"
#include "samples/import/ImportJobs.h"
#include "settings/TarvelionSettingsProvider.h"

#include <algorithm>
#include <cmath>

namespace tarvelion_engine
{
namespace
{
// Media tempi the processor follows; others play at their own speed.
constexpr double padMediaMinBpm = 50.0, padMediaMaxBpm = 300.0;
} // namespace

// A substitute wins whenever one is set; mediaPath then still names the main media, which has an
// output of its own.
juce::String Pad::getPlaybackMediaPath() const
{
    return audioSubstituteMediaPath.isNotEmpty() ? audioSubstituteMediaPath : mediaPath;
}

bool Pad::parseMediaId(const juce::String& text, juce::String& kind, juce::String& value)
{
    juce::StringArray pieces;
    // A colon inside double quotes does not split, so a quoted path with a drive letter stays one
    // piece. The quotes remain in the value and the caller strips them. Anything but two pieces is
    // refused: filesystem:C:\a.wav without quotes gives three.
    pieces.addTokens(text, ":", "\"");
    pieces.removeEmptyStrings();
    if (pieces.size() != 2)
        return false;
    kind = pieces[0];
    value = pieces[1];
    return true;
}

void Pad::setMediaPath(const juce::String& path)
{
    // The library takes a list of paths split at "|" outside double quotes: the path goes as one
    // quoted piece, and a path that a quote would end early is refused.
    if (!juce::File::isAbsolutePath(path) || path.containsChar('"'))
        return;
    ImportContext context;
    context.targetGrid = gridKind;
    // Column and row share one int, the column in the upper 16 bits: column 2, row 3 gives
    // 0x20003. A pad outside the grid leaves the context's cell at its default.
    if (isGridCell())
        context.targetCell = (getColumnInGrid() << 16) | (row.load() & 0xffff);
    importPath(path.quoted(), context);
}

void Pad::setMediaId(const juce::String& text)
{
    // An empty id empties the pad and also takes its row out of the pack.
    if (text.isEmpty())
    {
        unload(true);
        return;
    }
    juce::String kind, value;
    if (!parseMediaId(text, kind, value))
        return;
    if (kind == "filesystem")
    {
        loadMedia(value.unquoted());
        return;
    }
    if (kind == "duplicate" || kind == "move")
    {
        // "C" column "L" row, both 1-based.
        if (!value.startsWithIgnoreCase("C") || !value.containsIgnoreCase("L"))
            return;
        // C3L5 gives column 2 and row 4. Text without a number reads as 0 and so becomes -1, which
        // the check below refuses, as it does the pad's own cell.
        const int c =
            value.fromFirstOccurrenceOf("C", false, true).upToFirstOccurrenceOf("L", false, true).getIntValue() - 1;
        const int r = value.fromLastOccurrenceOf("L", false, true).getIntValue() - 1;
        if (c < 0 || r < 0 || (c == getColumnInGrid() && r == row.load()))
            return;
        if (kind == "duplicate")
        {
            duplicateFrom(c, r);
            return;
        }
        auto* session = Session::getInstance();
        auto* target = session != nullptr ? session->getGridPad(gridKind, c, r) : nullptr;
        if (target == nullptr || target == this)
            return;
        swapWith(*target);
        return;
    }
    // Only the two tables a pad attaches are looked up: the kind never names a table of its own.
    if (kind != samples::SampleTrack::tableName && kind != samples::SamplePad::tableName)
        return;
    auto* database = samples::Collection::getInstance().getDatabase();
    // The number is read up to the first character that is no digit, so 12x would pass as 12; the
    // test for digits below refuses it.
    const auto id = value.getLargeIntValue();
    if (database == nullptr || id <= 0 || !value.containsOnly("0123456789"))
        return;
    const auto rowItem = database->selectRowById(kind, id);
    if (rowItem == nullptr)
        return;
    if (attachRecord(rowItem, true))
        setStringOutput(mediaIdId, text);
}

// Ends in one of three ways once the records are attached: a full load of the track in use, an
// update in place when only the substitute changed, or an unload that leaves the cell in the pack
// when the file is gone. The first two return true.
bool Pad::attachRecord(const samples::Database::DatabaseItem::Ptr& rowItem, bool clearSubstitute)
{
    if (attachBusy || rowItem == nullptr)
        return false;
    // Stops re-entry: an attach that arrives while this one runs returns false at once. The flag
    // drops back to false on every way out, the early returns included.
    const juce::ScopedValueSetter<bool> busy(attachBusy, true, false);
    bool substituteOnly = false;
    if (rowItem->getTableName() == samples::SampleTrack::tableName)
        attachTrack(rowItem, substituteOnly, clearSubstitute);
    else if (rowItem->getTableName() == samples::SamplePad::tableName)
    {
        if (!attachCellRow(rowItem, substituteOnly))
            return false;
    }
    else
        return false;

    const auto* track = getTrackInUse();
    const auto path = track != nullptr ? track->getFilePath() : juce::String();
    // Only an absolute path can be tested for its file. Any other path, an empty one included,
    // goes to loadMedia untested when more than the substitute changed.
    const bool absolute = juce::File::isAbsolutePath(path);
    const bool exists = absolute && juce::File(path).exists();
    if ((absolute && exists && !substituteOnly) || (!absolute && !substituteOnly))
    {
        loadMedia(path);
        return true;
    }
    if (path.isNotEmpty() && (exists || !absolute))
    {
        // Only the substitute changed: the media stays, its region and tempo follow the new track.
        if (sampleTrack != nullptr)
            mediaPath = sampleTrack->getFilePath();
        mediaBpm = track->getBpm();
        mediaBeats = track->getBeats();
        bool changed = false;
        // The comparison is exact and covers duration, region start and region length. When all
        // three stay equal the reader in use still fits, and nothing is ordered again.
        const auto update = [&changed](double& field, double v) {
            if (field != v)
            {
                field = v;
                changed = true;
            }
        };
        update(durationMs, track->getDuration() * 1000.0);
        update(regionStart, track->getPartialStart());
        update(regionLength, track->getPartialLength());
        if (!changed)
            return true;
        // While the loop is edited the whole media is read, so a new region needs only its two
        // ends published. Otherwise the reader may cover just the old region and has to be ordered
        // anew.
        if (editLoopMode)
        {
            publishControl(startPositionId, control::ControlValue::normal(getStartPosition()));
            publishControl(endPositionId, control::ControlValue::normal(getEndPosition()));
        }
        else
            startLoading(true);
        return true;
    }
    // The file of the track is gone: the cell stays in the pack and the user is told.
    if (auto* session = Session::getInstance())
        session->reportMissingMedia(path);
    unload(false);
    return false;
}

void Pad::duplicateFrom(int sourceColumn, int sourceRow)
{
    auto* session = Session::getInstance();
    auto* source = session != nullptr ? session->getGridPad(gridKind, sourceColumn, sourceRow) : nullptr;
    if (source != nullptr && source != this)
        copyCellFrom(*source);
}

// The source must be another pad, which duplicateFrom checks: the unload below would otherwise
// drop the very row that is to be copied.
void Pad::copyCellFrom(Pad& source)
{
    // The old row leaves the pack before the copy is inserted, as no two rows may hold one cell.
    // When the source has no row, the pad simply ends up empty.
    unload(true);
    focusPending.store(true);
    if (source.samplePad == nullptr)
    {
        relay.request();
        return;
    }
    juce::NamedValueSet overrides;
    // The copy belongs to this pad's grid (the source may lie in the other one).
    overrides.set("sampleGridId", juce::var((juce::int64) getLoadedGridId()));
    // The copied row would otherwise still name the source's cell. A main-grid pad takes its own
    // column as mixer channel, a drumming pad its default one.
    overrides.set("columnNo", getColumnInGrid());
    overrides.set("rowNo", row.load());
    overrides.set("mixerChannel", isDrummingPad() ? getDefaultMixerChannel() : column.load());
    const auto newId = source.samplePad->insertCopy(overrides);
    // The new row is loaded through its id, the same way as an id set from outside. An id of -1
    // means that no copy was made, and the pad stays empty.
    if (newId != -1)
        setMediaId(samples::SamplePad::tableName + ":" + juce::String(newId));
    relay.request();
}

// Nothing is read again here: a pad with media repeats its full state to the listeners, and an
// empty pad does nothing.
void Pad::reloadMedia()
{
    if (mediaPath.isNotEmpty() || audioSubstituteMediaPath.isNotEmpty())
        notifyAllListeners();
}

void Pad::notifyAllListeners()
{
    notifyListeners([this](Listener& l) { l.padMediaChanged(this); });
    // Read once, so that all listeners get the same value even if the play state changes during
    // the round.
    const bool now = playing.load();
    notifyListeners([this, now](Listener& l) { l.padPlayStateChanged(this, now); });
    notifyListeners([this](Listener& l) { l.padVideoSettingsChanged(this); });
    notifyListeners([this](Listener& l) { l.padGeneratorStateChanged(this); });
}

void Pad::setMediaLoading(bool on)
{
    // The field is set before the output and the listeners are told, so whoever reads it in
    // response finds the new value.
    mediaLoading = on;
    publishLogic(mediaLoadingId, on);
    notifyListeners([this](Listener& l) { l.padMediaChanged(this); });
}

void Pad::loadMedia(const juce::String& path)
{
    // A path that is already loaded is not read again; if its source is installed, only the
    // outputs are refreshed. forceReload lifts this for the main path, not for the substitute's.
    if ((audioSubstituteMediaPath.isNotEmpty() && path == audioSubstituteMediaPath)
        || (path == mediaPath && !forceReload))
    {
        if (hasMediaSource())
            refreshFromLibrary();
        return;
    }
    cancelPendingPlay();
    if (hasMediaSource())
        clearMedia();
    // A reader still being made belongs to the former media. Its job is cancelled and the loading
    // output drops; startLoading raises it again if the new reader is not there at once.
    if (mediaLoading)
    {
        if (auto* factory = AsyncReaderFactory::getInstanceWithoutCreating())
            factory->cancelReaderCreation(readerJob);
        readerJob = 0;
        setMediaLoading(false);
    }
    // -1 means that the length is not known yet. startLoading trims only with a positive duration,
    // so without a track the whole media is read and readerCreated fills in the length.
    durationMs = -1.0;
    visualMedia = sequenceMedia = false;
    if (const auto* track = getTrackInUse())
    {
        mediaBpm = track->getBpm();
        mediaBeats = track->getBeats();
        regionStart = track->getPartialStart();
        regionLength = track->getPartialLength();
        auto* session = Session::getInstance();
        // A tempo that rounds to -1 stands for none: 8 beats in a pack of 120 BPM last 8 * 60000 /
        // 120 = 4000 ms. Without a session or a pack tempo the track's own duration, kept in
        // seconds, is used.
        const double packBpm = session != nullptr ? session->getPackBpm() : 0.0;
        // A media without a tempo lasts its beats at the pack's tempo.
        if (packBpm > 0.0 && std::lround(mediaBpm) == -1 && mediaBeats > 0)
            durationMs = mediaBeats * 60000.0 / packBpm;
        else
            durationMs = track->getDuration() * 1000.0;
        if (sampleTrack != nullptr)
        {
            const int type = sampleTrack->getMediaTypeId();
            using T = samples::SampleTrack;
            visualMedia =
                type == T::videoMedia || type == T::pictureMedia || type == T::liveMedia || type == T::generatorMedia;
            // A live or generator media plays from a silent source, unless a substitute track
            // supplies the sound.
            silentSource = audioSubstituteTrack == nullptr && (type == T::liveMedia || type == T::generatorMedia);
            sequenceMedia = type == T::sequenceMedia;
        }
    }
    else
    {
        // Without a library track the media has no tempo, no beats and no stored region.
        mediaBpm = 0.0;
        mediaBeats = 0;
        // The negative start is enough to mark the region as absent: startLoading then does not
        // trim, whatever regionLength still holds.
        regionStart = -1.0;
        silentSource = false;
    }
    // With a substitute, the path passed in is that of the track in use, so it goes to the
    // substitute's field and the main path comes from the main track.
    if (sampleTrack != nullptr && audioSubstituteTrack != nullptr)
    {
        mediaPath = sampleTrack->getFilePath();
        audioSubstituteMediaPath = path;
    }
    else
        mediaPath = path;
    // Comes after all the fields above, because the request is built from them.
    startLoading(true);
    publishPadStates(false);
}

void Pad::startLoading(bool restart)
{
    // Held to the end, since readerCreated takes the same lock: a reader that arrives on another
    // thread waits until its job is recorded below. The direct call to readerCreated from here is
    // possible because the lock is re-entrant.
    const juce::ScopedLock sl(readerLock);
    ReaderRequest request;
    request.path = getPlaybackMediaPath();
    request.silent = silentSource;
    // While the region is edited the whole media is read.
    request.trimmed = regionStart >= 0.0 && regionLength > 0.0 && durationMs > 0.0
                      && (regionStart != 0.0 || regionLength != 1.0) && !editLoopMode;
    // The cell's own stretch setting decides. Without a cell, grid kind 0 follows the tempo and
    // other kinds do not.
    request.tempoFollow = samplePad != nullptr ? samplePad->getTimeStretch() == 1 : gridKind == 0;
    request.restart = restart;
    if (request.trimmed || request.silent)
    {
        // The region is kept as fractions of the duration: start 0.25 and length 0.5 of 8000 ms
        // ask for 4000 ms from 2000 ms on. A silent source gets both values even for a whole
        // region, so that its length is stated.
        request.startMs = durationMs * regionStart;
        request.lengthMs = durationMs * regionLength;
    }
    // Kept for readerCreated, which may run much later and must build the source with the values
    // that the reader was ordered with.
    readerRequest = request;
    // While the media is read, its player's stretcher is made on a thread of its own: the
    // reader's arrival on the message thread finds it made (a pack's pads arrive together).
    if (auto* processor = getAudioProcessor(); processor != nullptr && request.tempoFollow && !request.silent)
        processor->orderStretcherAhead();

    auto* factory = AsyncReaderFactory::getInstance();
    int status = 0;
    bool mayBeSilent = false, isSubRange = false;
    juce::uint64 job = 0;
    auto* reader = factory->createReader(request.path, status, visualMedia, mayBeSilent, isSubRange, request.startMs,
                                         request.lengthMs, !request.silent, this, job);
    if (reader != nullptr || job == 0)
    {
        // From the registry at once, or refused: the load is over.
        readerCreated(reader, status);
        return;
    }
    // A job other than 0 means that the answer comes later through readerCreated; loadMedia uses
    // the number to cancel it.
    readerJob = job;
    if (!mediaLoading)
        setMediaLoading(true);
}

// Ends each order, whether the reader was there at once, came later or could not be made. The job
// and the loading state are cleared first, so the early returns below leave no pad marked as
// loading.
void Pad::readerCreated(juce::AudioFormatReader* reader, int status)
{
    const juce::ScopedLock sl(readerLock);
    readerJob = 0;
    if (mediaLoading)
        setMediaLoading(false);
    auto* processor = getAudioProcessor();
    if (reader == nullptr || processor == nullptr)
    {
        // A reader that finds no processor to play it goes back to the factory that made it.
        if (reader != nullptr)
            AsyncReaderFactory::getInstance()->releaseReader(reader);
        return;
    }
    auto source = AsyncReaderFactory::getInstance()->createMediaSource(
        readerRequest.path, reader, status, readerRequest.silent, readerRequest.trimmed, readerRequest.startMs,
        readerRequest.lengthMs, -1);
    if (source == nullptr)
        return;
    // Picks up the play that clearMedia noted before it unloaded the former media. The flag is
    // cleared at once, so a later load does not start by itself.
    if (restartAfterReload)
    {
        restartAfterReload = false;
        processor->setStartWhenLoaded();
        processor->start(true);
    }
    // Both limits are included. A media without a track has tempo 0 and fails the test, so the
    // processor gets 0 as its tempo and does not stretch.
    const bool followsTempo = mediaBpm >= padMediaMinBpm && mediaBpm <= padMediaMaxBpm;
    // Ownership leaves the unique pointer here. The plain pointer is kept for the comparison
    // further down, which does not look into the media.
    auto* media = source.release();
    // A media without a tempo plays at its own speed: it goes past the time stretcher.
    processor->setSource(media, readerRequest.tempoFollow && followsTempo && processor->isTimeStretching(), mediaBeats,
                         followsTempo ? mediaBpm : 0.0);
    if (auto* session = Session::getInstance())
        processor->setTempo(session->getBeatClock().getBpm(0));
    // For a trimmed request this is the length of the region, so durationMs must keep that of the
    // whole media. With half of 8000 ms read it stays 8000; if 4000 were stored, the next request
    // would take its fractions of the region instead.
    const double lengthMs = processor->getSourceLength();
    if (!readerRequest.trimmed)
        durationMs = lengthMs;
    setStringOutput(mediaDurationId, formatPlayTime((int) std::lround(lengthMs / 1000.0)));
    // With the sound card closed the processor installs the media when it opens; the outputs follow
    // then.
    if (processor->getMediaSource() == media)
    {
        // The flag is set before the relay is asked to run, so that run finds it.
        readerInstalled.store(true);
        relay.request();
    }
}

// Empties the paths and the play state but leaves the records to unload. The result is the
// processor's answer, and true when there is no processor.
bool Pad::clearMedia()
{
    mediaPath.clear();
    audioSubstituteMediaPath.clear();
    playPositionSeconds = -1;
    playing.store(false);
    startRequested.store(false);
    visualMedia = sequenceMedia = false;
    publishPlayState();
    setStringOutput(playPositionId, {});
    auto* processor = getAudioProcessor();
    // The processor is asked whether it plays, because the pad's own flag is already down, and it
    // is asked before its media is unloaded. readerCreated uses the answer to start the next
    // media.
    if (samplePad != nullptr || forceReload)
    {
        forceReload = false;
        restartAfterReload = processor != nullptr && processor->isPlaying();
    }
    stopTimer(regionTimer);
    return processor == nullptr || processor->unloadMedia();
}

bool Pad::unload(bool removeFromPack)
{
    cancelPendingPlay();
    const bool released = clearMedia();
    // Only when the processor has let go of the media are the records dropped; otherwise they stay
    // and the caller gets false. The pad stops listening first, so that the removal of its own row
    // does not come back to it, and the row is removed while samplePad still points to it.
    if (released)
    {
        listenToRecords(false);
        // The cell leaves the pack; its tracks stay in the library.
        if (removeFromPack && samplePad != nullptr)
            samplePad->remove(false, false);
        deleteRecords();
        refreshFromLibrary();
    }
    useGlobalQuantize = true;
    notifyListeners([this](Listener& l) { l.padMediaChanged(this); });
    return released;
}

// Needs a sampleTrack, which is not tested here; refreshFromLibrary takes this way only when there
// is one.
void Pad::publishMediaInfo()
{
    setStringOutput(mediaNameId, sampleTrack->getName());
    setStringOutput(mediaIdId, sampleTrack->getIdentifier());
    publishControl(mediaBeatsCountId, control::ControlValue::integer(getMediaBeatsCount()));
    publishControl(mediaBpmId, control::ControlValue::real(getMediaBpmOutput()));
    publishLogic(doubleBpmEnabledId, getDoubleBpmEnabled());
    publishLogic(halveBpmEnabledId, getHalveBpmEnabled());
    publishControl(mediaTypeIdId, control::ControlValue::integer(getMediaTypeId()));
}

void Pad::refreshFromRecords()
{
    publishMediaInfo();
    // A track without a cell has no stored gain, pan, pitch or envelope of its own, so these
    // settings stay as they are.
    if (samplePad == nullptr)
        return;
    const auto* inUse = getTrackInUse();
    setStringOutput(mediaKeyId, inUse != nullptr ? inUse->getKeyName() : juce::String());
    publishControl(mediaInstrumentIdId, control::ControlValue::integer(getMediaInstrumentId()));
    setStringOutput(mediaInstrumentId, inUse != nullptr ? inUse->getInstrumentName() : juce::String());
    publishControl(mediaSampleTypeIdId, control::ControlValue::integer(getMediaSampleTypeId()));
    if (isDrummingPad())
        setMixerChannel(samplePad->getMixerChannel());
    // The row keeps the linear amplitude; the control's normal is half of it (0.5 is 0 dB).
    setGain(samplePad->getGain() / 2.0);
    setReversed(samplePad->getReverse() != 0);
    setPanning(samplePad->getPan());
    setRepeatFrequency(PadAudioProcessor::normalToRepeatFrequencyIndex(samplePad->getRepeat()));
    setTranspose((int) std::lround(samplePad->getPitch()));
    publishControl(colorIdId, control::ControlValue::integer(getColumnColorId()));
    setTempoFollow(samplePad->getTempoFollow() != 0);
    if (TarvelionSettingsProvider::getProductFeatures().speedFactor)
    {
        setSpeedFactor(samplePad->getSpeedFactor());
        publishControl(speedFactorId, control::ControlValue::normal(getSpeedFactorNormal()));
    }
    setMuteAudio(samplePad->getMuteAudio() != 0);
    const bool artwork = sampleTrack->getArtworkId().isNotEmpty();
    setStringOutput(artworkPathId, artwork ? sampleTrack->getArtworkFile(false).getFullPathName() : juce::String());
    setStringOutput(artworkThumbPathId, artwork ? sampleTrack->getArtworkFile(true).getFullPathName() : juce::String());
    // Each envelope value: the cell's override, else the track's; a missing one is left alone.
    const double values[6] = { getStoredStart(false), getStoredEnd(false),     getStoredAttack(false),
                               getStoredDecay(false), getStoredSustain(false), getStoredRelease(false) };
    // A negative value means that neither the cell nor the track holds one. 0.0 is a real setting
    // and is applied.
    if (values[0] >= 0.0)
        applyEnvelopeStart(false, values[0]);
    if (values[1] >= 0.0)
        applyEnvelopeEnd(false, values[1]);
    if (values[2] >= 0.0)
        applyEnvelopeAttack(false, values[2]);
    if (values[3] >= 0.0)
        applyEnvelopeDecay(false, values[3]);
    if (values[4] >= 0.0)
        applyEnvelopeSustain(false, values[4]);
    if (values[5] >= 0.0)
        applyEnvelopeRelease(false, values[5]);
}

// Serves both an empty pad and a media loaded by its path. Most settings go to their neutral
// values in either case; the name, the id and the play mode depend on the path.
void Pad::refreshWithoutTrack()
{
    // The path /music/loop.wav shows as loop. A web address shows what follows its last slash,
    // with the extension, and other text is shown as it is.
    juce::String name;
    if (mediaPath.isNotEmpty())
        name = juce::URL::isProbablyAWebsiteURL(mediaPath) ? mediaPath.fromLastOccurrenceOf("/", false, false)
               : juce::File::isAbsolutePath(mediaPath)     ? juce::File(mediaPath).getFileNameWithoutExtension()
                                                           : mediaPath;
    setStringOutput(mediaNameId, name);
    setStringOutput(mediaIdId, mediaPath.isNotEmpty() ? "filesystem:" + mediaPath : juce::String());
    publishControl(mediaBeatsCountId, control::ControlValue::integer(0));
    publishControl(mediaBpmId, control::ControlValue::real(0.0));
    publishLogic(doubleBpmEnabledId, getDoubleBpmEnabled());
    publishLogic(halveBpmEnabledId, getHalveBpmEnabled());
    setStringOutput(mediaKeyId, {});
    publishControl(mediaInstrumentIdId, control::ControlValue::integer(-1));
    setStringOutput(mediaInstrumentId, {});
    publishControl(mediaSampleTypeIdId, control::ControlValue::integer(0));
    setStringOutput(playPositionId, {});
    publishControl(mixerChannelId, control::ControlValue::integer(getMixerChannel()));

    // 0.5 equals a stored amplitude of 1.0, since refreshFromRecords passes on half of the row's
    // gain.
    setGain(0.5);
    setReversed(false);
    setPanning(0.5);
    setRepeatFrequency(0);
    setTranspose(0);
    // A media loaded by its path has no cell to keep its play mode: the pad keeps the one it has, set
    // on it maybe while the media loaded (the refresh once the media is installed may come later).
    if (mediaPath.isEmpty())
        setPlayModeId(noPlayMode);
    setTempoFollow(true);
    if (TarvelionSettingsProvider::getProductFeatures().speedFactor)
    {
        setSpeedFactor(1.0);
        publishControl(speedFactorId, control::ControlValue::normal(getSpeedFactorNormal()));
    }
    setLinkGroup(0);
    setLinkLauncher(false);
    setChokeGroup(0);
    // Drumming pads play through processors made without a stretcher: they keep it off.
    if (!isDrummingPad())
        setTimeStretch(true);
    publishColorOutputs();
    setStringOutput(artworkPathId, {});
    setStringOutput(artworkThumbPathId, {});
    publishControl(mediaTypeIdId, control::ControlValue::integer(0));
}

// Publishes the pad's state anew after its content changed. The first branch sets what depends on
// the records or their absence, and the rest holds for both, so it must follow the branch.
void Pad::refreshFromLibrary()
{
    if (sampleTrack != nullptr)
        refreshFromRecords();
    else
        refreshWithoutTrack();

    publishControl(mediaPathId, control::ControlValue::string(mediaPath));
    publishControl(audioSubstituteMediaPathId, control::ControlValue::string(audioSubstituteMediaPath));
    const auto* inUse = getTrackInUse();
    setStringOutput(audioSubstituteMediaNameId,
                    audioSubstituteTrack != nullptr && inUse != nullptr ? inUse->getName() : juce::String());
    publishLogic(playId, playing.load());
    publishLogic(stateId, stateFlag);
    // The link and choke groups are stored in the cell alone. refreshWithoutTrack has reset them
    // for a pad without a track; a track without a cell keeps the pad's present ones.
    if (samplePad != nullptr)
    {
        setLinkGroup(samplePad->getLinkGroup());
        setLinkLauncher(samplePad->getLinkLauncher() != 0);
        setChokeGroup(samplePad->getChokeGroup());
    }
    publishPadStates(false);
    // Without a cell (a media loaded by its path) the quantise and the play mode are the pad's own.
    const bool ownSettings = samplePad == nullptr && mediaPath.isNotEmpty();
    // There are three cases: the cell's value, the pad's present value set once more, or -1.0 for
    // an empty pad. The play mode below is chosen in the same way, with noPlayMode for the empty
    // pad.
    setQuantizeValue(samplePad != nullptr ? samplePad->getQuantize() : ownSettings ? getQuantizeValue() : -1.0);
    refreshRecordingOutputs();
    const int mode = samplePad != nullptr ? samplePad->getPlayModeId()
                     : ownSettings        ? playMode.load()
                                          : (int) noPlayMode;
    // An unchanged mode is only published; a changed one goes through the setter.
    if (mode == playMode.load())
        publishControl(playModeId, control::ControlValue::integer(mode));
    else
        setPlayModeId(mode);
    publishLogic(hasAudioSubstituteId, audioSubstituteTrack != nullptr);
    publishLogic(isMediaEditableId, getIsMediaEditable());
    if (TarvelionSettingsProvider::getProductFeatures().sorrelcast)
        publishVideoOutputs();
    updateProgress();
}

// ---------------------------------------------------------------------------------------------------------------------
// Exchanging the content of two pads

namespace
{
// Atomics can be neither copied nor moved, so std::swap does not take them. Each load and store is
// atomic but the exchange as a whole is not: between the two stores another thread can read the
// same value from both pads.
template <typename T>
void padMediaSwapAtomic(std::atomic<T>& a, std::atomic<T>& b)
{
    const T first = a.load();
    a.store(b.load());
    b.store(first);
}
} // namespace

// Exchanges what belongs to the content and leaves what belongs to the place, such as row, column
// and grid kind. A new field that describes the content has to be added here, or it would stay
// behind in the old cell.
void Pad::swapContentWith(Pad& other)
{
    // The processors have already changed pads (the graph's exchange): everything else that
    // belongs to the content follows them here.
    padMediaSwapAtomic(playMode, other.playMode);
    padMediaSwapAtomic(playing, other.playing);
    padMediaSwapAtomic(playStateDirty, other.playStateDirty);
    padMediaSwapAtomic(startRequested, other.startRequested);
    padMediaSwapAtomic(pendingPlay, other.pendingPlay);
    padMediaSwapAtomic(armed, other.armed);
    padMediaSwapAtomic(velocity, other.velocity);
    padMediaSwapAtomic(seekPending, other.seekPending);
    padMediaSwapAtomic(seekPosition, other.seekPosition);
    padMediaSwapAtomic(focusPending, other.focusPending);
    padMediaSwapAtomic(readerInstalled, other.readerInstalled);
    padMediaSwapAtomic(reportPending, other.reportPending);
    padMediaSwapAtomic(reportedState, other.reportedState);
    padMediaSwapAtomic(linkGroup, other.linkGroup);
    padMediaSwapAtomic(chokeGroup, other.chokeGroup);
    padMediaSwapAtomic(linkLauncher, other.linkLauncher);
    padMediaSwapAtomic(quantizePending, other.quantizePending);
    std::swap(stateFlag, other.stateFlag);
    std::swap(lastPressed, other.lastPressed);
    std::swap(useGlobalQuantize, other.useGlobalQuantize);
    std::swap(quantizeEnabled, other.quantizeEnabled);
    std::swap(quantizeIndex, other.quantizeIndex);
    std::swap(volume, other.volume);
    std::swap(padState, other.padState);
    std::swap(mediaPath, other.mediaPath);
    std::swap(audioSubstituteMediaPath, other.audioSubstituteMediaPath);
    std::swap(mediaLoading, other.mediaLoading);
    std::swap(forceReload, other.forceReload);
    std::swap(restartAfterReload, other.restartAfterReload);
    std::swap(visualMedia, other.visualMedia);
    std::swap(sequenceMedia, other.sequenceMedia);
    std::swap(silentSource, other.silentSource);
    std::swap(mediaBpm, other.mediaBpm);
    std::swap(mediaBeats, other.mediaBeats);
    std::swap(wholeMediaBpm, other.wholeMediaBpm);
    std::swap(lastLoopLengthMs, other.lastLoopLengthMs);
    std::swap(durationMs, other.durationMs);
    std::swap(regionStart, other.regionStart);
    std::swap(regionLength, other.regionLength);
    std::swap(mediaProgress, other.mediaProgress);
    std::swap(beatProgress, other.beatProgress);
    std::swap(playPositionSeconds, other.playPositionSeconds);
    std::swap(sampleTrack, other.sampleTrack);
    std::swap(audioSubstituteTrack, other.audioSubstituteTrack);
    // The rows change pads but still name their old cells; swapWith rewrites their column and row
    // afterwards.
    std::swap(samplePad, other.samplePad);
    std::swap(attachBusy, other.attachBusy);
    std::swap(muteAudio, other.muteAudio);
    std::swap(tempoFollow, other.tempoFollow);
    std::swap(editLoopMode, other.editLoopMode);
    std::swap(gainWasZero, other.gainWasZero);
    std::swap(gainTenthDb, other.gainTenthDb);
    std::swap(drumMixerChannel, other.drumMixerChannel);
    std::swap(speedFactor, other.speedFactor);
    std::swap(envelope, other.envelope);
    std::swap(regionChanged, other.regionChanged);
    padMediaSwapAtomic(recordActive, other.recordActive);
    padMediaSwapAtomic(recordDrumPadsActive, other.recordDrumPadsActive);
    std::swap(undoPossible, other.undoPossible);
    std::swap(clearPossible, other.clearPossible);
    padMediaSwapAtomic(pendingRecord, other.pendingRecord);
    std::swap(recordBeatCountDown, other.recordBeatCountDown);
    std::swap(recordProgress, other.recordProgress);
}

// Nothing of either pad's content is changed before the session accepts the move, so a refusal can
// simply return. After that the order matters: stop listening, exchange the processors, then the
// listeners and the content, rewrite the rows, listen again, refresh and report.
void Pad::swapWith(Pad& other)
{
    auto* session = Session::getInstance();
    // A reader job reports to the pad that asked for it: a pad still loading does not move.
    if (&other == this || session == nullptr || mediaLoading || other.mediaLoading || !isGridCell()
        || !other.isGridCell())
        return;
    const int n = grid_layout::padColumns();
    // The move counts the drumming columns after those of the main grid: with 8 pad columns,
    // drumming column 2 is passed as 10.
    const int offset = isDrummingPad() ? n : 0;
    // The graph exchanges the two processors in its columns (or the drumming grid's routing) and
    // hands each pad the other's; the rest of the content follows on this thread.
    if (!session->queueCellMove(getColumnInGrid() + offset, row.load(), other.getColumnInGrid() + offset,
                                other.row.load()))
        return;

    // Both pads stop listening while they still hold their old processors and records. The
    // exchange and the row writes below therefore run without either pad listening to them.
    other.listenTo(nullptr);
    other.listenToRecords(false);
    listenTo(nullptr);
    listenToRecords(false);
    session->applyQueuedCellMoves();

    // Listeners follow the content; each keeps its order, without nulls or duplicates.
    const auto clean = [](const std::vector<Listener*>& from) {
        std::vector<Listener*> result;
        for (auto* l : from)
            if (l != nullptr && std::find(result.begin(), result.end(), l) == result.end())
                result.push_back(l);
        return result;
    };
    // The lists cross over here: mine is built from the other pad's listeners. Both copies are
    // made before either list is replaced.
    auto mine = clean(other.listeners), theirs = clean(listeners);
    std::vector<Listener*>().swap(listeners);
    std::vector<Listener*>().swap(other.listeners);
    listeners = std::move(mine);
    other.listeners = std::move(theirs);

    swapContentWith(other);
    // The sequencer travels with the processor; its reports follow it to the pad that now holds it.
    std::swap(sequencer, other.sequencer);
    for (auto* pad : { this, &other })
        if (auto* processor = pad->getAudioProcessor(); processor != nullptr && processor->getSequencer() != nullptr)
            processor->getSequencer()->setOwner(pad);
    const int thisChannel = session->getPadColumn(this), otherChannel = session->getPadColumn(&other);

    // No two rows may hold one cell even between the writes (the table keeps cells unique): both
    // rows go off the grid first, then to their new cells.
    for (auto* pad : { this, &other })
        if (pad->samplePad != nullptr)
        {
            // Each pad already holds the other's row. With 8 columns, the row bound for column 2,
            // row 3 waits at column 10, row 11, which lies outside the grid; a direct exchange
            // would for a moment put two rows on one cell.
            pad->samplePad->setColumnNo(pad->getColumnInGrid() + n, pad->autoSave);
            pad->samplePad->setRowNo(pad->row.load() + n, pad->autoSave);
            pad->samplePad->writeToDatabase();
        }
    // A second loop, because both rows must be off the grid before the first one is written to its
    // new cell.
    for (auto* pad : { this, &other })
        if (pad->samplePad != nullptr)
        {
            pad->samplePad->setColumnNo(pad->getColumnInGrid(), pad->autoSave);
            pad->samplePad->setRowNo(pad->row.load(), pad->autoSave);
            pad->samplePad->writeToDatabase();
        }

    // getAudioProcessor now gives the processor that came with the exchange, so each pad listens
    // to the one that it will play through.
    other.listenTo(other.getAudioProcessor());
    other.listenToRecords(true);
    listenTo(getAudioProcessor());
    listenToRecords(true);

    // Follows the row writes, since the outputs are read from the rows and these must name their
    // new cells by then.
    refreshFromLibrary();
    other.refreshFromLibrary();
    focusPending.store(true);
    if (!isDrummingPad())
    {
        // A main-grid pad plays through its own column: each row takes its new cell's.
        juce::ignoreUnused(thisChannel, otherChannel);
        setDrumMixerChannel(column.load());
        other.setDrumMixerChannel(other.column.load());
    }
    relay.request();
    // A pad that took over playing content applies its exclusivity in the new place, with the
    // quantise that came along. A stopped pad has nothing to apply.
    for (auto* pad : { this, &other })
        if (pad->playing.load())
            pad->applyExclusivity(pad->getEffectiveQuantize());
    // The listeners are told last, when both pads are complete, so a callback that looks at the
    // other pad finds its new content too.
    notifyAllListeners();
    other.notifyAllListeners();
}
} // namespace tarvelion_engine
