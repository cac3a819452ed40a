#pragma once

#include "foundation/slyde/Type.h"

namespace slyde
{
/** The type of values that hold a slyde::Object (pointer tag, never null): every capability is
    the object's own interface of the same name, asked through implements and used through the
    object's read view (queries) or modify view (changes). How the object is held, and so copying
    and destroying the cell, is for the subclass of a given object class. */
class ObjectType : public EmptyType
{
public:
    /** The held object; null only for a cell that breaks the type's invariant. */
    static Object* getObject(const ValueCell& cell) noexcept
    {
        return cell.isPointer() ? static_cast<Object*>(cell.getPointer()) : nullptr;
    }

    bool holdsObject() const override { return true; }
    void attachListener(const ValueCell& cell, ObjectListener* listener) const override;
    void detachListener(const ValueCell& cell, ObjectListener* listener) const override;

    bool isComposite(const ValueCell& cell) const override;
    Composite* getComposite(const ValueCell& cell) const override;

    bool isClonable(const ValueCell& cell) const override;
    ClonableObject* clone(const ValueCell& cell) const override;

    bool isComparable(const ValueCell& cell) const override;
    /** False when b's object is not comparable (a is not asked); else a's canCompare (b). */
    bool canCompare(const ValueCell& a, const ValueCell& b) const override;
    int compare(const ValueCell& a, const ValueCell& b) const override;

    bool isConfigurable(const ValueCell& cell) const override;
    Configurable* getConfigurable(const ValueCell& cell) const override;

    bool isEditable(const ValueCell& cell) const override;
    ValueEditor* createEditor(const ValueCell& cell) const override;
    bool isOwnEditor(const ValueCell& cell, const ValueEditor* editor) const override;

    bool isEnumerable(const ValueCell& cell) const override;
    Index getNumItems(const ValueCell& cell) const override;
    Index getItemIndex(const ValueCell& cell) const override;
    void setItemIndex(ValueCell& cell, Index index) const override;

    bool isLogic(const ValueCell& cell) const override;
    bool getLogic(const ValueCell& cell) const override;
    void setLogic(ValueCell& cell, bool logic) const override;

    bool isNumeric(const ValueCell& cell) const override;
    void getNumericDescription(const ValueCell& cell, NumericDescription& out) const override;
    double getNumber(const ValueCell& cell) const override;
    bool setNumber(ValueCell& cell, double number) const override;
    core::OwnedPtr<NumberFormatter> createNumberFormatter(const ValueCell& cell) const override;

    bool isDrawable(const ValueCell& cell) const override;
    void getDrawnSize(const ValueCell& cell, DrawnSize& out, const Style& style) const override;
    void draw(const ValueCell& cell, juce::Graphics& g, const juce::Rectangle<int>& area,
              const juce::Rectangle<int>& fullArea, const Style& style) const override;
    ValueViewer* createViewer(const ValueCell& cell) const override;

    bool isPresentable(const ValueCell& cell) const override;
    juce::String present(const ValueCell& cell) const override;

    bool isClassifiable(const ValueCell& cell) const override;
    Classifier* createClassifier(const ValueCell& cell) const override;

    bool isSearchable(const ValueCell& cell) const override;
    bool matchesSearch(const ValueCell& cell, const TextSearch& search) const override;

    bool isSerializable(const ValueCell& cell) const override;
    juce::String toString(const ValueCell& cell) const override;
    bool parse(ValueCell& cell, TokenStream& stream) const override;

    bool isStorable(const ValueCell& cell) const override;
    /** The object's storeTo. */
    bool readStorable(const ValueCell& cell, juce::OutputStream& out) const override;
    /** The object's restoreFrom. */
    bool writeStorable(ValueCell& cell, juce::InputStream& in) const override;

    bool isVariable(const ValueCell& cell) const override;
    /** The object's getVariableName. */
    juce::String readVariable(const ValueCell& cell) const override;
    /** The object's getVariableValue. */
    bool readVariableWith(const ValueCell& cell, Value& out) const override;
    /** The object's setVariableValue. */
    bool writeVariable(ValueCell& cell, const Value& value) const override;
};
} // namespace slyde
