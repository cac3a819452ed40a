#pragma once

#include "control/ControlValue.h"

#include <array>

namespace control
{
/** What to do to a control: fire it, reset it, set or step its value, set a fader with take-over.
    The rule of each kind lives in one stateless Type singleton. A plain value record. */
class ControlAction
{
public:
    enum KindCode : int32_t
    {
        noKind = -1,
        triggerKind = 0,
        resetKind = 1,
        minKind = 2,
        maxKind = 3,
        setLogicKind = 4,
        toggleLogicKind = 5,
        setIntegerKind = 6,
        addIntegerKind = 7,
        setNormalKind = 8,
        addNormalKind = 9,
        subNormalKind = 10,
        setNormalTakeOverKind = 11,
        setPolarKind = 12,
        addPolarKind = 13,
        setRealKind = 14,
        addRealKind = 15,
        setScratchKind = 16,
        setStringKind = 17,
        setModifierKind = 18,
        toggleModifierKind = 19,
        numKinds = 20,
    };

    class Type;

    /** No action (kind -1), an invalid parameter, take-over state 0. */
    ControlAction() noexcept = default;
    /** A kind with an invalid parameter and take-over state 0. */
    explicit ControlAction(int32_t kind) noexcept;
    ControlAction(int32_t kind, const ControlValue& parameter, int32_t takeOverState = 0);

    ControlAction(const ControlAction&) = default;
    ControlAction(ControlAction&&) noexcept = default;
    /** Copies kind, parameter (an invalid one included) and take-over state. */
    ControlAction& operator=(const ControlAction& other);
    ControlAction& operator=(ControlAction&& other) noexcept;

    /** Shared actions of the kinds Trigger, Reset and ToggleLogic, with no parameter. */
    static const ControlAction triggerAction;
    static const ControlAction resetAction;
    static const ControlAction toggleLogicAction;

    int32_t getKind() const noexcept { return kind; }
    ControlValue getParameter() const { return parameter; }
    const ControlValue& getParameterRef() const noexcept { return parameter; }
    int32_t getTakeOverState() const noexcept { return takeOverState; }
    void setTakeOverState(int32_t state) noexcept { takeOverState = state; }

    bool hasParameter() const noexcept;
    /** The kind accepts the kind of the parameter (nullary kinds only an invalid one). */
    bool acceptsParameter() const noexcept;
    bool usesTakeOver() const noexcept;
    /** The kind of value a control must hold for this action to fit it. */
    bool acceptsControlType(int32_t valueType) const noexcept;
    static bool acceptsParameterType(int32_t kind, int32_t valueType) noexcept;
    static bool acceptsControlType(int32_t kind, int32_t valueType) noexcept;

    /** Applies the action to the value; true when the value changed (a Trigger value always). */
    bool applyTo(ControlValue& value) const;
    /** The take-over form: reference is the sender's last position and state the stored run of
        take-over moves; both belong to the caller, who keeps them per address. */
    bool applyTo(ControlValue& value, ControlValue& reference, int32_t& state) const;

    /** Fills kinds with the codes, in code order, of the kinds whose parameter is of the value
        type; returns how many. */
    static int getKindsForParameterType(int32_t valueType, std::array<int32_t, numKinds>& kinds) noexcept;

    /** Equal kinds and parameters; the take-over state does not count. */
    bool operator==(const ControlAction& other) const;
    bool operator!=(const ControlAction& other) const { return !operator==(other); }
    bool operator<(const ControlAction& other) const;

    /** "null", Trigger, SetNormal(.[0.5]), AddInteger(-1), ToggleModifier(Modifier(3)). */
    juce::String toString() const;
    /** "Trigger", "Reset", ... "ToggleModifier"; empty for other codes. */
    static juce::String getKindName(int32_t kind);
    /** Reads an action from the start of the text; text after it is ignored. A nullary kind reads
        with or without "()"; "nil" and "null" read as no action; the kinds whose parameter is a
        modifier read it written (SetModifier(Modifier(3))) or as a bare integer (SetModifier(3)).
        False leaves the action unchanged. */
    bool fromString(const juce::String& text);
    bool parse(const slyde::TokenStream& tokens);
    /** Takes an identifier that names a kind (case-sensitive). */
    static bool parseKindName(const slyde::TokenStream& tokens, int32_t& kind);

private:
    int32_t kind = noKind;
    ControlValue parameter;
    int32_t takeOverState = 0;

    JUCE_LEAK_DETECTOR(ControlAction)
};
} // namespace control
