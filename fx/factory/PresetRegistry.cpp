/*
 * Keeps the shared registry in a function-local static, which C++ initialises exactly once.
 */
#include "fx/factory/PresetRegistry.h"

namespace fx
{
PresetRegistry& PresetRegistry::getInstance()
{
    static PresetRegistry registry;
    return registry;
}
} // namespace fx
