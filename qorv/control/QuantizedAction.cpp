/*
 * Holds one scheduled action in a pool of slots and performs it on a target. Scheduling and
 * clearing go through publish, which fills a claimed slot and swaps one 64-bit word to name it;
 * readers copy the named slot and check the word again. armOrPerform runs the schedule or arms a
 * countdown, while performNow runs it without asking the clock. A run calls the target's hook
 * first and then clears by the word it read.
 */
#include "qorv/control/QuantizedAction.h"

#include "foundation/realtime/RestWake.h"

#include <cmath>

namespace qorv
{
namespace
{
constexpr double sameValueTolerance = 2.220446049250313e-16;

// The tolerance is absolute, so for numbers of 2 and above only equal doubles pass. A NaN never
// passes, so a NaN value or offset counts as a change every time.
bool same(double a, double b) { return std::abs(a - b) <= sameValueTolerance; }

// The switch state is left out as well as the kind: going from scheduleSwitchOn to
// scheduleSwitchOff with the same numbers reports no change, though the new state is published.
bool sameParameters(const QuantizedAction::Schedule& a, const QuantizedAction::Schedule& b)
{
    return a.division == b.division && same(a.value, b.value) && same(a.offset, b.offset)
           && a.waitForNextBoundary == b.waitForNextBoundary;
}

QuantizedAction::Schedule cleared(const QuantizedAction::Schedule& s)
{
    QuantizedAction::Schedule idle;
    idle.switchState = s.switchState;
    return idle;
}

static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<double>::is_always_lock_free,
              "the schedule is shared with the audio thread");
} // namespace

// Indexed by Kind; none has no runner.
const QuantizedAction::Runner QuantizedAction::runners[] = {
    nullptr,
    &QuantizedAction::runValue,
    &QuantizedAction::runValueAndCommit,
    &QuantizedAction::runAlternateValue,
    &QuantizedAction::runSwitch,
    &QuantizedAction::runPerform,
};

QuantizedAction::QuantizedAction(QuantizedActionTarget& t) : target(t)
{
    // If it were left free, claimSlot would hand it out first and a writer would overwrite the
    // schedule still published.
    slots[0].free.store(false); // slot 0 holds the idle schedule published at stamp 0
}

void QuantizedAction::load(const Slot& slot, Schedule& out)
{
    out.kind = (Kind) slot.kind.load();
    out.division = slot.division.load();
    out.value = slot.value.load();
    out.offset = slot.offset.load();
    out.waitForNextBoundary = slot.waitForNextBoundary.load();
    out.switchState = slot.switchState.load();
}

// Call only with a slot from claimSlot that is not yet published. These writes precede the
// exchange on current, so a reader that sees the new word sees them all.
void QuantizedAction::store(Slot& slot, const Schedule& s)
{
    slot.kind.store((int32_t) s.kind);
    slot.division.store(s.division);
    slot.value.store(s.value);
    slot.offset.store(s.offset);
    slot.waitForNextBoundary.store(s.waitForNextBoundary);
    slot.switchState.store(s.switchState);
}

uint64_t QuantizedAction::readSchedule(Schedule& out) const
{
    // The slot that is published stays unwritten for as long as it is published, so an unchanged
    // published word after the copy proves the copy whole. A retry means a writer has just
    // published: it never waits for another thread to make progress.
    for (;;)
    {
        const uint64_t published = current.load();
        load(slots[published & slotMask], out);
        if (current.load() == published)
            return published;
    }
}

QuantizedAction::Schedule QuantizedAction::getSchedule() const
{
    Schedule s;
    readSchedule(s);
    return s;
}

int QuantizedAction::claimSlot()
{
    // Never more than five slots are taken at once (see numSlots), so the first pass finds one.
    for (;;)
        for (int i = 0; i < numSlots; ++i)
        {
            bool expected = true;
            if (slots[i].free.compare_exchange_strong(expected, false))
                return i;
        }
}

// makeNext runs once per attempt, so it must derive next from its arguments and leave no other
// trace. Write::unchanged still publishes: the stamp grows, and a clearIf for the earlier word
// then skips.
template <typename MakeNext>
bool QuantizedAction::publish(MakeNext&& makeNext)
{
    const realtime::RestWake::Change change;
    const int mine = claimSlot();
    for (;;)
    {
        uint64_t published = current.load();
        // May be torn when another writer publishes meanwhile; the exchange below then fails.
        Schedule now;
        load(slots[published & slotMask], now);
        Schedule next = now;
        const Write write = makeNext(published, now, next);
        if (write == Write::skip)
        {
            slots[mine].free.store(true);
            return false;
        }

        store(slots[mine], next);
        const uint64_t divided = next.division != clocks::BeatClock::noDivision ? dividedBit : 0;
        // From word 0, a first schedule with a division in slot 1 gives 1 << 4 | 8 | 1 = 25;
        // clearing it through slot 0 gives 2 << 4 = 32. The growing stamp tells two uses of the
        // same slot apart, so an exchange based on an older use fails.
        const uint64_t stamped = (((published >> stampShift) + 1) << stampShift) | divided | (uint64_t) mine;
        if (current.compare_exchange_strong(published, stamped))
        {
            // Freed only after the exchange, as another writer may claim and overwrite it at once.
            // A reader still copying it notices the new word and retries.
            slots[published & slotMask].free.store(true);
            return write == Write::changed;
        }
    }
}

bool QuantizedAction::schedule(Kind kind, int division, double value, double offset, bool wait, const bool* switchState)
{
    const bool changed = publish([&](uint64_t, const Schedule& now, Schedule& next) {
        next.kind = kind;
        next.division = division;
        next.value = value;
        next.offset = offset;
        next.waitForNextBoundary = wait;
        if (switchState != nullptr)
            next.switchState = *switchState;
        return sameParameters(now, next) ? Write::unchanged : Write::changed;
    });
    // performNow passes delayMs on, so lateness left from an earlier action must not reach this
    // one.
    delayMs.store(0.0);
    return changed;
}

bool QuantizedAction::scheduleValue(int division, double value, double offset)
{
    return schedule(Kind::value, division, value, offset, false, nullptr);
}

bool QuantizedAction::scheduleValueAndCommit(int division, double value, double offset)
{
    return schedule(Kind::valueAndCommit, division, value, offset, false, nullptr);
}

bool QuantizedAction::scheduleAlternateValue(int division, double value, double offset)
{
    return schedule(Kind::alternateValue, division, value, offset, false, nullptr);
}

bool QuantizedAction::scheduleSwitchOn(int division, double value, double offset)
{
    const bool on = true;
    return schedule(Kind::switchState, division, value, offset, true, &on);
}

bool QuantizedAction::scheduleSwitchOff(int division, double value, double offset)
{
    const bool off = false;
    return schedule(Kind::switchState, division, value, offset, true, &off);
}

bool QuantizedAction::schedulePerform(int division)
{
    return schedule(Kind::perform, division, 0.0, 0.0, true, nullptr);
}

bool QuantizedAction::schedulePerformAt(int division, double offset)
{
    return schedule(Kind::perform, division, 0.0, offset, false, nullptr);
}

bool QuantizedAction::setParameters(int division, bool waitForNextBoundary, double value, double offset)
{
    const bool changed = publish([&](uint64_t, const Schedule& now, Schedule& next) {
        next.division = division;
        next.waitForNextBoundary = waitForNextBoundary;
        next.value = value;
        next.offset = offset;
        return sameParameters(now, next) ? Write::unchanged : Write::changed;
    });
    delayMs.store(0.0);
    return changed;
}

void QuantizedAction::clear()
{
    publish([](uint64_t, const Schedule& now, Schedule& next) {
        next = cleared(now);
        return Write::changed;
    });
    delayMs.store(0.0);
}

void QuantizedAction::clearIf(uint64_t ran)
{
    // Only the schedule that ran is cleared: one published since is left for its own boundary.
    const bool clearedIt = publish([ran](uint64_t published, const Schedule& now, Schedule& next) {
        // Tested again on each attempt: if a new schedule wins the exchange, the next round sees
        // its word and skips.
        if (published != ran)
            return Write::skip;
        next = cleared(now);
        return Write::changed;
    });
    if (clearedIt)
        delayMs.store(0.0);
}

void QuantizedAction::run(const Schedule& s, uint64_t published, double delay)
{
    const auto index = (size_t) s.kind;
    if (index < std::size(runners) && runners[index] != nullptr)
        (this->*runners[index])(s, published, delay);
}

// Clears after the hook, so a schedule that the hook itself sets has a newer stamp and stays.
void QuantizedAction::runValue(const Schedule& s, uint64_t published, double delay)
{
    target.applyQuantizedValue(s.value, delay);
    clearIf(published);
}

void QuantizedAction::runValueAndCommit(const Schedule& s, uint64_t published, double delay)
{
    target.applyQuantizedValue(s.value, delay);
    target.commitQuantizedValue();
    clearIf(published);
}

void QuantizedAction::runAlternateValue(const Schedule& s, uint64_t published, double delay)
{
    target.applyAlternateQuantizedValue(s.value, delay);
    clearIf(published);
}

void QuantizedAction::runSwitch(const Schedule& s, uint64_t published, double)
{
    target.applyQuantizedSwitch(s.switchState);
    clearIf(published);
}

// On false the published word stays as it is, division included, so armOrPerform finds the action
// again in a later block.
void QuantizedAction::runPerform(const Schedule&, uint64_t published, double)
{
    if (target.performQuantizedAction())
        clearIf(published);
}

void QuantizedAction::performNow()
{
    Schedule s;
    const uint64_t published = readSchedule(s);
    run(s, published, delayMs.load());
}

void QuantizedAction::armOrPerform(clocks::BeatClock& clock, QuantizedActionDelay& delay)
{
    if (!hasDivision())
        return; // nothing to arm (one read: every block asks)
    Schedule s;
    const uint64_t published = readSchedule(s);
    // Another thread may have cleared the schedule since hasDivision, so the copy is checked too.
    if (s.division == clocks::BeatClock::noDivision)
        return;

    // Must come before the boundary times: a stopped SimpleBeatClock returns 0 for both, and a
    // waiting schedule would arm 0 ms, which does not count as pending.
    if (!clock.isRunning())
    {
        delayMs.store(0.0);
        run(s, published, 0.0);
        return;
    }

    const double sinceBoundary = -clock.getPreviousDivisionTime(s.division, s.offset);
    const double toNextBoundary = clock.getNextDivisionTime(s.division, s.offset);
    // With boundaries 500 ms apart, 4 ms past one runs now with a delay of 4, while 12 ms past
    // arms 488. With waitForNextBoundary set, 4 ms past arms 496.
    if (!s.waitForNextBoundary && sinceBoundary < lateToleranceMs)
    {
        delayMs.store(sinceBoundary);
        run(s, published, sinceBoundary);
        return;
    }
    delay.setPendingMs(toNextBoundary);
}
} // namespace qorv
