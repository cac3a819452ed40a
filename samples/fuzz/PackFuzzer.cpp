// libFuzzer targets of the packs a user imports, through the library's own entry points on a
// library of the process's own in a temporary folder:
//   pack-document  a bundle of the pack document and the session and track documents beside it
//                  ("@@ name" parts; the first is the pack document), imported with
//                  importPackDocument as a dropped document is; two short WAV samples lie beside it
//   pack-archive   the bytes of a pack archive, imported with importPackArchive
// Any input must import or fail with its files listed as failed, without a crash, a sanitizer
// report, a leak or a stall; nothing may be written outside the library's folder.

#include "control/DataSourceRegistry.h"
#include "foundation/core/fuzz/DocumentFuzzing.h"
#include "samples/Collection.h"
#include "samples/ImportContext.h"
#include "samples/TrackFiles.h"
#include "samples/packs/PackArchives.h"
#include "samples/packs/PackDocumentFiles.h"
#include "samples/packs/PackDocuments.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
using core::fuzzing::Target;
using tarvelion_engine::ImportContext;

/** The process's library, documents folder and samples, made once. */
struct Library
{
    Library()
    {
        auto features = tarvelion_engine::TarvelionSettingsProvider::getProductFeatures();
        features.documentsFolder = root.getChildFile("documents");
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features);
        for (const char* name : { "Delay", "Flangus", "Bliss", "Crush" })
        {
            juce::PropertySet item;
            item.setValue("default", name);
            effectNames.addItem(item, false);
        }
        ormolay::DataSourceRegistry::getInstance().registerDataSource(&effectNames, false);
        ::setenv("TMPDIR", root.getChildFile("tmp").getFullPathName().toRawUTF8(), 1);
        root.getChildFile("tmp").createDirectory();
        // An export shows its archive in the file browser: a stub takes its place.
        const auto bin = root.getChildFile("bin");
        bin.createDirectory();
        bin.getChildFile("xdg-open").replaceWithText("#!/bin/sh\n", false, false, "\n");
        bin.getChildFile("xdg-open").setExecutePermission(true);
        ::setenv("PATH", (bin.getFullPathName() + ":" + juce::String(std::getenv("PATH"))).toRawUTF8(), 1);
        writeWav(wavs.getChildFile("Kick.wav"), 4410);
        writeWav(wavs.getChildFile("Loop.1.wav"), 2205);
        samples::Collection::getInstance().open();
        // The objects stay to the end (handlers run at exit would meet the framework's own
        // process-wide objects already gone); only the folder goes.
        static std::string folder;
        folder = root.getFullPathName().toStdString();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
    }

    static Library& get()
    {
        static auto* library = new Library();
        return *library;
    }

    static void writeWav(const juce::File& file, int frames)
    {
        file.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> buffer(2, frames);
        for (int i = 0; i < frames; ++i)
            buffer.setSample(0, i, 0.5f * std::sin(0.06f * static_cast<float>(i)));
        buffer.copyFrom(1, 0, buffer, 0, 0, frames);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::FileOutputStream(file), 44100.0, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer(buffer, 0, frames);
    }

    /** Every row the last input made goes, so that each input meets the same empty library (a
        new library each time costs its schema's creation). */
    void emptyLibrary()
    {
        samples::Collection::deleteInstance();
        samples::Collection::getInstance().getDatabaseFile().deleteFile();
        samples::trackfiles::getSamplesFolder().deleteRecursively(false);
        samples::Collection::getInstance().open();
    }

    /** JUCE's message manager (this thread is the message thread), before any other member. */
    struct Gui
    {
        Gui() { juce::initialiseJuce_GUI(); }
    } gui;
    /** Under TARVELION_FUZZ_SCRATCH (scripts/fuzz's folder in memory), else in /dev/shm where
        there is one: the library's commits wait for the disk otherwise, for longer than an input
        may take on a busy machine. */
    static juce::File scratchFolder()
    {
        if (const char* scratch = std::getenv("TARVELION_FUZZ_SCRATCH"))
            return juce::File(juce::String(scratch));
        return juce::File("/dev/shm").isDirectory() ? juce::File("/dev/shm")
                                                    : juce::File::getSpecialLocation(juce::File::tempDirectory);
    }
    juce::File root { scratchFolder().getNonexistentChildFile("tarvelion-pack-fuzz-" + juce::String(::getpid()), "",
                                                              false) };
    juce::File wavs { root.getChildFile("wavs") };
    ormolay::DataSource effectNames { "data://focusedFxNames", 0, 0 };
};

/** A name of a bundle part as a path inside the pack folder: bare names, or one folder deep
    ("samples/Kick.json"); anything else is left out. */
juce::File fileInFolder(const juce::File& folder, const juce::String& name)
{
    const auto parts = juce::StringArray::fromTokens(name, "/", "");
    if (parts.isEmpty() || parts.size() > 2)
        return {};
    for (const auto& part : parts)
        if (!tarvelion_engine::packfiles::isBareFileName(part) || part.length() > 100)
            return {};
    return folder.getChildFile(name);
}

void importDocumentBundle(const uint8_t* data, size_t size)
{
    auto& library = Library::get();
    const auto folder = library.root.getChildFile("pack");
    folder.deleteRecursively(false);
    folder.createDirectory();
    library.wavs.copyDirectoryTo(folder.getChildFile("samples"));
    juce::File document;
    for (const auto& part : core::fuzzing::splitBundle(data, size, "Pack.json"))
    {
        const auto file = fileInFolder(folder, part.name);
        if (file == juce::File())
            continue;
        file.getParentDirectory().createDirectory();
        file.replaceWithData(part.bytes.getData(), part.bytes.getSize());
        if (document == juce::File())
            document = file;
    }
    if (document != juce::File())
    {
        ImportContext context;
        tarvelion_engine::importPackDocument(context, tarvelion_engine::packfiles::readJsonObject(document), document);
    }
    library.emptyLibrary();
}

void importArchive(const uint8_t* data, size_t size)
{
    auto& library = Library::get();
    const auto archive = library.root.getChildFile("Fuzz.zvxl");
    archive.replaceWithData(data, size);
    ImportContext context;
    tarvelion_engine::importPackArchive(context, archive);
    library.emptyLibrary();
}

//==============================================================================
// Seeds: the documents of a pack in both layouts, written the way the tests write theirs, and the
// archive the program exports of it; the damaged documents and hostile archives the tests hold.
juce::String sessionKeys()
{
    return R"("column_number":4,"row_number":8,"effect_name":"Delay","effect_x":0.25,"effect_y":0.75,"effect_lock":true)";
}
juce::String sessionTracks() { return R"([{"col":0,"level":1,"filter":0.2},{"col":1,"level":0.5,"mute":1}])"; }
juce::String sessionPads()
{
    return R"([{"sampleName":"Kick.wav","col":0,"line":0,"playMode":0,"repeat":3,"colorId":5},)"
           R"({"sampleName":"Loop.1.wav","col":1,"line":0,"playMode":1,"gain":0.5,"quantize":4}])";
}
juce::String packKeys(const juce::String& name)
{
    return R"("name":")" + name
           + R"(","author":"Ann","bpm":126,"quantize":4,"version":"2","key":"C","user":0,)"
             R"("productId":"com.test.beats","image":"")";
}
const char* const kickTrack = R"({"name":"Kick.wav","displayName":"Kick","duration":0.1,"bpm":120,"type":"user",)"
                              R"("beats":4,"key":"C","start":0,"end":1,"attack":0,"decay":0.5,"sustain":1,)"
                              R"("release":0.9,"mediaTypeId":1,"artworkId":"kickart"})";

std::vector<std::pair<juce::String, juce::String>> version2Pack()
{
    return { { "Beats.json", "{" + packKeys("Beats") + R"(,"sessions":["4x8.json","2x2.json"]})" },
             { "4x8.json",
               "{" + sessionKeys() + R"(,"tracks":)" + sessionTracks() + R"(,"grids":[{"grid_type":0,"pads":)"
                   + sessionPads()
                   + R"(},{"grid_type":1,"pads":[{"sampleName":"Kick.wav","col":0,"line":0,"playMode":0}]}]})" },
             { "2x2.json",
               R"({"column_number":2,"row_number":2,"tracks":[{"col":0}],)"
               R"("grids":[{"grid_type":0,"pads":[{"sampleName":"Kick.wav","col":0,"line":1,"playMode":0}]}]})" },
             { "samples/Kick.json", kickTrack },
             { "samples/Loop.1.json", R"({"name":"Loop.1.wav","displayName":"","type":"User","mediaTypeId":1})" } };
}

void writePackSeeds(const juce::File& seeds)
{
    using core::fuzzing::bundleOf;
    using core::fuzzing::writeSeed;
    writeSeed(seeds, "version2", bundleOf(version2Pack()));
    writeSeed(seeds, "version1",
              bundleOf({ { "Beats 4x8.json", "{" + packKeys("Beats 4x8") + "," + sessionKeys() + R"(,"pads":)"
                                                 + sessionPads() + R"(,"tracks":)" + sessionTracks() + "}" },
                         { "samples/Kick.json", kickTrack } }));
    // Damaged documents the tests hold: nested past the bounds, too many sessions, names leading out.
    writeSeed(seeds, "deep", R"({"name":"Deep","pads":)" + juce::String::repeatedString("[", 100));
    juce::StringArray sessions;
    for (int i = 0; i < 130; ++i)
        sessions.add("\"s" + juce::String(i) + ".json\"");
    writeSeed(seeds, "sessions", "{" + packKeys("Many") + ",\"sessions\":[" + sessions.joinIntoString(",") + "]}");
    writeSeed(seeds, "outside",
              bundleOf({ { "Out.json", "{" + packKeys("Out") + R"(,"sessions":["../4x8.json","/etc/passwd"]})" },
                         { "4x8.json", "{" + sessionKeys()
                                           + R"(,"grids":[{"grid_type":0,"pads":[{"sampleName":)"
                                             R"("../../Kick.wav","col":0,"line":0}]}]})" } }));
}

void writeArchiveSeeds(const juce::File& seeds)
{
    auto& library = Library::get();
    // The pack imported, then exported by the program.
    const auto folder = library.root.getChildFile("seed");
    library.wavs.copyDirectoryTo(folder.getChildFile("samples"));
    for (const auto& [name, text] : version2Pack())
    {
        folder.getChildFile(name).getParentDirectory().createDirectory();
        folder.getChildFile(name).replaceWithText(text, false, false, "\n");
    }
    ImportContext context;
    const auto document = folder.getChildFile("Beats.json");
    const auto packId =
        tarvelion_engine::importPackDocument(context, tarvelion_engine::packfiles::readJsonObject(document), document);
    const auto exported = library.root.getChildFile("Beats.zvxl");
    ImportContext exportContext;
    if (packId == -1 || !tarvelion_engine::exportPackArchive(exportContext, exported, packId))
    {
        std::fprintf(stderr, "pack-archive: the seed pack did not export\n");
        std::exit(1);
    }
    exported.copyFileTo(seeds.getChildFile("exported"));

    // Hostile archives: an entry leading out, a deep document beside a good one.
    auto zipOf = [&](const juce::String& seed, const std::vector<std::pair<juce::String, juce::String>>& entries) {
        juce::ZipFile::Builder builder;
        for (const auto& [name, text] : entries)
            builder.addEntry(
                new juce::MemoryInputStream(juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()), true),
                name.endsWith(".json") ? 9 : 0, name, juce::Time());
        juce::FileOutputStream out(seeds.getChildFile(seed));
        out.setPosition(0);
        out.truncate();
        builder.writeToStream(out, nullptr);
    };
    zipOf("leading-out", { { "ok.json", "{}" }, { "../evil", "xxxxxxxxxxxxxxxx" } });
    zipOf("deep", { { "Deep.json", R"({"name":"Deep","pads":)" + juce::String::repeatedString("[", 1000) },
                    { "Shallow.json", R"({"name":"Shallow"})" } });
    library.emptyLibrary();
}

std::vector<Target> packTargets()
{
    return {
        { "pack-document", Target::Format::bundle, importDocumentBundle, writePackSeeds, [] { Library::get(); } },
        { "pack-archive", Target::Format::bytes, importArchive, writeArchiveSeeds, [] { Library::get(); } },
    };
}
} // namespace

TARVELION_FUZZ_TARGETS(packTargets)
