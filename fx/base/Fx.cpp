/*
 * Gives each effect one list of tweaks and one processing sequence, and leaves the actual work to
 * the Own methods of the derived class. Tweak indices run over the own tweaks first and then over
 * the time tweaks, if the parameters have any. Start and stop requests are left in an atomic that
 * process picks up at the beginning of a block. The end of the file provides a shared scratch
 * buffer that a thread can replace with its own for a while.
 */
#include "fx/base/Fx.h"

#include "foundation/realtime/RestWake.h"
#include "fx/base/AsyncTweakPoller.h"
#include "fx/base/TimeTweaks.h"

namespace fx
{
struct Fx::Impl
{
    // Takes ownership of the wrapper, which may be null; then there are neither time tweaks nor a
    // poller.
    Impl(Fx* owner, const juce::String& effectName, ParametersWrapper* wrapper)
        : fx(owner), name(effectName), parameters(wrapper)
    {
        if (parameters != nullptr && parameters->hasTimeParameters())
            timeTweaks = std::make_unique<TimeTweaks>(owner, parameters.get());
        if (parameters != nullptr && parameters->needsTweakPoller())
            poller = std::make_unique<AsyncTweakPoller>(owner);
    }

    ~Impl()
    {
        // TimeTweaks was given a plain pointer to the parameters, so it has to go before them.
        timeTweaks.reset();
        poller.reset();
        parameters.reset();
    }

    Fx* fx;
    juce::String name;
    std::unique_ptr<ParametersWrapper> parameters;
    std::unique_ptr<TimeTweaks> timeTweaks;
    std::unique_ptr<AsyncTweakPoller> poller;
};

Fx::Fx(const juce::String& name, ParametersWrapper* parameters) : impl(std::make_unique<Impl>(this, name, parameters))
{
}

Fx::~Fx() { impl.reset(); }

void Fx::describe(audio::UnitDescription& description) { describeOwn(description); }

void Fx::prepare(const audio::ProcessSetup& setup)
{
    // The derived class is prepared before the poller, and release goes the other way round.
    prepareOwn(setup);
    if (impl->poller != nullptr)
        impl->poller->prepare(setup);
}

void Fx::process(audio::ProcessContext& context)
{
    // Taking the request puts -1, meaning none, in its place, so it is acted on once. Of several
    // requests between two blocks only the last is seen.
    const int32_t request = requestedState.exchange(-1, std::memory_order_acq_rel);
    if (request == starting || request == stopping)
        state.store(request, std::memory_order_release);

    processOwn(context);

    // Runs after the effect, so a change it announces already includes this block.
    if (impl->poller != nullptr)
        impl->poller->process(context);

    // Ends the transition after one block. A start request makes processOwn see starting for a
    // single call, and from the next block on the state is on; stopping turns into off in the same
    // way.
    const int32_t now = state.load(std::memory_order_relaxed);
    if (now == starting)
        state.store(on, std::memory_order_release);
    else if (now == stopping)
        state.store(off, std::memory_order_release);
}

void Fx::release()
{
    if (impl->poller != nullptr)
        impl->poller->release();
    releaseOwn();
}

// Sends an own tweak that has a time ordinal to the third slot of its group of four time tweaks.
// With 5 own tweaks and ordinal 1 the result is 5 + 4 * 1 + 2 = 11. Any other index comes back
// unchanged, including invalid ones, so callers still check the range.
int Fx::redirect(int index)
{
    if (impl->timeTweaks == nullptr || index < 0 || index >= getNumOwnTweaks())
        return index;
    const int ordinal = impl->timeTweaks->getTimeOrdinal(index);
    return ordinal < 0 ? index : getNumOwnTweaks() + 4 * ordinal + 2;
}

// Converts a public index to the numbering of TimeTweaks. Needs timeTweaks to exist, which the
// callers' range checks ensure: without it, getNumTweaks equals the number of own tweaks and no
// index gets this far.
int Fx::timeIndex(int index) { return index - getNumOwnTweaks() + impl->timeTweaks->getFirstIndex(); }

int Fx::getNumTweaks()
{
    return getNumOwnTweaks() + (impl->timeTweaks != nullptr ? impl->timeTweaks->getNumTweaks() : 0);
}

// Does not redirect, unlike getTweak: an own index gets the own description even when its value
// lives in a time tweak.
const TweakInfo& Fx::getTweakInfo(int index)
{
    if (index >= 0 && index < getNumOwnTweaks())
        return getOwnTweakInfo(index);
    if (index < 0 || index >= getNumTweaks())
        return getInvalidTweakInfo();
    return impl->timeTweaks->getTweakInfo(timeIndex(index));
}

Tweak& Fx::getTweak(int index)
{
    const int i = redirect(index);
    if (i >= 0 && i < getNumOwnTweaks())
        return getOwnTweak(i);
    if (i < 0 || i >= getNumTweaks())
        return getInvalidTweak();
    return impl->timeTweaks->getTweak(timeIndex(i));
}

void Fx::setTweak(int index, const Tweak& tweak)
{
    const int i = redirect(index);
    if (i < 0 || i >= getNumTweaks())
        return;
    if (i < getNumOwnTweaks())
    {
        setOwnTweak(i, tweak);
        if (impl->timeTweaks != nullptr)
            impl->timeTweaks->setFreeValue(i, tweak.getFirstValue());
    }
    else
    {
        impl->timeTweaks->setTweak(timeIndex(i), tweak);
    }
    // Sent for every accepted index, even when the value is the same. An index out of range
    // returns earlier and tells nobody.
    notifyChanged();
}

juce::String Fx::getTweakText(int index, int valueIndex)
{
    const int i = redirect(index);
    if (i >= 0 && i < getNumOwnTweaks())
        return getOwnTweakText(i, valueIndex);
    if (i < 0 || i >= getNumTweaks())
        return {};
    return impl->timeTweaks->getTweakText(timeIndex(i), valueIndex);
}

bool Fx::hasTimeTweaks() { return impl->timeTweaks != nullptr; }

void Fx::refreshTimeTweaks(bool secondClock)
{
    if (impl->timeTweaks != nullptr && impl->timeTweaks->refresh(secondClock))
        notifyChanged();
}

void Fx::setBeatDuration(bool secondClock, double ms)
{
    if (impl->timeTweaks != nullptr && impl->timeTweaks->setBeatDuration(secondClock, ms))
        notifyChanged();
}

double Fx::getBeatDuration(int clock)
{
    return impl->timeTweaks != nullptr ? impl->timeTweaks->getBeatDuration(clock) : 0.0;
}

void Fx::setBeatDivision(double beats)
{
    if (impl->timeTweaks != nullptr)
        impl->timeTweaks->setBeatDivision(beats);
}

// Without time tweaks the answer is -1.0, whereas getBeatDuration gives 0.0 in that case.
double Fx::getBeatDivision() { return impl->timeTweaks != nullptr ? impl->timeTweaks->getBeatDivision() : -1.0; }

void Fx::setBypassed(bool) {}

bool Fx::isBypassed() { return false; }

void Fx::setModeFlag(int) {}

int Fx::getModeFlag() const { return 0; }

const juce::String& Fx::getName() const { return impl->name; }

void Fx::requestState(int newState)
{
    // An idle effect's owner may be resting: a request ends that.
    const realtime::RestWake::Change change;
    // The state itself is not touched here; process moves it at its next block. A value other than
    // on or off stores nothing but is still passed to stateRequested.
    if (newState == on)
        requestedState.store(starting, std::memory_order_release);
    else if (newState == off)
        requestedState.store(stopping, std::memory_order_release);
    stateRequested(newState);
}

// Acts only on an effect that is starting or on, and does not call stateRequested.
void Fx::requestStop()
{
    const int32_t now = state.load(std::memory_order_acquire);
    if (now == starting || now == on)
    {
        const realtime::RestWake::Change change;
        requestedState.store(stopping, std::memory_order_release);
    }
}

ParametersWrapper* Fx::getParametersWrapper() const { return impl->parameters.get(); }

void Fx::addTweakPoll(int tweakIndex, double periodMs)
{
    // Without a poller the request is ignored.
    if (impl->poller != nullptr)
        impl->poller->addPoll(tweakIndex, periodMs);
}

void Fx::stateRequested(int) {}

juce::String Fx::getOwnTweakText(int index, int valueIndex)
{
    // The default text, read from the own tweak (no redirection).
    switch (getOwnTweakInfo(index).kind)
    {
        case TweakInfo::normalKind:
        // Three decimals, so 0.5 reads "0.500".
        case TweakInfo::polarKind: return juce::String(getOwnTweak(index).getValue(valueIndex), 3);
        case TweakInfo::switchKind: return getOwnTweak(index).getBool(valueIndex) ? "true" : "false";
        default: return {};
    }
}

namespace
{
// One buffer for the whole program, constructed at the first call.
audio::ChannelsBuffer<float>& scratch()
{
    static audio::ChannelsBuffer<float> buffer;
    return buffer;
}

// The calling thread's replacement; null means the shared buffer is used.
thread_local audio::ChannelsBuffer<float>* fxThreadScratch = nullptr;
} // namespace

audio::ChannelsBuffer<float>& getScratchBuffer() { return fxThreadScratch != nullptr ? *fxThreadScratch : scratch(); }

// Remembers the replacement already in force, so nested scopes restore it in turn. Only a pointer
// is kept: the buffer must outlive the scope, and the scope must end on the thread that opened it.
ScopedScratchBuffer::ScopedScratchBuffer(audio::ChannelsBuffer<float>& buffer) noexcept : previous(fxThreadScratch)
{
    fxThreadScratch = &buffer;
}

ScopedScratchBuffer::~ScopedScratchBuffer() { fxThreadScratch = previous; }

// Sizes the shared buffer, even while the calling thread has a replacement in force.
void prepareScratchBuffer(int blockSize) { scratch().setSize(4, blockSize); }

void releaseScratchBuffer() { scratch().release(); }
} // namespace fx
