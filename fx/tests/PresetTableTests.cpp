/*
 * Checks the preset descriptors and the table that finds them by effect type and index. The table
 * works on the caller's own descriptor arrays: lookups return references into them and enabling a
 * preset writes to them, so an array must outlive its use through the table. Lookups that find
 * nothing yield one shared invalid descriptor instead of failing.
 */
#include "fx/presets/PresetTable.h"

#include <gtest/gtest.h>

namespace
{
const uint8_t sheetA[4] = { 1, 2, 3, 4 };
const uint8_t sheetB[2] = { 5, 6 };
} // namespace

TEST(PresetDescriptor, CopiesEveryFieldAndCutsTheNameAt24Bytes)
{
    const fx::PresetDescriptor d(sheetA, 4, "Low-Pass", true, false, true, 2);
    // Compares addresses: the descriptor points at the caller's bytes and makes no copy of them.
    EXPECT_EQ(d.blob, sheetA);
    EXPECT_EQ(d.size, 4);
    EXPECT_EQ(d.getName(), "Low-Pass");
    EXPECT_TRUE(d.optionA);
    EXPECT_FALSE(d.optionB);
    EXPECT_TRUE(d.enabled);
    EXPECT_EQ(d.variant, 2);

    // The 26 letters are cut after the 24th, so y and z are lost.
    EXPECT_EQ(fx::PresetDescriptor(nullptr, 0, "abcdefghijklmnopqrstuvwxyz", false, false, false, 0).getName(),
              "abcdefghijklmnopqrstuvwx");
    // 23 ASCII bytes then a two-byte character: the character does not fit and is left out whole.
    const juce::String accented = juce::String("abcdefghijklmnopqrstuvw") + juce::String::charToString(0xe9);
    EXPECT_EQ(fx::PresetDescriptor(nullptr, 0, accented.toRawUTF8(), false, false, false, 0).getName(),
              "abcdefghijklmnopqrstuvw");
}

TEST(PresetTable, AbsentTypesAnswerNothingAndTheInvalidDescriptor)
{
    fx::PresetTable table;
    fx::PresetDescriptor presets[] = { { sheetA, 4, "A", false, false, false, 1 } };
    table.addPresets(3, presets, 1);

    // A type that was not registered, an index one past the end and a negative index.
    for (const auto& [type, index] : { std::pair { 4, 0 }, std::pair { 3, 1 }, std::pair { 3, -1 } })
    {
        const fx::PresetDescriptor& d = table.getPreset(type, index);
        EXPECT_EQ(&d, &fx::PresetDescriptor::getInvalid());
        EXPECT_EQ(d.blob, nullptr);
        EXPECT_EQ(d.size, 0);
        EXPECT_EQ(d.getName(), "invalid");
        EXPECT_FALSE(d.enabled);
    }
    EXPECT_EQ(table.getNumPresets(4), 0);
    // Type 3 has a preset, yet it has no secondary ones: addPresets fills just the primary list.
    for (int type : { 0, 3, 13 })
    {
        EXPECT_EQ(table.getNumSecondaryPresets(type), 0);
        EXPECT_EQ(table.getSecondaryPreset(type, 0).blob, nullptr);
    }
}

TEST(PresetTable, TheFirstRegistrationWinsAndTypesListInAscendingOrder)
{
    fx::PresetTable table;
    fx::PresetDescriptor first[] = { { sheetA, 4, "One", false, false, true, 1 },
                                     { sheetB, 2, "Two", false, false, true, 1 } };
    fx::PresetDescriptor second[] = { { sheetB, 2, "Other", false, false, true, 1 } };
    fx::PresetDescriptor others[] = { { sheetB, 2, "X", false, false, true, 1 } };
    // Registered as 13, 3, 0 so that the ascending list at the end cannot come from insertion
    // order.
    table.addPresets(13, others, 1);
    table.addPresets(3, first, 2);
    table.addPresets(3, second, 1);
    table.addPresets(0, others, 1);

    // The second registration for type 3 is dropped whole, neither appended to the first nor put
    // in its place.
    EXPECT_EQ(table.getNumPresets(3), 2);
    EXPECT_EQ(&table.getPreset(3, 1), &first[1]);
    // The 99 put in beforehand must survive, because getFxTypes appends to the array without
    // clearing it.
    juce::Array<int32_t> types { 99 };
    table.getFxTypes(types);
    EXPECT_EQ(types, juce::Array<int32_t>({ 99, 0, 3, 13 }));
}

TEST(PresetTable, EnablePresetEnablesOnlyTheFirstMatchInTypeOrder)
{
    fx::PresetTable table;
    fx::PresetDescriptor low[] = { { sheetA, 4, "Shared", false, false, false, 1 },
                                   { sheetA, 4, "Shared", false, false, false, 1 } };
    fx::PresetDescriptor high[] = { { sheetB, 2, "Shared", false, false, false, 1 } };
    // Type 7 is registered before type 2, so a search in registration order would enable high[0]
    // instead of low[0].
    table.addPresets(7, high, 1);
    table.addPresets(2, low, 2);

    table.enablePreset("Shared");
    EXPECT_TRUE(low[0].enabled);
    EXPECT_FALSE(low[1].enabled);
    EXPECT_FALSE(high[0].enabled);

    table.enablePreset("shared"); // names compare exactly
    table.enablePreset("Missing");
    EXPECT_FALSE(low[1].enabled);
    EXPECT_FALSE(high[0].enabled);
}
