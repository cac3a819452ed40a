#include "foundation/slyde/Composite.h"

// The value library sits on top of the object model; until its header is in the tree a composite
// cannot build the empty value that carries a child.
#if __has_include("foundation/slyde/Value.h")
#include "foundation/slyde/Value.h"
#define SLYDE_HAS_VALUE 1
#endif

namespace slyde
{
bool Composite::getChild(int, Value&) const { return false; }

bool Composite::addChild(const Value&) { return false; }

bool Composite::compose(Composite& target) const
{
    // The count is read again before every step: adding to target may change this composite
    // when the two are the same object.
    for (int i = 0; i < getNumChildren(); ++i)
    {
#if SLYDE_HAS_VALUE
        Value child;
        if (!getChild(i, child))
            return false;
        if (!target.addChild(child))
            return false;
#else
        juce::ignoreUnused(target);
        return false;
#endif
    }
    return true;
}
} // namespace slyde
