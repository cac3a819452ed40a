#pragma once

#include "foundation/slyde/Object.h"

namespace slyde
{
class Composite;
class Value;

/** An object that can hand its children to a composite. */
class Composer : public ObjectInterface
{
public:
    virtual bool compose(Composite& target) const = 0;
};

/** An object with an ordered list of child values. */
class Composite : public Composer
{
public:
    /** Adds every child to target in order; stops at the first refusal (children added before it
        stay in the target) and answers false. True also when there are no children. */
    bool compose(Composite& target) const override;

    virtual int getNumChildren() const { return 0; }
    /** Copies child index into out; false when there is no such child. */
    virtual bool getChild(int index, Value& out) const;
    /** False when the composite refuses the child. */
    virtual bool addChild(const Value& child);
};
} // namespace slyde
