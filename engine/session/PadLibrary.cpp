/*
 * Ties a pad to its database records: the cell row, the track and an optional audio track that
 * replaces the sound of visual media. Rows are adopted by attachTrack or attachCellRow, which
 * create or copy a cell row when needed and keep the pad registered as listener on the records it
 * holds. Envelope values are layered, with the cell's override before the track's value and -1
 * meaning "not set". Changes to the records come back through elementChanged, while deletions are
 * only marked and carried out on the next relay delivery.
 */
#include "engine/audio/BeatLengthIndex.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "samples/Collection.h"
#include "samples/import/ImportJobs.h"
#include "settings/TarvelionSettingsProvider.h"

#include <cmath>

namespace tarvelion_engine
{
namespace
{
// Media longer than 64 beats at 85 BPM play once by default.
constexpr double libraryLongMediaSeconds = 45.1764705882353;
} // namespace

samples::SampleTrack* Pad::getTrackInUse() const
{
    // The pad keeps ownership, so the pointer is good only until a record is replaced. Callers
    // must test it for null on an empty pad.
    return audioSubstituteTrack != nullptr ? audioSubstituteTrack.get() : sampleTrack.get();
}

std::int64_t Pad::getLoadedGridId() const
{
    auto* session = Session::getInstance();
    // Without a session the id is -1, which isRowOfLoadedGrid refuses, so no row can pass as the
    // pad's own.
    if (session == nullptr)
        return -1;
    return isDrummingPad() ? session->getDrumGridId() : session->getGridId();
}

void Pad::listenToRecords(bool on)
{
    // The casts give the three records one common type, which the list needs. Empty slots stay
    // null and are skipped below.
    for (auto* record : { static_cast<samples::CollectionGenericElement*>(sampleTrack.get()),
                          static_cast<samples::CollectionGenericElement*>(audioSubstituteTrack.get()),
                          static_cast<samples::CollectionGenericElement*>(samplePad.get()) })
        if (record != nullptr)
        {
            if (on)
                record->addListener(this);
            else
                record->removeListener(this);
        }
}

void Pad::deleteRecords()
{
    // The pad must leave the listener lists while the records still exist; after the resets they
    // can no longer be reached.
    listenToRecords(false);
    sampleTrack.reset();
    audioSubstituteTrack.reset();
    samplePad.reset();
}

void Pad::setSamplePad(const samples::Database::DatabaseItem::Ptr& row)
{
    // The old row is let go even when the new one is null, so a null row leaves the pad without a
    // cell record.
    if (samplePad != nullptr)
        samplePad->removeListener(this);
    samplePad.reset();
    if (row == nullptr)
        return;
    samplePad = std::make_unique<samples::SamplePad>(row);
    samplePad->addListener(this);
}

// ---------------------------------------------------------------------------------------------------------------------
// Adopting rows

bool Pad::attachTrack(const samples::Database::DatabaseItem::Ptr& trackRow, bool& asSubstitute, bool clearSubstitute)
{
    auto track = std::make_unique<samples::SampleTrack>(trackRow);
    // An audio track dropped on a visual pad replaces only its sound. On any other pad it becomes
    // the main track.
    asSubstitute = visualMedia && track->getMediaTypeId() == samples::SampleTrack::audioMedia;
    const auto id = track->getId();
    if (asSubstitute)
    {
        // A track with the same id keeps the object in hand, along with its listener.
        if (audioSubstituteTrack == nullptr || audioSubstituteTrack->getId() != id)
        {
            if (audioSubstituteTrack != nullptr)
                audioSubstituteTrack->removeListener(this);
            audioSubstituteTrack = std::move(track);
            audioSubstituteTrack->addListener(this);
            publishLogic(hasAudioSubstituteId, true);
        }
    }
    else if (sampleTrack == nullptr || sampleTrack->getId() != id)
    {
        // A new main track also drops the substitute, which was chosen for the former media. Both
        // listeners are removed before either record is destroyed.
        for (auto* old : { sampleTrack.get(), audioSubstituteTrack.get() })
            if (old != nullptr)
                old->removeListener(this);
        audioSubstituteTrack.reset();
        sampleTrack = std::move(track);
        sampleTrack->addListener(this);
    }

    auto* database = samples::Collection::getInstance().getDatabase();
    // The first track on an empty cell creates the cell's row. Pads outside a grid get none and
    // work with the track alone.
    if (samplePad == nullptr && isGridCell() && database != nullptr && sampleTrack != nullptr)
    {
        juce::NamedValueSet values;
        values.set("sampleTrackId", juce::var((juce::int64) sampleTrack->getId()));
        values.set("sampleGridId", juce::var((juce::int64) getLoadedGridId()));
        values.set("columnNo", getColumnInGrid());
        values.set("rowNo", row.load());
        values.set("mixerChannel", isDrummingPad() ? getDefaultMixerChannel() : column.load());
        // A track of 60 seconds gets mode 1, a short one mode 3 on a drum pad and mode 0
        // elsewhere.
        const bool longMedia = sampleTrack->getDuration() > libraryLongMediaSeconds;
        values.set("playModeId", longMedia ? 1 : isDrummingPad() ? 3 : 0);
        const auto* inUse = getTrackInUse();
        if (inUse == nullptr)
            values.set("repeat", 0.0);
        else if (inUse->getBpm() == 0.0)
            values.set("repeat", (double) ((float) beatLengthIndex(inUse->getBeats(), 0) / 10.0f));
        const auto newId = database->insertOrFail(samples::SamplePad::tableName, values);
        // A failed insert (a taken cell, no loaded grid) leaves the pad without a cell row.
        if (newId != -1)
            setSamplePad(database->getSamplePad(newId));
    }

    if (samplePad != nullptr && isGridCell())
    {
        // Stays 0 when a main track arrives without clearing the substitute, so the play mode
        // already stored in the cell is not touched.
        double seconds = 0.0;
        if (asSubstitute && audioSubstituteTrack != nullptr)
        {
            samplePad->setAudioSubstituteSampleTrackId(audioSubstituteTrack->getId(), autoSave);
            seconds = audioSubstituteTrack->getDuration();
        }
        else if (sampleTrack != nullptr)
        {
            if (clearSubstitute)
            {
                samplePad->setAudioSubstituteSampleTrackId(-1, autoSave);
                seconds = sampleTrack->getDuration();
            }
            samplePad->setSampleTrackId(sampleTrack->getId(), autoSave);
        }
        // The mode is written to an existing row too, so a long track loaded over a short one does
        // not keep a looping mode.
        if (seconds > libraryLongMediaSeconds)
            samplePad->setPlayModeId(1, true);
    }
    return true;
}

bool Pad::isRowOfLoadedGrid(const samples::SamplePad& cell) const
{
    const auto gridId = getLoadedGridId();
    // The grid, the column and the row must all match. The id test keeps two unset ids of -1 from
    // counting as equal.
    return gridId >= 0 && cell.getSampleGridId() == gridId && cell.getColumnNo() == getColumnInGrid()
           && cell.getRowNo() == row.load();
}

bool Pad::attachCellRow(const samples::Database::DatabaseItem::Ptr& cellRow, bool& substituteChanged)
{
    // Reports only a newly loaded substitute. A removed one leaves it false and shows in
    // hasAudioSubstitute instead.
    substituteChanged = false;
    auto* database = samples::Collection::getInstance().getDatabase();
    if (database == nullptr)
        return false;
    samples::SamplePad incoming(cellRow);
    const bool own = isRowOfLoadedGrid(incoming);
    if (!own && isGridCell())
    {
        // Another cell's row is copied into this cell, never moved: the source row stays as it is.
        if (samplePad != nullptr)
        {
            // The source's values are taken over and then the place is set back to this cell,
            // otherwise this row would claim the source's position in its grid.
            auto values = incoming.toValues();
            values.set("sampleGridId", juce::var((juce::int64) getLoadedGridId()));
            values.set("columnNo", getColumnInGrid());
            values.set("rowNo", row.load());
            auto* session = Session::getInstance();
            values.set("mixerChannel", session != nullptr ? session->getPadColumn(this) : column.load());
            samplePad->setValues(values, autoSave);
        }
        else
        {
            juce::NamedValueSet overrides;
            overrides.set("sampleGridId", juce::var((juce::int64) getLoadedGridId()));
            overrides.set("columnNo", getColumnInGrid());
            overrides.set("rowNo", row.load());
            overrides.set("mixerChannel", column.load());
            const auto newId = incoming.insertCopy(overrides);
            // A failed copy leaves the pad with the records it had, since nothing has been
            // replaced yet.
            if (newId == -1)
                return false;
            setSamplePad(database->getSamplePad(newId));
        }
    }
    else if (samplePad == nullptr || samplePad->getId() != incoming.getId())
        // The row object in hand already follows its row: only another row replaces it.
        setSamplePad(cellRow);
    if (samplePad == nullptr)
        return false;

    // From here on the cell row decides: the track and the substitute in hand are compared by id
    // and reloaded only where they differ.
    const auto trackId = samplePad->getSampleTrackId();
    if (sampleTrack == nullptr || sampleTrack->getId() != trackId)
    {
        if (sampleTrack != nullptr)
            sampleTrack->removeListener(this);
        // Cleared before the lookup, so a cell whose track no longer exists ends without a track
        // and not with the former one.
        sampleTrack.reset();
        if (auto item = database->getSampleTrack(trackId))
        {
            sampleTrack = std::make_unique<samples::SampleTrack>(item);
            sampleTrack->addListener(this);
        }
    }

    const auto substituteId = samplePad->getAudioSubstituteSampleTrackId();
    // Remembered before the changes below, because substituteChanged alone would miss a removal.
    const bool hadSubstitute = audioSubstituteTrack != nullptr;
    if (substituteId >= 0)
    {
        if (audioSubstituteTrack == nullptr || audioSubstituteTrack->getId() != substituteId)
            if (auto item = database->getSampleTrack(substituteId))
            {
                if (audioSubstituteTrack != nullptr)
                    audioSubstituteTrack->removeListener(this);
                audioSubstituteTrack = std::make_unique<samples::SampleTrack>(item);
                audioSubstituteTrack->addListener(this);
                substituteChanged = true;
            }
    }
    else if (audioSubstituteTrack != nullptr)
    {
        audioSubstituteTrack->removeListener(this);
        audioSubstituteTrack.reset();
    }
    if (substituteChanged || hadSubstitute != (audioSubstituteTrack != nullptr))
        publishLogic(hasAudioSubstituteId, audioSubstituteTrack != nullptr);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------------
// Envelope overrides

double Pad::getStoredValue(bool trackOnly, double (samples::SamplePad::*cellGet)() const,
                           double (samples::SampleTrack::*trackGet)() const) const
{
    // An override of -1.0 counts as absent: with a cell attack of -1.0 and a track attack of 0.2
    // the result is 0.2, with a cell attack of 0.5 it is 0.5.
    if (!trackOnly && samplePad != nullptr)
        if (const double v = (samplePad.get()->*cellGet)(); v != -1.0)
            return v;
    if (const auto* track = getTrackInUse())
        return (track->*trackGet)();
    // No override and no track: the answer is the same "not set" mark that the records use.
    return -1.0;
}

// Writes an envelope value either into the track or as an override of this cell, and returns
// whether anything changed. The member pointers let start, end, attack, decay, sustain and release
// share one set of rules.
bool Pad::storeEnvelopeValue(bool saveToTrack, double value, double (samples::SamplePad::*cellGet)() const,
                             bool (samples::SamplePad::*cellSet)(double, bool),
                             double (samples::SampleTrack::*trackGet)() const,
                             bool (samples::SampleTrack::*trackSet)(double, bool))
{
    if (saveToTrack)
    {
        bool changed = false;
        // The cell's override is removed first. Left in place it would win in getStoredValue and
        // hide the value now saved in the track.
        if (samplePad != nullptr)
            changed = (samplePad.get()->*cellSet)(-1.0, autoSave);
        // The setter stands to the left of ||, so it runs even when clearing the override already
        // counted as a change.
        if (auto* track = getTrackInUse())
            changed = (track->*trackSet)(value, autoSave) || changed;
        return changed;
    }
    if (samplePad == nullptr)
        return false;
    // Without an override the cell shows the track's value: an equal value writes nothing.
    const double stored = getStoredValue(false, cellGet, trackGet);
    // With a track value of 0.3 and no override, storing 0.3 creates none, so the cell goes on
    // following later changes of the track.
    if (samples::CollectionGenericElement::sameDouble(value, stored))
        return false;
    (samplePad.get()->*cellSet)(value, autoSave);
    return true;
}

double Pad::getStoredStart(bool trackOnly) const
{
    // With trackOnly the cell's override is skipped. The five getters below follow the same
    // pattern.
    return getStoredValue(trackOnly, &samples::SamplePad::getStart, &samples::SampleTrack::getStart);
}
double Pad::getStoredEnd(bool trackOnly) const
{
    return getStoredValue(trackOnly, &samples::SamplePad::getEnd, &samples::SampleTrack::getEnd);
}
double Pad::getStoredAttack(bool trackOnly) const
{
    return getStoredValue(trackOnly, &samples::SamplePad::getAttack, &samples::SampleTrack::getAttack);
}
double Pad::getStoredDecay(bool trackOnly) const
{
    return getStoredValue(trackOnly, &samples::SamplePad::getDecay, &samples::SampleTrack::getDecay);
}
double Pad::getStoredSustain(bool trackOnly) const
{
    return getStoredValue(trackOnly, &samples::SamplePad::getSustain, &samples::SampleTrack::getSustain);
}
double Pad::getStoredRelease(bool trackOnly) const
{
    return getStoredValue(trackOnly, &samples::SamplePad::getRelease, &samples::SampleTrack::getRelease);
}

bool Pad::storeStart(bool saveToTrack, double value)
{
    // The cell's and the track's accessors must name the same field: a mixed pair would compile,
    // since the signatures are equal, and compare one field while writing another.
    return storeEnvelopeValue(saveToTrack, value, &samples::SamplePad::getStart, &samples::SamplePad::setStart,
                              &samples::SampleTrack::getStart, &samples::SampleTrack::setStart);
}
bool Pad::storeEnd(bool saveToTrack, double value)
{
    return storeEnvelopeValue(saveToTrack, value, &samples::SamplePad::getEnd, &samples::SamplePad::setEnd,
                              &samples::SampleTrack::getEnd, &samples::SampleTrack::setEnd);
}
bool Pad::storeAttack(bool saveToTrack, double value)
{
    return storeEnvelopeValue(saveToTrack, value, &samples::SamplePad::getAttack, &samples::SamplePad::setAttack,
                              &samples::SampleTrack::getAttack, &samples::SampleTrack::setAttack);
}
bool Pad::storeDecay(bool saveToTrack, double value)
{
    return storeEnvelopeValue(saveToTrack, value, &samples::SamplePad::getDecay, &samples::SamplePad::setDecay,
                              &samples::SampleTrack::getDecay, &samples::SampleTrack::setDecay);
}
bool Pad::storeSustain(bool saveToTrack, double value)
{
    return storeEnvelopeValue(saveToTrack, value, &samples::SamplePad::getSustain, &samples::SamplePad::setSustain,
                              &samples::SampleTrack::getSustain, &samples::SampleTrack::setSustain);
}
bool Pad::storeRelease(bool saveToTrack, double value)
{
    return storeEnvelopeValue(saveToTrack, value, &samples::SamplePad::getRelease, &samples::SamplePad::setRelease,
                              &samples::SampleTrack::getRelease, &samples::SampleTrack::setRelease);
}

void Pad::resetAdsrFromTrack()
{
    // Back to the defaults first, so a field that the track leaves unset does not keep the value
    // of the media before.
    envelope.reset();
    const auto* track = getTrackInUse();
    const auto from = [track](double (samples::SampleTrack::*get)() const) {
        // Without a track each field gives -1, so the envelope ends with its defaults.
        return track != nullptr ? (float) (track->*get)() : -1.0f;
    };
    // A -1 is refused by the envelope and leaves its default.
    envelope.setStart(from(&samples::SampleTrack::getStart));
    envelope.setEnd(from(&samples::SampleTrack::getEnd));
    envelope.setAttack(from(&samples::SampleTrack::getAttack));
    envelope.setDecay(from(&samples::SampleTrack::getDecay));
    envelope.setSustain(from(&samples::SampleTrack::getSustain));
    envelope.setRelease(from(&samples::SampleTrack::getRelease));
    // Written back at the end, so the track then holds the complete envelope, defaults included.
    flattenAdsrIntoTrack();
}

void Pad::flattenAdsrIntoTrack()
{
    // A copy taken before the first write, so the later steps do not depend on what the earlier
    // ones do to the envelope.
    const auto a = envelope.getADSR();
    applyEnvelopeStart(true, a.start);
    applyEnvelopeEnd(true, a.end);
    applyEnvelopeAttack(true, a.attack);
    applyEnvelopeDecay(true, a.decay);
    applyEnvelopeSustain(true, a.sustain);
    applyEnvelopeRelease(true, a.release);
}

// ---------------------------------------------------------------------------------------------------------------------
// Track fields

void Pad::setMediaName(const juce::String& name)
{
    if (sampleTrack == nullptr)
        return;
    sampleTrack->setName(name, autoSave);
    // Shows the name as the record holds it after the write, not the argument.
    setStringOutput(mediaNameId, sampleTrack->getName());
}

void Pad::setMediaKey(const juce::String& name)
{
    auto* track = getTrackInUse();
    if (track == nullptr)
        return;
    // The record stores the key as an id, so the text is looked up first. The output then reads
    // the name back from the track.
    track->setKeyId(samples::Collection::getInstance().getSampleKeyId(name), autoSave);
    setStringOutput(mediaKeyId, track->getKeyName());
}

int Pad::getMediaInstrumentId() const
{
    const auto* track = getTrackInUse();
    // Without a track the answer is -1, unlike the sample type below, which answers 0.
    return track != nullptr ? (int) track->getInstrumentId() : -1;
}

void Pad::setMediaInstrumentId(int id)
{
    if (auto* track = getTrackInUse())
        track->setInstrumentId(id, autoSave);
    // Published even without a track, so a control that sent an id is set back to -1.
    publishControl(mediaInstrumentIdId, control::ControlValue::integer(getMediaInstrumentId()));
}

int Pad::getMediaSampleTypeId() const
{
    const auto* track = getTrackInUse();
    return track != nullptr ? (int) track->getTypeId() : 0;
}

void Pad::setMediaSampleTypeId(int id)
{
    if (auto* track = getTrackInUse())
        track->setTypeId(id, autoSave);
    publishControl(mediaSampleTypeIdId, control::ControlValue::integer(getMediaSampleTypeId()));
}

// Taken from the pad's own track: a visual pad stays visual while an audio substitute plays.
int Pad::getMediaTypeId() const { return sampleTrack != nullptr ? sampleTrack->getMediaTypeId() : 0; }

void Pad::setArtworkPath(const juce::String& path)
{
    // Tested before the File is built, because juce::File expects an absolute path and asserts on
    // a relative one in debug builds.
    if (sampleTrack == nullptr || !juce::File::isAbsolutePath(path))
        return;
    const juce::File image(path);
    if (!image.existsAsFile())
        return;
    sampleTrack->setArtworkFromImage(image, autoSave);
    // Saved at once, whatever autoSave says, before the new paths are published.
    sampleTrack->saveNow();
    setStringOutput(artworkPathId, sampleTrack->getArtworkFile(false).getFullPathName());
    setStringOutput(artworkThumbPathId, sampleTrack->getArtworkFile(true).getFullPathName());
}

void Pad::resetArtwork()
{
    if (sampleTrack != nullptr)
        analyseTrack(sampleTrack->getId());
}

void Pad::unloadAudioSubstitute()
{
    if (samplePad == nullptr || audioSubstituteTrack == nullptr)
        return;
    // Has to be set before the row is written, because the pad listens to that row and the write
    // may already attach it again.
    forceReload = true;
    samplePad->setAudioSubstituteSampleTrackId(-1, true);
    // Called directly, so the row is attached again without relying on a notification. Its
    // substitute id is now -1, which makes attachCellRow drop the substitute.
    elementChanged(samplePad.get());
}

// ---------------------------------------------------------------------------------------------------------------------
// Record notifications

void Pad::elementChanged(samples::CollectionGenericElement* element)
{
    // The null test comes first, since a null element would compare equal to an empty record slot.
    // A late notice from a replaced record is ignored.
    if (element == nullptr
        || (element != samplePad.get() && element != sampleTrack.get() && element != audioSubstituteTrack.get()))
        return;
    if (auto item = element->getItem())
        attachRecord(item, false);
}

void Pad::elementDeleted(samples::CollectionGenericElement* element)
{
    // The record is still inside its own notification: what deletes it runs on the next delivery.
    if (element != nullptr && element == sampleTrack.get())
        trackDeletedPending = true;
    else if (element != nullptr && element == audioSubstituteTrack.get() && samplePad != nullptr)
        substituteDeletedPending = true;
    else
        return;
    // The flags are worked off in handleAsyncUpdate, where the track leads to an unload and the
    // substitute is removed on its own.
    relay.request();
}
} // namespace tarvelion_engine
