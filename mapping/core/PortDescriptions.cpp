/*
 * Builds and reads port and class name lists through free functions on plain pointers. The five
 * port adders share one helper, and the position each returns is what addEnumerationItem() and the
 * port readers take. Those readers go through getPortDescription() and turn its null for a bad
 * position into a default of their own. The list pointer itself is not checked, so callers pass a
 * live one.
 */
#include "mapping/core/PortDescriptions.h"

namespace graph_plugin
{
namespace
{
// The list's OwnedArray takes over the new description and deletes it with the list. It goes in at
// the end, so its position is the new size less one: the first gets 0, the third 2.
int32_t appendPortDescription(PortDescriptionList* list, const char* name, int32_t direction, int32_t kind)
{
    auto* description = new PortDescription();
    description->name = juce::String::fromUTF8(name);
    description->direction = direction;
    description->kind = kind;
    list->descriptions.add(description);
    return list->descriptions.size() - 1;
}
} // namespace

int32_t addTriggerPort(PortDescriptionList* list, const char* name, int32_t direction)
{
    return appendPortDescription(list, name, direction, PortDescription::trigger);
}

int32_t addLogicPort(PortDescriptionList* list, const char* name, int32_t direction)
{
    return appendPortDescription(list, name, direction, PortDescription::logic);
}

int32_t addEnumerationPort(PortDescriptionList* list, const char* name, int32_t direction)
{
    return appendPortDescription(list, name, direction, PortDescription::enumeration);
}

int32_t addValuePort(PortDescriptionList* list, const char* name, int32_t direction)
{
    return appendPortDescription(list, name, direction, PortDescription::value);
}

int32_t addCustomPort(PortDescriptionList* list, const char* name, int32_t direction)
{
    return appendPortDescription(list, name, direction, PortDescription::custom);
}

int32_t addEnumerationItem(PortDescriptionList* list, int32_t description, const char* item)
{
    // OwnedArray's operator[] checks the range and gives null, so a bad position ends in -1. The
    // kind is not looked at: a description of another kind takes items too.
    auto* target = list->descriptions[description];
    if (target == nullptr)
        return -1;
    target->items.add(juce::String::fromUTF8(item));
    return target->items.size() - 1;
}

int32_t getNumPortDescriptions(const PortDescriptionList* list) { return list->descriptions.size(); }

const PortDescription* getPortDescription(const PortDescriptionList* list, int32_t description)
{
    return list->descriptions[description];
}

const char* getPortName(const PortDescriptionList* list, int32_t description)
{
    const auto* found = getPortDescription(list, description);
    return found != nullptr ? found->name.toRawUTF8() : nullptr;
}

int32_t getPortDirection(const PortDescriptionList* list, int32_t description)
{
    const auto* found = getPortDescription(list, description);
    // 0 marks a missing port, being neither input (1) nor output (2).
    return found != nullptr ? found->direction : 0;
}

int32_t getPortKind(const PortDescriptionList* list, int32_t description)
{
    const auto* found = getPortDescription(list, description);
    // The fallback is -1 because 0 is already the trigger kind.
    return found != nullptr ? found->kind : -1;
}

int32_t getNumPortItems(const PortDescriptionList* list, int32_t description)
{
    const auto* found = getPortDescription(list, description);
    return found != nullptr ? found->items.size() : 0;
}

const char* getPortItem(const PortDescriptionList* list, int32_t description, int32_t item)
{
    const auto* found = getPortDescription(list, description);
    // getReference() needs a valid index, so the range is tested first: with 3 items, 0 to 2 pass,
    // while -1 and 3 give null.
    if (found == nullptr || !juce::isPositiveAndBelow(item, found->items.size()))
        return nullptr;
    return found->items.getReference(item).toRawUTF8();
}

ClassNameList* createClassNameList() { return new ClassNameList(); }

void destroyClassNameList(ClassNameList* list) { delete list; }

void clearClassNameList(ClassNameList* list) { list->names.clear(); }

bool isClassNameListEmpty(const ClassNameList* list) { return list->names.isEmpty(); }

void addClassName(ClassNameList* list, const char* name) { list->names.add(juce::String::fromUTF8(name)); }

int32_t getNumClassNames(const ClassNameList* list) { return list->names.size(); }

const char* getClassNameAt(const ClassNameList* list, int32_t position)
{
    // An empty list gives null even for position 0.
    if (!juce::isPositiveAndBelow(position, list->names.size()))
        return nullptr;
    return list->names.getReference(position).toRawUTF8();
}
} // namespace graph_plugin
