/*
 * Adapts an object's member functions to the control interfaces, so that an engine class needs no
 * control subclass of its own for each value. A kind struct supplies the payload type, the base
 * class and the type tag; the method templates combine it with an owner type T and forward each
 * call straight to the owner. No value is cached here, so what a control returns is what the
 * owner's getter says at that moment. The aliases at the end fix the kind and leave only T to
 * choose.
 */
#pragma once

#include "control/Control.h"

namespace control
{
// Control objects bound to an engine object's own member functions: a setter that takes the
// payload and a const getter that returns it. The object keeps a plain reference to its owner, so
// the owner withdraws from the control centre before its members go away.

/** The kinds a bound control object can have, with their payload types and object classes. */
struct LogicKind
{
    using Payload = bool;
    using Argument = bool;
    using Input = LogicInputControl;
    using Output = LogicOutputControl;
    using Value = LogicValueControl;
    // Goes to the Control constructor, so the tag has to agree with the Payload and the three
    // classes named above it.
    static constexpr int32_t type = ControlValue::logicType;
};

struct IntegerKind
{
    using Payload = int;
    using Argument = int;
    using Input = IntegerInputControl;
    using Output = IntegerOutputControl;
    using Value = IntegerValueControl;
    static constexpr int32_t type = ControlValue::integerType;
};

// Has the same C++ types as RealKind and differs only in its base classes and tag. The compiler
// therefore accepts a double setter for either kind, and the choice rests with whoever binds it.
struct NormalKind
{
    using Payload = double;
    using Argument = double;
    using Input = NormalInputControl;
    using Output = NormalOutputControl;
    using Value = NormalValueControl;
    static constexpr int32_t type = ControlValue::normalType;
};

struct RealKind
{
    using Payload = double;
    using Argument = double;
    using Input = RealInputControl;
    using Output = RealOutputControl;
    using Value = RealValueControl;
    static constexpr int32_t type = ControlValue::realType;
};

// The one kind whose Argument differs from its Payload: setters take the string by const
// reference, while getters return it by value.
struct StringKind
{
    using Payload = juce::String;
    using Argument = const juce::String&;
    using Input = StringInputControl;
    using Output = StringOutputControl;
    using Value = StringValueControl;
    static constexpr int32_t type = ControlValue::stringType;
};

/** Fires a member function without arguments. */
template <typename T>
class TriggerMethodInputControl final : public TriggerInputControl
{
public:
    using Method = void (T::*)();

    // Control is a virtual base, so the most derived class has to initialise it; the constructors
    // of the classes in between cannot do it for this object. The same holds for the other
    // templates below.
    TriggerMethodInputControl(T& controlOwner, Method triggerMethod) noexcept
        : Control(ControlValue::triggerType), owner(controlOwner), method(triggerMethod)
    {
    }

    // The inner brackets are needed because a call binds tighter than .* does. If the method is
    // virtual, the owner's override runs. The pointer must not be null.
    void trigger() override { (owner.*method)(); }

private:
    T& owner;
    const Method method;

    JUCE_LEAK_DETECTOR(TriggerMethodInputControl)
};

/** Passes written values to the owner's setter. */
template <typename T, typename Kind>
class MethodInputControl final : public Kind::Input
{
public:
    using Setter = void (T::*)(typename Kind::Argument);

    // The setter's type must match exactly: for LogicKind it is void (T::*)(bool), and a setter
    // that returns something does not convert to it.
    MethodInputControl(T& controlOwner, Setter setterMethod) noexcept
        : Control(Kind::type), owner(controlOwner), setter(setterMethod)
    {
    }

    void set(typename Kind::Argument value) override { (owner.*setter)(value); }

private:
    T& owner;
    const Setter setter;

    JUCE_LEAK_DETECTOR(MethodInputControl)
};

/** Reads the owner's getter. */
template <typename T, typename Kind>
class MethodOutputControl final : public Kind::Output
{
public:
    using Getter = typename Kind::Payload (T::*)() const;

    MethodOutputControl(T& controlOwner, Getter getterMethod) noexcept
        : Control(Kind::type), owner(controlOwner), getter(getterMethod)
    {
    }

    // Runs the getter on each call and on the caller's thread, so its cost and its thread rules
    // are those of the owner's method.
    typename Kind::Payload get() override { return (owner.*getter)(); }

private:
    T& owner;
    const Getter getter;

    JUCE_LEAK_DETECTOR(MethodOutputControl)
};

/** Both: written through the setter, read through the getter. */
template <typename T, typename Kind>
class MethodValueControl final : public Kind::Value
{
public:
    using Setter = void (T::*)(typename Kind::Argument);
    using Getter = typename Kind::Payload (T::*)() const;

    MethodValueControl(T& controlOwner, Setter setterMethod, Getter getterMethod) noexcept
        : Control(Kind::type), owner(controlOwner), setter(setterMethod), getter(getterMethod)
    {
    }

    // Does nothing beyond the setter call, and a later get asks the owner again. If the owner's
    // setter limits 1.4 to 1.0 and its getter returns the stored value, get gives 1.0 and not the
    // 1.4 written.
    void set(typename Kind::Argument value) override { (owner.*setter)(value); }
    typename Kind::Payload get() override { return (owner.*getter)(); }

private:
    T& owner;
    const Setter setter;
    const Getter getter;

    JUCE_LEAK_DETECTOR(MethodValueControl)
};

// With the kind fixed, the owner type is the only argument left: LogicMethodInputControl<T> is
// MethodInputControl<T, LogicKind>. Triggers carry no payload, so they have no kind and no alias
// here.
template <typename T>
using LogicMethodInputControl = MethodInputControl<T, LogicKind>;
template <typename T>
using LogicMethodOutputControl = MethodOutputControl<T, LogicKind>;
template <typename T>
using LogicMethodValueControl = MethodValueControl<T, LogicKind>;
template <typename T>
using IntegerMethodInputControl = MethodInputControl<T, IntegerKind>;
template <typename T>
using IntegerMethodOutputControl = MethodOutputControl<T, IntegerKind>;
template <typename T>
using IntegerMethodValueControl = MethodValueControl<T, IntegerKind>;
template <typename T>
using NormalMethodInputControl = MethodInputControl<T, NormalKind>;
template <typename T>
using NormalMethodOutputControl = MethodOutputControl<T, NormalKind>;
template <typename T>
using NormalMethodValueControl = MethodValueControl<T, NormalKind>;
template <typename T>
using RealMethodInputControl = MethodInputControl<T, RealKind>;
template <typename T>
using RealMethodOutputControl = MethodOutputControl<T, RealKind>;
template <typename T>
using RealMethodValueControl = MethodValueControl<T, RealKind>;
template <typename T>
using StringMethodInputControl = MethodInputControl<T, StringKind>;
template <typename T>
using StringMethodOutputControl = MethodOutputControl<T, StringKind>;
template <typename T>
using StringMethodValueControl = MethodValueControl<T, StringKind>;
} // namespace control
