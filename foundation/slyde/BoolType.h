#pragma once

#include "foundation/slyde/BuiltinType.h"

namespace slyde
{
/** Values holding a bool (tag 2): comparable (false before true), an enumeration of two items
    (0 false, 1 true), logic, presented and written as "true" or "false", read from the tokens
    true and false. */
class BoolType : public BuiltinType<bool>
{
public:
    static const BoolType& getInstance();

    /** The first byte minus the second. */
    int compare(const ValueCell& a, const ValueCell& b) const override;

    bool isEnumerable(const ValueCell&) const override { return true; }
    Index getNumItems(const ValueCell& cell) const override;
    Index getItemIndex(const ValueCell& cell) const override;
    /** Stores true for any index but 0. */
    void setItemIndex(ValueCell& cell, Index index) const override;

    bool isLogic(const ValueCell&) const override { return true; }
    bool getLogic(const ValueCell& cell) const override;
    void setLogic(ValueCell& cell, bool logic) const override;

    bool isPresentable(const ValueCell&) const override { return true; }
    /** The text form (the virtual toString, so a subclass's text is its presentation too). */
    juce::String present(const ValueCell& cell) const override;

    bool isSerializable(const ValueCell&) const override { return true; }
    /** "true" or "false". */
    juce::String toString(const ValueCell& cell) const override;
    /** The token true or false, taken; any other token gives false and is left. */
    bool parse(ValueCell& cell, TokenStream& stream) const override;
};

/** A bool shown as a check box. */
class PrettyBoolType : public BoolType
{
public:
    static const PrettyBoolType& getInstance();

    bool isDrawable(const ValueCell&) const override { return true; }
    /** The size of the text "true" or "false" in the style. */
    void getDrawnSize(const ValueCell& cell, DrawnSize& out, const Style& style) const override;
    /** A check box at the graphics context's origin, scaled to the area's height (at most 24
        pixels): a faint outline, filled when the bool is true. */
    void draw(const ValueCell& cell, juce::Graphics& g, const juce::Rectangle<int>& area,
              const juce::Rectangle<int>& fullArea, const Style& style) const override;

    /** The check box of this type's values (see TextValueEditor.h). */
    class Editor;

    bool isEditable(const ValueCell&) const override { return true; }
    /** A new PrettyBoolType::Editor. */
    ValueEditor* createEditor(const ValueCell& cell) const override;
    bool isOwnEditor(const ValueCell& cell, const ValueEditor* editor) const override;
};

/** A bool chosen from "Yes" and "No"; its text form stays "true" or "false". */
class PrettyBoolSelectorType : public BoolType
{
public:
    static const PrettyBoolSelectorType& getInstance();

    /** "Yes" or "No". */
    juce::String present(const ValueCell& cell) const override;

    bool isEditable(const ValueCell&) const override { return true; }
    /** A new PrettyBoolSelectorEditor. */
    ValueEditor* createEditor(const ValueCell& cell) const override;
    bool isOwnEditor(const ValueCell& cell, const ValueEditor* editor) const override;
};
} // namespace slyde
