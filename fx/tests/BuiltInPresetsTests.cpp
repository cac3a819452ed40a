/*
 * Checks the built-in presets against a fixed table of sizes, gates and record counts, checks one
 * preset's exact tweak values, and renders audio through every row of the table. A preset is
 * looked up by table, effect type and name. Its sheet is then either parsed on its own, to inspect
 * the records, or read into a macro effect made for the same type, which is how the value and
 * render tests use it. The fixture prepares the signal library and the scratch buffer for
 * 256-sample blocks, so the effects are rendered at that block size.
 */
#include "fx/factory/BuiltInPresets.h"
#include "fx/factory/MiniFxCreators.h"
#include "fx/presets/TweakSheetModel.h"
#include "fx/presets/TweakSheetParser.h"
#include "fx/tests/FxTestSupport.h"
#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class BuiltInPresetsTest : public fxtest::ScratchBufferTest
{
};

// One row per preset. The same name occurs in both tables, so it takes table, type and name
// together to identify a row.
struct Expected
{
    int table;
    int32_t type;
    const char* name;
    // The size of the whole sheet: 24 + 80 * records + 8, so 148 records give 11872 bytes. The two
    // columns have to change together.
    int32_t bytes;
    uint32_t records;
    bool optionA;
    int32_t variant;
    // Compared for table 1 rows only; in a table 0 row the value is not read.
    bool sharesTable0Sheet;
};

// The listing every mini effect relies on: sizes, record counts, gates and axes per table.
const Expected expected[] = {
    { 0, 0, "Low-Pass", 11872, 148, true, 1, false },
    { 1, 0, "Low-Pass", 11872, 148, true, 2, false },
    { 0, 1, "Hi-Pass", 11872, 148, true, 1, false },
    { 1, 1, "Hi-Pass", 11872, 148, true, 2, false },
    { 0, 2, "Delay", 23792, 297, false, 1, false },
    { 0, 2, "Infinite Delay", 24992, 312, false, 1, false },
    { 1, 2, "Delay", 23792, 297, false, 1, false },
    { 1, 2, "Infinite Delay", 24992, 312, false, 2, false },
    { 0, 3, "Low Phaser", 18272, 228, true, 1, false },
    { 1, 3, "Low Phaser", 18272, 228, true, 2, true },
    { 0, 4, "Flangus", 15232, 190, true, 1, false },
    { 0, 4, "Jet-Up", 15232, 190, true, 1, false },
    { 0, 4, "Metalizer", 15232, 190, true, 1, false },
    { 1, 4, "Flangus", 15232, 190, true, 2, false },
    { 1, 4, "Jet-Up", 15232, 190, true, 2, false },
    { 1, 4, "Metalizer", 15232, 190, true, 2, false },
    { 0, 5, "Basic Slicer", 14992, 187, true, 1, false },
    { 0, 5, "Fast Gate", 16592, 207, true, 1, false },
    { 1, 5, "Basic Slicer", 16592, 207, true, 2, false },
    { 1, 5, "Fast Gate", 16592, 207, true, 1, true },
    { 0, 7, "Crush", 10752, 134, true, 1, false },
    { 1, 7, "Crush", 10752, 134, true, 2, false },
    { 0, 8, "Bliss", 10752, 134, true, 1, false },
    { 1, 8, "Bliss", 10752, 134, true, 1, false },
    { 0, 13, "Big Bright Hall", 18592, 232, false, 1, false },
    { 0, 13, "Freezer", 18592, 232, false, 1, false },
    { 0, 13, "Reactor", 18592, 232, false, 1, false },
    { 1, 13, "Big Bright Hall", 18592, 232, false, 2, false },
    { 1, 13, "Freezer", 18592, 232, false, 1, true },
    { 1, 13, "Reactor", 18592, 232, false, 2, false },
};

// Walks the list for one table and type and returns a pointer to the first entry of that name, or
// null when there is none.
const fx::PresetDescriptor* find(int table, int32_t type, const char* name)
{
    int32_t count = 0;
    fx::PresetDescriptor* d = fx::BuiltInPresets::getInstance().getPresets(table, type, count);
    for (int32_t i = 0; i < count; ++i)
        if (d[i].hasName(name))
            return &d[i];
    return nullptr;
}

core::Ref<fx::Fx> load(const fx::PresetDescriptor& d, int32_t type)
{
    core::Ref<fx::Fx> effect = fx::MiniFxCreators::createMacroFx(type);
    fx::TweakSheetParser parser;
    // A failed read is reported but does not stop the test: the effect is returned all the same,
    // still with the values it was created with, because read leaves its target untouched on
    // failure.
    EXPECT_TRUE(parser.read(d.blob, static_cast<size_t>(d.size), *effect)) << d.name;
    return effect;
}

TEST_F(BuiltInPresetsTest, ListingMatchesTheTablesAndEverySheetAddressesItsEffect)
{
    int listed = 0;
    for (int table = 0; table < 2; ++table)
        for (const auto& entry : fx::MiniFxCreators::entries)
        {
            int32_t count = 0;
            fx::BuiltInPresets::getInstance().getPresets(table, entry.type, count);
            listed += count;
        }
    // 30 is also the number of rows in the expected table. The loop below looks only at those
    // rows, so this total is what notices a preset that was added to the listing without a row.
    EXPECT_EQ(listed, 30);
    EXPECT_EQ(fx::BuiltInPresets::getNumUnknownSettings(), 0);

    for (const Expected& e : expected)
    {
        SCOPED_TRACE(juce::String(e.table) + " " + e.name);
        const fx::PresetDescriptor* d = find(e.table, e.type, e.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->size, e.bytes);
        EXPECT_EQ(d->optionA, e.optionA);
        EXPECT_FALSE(d->optionB);
        EXPECT_TRUE(d->enabled);
        EXPECT_EQ(d->variant, e.variant);
        if (e.table == 1)
        {
            // Compares addresses, not contents: two sheets with equal bytes stored twice would
            // count as not shared.
            EXPECT_EQ(d->blob == find(0, e.type, e.name)->blob, e.sharesTable0Sheet);
        }

        core::Ref<fx::TweakSheetModel> model = new fx::TweakSheetModel();
        // This has to be an ASSERT, since the model's header and records are undefined after a
        // failed parse and the checks below read both.
        ASSERT_TRUE(model->parse(d->blob, static_cast<size_t>(d->size)));
        EXPECT_EQ(model->getHeader().recordCount, e.records);

        // Every record names a tweak of the effect, and table 0 drives axis 0 only.
        core::Ref<fx::Fx> effect = fx::MiniFxCreators::createMacroFx(e.type);
        for (const auto& r : model->getRecords())
        {
            EXPECT_GE(effect->findTweak(r.name), 0) << r.name;
            const int index = effect->findTweak(r.name);
            // The index is tested again because the EXPECT above does not stop the loop, and a
            // negative index has no information to look up. Polar tweaks are left out of the range
            // check because their values may go below 0.
            if (index >= 0 && effect->getTweakInfo(index).kind != fx::TweakInfo::polarKind)
            {
                EXPECT_TRUE(r.value >= 0.0 && r.value <= 1.0) << r.name << " " << r.value;
            }
            if (e.table == 0 && r.name.endsWith("Active") && r.valueIndex == 1)
            {
                EXPECT_NE(r.value, 1.0) << r.name;
            }
        }
    }
}

TEST_F(BuiltInPresetsTest, LowPassSweepsTheFilterDownFromFullyOpen)
{
    const fx::PresetDescriptor* d = find(0, 0, "Low-Pass");
    ASSERT_NE(d, nullptr);
    core::Ref<fx::Fx> effect = load(*d, 0);
    // Name, value index and expected value. The index selects the axis, so "FreqInvert" appears
    // twice, on for axis 0 and off for axis 1.
    const struct
    {
        const char* name;
        int valueIndex;
        double value;
    } values[] = { { "Power", 0, 1.0 },
                   { "Amount", 1, 0.0 },
                   { "FreqInvert", 0, 1.0 },
                   { "FreqInvert", 1, 0.0 },
                   { "FreqMin", 0, 0.014925 },
                   { "Wet/Dry mixEnd", 0, 0.813433 },
                   { "RezMax", 0, 0.426219 },
                   { "Freq", 0, 1.0 },
                   { "Sat Color", 0, 0.2 },
                   { "Output gainMin", 0, 0.597015 },
                   { "Output gainAsymmetry", 0, 1.0 },
                   { "RezActive", 1, 0.0 } };
    for (const auto& v : values)
    {
        const int index = effect->findTweak(v.name);
        ASSERT_GE(index, 0) << v.name;
        // The listed values are rounded to six decimals, which puts them up to 0.0000005 away from
        // the stored doubles; the tolerance covers that.
        EXPECT_NEAR(effect->getTweak(index).getValue(v.valueIndex), v.value, 1e-6)
            << v.name << "[" << v.valueIndex << "]";
    }
}

TEST_F(BuiltInPresetsTest, EveryPresetRendersCleanlyAcrossThePad)
{
    // 16384 samples. The renderer copies whole blocks, so the length must stay a multiple of
    // blockSize.
    const int samples = fxtest::blockSize * 64;
    const fxtest::Channels input = fxtest::programme(2, samples);
    // The positions run one after another on the same prepared effect, so each render starts from
    // the state the one before it left behind.
    const double positions[][2] = { { 0.0, 0.0 }, { 0.5, 0.5 }, { 1.0, 0.0 }, { 1.0, 1.0 } };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(juce::String(e.table) + " " + e.name);
        const fx::PresetDescriptor* d = find(e.table, e.type, e.name);
        ASSERT_NE(d, nullptr);
        core::Ref<fx::Fx> effect = load(*d, e.type);
        effect->setBypassed(false);
        effect->prepare({ fxtest::rate, fxtest::blockSize });
        // Built outside the allocation check below, because its constructor allocates the block
        // and the output channels.
        fxtest::Renderer renderer(2, samples);
        for (const auto& p : positions)
        {
            fx::MultiTweak<2> amount;
            amount.value[0] = p[0];
            amount.value[1] = p[1];
            effect->setTweak(1, amount);
            // Points into the renderer's own output, which the next render overwrites, so the
            // samples are examined before the position changes. It is declared out here so that
            // the audio-thread check covers the render alone and ends before the test macros run.
            const fxtest::Channels* out = nullptr;
            {
                tarvelion::test::ScopedAudioThreadCheck check("preset render");
                out = &renderer.render(*effect, input);
            }
            // Peak and finiteness are tracked separately because a NaN never raises the peak:
            // std::max(peak, NaN) returns peak. Without the flag a render full of NaN would pass
            // with a peak of 0.
            float peak = 0.0f;
            bool finite = true;
            for (const auto& channel : *out)
                for (float x : channel)
                {
                    finite = finite && std::isfinite(x);
                    peak = std::max(peak, std::abs(x));
                }
            EXPECT_TRUE(finite) << p[0] << "/" << p[1];
            // The input itself stays within 0.4 + 0.2 + 0.05 = 0.65, so a preset may add some gain
            // but must not exceed full scale.
            EXPECT_LE(peak, 1.0f) << "PEAK " << e.table << " " << e.name << " " << p[0] << "/" << p[1];
        }
        effect->release();
    }
}
} // namespace
