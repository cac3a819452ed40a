/*
 * Supplies the shared base of the wrappers: a plain copy shares the wrapped chip, while
 * UniformChip's clone builds a new one.
 */
#include "mapping/MappedChip.h"

namespace mapped
{
Chip::Chip(mapping::Chip* wrapped) : chip(wrapped) {}

Chip::Chip(const Chip& other) : RefCounted(), Clonable(), chip(other.chip) {}

Chip::~Chip() = default;

const juce::String& Chip::getClassName() const
{
    static const juce::String unregistered("Unregistered Class");
    return unregistered;
}

Chip* Chip::clone() const { return new Chip(*this); }
} // namespace mapped
