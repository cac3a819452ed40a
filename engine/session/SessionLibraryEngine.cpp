/*
 * Passes the library's requests to the live session and its reader requests to the reader factory.
 * Requests that act on the session are first written to a locked call list, so they are listed
 * even when no session exists to take them. The session is looked up anew on each call and may be
 * null; getters then give a fallback value.
 */
#include "engine/session/SessionLibraryEngine.h"

#include "engine/media/AsyncReaderFactory.h"
#include "engine/session/Session.h"
#include "samples/ImportContext.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvelion_engine
{
void SessionLibraryEngine::setCollection(Collection* newCollection) noexcept { collection.store(newCollection); }

std::vector<SessionLibraryEngine::Call> SessionLibraryEngine::getCalls() const
{
    const juce::ScopedLock hold(lock);
    return calls;
}

void SessionLibraryEngine::record(Call call)
{
    // Asked before anything else, on the caller's own thread, since the list may be read later
    // from another one.
    call.onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    const juce::ScopedLock hold(lock);
    calls.push_back(std::move(call));
}

void SessionLibraryEngine::loadSamplePack(juce::int64 packId)
{
    Call call;
    call.name = "loadSamplePack";
    call.packId = packId;
    record(std::move(call));
    if (auto* session = Session::getInstance())
        session->loadSamplePack(packId);
}

void SessionLibraryEngine::placeFilesOnPads(const juce::StringArray& files, int grid, int column, int row)
{
    Call call;
    call.name = "placeFilesOnPads";
    call.files = files;
    call.grid = grid;
    call.column = column;
    call.row = row;
    record(std::move(call));
    if (auto* session = Session::getInstance())
    {
        ImportContext context;
        session->importFilesToGrid(files, grid, column, row, context);
    }
}

void SessionLibraryEngine::requestPackReload()
{
    Call call;
    call.name = "requestPackReload";
    record(std::move(call));
    if (auto* session = Session::getInstance())
        session->setPackResetPending();
}

double SessionLibraryEngine::getPackBpm()
{
    auto* session = Session::getInstance();
    return session != nullptr ? session->getPackBpm() : 0.0;
}

// Gives the file's length in milliseconds as if it played at 120 beats per minute; its own tempo
// events are not used. The longest track counts: at 960 ticks per quarter note, an end at tick
// 7680 is 8 quarter notes, so 4000. An unreadable file gives -1.
double SessionLibraryEngine::readMidiFileEndTime(const juce::File& file)
{
    juce::FileInputStream in(file);
    juce::MidiFile midi;
    if (!in.openedOk() || !midi.readFrom(in))
        return -1.0;
    const short format = midi.getTimeFormat();
    if (format <= 0)
        return -1.0; // SMPTE time is not a beat grid
    double endTicks = 0.0;
    for (int i = 0; i < midi.getNumTracks(); ++i)
        endTicks = juce::jmax(endTicks, midi.getTrack(i)->getEndTime());
    // 120 beats per minute: 500 ms a quarter note.
    return endTicks / format * 500.0;
}

// The live session's collection wins; the stored one answers when there is no session or the
// session has none yet.
Collection* SessionLibraryEngine::getCollection()
{
    if (auto* session = Session::getInstance(); session != nullptr && session->getCollection() != nullptr)
        return session->getCollection();
    return collection.load();
}

void SessionLibraryEngine::addControllable(control::Controllable& controllable, juce::uint8 family, juce::uint8 device)
{
    Call call;
    call.name = "addControllable";
    call.family = family;
    call.device = device;
    record(std::move(call));
    // The session lists the library with its router while it builds its parts.
    if (auto* session = Session::getInstance())
        session->getRouter().addControllable(&controllable, family, device);
}

// The caller must give the reader back through releaseReader, which returns it to the same
// factory, and must not delete it.
juce::AudioFormatReader* SessionLibraryEngine::openReader(const juce::File& file, bool allowVideoMedia)
{
    return AsyncReaderFactory::getInstance()->createReaderForFile(file.getFullPathName(), allowVideoMedia);
}

void SessionLibraryEngine::releaseReader(juce::AudioFormatReader* reader)
{
    if (reader != nullptr)
        AsyncReaderFactory::getInstance()->releaseReader(reader);
}
} // namespace tarvelion_engine
