#include "foundation/slyde/Configurable.h"

#include "foundation/slyde/Value.h"

namespace slyde
{
Configurable::~Configurable() = default;

bool Configurable::configure(Configurable& target) const
{
    juce::StringArray names;
    getNames(names);
    for (int i = 0; i < names.size(); ++i)
    {
        // Values are read through the position snapshot; names is a fresh list. They agree unless
        // names were added or removed after the snapshot was taken.
        Value value;
        if (!getValue(i, value))
            return false;
        if (!target.setValue(names[i].toRawUTF8(), value))
            return false;
        target.notifyObjectChanged();
    }
    return true;
}

void Configurable::getNames(juce::StringArray& out) const { out.clear(); }

bool Configurable::getName(int index, juce::String& out) const
{
    if (nameCache == nullptr)
    {
        nameCache = std::make_unique<juce::StringArray>();
        getNames(*nameCache);
    }
    if (index < 0 || index >= nameCache->size())
        return false;
    out = (*nameCache)[index];
    return true;
}

bool Configurable::getValue(const char*, Value&) const { return false; }

bool Configurable::getValue(int index, Value& out) const
{
    juce::String name;
    if (!getName(index, name))
        return false;
    return getValue(name.toRawUTF8(), out);
}

bool Configurable::setValue(const char*, const Value&) { return false; }

bool Configurable::setValueAndNotify(const char* name, const Value& value)
{
    if (!setValue(name, value))
        return false;
    notifyObjectChanged();
    return true;
}
} // namespace slyde
