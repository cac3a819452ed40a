/*
 * Runs one lazily made singleton through creation by racing threads, deletion and a second
 * creation. The probe asks its own holder for the object from its constructor and its destructor
 * and stores the answers, which the test checks afterwards together with the number of
 * constructions.
 */
#include "foundation/core/LazySingleton.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct LazyProbe;
core::LazySingleton<LazyProbe> lazyProbeHolder;
std::atomic<int> lazyProbesMade { 0 };

/** Asks for its own singleton while it is being made and while it is being deleted. */
struct LazyProbe
{
    LazyProbe()
    {
        ++lazyProbesMade;
        // Runs on the thread that is already making the object, so the holder has to answer null
        // here instead of waiting or making a second probe.
        seenWhileMaking = lazyProbeHolder.get();
    }
    ~LazyProbe() { seenWhileDeleting = lazyProbeHolder.getWithoutCreating(); }

    // Starts non-null, so the null the test expects can only come from the constructor's request.
    LazyProbe* seenWhileMaking = reinterpret_cast<LazyProbe*>(1);
    // Static because it is read after the object is gone.
    static inline LazyProbe* seenWhileDeleting = reinterpret_cast<LazyProbe*>(1);
};
} // namespace

TEST(LazySingleton, OneObjectForRacingThreadsNoneForItsOwnConstructorAndClearedBeforeDeletion)
{
    lazyProbesMade = 0;
    std::vector<LazyProbe*> got(8, nullptr);
    std::vector<std::thread> threads;
    tarvelion::test::ThreadJoiner joinThreads(threads);
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&got, i] {
            got[i] = lazyProbeHolder.get([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the others arrive meanwhile
                return new LazyProbe();
            });
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(lazyProbesMade.load(), 1);
    ASSERT_NE(got[0], nullptr);
    for (auto* p : got)
        EXPECT_EQ(p, got[0]);
    EXPECT_EQ(got[0]->seenWhileMaking, nullptr) << "a re-entrant request makes no second object";
    EXPECT_EQ(lazyProbeHolder.getWithoutCreating(), got[0]);

    lazyProbeHolder.destroy();
    EXPECT_EQ(LazyProbe::seenWhileDeleting, nullptr) << "the pointer is cleared before the object goes";
    EXPECT_EQ(lazyProbeHolder.getWithoutCreating(), nullptr);
    lazyProbeHolder.destroy(); // nothing left: a no-op

    // Made again on the next request.
    auto* again = lazyProbeHolder.get();
    EXPECT_EQ(lazyProbesMade.load(), 2);
    EXPECT_EQ(lazyProbeHolder.getWithoutCreating(), again);
    lazyProbeHolder.destroy();
}
