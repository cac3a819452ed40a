/*
 * Keeps one list of polls behind a single relay client and runs them in order of registration. A
 * SharedPoll joins the list when constructed and leaves it when destroyed, and the client exists
 * only while the list has entries. onTick gathers relay ticks until a period is full, then walks
 * the list by index. The list and its indices have no lock, so all of it relies on staying on the
 * message thread.
 */
#include "foundation/realtime/SharedPoll.h"

#include "foundation/realtime/AudioToMessageRelay.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace realtime
{
static_assert(SharedPoll::periodMs % AudioToMessageRelay::intervalMs == 0);

class SharedPoll::Timer
{
public:
    static Timer& get()
    {
        // Never destroyed: it leaves the relay with the last poll.
        static Timer* timer = new Timer();
        return *timer;
    }

    void add(SharedPoll* poll)
    {
        polls.push_back(poll);
        if (tick == nullptr)
            tick = std::make_unique<AudioToMessageRelay::Client>([this] { onTick(); },
                                                                 AudioToMessageRelay::Mode::everyTick);
    }

    void remove(SharedPoll* poll)
    {
        const auto it = std::find(polls.begin(), polls.end(), poll);
        if (it == polls.end())
            return;
        const auto at = (size_t) (it - polls.begin());
        polls.erase(it);
        if (polling)
        {
            // Erasing moves later entries down one. With A, B, C and B running, next is 2;
            // removing A puts C at index 1, so next becomes 1 and end drops from 3 to 2. Without
            // this C would be skipped.
            if (at < next)
                --next;
            if (at < end)
                --end;
        }
        if (polls.empty())
        {
            tick.reset(); // the relay allows it inside the client's own delivery
            ticks.reset();
        }
    }

private:
    void onTick()
    {
        ticks.count();
        if (polling || !ticks.takePeriod(ticksPerPeriod))
            return;
        polling = true;
        // end is fixed at the start, so a poll appended during the pass lies beyond it.
        for (next = 0, end = polls.size(); next < end;)
        {
            // A copy: the poll may end its own SharedPoll, and with it the function.
            const auto run = polls[next++]->poll;
            run();
        }
        polling = false;
    }

    static constexpr int ticksPerPeriod = periodMs / AudioToMessageRelay::intervalMs;

    std::vector<SharedPoll*> polls;
    std::unique_ptr<AudioToMessageRelay::Client> tick;
    size_t next = 0, end = 0;
    AudioToMessageRelay::TickCount ticks;
    bool polling = false;
};

SharedPoll::SharedPoll(std::function<void()> pollFunction) : poll(std::move(pollFunction)) { Timer::get().add(this); }

SharedPoll::~SharedPoll() { Timer::get().remove(this); }
} // namespace realtime
