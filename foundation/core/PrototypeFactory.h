#pragma once

#include "foundation/core/OwnedPtr.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace core
{
/** Makes objects of type T by key. */
template <typename T, typename Key>
class Factory
{
public:
    virtual ~Factory() = default;
    /** A new object for the key; empty when the factory has nothing under it. */
    virtual OwnedPtr<T> create(const Key& key) = 0;
    /** Resizes the vector to the number of keys and fills it in ascending order. */
    virtual void getKeys(std::vector<Key>& keys) = 0;
};

/** Holds one prototype per key (T derives from Clonable<T>) and makes each new object by cloning the
    prototype registered under exactly that key. Keys are kept in ascending order of Key's operator<. */
template <typename T, typename Key>
class PrototypeFactory : public Factory<T, Key>
{
public:
    PrototypeFactory() = default;
    ~PrototypeFactory() override
    {
        for (auto& [key, prototype] : prototypes)
            delete prototype;
    }

    /** Takes ownership of the prototype; a key is registered once. */
    void registerPrototype(T* prototype, const Key& key)
    {
        OwnedPtr<T> owned(prototype);
        jassert(prototypes.count(key) == 0);
        if (prototypes.emplace(key, prototype).second)
            owned.release();
    }

    OwnedPtr<T> create(const Key& key) override
    {
        const auto found = prototypes.find(key);
        if (found == prototypes.end())
            return {};
        const Clonable<T>& prototype = *found->second;
        return OwnedPtr<T>(prototype.clone());
    }

    void getKeys(std::vector<Key>& keys) override
    {
        keys.resize(prototypes.size());
        size_t position = 0;
        for (const auto& entry : prototypes)
            keys[position++] = entry.first;
    }

    /** create, with the object handed to the caller; null for a key without prototype. */
    T* createInstance(const Key& key) { return create(key).release(); }
    int32_t getNumPrototypes() const { return static_cast<int32_t>(prototypes.size()); }
    /** Clears the array, then appends the keys in ascending order. */
    void getNames(juce::StringArray& names) const
    {
        names.clear();
        for (const auto& entry : prototypes)
            names.add(entry.first);
    }

private:
    std::map<Key, T*> prototypes;

    JUCE_DECLARE_NON_COPYABLE(PrototypeFactory)
};
} // namespace core
