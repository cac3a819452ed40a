#pragma once

#include "samples/CollectionGenericElement.h"

#include <juce_graphics/juce_graphics.h>

namespace samples
{
/** A media file (or live source) of the library: a row of "sampleTracks" with its musical
    metadata, played range, envelope and, in the video edition, picture settings. Files that came
    with the default packs are stored relative to the executable's folder behind
    "%DEFAULTSAMPLEPACKSPATH%/" and stay so; getFilePath resolves them. */
class SampleTrack : public CollectionGenericElement
{
public:
    enum MediaType
    {
        invalidMedia = 0,
        audioMedia = 1,
        videoMedia = 2,
        liveMedia = 3,
        pictureMedia = 4,
        generatorMedia = 5,
        sequenceMedia = 6
    };

    static const juce::String tableName;
    static const juce::String defaultPacksPrefix;

    /** The edition's statement (the video columns only in the video edition). */
    static juce::String getCreateTableStatement();
    static juce::StringArray getUpgradeStatementsBefore(int storedVersion);
    /** The rebuild of a table stored under version 9 or less, ending with the pad table's rebuild
        with its keys; storedColumns are the old table's columns after the statements before (an
        old isSilent column is copied when present). */
    static juce::StringArray getUpgradeStatementsAfter(int storedVersion, const juce::StringArray& storedColumns = {});

    static juce::String resolveFilePath(const juce::String& stored);
    static juce::String encodeFilePath(const juce::File& file);
    /** The folder holding the program's executable (the stored executable path in the plug-in). */
    static juce::File getPathBaseFolder();
    static juce::String getMediaTypeName(int mediaTypeId);

    explicit SampleTrack(const Database::DatabaseItem::Ptr& item);
    ~SampleTrack() override;

    void readFromItem() override;
    bool writeToDatabase() override;
    void removeFromDatabase() override;
    juce::NamedValueSet toValues() const;

    /** Deletes the row and the artwork and, with deleteFiles, the media and reset files when they
        lie inside the library's "Samples" folder. */
    void remove(bool deleteFiles);
    juce::File getArtworkFile(bool thumbnail) const;
    juce::Image getArtworkImage(bool thumbnail) const;
    void setArtworkFromImage(const juce::File& imageFile, bool save);
    static juce::String createArtwork(const juce::File& imageFile);
    void deleteArtworkFiles();

    /** Live tracks: the stored text; others: the resolved path. */
    juce::String getFilePath() const;
    juce::String getStoredFilePath() const { return filePath; }
    juce::String getMediaTypeName() const { return getMediaTypeName(mediaTypeId); }
    /** The names of keyId, instrumentId and videoCategoryId, through the library collection. */
    juce::String getKeyName() const;
    juce::String getInstrumentName() const;
    juce::String getVideoCategoryName() const;
    /** The track object of a pack document. */
    juce::NamedValueSet toJson() const;
    juce::Time getDateAdded() const { return dateAdded; }

    juce::String getName() const { return name; }
    void setName(const juce::String& v, bool save) { assignField(name, v, save); }
    void setFilePath(const juce::String& v, bool save) { assignField(filePath, v, save); }
    int getMediaTypeId() const { return mediaTypeId; }
    void setMediaTypeId(int v, bool save) { assignField(mediaTypeId, v, save); }
    double getDuration() const { return duration; }
    void setDuration(double v, bool save) { assignField(duration, v, save); }
    double getBpm() const { return bpm; }
    void setBpm(double v, bool save) { assignField(bpm, v, save); }
    std::int64_t getTypeId() const { return typeId; }
    void setTypeId(std::int64_t v, bool save) { assignField(typeId, v, save); }
    int getBeats() const { return beats; }
    void setBeats(int v, bool save) { assignField(beats, v, save); }
    std::int64_t getStyleId() const { return styleId; }
    void setStyleId(std::int64_t v, bool save) { assignField(styleId, v, save); }
    std::int64_t getInstrumentId() const { return instrumentId; }
    void setInstrumentId(std::int64_t v, bool save) { assignField(instrumentId, v, save); }
    std::int64_t getKeyId() const { return keyId; }
    void setKeyId(std::int64_t v, bool save) { assignField(keyId, v, save); }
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
    std::int64_t getSampleGenreId() const { return sampleGenreId; }
    void setSampleGenreId(std::int64_t v, bool save) { assignField(sampleGenreId, v, save); }
    std::int64_t getSampleSourceId() const { return sampleSourceId; }
    void setSampleSourceId(std::int64_t v, bool save) { assignField(sampleSourceId, v, save); }
    juce::String getResetFile() const { return resetFile; }
    void setResetFile(const juce::String& v, bool save) { assignField(resetFile, v, save); }
    juce::String getArtworkId() const { return artworkId; }
    void setArtworkId(const juce::String& v, bool save) { assignField(artworkId, v, save); }
    bool isSilent() const { return silent; }
    void setSilent(bool v, bool save) { assignField(silent, v, save); }
    bool isUser() const { return user; }
    void setUser(bool v, bool save) { assignField(user, v, save); }
    double getPartialStart() const { return partialStart; }
    void setPartialStart(double v, bool save) { assignField(partialStart, v, save); }
    double getPartialLength() const { return partialLength; }
    void setPartialLength(double v, bool save) { assignField(partialLength, v, save); }
    int getVideoWidth() const { return videoWidth; }
    void setVideoWidth(int v, bool save) { assignField(videoWidth, v, save); }
    int getVideoHeight() const { return videoHeight; }
    void setVideoHeight(int v, bool save) { assignField(videoHeight, v, save); }
    float getVideoContrast() const { return videoContrast; }
    bool setVideoContrast(float v, bool save) { return assignField(videoContrast, v, save); }
    float getVideoBrightness() const { return videoBrightness; }
    bool setVideoBrightness(float v, bool save) { return assignField(videoBrightness, v, save); }
    float getVideoSaturation() const { return videoSaturation; }
    bool setVideoSaturation(float v, bool save) { return assignField(videoSaturation, v, save); }
    float getVideoHue() const { return videoHue; }
    bool setVideoHue(float v, bool save) { return assignField(videoHue, v, save); }
    bool isVideoKeyEnabled() const { return videoKeyEnabled; }
    bool setVideoKeyEnabled(bool v, bool save) { return assignField(videoKeyEnabled, v, save); }
    int getVideoKeyColor() const { return videoKeyColor; }
    bool setVideoKeyColor(int v, bool save) { return assignField(videoKeyColor, v, save); }
    float getVideoKeyParam1() const { return videoKeyParam1; }
    bool setVideoKeyParam1(float v, bool save) { return assignField(videoKeyParam1, v, save); }
    float getVideoKeyParam2() const { return videoKeyParam2; }
    bool setVideoKeyParam2(float v, bool save) { return assignField(videoKeyParam2, v, save); }
    std::int64_t getVideoCategoryId() const { return videoCategoryId; }
    void setVideoCategoryId(std::int64_t v, bool save) { assignField(videoCategoryId, v, save); }
    float getVideoScale() const { return videoScale; }
    bool setVideoScale(float v, bool save) { return assignField(videoScale, v, save); }
    float getVideoXPosition() const { return videoXPosition; }
    bool setVideoXPosition(float v, bool save) { return assignField(videoXPosition, v, save); }
    float getVideoYPosition() const { return videoYPosition; }
    bool setVideoYPosition(float v, bool save) { return assignField(videoYPosition, v, save); }

private:
    /** The video columns, floats widened (rows and pack documents name them alike). */
    void addVideoValues(juce::NamedValueSet& values) const;

    juce::String name, filePath, resetFile, artworkId;
    juce::Time dateAdded;
    double duration = 0.0, bpm = 0.0;
    std::int64_t typeId = 1, styleId = 0, instrumentId = 0, keyId = 0, sampleGenreId = 0, sampleSourceId = 3;
    int beats = 0, mediaTypeId = audioMedia;
    double start = 0.0, end = 1.0, attack = 0.0, decay = 0.5, sustain = 1.0, release = 0.0;
    bool silent = false, user = false;
    double partialStart = 0.0, partialLength = 1.0;
    int videoWidth = 0, videoHeight = 0, videoKeyColor = 0;
    float videoContrast = 0.5f, videoBrightness = 0.5f, videoSaturation = 0.5f, videoHue = 0.5f;
    bool videoKeyEnabled = false;
    float videoKeyParam1 = 0.1f, videoKeyParam2 = 0.31f;
    std::int64_t videoCategoryId = 0;
    float videoScale = 0.5f, videoXPosition = 0.5f, videoYPosition = 0.5f;
};
} // namespace samples
