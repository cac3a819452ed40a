#pragma once

#include "samples/CollectionGenericElement.h"

namespace samples
{
/** One grid layout of a pack: a row of "sampleSessions" with its size, the focused effect's
    settings and, in the video edition, the video effect's. It owns grids (with their pads) and
    mixer-column rows, which its removal and duplication take along. */
class SampleSession : public CollectionGenericElement
{
public:
    static const juce::String tableName;
    /** The edition's statement (the video effect's columns only in the video edition). */
    static juce::String getCreateTableStatement();
    static juce::StringArray getUpgradeStatementsBefore(int storedVersion);

    explicit SampleSession(const Database::DatabaseItem::Ptr& item);
    ~SampleSession() override;

    void readFromItem() override;
    bool writeToDatabase() override;
    /** remove (false, false). */
    void removeFromDatabase() override;
    /** A copy with the overrides, then copies of its grids (with their pads) and its columns;
        the new id, or -1. */
    std::int64_t duplicate(const juce::NamedValueSet& overrides) override;

    juce::NamedValueSet toValues() const;
    /** Its grids with their pads (passing the flags on), its row, and its reset file when that
        lies inside the library's Samples folder. */
    void remove(bool removeUnusedTracks, bool deleteFiles);
    /** The session object of a pack document. */
    juce::NamedValueSet toJson() const;

    std::int64_t getSamplePackId() const { return samplePackId; }
    void setSamplePackId(std::int64_t v, bool save) { assignField(samplePackId, v, save); }
    bool isDefault() const { return defaultSession; }
    void setDefault(bool v, bool save) { assignField(defaultSession, v, save); }
    double getRowCount() const { return rowCount; }
    void setRowCount(double v, bool save) { assignField(rowCount, v, save); }
    double getColumnCount() const { return columnCount; }
    void setColumnCount(double v, bool save) { assignField(columnCount, v, save); }
    /** -1 when the row holds no effect. */
    std::int64_t getEffectId() const { return effectId; }
    void setEffectId(std::int64_t v, bool save) { assignField(effectId, v, save); }
    double getEffectXParam() const { return effectXParam; }
    void setEffectXParam(double v, bool save) { assignField(effectXParam, v, save); }
    double getEffectYParam() const { return effectYParam; }
    void setEffectYParam(double v, bool save) { assignField(effectYParam, v, save); }
    bool getEffectLockParam() const { return effectLockParam; }
    void setEffectLockParam(bool v, bool save) { assignField(effectLockParam, v, save); }
    juce::String getResetFile() const { return resetFile; }
    void setResetFile(const juce::String& v, bool save) { assignField(resetFile, v, save); }
    juce::String getVideoEffectName() const { return videoEffectName; }
    void setVideoEffectName(const juce::String& v, bool save) { assignField(videoEffectName, v, save); }
    bool getVideoEffectLockParam() const { return videoEffectLockParam; }
    void setVideoEffectLockParam(bool v, bool save) { assignField(videoEffectLockParam, v, save); }
    double getVideoEffectXParam() const { return videoEffectXParam; }
    void setVideoEffectXParam(double v, bool save) { assignField(videoEffectXParam, v, save); }
    double getVideoEffectYParam() const { return videoEffectYParam; }
    void setVideoEffectYParam(double v, bool save) { assignField(videoEffectYParam, v, save); }

private:
    std::int64_t samplePackId = 0;
    bool defaultSession = false;
    double rowCount = 0.0, columnCount = 0.0;
    std::int64_t effectId = -1;
    double effectXParam = 0.5, effectYParam = 0.5;
    bool effectLockParam = false;
    juce::String resetFile, videoEffectName;
    bool videoEffectLockParam = false;
    double videoEffectXParam = 0.5, videoEffectYParam = 0.5;
};
} // namespace samples
