#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

namespace control
{
class Controllable;
}

namespace tarvelion_engine
{
class Collection;

/** What the library asks of the engine that sits above it: the session's pack loading, pad
    placement, tempo, video preview, MIDI reading, its library controllable and device mapper, and
    the engine's reader factory. The engine implements it and the program registers it at start-up
    (null before and after); the library asks for it each time and does without when it is null. */
class LibraryEngine
{
public:
    virtual ~LibraryEngine() = default;

    /** The registered engine, or null. Any thread. */
    static LibraryEngine* get() noexcept;
    /** Registers the engine (null to take it away). Message thread, at start-up and shut-down. */
    static void set(LibraryEngine* engine) noexcept;

    /** Switches the session to the pack; nothing when no such pack exists. Message thread. */
    virtual void loadSamplePack(juce::int64 packId) = 0;
    /** Loads the files onto the pads of the grid from (column, row) on. Message thread. */
    virtual void placeFilesOnPads(const juce::StringArray& files, int grid, int column, int row) = 0;
    /** The next load of the pack already loaded re-reads it from the library. */
    virtual void requestPackReload() = 0;
    /** The tempo of the loaded pack; 0 when no pack is loaded. */
    virtual double getPackBpm() = 0;
    /** A preview frame of a media file at seconds (-1 for the default frame); empty when none. */
    virtual juce::Image getVideoPreview(const juce::File& file, double seconds) = 0;
    /** The end time in milliseconds, measured at 120 beats per minute, of the MIDI file's
        sequence; -1 when the file cannot be read. */
    virtual double readMidiFileEndTime(const juce::File& file) = 0;
    /** The session's library controllable, or null. */
    virtual Collection* getCollection() = 0;
    /** Lists the controllable with the session's device mapper under (family, device). */
    virtual void addControllable(control::Controllable& controllable, juce::uint8 family, juce::uint8 device) = 0;

    /** A reader for the file on the caller's thread, or null; give it back with releaseReader. */
    virtual juce::AudioFormatReader* openReader(const juce::File& file, bool allowVideoMedia) = 0;
    /** Hands a reader from openReader back to the engine. */
    virtual void releaseReader(juce::AudioFormatReader* reader) = 0;
};
} // namespace tarvelion_engine
