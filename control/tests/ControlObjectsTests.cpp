/*
 * Drives the templates that bind an object's member functions to controls, with a small struct as
 * the bound object. Values enter through the InputControl part and return through the
 * OutputControl part, so a round trip runs a real setter and getter. The engine is declared before
 * the controls in each test, because they refer to it and must be released first.
 */
#include "control/MethodControls.h"

#include <gtest/gtest.h>

using namespace control;

namespace
{
/** An engine object with one property of each kind. */
struct Engine
{
    void setLogic(bool v) { logic = v; }
    bool getLogic() const { return logic; }
    void setInteger(int v) { integer = v; }
    int getInteger() const { return integer; }
    void setNormal(double v) { normal = v; }
    double getNormal() const { return normal; }
    void setReal(double v) { real = v; }
    double getReal() const { return real; }
    void setText(const juce::String& v) { text = v; }
    juce::String getText() const { return text; }
    void fire() { ++fired; }

    bool logic = false;
    int integer = 0;
    double normal = 0.0;
    double real = 0.0;
    // Starts non-empty, so that an empty text can only be the result of a write.
    juce::String text = "unset";
    int fired = 0;
};

/** Writes value through the object, reads it back and returns what was read. */
ControlValue roundTrip(Control& control, const ControlValue& value)
{
    // A cast to a reference throws std::bad_cast when the control lacks that part, so a control of
    // the wrong sort ends the test instead of giving a null pointer.
    dynamic_cast<InputControl&>(control).setValue(value);
    // Starts as an invalid value, so the type checked by the caller must have been set by
    // getValue.
    ControlValue read;
    dynamic_cast<OutputControl&>(control).getValue(read);
    return read;
}
} // namespace

TEST(ControlObjects, BoundObjectsCarryTheirKindBothWays)
{
    Engine engine;
    const core::Ref<Control> logic(new LogicMethodValueControl<Engine>(engine, &Engine::setLogic, &Engine::getLogic));
    const core::Ref<Control> integer(
        new IntegerMethodValueControl<Engine>(engine, &Engine::setInteger, &Engine::getInteger));
    const core::Ref<Control> normal(
        new NormalMethodValueControl<Engine>(engine, &Engine::setNormal, &Engine::getNormal));
    const core::Ref<Control> real(new RealMethodValueControl<Engine>(engine, &Engine::setReal, &Engine::getReal));
    const core::Ref<Control> text(new StringMethodValueControl<Engine>(engine, &Engine::setText, &Engine::getText));

    struct Case
    {
        // Not owning: the Refs above keep the controls alive for as long as the table is used.
        Control* control;
        ControlValue written;
        ControlValue expected;
    };
    // The cases run in order on one engine. The last two therefore overwrite -12 and "Bass", and a
    // write that did nothing would read back the old value.
    const Case cases[] = {
        { logic.get(), ControlValue::logic(true), ControlValue::logic(true) },
        { integer.get(), ControlValue::integer(-12), ControlValue::integer(-12) },
        { normal.get(), ControlValue::normal(0.25), ControlValue::normal(0.25) },
        { real.get(), ControlValue::real(133.5), ControlValue::real(133.5) },
        { text.get(), ControlValue::string("Bass"), ControlValue::string("Bass") },
        // the payload is read as the object's kind
        { integer.get(), ControlValue::real(7.0), ControlValue::integer(7) },
        { text.get(), ControlValue(ControlValue::stringType), ControlValue::string("") }, // no text: empty text
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.written.toString().toStdString());
        const auto read = roundTrip(*c.control, c.written);
        // The type read must be the control's own, not the written one: real 7.0 sent to the
        // integer control returns as integer 7.
        EXPECT_EQ(read.getType(), c.control->getType());
        EXPECT_EQ(read, c.expected);
    }
    EXPECT_EQ(engine.text, "");
}

TEST(ControlObjects, NormalOutputIsClampedToItsRange)
{
    Engine engine;
    const core::Ref<OutputControl> output(new NormalMethodOutputControl<Engine>(engine, &Engine::getNormal));
    // The engine's field is set directly, since an output control has no setter. The limit applies
    // on reading: 1.4 is reported as 1.0 and -0.3 as 0.0, while 0.5 passes unchanged.
    for (const auto& [raw, expected] : { std::pair { 1.4, 1.0 }, { -0.3, 0.0 }, { 0.5, 0.5 } })
    {
        engine.normal = raw;
        ControlValue value;
        output->getValue(value);
        EXPECT_TRUE(value.isNormal());
        EXPECT_EQ(value.getNormal(), expected);
    }
}

TEST(ControlObjects, TriggerFiresOncePerWriteWhateverTheValue)
{
    Engine engine;
    const core::Ref<Control> trigger(new TriggerMethodInputControl<Engine>(engine, &Engine::fire));
    auto& input = dynamic_cast<InputControl&>(*trigger);
    // An invalid value, a logic false and a text each fire once. In particular, false does not
    // mean "do not fire".
    input.setValue(ControlValue());
    input.setValue(ControlValue::logic(false));
    input.setValue(ControlValue::string("x"));
    EXPECT_EQ(engine.fired, 3);
    EXPECT_EQ(trigger->getType(), ControlValue::triggerType);
}

TEST(ControlObjects, ValueObjectHasOneCountForBothParts)
{
    Engine engine;
    // Two Refs are made from the same raw pointer, which works only because the count lives in the
    // object. With a count for each part, the first release would delete the object under the
    // other Ref.
    auto* object = new LogicMethodValueControl<Engine>(engine, &Engine::setLogic, &Engine::getLogic);
    core::Ref<InputControl> asInput(object);
    core::Ref<OutputControl> asOutput(object);
    // Compared as Control pointers, because the input and output parts of one object may lie at
    // different addresses.
    EXPECT_EQ(static_cast<Control*>(asInput.get()), static_cast<Control*>(asOutput.get()));
    EXPECT_EQ(asInput->getReferenceCount(), 2);
    asInput = nullptr;
    EXPECT_EQ(asOutput->getReferenceCount(), 1);
    // The last release deletes the object; the leak detector reports it otherwise.
}
