#include "control/CustomControllers.h"

#include "control/ControllerFactory.h"
#include "control/ControllerList.h"
#include "control/ControllerMapping.h"

namespace control
{
namespace
{
/** The name without a trailing " (digits)". */
juce::String customControllerBaseName(const juce::String& model)
{
    const auto trimmed = model.trimEnd();
    if (!trimmed.endsWithChar(')'))
        return model;
    const int open = trimmed.lastIndexOf(" (");
    if (open < 0)
        return model;
    const auto digits = trimmed.substring(open + 2, trimmed.length() - 1);
    if (digits.isEmpty() || !digits.containsOnly("0123456789"))
        return model;
    return trimmed.substring(0, open);
}

bool customControllerModelTaken(const juce::String& model, const ControllerListBase& list)
{
    for (int i = 0; i < list.getNumControllers(true); ++i)
        if (auto controller = list.getController(i);
            controller != nullptr && controller->getDocument().getInfo().getProperty(ControllerInfo::model) == model)
            return true;
    return false;
}
} // namespace

juce::String makeUniqueModelName(const juce::String& model, const ControllerListBase& list)
{
    const auto base = customControllerBaseName(model);
    juce::String candidate;
    for (int n = 1; n <= 99; ++n)
    {
        candidate = base + " (" + juce::String(n) + ")";
        if (!customControllerModelTaken(candidate, list))
            break;
    }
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
