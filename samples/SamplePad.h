#pragma once

#include "samples/CollectionGenericElement.h"

namespace samples
{
/** One occupied cell of a grid: a row of "samplePads" with the track it plays and every per-pad
    setting. Pads are copied with insertCopy; duplicate (the base's) makes none. */
class SamplePad : public CollectionGenericElement
{
public:
    static const juce::String tableName;
    /** New libraries use the form with foreign keys (track and grid cascade, play mode). */
    static juce::String getCreateTableStatement(bool withForeignKeys);
    static juce::StringArray getUpgradeStatementsBefore(int storedVersion);
    static juce::StringArray getUpgradeStatementsAfter(int storedVersion);
    /** Rename, create, copy every column but generatorState, drop the old table. */
    static juce::StringArray getRebuildStatements(bool withForeignKeys);

    explicit SamplePad(const Database::DatabaseItem::Ptr& item);
    ~SamplePad() override;

    void readFromItem() override;
    bool writeToDatabase() override;
    /** remove (true, true). */
    void removeFromDatabase() override;

    /** Every field from the named values (a missing one reads as 0 or empty); with scheduleSave
        a delayed save follows. */
    void setValues(const juce::NamedValueSet& values, bool scheduleSave);
    /** The 28 columns after id. */
    juce::NamedValueSet toValues() const;
    /** Deletes the row and, with removeUnusedTracks, the main and substitute tracks no pad uses
        any more (their files too with deleteFiles, inside the library's Samples folder only). */
    void remove(bool removeUnusedTracks, bool deleteFiles);
    /** A new row with this pad's values and the overrides over them; its id, or -1 (no row, a
        taken cell, a missing track, grid or play mode). */
    virtual std::int64_t insertCopy(const juce::NamedValueSet& overrides);
    /** The pad object of a pack document. */
    juce::NamedValueSet toJson() const;

    /** The generator state parsed as JSON; void when empty or not JSON. */
    juce::var getGeneratorState() const;
    juce::String getGeneratorStateText() const { return generatorState; }
    bool setGeneratorState(const juce::String& v, bool save) { return assignField(generatorState, v, save); }

    std::int64_t getSampleTrackId() const { return sampleTrackId; }
    void setSampleTrackId(std::int64_t v, bool save) { assignField(sampleTrackId, v, save); }
    std::int64_t getAudioSubstituteSampleTrackId() const { return audioSubstituteSampleTrackId; }
    void setAudioSubstituteSampleTrackId(std::int64_t v, bool save)
    {
        assignField(audioSubstituteSampleTrackId, v, save);
    }
    std::int64_t getSampleGridId() const { return sampleGridId; }
    void setSampleGridId(std::int64_t v, bool save) { assignField(sampleGridId, v, save); }
    int getColumnNo() const { return columnNo; }
    void setColumnNo(int v, bool save) { assignField(columnNo, v, save); }
    int getRowNo() const { return rowNo; }
    void setRowNo(int v, bool save) { assignField(rowNo, v, save); }
    int getMixerChannel() const { return mixerChannel; }
    void setMixerChannel(int v, bool save) { assignField(mixerChannel, v, save); }
    double getGain() const { return gain; }
    void setGain(double v, bool save) { assignField(gain, v, save); }
    int getPlayModeId() const { return playModeId; }
    void setPlayModeId(int v, bool save) { assignField(playModeId, v, save); }
    double getQuantize() const { return quantize; }
    void setQuantize(double v, bool save) { assignField(quantize, v, save); }
    double getReplaySequenceQuantize() const { return replaySequenceQuantize; }
    void setReplaySequenceQuantize(double v, bool save) { assignField(replaySequenceQuantize, v, save); }
    float getRepeat() const { return repeat; }
    void setRepeat(float v, bool save) { assignField(repeat, v, save); }
    int getReverse() const { return reverse; }
    void setReverse(int v, bool save) { assignField(reverse, v, save); }
    double getPan() const { return pan; }
    void setPan(double v, bool save) { assignField(pan, v, save); }
    double getPitch() const { return pitch; }
    void setPitch(double v, bool save) { assignField(pitch, v, save); }
    int getTimeStretch() const { return timeStretch; }
    void setTimeStretch(int v, bool save) { assignField(timeStretch, v, save); }
    int getTempoFollow() const { return tempoFollow; }
    void setTempoFollow(int v, bool save) { assignField(tempoFollow, v, save); }
    int getMuteAudio() const { return muteAudio; }
    void setMuteAudio(int v, bool save) { assignField(muteAudio, v, save); }
    double getSpeedFactor() const { return speedFactor; }
    void setSpeedFactor(double v, bool save) { assignField(speedFactor, v, save); }
    double getStart() const { return start; }
    bool setStart(double v, bool save) { return assignField(start, v, save); }
    double getEnd() const { return end; }
    bool setEnd(double v, bool save) { return assignField(end, v, save); }
    double getAttack() const { return attack; }
    bool setAttack(double v, bool save) { return assignField(attack, v, save); }
    double getDecay() const { return decay; }
    bool setDecay(double v, bool save) { return assignField(decay, v, save); }
    double getSustain() const { return sustain; }
    bool setSustain(double v, bool save) { return assignField(sustain, v, save); }
    double getRelease() const { return release; }
    bool setRelease(double v, bool save) { return assignField(release, v, save); }
    int getLinkGroup() const { return linkGroup; }
    void setLinkGroup(int v, bool save) { assignField(linkGroup, v, save); }
    int getLinkLauncher() const { return linkLauncher; }
    void setLinkLauncher(int v, bool save) { assignField(linkLauncher, v, save); }
    int getChokeGroup() const { return chokeGroup; }
    void setChokeGroup(int v, bool save) { assignField(chokeGroup, v, save); }
    /** The colour old libraries (version 9 and older) kept per pad; 0 after a load from a current row. */
    int getColorId() const { return colorId; }

private:
    std::int64_t sampleTrackId = -1, sampleGridId = -1, audioSubstituteSampleTrackId = -1;
    int columnNo = -1, rowNo = -1, mixerChannel = -1;
    double gain = 1.0;
    int playModeId = 1;
    double quantize = -1.0;
    float repeat = 0.0f;
    int reverse = 0;
    double pan = 0.5, pitch = 0.0;
    int timeStretch = 1, tempoFollow = 1, muteAudio = 0;
    double speedFactor = 1.0, replaySequenceQuantize = -1.0;
    juce::String generatorState;
    double start = -1.0, end = -1.0, attack = -1.0, decay = -1.0, sustain = -1.0, release = -1.0;
    int linkGroup = 0, linkLauncher = 0, chokeGroup = 0;
    int colorId = -1;
};
} // namespace samples
