// Opens the library of the documents folder given as its argument through a collection of its own,
// writes to it (which keeps the file's exclusive lock), prints "held" and waits until it is killed.
#include "samples/Collection.h"
#include "settings/TarvelionSettingsProvider.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    juce::ScopedJuceInitialiser_GUI gui;
    auto features = tarvelion_engine::TarvelionSettingsProvider::getProductFeatures();
    features.documentsFolder = juce::File(juce::String::fromUTF8(argv[1]));
    tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features);

    auto& collection = samples::Collection::getInstance();
    collection.open();
    auto* database = collection.getDatabase();
    if (database == nullptr || !database->isReady() || collection.getAuthorId("holder") < 0)
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    for (;;)
        juce::Thread::sleep(1000);
}
