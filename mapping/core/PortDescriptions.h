#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The plain lists that cross the boundary between a graph model and its engine: texts go in and out
// as UTF-8 character strings, and a text handed out stays valid while its list is unchanged.
namespace graph_plugin
{
/** One port of an engine object. */
struct PortDescription
{
    enum Direction : int32_t
    {
        input = 1,
        output = 2
    };
    enum Kind : int32_t
    {
        trigger = 0,
        logic = 1,
        enumeration = 2,
        value = 3, // any other port, edited as text
        custom = 4 // no engine describes one
    };

    juce::String name;
    int32_t direction = input;
    int32_t kind = value;
    juce::StringArray items; // an enumeration's item names, in order
};

/** An ordered list of owned port descriptions. */
struct PortDescriptionList
{
    juce::OwnedArray<PortDescription> descriptions;
};

/** Each adder appends a description of its kind and returns its position in the list. */
int32_t addTriggerPort(PortDescriptionList* list, const char* name, int32_t direction);
int32_t addLogicPort(PortDescriptionList* list, const char* name, int32_t direction);
int32_t addEnumerationPort(PortDescriptionList* list, const char* name, int32_t direction);
int32_t addValuePort(PortDescriptionList* list, const char* name, int32_t direction);
int32_t addCustomPort(PortDescriptionList* list, const char* name, int32_t direction);
/** Appends an item to the description at that position; returns the item's position. */
int32_t addEnumerationItem(PortDescriptionList* list, int32_t description, const char* item);

int32_t getNumPortDescriptions(const PortDescriptionList* list);
/** Null for a position outside the list. */
const PortDescription* getPortDescription(const PortDescriptionList* list, int32_t description);
const char* getPortName(const PortDescriptionList* list, int32_t description);
int32_t getPortDirection(const PortDescriptionList* list, int32_t description);
int32_t getPortKind(const PortDescriptionList* list, int32_t description);
int32_t getNumPortItems(const PortDescriptionList* list, int32_t description);
const char* getPortItem(const PortDescriptionList* list, int32_t description, int32_t item);

/** An ordered list of class names. */
struct ClassNameList
{
    juce::StringArray names;
};

ClassNameList* createClassNameList();
void destroyClassNameList(ClassNameList* list);
void clearClassNameList(ClassNameList* list);
bool isClassNameListEmpty(const ClassNameList* list);
void addClassName(ClassNameList* list, const char* name);
int32_t getNumClassNames(const ClassNameList* list);
/** Null for a position outside the list. */
const char* getClassNameAt(const ClassNameList* list, int32_t position);
} // namespace graph_plugin
