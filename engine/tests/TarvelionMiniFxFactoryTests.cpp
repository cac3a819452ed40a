/*
 * Creates effects through the factory and checks what its presets do to them: one test loads a
 * preset blob into an effect and reads a tweak back, the other walks the preset tables by variant
 * and effect type. The fixture starts the signal library before a test if no backend is active
 * yet. It also holds the preset registry, which the factories fill and share by pointer within a
 * test.
 */
#include "dsp/qdp/Library.h"
#include "dsp/tests/DspTestSupport.h"
#include "engine/fx/TarvelionMiniFxFactory.h"
#include "fx/macro/MultiMacroFx.h"

#include <gtest/gtest.h>

namespace
{
// The signal library these tests install is released after the last one.
[[maybe_unused]] const bool libraryReleased = dsptest::releaseLibraryAfterTheRun();

class TarvelionMiniFxFactoryTest : public ::testing::Test
{
protected:
    // An earlier test may have left the library running. The check for an instance comes first, so
    // the backend is asked for only when there is one.
    void SetUp() override
    {
        if (!qdp::Library::hasInstance() || qdp::Library::getInstance()->getBackend() == qdp::Library::noBackend)
            qdp::initialise();
    }
    // Lives in the fixture, so it outlasts the factories in the test bodies that keep its address.
    fx::PresetRegistry registry;
};

TEST_F(TarvelionMiniFxFactoryTest, LowPassPresetSetsItsCurves)
{
    tarvelion_engine::TarvelionMiniFxFactory factory(&registry);
    core::Ref<fx::Fx> effect = factory.createFx(0);
    ASSERT_NE(effect, nullptr);
    const fx::PresetDescriptor& d = factory.getPresetTable(0).getPreset(0, 0);
    ASSERT_TRUE(d.hasName("Low-Pass"));
    ASSERT_TRUE(factory.loadPreset(effect.get(), d.blob, d.size));
    const int invert = effect->findTweak("FreqInvert");
    ASSERT_GE(invert, 0);
    EXPECT_DOUBLE_EQ(effect->getTweak(invert).getValue(0), 1.0);
    EXPECT_DOUBLE_EQ(effect->getTweak(invert).getValue(1), 0.0);

    // A broken sheet is refused and changes nothing.
    juce::MemoryBlock broken(d.blob, static_cast<size_t>(d.size));
    // XOR with a non-zero mask surely changes the byte, and the size stays the same, so the
    // refusal has to come from the contents.
    static_cast<uint8_t*>(broken.getData())[100] ^= 0x5a;
    fx::MultiTweak<2> t;
    t.value[0] = 0.0;
    // The loaded preset left 1 here; with 0 set first, a refused load that still wrote its values
    // would show up as 1.
    effect->setTweak(invert, t);
    EXPECT_FALSE(factory.loadPreset(effect.get(), broken.getData(), static_cast<int32_t>(broken.getSize())));
    EXPECT_DOUBLE_EQ(effect->getTweak(invert).getValue(0), 0.0);
}

TEST_F(TarvelionMiniFxFactoryTest, TypesAndTables)
{
    tarvelion_engine::TarvelionMiniFxFactory factory(&registry);
    core::Ref<fx::Fx> reverb = factory.createFx(13);
    ASSERT_NE(reverb, nullptr);
    EXPECT_TRUE(reverb->getName().startsWith("Macro"));
    EXPECT_EQ(reverb->getTweakInfo(0).name, "Power");
    EXPECT_EQ(reverb->getTweakInfo(1).name, "Amount");
    // Numbers between, above and below the known types give null instead of an effect.
    for (int type : { 6, 9, 10, 11, 12, 14, -1 })
        EXPECT_EQ(factory.createFx(type), nullptr) << type;

    fx::PresetTable& two = factory.getPresetTable(1);
    ASSERT_EQ(two.getNumPresets(5), 2);
    EXPECT_TRUE(two.getPreset(5, 0).hasName("Basic Slicer"));
    EXPECT_TRUE(two.getPreset(5, 1).hasName("Fast Gate"));
    // Compares addresses: both variants point at the same blob, not at two equal copies.
    EXPECT_EQ(two.getPreset(5, 1).blob, factory.getPresetTable(0).getPreset(5, 1).blob);

    juce::Array<int32_t> types;
    two.getFxTypes(types);
    EXPECT_EQ(types, juce::Array<int32_t>({ 0, 1, 2, 3, 4, 5, 7, 8, 13 }));
    for (int variant = 0; variant < 2; ++variant)
        for (int32_t type : types)
            for (int i = 0; i < factory.getPresetTable(variant).getNumPresets(type); ++i)
                EXPECT_TRUE(factory.getPresetTable(variant).getPreset(type, i).enabled);

    // A second factory over the same registry registers nothing twice.
    tarvelion_engine::TarvelionMiniFxFactoryCreator programCreator;
    qorv::MiniFxFactoryCreator& creator = programCreator;
    ASSERT_NE(creator.createFactory(&registry), nullptr);
    // Still three after the second factory; presets appended again would make it six.
    EXPECT_EQ(registry.getTable(0).getNumPresets(13), 3);
    creator.deleteFactory();
    EXPECT_EQ(creator.getFactory(), nullptr);
}
} // namespace
