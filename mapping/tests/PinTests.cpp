/*
 * Checks how pins turn values into text, read text back, copy from one another and pass values
 * along a connection. The expected texts for real numbers come from a python3 process, so the
 * number test needs python3 on the path. Most other checks compare a pin's text with a literal,
 * and a PinLog attached as listener shows whether a change was also sent on. A refused text or
 * copy has to leave the pin as it was and send nothing.
 */
#include "mapping/core/Pins.h"
#include "mapping/tests/ChipTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using mapping::test::PinLog;

namespace
{
/** What python3 writes for '%g' % x, one line per value. */
std::vector<std::string> pythonPercentG(const std::vector<double>& values)
{
    // The script receives the numbers as arguments after the "-c" text and prints one line for
    // each, in the same order, which lets the caller match answers by index.
    juce::StringArray command { "python3", "-c", "import sys\nfor a in sys.argv[1:]: print('%g' % float(a))" };
    for (double value : values)
    {
        // 17 significant digits bring a double back bit for bit when python parses it. The longest
        // form, such as -2.2250738585072014e-308, has 24 characters, so 40 leave room for the
        // terminator.
        char exact[40];
        std::snprintf(exact, sizeof(exact), "%.17g", value);
        command.add(exact);
    }
    // A failed start and a nonzero exit code both give an empty list, which the caller notices by
    // comparing sizes.
    juce::ChildProcess python;
    if (!python.start(command))
        return {};
    // Reading runs until the child closes its output, so the exit code is asked for afterwards.
    const juce::String output = python.readAllProcessOutput();
    if (python.getExitCode() != 0)
        return {};
    std::vector<std::string> lines;
    // print ends the last line with a line break too. Without trimEnd, fromLines would add an
    // empty string after it and the sizes would no longer match.
    for (const auto& line : juce::StringArray::fromLines(output.trimEnd()))
        lines.push_back(line.toStdString());
    return lines;
}

std::string pinText(const mapping::ChipPin& pin)
{
    juce::String text;
    pin.getValueAsString(text);
    return text.toStdString();
}

// The order of the items is the order of their indices, and a pin with at least one item starts at
// index 0.
std::unique_ptr<mapping::EnumPin> enumPinWith(std::initializer_list<const char*> items)
{
    auto pin = std::make_unique<mapping::EnumPin>(nullptr);
    for (const char* item : items)
        pin->addItem(item);
    return pin;
}

// Returns a factory instead of a pin, so a table can name the pin type and still get a new,
// untouched pin for each row.
template <typename P>
std::function<std::unique_ptr<mapping::ChipPin>()> freshPin()
{
    return [] { return std::make_unique<P>(nullptr); };
}
} // namespace

TEST(PinText, RealsAreWrittenAsPrintfPercentG)
{
    // The values sit around the points where %g changes form. It keeps six significant digits, so
    // 999999 stays as it is while 999999.5 rounds up to 1e+06. At the small end 0.0001 stays plain
    // and 0.00001 becomes 1e-05. Negative zero keeps its sign, and 0.1 + 0.2 is written as 0.3.
    const std::vector<double> values { 1.0 / 3.0,
                                       1e-7,
                                       123456789.0,
                                       0.5,
                                       -0.1,
                                       1e21,
                                       std::ldexp(1.0, -30),
                                       0.0,
                                       -0.0,
                                       1.0,
                                       100000.0,
                                       999999.0,
                                       1e6,
                                       999999.5,
                                       0.0001,
                                       0.00001,
                                       123456.5,
                                       2.5e-5,
                                       1e-300,
                                       std::numeric_limits<double>::max(),
                                       std::numeric_limits<double>::denorm_min(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       0.1 + 0.2,
                                       -1234567.0,
                                       0.100000001 };

    // What each pin writes, and the value it actually holds (a normal pin narrows to float).
    std::vector<std::string> texts;
    // A double such as 1e-300 does not survive in a float, so the expected text must be made from
    // what the pin returns, not from what was put in. This list grows by two entries per value,
    // and the list of texts by three.
    std::vector<double> held;
    for (double value : values)
    {
        mapping::DoublePin real(nullptr);
        real.setValueNoTraverse(value);
        texts.push_back(pinText(real));
        held.push_back(real.getValue());

        mapping::NormalPin normal(nullptr);
        normal.setValueNoTraverse(value);
        texts.push_back(pinText(normal));
        held.push_back(normal.getValue());

        mapping::Double2Pin pair(nullptr);
        // The negated second half tests both signs of each value in one text. Nothing goes into
        // the held list here, so the halves are expected to keep the full double.
        pair.setValueNoTraverse(value, -value);
        texts.push_back(pinText(pair));
    }
    std::vector<double> pythonInput;
    // Lays out four numbers per value: what the DoublePin holds, what the NormalPin holds, then
    // the two halves of the pair. For i = 3 they stand at 12 to 15, made from held entries 6 and
    // 7, and are compared with texts 9 to 11. A new pin type in the loop above means changing all
    // these strides together.
    for (size_t i = 0; i < values.size(); ++i)
        for (double v : { held[2 * i], held[2 * i + 1], values[i], -values[i] })
            pythonInput.push_back(v);
    const auto expected = pythonPercentG(pythonInput);
    // Has to stop the test, since the loop below indexes the answers without checking and would
    // run past an empty list.
    ASSERT_EQ(expected.size(), pythonInput.size()) << "python3 did not answer";

    for (size_t i = 0; i < values.size(); ++i)
    {
        SCOPED_TRACE(expected[4 * i + 2]);
        EXPECT_EQ(texts[3 * i], expected[4 * i]) << "DoublePin";
        EXPECT_EQ(texts[3 * i + 1], expected[4 * i + 1]) << "NormalPin";
        EXPECT_EQ(texts[3 * i + 2], expected[4 * i + 2] + " " + expected[4 * i + 3]) << "Double2Pin";
    }
}

TEST(PinText, ReadingAcceptsOrRefusesAsTheFormsSay)
{
    // Enumerations need their items before they can read a text, so they have factories of their
    // own instead of freshPin.
    const auto twoItems = [] { return enumPinWith({ "A", "B" }); };
    const auto noItems = [] { return enumPinWith({}); };
    // The rows fix these rules for compound texts. A pair needs two numbers parted by blanks: "5 "
    // is refused and "5  6" accepted. An array needs both brackets, but text around them is
    // ignored, so "x[]y" is an empty array. Items are parted by a comma with a blank: "[1,2,3]" is
    // a single item, and reading its leading number gives 1.
    struct Case
    {
        const char* kind;
        std::function<std::unique_ptr<mapping::ChipPin>()> create;
        const char* text;
        bool accepted;
        const char* written; // refused texts leave the fresh pin's text
    };
    // Integers skip leading blanks and read as far as the digits go, so " \t-42x" gives -42 and
    // "x1" gives 0, which still counts as accepted. The range is checked on the number that was
    // read: a byte pin takes 255 and refuses 256 and -1, while an int pin clamps 99999999999 to
    // 2147483647 and accepts it. Logic texts match exactly, including case.
    const Case cases[] = {
        { "Trigger", freshPin<mapping::TriggerPin>(), "anything", true, "" },
        { "Logic", freshPin<mapping::LogicPin>(), "on", true, "on" },
        { "Logic", freshPin<mapping::LogicPin>(), "ON", false, "off" },
        { "Logic", freshPin<mapping::LogicPin>(), "On", false, "off" },
        { "Logic", freshPin<mapping::LogicPin>(), "true", false, "off" },
        { "Logic", freshPin<mapping::LogicPin>(), "1", false, "off" },
        { "Normal", freshPin<mapping::NormalPin>(), "1", true, "1" },
        { "Normal", freshPin<mapping::NormalPin>(), "1.5", false, "0" },
        { "Normal", freshPin<mapping::NormalPin>(), "-0.1", false, "0" },
        { "Normal", freshPin<mapping::NormalPin>(), "no digits", true, "0" },
        { "Normal", freshPin<mapping::NormalPin>(), "0.100000001", true, "0.1" },
        { "Polar", freshPin<mapping::PolarPin>(), "-1", true, "-1" },
        { "Polar", freshPin<mapping::PolarPin>(), "0.25", true, "0.25" },
        { "Polar", freshPin<mapping::PolarPin>(), "-2", false, "0" },
        { "String", freshPin<mapping::StringPin>(), " two words ", true, " two words " },
        { "StringArray", freshPin<mapping::StringArrayPin>(), "a\nb", true, "a\nb" },
        { "StringArray", freshPin<mapping::StringArrayPin>(), "a\n", true, "a\n" },
        { "UnsignedChar", freshPin<mapping::UnsignedCharPin>(), "255", true, "255" },
        { "UnsignedChar", freshPin<mapping::UnsignedCharPin>(), "256", false, "0" },
        { "UnsignedChar", freshPin<mapping::UnsignedCharPin>(), "-1", false, "0" },
        { "UnsignedChar", freshPin<mapping::UnsignedCharPin>(), "12abc", true, "12" },
        { "UnsignedShort", freshPin<mapping::UnsignedShortPin>(), "65535", true, "65535" },
        { "UnsignedShort", freshPin<mapping::UnsignedShortPin>(), "65536", false, "0" },
        { "Int", freshPin<mapping::IntPin>(), " \t-42x", true, "-42" },
        { "Int", freshPin<mapping::IntPin>(), "+7", true, "7" },
        { "Int", freshPin<mapping::IntPin>(), "x1", true, "0" },
        { "Int", freshPin<mapping::IntPin>(), "99999999999", true, "2147483647" },
        { "Mod", freshPin<mapping::ModPin>(), "3", true, "3" },
        { "Double", freshPin<mapping::DoublePin>(), "1000", true, "1000" },
        { "UnsignedChar2", freshPin<mapping::UnsignedChar2Pin>(), "5", false, "0 0" },
        { "UnsignedChar2", freshPin<mapping::UnsignedChar2Pin>(), "5 ", false, "0 0" },
        { "UnsignedChar2", freshPin<mapping::UnsignedChar2Pin>(), "5 6", true, "5 6" },
        { "UnsignedChar2", freshPin<mapping::UnsignedChar2Pin>(), "5  6", true, "5 6" },
        { "UnsignedChar2", freshPin<mapping::UnsignedChar2Pin>(), "256 1", false, "0 0" },
        { "UnsignedChar2", freshPin<mapping::UnsignedChar2Pin>(), "1 -1", false, "0 0" },
        { "UnsignedShort2", freshPin<mapping::UnsignedShort2Pin>(), "65535 64", true, "65535 64" },
        { "UnsignedShort2", freshPin<mapping::UnsignedShort2Pin>(), "1 65536", false, "0 0" },
        { "Int2", freshPin<mapping::Int2Pin>(), "-64 -1", true, "-64 -1" },
        { "Int2", freshPin<mapping::Int2Pin>(), "-64", false, "0 0" },
        { "Double2", freshPin<mapping::Double2Pin>(), "0.5 1", true, "0.5 1" },
        { "Double2", freshPin<mapping::Double2Pin>(), "0.5", false, "0 0" },
        { "IntArray", freshPin<mapping::IntArrayPin>(), "[1, 2, 3]", true, "[1, 2, 3]" },
        { "IntArray", freshPin<mapping::IntArrayPin>(), "[1,2,3]", true, "[1]" },
        { "IntArray", freshPin<mapping::IntArrayPin>(), "[1, 2", false, "[]" },
        { "IntArray", freshPin<mapping::IntArrayPin>(), "no bracket", false, "[]" },
        { "IntArray", freshPin<mapping::IntArrayPin>(), "x[", false, "[]" },
        { "IntArray", freshPin<mapping::IntArrayPin>(), "x[]y", true, "[]" },
        { "DoubleArray", freshPin<mapping::DoubleArrayPin>(), "[0.5, -1e-7]", true, "[0.5, -1e-07]" },
        { "Enum A B", twoItems, "B", true, "B" },
        { "Enum A B", twoItems, "C", false, "A" },
        { "Enum A B", twoItems, "", true, "A" },
        { "Enum", noItems, "", true, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " reading \"" + c.text + "\"");
        auto pin = c.create();
        // Attached after the pin is built, so the log holds just what the reading below sends.
        PinLog traversals(pin.get());
        EXPECT_EQ(pin->setValueFromString(c.text, true), c.accepted);
        EXPECT_EQ(pinText(*pin), c.written);
        // An accepted text is sent on once even if the value stays the same, as with "no digits",
        // which leaves a NormalPin at 0.
        EXPECT_EQ(traversals.values.size(), c.accepted ? 1u : 0u);
        // The log is destroyed before the pin, so it is detached while both still exist.
        pin->removeListener(&traversals);
    }
}

TEST(PinText, DefaultTextsAndEnumerationIndices)
{
    EXPECT_EQ(mapping::LogicPin(nullptr).getDefaultValueString(), "off");
    EXPECT_EQ(mapping::Int2Pin(nullptr).getDefaultValueString(), "0 0");
    EXPECT_EQ(mapping::DoubleArrayPin(nullptr).getDefaultValueString(), "[]");
    EXPECT_EQ(enumPinWith({ "first", "second" })->getDefaultValueString(), "first");
    EXPECT_EQ(enumPinWith({})->getDefaultValueString(), "");
    EXPECT_EQ(enumPinWith({})->getIndex(), -1);
    EXPECT_EQ(enumPinWith({ "first" })->getIndex(), 0);

    mapping::StringArrayPin lines(nullptr);
    // Items are told apart by line breaks alone. Three items give two breaks, so the empty one in
    // the middle survives the round trip, but a single item has no break to mark it.
    lines.setValueNoTraverse(juce::StringArray { "x", "", "y" });
    ASSERT_TRUE(lines.setValueFromString(pinText(lines), false));
    EXPECT_EQ(lines.getValue(), (juce::StringArray { "x", "", "y" }));
    lines.setValueNoTraverse(juce::StringArray { "" });
    ASSERT_TRUE(lines.setValueFromString(pinText(lines), false));
    EXPECT_TRUE(lines.getValue().isEmpty()) << "one empty item reads back as none";
}

TEST(PinCopy, ValuesPassOnlyBetweenPinsOfOneKind)
{
    mapping::IntPin integer(nullptr);
    mapping::ModPin modifier(nullptr);
    mapping::UnsignedCharPin byte(nullptr);
    mapping::LogicPin logic(nullptr);
    mapping::NormalPin normal(nullptr);
    mapping::Int2Pin intPair(nullptr);
    mapping::Double2Pin realPair(nullptr);
    mapping::TriggerPin trigger(nullptr);

    // IntPin and ModPin hold the same kind of value and accept each other in both directions.
    integer.setValueNoTraverse(9);
    EXPECT_TRUE(modifier.copyFrom(&integer));
    EXPECT_EQ(modifier.getValue(), 9);
    modifier.setValueNoTraverse(11);
    EXPECT_TRUE(integer.copyFrom(&modifier));
    EXPECT_EQ(integer.getValue(), 11);
    EXPECT_TRUE(integer.isCompatibleWith(&modifier));
    EXPECT_TRUE(modifier.isCompatibleWith(&integer));

    // The integer is 11 here and would fit into a byte, so the refusal depends on the kind of pin
    // and not on the value.
    EXPECT_FALSE(byte.copyFrom(&integer)) << "another number type";
    EXPECT_FALSE(integer.isCompatibleWith(&byte));
    EXPECT_FALSE(logic.copyFrom(&normal));
    EXPECT_FALSE(logic.copyFrom(nullptr));
    EXPECT_FALSE(normal.isCompatibleWith(&logic));
    EXPECT_FALSE(realPair.copyFrom(&intPair));
    intPair.setValueNoTraverse(3, 4);
    mapping::Int2Pin otherPair(nullptr);
    EXPECT_TRUE(otherPair.copyFrom(&intPair));
    EXPECT_EQ(pinText(otherPair), "3 4");
    // For triggers the two questions have different answers: copyFrom succeeds even with a null
    // source, yet isCompatibleWith still refuses a logic pin.
    EXPECT_TRUE(trigger.copyFrom(nullptr)) << "a trigger ignores its source";
    EXPECT_FALSE(trigger.isCompatibleWith(&logic));
}

TEST(PinCopy, EnumerationsTakeTheIndexWhenTheListHasIt)
{
    auto two = enumPinWith({ "A", "B" });
    auto three = enumPinWith({ "x", "y", "z" });
    PinLog traversals(two.get());

    // Index 2 exists in the list of three but not in the list of two, so the copy is refused and
    // the target stays at 0.
    three->setIndexNoTraverse(2);
    EXPECT_FALSE(two->copyFrom(three.get()));
    EXPECT_EQ(two->getIndex(), 0);
    three->setIndexNoTraverse(1);
    EXPECT_TRUE(two->copyFrom(three.get()));
    EXPECT_EQ(pinText(*two), "B") << "the index, not the item text";
    // -1 stands for no selection. It is copied although it is no position in the list, so a range
    // check must let it through.
    three->setIndexNoTraverse(-1);
    EXPECT_TRUE(two->copyFrom(three.get()));
    EXPECT_EQ(two->getIndex(), -1);
    // Two entries for three copies: the refused one sent nothing.
    EXPECT_EQ(traversals.values, (std::vector<std::string> { "B", "" }));
    two->removeListener(&traversals);
}

TEST(PinCopy, ConnectedArraysAndTriggersReachTheirChip)
{
    // Records which input changed, in order of arrival, so that both the order and the number of
    // deliveries can be checked.
    struct Sink : mapping::Chip
    {
        Sink()
        {
            array = mapping::addInput<mapping::IntArrayPin>(*this, "array");
            trigger = mapping::addInput<mapping::TriggerPin>(*this, "trigger", "");
        }
        void inputChanged(mapping::ChipPin* changed) override { arrivals.push_back(changed); }
        mapping::IntArrayPin* array;
        mapping::TriggerPin* trigger;
        std::vector<mapping::ChipPin*> arrivals;
    } sink;
    struct Source : mapping::Chip
    {
        Source()
        {
            array = mapping::addOutput<mapping::IntArrayPin>(*this, "array");
            trigger = mapping::addOutput<mapping::TriggerPin>(*this, "trigger");
        }
        void inputChanged(mapping::ChipPin*) override {}
        mapping::IntArrayPin* array;
        mapping::TriggerPin* trigger;
    } source;

    // The old content is longer than what is sent, so a result of just 5 shows that the array is
    // replaced as a whole, not item by item.
    sink.array->setValueNoTraverse({ 1, 2, 3 });
    // The output is the side that connects. The arrivals checked below contain nothing from this
    // step, so connecting by itself delivers no value.
    ASSERT_TRUE(source.array->connect(sink.array));
    ASSERT_TRUE(source.trigger->connect(sink.trigger));
    source.array->setValue({ 5 });
    // Two triggers in a row must arrive as two. A trigger has no value to compare, so it must not
    // be dropped as unchanged. No message loop runs here, which means that delivery happens inside
    // the call.
    source.trigger->trigger();
    source.trigger->trigger();
    EXPECT_EQ(sink.array->getValue(), (std::vector<int32_t> { 5 }));
    EXPECT_EQ(sink.arrivals, (std::vector<mapping::ChipPin*> { sink.array, sink.trigger, sink.trigger }));
}
