/*
 * Passes requests from other threads to the library in the order they were queued. The queue's
 * lock covers only the hand-over, and the wake event lets the thread sleep while there is nothing
 * to send.
 */
#include "remote/ykm/ModuleImpl.h"

namespace ykm
{
Module::Impl::YkmMidiThread::YkmMidiThread(Impl& owner) : juce::Thread("YkmMidiThread"), impl(owner) {}

Module::Impl::YkmMidiThread::~YkmMidiThread() { stop(5000); }

void Module::Impl::YkmMidiThread::enqueue(YkmRequest request)
{
    // A request made while stopped or unconnected is dropped, not kept for later.
    if (!isThreadRunning() || !impl.connected.load())
        return;
    {
        const juce::ScopedLock lock(queueLock);
        requests.push_back(std::move(request));
    }
    wake.signal();
}

void Module::Impl::YkmMidiThread::clearQueue()
{
    const juce::ScopedLock lock(queueLock);
    requests.clear();
}

void Module::Impl::YkmMidiThread::stop(int timeoutMs)
{
    // The exit flag comes before the signal, or the thread could wake, find no reason to end and
    // wait again. The queue is cleared last, after the wait for the thread.
    signalThreadShouldExit();
    wake.signal();
    stopThread(timeoutMs);
    clearQueue();
}

void Module::Impl::YkmMidiThread::run()
{
    while (!threadShouldExit())
    {
        std::optional<YkmRequest> request;
        {
            const juce::ScopedLock lock(queueLock);
            if (!requests.empty())
            {
                request = std::move(requests.front());
                requests.pop_front();
            }
        }
        if (!request)
        {
            // A signal sent between the empty check and this wait is kept by the event, so no
            // request is left lying.
            wake.wait(-1);
            continue;
        }
        // The entry points are called without the lock: a slow device never blocks a caller.
        perform(*request);
        juce::Thread::sleep(1);
    }
}

void Module::Impl::YkmMidiThread::perform(const YkmRequest& r)
{
    const CallInFlight call(impl);
    auto& t = impl.table;
    switch (r.kind)
    {
        case 0: t.sendMidiSysexTitle.load()(r.text.toRawUTF8(), r.index); break;
        case 1: t.sendMidiSysexBpm.load()(r.index, r.value); break;
        case 2: t.sendMidiSysexTotalTime.load()(r.index, r.value); break;
        case 3: t.sendMidiSysexPitch.load()(r.index, r.value); break;
        case 4: t.sendMidiSysexElapsedTime.load()(r.index, r.value); break;
        case 5:
            // index holds the deck and secondIndex the locator, while the entry points take the
            // locator first.
            if (r.isLength)
                t.sendMidiSysexLocatorLength.load()(r.secondIndex, r.index, r.value);
            else
                t.sendMidiSysexLocatorTime.load()(r.secondIndex, r.index, r.value);
            break;
        case 7:
            // Any other size is ignored, since three bytes are read.
            if (r.data.size() == 3)
                t.sendMidiMessage.load()(r.data[0], r.data[1], r.data[2]);
            break;
        case 8:
            t.sendMidiSysexPeaks.load()(r.data.empty() ? nullptr : r.data.data(), (int) r.data.size(), r.index);
            break;
        case 9: t.sendMidiSysexFx.load()(r.text.toRawUTF8(), r.secondIndex, r.index); break;
        default: break; // kind 6 and unknown kinds call nothing
    }
}
} // namespace ykm
