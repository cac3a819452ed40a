#include "control/ControllerMapping.h"

#include <algorithm>

namespace control
{
using ControllerChangedNotification =
    core::UnaryNotification<ControllerMapping, ControllerMappingListener, core::Ref<Controller>,
                            &ControllerMappingListener::controllerChanged>;

ControllerMapping::ControllerMapping(EventMappingSet* input, OutputMappingSet* output, AliasTranslator* aliasTable)
    : inputMappings(input), outputMappings(output), aliases(aliasTable)
{
    inputMappings->addListener(this);
}

ControllerMapping::~ControllerMapping()
{
    cancelPendingUpdate();
    inputMappings->removeListener(this);
    inputMappings.reset();
    outputMappings.reset();
    controller = nullptr;
}

void ControllerMapping::mappingChanged(const EventMappingSet*) { triggerAsyncUpdate(); }

void ControllerMapping::flushPendingWrite()
{
    handleUpdateNowIfNeeded();
    if (controller != nullptr)
        controller->getDocument().flushPendingSave();
}

void ControllerMapping::setController(const core::Ref<Controller>& newController)
{
    if (newController.get() == controller.get())
        return;
    // The previous controller's feedback was loaded from its document: its "Shutdown" goes out before
    // another document's mappings replace it, so its lights go dark.
    const bool previousLit = outputMappings != nullptr && controller != nullptr
                             && controller->getDocument().getKind() == getControllerKind()
                             && controller->getDocument().getOutputMappings() != nullptr;
    controller = newController;

    const bool usable = controller != nullptr && controller->getDocument().getKind() == getControllerKind();
    if (usable)
    {
        auto& document = controller->getDocument();
        if (previousLit)
        {
            outputMappings->sendSequence("Shutdown", 0);
            outputMappings->clearMappings();
        }
        // Not listening while loading, so that what was just read is not written back. A document
        // without input mappings leaves none of the previous controller's behind.
        inputMappings->removeListener(this);
        if (const auto* block = document.getInputMappings())
            inputMappings->readMappings(*block, aliases);
        else
            inputMappings->clearMappings();
        inputMappings->addListener(this);
        if (const auto* block = document.getOutputMappings(); block != nullptr && outputMappings != nullptr)
        {
            outputMappings->readMappings(*block, aliases);
            outputMappings->sendSequence("Startup", 0);
        }
        if (outputMappings != nullptr)
            inputMappings->setOutputMappingSet(outputMappings.get());
    }
    else
    {
        inputMappings->removeListener(this);
        inputMappings->clearMappings();
        inputMappings->addListener(this);
        if (outputMappings != nullptr)
        {
            outputMappings->sendSequence("Shutdown", 0);
            outputMappings->clearMappings();
        }
    }
    notifyControllerChanged();
}

void ControllerMapping::reloadMappings(int generation)
{
    if (controller == nullptr)
        return;
    inputMappings->removeListener(this);
    inputMappings->resolvePendingMappings(generation, aliases);
    inputMappings->addListener(this);
    if (outputMappings != nullptr)
        outputMappings->resolvePendingMappings(generation, aliases);
}

void ControllerMapping::notifyControllerChanged()
{
    controllerChangedHook();
    notify(this, ControllerChangedNotification(controller));
}

void ControllerMapping::handleAsyncUpdate()
{
    // A document of another kind was never loaded: writing the set into it would overwrite its own.
    if (controller == nullptr || controller->getDocument().getKind() != getControllerKind())
        return;
    std::unique_ptr<juce::XmlElement> block(inputMappings->writeMappings(aliases));
    if (block == nullptr)
        return;
    auto& document = controller->getDocument();
    document.setInputMappings(*block, true);
    if (outputMappings == nullptr)
        return;
    outputMappings->setMappedControls(inputMappings->getMappedControls());
    std::unique_ptr<juce::XmlElement> output(outputMappings->writeMappings(aliases));
    if (output != nullptr)
        document.setOutputMappings(*output, true);
}

//======================================================================================================

void ControllerMappingsByKind::add(const core::Ref<ControllerMapping>& mapping)
{
    if (mapping == nullptr)
        return;
    const int kind = mapping->getControllerKind();
    const auto after =
        std::upper_bound(entries.begin(), entries.end(), kind, [](int k, const Entry& e) { return k < e.kind; });
    entries.insert(after, Entry { kind, mapping });
}

void ControllerMappingsByKind::set(const core::Ref<ControllerMapping>& mapping)
{
    if (mapping == nullptr)
        return;
    const int kind = mapping->getControllerKind();
    for (auto& entry : entries)
        if (entry.kind == kind)
        {
            entry.mapping = mapping;
            return;
        }
    add(mapping);
}

void ControllerMappingsByKind::remove(const core::Ref<ControllerMapping>& mapping)
{
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.mapping.get() == mapping.get(); });
    if (found != entries.end())
        entries.erase(found);
}

core::Ref<ControllerMapping> ControllerMappingsByKind::get(int kind, int index) const
{
    int n = 0;
    for (const auto& entry : entries)
        if (entry.kind == kind && n++ == index)
            return entry.mapping;
    return nullptr;
}

int ControllerMappingsByKind::count(int kind) const
{
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [kind](const Entry& e) { return e.kind == kind; }));
}
} // namespace control
