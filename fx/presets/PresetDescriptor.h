#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace fx
{
/** Where one built-in preset's tweak sheet is and how it is offered. A plain record; the sheet
    is not owned. */
struct PresetDescriptor
{
    static constexpr int maxNameBytes = 24;

    const uint8_t* blob = nullptr;
    int32_t size = 0;
    char name[maxNameBytes + 1] {}; // zero-terminated UTF-8, cut at a character boundary
    bool optionA = false;
    bool optionB = false;
    bool enabled = false;
    int32_t variant = 0;

    PresetDescriptor() = default;
    /** Fills every field; the name is copied, at most 24 bytes of it. */
    PresetDescriptor(const void* blob, int32_t size, const char* name, bool optionA, bool optionB, bool enabled,
                     int32_t variant);

    juce::String getName() const { return juce::String::fromUTF8(name); }
    /** True when the name equals text exactly. */
    bool hasName(const juce::String& text) const { return getName() == text; }

    /** The shared descriptor of a missing preset: no sheet, size 0, name "invalid", disabled. */
    static const PresetDescriptor& getInvalid();

private:
    JUCE_LEAK_DETECTOR(PresetDescriptor)
};
} // namespace fx
