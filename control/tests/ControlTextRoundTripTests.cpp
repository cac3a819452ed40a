// Every text form the control framework writes must read back to what was written, whatever
// the fields and numbers: texts travel through controller documents, skins and the remote app.

#include "control/tests/ControlTextChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

using namespace control;

namespace
{
// A seeded source of random test data: the small helpers pick and chance feed field, number and
// text, and those feed whole addresses, values, actions and masks. It leans towards edge cases,
// because plain uniform numbers would hardly ever hit a limit, a signed zero or an empty text.
class Generator
{
public:
    explicit Generator(int64_t seed) : random(seed) {}

    // Yields 0 to count - 1, so count must be at least 1.
    int pick(int count) { return random.nextInt(count); }
    bool chance(int percent) { return random.nextInt(100) < percent; }

    /** A field value, often one of the special ones or the largest. */
    uint32_t field(uint32_t maximum)
    {
        // Cases 0 to 3 take four draws in six, so field(15) gives 0, 15, 14 or 13 about two times
        // in three and otherwise something in 0 to 15. The maximum must be at least 2, or the
        // subtractions wrap, and below the largest uint32_t, or maximum + 1 becomes zero and the
        // modulo divides by it.
        switch (pick(6))
        {
            case 0: return 0;
            case 1: return maximum;
            case 2: return maximum - 1;
            case 3: return maximum - 2;
            default: return static_cast<uint32_t>(random.nextInt64() & 0x7FFFFFFF) % (maximum + 1);
        }
    }

    ControlAddress address()
    {
        switch (pick(6))
        {
            // The default address has a text form of its own, @nil, and must survive the trip as
            // well.
            case 0: return {};
            case 1: return ControlAddress(Channel<App>(field(App::maximum)));
            case 2:
                return ControlAddress(Channel<Cat>(static_cast<uint8_t>(field(255))),
                                      Channel<Cmd>(static_cast<uint8_t>(field(255))));
            case 3: return ControlAddress(Channel<Mod>(static_cast<uint8_t>(field(15))));
            case 4: return ControlAddress(Channel<Reg>(static_cast<uint8_t>(field(15))));
            default:
                // The order in which a compiler evaluates these four arguments is not fixed, so
                // the same seed may give other addresses with another compiler.
                return ControlAddress(static_cast<uint8_t>(field(255)), static_cast<uint8_t>(field(255)),
                                      static_cast<uint8_t>(field(255)), static_cast<uint16_t>(field(65535)));
        }
    }

    // Yields only finite numbers, positive and negative, since an infinity or NaN is not among the
    // values a text has to carry.
    double number()
    {
        switch (pick(8))
        {
            case 0: return pick(2001) / 1000.0 - 1.0; // what faders send
            // Whole numbers are the risky ones for a Real: 1 has to be written as "1." or it would
            // come back as an Integer.
            case 1: return static_cast<double>(pick(200) - 100);
            case 2: return std::numeric_limits<double>::max() * (chance(50) ? 1 : -1);
            // Zero or a subnormal number, where a writer or reader with too little range would end
            // at zero.
            case 3: return std::numeric_limits<double>::denorm_min() * pick(1000);
            case 4: return chance(50) ? 0.0 : -0.0;
            default:
            {
                // Any finite double: a random mantissa over a wide range of exponents.
                const double mantissa = random.nextDouble() * (chance(50) ? 1 : -1);
                // The mantissa stays below 1 in size and the exponent between -1000 and 999, so
                // the result cannot overflow to an infinity.
                return std::ldexp(mantissa, pick(2000) - 1000);
            }
        }
    }

    juce::String text()
    {
        // Mostly characters that mean something in the text forms (quotes, backslash, brackets,
        // operators), then line breaks and characters outside ASCII, one of them beyond 16 bits.
        // Inside a quoted text each must be taken literally.
        static const juce::juce_wchar pieces[] = { 'a', 'Z', '0', ' ',  '"',  '\\', '*',    '=',    '%',
                                                   '.', '[', ')', '\n', '\t', 0xe9, 0x4e2d, 0x1F3B5 };
        juce::String out;
        // Runs as often as pick said, 0 to 11 times; a draw of 0 leaves the text empty, which is a
        // case of its own.
        for (int i = pick(12); --i >= 0;)
            out << juce::String::charToString(pieces[pick(static_cast<int>(std::size(pieces)))]);
        // One text in five ends with a piece that looks like syntax, so a reader that splits at an
        // operator without minding the quotes is caught.
        if (chance(20))
            out << (chance(50) ? " * ML1" : " == %");
        return out;
    }

    // Builds a value of the given kind; the invalid type and unknown numbers give an invalid
    // value.
    ControlValue value(int32_t type)
    {
        ScratchRecord gesture;
        switch (type)
        {
            case ControlValue::triggerType: return ControlValue::trigger();
            case ControlValue::logicType: return ControlValue::logic(chance(50));
            // The cast keeps the low 32 bits, so negative numbers and the whole int32_t range
            // occur.
            case ControlValue::integerType: return ControlValue::integer(static_cast<int32_t>(random.nextInt64()));
            // Without abs the negative half of the numbers would all be clamped to 0; with it,
            // -0.4 tests 0.4. Numbers above 1 still end at 1.
            case ControlValue::normalType: return ControlValue::normal(std::abs(number()));
            case ControlValue::polarType: return ControlValue::polar(number());
            case ControlValue::realType: return ControlValue::real(number());
            case ControlValue::scratchType:
                // These six fields are the ones the text form carries; shouldPitchBend is not
                // among them and stays at its default.
                gesture.touch = chance(50);
                gesture.move = chance(50);
                gesture.usePosition = chance(50);
                gesture.speed = number();
                gesture.position = number();
                gesture.timeStamp = number();
                return ControlValue::scratch(gesture);
            case ControlValue::stringType:
                // Covers both a String without any text, written String(), and one with a text
                // that may be empty, written as two quotes. They are different values.
                return chance(10) ? ControlValue(ControlValue::stringType) : ControlValue::string(text());
            case ControlValue::modifierType: return ControlValue::modifier(static_cast<int32_t>(random.nextInt64()));
            default: return {};
        }
    }

    // The draw is shifted down by one so that -1, the invalid value, takes its turn beside the
    // real kinds.
    ControlValue value() { return value(pick(ControlValue::numTypes + 1) - 1); }

    // Draws the kind first and then looks for a parameter type that allows it, so that the action
    // never pairs a kind with a parameter it cannot take.
    ControlAction action()
    {
        const int32_t kind = pick(ControlAction::numKinds + 1) - 1;
        std::array<int32_t, ControlAction::numKinds> kinds {};
        // The first type that lists the kind supplies the parameter; later types that allow it too
        // are not tried.
        for (int32_t type = ControlValue::invalidType; type < ControlValue::numTypes; ++type)
        {
            const int count = ControlAction::getKindsForParameterType(type, kinds);
            for (int i = 0; i < count; ++i)
                if (kinds[static_cast<size_t>(i)] == kind)
                    return ControlAction(kind, value(type), pick(5));
        }
        // Reached when no parameter type lists the kind, as for the -1 drawn in place of a real
        // kind.
        return ControlAction(kind);
    }

    // Any 12-bit mask is fair only because the fixture has defined all twelve bits; the extra
    // share of zeros covers states without modifiers.
    ModifierMask mask() { return ModifierMask(chance(30) ? 0u : static_cast<uint32_t>(pick(4096))); }

private:
    juce::Random random;
};

constexpr int rounds = 3000;

// The modifier kinds are static and shared by the whole process, so they are set before each test
// and cleared after it; left in place, they would change how masks read and write in other tests.
class ControlTextRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override { checks::defineEveryMaskBit(); }
    void TearDown() override
    {
        for (int n = 10; n >= 1; --n)
            ModifierMask::setModifierKind(n, ModifierKind::None);
    }

    // Each test gets a new fixture and with it a generator at the start of the same sequence, so a
    // failure repeats whichever tests run before it.
    Generator generate { 20240513 };
};
} // namespace

TEST_F(ControlTextRoundTrip, Addresses)
{
    for (int i = 0; i < rounds; ++i)
    {
        const auto written = generate.address();
        // Starts as something other than the default address, so that reading @nil has to
        // overwrite it.
        ControlAddress read(Channel<Mod>(1));
        ASSERT_TRUE(read.fromString(written.toString())) << written.toString();
        ASSERT_EQ(read, written) << written.toString();
        ASSERT_EQ(read.toString(), written.toString());
    }
}

TEST_F(ControlTextRoundTrip, Values)
{
    for (int i = 0; i < rounds; ++i)
    {
        const auto written = generate.value();
        // Starts as a valid value because assigning an invalid one leaves the target alone: a
        // reader that handled "nil" by plain assignment would leave 77 here.
        ControlValue read = ControlValue::integer(77);
        ASSERT_TRUE(read.fromString(written.toString())) << written.toString();
        ASSERT_TRUE(checks::sameValue(read, written)) << written.toString() << " read as " << read.toString();
        ASSERT_EQ(read.getType(), written.getType()) << written.toString();
        // Tells an empty text from no text, which look alike if only the characters are compared.
        ASSERT_EQ(read.hasText(), written.hasText()) << written.toString();
    }
}

TEST_F(ControlTextRoundTrip, CommandsAndTheirActions)
{
    for (int i = 0; i < rounds; ++i)
    {
        const ControlCommand written(generate.address(), generate.action());
        ControlCommand read;
        ASSERT_TRUE(read.fromString(written.toString())) << written.toString();
        ASSERT_EQ(read, written) << written.toString() << " read as " << read.toString();

        // The action's text must also read alone, without the address and the .= in front of it.
        ControlAction action;
        ASSERT_TRUE(action.fromString(written.action.toString())) << written.action.toString();
        ASSERT_EQ(action, written.action);
    }
}

TEST_F(ControlTextRoundTrip, States)
{
    for (int i = 0; i < rounds; ++i)
    {
        ControlState written(generate.address(), generate.value(), generate.chance(15));
        written.modifiers = generate.mask();
        const auto text = written.toString();

        ControlState read;
        ASSERT_TRUE(read.fromString(text)) << text;
        ASSERT_EQ(read.anyValue, written.anyValue) << text;
        ASSERT_EQ(read.address, written.address) << text;
        ASSERT_EQ(read.modifiers, written.modifiers) << text;
        // With anyValue set the state matches whatever the value is, so the value it was built
        // with need not survive the text.
        if (!written.anyValue)
        {
            ASSERT_TRUE(checks::sameValue(read.value, written.value)) << text << " read as " << read.toString();
        }
        ASSERT_EQ(read.toString(), text);
    }
}

namespace
{
/** The text reads as expected, and its written form reads back to the same record. */
template <typename Record, typename Same>
void expectDocumentedText(const char* text, const Record& expected, Same&& same)
{
    // ASSERT leaves only this function, so after a text that does not read the caller's loop still
    // goes on to the next one.
    Record read;
    ASSERT_TRUE(read.fromString(text)) << text;
    EXPECT_TRUE(same(read, expected)) << text << " read as " << read.toString();
    EXPECT_EQ(checks::checkOne<Record>("", text, same), "") << text;
}
} // namespace

TEST_F(ControlTextRoundTrip, EveryDocumentedExampleReadsAndItsWrittenFormReadsTheSame)
{
    // The examples of the headers' comments and the forms controller documents use.
    ScratchRecord reset;
    // Speed is not set here: its default of 1 is what the fourth field of both gesture texts below
    // says.
    ScratchRecord gesture;
    gesture.touch = true;
    gesture.usePosition = true;
    gesture.position = 0.5;
    gesture.timeStamp = 2.5;
    // The texts are accepted spellings, not always the written ones: both gesture lines give one
    // record, though only one form can be written. Hence the meaning is compared, not the text.
    const std::pair<const char*, ControlValue> values[] = {
        { "nil", ControlValue() },
        { ".", ControlValue::trigger() },
        { "true", ControlValue::logic(true) },
        { "12", ControlValue::integer(12) },
        { ".[0.5]", ControlValue::normal(0.5) },
        { ".{-0.5}", ControlValue::polar(-0.5) },
        { "2.5", ControlValue::real(2.5) },
        { "~{ 0, 0,0,1, 0, 0 }", ControlValue::scratch(reset) },
        { "~{ true false true 1. 0.5 2.5 }", ControlValue::scratch(gesture) },
        { "~{ 1, 0,1,1, 0.5, 2.5 }", ControlValue::scratch(gesture) },
        { R"("quoted text")", ControlValue::string("quoted text") },
        { "String()", ControlValue(ControlValue::stringType) },
        { "Modifier(3)", ControlValue::modifier(3) },
    };
    for (const auto& [text, value] : values)
        expectDocumentedText(text, value, checks::sameValue);

    using A = ControlAction;
    // A modifier parameter reads both as a bare number and as Modifier(n), and null and nil are
    // the same action.
    const std::pair<const char*, ControlAction> actions[] = {
        { "null", A() },
        { "nil", A() },
        { "Trigger", A::triggerAction },
        { "Trigger()", A::triggerAction },
        { "ToggleLogic()", A::toggleLogicAction },
        { "SetNormal(.[0.5])", A(A::setNormalKind, ControlValue::normal(0.5)) },
        { "SetNormalTakeOver(.[1])", A(A::setNormalTakeOverKind, ControlValue::normal(1)) },
        { "AddInteger(-1)", A(A::addIntegerKind, ControlValue::integer(-1)) },
        { "AddReal(-0.05)", A(A::addRealKind, ControlValue::real(-0.05)) },
        { "SetPolar(.{-1})", A(A::setPolarKind, ControlValue::polar(-1)) },
        { R"(SetString("a \" b \\ c"))", A(A::setStringKind, ControlValue::string(R"(a " b \ c)")) },
        { "SetScratch(~{ 1, 0,1,1, 0.5, 2.5 })", A(A::setScratchKind, ControlValue::scratch(gesture)) },
        { "SetModifier(2)", A(A::setModifierKind, ControlValue::modifier(2)) },
        { "SetModifier(Modifier(2))", A(A::setModifierKind, ControlValue::modifier(2)) },
        { "ToggleModifier(3)", A(A::toggleModifierKind, ControlValue::modifier(3)) },
        { "ToggleModifier(Modifier(3))", A(A::toggleModifierKind, ControlValue::modifier(3)) },
    };
    const auto equal = [](const auto& a, const auto& b) { return a == b; };
    for (const auto& [text, action] : actions)
        expectDocumentedText(text, action, equal);

    // Empty brackets in an address stand for 0, as in the third field of the first text.
    const std::pair<const char*, ControlCommand> commands[] = {
        { "@ctl[0x7][0x1][][0x1] .= SetNormal(.[0.5])",
          ControlCommand(ControlAddress(7, 1, 0, 1), A(A::setNormalKind, ControlValue::normal(0.5))) },
        { "@mod[0x3] .= ToggleModifier(3)",
          ControlCommand(ControlAddress(Channel<Mod>(3)), A(A::toggleModifierKind, ControlValue::modifier(3))) },
        { "@mod[0x3] .= SetModifier(2)",
          ControlCommand(ControlAddress(Channel<Mod>(3)), A(A::setModifierKind, ControlValue::modifier(2))) },
        { "@nil .= null", ControlCommand() },
    };
    for (const auto& [text, command] : commands)
        expectDocumentedText(text, command, equal);
}

TEST_F(ControlTextRoundTrip, TheSeedCorpusReadsSafely)
{
    // The fuzzer's seeds, also run here so that every build checks them.
    const juce::File corpus(juce::String(TARVELION_SOURCE_DIR) + "/control/tests/corpus");
    const auto files = corpus.findChildFiles(juce::File::findFiles, false);
    // A wrong path would give an empty list, and the loop below would then pass without checking
    // anything.
    ASSERT_FALSE(files.isEmpty());
    // A seed that no parser accepts also passes; what fails is a text that is accepted but does
    // not survive being written and read again.
    for (const auto& file : files)
        EXPECT_EQ(checks::checkAllParsers(file.loadFileAsString()), "") << file.getFileName();
}
