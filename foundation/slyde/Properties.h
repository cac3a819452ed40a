#pragma once

#include "foundation/slyde/Configurable.h"
#include "foundation/slyde/ObjectInterfaces.h"
#include "foundation/slyde/Value.h"

#include <map>

namespace slyde
{
/** A bag of named values, ordered by name (case-sensitive, by character code). Not thread-safe. */
class Properties : public ClonableObject, public Configurable
{
public:
    Properties() = default;
    /** Copies every entry; the copy has no listeners, count 0 and no name snapshot. */
    Properties(const Properties& other);
    ~Properties() override;

    /** A new bag made by the copy constructor, owned by the caller. */
    ClonableObject* clone() const override;
    /** Appends every name in order; out is not emptied first. */
    void getNames(juce::StringArray& out) const override;
    using Configurable::getValue;
    bool getValue(const char* name, Value& out) const override;
    /** Removes every entry. */
    virtual void clear();
    /** Creates or replaces the entry; always true. Tells no listener (see setValueAndNotify). */
    bool setValue(const char* name, const Value& value) override;

    int size() const noexcept { return static_cast<int>(entries.size()); }

private:
    std::map<juce::String, Value> entries;

    JUCE_LEAK_DETECTOR(Properties)
};
} // namespace slyde
