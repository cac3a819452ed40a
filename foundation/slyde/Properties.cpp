#include "foundation/slyde/Properties.h"

namespace slyde
{
Properties::Properties(const Properties& other)
    : Object(other), ClonableObject(other), Configurable(other), entries(other.entries)
{
}

Properties::~Properties() = default;

ClonableObject* Properties::clone() const { return new Properties(*this); }

void Properties::getNames(juce::StringArray& out) const
{
    for (const auto& entry : entries)
        out.add(entry.first);
}

bool Properties::getValue(const char* name, Value& out) const
{
    const auto found = entries.find(juce::String::fromUTF8(name));
    if (found == entries.end())
        return false;
    out = found->second;
    return true;
}

void Properties::clear() { entries.clear(); }

bool Properties::setValue(const char* name, const Value& value)
{
    entries[juce::String::fromUTF8(name)] = value;
    return true;
}
} // namespace slyde
