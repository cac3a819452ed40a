/*
 * The constructor fills the registry's two preset tables and a map from effect type to creator
 * function; createFx later builds effects from that map alone. loadPreset parses into an effect
 * the caller already has and touches neither map nor registry. The creator class holds at most one
 * factory, built through the virtual makeFactory.
 */
#include "engine/fx/TarvelionMiniFxFactory.h"

#include "fx/factory/BuiltInPresets.h"
#include "fx/factory/MiniFxCreators.h"
#include "fx/macro/MultiMacroFx.h"
#include "fx/presets/TweakSheetParser.h"

namespace tarvelion_engine
{
TarvelionMiniFxFactory::TarvelionMiniFxFactory(fx::PresetRegistry* presetRegistry) : registry(presetRegistry)
{
    jassert(registry != nullptr);
    auto& presets = fx::BuiltInPresets::getInstance();
    for (const auto& entry : fx::MiniFxCreators::entries)
    {
        for (int variant = 0; variant < 2; ++variant)
        {
            int32_t count = 0;
            fx::PresetDescriptor* array = presets.getPresets(variant, entry.type, count);
            if (array != nullptr)
                registry->getTable(variant).addPresets(entry.type, array, count);
        }
        // Stored even when neither variant has presets, so createFx can still build the type.
        creators[entry.type] = entry.create;
    }
    for (const auto& name : fx::BuiltInPresets::getEnabledNames())
    {
        registry->getTable(0).enablePreset(name);
        registry->getTable(1).enablePreset(name);
    }
}

TarvelionMiniFxFactory::~TarvelionMiniFxFactory() { creators.clear(); }

fx::Fx* TarvelionMiniFxFactory::createFx(int32_t fxType)
{
    const auto it = creators.find(fxType);
    if (it == creators.end())
        return nullptr;
    return new fx::MultiMacroFx<2>(it->second());
}

bool TarvelionMiniFxFactory::loadPreset(fx::Fx* fx, const void* blob, int32_t size)
{
    // The size check also keeps a negative size from turning into a huge size_t below.
    if (fx == nullptr || blob == nullptr || size <= 0)
        return false;
    fx::TweakSheetParser parser;
    return parser.read(blob, static_cast<size_t>(size), *fx);
}

fx::PresetTable& TarvelionMiniFxFactory::getPresetTable(int32_t variant) { return registry->getTable(variant); }

qorv::MiniFxFactory* TarvelionMiniFxFactoryCreator::createFactory(fx::PresetRegistry* registry)
{
    // The old factory goes before the new one is built, so the two never coexist here; pointers
    // returned earlier dangle from now on.
    deleteFactory();
    factory.reset(makeFactory(registry));
    return factory.get();
}

void TarvelionMiniFxFactoryCreator::deleteFactory() { factory.reset(); }

qorv::MiniFxFactory* TarvelionMiniFxFactoryCreator::makeFactory(fx::PresetRegistry* registry)
{
    return new TarvelionMiniFxFactory(registry);
}
} // namespace tarvelion_engine
