#pragma once

#include "control/ControlValue.h"
#include "foundation/core/RefCounted.h"

namespace control
{
class OutputControl;

/** The object that serves one declared control: it is read for states and written with the
    result of a command. Shared by counted references; a value control (both readable and
    writable) has one Control part and so one kind and one count. The typed setter and getter run
    on the thread that performs the command or asks for the value. */
class Control : public core::RefCounted
{
public:
    ~Control() override = default;

    /** The value kind code (Trigger, Logic, Integer, Normal, Real or String). */
    int32_t getType() const noexcept { return type; }
    /** This as a readable control, or null: what a cast to OutputControl gives, without the cast's
        walk of the class graph (a value's read asks it). */
    virtual OutputControl* asOutput() noexcept { return nullptr; }

protected:
    explicit Control(int32_t valueType) noexcept : type(valueType) {}

private:
    const int32_t type;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Control)
};

/** What can be written. */
class InputControlBase
{
public:
    virtual ~InputControlBase() = default;
    virtual void setValue(const ControlValue& value) = 0;
};

/** What can be read. */
class OutputControlBase
{
public:
    virtual ~OutputControlBase() = default;
    virtual void getValue(ControlValue& value) = 0;
};

/** A control object that can be written. */
class InputControl : public virtual Control, public InputControlBase
{
protected:
    InputControl() noexcept : Control(ControlValue::invalidType) {}
};

/** A control object that can be read. */
class OutputControl : public virtual Control, public OutputControlBase
{
public:
    OutputControl* asOutput() noexcept final { return this; }

protected:
    OutputControl() noexcept : Control(ControlValue::invalidType) {}
};

/** Kind Trigger: any written value fires it once. */
class TriggerInputControl : public InputControl
{
public:
    void setValue(const ControlValue&) override { trigger(); }
    virtual void trigger() = 0;

protected:
    TriggerInputControl() noexcept : Control(ControlValue::triggerType) {}
};

// One input, output and value class per kind: the input passes the value's payload read as the
// kind to the typed setter, the output makes a value of the kind from the typed getter.

class LogicInputControl : public InputControl
{
public:
    void setValue(const ControlValue& value) override { set(value.getLogic()); }
    virtual void set(bool value) = 0;

protected:
    LogicInputControl() noexcept : Control(ControlValue::logicType) {}
};

class LogicOutputControl : public OutputControl
{
public:
    void getValue(ControlValue& value) override { value.setLogic(get()); }
    virtual bool get() = 0;

protected:
    LogicOutputControl() noexcept : Control(ControlValue::logicType) {}
};

class LogicValueControl : public LogicInputControl, public LogicOutputControl
{
protected:
    LogicValueControl() noexcept : Control(ControlValue::logicType) {}
};

class IntegerInputControl : public InputControl
{
public:
    void setValue(const ControlValue& value) override { set(value.getInteger()); }
    virtual void set(int value) = 0;

protected:
    IntegerInputControl() noexcept : Control(ControlValue::integerType) {}
};

class IntegerOutputControl : public OutputControl
{
public:
    void getValue(ControlValue& value) override { value.setInteger(get()); }
    virtual int get() = 0;

protected:
    IntegerOutputControl() noexcept : Control(ControlValue::integerType) {}
};

class IntegerValueControl : public IntegerInputControl, public IntegerOutputControl
{
protected:
    IntegerValueControl() noexcept : Control(ControlValue::integerType) {}
};

class NormalInputControl : public InputControl
{
public:
    void setValue(const ControlValue& value) override { set(value.getNormal()); }
    virtual void set(double value) = 0;

protected:
    NormalInputControl() noexcept : Control(ControlValue::normalType) {}
};

class NormalOutputControl : public OutputControl
{
public:
    /** The getter's result, clamped to 0..1. */
    void getValue(ControlValue& value) override { value.setNormal(juce::jlimit(0.0, 1.0, get())); }
    virtual double get() = 0;

protected:
    NormalOutputControl() noexcept : Control(ControlValue::normalType) {}
};

/** A fader: controllables send commands for it through take-over. */
class NormalValueControl : public NormalInputControl, public NormalOutputControl
{
protected:
    NormalValueControl() noexcept : Control(ControlValue::normalType) {}
};

class RealInputControl : public InputControl
{
public:
    void setValue(const ControlValue& value) override { set(value.getReal()); }
    virtual void set(double value) = 0;

protected:
    RealInputControl() noexcept : Control(ControlValue::realType) {}
};

class RealOutputControl : public OutputControl
{
public:
    void getValue(ControlValue& value) override { value.setReal(get()); }
    virtual double get() = 0;

protected:
    RealOutputControl() noexcept : Control(ControlValue::realType) {}
};

class RealValueControl : public RealInputControl, public RealOutputControl
{
protected:
    RealValueControl() noexcept : Control(ControlValue::realType) {}
};

class StringInputControl : public InputControl
{
public:
    /** A String value without text passes an empty text. */
    void setValue(const ControlValue& value) override { set(value.getString()); }
    virtual void set(const juce::String& value) = 0;

protected:
    StringInputControl() noexcept : Control(ControlValue::stringType) {}
};

class StringOutputControl : public OutputControl
{
public:
    void getValue(ControlValue& value) override { value.setString(get()); }
    virtual juce::String get() = 0;

protected:
    StringOutputControl() noexcept : Control(ControlValue::stringType) {}
};

class StringValueControl : public StringInputControl, public StringOutputControl
{
protected:
    StringValueControl() noexcept : Control(ControlValue::stringType) {}
};
} // namespace control
