/*
 * Carries parameter values from tweaks to an audio unit and runs that unit block by block. A write
 * is mapped to a unit value and posted to the mailbox; processOwn takes what is pending, hands it
 * to the unit and then processes the block. Reads go the other way, from the mailbox's latest
 * value through toNormalised or formatUnitValue, so they show a write before the audio thread has
 * applied it. The text functions and the two table helpers serve the concrete effects.
 */
#include "fx/units/UnitFx.h"

#include <cstdio>

namespace fx
{
UnitFx::UnitFx(const juce::String& name, audio::Unit* processingUnit, ParametersWrapper* wrapper, Bypass bypass)
    : Fx(name, wrapper), unit(processingUnit), bypassMode(bypass)
{
    // The count comes from the wrapper because the derived effect is not built yet and its
    // overrides cannot be called here. The slots must exist before the derived constructor seeds
    // them.
    if (wrapper != nullptr)
        allocateOwnTweaks(wrapper->getNumParameters());
    if (auto* unitWrapper = dynamic_cast<UnitParametersWrapper*>(wrapper))
        unitWrapper->connect(&mailbox);
}

UnitFx::~UnitFx()
{
    // The base, which owns the wrapper, is destroyed after this body, so the wrapper must not use
    // its unit or mailbox pointers while it goes.
    ownTweaks.reset();
    unit.reset();
}

void UnitFx::allocateOwnTweaks(int count)
{
    // A negative count is treated as zero. The array is then null, and the range checks in the
    // tweak methods keep it from being indexed.
    numOwnTweaks = juce::jmax(0, count);
    ownTweaks.reset(numOwnTweaks > 0 ? new MultiTweak<1>[static_cast<size_t>(numOwnTweaks)] : nullptr);
    mailbox.allocate(numOwnTweaks);
}

void UnitFx::setBypassed(bool shouldBypass) { bypassed.store(shouldBypass, std::memory_order_release); }

bool UnitFx::isBypassed() { return bypassed.load(std::memory_order_acquire); }

core::Ref<CombinableTweak::Combinator> UnitFx::createCombinator(int index)
{
    switch (getTweakInfo(index).kind)
    {
        case TweakInfo::switchKind: return new BoolTweakCombinator();
        case TweakInfo::normalKind:
        case TweakInfo::polarKind: return new MeanTweakCombinator();
        default: return nullptr;
    }
}

int UnitFx::getNumOwnTweaks() { return numOwnTweaks; }

Tweak& UnitFx::getOwnTweak(int index)
{
    if (index < 0 || index >= numOwnTweaks)
        return getInvalidTweak();
    MultiTweak<1>& stored = ownTweaks[index];
    // The stored tweak is rebuilt from the unit value on each read, so a caller sees what the
    // mapping kept and not what it wrote: a tremolo kind set to 0.5 returns as 0.333. It also
    // picks up rates posted by the wrapper.
    const double x = toNormalised(index, mailbox.latest(index));
    if (getOwnTweakInfo(index).kind == TweakInfo::switchKind)
        stored.setBool(x != 0.0);
    else
        stored.fill(x);
    return stored;
}

void UnitFx::setOwnTweak(int index, const Tweak& tweak)
{
    if (index < 0 || index >= numOwnTweaks)
        return;
    const double x =
        getOwnTweakInfo(index).kind == TweakInfo::switchKind ? (tweak.getBool(0) ? 1.0 : 0.0) : tweak.getFirstValue();
    // Posting comes before the notification, so a listener that reads the tweak or its text back
    // gets the new value.
    mailbox.post(index, toUnitValue(index, x));
    ownTweaks[index].assign(tweak);
    if (notifiesOwnWrites())
        notifyChanged();
}

juce::String UnitFx::getOwnTweakText(int index, int)
{
    if (index < 0 || index >= numOwnTweaks)
        return {};
    return formatUnitValue(index, mailbox.latest(index));
}

void UnitFx::describeOwn(audio::UnitDescription& description) { unit->describe(description); }

void UnitFx::prepareOwn(const audio::ProcessSetup& setup) { unit->prepare(setup); }

void UnitFx::releaseOwn() { unit->release(); }

void UnitFx::blockStarting(int32_t, bool) {}

void UnitFx::processOwn(audio::ProcessContext& context)
{
    // Pending values are applied even when the effect is bypassed or the context has no buffer, so
    // the unit's settings keep up with the controls.
    mailbox.take([this](int index, double value) { applyToUnit(index, value); });
    // Read once per block, so that the hook and the branch below agree even if another thread
    // changes the flag meanwhile.
    const bool bypass = bypassed.load(std::memory_order_acquire);
    blockStarting(getState(), bypass);
    if (context.buffer == nullptr)
        return;

    if (!bypass || bypassMode == Bypass::inPlace)
    {
        unit->process(context);
        return;
    }

    // Bypassed: the unit runs on a copy so its state keeps moving while the signal passes.
    juce::AudioBuffer<float>& buffer = *context.buffer;
    audio::ChannelsBuffer<float>& scratch = getScratchBuffer();
    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();
    // A block larger than the scratch buffer (or an unprepared one) would be copied past its
    // end: the unit sits such a block out instead.
    if (channels > scratch.getNumChannels() || samples > scratch.getNumSamples() || scratch.getChannels() == nullptr)
        return;
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::copy(scratch.getChannel(c), buffer.getReadPointer(c), samples);
    scratchView.setDataToReferTo(scratch.getChannels(), channels, samples);
    // The unit's output lands in the scratch channels and is dropped; the caller's buffer is only
    // read on this path.
    audio::ProcessContext copy { &scratchView };
    unit->process(copy);
}

namespace text
{
namespace
{
template <typename... Args>
juce::String format(const char* pattern, Args... args)
{
    // Longer results are cut to 63 characters, as snprintf stops at the buffer's size and still
    // ends the text with a zero.
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), pattern, args...);
    return buffer;
}
} // namespace

juce::String percentage(double x) { return format("%3.2f%%", x * 100.0); }
juce::String frequency(double hertz) { return format("%5.2fHz", hertz); }
juce::String duration(double ms) { return format("%5.2fms", ms); }
juce::String plain(double x) { return format("%3.2f", x); }
juce::String integer(int n) { return format("%d", n); }
juce::String onOff(double x) { return x < 0.5 ? "false" : "true"; }
// The small bias keeps a value such as 0.5 that lands a hair below its percent after the
// mapping round trip from printing one less.
juce::String wholePercent(double x) { return format("%d%%", static_cast<int>(x * 100.0 + 1e-9)); }
juce::String decibels(double db) { return format("%2.1fdBFS", db); }
} // namespace text
std::vector<TweakInfo> makeTweakInfos(const UnitParameterInfo* parameters, int count)
{
    std::vector<TweakInfo> infos;
    infos.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        infos.emplace_back(parameters[i].name, parameters[i].kind, parameters[i].tweakFlag, 3,
                           parameters[i].defaultValue, 1);
    return infos;
}

void listTimeParameters(const UnitParameterInfo* parameters, int count, std::vector<TimeParameter>& out)
{
    // Earlier contents are replaced. Parameters that are not times get an entry too, so a position
    // in the list equals the parameter index.
    out.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = { parameters[i].name, parameters[i].isTime, parameters[i].defaultValue };
}

} // namespace fx
