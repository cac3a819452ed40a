// Makes the library that engine/bench/jack-xruns plays: in the documents folder given (argv[1]), a
// pack of ten columns whose first row plays the WAV given (argv[2], copied once per column), each
// pad a loop of 4 beats at 120 BPM in a 125 BPM pack, so all ten go through the stretcher. The pack
// is named the library's last loaded one, so the program opens it at its start. An optional third
// argument gives the pack that many rows (1 to 16), every one of them filled the same way
// (engine/bench/start-time opens a pack of six).
#include "engine/program/ProcessWideObjects.h"
#include "engine/session/Session.h"
#include "samples/Collection.h"
#include "settings/TarvelionSettingsProvider.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int rows = argc == 4 ? std::atoi(argv[3]) : 1;
    if ((argc != 3 && argc != 4) || rows < 1 || rows > 16)
    {
        std::fprintf(stderr, "usage: %s <documents folder> <loop.wav> [rows, 1 to 16]\n", argv[0]);
        return 2;
    }
    const juce::File documents(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const juce::File loop(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
    int status = 0;
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        auto features = tarvelion_engine::TarvelionSettingsProvider::getProductFeatures();
        features.documentsFolder = documents;
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features);
        tarvelion_engine::startProcessWideObjects();
        {
            tarvelion_engine::Session session;
            const auto packId = session.createSamplePack(R"({"name":"Ten Stretched","columnCount":10,"rowCount":)"
                                                         + juce::String(rows) + R"(,"bpm":125})");
            auto& database = *samples::Collection::getInstance().getDatabase();
            database.executeAll(
                juce::StringArray { "UPDATE samplePacks SET bpm = 125 WHERE id = " + juce::String(packId) });
            for (int c = 0; c < 10 && packId > 0; ++c)
            {
                const auto copy = documents.getChildFile("Samples/loop-" + juce::String(c) + ".wav");
                copy.getParentDirectory().createDirectory();
                loop.copyFileTo(copy);
                juce::NamedValueSet track;
                track.set("name", "loop " + juce::String(c));
                track.set("filePath", copy.getFullPathName());
                track.set("bpm", 120.0);
                track.set("beats", 4);
                const auto trackId = database.insertOrFail("sampleTracks", track);
                for (int r = 0; r < rows; ++r)
                {
                    juce::NamedValueSet cell;
                    cell.set("sampleTrackId", (juce::int64) trackId);
                    cell.set("sampleGridId", session.getGridId());
                    cell.set("columnNo", c);
                    cell.set("rowNo", r);
                    cell.set("playModeId", 0);
                    if (database.insertOrFail("samplePads", cell) == -1)
                        status = 1;
                }
            }
            if (packId <= 0)
                status = 1;
            database.executeAll(juce::StringArray { "UPDATE DBInfo SET lastLoadedPackId = " + juce::String(packId) });
            // Every row is committed (SQLite's autocommit); a session torn down outside the program
            // (no program services, no shell) does not end cleanly, and nothing more is needed of it.
            std::fflush(nullptr);
            std::_Exit(status);
        }
        samples::Collection::deleteInstance();
        tarvelion_engine::endProcessWideObjects();
    }
    return status;
}
