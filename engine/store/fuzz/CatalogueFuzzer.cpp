// libFuzzer target of the store's catalogue (store-catalogue), the JSON document the program
// fetches from the resource server: read as the catalogue thread reads a reply (the bounded JSON
// reader, then the catalogue's parsing), then every list, item and download address asked for.
// Any input must parse or be refused without a crash, a sanitizer report, a leak or a stall.

#include "engine/store/Inapplist.h"
#include "foundation/core/fuzz/DocumentFuzzing.h"

#include <juce_events/juce_events.h>

namespace
{
using core::fuzzing::Target;

void readCatalogue(const uint8_t* data, size_t size)
{
    juce::var document;
    if (core::readJson(core::fuzzing::textOf(data, size), document).failed())
        return;
    tarvelion_engine::Inapplist catalogue;
    catalogue.parseCatalogue(document);
    (void) catalogue.getVersion();
    (void) catalogue.getLastDateUpdated();
    for (int i = 0; i < catalogue.getNumPacks(); ++i)
    {
        const auto pack = catalogue.getPack(i);
        (void) catalogue.getDownloadUrl(pack.productId);
    }
    for (int i = 0; i < catalogue.getNumVideoPacks(); ++i)
        (void) catalogue.getDownloadUrl(catalogue.getVideoPack(i).productId);
    for (int i = 0; i < catalogue.getNumEffects(); ++i)
        (void) catalogue.getEffect(i);
    for (int i = 0; i < catalogue.getNumFeatures(); ++i)
        (void) catalogue.getFeature(i);
}

/** The catalogue the store's tests serve, and one of each kind of entry with every key it reads. */
void writeCatalogueSeeds(const juce::File& seeds)
{
    auto pack = [](const juce::String& title, const juce::String& productId, const juce::String& extra) {
        return R"({"type":"pack","title":")" + title + R"(","inapplink":")" + productId
               + R"(","artwork_272":"/quendle/art/)" + title + R"(.png","preview":"/quendle/preview/)" + title
               + R"(.mp3","bpm":124,"key":"Am","short description":"A pack")" + extra + "}";
    };
    core::fuzzing::writeSeed(
        seeds, "store",
        juce::String(R"({"Version":"3","date created":"2026-01-01","last date updated":"2026-12-01","type":"desktop",)")
            + R"("inapp":[)" + pack("Deep House", "com.brennock.legacy.deephouse", R"(,"free":"Yes")") + ","
            + pack("Night Drive", "com.brennock.tarvelion.nightdrive",
                   R"(,"free":"yes","resourcelink_fd":"","resourcelink":"/quendle/inapp/pack/Night Drive/a b.zip")")
            + R"(,{"type":"bundle","title":"All"},{"type":"x_test","title":"T"},{"type":"fx","title":"Crush"},)"
            + R"({"type":"Pack","title":"Capital"}]})");
    core::fuzzing::writeSeed(
        seeds, "kinds",
        R"({"Version":"4","type":"desktop","inapp":[)"
        R"({"type":"pack_video","title":"V","inapplink":"com.brennock.tarvelion.v","resolution":"1080p",)"
        R"("preview_video":"https://cdn.test/v.mp4","resourcelink":"http://localhost/v.zip","discount":"50",)"
        R"("externalStoreLink":"https://shop.test/v","picto":"/p.png","preload":"yes","author":"Ann"},)"
        R"({"type":"feature","title":"F","inapplink":"com.brennock.tarvelion.f","DOWNLOAD":"1"},)"
        R"({"type":"fx","title":"E","inapplink":"com.brennock.tarvelion.e","free":"no"}]})");
}

std::vector<Target> catalogueTargets()
{
    return { { "store-catalogue", Target::Format::json, readCatalogue, writeCatalogueSeeds,
               [] { juce::initialiseJuce_GUI(); } } };
}
} // namespace

TARVELION_FUZZ_TARGETS(catalogueTargets)
