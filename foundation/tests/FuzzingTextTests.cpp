#include "foundation/core/fuzz/DocumentFuzzing.h"

#include <gtest/gtest.h>

// The fuzzers' mutator reads every input as text, the empty one too: libFuzzer hands it an empty
// block, whose data is null.
TEST(FuzzingText, ReadsEmptyTruncatedAndForeignBytes)
{
    EXPECT_TRUE(core::fuzzing::textOf(nullptr, 0).isEmpty());
    const juce::MemoryBlock empty;
    EXPECT_TRUE(core::fuzzing::textOf(static_cast<const uint8_t*>(empty.getData()), empty.getSize()).isEmpty());

    const uint8_t withZero[] = { 'a', 'b', 0, 'c' };
    EXPECT_EQ(core::fuzzing::textOf(withZero, sizeof(withZero)), "ab");
    const uint8_t latin[] = { 'a', 0xe9 };
    EXPECT_EQ(core::fuzzing::textOf(latin, sizeof(latin)).length(), 2);
}
