/*
 * Gives an address its text, order, stepping and match count according to the space it belongs to.
 * An address is a space code plus one block of fields; a stateless object per space interprets the
 * block, and the address's methods pick that object by code and hand it the fields. Fields share
 * storage: the first byte holds a category, modifier, register or family and the second a command
 * or device, so the block has no meaning without its code. Reading tries the spaces in turn and
 * stores a result only once a space has read its fields completely.
 */
#include "control/ControlAddress.h"

#include "control/ControlScanner.h"
#include "control/ControlText.h"

#include <array>

namespace control
{
namespace
{
/** An address's text, built in one buffer: the skin and the registries write an address for every
    state they look up, and the pieces' temporary strings (a dozen allocations each) were most of
    that cost. */
class AddressText
{
public:
    /** "@" and the space's keyword first; with none, the fields alone. */
    explicit AddressText(const char* keyword)
    {
        // A null keyword serves formatField, which writes a single field without any prefix.
        if (keyword == nullptr)
            return;
        add('@');
        for (const char* k = keyword; *k != 0; ++k)
            add(*k);
    }

    /** "[]" for 0, "[*]" for the maximum, "[@]" for the one below it, else "[0x<hex>]". */
    AddressText& field(uint32_t value, uint32_t maximum)
    {
        add('[');
        // The tests against 0 keep an undefined field written as "[]" even if the maximum were 0
        // or 1.
        if (value == maximum && value != 0)
            add('*');
        else if (value == maximum - 1 && value != 0)
            add('@');
        else if (value != 0)
        {
            add('0');
            add('x');
            // The loop yields the lowest digit first, so the digits are collected and then added
            // backwards: 0x1f is gathered as f, 1 and written as 1f. Eight places hold any 32-bit
            // value.
            char digits[8];
            int count = 0;
            for (; value != 0; value >>= 4)
                digits[count++] = "0123456789abcdef"[value & 0xf];
            while (count > 0)
                add(digits[--count]);
        }
        add(']');
        return *this;
    }

    // The buffer starts zeroed and add never fills its last byte, so the text is always
    // terminated.
    juce::String text() const { return juce::String(juce::CharPointer_ASCII(buffer.data())); }

private:
    void add(char c)
    {
        // Characters past the 63rd are dropped. The longest address needs 4 + 4 * 12 = 52, so a
        // further field or a longer keyword has to be weighed against the buffer size.
        if (length + 1 < buffer.size())
            buffer[length++] = c;
    }

    // "@ctl" and four fields of at most "[0xffffffff]".
    std::array<char, 64> buffer {};
    size_t length = 0;
};
} // namespace

/** The behaviour of one address space over a field block. Stateless; one instance per space. */
class ControlAddress::Space
{
public:
    Space(int32_t spaceCode, const char* spaceKeyword, int32_t keywordToken)
        : code(spaceCode), keyword(spaceKeyword), token(keywordToken)
    {
    }
    virtual ~Space() = default;

    virtual juce::String toString(const Fields& fields) const = 0;
    /** Reads the fields after the "@" keyword prefix (which the space checks for itself). */
    virtual bool parse(Fields& fields, const slyde::TokenStream& tokens) const = 0;
    virtual int compare(const Fields& a, const Fields& b) const = 0;
    // A space that does not override this has no next address: stepping an invalid or a command
    // address leaves it unchanged.
    virtual void increment(Fields&) const {}
    // The code of the deepest field that is not 0, or 0 when none is set.
    virtual int getLastDefinedField(const Fields& fields) const = 0;
    virtual uint64_t getMatchCount(const Fields& fields) const = 0;

    /** Takes "@" and the keyword when both are next; takes nothing otherwise. */
    bool takePrefix(const slyde::TokenStream& tokens) const
    {
        // Both tokens are peeked before either is taken, so a space that does not match leaves the
        // stream intact for the next one.
        if (tokens.peekToken(1) != ControlScanner::at || tokens.peekToken(2) != token)
            return false;
        tokens.nextToken();
        tokens.nextToken();
        return true;
    }

    juce::String prefix() const { return juce::String("@") + keyword; }

    // Also this object's index in the table of spaces, through which spaceOf finds it.
    const int32_t code;
    const char* const keyword;
    const int32_t token;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Space)
};

namespace
{
using Fields = ControlAddress::Fields;

/** A field holding All stands for every one of its (maximum - 3) ordinary values. */
uint64_t factor(uint32_t value, uint32_t maximum) { return value == maximum ? maximum - 3 : 1; }

int addressOrder(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Reads the bracketed fields in order and stops at the first that fails. Targets before that one
// are already written, which is why each space reads into locals and copies them to its fields
// only on success. The locals are 32 bits wide because parseField writes through such a pointer,
// while most fields are narrower.
bool parseFields(const slyde::TokenStream& tokens, std::initializer_list<std::pair<uint32_t*, uint32_t>> targets)
{
    for (const auto& [value, maximum] : targets)
        if (!ControlAddress::parseField(tokens, *value, maximum))
            return false;
    return true;
}

// Has no fields: its prefix alone is a complete address, any two such addresses are equal, and it
// matches nothing. It also stands in for space codes outside the table.
class InvalidSpace final : public ControlAddress::Space
{
public:
    InvalidSpace() : Space(ControlAddress::invalidSpace, "nil", ControlScanner::nilWord) {}
    juce::String toString(const Fields&) const override { return prefix(); }
    bool parse(Fields&, const slyde::TokenStream&) const override { return true; }
    int compare(const Fields&, const Fields&) const override { return 0; }
    int getLastDefinedField(const Fields&) const override { return 0; }
    uint64_t getMatchCount(const Fields&) const override { return 0; }
};

class ApplicationSpace final : public ControlAddress::Space
{
public:
    ApplicationSpace() : Space(ControlAddress::applicationSpace, "app", ControlScanner::appWord) {}
    juce::String toString(const Fields& f) const override
    {
        return AddressText(keyword).field(f.application, App::maximum).text();
    }
    bool parse(Fields& f, const slyde::TokenStream& tokens) const override
    {
        uint32_t id = 0;
        if (!parseFields(tokens, { { &id, App::maximum } }))
            return false;
        f.application = id;
        return true;
    }
    int compare(const Fields& a, const Fields& b) const override { return addressOrder(a.application, b.application); }
    // Stops at the maximum instead of wrapping, unlike the number and control spaces.
    void increment(Fields& f) const override
    {
        if (f.application < App::maximum)
            ++f.application;
    }
    int getLastDefinedField(const Fields& f) const override
    {
        return f.application != 0 ? ControlAddress::appField : 0;
    }
    uint64_t getMatchCount(const Fields& f) const override { return factor(f.application, App::maximum); }
};

// Sorted by category first and command second. There is no stepping here, so increment on a
// command address does nothing.
class CommandSpace final : public ControlAddress::Space
{
public:
    CommandSpace() : Space(ControlAddress::commandSpace, "cmd", ControlScanner::cmdWord) {}
    juce::String toString(const Fields& f) const override
    {
        return AddressText(keyword).field(f.first, Cat::maximum).field(f.second, Cmd::maximum).text();
    }
    bool parse(Fields& f, const slyde::TokenStream& tokens) const override
    {
        uint32_t category = 0, command = 0;
        if (!parseFields(tokens, { { &category, Cat::maximum }, { &command, Cmd::maximum } }))
            return false;
        f.first = static_cast<uint8_t>(category);
        f.second = static_cast<uint8_t>(command);
        return true;
    }
    int compare(const Fields& a, const Fields& b) const override
    {
        const int c = addressOrder(a.first, b.first);
        return c != 0 ? c : addressOrder(a.second, b.second);
    }
    int getLastDefinedField(const Fields& f) const override
    {
        return f.second != 0 ? ControlAddress::cmdField : (f.first != 0 ? ControlAddress::catField : 0);
    }
    uint64_t getMatchCount(const Fields& f) const override
    {
        return factor(f.first, Cat::maximum) * factor(f.second, Cmd::maximum);
    }
};

/** The modifier and register spaces: one number 1..15 that steps back to 1 after 14. */
class NumberSpace final : public ControlAddress::Space
{
public:
    // Both spaces keep their number in the same byte, so the field code to report has to be passed
    // in.
    NumberSpace(int32_t spaceCode, const char* spaceKeyword, int32_t keywordToken, int field)
        : Space(spaceCode, spaceKeyword, keywordToken), lastDefinedField(field)
    {
    }
    juce::String toString(const Fields& f) const override
    {
        return AddressText(keyword).field(f.first, Mod::maximum).text();
    }
    bool parse(Fields& f, const slyde::TokenStream& tokens) const override
    {
        uint32_t number = 0;
        if (!parseFields(tokens, { { &number, Mod::maximum } }))
            return false;
        f.first = static_cast<uint8_t>(number);
        return true;
    }
    int compare(const Fields& a, const Fields& b) const override
    {
        // Both operands are bytes, so the difference always fits an int.
        return static_cast<int>(a.first) - static_cast<int>(b.first);
    }
    void increment(Fields& f) const override
    {
        // An undefined 0 steps to 1, and 13 to 14; 14 and 15 both go to 1.
        f.first = f.first < Channel<Mod>::Current ? static_cast<uint8_t>(f.first + 1) : uint8_t { 1 };
    }
    int getLastDefinedField(const Fields& f) const override { return f.first != 0 ? lastDefinedField : 0; }
    uint64_t getMatchCount(const Fields& f) const override { return factor(f.first, Mod::maximum); }

private:
    const int lastDefinedField;
};

// Four levels, from family down to control. Comparison, stepping and the last defined field all
// depend on this order of significance.
class ControlSpace final : public ControlAddress::Space
{
public:
    ControlSpace() : Space(ControlAddress::controlSpace, "ctl", ControlScanner::ctlWord) {}
    juce::String toString(const Fields& f) const override
    {
        return AddressText(keyword)
            .field(f.first, Fam::maximum)
            .field(f.second, Dev::maximum)
            .field(f.group, Grp::maximum)
            .field(f.control, Ctl::maximum)
            .text();
    }
    bool parse(Fields& f, const slyde::TokenStream& tokens) const override
    {
        uint32_t family = 0, device = 0, group = 0, control = 0;
        if (!parseFields(tokens, { { &family, Fam::maximum },
                                   { &device, Dev::maximum },
                                   { &group, Grp::maximum },
                                   { &control, Ctl::maximum } }))
            return false;
        f.first = static_cast<uint8_t>(family);
        f.second = static_cast<uint8_t>(device);
        f.group = static_cast<uint8_t>(group);
        f.control = static_cast<uint16_t>(control);
        return true;
    }
    int compare(const Fields& a, const Fields& b) const override
    {
        if (const int c = addressOrder(a.first, b.first); c != 0)
            return c;
        if (const int c = addressOrder(a.second, b.second); c != 0)
            return c;
        if (const int c = addressOrder(a.group, b.group); c != 0)
            return c;
        return addressOrder(a.control, b.control);
    }
    // Counts like an odometer with the control as its fastest wheel; each wrap to 1 carries into
    // the field to its left. With family 1, device 1, group 253 and the control at its last value,
    // the control and the group return to 1 and the device becomes 2. When every field is at its
    // last value, all four return to 1, because the family's own carry is dropped.
    void increment(Fields& f) const override
    {
        if (f.control <= Channel<Ctl>::Last - 1)
        {
            ++f.control;
            return;
        }
        f.control = 1;
        if (stepByte(f.group))
            if (stepByte(f.second))
                stepByte(f.first);
    }
    // Looks from the deepest level upwards and ignores gaps: [1][2][][5] gives ctlField although
    // its group is undefined.
    int getLastDefinedField(const Fields& f) const override
    {
        if (f.control != 0)
            return ControlAddress::ctlField;
        if (f.group != 0)
            return ControlAddress::grpField;
        if (f.second != 0)
            return ControlAddress::devField;
        return f.first != 0 ? ControlAddress::famField : 0;
    }
    uint64_t getMatchCount(const Fields& f) const override
    {
        // The factors are 64 bits wide. Three byte fields and one 16-bit field multiply to at most
        // 40 bits, which would not fit 32.
        return factor(f.first, Fam::maximum) * factor(f.second, Dev::maximum) * factor(f.group, Grp::maximum)
               * factor(f.control, Ctl::maximum);
    }

private:
    /** Steps a byte field within 1..253; true when it wrapped, so the next field steps too. */
    static bool stepByte(uint8_t& field)
    {
        // The group's last value serves for all three byte fields. 0 becomes 1 and 252 becomes
        // 253, while 253 and the special values above it wrap to 1.
        if (field > Channel<Grp>::Last - 1)
        {
            field = 1;
            return true;
        }
        ++field;
        return false;
    }
};

const InvalidSpace invalidSpaceInstance;
const ApplicationSpace applicationSpaceInstance;
const CommandSpace commandSpaceInstance;
const NumberSpace modifierSpaceInstance(ControlAddress::modifierSpace, "mod", ControlScanner::modWord,
                                        ControlAddress::modField);
const NumberSpace registerSpaceInstance(ControlAddress::registerSpace, "reg", ControlScanner::regWord,
                                        ControlAddress::regField);
const ControlSpace controlSpaceInstance;

/** In the order the parser tries them, which is the space code order. */
const std::array<const ControlAddress::Space*, 6> spaces = { &invalidSpaceInstance,  &applicationSpaceInstance,
                                                             &commandSpaceInstance,  &modifierSpaceInstance,
                                                             &registerSpaceInstance, &controlSpaceInstance };

// A code outside the table yields the invalid space, so the methods that come through here need no
// check of their own.
const ControlAddress::Space& spaceOf(int32_t code)
{
    return *spaces[code >= 0 && code < static_cast<int32_t>(spaces.size()) ? static_cast<size_t>(code) : 0];
}

// Indexed by field code, in the same order as the names in getFieldName; a new field has to be
// added to both. Signed 64-bit entries hold any 32-bit maximum and leave -1 free to mean that
// there is no such field.
constexpr std::array<int64_t, ControlAddress::numFields> fieldMaxima = {
    0,
    App::maximum,
    Cat::maximum,
    Cmd::maximum,
    Mod::maximum,
    Reg::maximum,
    Fam::maximum,
    Dev::maximum,
    Grp::maximum,
    Ctl::maximum,
};
} // namespace

ControlAddress::ControlAddress(Channel<App> applicationCommand) noexcept : space(applicationSpace)
{
    fields.application = applicationCommand;
}

ControlAddress::ControlAddress(Channel<Cat> category, Channel<Cmd> command) noexcept : space(commandSpace)
{
    fields.first = category;
    fields.second = command;
}

ControlAddress::ControlAddress(Channel<Mod> modifier) noexcept : space(modifierSpace) { fields.first = modifier; }

ControlAddress::ControlAddress(Channel<Reg> reg) noexcept : space(registerSpace) { fields.first = reg; }

ControlAddress::ControlAddress(Channel<Fam> family, Channel<Dev> device, Channel<Grp> group,
                               Channel<Ctl> control) noexcept
    : space(controlSpace)
{
    fields.first = family;
    fields.second = device;
    fields.group = group;
    fields.control = control;
}

// Leaves the group undefined, so the address is written with "[]" in third place. An undefined
// group does not make it a wildcard.
ControlAddress::ControlAddress(Channel<Fam> family, Channel<Dev> device, Channel<Ctl> control) noexcept
    : ControlAddress(family, device, Channel<Grp>(0), control)
{
}

// Writes one field without changing the space, except for nilField, which invalidates the address.
// Codes that share storage write the same byte, so the caller must pick one that belongs to the
// space. Values are cut to the field's width and not clamped: 256 in a byte field becomes 0. An
// unknown index does nothing.
void ControlAddress::setField(int index, uint32_t value) noexcept
{
    switch (index)
    {
        case nilField: invalidate(); break;
        case appField: fields.application = value & App::maximum; break;
        case catField:
        case modField:
        case regField:
        case famField: fields.first = static_cast<uint8_t>(value); break;
        case cmdField:
        case devField: fields.second = static_cast<uint8_t>(value); break;
        case grpField: fields.group = static_cast<uint8_t>(value); break;
        case ctlField: fields.control = static_cast<uint16_t>(value); break;
        default: break;
    }
}

int64_t ControlAddress::getFieldMaximum(int index) noexcept
{
    return index >= 0 && index < numFields ? fieldMaxima[static_cast<size_t>(index)] : -1;
}

juce::String ControlAddress::getFieldName(int index)
{
    static const char* const names[numFields] = {
        "nil", "app", "cat", "cmd", "mod", "reg", "fam", "dev", "grp", "ctl"
    };
    return index >= 0 && index < numFields ? juce::String(names[index]) : juce::String();
}

int ControlAddress::getLastDefinedField() const noexcept { return spaceOf(space).getLastDefinedField(fields); }

uint64_t ControlAddress::getMatchCount() const noexcept { return spaceOf(space).getMatchCount(fields); }

ControlAddress& ControlAddress::increment() noexcept
{
    spaceOf(space).increment(fields);
    return *this;
}

// Stricter than isConcrete, since an undefined field counts too: [1][2][][5] has a special field
// because of its empty group, yet it is concrete. Addresses outside the control space never report
// one.
bool ControlAddress::hasSpecialField() const noexcept
{
    if (space != controlSpace)
        return false;
    const auto special = [](uint8_t b) { return b == 0 || b >= Channel<Fam>::Current; };
    return special(fields.first) || special(fields.second) || special(fields.group) || fields.control == 0
           || fields.control >= Channel<Ctl>::Current;
}

// For a control address, no field may hold a value above the ordinary ones, but 0 is allowed.
// Addresses in other spaces count as concrete even when a field of theirs is written "[*]".
bool ControlAddress::isConcrete() const noexcept
{
    if (space != controlSpace)
        return true;
    return fields.first <= Channel<Fam>::Last && fields.second <= Channel<Dev>::Last
           && fields.group <= Channel<Grp>::Last && fields.control < Channel<Ctl>::Current;
}

bool ControlAddress::hasWildcard() const noexcept { return space == controlSpace && !isConcrete(); }

// Only the fields that the space uses are compared. Whatever remains in the others, for instance
// after parsing over an older address, does not make two addresses differ.
bool ControlAddress::operator==(const ControlAddress& other) const noexcept
{
    return space == other.space && spaceOf(space).compare(fields, other.fields) == 0;
}

// The space code decides first, so a sorted container such as the echo filter's map keeps each
// space together. Within a space the order agrees with operator==, as such containers need:
// neither of two equal addresses is less.
bool ControlAddress::operator<(const ControlAddress& other) const noexcept
{
    if (space != other.space)
        return space < other.space;
    return spaceOf(space).compare(fields, other.fields) < 0;
}

juce::String ControlAddress::toString() const { return spaceOf(space).toString(fields); }

bool ControlAddress::fromString(const juce::String& text)
{
    return text::parseText(text, [this](const slyde::TokenStream& tokens) { return parse(tokens); });
}

// False leaves the address unchanged, though tokens may have been consumed by then.
bool ControlAddress::parse(const slyde::TokenStream& tokens)
{
    for (const auto* candidate : spaces)
    {
        // The control space's "@ctl" prefix is optional: a bare [1][2][][5] is a control address.
        const bool prefixed = candidate->takePrefix(tokens);
        // The control space is last in the table, so every keyword has had its chance before
        // fields without a prefix are tried.
        if (!prefixed && candidate->code != controlSpace)
            continue;
        // Works on a copy, so a failed attempt cannot leave the address half written. A space sets
        // just its own fields, and the rest keep their earlier values. The bare text [1][2][][5]
        // gives family 1, device 2, group 0 and control 5.
        Fields parsed = fields;
        if (candidate->parse(parsed, tokens))
        {
            space = candidate->code;
            fields = parsed;
            return true;
        }
    }
    return false;
}

// Writes the form that parseField reads back when given the same maximum. With 255, the value 31
// becomes "[0x1f]", 254 becomes "[@]" and 255 becomes "[*]".
juce::String ControlAddress::formatField(uint32_t value, uint32_t maximum)
{
    return AddressText(nullptr).field(value, maximum).text();
}

// Reads one bracketed field and writes value only when the whole field is well formed; on failure
// the tokens taken so far stay consumed. The result never exceeds the maximum, which lets callers
// narrow it to the field's own width.
bool ControlAddress::parseField(const slyde::TokenStream& tokens, uint32_t& value, uint32_t maximum)
{
    if (!text::take(tokens, ControlScanner::openBracket))
        return false;

    uint32_t parsed = 0;
    const int32_t token = tokens.peekToken(1);
    if (token == ControlScanner::closeBracket)
    {
        // Empty brackets mean an undefined field, which is stored as 0.
        tokens.nextToken();
        value = 0;
        return true;
    }
    // The special values lie at the top of the range and so depend on the field: with a maximum of
    // 255, "[@]" gives 254, the same as the number 254 would.
    if (token == ControlScanner::at)
        parsed = maximum - 1;
    else if (token == ControlScanner::star)
        parsed = maximum;
    else if (token != ControlScanner::integer && token != ControlScanner::hexInteger)
        return false;

    juce::String number;
    // Takes the "@", the star or the number alike; the text is used only if it was a number.
    tokens.nextToken(number);
    // A larger number is clamped to the maximum before it is stored, so with 255 the text "[300]"
    // reads as 255, the same value that "[*]" gives.
    if (token == ControlScanner::integer || token == ControlScanner::hexInteger)
        parsed = std::min(text::toFieldNumber(number, token == ControlScanner::hexInteger), maximum);

    if (!text::take(tokens, ControlScanner::closeBracket))
        return false;
    // Assigned only after the closing bracket has been seen, so an unclosed field leaves the
    // caller's value alone.
    value = parsed;
    return true;
}
} // namespace control
