#pragma once

#include "foundation/slyde/Object.h"

#include <array>

namespace slyde
{
/** Describes one capability interface. Descriptors are static and never deleted, hence no
    virtual destructor and no leak detector. */
class AnyInterface
{
public:
    constexpr explicit AnyInterface(const char* interfaceName) noexcept : name(interfaceName) {}

    /** False for null; otherwise whether the object's run-time class derives from the interface. */
    virtual bool isImplementedBy(const Object* object) const = 0;

    const char* const name; // static text

protected:
    ~AnyInterface() = default;
};

template <typename T>
class Interface final : public AnyInterface
{
public:
    using AnyInterface::AnyInterface;

    bool isImplementedBy(const Object* object) const override
    {
        return object != nullptr && dynamic_cast<const T*>(object) != nullptr;
    }
};

constexpr int numInterfaces = 15;

/** The fifteen descriptors in the order names are reported: Composite, ClonableObject,
    Configurable, Comparable, then Editable to Variable. */
const std::array<const AnyInterface*, numInterfaces>& getInterfaceList() noexcept;
} // namespace slyde
