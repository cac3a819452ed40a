#pragma once

#include "foundation/core/RefCounted.h"

namespace core
{
/** A base with nothing in it, for Editor and Viewer when no further base is wanted. */
struct Empty
{
};

/** The base of an editor of objects of class T that listens to its object through L and takes B
    as a further base. */
template <typename T, typename L, typename B = Empty>
class Editor : public B, public L
{
public:
    /** Attaches the object (null detaches); false when the editor holds no object afterwards. */
    virtual bool setObject(Ref<T> object) = 0;
    /** setObject with null. */
    virtual bool clearObject() { return setObject(nullptr); }
};

/** The read-only counterpart of Editor. */
template <typename T, typename L, typename B = Empty>
class Viewer : public B, public L
{
public:
    virtual bool setObject(Ref<T> object) = 0;
    virtual bool clearObject() { return setObject(nullptr); }
};
} // namespace core
