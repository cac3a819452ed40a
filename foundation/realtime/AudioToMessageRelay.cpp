#include "foundation/realtime/AudioToMessageRelay.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <utility>

namespace realtime
{
class AudioToMessageRelay::Dispatcher : private juce::Timer
{
public:
    static Dispatcher& get()
    {
        // Never destroyed: clients may outlive static destruction order, and the timer is stopped
        // whenever the last client goes.
        static Dispatcher* dispatcher = new Dispatcher();
        return *dispatcher;
    }

    void add(Client* client)
    {
        const juce::ScopedLock sl(lock);
        std::uint32_t slot;
        if (!freeSlots.empty())
        {
            slot = freeSlots.back();
            freeSlots.pop_back();
        }
        else
        {
            slot = slotCount++;
            if (slot / wordsPerBlock / 64 >= blocks.size())
                blocks.push_back(std::make_unique<FlagBlock>());
        }
        client->slot = slot;
        client->pendingWord = &wordOf(slot);
        client->pendingBit = std::uint64_t { 1 } << (slot % 64);
        clients.push_back({ client, client->pendingWord, client->pendingBit, client->mode });
        if (client->mode == Mode::everyTick)
        {
            // The polls run outside the lock (runPolls): they are made and ended on the message thread.
            jassert(juce::MessageManager::existsAndIsCurrentThread());
            polls.push_back(client);
        }
        if (clients.size() == 1)
            startTimer(timerInterval());
    }

    void remove(Client* client)
    {
        const juce::ScopedLock sl(lock);
        // From the newest: a client made and ended over and over (a timer started and stopped) is
        // found among the last, and its erasure moves few entries.
        const auto found = std::find_if(clients.rbegin(), clients.rend(),
                                        [client](const Entry& entry) { return entry.client == client; });
        if (found == clients.rend())
            return;
        const auto it = std::next(found).base();
        const auto index = (size_t) (it - clients.begin());
        clients.erase(it);
        // The slot's next client starts with its flag down.
        client->pendingWord->fetch_and(~client->pendingBit, std::memory_order_acq_rel);
        freeSlots.push_back(client->slot);
        // A pass in progress (this thread, inside a delivery) must not skip the next client.
        if (delivering && index < nextIndex)
            --nextIndex;
        if (const auto found = std::find(polls.rbegin(), polls.rend(), client); found != polls.rend())
        {
            const auto poll = std::next(found).base();
            const auto at = (size_t) (poll - polls.begin());
            polls.erase(poll);
            // Every pass of the polls in progress (a poll's own loop may run another inside it) keeps
            // its place and its end.
            for (auto* pass = pollPasses; pass != nullptr; pass = pass->outer)
            {
                if (at < pass->next)
                    --pass->next;
                if (at < pass->end)
                    --pass->end;
            }
        }
        if (clients.empty())
            stopTimer();
    }

    int size()
    {
        const juce::ScopedLock sl(lock);
        return (int) clients.size();
    }

    void deliverAll(int ticks = 1)
    {
        // A pass inside another (a delivery's modal loop) stands for its own ticks; the outer one
        // keeps its count.
        const auto outerTicks = std::exchange(passTicks, ticks);
        deliverRequests();
        runPolls();
        passTicks = outerTicks;
    }

    int ticksOfThisPass() const noexcept { return passTicks; }

    void addPace()
    {
        jassert(juce::MessageManager::existsAndIsCurrentThread());
        if (paces++ == 0)
        {
            countedUntilMs = juce::Time::getMillisecondCounterHiRes();
            restartTimer();
        }
    }

    void removePace()
    {
        jassert(paces > 0);
        if (--paces == 0)
            restartTimer();
    }

    void frame()
    {
        if (paces == 0)
            return;
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // The ticks since those counted last, the rest left for the next frame: at 60 frames a
        // second, 2 and 1 ticks in turn.
        const auto due = (now - countedUntilMs) / intervalMs;
        if (due < 0.5)
            return; // counted at the next frame
        const auto ticks = juce::jlimit(1, maxTicksOfAPass, juce::roundToInt(due));
        countedUntilMs = due > maxTicksOfAPass ? now : countedUntilMs + ticks * intervalMs;
        deliverAll(ticks);
    }

private:
    static constexpr int maxTicksOfAPass = 100;

    int timerInterval() const noexcept { return paces > 0 ? Pace::watchIntervalMs : intervalMs; }

    void restartTimer()
    {
        const juce::ScopedLock sl(lock);
        if (!clients.empty())
            startTimer(timerInterval());
    }

    void timerCallback() override
    {
        if (paces == 0)
        {
            deliverAll();
            return;
        }
        // The frames stopped (their window lost its native window without a word): a frame for them.
        if (juce::Time::getMillisecondCounterHiRes() - countedUntilMs >= Pace::watchIntervalMs)
            frame();
    }

    void deliverRequests()
    {
        // The lock is re-entrant: a delivery may add or remove clients (itself included); the
        // index is kept right by remove. Other threads wait; the audio thread never takes it.
        const juce::ScopedLock sl(lock);
        if (delivering)
            return;
        // Taken down before the clients' flags are read: a request raised after this is seen now
        // or at the next tick.
        if (!anyRequested.exchange(false, std::memory_order_acq_rel))
            return;
        delivering = true;
        for (nextIndex = 0; nextIndex < clients.size();)
        {
            const auto entry = clients[nextIndex++];
            // A look at the word (shared with 63 other clients, so mostly in the cache) before the
            // locked instruction that takes the flag down.
            if (entry.mode == Mode::onRequest && (entry.word->load(std::memory_order_relaxed) & entry.bit) != 0
                && (entry.word->fetch_and(~entry.bit, std::memory_order_acq_rel) & entry.bit) != 0)
                deliverOne(*entry.client);
        }
        delivering = false;
    }

    // Neither under the lock nor inside the requests' pass: a poll may run a loop of its own (the X
    // input watch hands on a click that opens a modal dialog), and the ticks inside it go on
    // delivering requests and polls as before. Every poll lives on the message thread, this one.
    void runPolls()
    {
        // By index, without a copy (this runs on every tick): a poll may end itself or others, which
        // moves the pass's place (remove), or make new ones, which come after its end and wait for
        // the next tick.
        PollPass pass { 0, polls.size(), pollPasses };
        pollPasses = &pass;
        while (pass.next < pass.end)
            deliverOne(*polls[pass.next++]);
        pollPasses = pass.outer;
    }

    static void deliverOne(Client& client)
    {
        if (!client.deliver)
            return;
        // A copy: the delivery may destroy its own client, and with it the function.
        const auto deliverNow = client.deliver;
        deliverNow();
    }

    // The clients' flags, 64 to a word, in blocks that never move (a client holds its word's
    // address); a slot goes back to the free list with its client.
    static constexpr std::uint32_t wordsPerBlock = 64;
    using FlagBlock = std::array<std::atomic<std::uint64_t>, wordsPerBlock>;
    std::atomic<std::uint64_t>& wordOf(std::uint32_t slot)
    {
        return (*blocks[slot / 64 / wordsPerBlock])[slot / 64 % wordsPerBlock];
    }

    /** A client as the requests' pass reads it, without touching the client itself. */
    struct Entry
    {
        Client* client;
        std::atomic<std::uint64_t>* word;
        std::uint64_t bit;
        Mode mode;
    };

    struct PollPass
    {
        size_t next, end;
        PollPass* outer;
    };

    juce::CriticalSection lock;
    std::vector<Entry> clients; // in the order they came
    std::vector<std::unique_ptr<FlagBlock>> blocks;
    std::vector<std::uint32_t> freeSlots;
    std::uint32_t slotCount = 0;
    std::vector<Client*> polls;     // the clients of Mode::everyTick, in the same order
    PollPass* pollPasses = nullptr; // the passes in progress, innermost first (message thread)
    size_t nextIndex = 0;
    bool delivering = false;
    // Message thread: the pass's ticks, the paces held, and the frames' time.
    int passTicks = 1;
    std::atomic<int> paces { 0 }; // read by add on any thread
    double countedUntilMs = 0.0;  // the time up to which the frames' ticks were counted
};

AudioToMessageRelay::Client::Client(std::function<void()> deliverFunction, Mode deliveryMode)
    : deliver(std::move(deliverFunction)), mode(deliveryMode)
{
    Dispatcher::get().add(this);
}

AudioToMessageRelay::Client::~Client() { Dispatcher::get().remove(this); }

void AudioToMessageRelay::deliverPending() { Dispatcher::get().deliverAll(); }

int AudioToMessageRelay::ticksOfThisPass() noexcept { return Dispatcher::get().ticksOfThisPass(); }

AudioToMessageRelay::Pace::Pace() { Dispatcher::get().addPace(); }

AudioToMessageRelay::Pace::~Pace() { Dispatcher::get().removePace(); }

void AudioToMessageRelay::Pace::frame() { Dispatcher::get().frame(); }

int AudioToMessageRelay::getNumClients() { return Dispatcher::get().size(); }
} // namespace realtime
