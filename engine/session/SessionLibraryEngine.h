#pragma once

#include "samples/import/LibraryEngine.h"

#include <atomic>
#include <vector>

namespace tarvelion_engine
{
/** The engine's side of the library's interface: the session calls (pack loading, pad placement,
    reload requests, controllable listing) are recorded with whether they came on the message
    thread and go on to the live session when there is one (the pack tempo is its pack's, 0
    without a session), the video preview is empty (the session has no video object), MIDI files are read with the
   framework's reader, and reading goes to the real reader factory. The library controllable is the live session's (else
   the one set here), and a listed controllable goes to the live session's router. Made and registered by the program at
   start-up. */
class SessionLibraryEngine final : public LibraryEngine
{
public:
    struct Call
    {
        juce::String name; // "loadSamplePack", "placeFilesOnPads", "requestPackReload", "addControllable"
        juce::int64 packId = -1;
        juce::StringArray files;
        int grid = -1;
        int column = -1;
        int row = -1;
        int family = -1;
        int device = -1;
        bool onMessageThread = false;
    };

    SessionLibraryEngine() = default;

    /** The library controllable that getCollection answers without a session (not owned; null to
        forget it). */
    void setCollection(Collection* collection) noexcept;
    /** The calls recorded so far, in order. Any thread. */
    std::vector<Call> getCalls() const;

    void loadSamplePack(juce::int64 packId) override;
    void placeFilesOnPads(const juce::StringArray& files, int grid, int column, int row) override;
    void requestPackReload() override;
    double getPackBpm() override;
    juce::Image getVideoPreview(const juce::File&, double) override { return {}; }
    double readMidiFileEndTime(const juce::File& file) override;
    Collection* getCollection() override;
    void addControllable(control::Controllable& controllable, juce::uint8 family, juce::uint8 device) override;
    juce::AudioFormatReader* openReader(const juce::File& file, bool allowVideoMedia) override;
    void releaseReader(juce::AudioFormatReader* reader) override;

private:
    void record(Call call);

    mutable juce::CriticalSection lock;
    std::vector<Call> calls;
    std::atomic<Collection*> collection { nullptr };

    JUCE_DECLARE_NON_COPYABLE(SessionLibraryEngine)
};
} // namespace tarvelion_engine
