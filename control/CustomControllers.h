#pragma once

#include "control/Controller.h"

#include <juce_core/juce_core.h>

namespace control
{
class ControllerListBase;
class ControllerMapping;

/** The name for a copy of a controller of that model: the model without its copy number (a last
    "(n)" whose n is an integer in its own decimal form: "(3)" or "(-1)", not "(03)") and trailing
    blanks when no controller of the list carries it, else that base with the first " (n)", n from
    1 up, that none carries. Letter case counts. */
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
