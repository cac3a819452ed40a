#pragma once

#include "foundation/slyde/Id.h"
#include "foundation/slyde/Index.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace slyde
{
class Type;

/** The registry of value types under fixed names and numeric ids. The process-wide registry holds
    the 31 built-in types, registered in id order from "void" (0) to "LimitedText" (30); it fills
    itself once and is only read afterwards, so lookups are safe from any thread. Names are
    case-sensitive. The types are not owned. */
class Types
{
public:
    /** A registry holding the built-in types. */
    Types();
    virtual ~Types();

    /** The process-wide registry, created on the first call (thread-safe) and kept for the run. */
    static const Types& getInstance();

    /** Appends the type (also when it is already there) and sets its name and id both ways,
        overwriting earlier entries of the same type, name or id. */
    void registerType(const Type* type, const juce::String& name, Id id);

    /** The number of registrations. */
    Index getNumTypes() const;
    /** The i-th registered type; null out of range. */
    const Type* getType(Index i) const;
    /** Exact, case-sensitive match; null when absent. */
    const Type* findType(const juce::String& name) const;
    /** Null when no type has the id. */
    const Type* getType(Id id) const;

    /** The null id for a null or unregistered type (the same as the id of "void"). */
    Id getTypeId(const Type* type) const;
    /** The null id when the name is absent. */
    Id getTypeId(const juce::String& name) const;

    /** The shared empty text for a null or unregistered type. */
    const juce::String& getTypeName(const Type* type) const;
    /** The shared empty text when no type has the id. */
    const juce::String& getTypeName(Id id) const;

private:
    struct Record;
    std::unique_ptr<Record> record;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Types)
};
} // namespace slyde
