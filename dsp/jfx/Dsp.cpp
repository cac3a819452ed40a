/*
 * Wraps a table of kernel functions as an object with named parameters, and keeps one kernel
 * instance per sample rate. The constructor builds and activates the first instance; processing,
 * resume and suspend then go to the current one, which setSampleRate switches. Callers use exposed
 * indices, which skip hidden parameters, and two offset tables translate them to the internal
 * indices the kernel knows. Parameter values are read and written through pointers into the first
 * instance, so they stay readable whichever instance is current.
 */
#include "dsp/jfx/Dsp.h"

#include <map>
#include <vector>

namespace jfx
{
struct Dsp::Impl
{
    const DspModuleDescriptor* module = nullptr;
    const DspKernel* table = nullptr;
    // Not a separate owner: it is one of the entries in instances, which are released in the
    // destructor.
    DspKernel* current = nullptr;
    Info info;
    Settings settings;
    int32_t tail = 0;
    // Keyed by sample rate. Instances are kept until destruction, so going back to an earlier rate
    // reuses its instance, and the value pointers in parameters stay valid.
    std::map<int32_t, DspKernel*> instances;
    std::vector<ParameterInfo> parameters;
    std::vector<int32_t> exposedToInternal; // internal = exposed + offset
    std::vector<int32_t> internalToExposed; // exposed = internal - offset, or hiddenMark
    ParameterInfo none;
};

// Types 1 to 4 keep their number, 5 becomes 0 and 7 becomes 5; others, 6 included, give -1.
int32_t Dsp::mapType(int32_t descriptorType)
{
    switch (descriptorType)
    {
        case 1:
        case 2:
        case 3:
        case 4: return descriptorType;
        case 5: return 0;
        case 7: return 5;
        default: return -1;
    }
}

// Swaps the two lowest bits and keeps the rest: 1 becomes 2, 2 becomes 1, and 5 becomes 6.
int32_t Dsp::mapFlags(int32_t f) { return (f & ~3) | ((f & 1) << 1) | ((f & 2) >> 1); }

Dsp::Dsp(const DspModuleDescriptor& module, Settings settings) : impl(std::make_unique<Impl>())
{
    impl->module = &module;
    impl->info.id = module.id;
    impl->info.name = module.name;
    impl->info.maker = module.maker;
    impl->settings = settings;
    impl->table = module.getKernelTable();

    DspKernel* instance = impl->table->instantiate(settings.sampleRate, settings.channels, settings.tempo);
    impl->current = instance;
    impl->instances[settings.sampleRate] = instance;

    const auto count = static_cast<int>(impl->table->parameterCount);
    std::vector<float> defaults;
    for (int i = 0; i < count; ++i)
    {
        const DspParameterDescriptor& d = impl->table->parameters[i];
        ParameterInfo p;
        p.name = d.name;
        p.type = mapType(d.type);
        p.flags = mapFlags(d.flags);
        p.defaultValue = d.defaultValue;
        p.minValue = d.minValue;
        // A range of 0 to 0 counts as not given and becomes 0 to 1.
        p.maxValue = d.minValue == 0.0f && d.maxValue == 0.0f ? 1.0f : d.maxValue;
        // Points into the instance's own array, so a write through it changes what that kernel
        // reads as its value.
        p.value = instance->values + i;
        impl->parameters.push_back(p);
        defaults.push_back(d.defaultValue);
    }
    // Offsets, not indices: all 0 means exposed and internal numbering agree until something is
    // hidden.
    impl->exposedToInternal.assign(static_cast<size_t>(count), 0);
    impl->internalToExposed.assign(static_cast<size_t>(count), 0);

    // Activated once, with the defaults: a resume right after would activate it a second time (the
    // delay's lines, seconds long, were cleared twice for every delay made).
    instance->activate(instance, 1, defaults.data(), count);
}

Dsp::~Dsp()
{
    if (impl->current != nullptr)
        impl->current->activate(impl->current, 0, impl->current->values,
                                static_cast<int32_t>(impl->current->parameterCount));
    // The map also holds the current instance, so this loop releases each instance exactly once.
    for (auto& [rate, instance] : impl->instances)
    {
        instance->activate(instance, 0, instance->values, static_cast<int32_t>(instance->parameterCount));
        instance->release(instance);
    }
}

void Dsp::getParameterText(int index, char* text, int textSize, float value)
{
    const int internal = toInternalIndex(index);
    if (internal < 0 || text == nullptr || textSize <= 0)
        return;
    impl->current->formatValue(impl->current, internal, text, textSize, value);
}

// Activating an instance that is already active is not a no-op for each kernel: the delay clears
// its lines, so its echoes are lost.
void Dsp::resume()
{
    impl->current->activate(impl->current, 1, impl->current->values,
                            static_cast<int32_t>(impl->current->parameterCount));
}

// The instance stays current and process still reaches it; what a deactivated kernel then does is
// its own affair, and the delay lets its echoes fade out.
void Dsp::suspend()
{
    impl->current->activate(impl->current, 0, impl->current->values,
                            static_cast<int32_t>(impl->current->parameterCount));
}

int Dsp::getNumParameters() const { return static_cast<int>(impl->exposedToInternal.size()); }

// For an unknown index this returns the shared empty entry, so the reference is valid as long as
// the object lives.
const Dsp::ParameterInfo& Dsp::getParameterInfo(int index) const
{
    const int internal = toInternalIndex(index);
    return internal < 0 ? impl->none : impl->parameters[static_cast<size_t>(internal)];
}

void Dsp::setParameter(int index, float value)
{
    const int internal = toInternalIndex(index);
    if (internal < 0)
        return;
    ParameterInfo& p = impl->parameters[static_cast<size_t>(internal)];
    *p.value = value;
    // The current instance may not be the one p.value points into, so it is told separately. This
    // call also lets the kernel update what it derives from the value, such as filter
    // coefficients.
    impl->current->parameterChanged(impl->current, internal, impl->table->parameters, p.value, value);
}

float Dsp::getParameter(int index) const
{
    const int internal = toInternalIndex(index);
    return internal < 0 ? 0.0f : *impl->parameters[static_cast<size_t>(internal)].value;
}

void Dsp::process(float* samples, int frames)
{
    if (samples != nullptr && frames > 0)
        impl->current->process(impl->current, samples, frames);
}

void Dsp::setSampleRate(int32_t rate)
{
    if (rate != impl->current->sampleRate)
    {
        // A reference to the map slot: a new rate inserts a null entry, and the assignment below
        // stores the new instance in it.
        DspKernel*& instance = impl->instances[rate];
        if (instance == nullptr)
            instance = impl->table->instantiate(rate, impl->settings.channels, impl->settings.tempo);
        // The live values (those getParameter reports), so a rate change keeps the user's settings.
        std::vector<float> live;
        for (const ParameterInfo& p : impl->parameters)
            live.push_back(*p.value);
        // Activated before it becomes current. The values are in internal order with hidden
        // parameters included, as the kernel expects.
        instance->activate(instance, 1, live.data(), static_cast<int32_t>(live.size()));
        impl->current = instance;
    }
    // The instance that will process, made ready here rather than on the audio thread.
    if (impl->current->prepareMemory != nullptr)
        impl->current->prepareMemory(impl->current);
}

int32_t Dsp::getSampleRate() const { return impl->current->sampleRate; }

void Dsp::setTail(int32_t milliseconds) { impl->tail = milliseconds; }

int32_t Dsp::getTail() const { return impl->tail; }

const Dsp::Info& Dsp::getInfo() const { return impl->info; }

void Dsp::setName(const juce::String& name) { impl->info.name = name; }

void Dsp::setParameterName(int internalIndex, const juce::String& name)
{
    if (internalIndex >= 0 && internalIndex < static_cast<int>(impl->parameters.size()))
        impl->parameters[static_cast<size_t>(internalIndex)].name = name;
}

void Dsp::setParameterType(int internalIndex, int32_t type)
{
    if (internalIndex >= 0 && internalIndex < static_cast<int>(impl->parameters.size()))
        impl->parameters[static_cast<size_t>(internalIndex)].type = type;
}

// Takes an internal index. The parameter keeps its entry and value and only loses its exposed
// index; hiding it again, or an index out of range, does nothing.
void Dsp::hideParameter(int h)
{
    const int exposed = toExposedIndex(h);
    if (exposed < 0)
        return;
    auto& e2i = impl->exposedToInternal;
    // Later entries move down one place, so each needs an offset one higher. Hiding 1 of 10 leaves
    // nine offsets 0, 1, 1 and so on: exposed 1 is now internal 2, and exposed 8 is internal 9.
    for (size_t e = static_cast<size_t>(exposed); e + 1 < e2i.size(); ++e)
        e2i[e] = e2i[e + 1] + 1;
    e2i.pop_back();
    auto& i2e = impl->internalToExposed;
    i2e[static_cast<size_t>(h)] = hiddenMark;
    // The reverse table keeps its length, so internal 2 gets offset 1 and maps back to exposed 1.
    // Entries already hidden must keep their mark, since adding to it would make them look
    // visible.
    for (size_t i = static_cast<size_t>(h) + 1; i < i2e.size(); ++i)
        if (i2e[i] != hiddenMark)
            i2e[i] += 1;
}

// Gives -1 for an index outside the exposed range, which callers test before using the result as a
// subscript.
int Dsp::toInternalIndex(int exposedIndex) const
{
    if (exposedIndex < 0 || exposedIndex >= static_cast<int>(impl->exposedToInternal.size()))
        return -1;
    return exposedIndex + impl->exposedToInternal[static_cast<size_t>(exposedIndex)];
}

int Dsp::toExposedIndex(int internalIndex) const
{
    if (internalIndex < 0 || internalIndex >= static_cast<int>(impl->internalToExposed.size()))
        return -1;
    const int32_t offset = impl->internalToExposed[static_cast<size_t>(internalIndex)];
    // The mark is tested first because it is not an offset and must not be subtracted.
    return offset == hiddenMark ? -1 : internalIndex - offset;
}

DspKernel* Dsp::getCurrentInstance() const { return impl->current; }
} // namespace jfx
