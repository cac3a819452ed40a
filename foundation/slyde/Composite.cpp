#include "foundation/slyde/Composite.h"

#include "foundation/slyde/Value.h"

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
        Value child;
        if (!getChild(i, child))
            return false;
        if (!target.addChild(child))
            return false;
    }
    return true;
}
} // namespace slyde
