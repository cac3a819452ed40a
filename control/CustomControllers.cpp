#include "control/CustomControllers.h"

#include "control/ControllerFactory.h"
#include "control/ControllerList.h"
#include "control/ControllerMapping.h"

namespace control
{
namespace
{
/** Whether the text is how an integer is written in decimal: no sign but a minus, no leading zero. */
bool customControllerIsCopyNumber(const juce::String& text)
{
    const bool negative = text.startsWithChar('-');
    const auto digits = negative ? text.substring(1) : text;
    if (digits.isEmpty() || !digits.containsOnly("0123456789"))
        return false;
    if (digits.length() > 1 && digits[0] == '0')
        return false;
    return !(negative && digits == "0");
}

/** The name without its copy number: a last "(n)" (not at its start) closing the name is cut, then
    the trailing blanks. */
juce::String customControllerBaseName(const juce::String& model)
{
    const int open = model.lastIndexOfChar('(');
    if (open > 0 && model.endsWithChar(')')
        && customControllerIsCopyNumber(model.substring(open + 1, model.length() - 1)))
        return model.substring(0, open).trimEnd();
    return model.trimEnd();
}
} // namespace

juce::String makeUniqueModelName(const juce::String& model, const ControllerListBase& list)
{
    juce::StringArray taken;
    for (int i = 0; i < list.getNumControllers(true); ++i)
        if (auto controller = list.getController(i); controller != nullptr)
            taken.add(controller->getDocument().getInfo().getProperty(ControllerInfo::model));
    const auto base = customControllerBaseName(model);
    if (!taken.contains(base))
        return base;
    // Each listed name takes at most one number, so one of the first size + 1 is free.
    for (int n = 1;; ++n)
        if (const auto candidate = base + " (" + juce::String(n) + ")"; !taken.contains(candidate))
            return candidate;
}

core::Ref<Controller> createCustomControllerCopy(Controller& builtin, ControllerListBase& list,
                                                 const ControllerMapping& mapping)
{
    auto& source = builtin.getDocument();
    ControllerInfo info(source.getInfo());
    info.setProperty(ControllerInfo::model,
                     makeUniqueModelName(source.getInfo().getProperty(ControllerInfo::model), list));
    auto copy =
        ControllerFactory::getInstance().createController(mapping.getControllerKind(), info, &source.getMappings());
    if (copy != nullptr)
        list.addController(copy, false, true, true);
    return copy;
}

core::Ref<Controller> createCustomController(ControllerListBase& list, ControllerMapping& mapping)
{
    auto controller = ControllerFactory::getInstance().createController(mapping.getControllerKind(), ControllerInfo());
    if (controller == nullptr)
        return nullptr;
    list.addController(controller, false, true, true);
    mapping.setController(controller);
    return controller;
}
} // namespace control
