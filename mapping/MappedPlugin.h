#pragma once

#include "foundation/core/PrototypeFactory.h"
#include "mapping/MappedChip.h"
#include "mapping/core/GraphPlugin.h"

#include <memory>

namespace mapped
{
using ChipFactory = core::PrototypeFactory<Chip, juce::String>;

/** The graph plug-in "mapped": holds one prototype of each of its object classes and makes the
    engines that run mapping graphs. One serves the whole process (PluginHolder). Message thread. */
class Plugin : public graph_plugin::GraphPlugin
{
public:
    /** Registers the prototypes of every object class. */
    Plugin();
    ~Plugin() override;

    const char* getName() const override { return "mapped"; }
    int32_t getNumObjectClasses() const override;
    /** The registered names in ascending code-point order. */
    void fillObjectClassNames(graph_plugin::ClassNameList* list) override;
    graph_plugin::GraphEngine* createEngine() override;
    void destroyEngine(graph_plugin::GraphEngine* engine) override;

    ChipFactory& getFactory() noexcept { return *factory; }

private:
    template <typename Wrapper>
    void registerWrapper(const char* className)
    {
        factory->registerPrototype(new Wrapper(), className);
    }

    std::unique_ptr<ChipFactory> factory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Plugin)
};
} // namespace mapped
