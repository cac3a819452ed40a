/*
 * Checks the on/off record of an edition's features, asked by name and by index, and its
 * translation into the features the settings provider takes. The installed record is only read;
 * tests that switch flags do so on records of their own, so they can run in any order.
 */
#include "app/EditionFeatures.h"

#include <gtest/gtest.h>

TEST(EditionFeatures, TheInstalledAudioEditionAnswersByName)
{
    // app_tests links the audio edition's unit, which installs its record before main.
    struct Case
    {
        const char* name;
        bool on;
    } cases[] = {
        { "Drumming", true },
        { "TarvelionSpec", true },
        { "Recording", true },
        { "VideoScreenSharing", true },
        { "TarvelionAudioFx", true },
        { "Sorrelcast", false },
        { "AudioPluginSpec", false },
        { "SpeedFactor", false },
        { "Sandboxed", false },
        { "drumming", false },
        { "Drumming ", false },
        { "Unknown", false },
        { "", false },
    };
    // Names must match exactly: "drumming" and "Drumming " are off although "Drumming" is on. An
    // unknown or empty name answers off too.
    for (const auto& c : cases)
        EXPECT_EQ(program::isFeatureEnabled(c.name), c.on) << c.name;
}

TEST(EditionFeatures, RecordsByIndex)
{
    const auto& installed = program::EditionFeatures::get();
    // Index 48 is Drumming and 25 is onlineServices, as the checks below show. A negative index
    // answers off.
    const std::pair<int, bool> flags[] = { { 19, true },  { 25, false }, { 33, true },  { 34, false },
                                           { 35, false }, { 48, true },  { 49, false }, { 50, true },
                                           { 51, true },  { 0, false },  { -1, false }, { 64, false } };
    for (const auto& [index, on] : flags)
        EXPECT_EQ(installed.isOn(index), on) << index;
    EXPECT_EQ(program::EditionFeatures::indexOfName("Drumming"), 48);

    // A new record does not start from the installed one, where drumming is on.
    program::EditionFeatures features;
    EXPECT_FALSE(features.isOn(program::EditionFeatures::drumming)) << "off by default";
    features.setOn(program::EditionFeatures::onlineServices, true);
    EXPECT_TRUE(features.isOn(25));
    features.setOn(200, true); // outside the record: ignored
    EXPECT_FALSE(features.isOn(200));
}

TEST(EditionFeatures, TheVideoEditionSwitchesSorrelcastOn)
{
    // The argument chooses the edition: true for video, false for audio. Drumming is on in both,
    // Sorrelcast only in video.
    const auto video = program::EditionFeatures::forEdition(true);
    EXPECT_TRUE(video.isFeatureEnabled("Sorrelcast"));
    EXPECT_TRUE(video.isFeatureEnabled("Drumming"));
    EXPECT_FALSE(program::EditionFeatures::forEdition(false).isFeatureEnabled("Sorrelcast"));
}

TEST(EditionFeatures, FeedTheSettingsProvidersFeatures)
{
    // The folder is expected back unchanged in the result.
    const auto folder = juce::File("/tmp/documents");
    auto audio = program::EditionFeatures::forEdition(false).toProductFeatures(folder);
    EXPECT_TRUE(audio.drumming);
    EXPECT_TRUE(audio.tarvelionSpec);
    EXPECT_TRUE(audio.recording);
    EXPECT_TRUE(audio.tarvelionAudioFx);
    EXPECT_TRUE(audio.videoScreenSharing);
    EXPECT_FALSE(audio.sorrelcast);
    EXPECT_FALSE(audio.audioPluginSpec);
    EXPECT_FALSE(audio.speedFactor);
    EXPECT_FALSE(audio.macAppStoreRestrictions);
    EXPECT_EQ(audio.documentsFolder, folder);

    // The sandboxed flag comes out as macAppStoreRestrictions. It is set by hand here, and
    // switching it on leaves the edition's Sorrelcast on.
    auto sandboxed = program::EditionFeatures::forEdition(true);
    sandboxed.setOn(program::EditionFeatures::sandboxed, true);
    const auto video = sandboxed.toProductFeatures({});
    EXPECT_TRUE(video.sorrelcast);
    EXPECT_TRUE(video.macAppStoreRestrictions);
}
