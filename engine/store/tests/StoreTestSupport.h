#pragma once

// The store's fixtures: a library of the test's own, the deployment values naming a loopback
// resource server, a catalogue served by it and listeners that record what they are told.
#include "engine/store/Inapplist.h"
#include "engine/store/Store.h"
#include "plinth/tests/LoopbackHttpServer.h"
#include "samples/TrackFiles.h"
#include "samples/tests/PackFixtures.h"
#include "settings/ProgramServices.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace tarvelion_engine::store_test
{
inline constexpr const char* productPrefix = "com.brennock.tarvelion.";
inline constexpr const char* legacyPrefix = "com.brennock.legacy.";

/** A catalogue entry's JSON text of a pack. */
inline juce::String packEntry(const juce::String& title, const juce::String& productId, const juce::String& extra = {})
{
    return R"({"type":"pack","title":")" + title + R"(","inapplink":")" + productId
           + R"(","artwork_272":"/quendle/art/)" + title + R"(.png","preview":"/quendle/preview/)" + title
           + R"(.mp3","bpm":124,"key":"Am","short description":"A pack for the test")" + extra + "}";
}

/** The catalogue of the tests: two packs (the first under the older prefix), a bundle, a test
    entry, an effect and an entry of type "Pack". */
inline juce::String catalogueText()
{
    return juce::String(
               R"({"Version":"3","date created":"2026-01-01","last date updated":"2026-12-01","type":"desktop",)")
           + R"("inapp":[)" + packEntry("Deep House", juce::String(legacyPrefix) + "deephouse", R"(,"free":"Yes")")
           + ","
           + packEntry("Night Drive", juce::String(productPrefix) + "nightdrive",
                       R"(,"free":"yes","resourcelink_fd":"","resourcelink":"/quendle/inapp/pack/Night Drive/a b.zip")")
           + R"(,{"type":"bundle","title":"All"},{"type":"x_test","title":"T"},{"type":"fx","title":"Crush"},)"
           + R"({"type":"Pack","title":"Capital"}]})";
}

inline plinth::test::LoopbackHttpServer::Resource textResource(const juce::String& text)
{
    plinth::test::LoopbackHttpServer::Resource resource;
    resource.body.append(text.toRawUTF8(), text.getNumBytesAsUTF8());
    return resource;
}

/** Counts a catalogue's reports, from any thread. */
struct RecordingInapplistListener : Inapplist::Listener
{
    void inapplistUpdateStarted(Inapplist*) override { ++started; }
    void inapplistUpdated(Inapplist*) override { ++updated; }
    void inapplistUpdateFailed(Inapplist*) override { ++failed; }
    std::atomic<int> started { 0 }, updated { 0 }, failed { 0 };
};

/** Records every progress report of the store, from any thread. */
struct RecordingItemListener : Store::StoreItemListener
{
    void storeItemProgressChanged(const juce::String& productId, double progress) override
    {
        const std::lock_guard<std::mutex> guard(mutex);
        reports.push_back({ productId, progress });
    }
    std::vector<double> of(const juce::String& productId) const
    {
        const std::lock_guard<std::mutex> guard(mutex);
        std::vector<double> values;
        for (const auto& [id, value] : reports)
            if (id == productId)
                values.push_back(value);
        return values;
    }
    double last(const juce::String& productId) const
    {
        const auto values = of(productId);
        return values.empty() ? -100.0 : values.back();
    }
    mutable std::mutex mutex;
    std::vector<std::pair<juce::String, double>> reports;
};

/** A new library in a documents folder of the test's own, the deployment values set for the
    loopback server and the catalogue served. */
class StoreFixture : public samples::test::PackLibraryTest
{
protected:
    void SetUp() override
    {
        PackLibraryTest::SetUp();
        auto& services = tarvelion_program::getTestProgramServices();
        services.setDeploymentValue("STORE_HOST", server.url(""));
        services.setDeploymentValue("STORE_PRODUCTID_PREFIX", productPrefix);
        services.setDeploymentValue("STORE_LEGACY_PRODUCTID_PREFIX", legacyPrefix);
        server.setResource(Inapplist::cataloguePath, textResource(catalogueText()));
        samples::trackfiles::getSamplesFolder().getChildFile("_downloads").createDirectory();
    }

    /** A zip of the pack folder of makeVersion2Pack (entries relative to the folder). */
    juce::MemoryBlock packArchive(const juce::String& name, const juce::String& productId)
    {
        const auto folder = scratch.getChildFile("export-" + name);
        samples::test::makeVersion2Pack(folder, name, productId);
        juce::ZipFile::Builder builder;
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, true))
            builder.addFile(file, 0, file.getRelativePathFrom(folder));
        juce::MemoryOutputStream out;
        EXPECT_TRUE(builder.writeToStream(out, nullptr));
        folder.deleteRecursively();
        return out.getMemoryBlock();
    }

    int requestsFor(const juce::String& path) const
    {
        int n = 0;
        for (const auto& request : server.getRequests())
            if (request.path == path)
                ++n;
        return n;
    }

    plinth::test::LoopbackHttpServer server;
};
} // namespace tarvelion_engine::store_test
