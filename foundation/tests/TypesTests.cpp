/*
 * Checks the registered value types and their registry. A table holds one or more rows per type;
 * one test takes each row through name and id lookup, presentation, parsing and ordering, and
 * another makes sure that no registered type lacks a row. A Value pairs a type with a cell and the
 * type interprets the cell, so the tests call the type directly as well as through the Value.
 * Further tests cover registry misses, text clean-up, bool items, check box drawing and the shared
 * ownership of streams.
 */
#include "foundation/slyde/BoolType.h"
#include "foundation/slyde/BytesType.h"
#include "foundation/slyde/DateType.h"
#include "foundation/slyde/FileType.h"
#include "foundation/slyde/IdType.h"
#include "foundation/slyde/IndexType.h"
#include "foundation/slyde/InputStreamType.h"
#include "foundation/slyde/NumericType.h"
#include "foundation/slyde/RelativeTimeType.h"
#include "foundation/slyde/SampleRateType.h"
#include "foundation/slyde/StringTextSource.h"
#include "foundation/slyde/StringType.h"
#include "foundation/slyde/Style.h"
#include "foundation/slyde/TimeType.h"
#include "foundation/slyde/TokenStream.h"
#include "foundation/slyde/Types.h"
#include "foundation/slyde/UndefinedType.h"
#include "foundation/slyde/Value.h"
#include "foundation/slyde/ValueScanner.h"
#include "plinth/text/StringUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <vector>

using namespace slyde;

namespace
{
// Gives the types one common function signature. A getInstance such as that of PrettyBoolType
// returns a reference to its own class, and a pointer to it would not convert to the function
// pointer that the table stores.
template <typename T>
const Type& typeOf()
{
    return T::getInstance();
}

/** A value of the type holding the cell's data, e.g. of (PrettyBoolType::getInstance(), ValueCell(true)). */
Value of(const Type& type, const ValueCell& cell) { return Value(type, cell); }

Value streamValue(const char* bytes)
{
    // setInputStream takes the stream out of this pointer, so the value owns it afterwards. The
    // stream copies the bytes, without the terminating zero that strlen leaves out.
    core::OwnedPtr<juce::InputStream> stream(new juce::MemoryInputStream(bytes, std::strlen(bytes), true));
    Value value;
    value.setInputStream(stream);
    return value;
}

struct ParseOutcome
{
    bool accepted;
    int tokensLeft;
};

/** Parses the text into the value with the shared value scanner; counts what the parse left. */
ParseOutcome parseInto(Value& value, const juce::String& text)
{
    StringTextSource source(text);
    TokenStream stream(source, ValueScanner::getInstance());
    const bool accepted = value.parse(stream);
    int left = 0;
    // The limit of 100 ends the count even if the stream does not report its end. A refused token
    // that was not taken is counted, so parsing x as void leaves 1.
    while (left < 100 && stream.nextToken() != ValueScanner::endOfText)
        ++left;
    return { accepted, left };
}

/** One row per case of a registered type; a type may have several rows. Rows of every registered
    type belong here (EveryRegisteredTypeHasARow checks). */
struct TypeRow
{
    const char* name;      // the registered name
    uint64_t id;           // the registered id, which is also the registration position
    const Type& (*type)(); // the singleton, e.g. &typeOf<StringType>
    Value value;           // a value of the type
    const char* presented; // present (value); nullptr when the type is not presentable
    const char* input;     // a value text parsed into a fresh value of the type
    const char* parsed;    // toString of the parsed value; nullptr when the parse must fail
    int tokensLeft;        // tokens the parse leaves in the stream
    Value lower;           // compare (lower, higher) < 0; both undefined when the type is not
    Value higher;          // comparable
};

// Built on the first call and shared by the tests, which only read it. Rows of types without an
// order use empty values for lower and higher, and the table test takes an undefined lower as the
// sign that the type must not be comparable.
const std::vector<TypeRow>& typeRows()
{
    // Worked cases: 300 as uint8 is 300 - 256 = 44, 200 as int8 is 200 - 256 = -56, and -1 as
    // uint16 is 65535. The Id text 18446744073709551616 is 2^64, one more than 64 bits can hold,
    // and is refused. A refused parse can still use up tokens: @-5 leaves 0, while 42 without the
    // @ leaves 1. Float refuses the integer text 2 that double accepts. A file path is taken
    // unquoted, blanks included.
    static const std::vector<TypeRow> rows = {
        { "void", 0, &typeOf<UndefinedType>, Value(), "?", "x", nullptr, 1, {}, {} },
        { "bool", 1, &typeOf<BoolType>, Value(true), "true", "false", "false", 0, Value(false), Value(true) },
        { "bool", 1, &typeOf<BoolType>, Value(false), "false", "True", nullptr, 1, Value(false), Value(true) },
        // Integer texts are truncated to the kind's width; the kind's extreme values still present.
        { "uint8", 2, &typeOf<Uint8Type>, Value(uint8_t { 200 }), "200", "300", "44", 0, Value(uint8_t { 3 }),
          Value(uint8_t { 200 }) },
        { "uint8", 2, &typeOf<Uint8Type>, Value(uint8_t { 0 }), "0", "2.5", nullptr, 1, Value(uint8_t { 0 }),
          Value(uint8_t { 255 }) },
        { "uint16", 3, &typeOf<Uint16Type>, Value(uint16_t { 65535 }), "65535", "-1", "65535", 0, Value(uint16_t { 0 }),
          Value(uint16_t { 65535 }) },
        { "uint32", 4, &typeOf<Uint32Type>, Value(uint32_t { 0 }), "0", "70000", "70000", 0, Value(uint32_t { 7 }),
          Value(uint32_t { 4000000000u }) },
        { "uint64", 5, &typeOf<Uint64Type>, Value(uint64_t { 0 }), "0", "18446744073709551615", "18446744073709551615",
          0, Value(uint64_t { 1 }), Value(uint64_t { 1ull << 63 }) },
        { "int8", 6, &typeOf<Int8Type>, Value(int8_t { -128 }), "-128", "200", "-56", 0, Value(int8_t { -56 }),
          Value(int8_t { 127 }) },
        { "int16", 7, &typeOf<Int16Type>, Value(int16_t { -5 }), "-5", "0x10", nullptr, 1, Value(int16_t { -32768 }),
          Value(int16_t { 5 }) },
        { "int32", 8, &typeOf<Int32Type>, Value(int32_t { 2147483647 }), "2147483647", "-7", "-7", 0,
          Value(int32_t { -1 }), Value(int32_t { 2147483647 }) },
        { "int64", 9, &typeOf<Int64Type>, Value(int64_t { -3 }), "-3", "-9223372036854775808", "-9223372036854775808",
          0, Value(std::numeric_limits<int64_t>::min()), Value(int64_t { 0 }) },
        // Float: not-a-number orders before every number.
        { "float", 10, &typeOf<FloatType>, Value(0.5f), "0.500", "2", nullptr, 1,
          Value(std::numeric_limits<float>::quiet_NaN()), Value(0.0f) },
        { "float", 10, &typeOf<FloatType>, Value(-std::numeric_limits<float>::infinity()), "", "-2.5", "-2.5", 0,
          Value(-std::numeric_limits<float>::infinity()), Value(-2.5f) },
        { "double", 11, &typeOf<DoubleType>, Value(1.5), "1.500", "2", "2", 0, Value(-1.0), Value(2.0) },
        { "double", 11, &typeOf<DoubleType>, Value(std::numeric_limits<double>::quiet_NaN()), "", "0.25", "0.25", 0,
          Value(-std::numeric_limits<double>::infinity()), Value(1e300) },
        { "Index", 12, &typeOf<IndexType>, Value(Index(3)), nullptr, "#-1", "#-1", 0, Value(Index(-1)),
          Value(Index(3)) },
        { "Index", 12, &typeOf<IndexType>, Value(Index(3)), nullptr, "# x", nullptr, 1, Value(Index(-1)),
          Value(Index(3)) },
        { "Id", 13, &typeOf<IdType>, Value(Id(42)), nullptr, "@ 42", "@42", 0, Value(Id(1)), Value(Id(~0ull)) },
        // Ids are unsigned: a negative number is refused, not read as the null id.
        { "Id", 13, &typeOf<IdType>, Value(Id(42)), nullptr, "@-5", nullptr, 0, Value(Id(1)), Value(Id(~0ull)) },
        { "Id", 13, &typeOf<IdType>, Value(Id(42)), nullptr, "@18446744073709551616", nullptr, 0, Value(Id(1)),
          Value(Id(~0ull)) },
        { "Id", 13, &typeOf<IdType>, Value(Id(42)), nullptr, "42", nullptr, 1, Value(Id(1)), Value(Id(~0ull)) },
        { "String", 14, &typeOf<StringType>, Value("abc"), "abc", R"("a\"b")", "a\"b", 0, Value("ABC"), Value("abc") },
        { "String", 14, &typeOf<StringType>, Value("abc"), "abc", "42", nullptr, 1, Value("ABC"), Value("abc") },
        { "File", 15, &typeOf<FileType>, Value(juce::File("/tmp/a")), nullptr, "/tmp/b c", "/tmp/b c", 0, {}, {} },
        { "File", 15, &typeOf<FileType>, Value(juce::File("/tmp/a")), nullptr, R"("/tmp/b")", nullptr, 1, {}, {} },
        { "InputStream", 16, &typeOf<InputStreamType>, streamValue("bytes"), nullptr, "x", nullptr, 1, {}, {} },
        { "RelativeTime", 17, &typeOf<RelativeTimeType>, of(RelativeTimeType::getInstance(), ValueCell(3725.0)),
          "01:02:05", "90.5", "90.5", 0, of(RelativeTimeType::getInstance(), ValueCell(75.0)),
          of(RelativeTimeType::getInstance(), ValueCell(3725.0)) },
        { "RelativeTimeMsec", 18, &typeOf<RelativeTimeMsecType>,
          of(RelativeTimeMsecType::getInstance(), ValueCell(75.5)), "01:15:500", "x", nullptr, 1,
          of(RelativeTimeMsecType::getInstance(), ValueCell(0.05)),
          of(RelativeTimeMsecType::getInstance(), ValueCell(75.5)) },
        // A point in time of 0 stands for no time.
        { "Date", 19, &typeOf<DateType>, of(DateType::getInstance(), ValueCell(int64_t { 0 })), "", "1700000000123",
          "1700000000123", 0, of(DateType::getInstance(), ValueCell(int64_t { 0 })),
          of(DateType::getInstance(), ValueCell(int64_t { 1700000000000 })) },
        { "Time", 20, &typeOf<TimeType>, of(TimeType::getInstance(), ValueCell(int64_t { 0 })), "", "-5", "-5", 0,
          of(TimeType::getInstance(), ValueCell(int64_t { -5 })),
          of(TimeType::getInstance(), ValueCell(int64_t { 5 })) },
        { "TimeSecs", 21, &typeOf<TimeSecsType>, of(TimeSecsType::getInstance(), ValueCell(int64_t { 0 })), "", "2.5",
          nullptr, 1, of(TimeSecsType::getInstance(), ValueCell(int64_t { 0 })),
          of(TimeSecsType::getInstance(), ValueCell(int64_t { 1 })) },
        { "SampleRate", 22, &typeOf<SampleRateType>, of(SampleRateType::getInstance(), ValueCell(44100.0)), "44100 Hz",
          "48000", "48000", 0, of(SampleRateType::getInstance(), ValueCell(44100.0)),
          of(SampleRateType::getInstance(), ValueCell(48000.0)) },
        { "SampleRate", 22, &typeOf<SampleRateType>, of(SampleRateType::getInstance(), ValueCell(0.0)), "N/A", "x",
          nullptr, 1, of(SampleRateType::getInstance(), ValueCell(0.0)),
          of(SampleRateType::getInstance(), ValueCell(44100.0)) },
        { "Bytes", 23, &typeOf<BytesType>, of(BytesType::getInstance(), ValueCell(int64_t { 1536 })), "1.5 KB", "2.5",
          nullptr, 1, of(BytesType::getInstance(), ValueCell(int64_t { 1 })),
          of(BytesType::getInstance(), ValueCell(int64_t { 1536 })) },
        { "PrettyBool", 24, &typeOf<PrettyBoolType>, of(PrettyBoolType::getInstance(), ValueCell(true)), "true", "true",
          "true", 0, of(PrettyBoolType::getInstance(), ValueCell(false)),
          of(PrettyBoolType::getInstance(), ValueCell(true)) },
        // abc/ABD tells the case rule: ignoring case abc comes first, by character code ABD does.
        { "CaseInsensitiveString", 25, &typeOf<CaseInsensitiveStringType>,
          Value("Abc", CaseInsensitiveStringType::getInstance()), "Abc", "Hello", "Hello", 0,
          Value("abc", CaseInsensitiveStringType::getInstance()),
          Value("ABD", CaseInsensitiveStringType::getInstance()) },
        { "LimitedInsensitiveString", 26, &typeOf<LimitedInsensitiveStringType>,
          Value("Abc", LimitedInsensitiveStringType::getInstance()), "Abc", R"("  a b  ")", "a b", 0,
          Value("abc", LimitedInsensitiveStringType::getInstance()),
          Value("ABD", LimitedInsensitiveStringType::getInstance()) },
        { "WhiteSpaceInsensitiveString", 27, &typeOf<WhitespaceInsensitiveStringType>,
          Value("a  b", WhitespaceInsensitiveStringType::getInstance()), "a  b", "x", "x", 0,
          Value("ABD", WhitespaceInsensitiveStringType::getInstance()),
          Value("abc", WhitespaceInsensitiveStringType::getInstance()) },
        { "AtomicString", 28, &typeOf<AtomicStringType>, Value("Abc", AtomicStringType::getInstance()), "Abc", "x", "x",
          0, Value("abc", AtomicStringType::getInstance()), Value("ABD", AtomicStringType::getInstance()) },
        { "Text", 29, &typeOf<TextType>, Value("two\nlines", TextType::getInstance()), "two\nlines", "\" two\nlines \"",
          " two\nlines ", 0, Value("ABD", TextType::getInstance()), Value("abc", TextType::getInstance()) },
        { "LimitedText", 30, &typeOf<LimitedTextType>, Value("two\nlines", LimitedTextType::getInstance()),
          "two\nlines", "\" two\nlines \"", "two\nlines", 0, Value("ABD", LimitedTextType::getInstance()),
          Value("abc", LimitedTextType::getInstance()) },
    };
    return rows;
}
} // namespace

TEST(Types, TableOfRegisteredTypes)
{
    const Types& types = Types::getInstance();
    for (const TypeRow& row : typeRows())
    {
        // Several rows can share a type name, so the parsed text is added to tell them apart.
        SCOPED_TRACE(testing::Message() << row.name << " parsing " << (row.input != nullptr ? row.input : "-"));
        const Type* type = &row.type();

        // The lookups must agree: name to type and id, id to type, and type back to name and id.
        EXPECT_EQ(types.findType(row.name), type);
        EXPECT_EQ(types.getTypeName(type), row.name);
        EXPECT_EQ(types.getTypeId(type), Id(row.id));
        EXPECT_EQ(types.getTypeId(row.name), Id(row.id));
        EXPECT_EQ(types.getType(Id(row.id)), type);
        // The id doubles as the position, so a type registered out of order fails here even if its
        // id is right.
        EXPECT_EQ(types.getType(Index(static_cast<int64_t>(row.id))), type) << "registered at its id's position";

        // Stops the test if the row's value has another type, because its cell would then be read
        // by the wrong type.
        ASSERT_EQ(row.value.getType(), type);
        EXPECT_EQ(row.value.getTypeName(), row.name);
        const ValueCell& cell = row.value.getCell();
        if (row.presented == nullptr)
        {
            EXPECT_FALSE(type->isPresentable(cell));
        }
        else
        {
            EXPECT_TRUE(type->isPresentable(cell));
            EXPECT_EQ(type->present(cell), juce::String::fromUTF8(row.presented));
        }

        if (row.input != nullptr)
        {
            Value fresh(*type, ValueCell());
            // Keeps the state before the parse, so that a refusal can be shown to have changed
            // nothing. Only the text forms are compared.
            const Value before(fresh);
            const ParseOutcome outcome = parseInto(fresh, juce::String::fromUTF8(row.input));
            EXPECT_EQ(outcome.accepted, row.parsed != nullptr);
            // Counted for refusals as well: it tells whether the type took the token before
            // turning it down.
            EXPECT_EQ(outcome.tokensLeft, row.tokensLeft);
            if (row.parsed != nullptr)
                EXPECT_EQ(fresh.toString(), juce::String::fromUTF8(row.parsed));
            else
                EXPECT_EQ(fresh.toString(), before.toString()) << "a refused parse leaves the data";
        }

        // Holds for void, File and InputStream, whose rows give no lower value.
        if (row.lower.isUndefined())
        {
            EXPECT_FALSE(type->isComparable(cell));
        }
        else
        {
            // compare receives bare cells and not their types, so both types and canCompare are
            // asserted before it is called.
            ASSERT_EQ(row.lower.getType(), type);
            ASSERT_EQ(row.higher.getType(), type);
            EXPECT_TRUE(type->isComparable(cell));
            ASSERT_TRUE(type->canCompare(row.lower.getCell(), row.higher.getCell()));
            EXPECT_LT(type->compare(row.lower.getCell(), row.higher.getCell()), 0);
            EXPECT_GT(type->compare(row.higher.getCell(), row.lower.getCell()), 0);
            // Compares with a copy instead of the cell itself. In the first float row this is
            // not-a-number against not-a-number, which must give 0 here although == between two
            // such floats is false.
            EXPECT_EQ(type->compare(row.lower.getCell(), Value(row.lower).getCell()), 0);
            EXPECT_LT(row.lower, row.higher) << "the value orders as its type does";
        }
    }
}

TEST(Types, EveryRegisteredTypeHasARow)
{
    // A set of addresses, so several rows of one type count once.
    std::set<const Type*> covered;
    for (const TypeRow& row : typeRows())
        covered.insert(&row.type());
    const Types& types = Types::getInstance();
    // Walks the registry and not the table, so a newly registered type fails here until it gets a
    // row.
    for (int64_t i = 0; i < types.getNumTypes().getValue(); ++i)
        EXPECT_EQ(covered.count(types.getType(Index(i))), 1u) << types.getTypeName(types.getType(Index(i)));
}

TEST(Types, RegistryLookupsAndTheirMisses)
{
    const Types& types = Types::getInstance();
    // Positions and ids run from 0 to 30, so 31 is the first miss.
    EXPECT_EQ(types.getNumTypes(), Index(31));
    EXPECT_EQ(types.getType(Index(31)), nullptr);
    EXPECT_EQ(types.getType(Index(-1)), nullptr);
    EXPECT_EQ(types.getType(Id(31)), nullptr);
    EXPECT_EQ(types.getType(Id(16)), &InputStreamType::getInstance());
    EXPECT_EQ(types.findType("string"), nullptr) << "names are case-sensitive";
    // The registered spelling has a capital S in WhiteSpace, unlike the class name.
    EXPECT_EQ(types.findType("WhitespaceInsensitiveString"), nullptr);
    // A miss gives the null id, which is also the id of void, so the id alone does not tell an
    // unknown name from void.
    EXPECT_EQ(types.getTypeId("nothing"), Id());
    EXPECT_EQ(types.getTypeName(Id(99)), "");
    EXPECT_EQ(types.getTypeName(nullptr), "");

    // The selector is not registered; its id is the null id, the same as that of "void".
    const Type* selector = &PrettyBoolSelectorType::getInstance();
    EXPECT_EQ(types.getTypeName(selector), "");
    EXPECT_EQ(types.getTypeId(selector), types.getTypeId(&UndefinedType::getInstance()));

    // A registration appends and overwrites every map entry of the same key.
    Types local;
    local.registerType(&StringType::getInstance(), "Other", Id(40));
    // The same type now stands at two positions, 14 and 31.
    EXPECT_EQ(local.getNumTypes(), Index(32));
    EXPECT_EQ(local.getType(Index(31)), &StringType::getInstance());
    // The type is the key of these two lookups, so the new name and id replace the old ones.
    // String and 14 are keys of their own that the second registration does not touch, which is
    // why they still find the type below.
    EXPECT_EQ(local.getTypeName(&StringType::getInstance()), "Other");
    EXPECT_EQ(local.getTypeId(&StringType::getInstance()), Id(40));
    EXPECT_EQ(local.findType("String"), &StringType::getInstance()) << "the old name still leads to the type";
    EXPECT_EQ(local.getType(Id(14)), &StringType::getInstance());
}

TEST(Types, StringTypesNormaliseStoredAndParsedTexts)
{
    // Longer than the 256 characters that the limited types keep.
    const juce::String longText = juce::String::repeatedString("x", 300);
    const juce::String cut = juce::String::repeatedString("x", 256);
    // The route matters because the same text can be stored differently: StringType keeps outer
    // blanks when the value takes on the type, and trims them when the value already has it.
    enum class How
    {
        takingTheType,  // set on a value of another type
        keepingTheType, // set on a value that has the type
        parsing         // read from a quoted string
    };
    struct Case
    {
        const StringType& type;
        How how;
        juce::String text;
        juce::String stored;
    };
    // StringType turns each line-end character into a blank, so \r\n becomes two. The order of
    // steps shows in LimitedInsensitiveStringType: when the type is taken on, a blank plus 300 x
    // is cut to 256 characters, the blank and 255 x; when the type is kept, the blank is trimmed
    // first and 256 x remain. TextType changes nothing, and LimitedTextType keeps inner line ends.
    const Case cases[] = {
        { StringType::getInstance(), How::takingTheType, " a\r\nb ", " a  b " },
        { StringType::getInstance(), How::keepingTheType, " a\r\nb ", "a  b" },
        { StringType::getInstance(), How::parsing, " a\nb ", "a b" },
        { CaseInsensitiveStringType::getInstance(), How::keepingTheType, "\t A\n", "A" },
        { LimitedInsensitiveStringType::getInstance(), How::takingTheType, " " + longText,
          " " + cut.dropLastCharacters(1) },
        { LimitedInsensitiveStringType::getInstance(), How::keepingTheType, " " + longText, cut },
        { LimitedInsensitiveStringType::getInstance(), How::keepingTheType, "a\nb", "a b" },
        { LimitedInsensitiveStringType::getInstance(), How::parsing, longText, cut },
        { LimitedInsensitiveStringType::getInstance(), How::parsing, "a\nb", "a b" },
        { TextType::getInstance(), How::takingTheType, " a\r\nb ", " a\r\nb " },
        { TextType::getInstance(), How::keepingTheType, " a\r\nb ", " a\r\nb " },
        { TextType::getInstance(), How::parsing, " a\nb ", " a\nb " },
        { LimitedTextType::getInstance(), How::takingTheType, longText + "\n", cut },
        { LimitedTextType::getInstance(), How::keepingTheType, " a\nb ", "a\nb" },
        { LimitedTextType::getInstance(), How::parsing, longText, cut },
        { LimitedTextType::getInstance(), How::parsing, " a\nb ", "a\nb" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << Types::getInstance().getTypeName(&c.type) << " " << static_cast<int>(c.how)
                                        << " " << c.text.quoted().replace("\n", "\\n"));
        // An int32 at first, so that setting a string has to change the type.
        Value value(int32_t { 1 });
        // For parsing, this is also what makes the value read with the tested type, as parse is
        // given only the stream.
        if (c.how != How::takingTheType)
            value.setString("previous", c.type);
        if (c.how == How::parsing)
        {
            // Quoting puts the text into the form of a string token, blanks and line ends
            // included.
            const ParseOutcome outcome = parseInto(value, plinth::quoteString(c.text, '"', '\\'));
            EXPECT_TRUE(outcome.accepted);
        }
        else
        {
            value.setString(c.text, c.type);
        }
        EXPECT_EQ(value.getType(), &c.type);
        EXPECT_EQ(value.getString(), c.stored);
    }
}

TEST(Types, BoolEnumerationAndSelectorText)
{
    ValueCell cell(false);
    const BoolType& type = BoolType::getInstance();
    EXPECT_EQ(type.getNumItems(cell), Index(2));
    // Index 2 lies past the two items, yet it is stored as true and read back as item 1.
    type.setItemIndex(cell, Index(2));
    EXPECT_TRUE(cell.getBool()) << "any index but 0 is true";
    EXPECT_EQ(type.getItemIndex(cell), Index(1));
    type.setItemIndex(cell, Index(0));
    EXPECT_EQ(type.getItemIndex(cell), Index(0));

    // Only the shown text differs from a plain bool: Yes or No when presented, but still true when
    // written out.
    const PrettyBoolSelectorType& selector = PrettyBoolSelectorType::getInstance();
    const ValueCell yes(true);
    EXPECT_EQ(selector.present(yes), "Yes");
    EXPECT_EQ(selector.present(ValueCell(false)), "No");
    EXPECT_EQ(selector.toString(yes), "true") << "the text form stays that of a bool";
}

TEST(Types, PrettyBoolDrawsAScaledCheckBoxAtTheOrigin)
{
    const PrettyBoolType& type = PrettyBoolType::getInstance();
    const Style style;
    for (const bool checked : { false, true })
    {
        // Cleared to transparent, so an alpha of 0 means that nothing was drawn at that pixel.
        juce::Image image(juce::Image::ARGB, 40, 40, true);
        {
            // Lives in a block of its own, so that drawing is finished before the pixels are read.
            juce::Graphics g(image);
            // Bounds away from the origin: only their height counts. h 30 gives s 24, c 20.
            type.draw(ValueCell(checked), g, { 10, 10, 100, 30 }, { 10, 10, 100, 30 }, style);
        }
        EXPECT_GT(image.getPixelAt(4, 5).getAlpha(), 0) << "outline corner at (4, 5)";
        EXPECT_EQ(image.getPixelAt(3, 5).getAlpha(), 0);
        // The inner square covers x 8 to 19 and y 9 to 20. The pixel (14, 14) lies inside and is
        // opaque only when checked. The pixel (20, 20) is within the y range but one column too
        // far right, so it tests the width.
        EXPECT_EQ(image.getPixelAt(14, 14).getAlpha() == 255, checked) << "inner square (8, 9), 12 wide";
        EXPECT_NE(image.getPixelAt(20, 20).getAlpha(), 255) << "the fill ends at 8 + 12";
    }
}

namespace
{
// Flags its own deletion so a test can see when the last sharer let go.
struct WatchedStream : juce::MemoryInputStream
{
    // The text is copied, but the flag is held by reference and written in the destructor, so it
    // has to outlive the stream.
    WatchedStream(bool& deletedFlag) : juce::MemoryInputStream("abc", 3, true), deleted(deletedFlag) {}
    ~WatchedStream() override { deleted = true; }
    bool& deleted;
};
} // namespace

TEST(Types, CopiesShareOneInputStreamUntilTheLastGoes)
{
    // Declared before the values, so it is destroyed after them and the stream's destructor can
    // still write to it.
    bool deleted = false;
    auto first = std::make_unique<Value>();
    core::OwnedPtr<juce::InputStream> stream(new WatchedStream(deleted));
    first->setInputStream(stream);
    EXPECT_EQ(stream.get(), nullptr) << "the value took the stream";
    EXPECT_TRUE(first->isInputStream());

    // Copying the value must not copy the stream: both hold the same address, and so they share
    // the read position too.
    auto second = std::make_unique<Value>(*first);
    EXPECT_EQ(second->getInputStream(), first->getInputStream());
    // The first owner goes, but the copy must keep the stream alive; the read below would
    // otherwise use a deleted object.
    first.reset();
    EXPECT_FALSE(deleted);
    EXPECT_EQ(second->getInputStream()->readByte(), 'a');
    // No sharer is left, so the stream is deleted at once and not at the end of the test.
    second.reset();
    EXPECT_TRUE(deleted);
}
