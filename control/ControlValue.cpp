/*
 * Implements a tagged value: the type code says which payload member, or the text, is meaningful.
 * A table of stateless strategy objects, indexed by that code, supplies the text form, order,
 * default and limits, and the value's own methods look up their strategy there and have a fixed
 * answer for an invalid code. Setters write the code and the data together, while getters convert
 * between the logic, integer and number kinds instead of failing. Parsing works without the table:
 * the next token picks the kind, and the value changes only once its text has been read in full.
 */
#include "control/ControlValue.h"

#include "control/ControlAction.h"
#include "control/ControlScanner.h"
#include "control/ControlText.h"
#include "plinth/text/StringUtilities.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace control
{
namespace
{
// Writing and reading quoted texts use the same two characters; changing one side alone would stop
// written texts from reading back.
constexpr juce::juce_wchar quote = '"';
constexpr juce::juce_wchar escape = '\\';

template <typename T>
int orderOf(T a, T b)
{
    // A pair that is neither smaller nor larger (NaN) counts as equal.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Casting a double outside the int32_t range is undefined in C++, so NaN and both ends are handled
// before the cast. 3e9 gives 2147483647, and -2.7 gives -2 because the cast cuts toward zero.
int32_t saturate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// The kinds that keep their data in payload.number. The getters rely on this list: a kind missing
// here would read as 0 or false.
bool isNumberType(int32_t type)
{
    return type == ControlValue::normalType || type == ControlValue::polarType || type == ControlValue::realType;
}

// Modifier values share payload.integer with Integer values, so one getter branch serves both.
bool isIntegerType(int32_t type) { return type == ControlValue::integerType || type == ControlValue::modifierType; }
} // namespace

//==============================================================================
/** The behaviour of one value kind. Stateless; one instance per kind. */
class ControlValue::Type
{
public:
    Type() = default;
    virtual ~Type() = default;

    virtual juce::String toString(const ControlValue& value) const = 0;
    // Negative, zero or positive for a before, level with or after b. ControlValue::compare calls
    // this only once both types match, so an implementation may read its own kind's data from
    // both.
    virtual int compare(const ControlValue& a, const ControlValue& b) const = 0;
    // When false, the type constructor and reset() skip setDefault.
    virtual bool hasDefault() const { return true; }
    virtual void setDefault(ControlValue& value) const = 0;
    virtual bool hasRange() const { return false; }
    /** Sets the minimum (maximum false) or the maximum. */
    virtual void setLimit(ControlValue&, bool /*maximum*/) const {}

protected:
    // Leaves a String with no text at all, which is not the same as an empty text: it is written
    // as String() and sorts after a present text.
    static void removeText(ControlValue& value)
    {
        value.type = stringType;
        value.text.reset();
    }
    // Hands out the optional itself, because getString() turns a missing text into an empty one
    // and hides the difference.
    static const std::optional<juce::String>& textOf(const ControlValue& value) { return value.text; }
    static void setTrigger(ControlValue& value) { value.type = triggerType; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Type)
};

/** The kinds with a minimum and a maximum. */
class ControlValue::ValueType : public ControlValue::Type
{
public:
    bool hasRange() const override { return true; }
};

namespace
{
using Type = ControlValue::Type;
using ValueType = ControlValue::ValueType;

// Carries no data, so there is nothing to reset or limit; the type code is the whole value.
class TriggerType final : public Type
{
public:
    juce::String toString(const ControlValue&) const override { return "."; }
    // Never equal: firing a trigger always counts as a change.
    int compare(const ControlValue&, const ControlValue&) const override { return -1; }
    bool hasDefault() const override { return false; }
    void setDefault(ControlValue&) const override {}
};

class LogicType final : public ValueType
{
public:
    juce::String toString(const ControlValue& v) const override { return v.getLogic() ? "true" : "false"; }
    int compare(const ControlValue& a, const ControlValue& b) const override
    {
        // The explicit int makes the two flags compare as 0 and 1, so false sorts before true.
        return orderOf<int>(a.getLogic(), b.getLogic());
    }
    void setDefault(ControlValue& v) const override { v.setLogic(false); }
    // False is the minimum and true the maximum, so the flag doubles as the value.
    void setLimit(ControlValue& v, bool maximum) const override { v.setLogic(maximum); }
};

class IntegerType final : public ValueType
{
public:
    juce::String toString(const ControlValue& v) const override { return juce::String(v.getInteger()); }
    int compare(const ControlValue& a, const ControlValue& b) const override
    {
        return orderOf(a.getInteger(), b.getInteger());
    }
    void setDefault(ControlValue& v) const override { v.setInteger(0); }
    void setLimit(ControlValue& v, bool maximum) const override
    {
        v.setInteger(maximum ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min());
    }
};

class NormalType final : public ValueType
{
public:
    juce::String toString(const ControlValue& v) const override
    {
        // The brackets carry the kind through the text: a Normal of 0.5 is written .[0.5], while a
        // Real of 0.5 is written bare as 0.5.
        return ".[" + text::formatNumber(v.getNormal()) + "]";
    }
    int compare(const ControlValue& a, const ControlValue& b) const override
    {
        return orderOf(a.getNormal(), b.getNormal());
    }
    void setDefault(ControlValue& v) const override { v.setNormal(0.0); }
    void setLimit(ControlValue& v, bool maximum) const override { v.setNormal(maximum ? 1.0 : 0.0); }
};

class PolarType final : public ValueType
{
public:
    juce::String toString(const ControlValue& v) const override
    {
        // Braces mark this kind, as in .{-1}, and parse() tells it from a Normal by its opening
        // token.
        return ".{" + text::formatNumber(v.getPolar()) + "}";
    }
    int compare(const ControlValue& a, const ControlValue& b) const override
    {
        return orderOf(a.getPolar(), b.getPolar());
    }
    // The default is the middle of the range, not its lower end, so reset() and setToMinimum()
    // give 0 and -1 here.
    void setDefault(ControlValue& v) const override { v.setPolar(0.0); }
    void setLimit(ControlValue& v, bool maximum) const override { v.setPolar(maximum ? 1.0 : -1.0); }
};

class RealType final : public ValueType
{
public:
    // formatReal keeps a point in whole numbers: 1 is written "1.", since a plain "1" would read
    // back as an Integer.
    juce::String toString(const ControlValue& v) const override { return text::formatReal(v.getReal()); }
    int compare(const ControlValue& a, const ControlValue& b) const override
    {
        return orderOf(a.getReal(), b.getReal());
    }
    void setDefault(ControlValue& v) const override { v.setReal(0.0); }
    void setLimit(ControlValue& v, bool maximum) const override
    {
        // lowest() is the most negative double; min() would be the smallest positive normal one.
        v.setReal(maximum ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest());
    }
};

class ScratchType final : public Type
{
public:
    juce::String toString(const ControlValue& v) const override
    {
        // shouldPitchBend is not part of the text; parse() carries it over from the value being
        // read into. With touch and usePosition set, move clear, speed 0.5, position 2 and
        // timeStamp 3, the result is ~{ 1, 0,1,0.5, 2, 3 }.
        const auto s = v.getScratch();
        juce::String out("~{ ");
        out << (s.touch ? "1" : "0") << ", " << (s.move ? "1" : "0") << "," << (s.usePosition ? "1" : "0") << ","
            << text::formatNumber(s.speed) << ", " << text::formatNumber(s.position) << ", "
            << text::formatNumber(s.timeStamp) << " }";
        return out;
    }
    int compare(const ControlValue& a, const ControlValue& b) const override
    {
        const auto x = a.getScratch();
        const auto y = b.getScratch();
        // The first field that differs decides, with the time stamp foremost, so a later gesture
        // sorts after an earlier one whatever its position or speed. shouldPitchBend is left out:
        // records that differ only there compare equal.
        for (const int c : { orderOf(x.timeStamp, y.timeStamp), orderOf(x.position, y.position),
                             orderOf(x.speed, y.speed), orderOf<int>(x.usePosition, y.usePosition),
                             orderOf<int>(x.move, y.move), orderOf<int>(x.touch, y.touch) })
            if (c != 0)
                return c;
        return 0;
    }
    void setDefault(ControlValue& v) const override
    {
        // Whether the gesture bends the pitch is a setting of the wheel, not of one gesture.
        ScratchRecord s;
        // Has to be read before setScratch() below replaces the record it comes from.
        s.shouldPitchBend = v.isScratch() && v.getScratch().shouldPitchBend;
        v.setScratch(s);
    }
};

class StringType final : public Type
{
public:
    juce::String toString(const ControlValue& v) const override
    {
        const auto& text = textOf(v);
        // String() is the form readNamedValue() turns back into a value without text.
        return text.has_value() ? plinth::quoteString(*text, quote, escape) : juce::String("String()");
    }
    int compare(const ControlValue& a, const ControlValue& b) const override
    {
        const auto& x = textOf(a);
        const auto& y = textOf(b);
        // Only the sign of the string comparison matters; orderOf reduces it to -1, 0 or 1.
        if (x.has_value() && y.has_value())
            return orderOf(x->compare(*y), 0);
        return orderOf<int>(!x.has_value(), !y.has_value()); // a present text sorts first
    }
    // The default is a missing text, not an empty one.
    void setDefault(ControlValue& v) const override { removeText(v); }
};

class ModifierType final : public ValueType
{
public:
    juce::String toString(const ControlValue& v) const override
    {
        // The number is wrapped in the kind's name because a bare number would read back as an
        // Integer.
        return "Modifier(" + juce::String(v.getModifier()) + ")";
    }
    int compare(const ControlValue& a, const ControlValue& b) const override
    {
        return orderOf(a.getModifier(), b.getModifier());
    }
    void setDefault(ControlValue& v) const override { v.setModifier(0); }
    void setLimit(ControlValue& v, bool maximum) const override
    {
        v.setModifier(maximum ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min());
    }
};

// One instance of each kind serves all values; the strategies get the value to work on as an
// argument and keep nothing between calls.
const TriggerType triggerTypeInstance;
const LogicType logicTypeInstance;
const IntegerType integerTypeInstance;
const NormalType normalTypeInstance;
const PolarType polarTypeInstance;
const RealType realTypeInstance;
const ScratchType scratchTypeInstance;
const StringType stringTypeInstance;
const ModifierType modifierTypeInstance;

// The type code is the index, so this order must follow the numbering of the codes, and so must
// the names in getTypeName(). A new kind needs an entry in both.
const std::array<const Type*, ControlValue::numTypes> valueTypes = {
    &triggerTypeInstance, &logicTypeInstance,   &integerTypeInstance, &normalTypeInstance,   &polarTypeInstance,
    &realTypeInstance,    &scratchTypeInstance, &stringTypeInstance,  &modifierTypeInstance,
};

/** The strategy of a valid kind; null for the invalid one. */
const Type* valueTypeOf(int32_t code)
{
    // The range test comes before the cast, since a negative code would turn into a huge index.
    return ControlValue::isValidType(code) ? valueTypes[static_cast<size_t>(code)] : nullptr;
}

//==============================================================================
// Reading. Every reader looks at the next token before it takes it.

bool readFlag(const slyde::TokenStream& tokens, bool& flag)
{
    juce::String tokenText;
    // The two words are taken by the nextToken() after the switch. A number takes its own token
    // because its text is needed, and a non-zero one counts as true. Another token stays in the
    // stream and leaves the flag as it was.
    switch (tokens.peekToken(1))
    {
        case ControlScanner::trueWord: flag = true; break;
        case ControlScanner::falseWord: flag = false; break;
        case ControlScanner::integer:
            tokens.nextToken(tokenText);
            flag = text::toInt32(tokenText) != 0;
            return true;
        default: return false;
    }
    tokens.nextToken();
    return true;
}

/** "~{" then touch, move, usePosition (true/false or 0/1), speed, position, timeStamp, "}"; commas
    between the fields are optional, so the written form and the bare one both read. */
bool readScratch(const slyde::TokenStream& tokens, ScratchRecord& record)
{
    if (!text::take(tokens, ControlScanner::tilde) || !text::take(tokens, ControlScanner::openBrace))
        return false;
    // The result of take() is dropped on purpose: a missing comma is no error.
    const auto separator = [&tokens] { text::take(tokens, ControlScanner::comma); };
    // After the first failure no further field is read, but the record may already be partly
    // filled, so the caller must pass one it can throw away.
    bool ok = readFlag(tokens, record.touch);
    separator();
    ok = ok && readFlag(tokens, record.move);
    separator();
    ok = ok && readFlag(tokens, record.usePosition);
    separator();
    ok = ok && text::readNumber(tokens, record.speed);
    separator();
    ok = ok && text::readNumber(tokens, record.position);
    separator();
    ok = ok && text::readNumber(tokens, record.timeStamp);
    return ok && text::take(tokens, ControlScanner::closeBrace);
}

/** A number between two tokens, as in .[0.5] and .{-1}. */
bool readEnclosedNumber(const slyde::TokenStream& tokens, int32_t close, double& number)
{
    // The number is stored before the closing token is checked, so it counts only when this
    // returns true.
    return text::readNumber(tokens, number) && text::take(tokens, close);
}

/** String(), String("text") and Modifier(n): the kind's name, then its payload in parentheses. */
bool readNamedValue(const slyde::TokenStream& tokens, ControlValue& value)
{
    juce::String name;
    tokens.nextToken(name);
    if (!text::take(tokens, ControlScanner::openParen))
        return false;

    if (name == "String")
    {
        juce::String quoted;
        // Decides between the two String forms before anything is taken: a quoted text gives a
        // String with that text, and an immediate closing parenthesis gives one without.
        const bool hasText = tokens.peekToken(1) == ControlScanner::quotedString;
        if (hasText)
            tokens.nextToken(quoted);
        // The closing parenthesis is checked before the value is touched, so an unfinished form
        // changes nothing.
        if (!text::take(tokens, ControlScanner::closeParen))
            return false;
        if (hasText)
            value.setString(plinth::unquoteString(quoted, quote, escape));
        else
            value = ControlValue(ControlValue::stringType);
        return true;
    }
    if (name == "Modifier")
    {
        juce::String number;
        // A real number is refused here, so Modifier(1.5) does not read. Integers beyond 32 bits
        // are limited by toInt32.
        if (tokens.peekToken(1) != ControlScanner::integer)
            return false;
        tokens.nextToken(number);
        if (!text::take(tokens, ControlScanner::closeParen))
            return false;
        value.setModifier(text::toInt32(number));
        return true;
    }
    return false;
}
} // namespace

//==============================================================================
ControlValue::ControlValue() noexcept = default;

ControlValue::ControlValue(int32_t typeCode)
{
    if (const auto* strategy = valueTypeOf(typeCode))
    {
        // Set before the default is applied: a Trigger has no setDefault to do it, and the Scratch
        // default looks at the current type. A code outside the valid range leaves the value as
        // the default constructor makes it.
        type = typeCode;
        if (strategy->hasDefault())
            strategy->setDefault(*this);
    }
}

ControlValue::ControlValue(bool logic) noexcept { setLogic(logic); }

ControlValue::ControlValue(const ScratchRecord& scratch) noexcept { setScratch(scratch); }

ControlValue::ControlValue(const juce::String& value) { setString(value); }

// Without this overload a string literal would pick the bool constructor, since pointer to bool is
// a built-in conversion and beats one through juce::String; "abc" would become the Logic value
// true.
ControlValue::ControlValue(const char* value) : ControlValue(juce::String(value)) {}

ControlValue& ControlValue::operator=(const ControlValue& other)
{
    // Assigning an invalid value keeps the old content. Code that wants the invalid state copied
    // has to call invalidate(), as the assignment operators of ControlState do.
    if (other.isValid())
    {
        type = other.type;
        text = other.text;
        payload = other.payload;
    }
    return *this;
}

ControlValue& ControlValue::operator=(ControlValue&& other) noexcept
{
    if (other.isValid())
    {
        type = other.type;
        // Only the text is moved out; the source keeps its type code and payload.
        text = std::move(other.text);
        payload = other.payload;
    }
    return *this;
}

ControlValue ControlValue::trigger() { return ControlValue(triggerType); }
ControlValue ControlValue::logic(bool value) { return ControlValue(value); }

ControlValue ControlValue::integer(int32_t value)
{
    ControlValue v;
    v.setInteger(value);
    return v;
}

// normal, polar and real all take a double, so overloading could not tell them apart; the
// function's name chooses the kind.
ControlValue ControlValue::normal(double value)
{
    ControlValue v;
    v.setNormal(value);
    return v;
}

ControlValue ControlValue::polar(double value)
{
    ControlValue v;
    v.setPolar(value);
    return v;
}

ControlValue ControlValue::real(double value)
{
    ControlValue v;
    v.setReal(value);
    return v;
}

ControlValue ControlValue::scratch(const ScratchRecord& value) { return ControlValue(value); }
ControlValue ControlValue::string(const juce::String& value) { return ControlValue(value); }

ControlValue ControlValue::modifier(int32_t value)
{
    ControlValue v;
    v.setModifier(value);
    return v;
}

// Zero is false and other numbers are true, NaN included, as it is unequal to 0. Trigger, Scratch,
// String and invalid values give false.
bool ControlValue::getLogic() const noexcept
{
    if (type == logicType)
        return payload.logic;
    if (isIntegerType(type))
        return payload.integer != 0;
    if (isNumberType(type))
        return payload.number != 0.0;
    return false;
}

int32_t ControlValue::getInteger() const noexcept
{
    if (isIntegerType(type))
        return payload.integer;
    if (type == logicType)
        return payload.logic ? 1 : 0;
    // Fractions are cut off, not rounded: a Normal of 0.99 gives 0, and only a full 1 gives 1.
    if (isNumberType(type))
        return saturate(payload.number);
    return 0;
}

double ControlValue::getReal() const noexcept
{
    if (isNumberType(type))
        return payload.number;
    if (isIntegerType(type))
        return payload.integer;
    if (type == logicType)
        return payload.logic ? 1.0 : 0.0;
    return 0.0;
}

double ControlValue::getNormal() const noexcept { return getReal(); }
double ControlValue::getPolar() const noexcept { return getReal(); }
int32_t ControlValue::getModifier() const noexcept { return getInteger(); }

ScratchRecord ControlValue::getScratch() const noexcept
{
    // Other kinds give a default record, which lets parse() ask for the current pitch bend setting
    // without checking the type.
    return type == scratchType ? payload.scratch : ScratchRecord();
}

// The type test is needed because the setters of other kinds leave an old text in place: after
// setString() and then setInteger(), text still holds the string.
juce::String ControlValue::getString() const { return type == stringType && text.has_value() ? *text : juce::String(); }

void ControlValue::setLogic(bool value) noexcept
{
    type = logicType;
    payload.logic = value;
}

void ControlValue::setInteger(int32_t value) noexcept
{
    type = integerType;
    payload.integer = value;
}

void ControlValue::setNormal(double value) noexcept
{
    type = normalType;
    // Out-of-range input is limited, not refused: 1.5 is stored as 1 and -0.2 as 0.
    payload.number = std::clamp(value, 0.0, 1.0);
}

void ControlValue::setPolar(double value) noexcept
{
    type = polarType;
    // Same limiting as for Normal, but down to -1, so -0.2 stays as it is.
    payload.number = std::clamp(value, -1.0, 1.0);
}

void ControlValue::setReal(double value) noexcept
{
    type = realType;
    payload.number = value;
}

void ControlValue::setScratch(const ScratchRecord& value) noexcept
{
    type = scratchType;
    payload.scratch = value;
}

void ControlValue::setString(const juce::String& value)
{
    type = stringType;
    text = value;
}

void ControlValue::setModifier(int32_t value) noexcept
{
    type = modifierType;
    payload.integer = value;
}

// The action does the work on this value through applyTo(), whose result is passed on unchanged.
bool ControlValue::apply(const ControlAction& action) { return action.applyTo(*this); }

// Keeps the kind and replaces only its data. Trigger and invalid values stay as they are, and a
// Scratch keeps its pitch bend setting.
void ControlValue::reset()
{
    if (const auto* strategy = valueTypeOf(type); strategy != nullptr && strategy->hasDefault())
        strategy->setDefault(*this);
}

bool ControlValue::hasRange() const noexcept
{
    const auto* strategy = valueTypeOf(type);
    return strategy != nullptr && strategy->hasRange();
}

void ControlValue::setToMinimum()
{
    // No hasRange() test is needed: Trigger, Scratch and String inherit the empty setLimit and
    // stay unchanged.
    if (const auto* strategy = valueTypeOf(type))
        strategy->setLimit(*this, false);
}

void ControlValue::setToMaximum()
{
    if (const auto* strategy = valueTypeOf(type))
        strategy->setLimit(*this, true);
}

int ControlValue::compare(const ControlValue& other) const
{
    // Values of different kinds are never converted to compare them; the type code alone decides.
    // An Integer 100 therefore sorts before a Real 0.5, and Integer 1 and Real 1 are not equal.
    // Two invalid values compare as 0 below.
    if (type != other.type)
        return type < other.type ? -1 : 1;
    const auto* strategy = valueTypeOf(type);
    return strategy != nullptr ? strategy->compare(*this, other) : 0;
}

bool ControlValue::operator==(const ControlValue& other) const { return type == other.type && compare(other) == 0; }

bool ControlValue::operator<(const ControlValue& other) const
{
    if (type == triggerType && other.type == triggerType)
        return false; // a strict weak order for sorted containers, though two triggers never compare equal
    return compare(other) < 0;
}

juce::String ControlValue::toString() const
{
    const auto* strategy = valueTypeOf(type);
    // parse() turns the nilWord token back into an invalid value.
    return strategy != nullptr ? strategy->toString(*this) : juce::String("nil");
}

// Stops after one value and does not check what follows it, so true means that the text starts
// with a value, not that all of it was read.
bool ControlValue::fromString(const juce::String& source)
{
    return text::parseText(source, [this](const slyde::TokenStream& tokens) { return parse(tokens); });
}

// On false the value is unchanged, though tokens may already have been taken, so the caller cannot
// try another reading from the same place.
bool ControlValue::parse(const slyde::TokenStream& tokens)
{
    juce::String tokenText;
    double number = 0.0;
    switch (tokens.peekToken(1))
    {
        case ControlScanner::nilWord:
            tokens.nextToken();
            // The type is set directly because assigning an invalid ControlValue would have no
            // effect.
            type = invalidType;
            return true;
        case ControlScanner::dot:
            tokens.nextToken();
            type = triggerType;
            return true;
        case ControlScanner::trueWord:
        // nextToken() both takes the word and tells which of the two it was.
        case ControlScanner::falseWord: setLogic(tokens.nextToken() == ControlScanner::trueWord); return true;
        case ControlScanner::integer:
            tokens.nextToken(tokenText);
            setInteger(text::toInt32(tokenText));
            return true;
        case ControlScanner::dotOpenBracket:
            tokens.nextToken();
            // The closing bracket must be there before the value changes. A number outside the
            // range still reads, and setNormal() limits it: .[2] becomes 1.
            if (!readEnclosedNumber(tokens, ControlScanner::closeBracket, number))
                return false;
            setNormal(number);
            return true;
        case ControlScanner::dotOpenBrace:
            tokens.nextToken();
            if (!readEnclosedNumber(tokens, ControlScanner::closeBrace, number))
                return false;
            setPolar(number);
            return true;
        case ControlScanner::real:
            tokens.nextToken(tokenText);
            setReal(text::toDouble(tokenText));
            return true;
        case ControlScanner::tilde:
        {
            ScratchRecord record;
            // The text has no field for this flag, so the current setting is carried over;
            // otherwise reading a gesture would reset it.
            record.shouldPitchBend = getScratch().shouldPitchBend;
            if (!readScratch(tokens, record))
                return false;
            setScratch(record);
            return true;
        }
        case ControlScanner::quotedString:
            tokens.nextToken(tokenText);
            setString(plinth::unquoteString(tokenText, quote, escape));
            return true;
        case ControlScanner::identifier:
        {
            // A separate value takes the result, so a form that breaks off halfway leaves this one
            // alone. After a successful read it is valid, so the assignment below takes effect.
            ControlValue named;
            if (!readNamedValue(tokens, named))
                return false;
            *this = named;
            return true;
        }
        default: return false;
    }
}

juce::String ControlValue::getTypeName(int32_t typeCode)
{
    // Indexed by type code, in the same order as the valueTypes table.
    static const char* const names[numTypes] = { "Trigger", "Logic",   "Integer", "Normal",  "Polar",
                                                 "Real",    "Scratch", "String",  "Modifier" };
    return isValidType(typeCode) ? juce::String(names[typeCode]) : juce::String("Invalid");
}
} // namespace control
