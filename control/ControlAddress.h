#pragma once

#include "control/Channel.h"
#include "foundation/slyde/TokenStream.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace control
{
/** Names one control, command or switch of the program, or a pattern standing for several. The
    space says which fields are meaningful; behaviour per space lives in one Space singleton each.
    A plain value: copy freely, use on any thread. */
class ControlAddress
{
public:
    enum SpaceCode : int32_t
    {
        invalidSpace = 0,
        applicationSpace = 1,
        commandSpace = 2,
        modifierSpace = 3,
        registerSpace = 4,
        controlSpace = 5,
    };

    /** Field indexes, as setField, getFieldMaximum and getLastDefinedField use them. */
    enum FieldIndex : int
    {
        nilField = 0,
        appField = 1,
        catField = 2,
        cmdField = 3,
        modField = 4,
        regField = 5,
        famField = 6,
        devField = 7,
        grpField = 8,
        ctlField = 9,
        numFields = 10,
    };

    /** The field block. Fields of other spaces than the address's own are kept but mean nothing. */
    struct Fields
    {
        uint32_t application = 0;
        uint8_t first = 0;  // category, modifier, register or family
        uint8_t second = 0; // command or device
        uint8_t group = 0;
        uint16_t control = 0;
    };

    class Space;

    /** The invalid address. */
    ControlAddress() noexcept = default;
    /** An application command. */
    explicit ControlAddress(Channel<App> applicationCommand) noexcept;
    ControlAddress(Channel<Cat> category, Channel<Cmd> command) noexcept;
    explicit ControlAddress(Channel<Mod> modifier) noexcept;
    explicit ControlAddress(Channel<Reg> reg) noexcept;
    ControlAddress(Channel<Fam> family, Channel<Dev> device, Channel<Grp> group, Channel<Ctl> control) noexcept;
    /** A control with group 0. */
    ControlAddress(Channel<Fam> family, Channel<Dev> device, Channel<Ctl> control) noexcept;

    int32_t getSpace() const noexcept { return space; }
    bool isValid() const noexcept { return space != invalidSpace; }
    void invalidate() noexcept { space = invalidSpace; }

    Channel<App> getApplicationCommand() const noexcept { return fields.application; }
    void setApplicationCommand(Channel<App> id) noexcept { fields.application = id; }
    Channel<Cat> getCategory() const noexcept { return fields.first; }
    void setCategory(Channel<Cat> category) noexcept { fields.first = category; }
    Channel<Cmd> getCommand() const noexcept { return fields.second; }
    void setCommand(Channel<Cmd> command) noexcept { fields.second = command; }
    Channel<Mod> getModifier() const noexcept { return fields.first; }
    void setModifier(Channel<Mod> modifier) noexcept { fields.first = modifier; }
    Channel<Reg> getRegister() const noexcept { return fields.first; }
    void setRegister(Channel<Reg> reg) noexcept { fields.first = reg; }
    Channel<Fam> getFamily() const noexcept { return fields.first; }
    void setFamily(Channel<Fam> family) noexcept { fields.first = family; }
    Channel<Dev> getDevice() const noexcept { return fields.second; }
    void setDevice(Channel<Dev> device) noexcept { fields.second = device; }
    Channel<Grp> getGroup() const noexcept { return fields.group; }
    void setGroup(Channel<Grp> group) noexcept { fields.group = group; }
    Channel<Ctl> getControl() const noexcept { return fields.control; }
    void setControl(Channel<Ctl> control) noexcept { fields.control = control; }

    /** Sets the field of the given index (0 makes the address invalid); the value is cut to the
        field's width. Other indexes do nothing. */
    void setField(int index, uint32_t value) noexcept;

    /** The maximum of the field index, -1 outside 0..9. */
    static int64_t getFieldMaximum(int index) noexcept;
    /** The keyword of the field index ("nil", "app", ... "ctl"), empty outside 0..9. */
    static juce::String getFieldName(int index);

    /** The index of the most specific non-zero field, or 0. */
    int getLastDefinedField() const noexcept;
    /** How many concrete addresses the pattern stands for (0 for the invalid address). */
    uint64_t getMatchCount() const noexcept;
    /** Steps to the next address of the space; returns this address. */
    ControlAddress& increment() noexcept;
    /** A Control address with a field that is 0, Current or All. */
    bool hasSpecialField() const noexcept;
    /** No Control field stands for the current or all (0 counts as concrete); true for other spaces. */
    bool isConcrete() const noexcept;
    bool hasWildcard() const noexcept;

    bool operator==(const ControlAddress& other) const noexcept;
    bool operator!=(const ControlAddress& other) const noexcept { return !operator==(other); }
    bool operator<(const ControlAddress& other) const noexcept;

    /** The canonical text, such as @ctl[0x7][0x1][][0x2a] or @mod[0x3]. */
    juce::String toString() const;
    /** Reads the canonical text from its start (text after the address is ignored); false leaves
        the address unchanged. */
    bool fromString(const juce::String& text);
    /** Reads an address from the control scanner's tokens; false leaves the address unchanged. */
    bool parse(const slyde::TokenStream& tokens);

    /** "[" content "]": empty for 0, "@" for maximum - 1, "*" for maximum, else lower-case "0x" hex. */
    static juce::String formatField(uint32_t value, uint32_t maximum);
    /** Reads one field: "[]", "[@]", "[*]", or a decimal or hexadecimal number, limited to maximum. */
    static bool parseField(const slyde::TokenStream& tokens, uint32_t& value, uint32_t maximum);

    const Fields& getFields() const noexcept { return fields; }

private:
    int32_t space = invalidSpace;
    Fields fields;

    JUCE_LEAK_DETECTOR(ControlAddress)
};
} // namespace control
