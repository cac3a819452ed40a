#pragma once

#include "fx/factory/PresetRegistry.h"
#include "qorv/control/MiniFxFactory.h"
#include "qorv/control/MiniFxFactoryCreator.h"

#include <cstdint>
#include <map>

namespace tarvelion_engine
{
/** The program's mini effect factory: builds each effect type inside a two-axis macro effect,
    loads the built-in presets from their tweak sheets and registers them in the registry's two
    tables. Message thread only. */
class TarvelionMiniFxFactory final : public qorv::MiniFxFactory
{
public:
    using Creator = fx::Fx* (*) ();

    /** Registers the built-in presets of every type in both tables of registry (not owned) and
        enables the fifteen built-in names. */
    explicit TarvelionMiniFxFactory(fx::PresetRegistry* registry);
    ~TarvelionMiniFxFactory() override;

    /** A new fx::MultiMacroFx<2> (no reference taken); null for a type without an effect. */
    fx::Fx* createFx(int32_t fxType) override;
    bool loadPreset(fx::Fx* fx, const void* blob, int32_t size) override;
    fx::PresetTable& getPresetTable(int32_t variant) override;

private:
    std::map<int32_t, Creator> creators;
    fx::PresetRegistry* registry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TarvelionMiniFxFactory)
};

/** Owns the program's one mini effect factory. */
class TarvelionMiniFxFactoryCreator : public qorv::MiniFxFactoryCreator
{
public:
    TarvelionMiniFxFactoryCreator() = default;
    ~TarvelionMiniFxFactoryCreator() override { TarvelionMiniFxFactoryCreator::deleteFactory(); }

    /** Deletes the factory held, if any, and makes a new one over registry. */
    qorv::MiniFxFactory* createFactory(fx::PresetRegistry* registry) override;
    void deleteFactory() override;
    qorv::MiniFxFactory* getFactory() const override { return factory.get(); }

protected:
    virtual qorv::MiniFxFactory* makeFactory(fx::PresetRegistry* registry);

private:
    std::unique_ptr<qorv::MiniFxFactory> factory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TarvelionMiniFxFactoryCreator)
};
} // namespace tarvelion_engine
