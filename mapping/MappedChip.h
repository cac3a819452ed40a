#pragma once

#include "foundation/core/OwnedPtr.h"
#include "foundation/core/RefCounted.h"
#include "mapping/core/Chip.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstddef>

namespace mapped
{
/** An object of the mapped plug-in: a cloneable wrapper around one mapping chip, which it holds by a
    counted reference. Message thread. */
class Chip : public core::RefCounted, public core::Clonable<Chip>
{
public:
    explicit Chip(mapping::Chip* wrapped);
    /** A second wrapper around the same chip; its own reference count starts from zero. */
    Chip(const Chip& other);
    Chip& operator=(const Chip&) = delete;
    ~Chip() override;

    /** The class name the object answers; the string lives until exit. */
    virtual const juce::String& getClassName() const;
    /** Opens the object's window; only the viewer wrappers have one. */
    virtual void showViewer() {}
    /** A new object owned by the caller: for a registered class, a new wrapper around a new chip. */
    Chip* clone() const override;

    mapping::Chip* getChip() const noexcept { return chip.get(); }

private:
    core::Ref<mapping::Chip> chip;

    JUCE_LEAK_DETECTOR(Chip)
};

/** A class name given as a template argument. */
template <size_t length>
struct WrapperName
{
    constexpr WrapperName(const char (&name)[length]) { std::copy_n(name, length, text); }
    char text[length];
};

/** The class-name string of one wrapper class: built on first use (thread-safe), kept until exit. */
template <WrapperName name>
const juce::String& wrapperClassName()
{
    static const juce::String className(name.text);
    return className;
}

/** The wrapper of a chip class without a viewer: builds a chip with its default constructor, and its
    clones build new ones; nothing of the object cloned is copied. */
template <WrapperName name, typename ChipClass>
class UniformChip final : public Chip
{
public:
    UniformChip() : Chip(new ChipClass()) {}

    const juce::String& getClassName() const override { return wrapperClassName<name>(); }
    Chip* clone() const override { return new UniformChip(); }
};
} // namespace mapped
