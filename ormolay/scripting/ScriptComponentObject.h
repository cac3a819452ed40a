#pragma once

#include "ormolay/scripting/V8Host.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace ormolay
{
class GuiActionManager;
class LayoutComponent;

/** The script objects that stand for the skin's components. getComponent(componentID) gives a new
    object for the first component registered under the id: 47 properties that read its state and
    change it through the component's own setters. getComponents(componentID) gives a group object
    whose "ids" names the components and whose "visible" shows or hides all of them.

    An object holds only a weak reference to its component and reads and writes it on the message
    thread (GuiActionManager::callOnMessageThread), so nothing is read torn or after the component
    went: once the component has been deleted, the object reads 0, false and empty texts, and its
    writes do nothing. */
class ScriptComponentObject
{
public:
    /** The global functions getComponent and getComponents of the manager's scripts, in that
        order, for the manager's global function table. */
    static std::vector<v8host::GlobalFunction> makeGlobalFunctions(GuiActionManager& manager);
    static v8host::GlobalFunction makeGetComponent(GuiActionManager& manager);
    static v8host::GlobalFunction makeGetComponents(GuiActionManager& manager);

    /** Message thread: a description of the object for the component. */
    static v8host::Value makeObject(GuiActionManager& manager, LayoutComponent& component);
    /** Any thread: the group object for the id text. */
    static v8host::Value makeGroup(GuiActionManager& manager, const juce::String& ids);

    /** The names of the component object's properties, in declaration order. */
    static const std::vector<std::string>& getPropertyNames();
};
} // namespace ormolay
