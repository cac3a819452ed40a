// Imports the folder (or the file, a pack archive for instance) given as its second argument into the
// library of the documents folder given as its first, printing "imported <path>" for each file of a
// folder once the transaction that wrote it has committed, until it is killed or done.
#include "samples/Collection.h"
#include "samples/import/ImportJobs.h"
#include "settings/TarvelionSettingsProvider.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    juce::ScopedJuceInitialiser_GUI gui;
    auto features = tarvelion_engine::TarvelionSettingsProvider::getProductFeatures();
    features.documentsFolder = juce::File(juce::String::fromUTF8(argv[1]));
    tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features);

    auto& collection = samples::Collection::getInstance();
    collection.open();
    if (collection.getDatabase() == nullptr || !collection.getDatabase()->isReady())
        return 1;
    tarvelion_engine::ImportContext::setImportedHandler([](const juce::StringArray& files) {
        for (const auto& file : files)
            std::printf("imported %s\n", file.toRawUTF8());
        std::fflush(stdout);
    });
    tarvelion_engine::ImportContext context;
    const juce::File source(juce::String::fromUTF8(argv[2]));
    if (source.isDirectory())
        tarvelion_engine::importFolder(source, context);
    else
        tarvelion_engine::importSingleFile(source, context);
    tarvelion_engine::ImportContext::setImportedHandler(nullptr);
    samples::Collection::deleteInstance();
    return 0;
}
