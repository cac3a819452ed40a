#pragma once

#include <cstdint>

// The plain-data layer of the DSP modules: one static descriptor and one static kernel table per
// module; an instance is a heap copy of the table with its values and private state filled in.
// Instances are created, activated and released off the audio thread; process runs on it.

namespace jfx
{
/** One parameter of a module (32 bytes). */
struct DspParameterDescriptor
{
    int32_t type;  // 1..7
    int32_t flags; // 1 marks a frequency parameter
    const char* name;
    float defaultValue;
    float minValue;
    float maxValue;
    uint32_t reserved;
};

static_assert(sizeof(DspParameterDescriptor) == 32, "32-byte parameter records");

/** The kernel table; every instance starts as a copy of it. */
struct DspKernel
{
    void* reserved[2];
    int32_t version;     // 2
    int32_t moduleValue; // per module; nothing reads it
    int32_t channels;    // set by instantiate
    int32_t sampleRate;  // set by instantiate
    float tempo;         // set by instantiate
    int32_t active;      // set and cleared by activate
    int32_t reservedWord;
    intptr_t parameterCount;
    const DspParameterDescriptor* parameters;
    float* values; // the instance's current values, one per parameter
    void* state;   // the instance's private state

    /** Prints the module's short name and version on standard output. */
    void (*about)();
    DspKernel* (*instantiate)(int32_t sampleRate, int32_t channels, float tempo);
    void (*activate)(DspKernel* instance, int32_t on, const float* values, int32_t count);
    /** Interleaved frames of channels samples, in place; allocates nothing. */
    void (*process)(DspKernel* instance, float* samples, int32_t frames);
    void (*processAlternate)(DspKernel* instance, float* samples, int32_t frames);
    void (*release)(DspKernel* instance);
    void (*parameterChanged)(DspKernel* instance, int32_t index, const DspParameterDescriptor* parameters, float* value,
                             float newValue);
    /** The kernel's own plain text of a value, at most textSize - 1 characters. */
    void (*formatValue)(DspKernel* instance, int32_t index, char* text, int32_t textSize, float value);
    /** Writes once, off the audio thread, the memory that process will write, which instantiate
        leaves untouched (the system's zeroed pages), so that processing faults none of it in;
        null for a kernel without such memory. */
    void (*prepareMemory)(DspKernel* instance);
};

/** The static record naming a module. */
struct DspModuleDescriptor
{
    int32_t id;
    const char* name;
    const char* maker;
    const DspKernel* (*getKernelTable)();
};

/** The four modules of this library. */
const DspModuleDescriptor& delayModule();
const DspModuleDescriptor& flangerModule();
const DspModuleDescriptor& hiPassModule();
const DspModuleDescriptor& lowPassModule();
} // namespace jfx
