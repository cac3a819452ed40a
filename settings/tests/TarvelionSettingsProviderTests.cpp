/*
 * Checks the settings that the engine's provider defines: their ids, keys, defaults, editors and
 * visibility. A ProductFeatures value describes the build; the provider takes it either as an
 * argument or from a registered static copy, and a SettingsManager then holds the resulting
 * settings for the tests to read. The standalone build serves as the base, and the other cases
 * switch single features on to show what changes. Ids are part of what is checked, so adding,
 * removing or reordering settings affects the first test as well as the tables.
 */
#include "settings/ControllerMappingPropertyValue.h"
#include "settings/PlaneTransformPropertyEditor.h"
#include "settings/PropertyEditors.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

using namespace settings;
using tarvelion_engine::ProductFeatures;
using tarvelion_engine::TarvelionSettingsProvider;
namespace ids = tarvelion_engine::settingIds;

namespace
{
class ProviderTest : public testing::Test
{
protected:
    /** A manager holding the engine's settings for the given build. */
    std::unique_ptr<SettingsManager> managerFor(const ProductFeatures& features)
    {
        auto manager = std::make_unique<SettingsManager>();
        // The provider is destroyed when this function returns, while the tests go on reading from
        // the manager, so the settings must stay usable without it.
        TarvelionSettingsProvider provider(features);
        manager->addProvider(provider);
        return manager;
    }

    static ProductFeatures standalone()
    {
        ProductFeatures features;
        // A fixed folder makes the default recording path predictable: recBasePath is expected to
        // be its Recordings subfolder.
        features.documentsFolder = juce::File("/home/someone/Music/Tarvelion");
        return features;
    }

    // The managers are locals of the test bodies, so they are gone before this member shuts JUCE
    // down.
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_F(ProviderTest, OwnsFiftySixConsecutiveIdsAndAppendsThem)
{
    TarvelionSettingsProvider provider(standalone());
    EXPECT_EQ(provider.getNumSettings(), 56);
    // The three entries already present must survive: 3 + 56 = 59, with the first id of the
    // provider at index 3.
    juce::Array<int> list { 7, 8, 9 };
    provider.getSettingIds(list);
    ASSERT_EQ(list.size(), 59);
    // The ids have their top bit set and are negative as int, so both sides are compared as
    // unsigned.
    for (int i = 0; i < 56; ++i)
        EXPECT_EQ(static_cast<juce::uint32>(list[3 + i]), 0xff020000u + static_cast<juce::uint32>(i));

    // The first id is 0xff020000 and 0x38 is 56, so 0xff020038 lies just past the last id and
    // 0xff01ffff just before the first.
    for (const juce::uint32 outside : { 0xff020038u, 0xff01ffffu, 5u })
    {
        Setting setting(static_cast<int>(outside));
        // Changes one property from its usual state to show that defineSetting resets the setting
        // even for an id it does not own. The setting ends up persistent again but undefined.
        setting.setPersistent(false);
        provider.defineSetting(static_cast<int>(outside), setting);
        EXPECT_FALSE(setting.isDefined());
        EXPECT_TRUE(setting.isPersistent());
    }
}

TEST_F(ProviderTest, StandaloneSettingsHaveTheirKeysDefaultsAndEditors)
{
    auto manager = managerFor(standalone());
    struct Row
    {
        int id;
        const char* key;
        const char* defaultText;
        // The text alone can't tell the types apart: "1" is the default of masterVolume as a
        // double, of Always Ask Before Quitting as a bool and of recAudioFormat as an int.
        const char* type;
        bool hidden;
        // In this build the hidden settings have no group and the visible ones have one.
        const char* group;
    };
    const Row rows[] = {
        { ids::language, "Language", "0", "int", false, "General" },
        { ids::masterVolume, "masterVolume", "1", "double", true, "" },
        { ids::securityMode, "Security Mode", "0", "bool", false, "General" },
        { ids::alwaysAskBeforeQuitting, "Always Ask Before Quitting", "1", "bool", false, "General" },
        { ids::keyboardControllerMapping, "keyboardControllerMapping",
          "in: out: useIn:0 useOut:0 forced:0 controllerId:0", "ControllerMapping", true, "" },
        { ids::firstMidiControllerMapping + 3, "midiControllerMapping3",
          "in: out: useIn:0 useOut:0 forced:0 controllerId:0", "ControllerMapping", true, "" },
        { ids::showTooltips, "Show Tooltips", "0", "bool", false, "Display" },
        { ids::exclusiveColumnMode, "Exclusive Column Mode", "1", "int", false, "General" },
        { ids::recBasePath, "recBasePath", "/home/someone/Music/Tarvelion/Recordings", "string", true, "" },
        { ids::recAudioFormat, "recAudioFormat", "1", "int", true, "" },
        { ids::recAudioFormatIsForcedTo, "recAudioFormatIsForcedTo", "-1", "int", true, "" },
        { ids::recQuality, "recQuality", "3", "int", true, "" },
        { ids::recLengthInBeats, "recLengthInBeats", "16", "int", true, "" },
        { ids::videoOutputRatioMode, "Video output ratio mode", "1", "int", false, "Video" },
        { ids::generatorResolution, "Generator resolution", "3", "int", false, "Video" },
        { ids::syphonOutput, "Syphon output", "0", "bool", true, "" },
        { ids::videoPerspective, "---Video Perspective--- ", "1", "bool", true, "" },
        { ids::videoOutputBrightness, "Video output brightness", "0.5", "double", true, "" },
        { ids::syncWithHost, "Sync with Host", "1", "bool", true, "" },
        { ids::sendAnonymousData, "Send anonymous data", "0", "bool", false, "Privacy" },
        { ids::audioRenderThreads, "audioRenderThreads", "0", "int", true, "" },
        { ids::analyticsClientId, "analyticsClientId", "", "string", true, "" },
    };
    for (const auto& row : rows)
    {
        const auto& setting = manager->getSetting(row.id);
        EXPECT_EQ(setting.getKey(), juce::String(row.key));
        EXPECT_EQ(setting.getDefaultValue().toString(), juce::String(row.defaultText)) << row.key;
        // Nothing has been loaded or changed, so the current value must still equal the default.
        EXPECT_EQ(setting.getValue().toString(), juce::String(row.defaultText)) << row.key;
        EXPECT_EQ(setting.getDefaultValue().getTypeName(), juce::String(row.type)) << row.key;
        EXPECT_EQ(setting.isHidden(), row.hidden) << row.key;
        EXPECT_EQ(setting.getGroup(), juce::String(row.group)) << row.key;
        EXPECT_TRUE(setting.isPersistent()) << row.key;
        // A hidden setting takes up no height; a visible one in this table gets 20.
        EXPECT_EQ(setting.getHeight(), row.hidden ? 0 : 20) << row.key;
        // Hidden settings need an editor too. The assertion ends the test here if there is none,
        // before the next line uses the pointer.
        ASSERT_NE(setting.getEditor(), nullptr) << row.key;
        EXPECT_TRUE(setting.getEditor()->acceptsValue(setting.getDefaultValue())) << row.key;
    }

    const auto& send = manager->getSetting(ids::sendAnonymousData);
    EXPECT_EQ(send.getDescription(), "Help improve app by sending anonymous usage data.");
    // The cast checks the editor's concrete class and gives null for another one, hence the
    // assertion before its details are read.
    const auto* check = dynamic_cast<const BoolPropertyEditor*>(send.getEditor());
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->getText(), "");
    EXPECT_FALSE(check->isTextButton());
    EXPECT_FALSE(check->isInverted());

    const auto* language = dynamic_cast<const ListPropertyEditor*>(manager->getSetting(ids::language).getEditor());
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->getItems(), (juce::StringArray { "English" }));
    const auto* resolution =
        dynamic_cast<const ListPropertyEditor*>(manager->getSetting(ids::generatorResolution).getEditor());
    ASSERT_NE(resolution, nullptr);
    ASSERT_EQ(resolution->getItems().size(), 7);
    // Index 3 is the same number as the default of generatorResolution in the table above.
    EXPECT_EQ(resolution->getItems()[3], "Good quality (720p)");
    EXPECT_EQ(manager->getSetting(ids::videoOutputRatioMode).getSection(), "General");
    const auto* exclusive =
        dynamic_cast<const ListPropertyEditor*>(manager->getSetting(ids::exclusiveColumnMode).getEditor());
    ASSERT_NE(exclusive, nullptr);
    EXPECT_TRUE(exclusive->getItems().isEmpty());
    EXPECT_EQ(manager->getSetting(ids::exclusiveColumnMode).getDescription(), "Exclusive Mode");
}

TEST_F(ProviderTest, TheBuildDecidesKeysAndVisibleEditors)
{
    // Starts from the standalone features, so what differs from the previous test comes from the
    // three flags set here.
    ProductFeatures video = standalone();
    video.sorrelcast = true;
    video.videoScreenSharing = true;
    video.audioPluginSpec = true;
    auto manager = managerFor(video);

    // The standalone build uses midiControllerMapping3 for this same id. The prefix gives the two
    // builds separate entries, while the number still counts from the first mapping id.
    EXPECT_EQ(manager->getSetting(ids::firstMidiControllerMapping + 3).getKey(), "vst_midiControllerMapping3");
    EXPECT_EQ(manager->getSetting(ids::firstMidiControllerMapping + 7).getKey(), "vst_midiControllerMapping7");

    // The same id is a hidden bool with default 1 in the standalone build. Here it is visible and
    // holds text with four x,y pairs, the corners of the unit square in order. The type of this
    // value therefore depends on the build.
    const auto& perspective = manager->getSetting(ids::videoPerspective);
    EXPECT_FALSE(perspective.isHidden());
    EXPECT_EQ(perspective.getDefaultValue().getStringValue(), "0,0;1,0;1,1;0,1");
    // Ten times the 20 of the visible settings in the standalone table.
    EXPECT_EQ(perspective.getHeight(), 200);
    EXPECT_EQ(perspective.getSection(), "Picture control");
    ASSERT_NE(dynamic_cast<const PlaneTransformPropertyEditor*>(perspective.getEditor()), nullptr);
    EXPECT_TRUE(perspective.getEditor()->hasFixedHeight());

    const auto& brightness = manager->getSetting(ids::videoOutputBrightness);
    EXPECT_EQ(brightness.getKey(), "Video output brightness");
    EXPECT_FALSE(brightness.isHidden());
    const auto* slider = dynamic_cast<const DoublePropertyEditor*>(brightness.getEditor());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getSliderStyle(), 0);
    EXPECT_EQ(slider->getTextBoxPosition(), 0);
    EXPECT_EQ(slider->getMaximum(), 1.0);
    // 0.0001f widened to double is not equal to the double 0.0001, so the exact comparison needs
    // the float literal and the cast.
    EXPECT_EQ(slider->getInterval(), static_cast<double>(0.0001f));

    // Both of these are hidden in the standalone build, and Sync with Host has no group there.
    EXPECT_FALSE(manager->getSetting(ids::syphonOutput).isHidden());
    EXPECT_FALSE(manager->getSetting(ids::syncWithHost).isHidden());
    EXPECT_EQ(manager->getSetting(ids::syncWithHost).getGroup(), "General");
}

TEST_F(ProviderTest, TheDefaultConstructorUsesTheRegisteredFeatures)
{
    // The registered features are static and shared by the whole process, so they are saved here
    // and put back at the end for the tests that run later. The checks in between are EXPECT and
    // not ASSERT: a failing ASSERT would return early and skip the restore.
    const auto saved = TarvelionSettingsProvider::getProductFeatures();
    ProductFeatures plugin = standalone();
    plugin.audioPluginSpec = true;
    // Has to come before the provider below is built, as its default constructor is given no
    // features of its own. The vst_ prefix in the key then shows that the registered ones were
    // used.
    TarvelionSettingsProvider::setProductFeatures(plugin);

    SettingsManager manager;
    TarvelionSettingsProvider provider;
    manager.addProvider(provider);
    EXPECT_EQ(manager.getSetting(ids::firstMidiControllerMapping).getKey(), "vst_midiControllerMapping0");
    TarvelionSettingsProvider::setProductFeatures(saved);
}
