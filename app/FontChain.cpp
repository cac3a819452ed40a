#include "app/FontChain.h"

#include <utility>
#include <vector>

namespace tarvelion_program
{
namespace
{
std::vector<std::pair<int, juce::String>>& fontChainEntries()
{
    static std::vector<std::pair<int, juce::String>> entries;
    return entries;
}
} // namespace

void FontChain::setUp()
{
    add("Arial", 0);
    add("Osaka", 1);
    add("LiHei Pro", 2);
}

void FontChain::add(const juce::String& name, int priority)
{
    auto& entries = fontChainEntries();
    if (name.isEmpty())
        return;
    for (const auto& entry : entries)
        if (entry.second == name)
            return;
    auto position = entries.begin();
    while (position != entries.end() && position->first <= priority)
        ++position;
    entries.insert(position, { priority, name });
}

juce::StringArray FontChain::getNames()
{
    juce::StringArray names;
    for (const auto& entry : fontChainEntries())
        names.add(entry.second);
    return names;
}

void FontChain::clear() { fontChainEntries().clear(); }
} // namespace tarvelion_program
