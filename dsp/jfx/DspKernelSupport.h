#pragma once

#include "dsp/jfx/DspModule.h"

#include <cstdio>

// Helpers shared by the module kernels: instance creation and destruction around a private
// state type, and the plain value formatting.

namespace jfx::kernel
{
/** A heap copy of the table with the defaults as values and a fresh State (constructed with the
    instance, so it can read rate, channels and values). */
template <typename State>
DspKernel* instantiate(const DspKernel& table, int32_t sampleRate, int32_t channels, float tempo)
{
    auto* instance = new DspKernel(table);
    instance->channels = channels;
    instance->sampleRate = sampleRate;
    instance->tempo = tempo;
    instance->active = 0;
    const auto count = static_cast<int>(table.parameterCount);
    instance->values = new float[static_cast<size_t>(count)];
    for (int i = 0; i < count; ++i)
        instance->values[i] = table.parameters[i].defaultValue;
    instance->state = new State(*instance);
    return instance;
}

template <typename State>
void release(DspKernel* instance)
{
    if (instance == nullptr)
        return;
    delete static_cast<State*>(instance->state);
    delete[] instance->values;
    delete instance;
}

template <typename State>
State& stateOf(DspKernel* instance)
{
    return *static_cast<State*>(instance->state);
}

/** Copies count values (at most the parameter count) into the instance. */
inline void copyValues(DspKernel* instance, const float* values, int32_t count)
{
    if (values == nullptr || values == instance->values)
        return;
    for (int32_t i = 0; i < count && i < instance->parameterCount; ++i)
        instance->values[i] = values[i];
}

/** snprintf into a buffer of textSize characters; nothing for an empty buffer. */
template <typename... Args>
void print(char* text, int32_t textSize, const char* format, Args... args)
{
    if (text != nullptr && textSize > 0)
        std::snprintf(text, static_cast<size_t>(textSize), format, args...);
}
} // namespace jfx::kernel
