/*
 * Applies controller commands to normal-valued controls, going through take-over where it applies,
 * and tells listeners while controller and fader disagree. When a command leaves the fader away
 * from the controller's value, perform posts a notice through the centre. Queued notices are
 * handed one by one to the listeners on the message thread, where a timer per address later ends
 * the hint. The lock guards the records and the queue, and is released before a control or
 * listener is called.
 */
#include "control/ControlCenterTakeOver.h"

#include "control/Control.h"
#include "control/ControlCenterListeners.h"

#include <algorithm>

namespace control::centre
{
TakeOver::TakeOver(ControlCenter& owner) : centre(owner) { queue.reserve(24); }

void TakeOver::post(const ControlAddress& address, const ControlValue& controllerValue,
                    const ControlValue& controlValue)
{
    {
        // A replaced notice keeps its place: with A and B waiting, a new A is still told first,
        // with its latest values.
        const std::lock_guard<std::mutex> guard(lock);
        const auto same = std::find_if(queue.begin(), queue.end(), [&](const auto& n) { return n.address == address; });
        if (same != queue.end())
            *same = { address, controllerValue, controlValue };
        else
            queue.push_back({ address, controllerValue, controlValue });
    }
    // Requested once the notice is stored and the lock released, so the delivery that follows
    // finds it.
    relay.request();
}

void TakeOver::ensureState(const ControlAddress& address)
{
    const std::lock_guard<std::mutex> guard(lock);
    // An existing record keeps its value and tag.
    records.try_emplace(address);
}

void TakeOver::resetState(const ControlAddress& address)
{
    const std::lock_guard<std::mutex> guard(lock);
    // Only the tag is cleared; the last controller value stays.
    records[address].tag = 0;
}

void TakeOver::addListener(ControlCenter::TakeOverListener& listener) { appendOnce(listeners, &listener); }
void TakeOver::removeListener(ControlCenter::TakeOverListener& listener) { erase(listeners, &listener); }

void TakeOver::perform(NormalValueControl& control, const ControlCommand& command, ControlValue& value)
{
    const auto& action = command.action;
    control.getValue(value);
    // Values that are not normal skip take-over and leave the record alone.
    if (!value.isNormal())
    {
        action.applyTo(value);
        control.setValue(value);
        return;
    }

    // A copy of the address's record: two threads moving one fader keep the map intact, and the
    // setter never runs under the lock.
    Record record;
    {
        const std::lock_guard<std::mutex> guard(lock);
        record = records[command.address];
    }

    // The bypass starts on, so take-over begins only after enable().
    if (!isBypassed() && action.usesTakeOver())
    {
        // With no earlier position known, the current one stands in, so applyTo gets no movement
        // to judge by.
        if (record.lastControllerValue.isInvalid())
            record.lastControllerValue = action.getParameter();
        const ControlValue before(value);
        action.applyTo(value, record.lastControllerValue, record.tag);
        // If the fader stays at 0.8 while the controller asks for 0.2, nothing is set and a notice
        // goes out; if both are 0.8, neither happens.
        if (value != before)
            control.setValue(value);
        else if (action.getParameterRef() != value)
            centre.postTakeOver(command.address, action.getParameter());
        record.lastControllerValue = action.getParameter();
        record.tag = action.getTakeOverState();
    }
    else
    {
        // Here the control is set even when its value does not change, and only a setNormalKind
        // parameter counts as a controller position.
        action.applyTo(value);
        if (action.getKind() == ControlAction::setNormalKind)
            record.lastControllerValue = action.getParameter();
        control.setValue(value);
        record.tag = 0;
    }

    const std::lock_guard<std::mutex> guard(lock);
    auto& stored = records[command.address];
    stored.lastControllerValue.invalidate(); // an invalid value is otherwise not assigned
    stored.lastControllerValue = record.lastControllerValue;
    stored.tag = record.tag;
}

void TakeOver::deliver()
{
    for (;;)
    {
        Notice notice;
        {
            // Held only while the oldest notice is taken out: a listener that posts during tell
            // would otherwise wait on this lock for ever. The loop also picks up what it posts.
            const std::lock_guard<std::mutex> guard(lock);
            if (queue.empty())
                return;
            notice = queue.front();
            queue.erase(queue.begin());
        }
        tell(notice);
    }
}

void TakeOver::tell(const Notice& notice)
{
    // Listeners may add or remove themselves while being told, so the loop walks a copy; one added
    // now first hears the next notice.
    const auto round = listeners;
    for (auto* listener : round)
        if (contains(listeners, listener)) // one removed by an earlier listener is skipped
            listener->takeOverChanged(notice.address, notice.controllerValue, notice.controlValue);

    const auto timer =
        std::find_if(timers.begin(), timers.end(), [&](const auto& t) { return t.address == notice.address; });
    if (notice.controllerValue != notice.controlValue)
    {
        int id = 0;
        if (timer != timers.end())
        {
            id = timer->id;
        }
        else
        {
            // The list is sorted by id, so the last entry has the highest: ids 0 and 2 give 3,
            // which no running timer uses.
            id = timers.empty() ? 0 : timers.back().id + 1;
            timers.push_back({ notice.address, id });
        }
        startTimer(id, ControlCenter::takeOverHintMs); // restarts a running one
    }
    else if (timer != timers.end())
    {
        stopTimer(timer->id);
        timers.erase(timer);
    }
    std::sort(timers.begin(), timers.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
}

void TakeOver::timerCallback(int timerID)
{
    const auto timer = std::find_if(timers.begin(), timers.end(), [&](const auto& t) { return t.id == timerID; });
    if (timer == timers.end())
        return;
    const auto address = timer->address;
    // Removed before the notices are posted, so tell finds no entry for the address. The timer
    // would keep firing if it were not stopped as well.
    timers.erase(timer);
    stopTimer(timerID);

    // The controller has been still: tell the listeners the current value twice, which ends the hint.
    ControlValue current;
    centre.getControlValue(address, current);
    centre.postTakeOver(address, current);
}
} // namespace control::centre
