#pragma once

#include "samples/SampleSession.h"

#include <juce_graphics/juce_graphics.h>

namespace samples
{
/** A sample pack: a row of "samplePacks" with its description, tempo, artwork, product id and
    reset files, and the live list of its sessions, rebuilt on every change of "sampleSessions". */
class SamplePack : public CollectionGenericElement, public sqlite_wrapper::Database::TableListener
{
public:
    static const juce::String tableName;
    static juce::String getCreateTableStatement();
    static juce::StringArray getUpgradeStatementsBefore(int storedVersion);

    /** The name without the trailing " <i>x<j>" suffixes (i and j from 1 to 10). */
    static juce::String removeGridSizeSuffix(const juce::String& name);
    static juce::String createArtwork(const juce::File& imageFile);

    explicit SamplePack(const Database::DatabaseItem::Ptr& item);
    ~SamplePack() override;

    void readFromItem() override;
    bool writeToDatabase() override;
    /** remove (true, true). */
    void removeFromDatabase() override;
    /** A copy of the row (a new name among the overrides: names are unique) with a new artwork
        copy and copies of its sessions; the new id, or -1. */
    std::int64_t duplicate(const juce::NamedValueSet& overrides) override;
    void tableChanged(int operation, const juce::String& databaseName, const juce::String& tableName,
                      std::int64_t rowId) override;

    juce::NamedValueSet getValues() const;
    juce::NamedValueSet toJson() const;
    /** Its artwork, its sessions (passing the flags on), its row, and the reset files that lie
        inside the library's Samples folder with the folders they leave empty. */
    void remove(bool removeUnusedTracks, bool deleteFiles);

    /** Rebuilds the session records; with chooseDefault the largest session (rows x columns, the
        first of equals) becomes the default and the pack is saved. */
    void loadSessions(bool chooseDefault);
    int getNumSessions() const { return sessions.size(); }
    SampleSession* getSession(int index) const { return sessions[index]; }
    bool hasDefaultSession() const;
    /** The default session's id; the first session becomes the default when none is; -1 without sessions. */
    std::int64_t getDefaultSessionId();
    void setDefaultSession(SampleSession* session);
    bool hasSessionWithGridSize(double columns, double rows) const;
    SampleSession* getSessionWithGridSize(double columns, double rows) const;
    std::int64_t getSessionIdWithGridSize(double columns, double rows) const;
    bool removeSessionWithGridSize(double columns, double rows, bool removeUnusedTracks, bool deleteFiles);

    /** The reset-file text split at line feeds outside double quotes (the quotes stay). */
    juce::StringArray getResetFiles() const;
    /** Never empty: the artworks' "_thumb.png" stands for a missing artwork. */
    juce::File getArtworkFile(bool thumbnail) const;
    void setArtworkFromImage(const juce::File& imageFile, bool save);
    void deleteArtworkFiles();

    juce::String getName() const { return name; }
    void setName(const juce::String& v, bool save) { assignField(name, v, save); }
    juce::String getNameWithoutGridSize() const { return removeGridSizeSuffix(name); }
    juce::Time getDateAdded() const { return dateAdded; }
    void setDateAdded(juce::Time v, bool save) { assignField(dateAdded, v, save); }
    juce::String getShortDescription() const { return shortDescription; }
    void setShortDescription(const juce::String& v, bool save) { assignField(shortDescription, v, save); }
    juce::String getLongDescription() const { return longDescription; }
    void setLongDescription(const juce::String& v, bool save) { assignField(longDescription, v, save); }
    std::int64_t getAuthorId() const { return authorId; }
    void setAuthorId(std::int64_t v, bool save) { assignField(authorId, v, save); }
    juce::String getCopyright() const { return copyright; }
    void setCopyright(const juce::String& v, bool save) { assignField(copyright, v, save); }
    juce::String getAboutUrl() const { return aboutUrl; }
    void setAboutUrl(const juce::String& v, bool save) { assignField(aboutUrl, v, save); }
    juce::String getAuthorUrl() const { return authorUrl; }
    void setAuthorUrl(const juce::String& v, bool save) { assignField(authorUrl, v, save); }
    juce::String getVideoPreviewUrl() const { return videoPreviewUrl; }
    void setVideoPreviewUrl(const juce::String& v, bool save) { assignField(videoPreviewUrl, v, save); }
    juce::String getAudioPreviewUrl() const { return audioPreviewUrl; }
    void setAudioPreviewUrl(const juce::String& v, bool save) { assignField(audioPreviewUrl, v, save); }
    double getVersion() const { return version; }
    void setVersion(double v, bool save) { assignField(version, v, save); }
    std::int64_t getKeyId() const { return keyId; }
    void setKeyId(std::int64_t v, bool save) { assignField(keyId, v, save); }
    double getBpm() const { return bpm; }
    void setBpm(double v, bool save) { assignField(bpm, v, save); }
    double getQuantize() const { return quantize; }
    void setQuantize(double v, bool save) { assignField(quantize, v, save); }
    bool isUser() const { return user; }
    void setUser(bool v, bool save) { assignField(user, v, save); }
    juce::String getArtworkId() const { return artworkId; }
    void setArtworkId(const juce::String& v, bool save) { assignField(artworkId, v, save); }
    juce::String getProductId() const { return productId; }
    void setProductId(const juce::String& v, bool save) { assignField(productId, v, save); }
    void setResetFile(const juce::String& v, bool save) { assignField(resetFile, v, save); }
    double getDrumQuantize() const { return drumQuantize; }
    void setDrumQuantize(double v, bool save) { assignField(drumQuantize, v, save); }

    /** The grid size and effect settings of a pack row from before sessions (version 9 and
        older); read when present, never written. */
    double getRowCount() const { return rowCount; }
    double getColumnCount() const { return columnCount; }
    std::int64_t getEffectId() const { return effectId; }
    double getEffectXParam() const { return effectXParam; }
    double getEffectYParam() const { return effectYParam; }
    bool getEffectLockParam() const { return effectLockParam; }

private:
    juce::OwnedArray<SampleSession> sessions;
    bool reloadSuspended = false;
    juce::String name;
    juce::Time dateAdded;
    juce::String shortDescription, longDescription;
    std::int64_t authorId = -1;
    juce::String copyright, aboutUrl, authorUrl, videoPreviewUrl, audioPreviewUrl;
    double version = 0.0;
    std::int64_t keyId = -1;
    double bpm = 120.0, quantize = 4.0;
    bool user = false;
    juce::String artworkId, productId, resetFile;
    double rowCount = 0.0, columnCount = 0.0;
    std::int64_t effectId = -1;
    double effectXParam = 0.0, effectYParam = 0.0;
    bool effectLockParam = false;
    double drumQuantize = 0.0;
};

/** A grid of pads inside a session; its rows are only inserted, copied and deleted. */
class SampleGrid : public CollectionGenericElement
{
public:
    static const juce::String tableName;
    static juce::String getCreateTableStatement();
    static juce::StringArray getUpgradeStatementsBefore(int storedVersion);

    explicit SampleGrid(const Database::DatabaseItem::Ptr& item);

    void readFromItem() override;
    /** remove (true, true). */
    void removeFromDatabase() override;
    /** A copy of the row with the overrides and copies of its pads (SamplePad::insertCopy); the new id, or -1. */
    std::int64_t duplicate(const juce::NamedValueSet& overrides) override;
    /** Each pad's removal with the flags, then the row. */
    void remove(bool removeUnusedTracks, bool deleteFiles);

    std::int64_t getSampleSessionId() const { return sampleSessionId; }
    int getGridType() const { return gridType; }
    juce::NamedValueSet getValues() const;
    juce::NamedValueSet toJson() const;

private:
    std::int64_t sampleSessionId = 0;
    int gridType = 0;
};

/** The stored mixer state of one column of a session. filter and EQ are kept from 0 to 1 (0.5
    neutral); pack documents carry them from -1 to 1. */
class SamplePackColumn : public CollectionGenericElement
{
public:
    static const juce::String tableName;
    static juce::String getCreateTableStatement();
    static juce::StringArray getUpgradeStatementsBefore(int storedVersion);
    static juce::StringArray getUpgradeStatementsAfter(int storedVersion);

    /** The 16 column colours (ARGB) by colour id; black outside 0 to 15. */
    static juce::Colour getColour(int colorId);
    /** The colour id a column index shows while its colorId is negative. */
    static int getDefaultColorId(int columnIndex);

    explicit SamplePackColumn(const Database::DatabaseItem::Ptr& item);
    ~SamplePackColumn() override;

    void readFromItem() override;
    bool writeToDatabase() override;
    std::int64_t duplicate(const juce::NamedValueSet& overrides) override;

    /** Every field by column name; one save scheduled when asked. */
    void setValues(const juce::NamedValueSet& values, bool save);
    juce::NamedValueSet getValues() const;
    juce::NamedValueSet toJson() const;
    /** Its colorId's colour, or the default colour of its column index while colorId is negative. */
    juce::Colour getDisplayColour() const;

    std::int64_t getSampleSessionId() const { return sampleSessionId; }
    void setSampleSessionId(std::int64_t v, bool save) { assignField(sampleSessionId, v, save); }
    int getColumnNo() const { return columnNo; }
    void setColumnNo(int v, bool save) { assignField(columnNo, v, save); }
    double getLevel() const { return level; }
    void setLevel(double v, bool save) { assignField(level, v, save); }
    double getEffectXParam() const { return effectXParam; }
    void setEffectXParam(double v, bool save) { assignField(effectXParam, v, save); }
    double getEffectYParam() const { return effectYParam; }
    void setEffectYParam(double v, bool save) { assignField(effectYParam, v, save); }
    int getEffectId() const { return effectId; }
    void setEffectId(int v, bool save) { assignField(effectId, v, save); }
    bool getEffectLockParam() const { return effectLockParam; }
    void setEffectLockParam(bool v, bool save) { assignField(effectLockParam, v, save); }
    double getFilter() const { return filter; }
    void setFilter(double v, bool save) { assignField(filter, v, save); }
    double getEqBass() const { return eqBass; }
    void setEqBass(double v, bool save) { assignField(eqBass, v, save); }
    double getEqMid() const { return eqMid; }
    void setEqMid(double v, bool save) { assignField(eqMid, v, save); }
    double getEqTreb() const { return eqTreb; }
    void setEqTreb(double v, bool save) { assignField(eqTreb, v, save); }
    bool isMute() const { return mute; }
    void setMute(bool v, bool save) { assignField(mute, v, save); }
    bool isSolo() const { return solo; }
    void setSolo(bool v, bool save) { assignField(solo, v, save); }
    int getColorId() const { return colorId; }
    void setColorId(int v, bool save) { assignField(colorId, v, save); }

private:
    std::int64_t sampleSessionId = 0;
    int columnNo = 0;
    double level = 1.0, effectXParam = 0.5, effectYParam = 0.5;
    int effectId = 0;
    bool effectLockParam = false;
    double filter = 0.5, eqBass = 0.5, eqMid = 0.5, eqTreb = 0.5;
    bool mute = false, solo = false;
    int colorId = -1;
};
} // namespace samples
