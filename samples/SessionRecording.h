#pragma once

#include "samples/CollectionGenericElement.h"

#include <juce_graphics/juce_graphics.h>

namespace samples
{
/** A recording of a session listed in the library: a row of "sessionRecordings". */
class SessionRecording : public CollectionGenericElement
{
public:
    static const juce::String tableName;
    static juce::String getCreateTableStatement();

    explicit SessionRecording(const Database::DatabaseItem::Ptr& item);
    ~SessionRecording() override;

    void readFromItem() override;
    bool writeToDatabase() override;
    /** Deletes the artwork, the recording's file when it lies inside "Recordings" or the
        recorder's folder (a file elsewhere is the user's and stays), then the row. */
    void removeFromDatabase() override;

    /** Never empty: the recordings' "_thumb.png" stands for a missing artwork. */
    juce::File getArtworkFile(bool thumbnail) const;
    void setArtworkFromImage(const juce::File& imageFile);
    static juce::String saveArtworkImage(const juce::Image& image, const juce::String& name);
    static juce::String createArtwork(const juce::File& imageFile);
    void deleteArtworkFiles();

    juce::String getName() const { return name; }
    void setName(const juce::String& v, bool save) { assignField(name, v, save); }
    juce::String getDescription() const { return description; }
    void setDescription(const juce::String& v, bool save) { assignField(description, v, save); }
    juce::String getArtworkId() const { return artworkId; }
    void setArtworkId(const juce::String& v, bool save) { assignField(artworkId, v, save); }
    juce::Time getDateAdded() const { return dateAdded; }
    void setDateAdded(juce::Time v, bool save) { assignField(dateAdded, v, save); }
    double getBpm() const { return bpm; }
    void setBpm(double v, bool save) { assignField(bpm, v, save); }
    double getDuration() const { return duration; }
    void setDuration(double v, bool save) { assignField(duration, v, save); }
    std::int64_t getSize() const { return size; }
    void setSize(std::int64_t v, bool save) { assignField(size, v, save); }
    juce::String getFilePath() const { return filePath; }
    void setFilePath(const juce::String& v, bool save) { assignField(filePath, v, save); }

private:
    juce::String name, description, artworkId, filePath;
    juce::Time dateAdded;
    double bpm = 0.0, duration = 0.0;
    std::int64_t size = 0;
};
} // namespace samples
