#include "foundation/realtime/ObjectHandOff.h"
#include "qorv/tests/QorvTestSupport.h"
#include "tests/AllocationGuard.h"

namespace qorv
{
namespace
{
struct Tracked
{
    explicit Tracked(int v, std::vector<int>& log) : value(v), deleted(log) {}
    ~Tracked() { deleted.push_back(value); }
    int value;
    std::vector<int>& deleted;
};

TEST(RealtimeHandOff, TheAudioSideOnlySwapsAndTheMessageSideDeletes)
{
    std::vector<int> deleted;
    Tracked* current = new Tracked(0, deleted);
    {
        realtime::ObjectHandOff<Tracked> handOff; // the EQ's preset hand-off
        handOff.publish(new Tracked(1, deleted));
        handOff.publish(new Tracked(2, deleted)); // 1 never reached the audio thread
        EXPECT_EQ(deleted, std::vector<int> { 1 });

        {
            tarvelion::test::ScopedAudioThreadCheck check("hand-off");
            Tracked* next = handOff.exchange(current);
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->value, 2);
            current = next;
            EXPECT_EQ(handOff.exchange(current), nullptr); // nothing waiting
        }
        EXPECT_TRUE(handOff.hasRetired());

        // While the returned object waits for collection, a new offer stays waiting too.
        handOff.publish(new Tracked(3, deleted)); // publishing collects 0 first
        EXPECT_EQ(deleted, (std::vector<int> { 1, 0 }));
        current = handOff.exchange(current);
        ASSERT_EQ(current->value, 3);
        handOff.publish(new Tracked(4, deleted));
        EXPECT_EQ(deleted, (std::vector<int> { 1, 0, 2 }));

        // The timer collects without another publish; the waiting offer is deleted with the hand-off.
        Tracked* taken = handOff.exchange(current);
        ASSERT_NE(taken, nullptr);
        current = taken;
        ASSERT_TRUE(test::pumpUntil([&] { return !handOff.hasRetired(); }));
        EXPECT_EQ(deleted.back(), 3);
        handOff.publish(new Tracked(5, deleted));
    }
    EXPECT_EQ(deleted.back(), 5);
    delete current;
    EXPECT_EQ(deleted.back(), 4);
}
} // namespace
} // namespace qorv
