#pragma once

#include "qorv/control/MiniFxFactory.h"

namespace fx
{
class PresetRegistry;
}

namespace qorv
{
/** Makes and owns a program's one mini effect factory; the program's own kind decides which
    factory that is. Message thread. */
class MiniFxFactoryCreator
{
public:
    virtual ~MiniFxFactoryCreator() = default;

    /** Deletes the factory held, if any, and makes a new one over registry (not owned). */
    virtual MiniFxFactory* createFactory(fx::PresetRegistry* registry) = 0;
    virtual void deleteFactory() = 0;
    /** The factory held, or null. */
    virtual MiniFxFactory* getFactory() const = 0;

protected:
    MiniFxFactoryCreator() = default;

private:
    JUCE_DECLARE_NON_COPYABLE(MiniFxFactoryCreator)
};
} // namespace qorv
