#pragma once

#include "foundation/core/OwnedPtr.h"
#include "foundation/slyde/Index.h"
#include "foundation/slyde/NumberFormatter.h"
#include "foundation/slyde/Object.h"
#include "foundation/slyde/ValueCell.h"

#include <juce_graphics/juce_graphics.h>

namespace slyde
{
class Classifier;
class ClonableObject;
class Composite;
class Configurable;
class DrawnSize;
class NumericDescription;
class Style;
class TextSearch;
class TokenStream;
class Value;
class ValueEditor;
class ValueViewer;

/** The behaviour of one kind of value data: how a value's cell is copied and destroyed and which
    capabilities the data has. For each capability group a test says whether the cell has it; the
    group's operations are only called after the test answered true for the same cell, and compare
    only after canCompare answered true for the same pair.

    Types are stateless: each concrete type exists once per process (see typeInstance), is never
    destroyed and may be used from any thread on distinct cells. Two values have the same type
    exactly when they point to the same type object. */
class Type
{
public:
    Type() = default;
    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;
    virtual ~Type() = default;

    /** Makes target an independent holder of source's data. target holds nothing before. */
    virtual void copyData(const ValueCell& source, ValueCell& target) const = 0;
    /** Frees what the cell holds; the cell is not used again until it is written. */
    virtual void destroyData(ValueCell& cell) const = 0;

    /** Whether cells of this type hold a slyde::Object that a value listens to. */
    virtual bool holdsObject() const = 0;
    virtual void attachListener(const ValueCell& cell, ObjectListener* listener) const = 0;
    virtual void detachListener(const ValueCell& cell, ObjectListener* listener) const = 0;

    virtual bool isComposite(const ValueCell& cell) const = 0;
    virtual Composite* getComposite(const ValueCell& cell) const = 0;

    virtual bool isClonable(const ValueCell& cell) const = 0;
    /** A new copy of the held object, owned by the caller. */
    virtual ClonableObject* clone(const ValueCell& cell) const = 0;

    virtual bool isComparable(const ValueCell& cell) const = 0;
    virtual bool canCompare(const ValueCell& a, const ValueCell& b) const = 0;
    /** Negative, 0 or positive. */
    virtual int compare(const ValueCell& a, const ValueCell& b) const = 0;

    virtual bool isConfigurable(const ValueCell& cell) const = 0;
    virtual Configurable* getConfigurable(const ValueCell& cell) const = 0;

    virtual bool isEditable(const ValueCell& cell) const = 0;
    /** A new editor of the cell's data, owned by the caller. */
    virtual ValueEditor* createEditor(const ValueCell& cell) const = 0;
    /** Whether the editor is of the class createEditor makes. */
    virtual bool isOwnEditor(const ValueCell& cell, const ValueEditor* editor) const = 0;

    virtual bool isEnumerable(const ValueCell& cell) const = 0;
    virtual Index getNumItems(const ValueCell& cell) const = 0;
    virtual Index getItemIndex(const ValueCell& cell) const = 0;
    virtual void setItemIndex(ValueCell& cell, Index index) const = 0;

    virtual bool isLogic(const ValueCell& cell) const = 0;
    virtual bool getLogic(const ValueCell& cell) const = 0;
    virtual void setLogic(ValueCell& cell, bool logic) const = 0;

    virtual bool isNumeric(const ValueCell& cell) const = 0;
    virtual void getNumericDescription(const ValueCell& cell, NumericDescription& out) const = 0;
    virtual double getNumber(const ValueCell& cell) const = 0;
    /** False when the type cannot take the number (the cell is then unchanged). */
    virtual bool setNumber(ValueCell& cell, double number) const = 0;
    virtual core::OwnedPtr<NumberFormatter> createNumberFormatter(const ValueCell& cell) const = 0;

    virtual bool isDrawable(const ValueCell& cell) const = 0;
    virtual void getDrawnSize(const ValueCell& cell, DrawnSize& out, const Style& style) const = 0;
    /** Draws into area, which lies within fullArea; both in the graphics context's coordinates. */
    virtual void draw(const ValueCell& cell, juce::Graphics& g, const juce::Rectangle<int>& area,
                      const juce::Rectangle<int>& fullArea, const Style& style) const = 0;
    /** A viewer of its own for the cell's data, owned by the caller, or null. */
    virtual ValueViewer* createViewer(const ValueCell& cell) const = 0;

    virtual bool isPresentable(const ValueCell& cell) const = 0;
    /** The text shown to users. */
    virtual juce::String present(const ValueCell& cell) const = 0;

    virtual bool isClassifiable(const ValueCell& cell) const = 0;
    /** A new classifier, owned by the caller. */
    virtual Classifier* createClassifier(const ValueCell& cell) const = 0;

    virtual bool isSearchable(const ValueCell& cell) const = 0;
    virtual bool matchesSearch(const ValueCell& cell, const TextSearch& search) const = 0;

    virtual bool isSerializable(const ValueCell& cell) const = 0;
    /** The text form in the value syntax. */
    virtual juce::String toString(const ValueCell& cell) const = 0;
    /** Reads the cell's data from the value syntax; false when the tokens do not fit. */
    virtual bool parse(ValueCell& cell, TokenStream& stream) const = 0;

    virtual bool isStorable(const ValueCell& cell) const = 0;
    virtual bool readStorable(const ValueCell& cell, juce::OutputStream& out) const = 0;
    virtual bool writeStorable(ValueCell& cell, juce::InputStream& in) const = 0;

    virtual bool isVariable(const ValueCell& cell) const = 0;
    virtual juce::String readVariable(const ValueCell& cell) const = 0;
    virtual bool readVariableWith(const ValueCell& cell, Value& out) const = 0;
    virtual bool writeVariable(ValueCell& cell, const Value& value) const = 0;

    virtual const juce::String& getAnnotation() const = 0;

    // Types are process-wide singletons that are never destroyed, so no leak detector.
};

/** The one instance of a stateless type T, created on first use (thread-safe) and never destroyed,
    so values held in static storage may still use their type while the process exits. Every
    concrete type's getInstance returns this. */
template <typename T>
const T& typeInstance()
{
    static const T* const instance = new T();
    return *instance;
}

/** A type that supports nothing: every test answers false and every operation its empty answer.
    Cell copying and destruction stay for the subclass. */
class EmptyType : public Type
{
public:
    bool holdsObject() const override { return false; }
    void attachListener(const ValueCell&, ObjectListener*) const override {}
    void detachListener(const ValueCell&, ObjectListener*) const override {}

    bool isComposite(const ValueCell&) const override { return false; }
    Composite* getComposite(const ValueCell&) const override { return nullptr; }

    bool isClonable(const ValueCell&) const override { return false; }
    ClonableObject* clone(const ValueCell&) const override { return nullptr; }

    bool isComparable(const ValueCell&) const override { return false; }
    bool canCompare(const ValueCell&, const ValueCell&) const override { return false; }
    int compare(const ValueCell&, const ValueCell&) const override { return 0; }

    bool isConfigurable(const ValueCell&) const override { return false; }
    Configurable* getConfigurable(const ValueCell&) const override { return nullptr; }

    bool isEditable(const ValueCell&) const override { return false; }
    ValueEditor* createEditor(const ValueCell&) const override { return nullptr; }
    bool isOwnEditor(const ValueCell&, const ValueEditor*) const override { return false; }

    bool isEnumerable(const ValueCell&) const override { return false; }
    Index getNumItems(const ValueCell&) const override { return Index(0); }
    Index getItemIndex(const ValueCell&) const override { return Index(0); }
    void setItemIndex(ValueCell&, Index) const override {}

    bool isLogic(const ValueCell&) const override { return false; }
    bool getLogic(const ValueCell&) const override { return false; }
    void setLogic(ValueCell&, bool) const override {}

    bool isNumeric(const ValueCell&) const override { return false; }
    void getNumericDescription(const ValueCell&, NumericDescription&) const override {}
    double getNumber(const ValueCell&) const override { return 0.0; }
    bool setNumber(ValueCell&, double) const override { return false; }
    core::OwnedPtr<NumberFormatter> createNumberFormatter(const ValueCell&) const override { return {}; }

    bool isDrawable(const ValueCell&) const override { return false; }
    void getDrawnSize(const ValueCell&, DrawnSize&, const Style&) const override {}
    void draw(const ValueCell&, juce::Graphics&, const juce::Rectangle<int>&, const juce::Rectangle<int>&,
              const Style&) const override
    {
    }
    ValueViewer* createViewer(const ValueCell&) const override { return nullptr; }

    bool isPresentable(const ValueCell&) const override { return false; }
    juce::String present(const ValueCell&) const override { return {}; }

    bool isClassifiable(const ValueCell&) const override { return false; }
    Classifier* createClassifier(const ValueCell&) const override { return nullptr; }

    bool isSearchable(const ValueCell&) const override { return false; }
    bool matchesSearch(const ValueCell&, const TextSearch&) const override { return false; }

    bool isSerializable(const ValueCell&) const override { return false; }
    juce::String toString(const ValueCell&) const override { return {}; }
    /** Reads nothing. */
    bool parse(ValueCell&, TokenStream&) const override { return false; }

    bool isStorable(const ValueCell&) const override { return false; }
    bool readStorable(const ValueCell&, juce::OutputStream&) const override { return false; }
    bool writeStorable(ValueCell&, juce::InputStream&) const override { return false; }

    bool isVariable(const ValueCell&) const override { return false; }
    juce::String readVariable(const ValueCell&) const override { return {}; }
    bool readVariableWith(const ValueCell&, Value&) const override { return false; }
    bool writeVariable(ValueCell&, const Value&) const override { return false; }

    /** The shared empty text. */
    const juce::String& getAnnotation() const override;
};
} // namespace slyde
