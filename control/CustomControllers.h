#pragma once

#include "control/Controller.h"

#include <juce_core/juce_core.h>

namespace control
{
class ControllerListBase;
class ControllerMapping;

/** The model name with a " (n)" suffix (n from 1 to 99, replacing a suffix the name has already)
    that no controller of the list carries; the name with " (99)" when every suffix is taken. */
juce::String makeUniqueModelName(const juce::String& model, const ControllerListBase& list);

/** A user controller whose saved document copies the built-in one's description and mappings under
    a model name unique in the list, added to the list. The caller sets it on the mapping. Null when
    the factory has no folder for the mapping's kind. */
core::Ref<Controller> createCustomControllerCopy(Controller& builtin, ControllerListBase& list,
                                                 const ControllerMapping& mapping);

/** A new user controller with an empty document of the mapping's kind, saved, added to the list and
    set on the mapping. Null (and nothing changed) when the factory has no folder for the kind. */
core::Ref<Controller> createCustomController(ControllerListBase& list, ControllerMapping& mapping);
} // namespace control
