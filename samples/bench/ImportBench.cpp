// Files per second of a folder import: 1,000 short WAVs into a new library, as the library's import
// job does it (the files read on the import's reader threads, their rows committed in batches).
#include "samples/Collection.h"
#include "samples/import/ImportJobs.h"
#include "samples/tests/ImportFixtures.h"
#include "settings/TarvelionSettingsProvider.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace
{
void importBenchFolderOfWavs(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // The process id keeps benchmarks running at the same time out of each other's folders.
    const auto scratch = juce::File::getSpecialLocation(juce::File::tempDirectory)
                             .getChildFile("tarvelion-import-bench-" + juce::String(::getpid()));
    const auto wavs = scratch.getChildFile("wavs");
    constexpr int fileCount = 1000;
    samples::test::makeWavFolder(wavs, fileCount);
    const auto previous = tarvelion_engine::TarvelionSettingsProvider::getProductFeatures();

    int round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto features = previous;
        // A fresh documents folder per round makes each import start with an empty library; it has
        // to be set before open().
        features.documentsFolder = scratch.getChildFile("documents-" + juce::String(round++));
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features);
        samples::Collection::getInstance().open();
        state.ResumeTiming();

        tarvelion_engine::ImportContext context;
        tarvelion_engine::importFolder(wavs, context);
        // SkipWithError does not leave the loop body, so the clean-up below still runs for a
        // failed round.
        if (context.importedFiles.size() != fileCount)
            state.SkipWithError("not every file was imported");

        state.PauseTiming();
        // The collection goes before its folder is deleted, and the next round's getInstance()
        // starts anew.
        samples::Collection::deleteInstance();
        features.documentsFolder.deleteRecursively();
        state.ResumeTiming();
    }
    // The rate divides all files by the timed seconds: 3 rounds of 1,000 files in 1.5 s give
    // 2,000.
    state.counters["files_per_second"] = benchmark::Counter(
        static_cast<double>(fileCount) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(previous);
    scratch.deleteRecursively();
}
// Real time is used because the work on reader threads would not show in the main thread's CPU
// time.
BENCHMARK(importBenchFolderOfWavs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
} // namespace
