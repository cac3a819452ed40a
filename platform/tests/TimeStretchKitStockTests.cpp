#include "platform/stretch/TimeStretchKitStock.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using platform::stretch::TimeStretchKit;
using platform::stretch::TimeStretchKitStock;

namespace
{
constexpr int block = 512;
const TimeStretchKitStock::Arguments finer { block, 2, 48000.0f, TimeStretchKit::finerShortWindow, 0.1f };
const TimeStretchKitStock::Arguments faster { block, 2, 48000.0f, TimeStretchKit::faster, 0.1f };

/** The left channel of a second of a 330 Hz sine through the kit, settled first at the factors and
    played at them. */
std::vector<float> stretchedSine(TimeStretchKit& kit, float pitch, float stretch)
{
    kit.settle(pitch, stretch);
    kit.setFactors(pitch, stretch);
    std::vector<float> in(static_cast<size_t>(kit.getMaxFramesNeeded())), out0(block), out1(block), played;
    long long position = 0;
    for (int b = 0; b < 48000 / block; ++b)
    {
        const int needed = kit.framesNeeded(block);
        for (int i = 0; i < needed; ++i)
            in[static_cast<size_t>(i)] =
                0.5f * std::sin(2.0 * M_PI * 330.0 * static_cast<double>(position++) / 48000.0);
        const float* inputs[] { in.data(), in.data() };
        float* outputs[] { out0.data(), out1.data() };
        EXPECT_EQ(kit.process(inputs, needed, outputs, block), 0);
        played.insert(played.end(), out0.begin(), out0.end());
    }
    return played;
}
} // namespace

TEST(TimeStretchKitStock, OrdersAreMadeOnItsThreadTakenOldestFirstAndWithdrawnWhenNoneIsReady)
{
    // Kept until the test ends: the makers run at a lower priority, and on a loaded two-core
    // machine a last one took longer than the default keep after the first, which then went.
    TimeStretchKitStock stock(600000);
    stock.order(finer, 2);
    stock.order(faster);
    // Refused as create refuses them: nothing is ordered.
    for (auto refused : { TimeStretchKitStock::Arguments { 0, 2, 48000.0f, 2, 0.1f },
                          TimeStretchKitStock::Arguments { block, 2, 1000.0f, 2, 0.1f },
                          TimeStretchKitStock::Arguments { block, 2, 48000.0f, 7, 0.1f },
                          TimeStretchKitStock::Arguments { block, 2, 48000.0f, 2, 1.5f } })
        stock.order(refused);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return stock.getReadyCount() == 3; }, 120000));
    EXPECT_EQ(stock.getOrderedCount(), 0);
    EXPECT_EQ(stock.getMadeCount(), 3);

    const auto first = stock.take(finer);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getEngineVersion(), 3);
    EXPECT_EQ(first->getOutputBlockSize(), block);
    const auto fast = stock.take(faster);
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->getEngineVersion(), 2);
    EXPECT_NE(stock.take(finer), nullptr);
    EXPECT_EQ(stock.take(finer), nullptr);
}

TEST(TimeStretchKitStock, EachOrderTakenAtOnceIsMadeByTheStockOrWithdrawnNeverBoth)
{
    // Taken before it is made: an order not begun is withdrawn (the caller makes its own), one
    // being made is waited for; the stock makes none that no one takes, with one thread or several.
    for (const int makers : { 1, 3 })
    {
        SCOPED_TRACE(std::to_string(makers) + " makers");
        // Kept until the test ends, as above.
        TimeStretchKitStock stock(600000, makers);
        stock.order(faster, 6);
        int taken = 0, withdrawn = 0;
        for (int i = 0; i < 6; ++i)
            (stock.take(faster) != nullptr ? taken : withdrawn) += 1;
        EXPECT_EQ(stock.getOrderedCount(), 0);
        EXPECT_EQ(stock.getReadyCount(), 0);
        EXPECT_EQ(stock.getMadeCount(), taken);
        EXPECT_EQ(stock.take(faster), nullptr);
        // Ordered again and made whole, by as many threads as the stock runs.
        stock.order(faster, 6);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return stock.getReadyCount() == 6; }, 120000));
        EXPECT_EQ(stock.getMadeCount(), taken + 6);
    }
}

TEST(TimeStretchKitStock, AnInstanceFromTheStockPlaysAsOneMadeOnTheSpot)
{
    // The stock settles what it makes at factors 1: a player's settle there has nothing left to do,
    // and one at other factors settles it again; either way it plays as one made and settled then.
    struct Case
    {
        float pitch, stretch;
    };
    for (const auto c : { Case { 1.0f, 1.0f }, Case { 1.0f, 1.25f }, Case { 1.12f, 0.96f } })
    {
        SCOPED_TRACE("pitch " + std::to_string(c.pitch) + ", stretch " + std::to_string(c.stretch));
        TimeStretchKitStock stock;
        stock.order(finer);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return stock.getReadyCount() == 1; }, 30000));
        auto stocked = stock.take(finer);
        auto made = TimeStretchKit::create(block, 2, 48000.0f, TimeStretchKit::finerShortWindow, 0.1f);
        ASSERT_NE(stocked, nullptr);
        ASSERT_NE(made, nullptr);
        const auto fromStock = stretchedSine(*stocked, c.pitch, c.stretch);
        EXPECT_EQ(fromStock, stretchedSine(*made, c.pitch, c.stretch));
        float peak = 0.0f;
        for (auto sample : fromStock)
            peak = std::max(peak, std::abs(sample));
        EXPECT_GT(peak, 0.3f);
    }
}

TEST(TimeStretchKitStock, AnInstanceNoOneTakesGoesAndTheNextOrderIsMadeAgain)
{
    TimeStretchKitStock stock(50);
    stock.order(faster);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return stock.getMadeCount() == 1; }, 30000));
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return stock.getReadyCount() == 0; }, 30000));
    EXPECT_EQ(stock.take(faster), nullptr);
    // The stock's thread has ended with nothing left; an order starts it again.
    stock.order(faster);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return stock.getMadeCount() == 2; }, 30000));
}
