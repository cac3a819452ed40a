#pragma once

#include "foundation/core/OwnedPtr.h"
#include "foundation/slyde/Index.h"
#include "foundation/slyde/NumberFormatter.h"
#include "foundation/slyde/Object.h"

#include <juce_graphics/juce_graphics.h>

// The capability interfaces an object takes by deriving from them. Composite and Configurable,
// which carry logic of their own, have their own headers.
namespace slyde
{
class Classifier;
class DrawnSize;
class NumericDescription;
class Style;
class TextSearch;
class TokenStream;
class Value;
class ValueEditor;
class ValueViewer;

/** An object that can copy itself. */
class ClonableObject : public ObjectInterface, public core::Clonable<ClonableObject>
{
};

/** An object that can be ordered against others. */
class Comparable : public ObjectInterface
{
public:
    /** Whether compare may be called with other. */
    virtual bool canCompare(const Comparable* other) const = 0;
    /** Negative, 0 or positive. Only called after canCompare answered true. */
    virtual int compare(const Comparable* other) const = 0;
};

/** An object that brings its own editor. */
class Editable : public ObjectInterface
{
public:
    /** A new editor, owned by the caller. */
    virtual ValueEditor* createEditor() = 0;
    virtual bool isOwnEditor(const ValueEditor* editor) const = 0;
};

/** An object that is one choice among a counted set of items. */
class Enumerable : public ObjectInterface
{
public:
    virtual Index getNumItems() const = 0;
    virtual Index getItemIndex() const = 0;
    virtual void setItemIndex(Index index) = 0;
};

/** An object with a truth value. */
class Logic : public ObjectInterface
{
public:
    virtual bool getLogic() const = 0;
    virtual void setLogic(bool logic) = 0;
};

/** An object that is a number. */
class Numeric : public ObjectInterface
{
public:
    virtual core::OwnedPtr<NumberFormatter> createNumberFormatter() const = 0;
    virtual void getNumericDescription(NumericDescription& out) const = 0;
    virtual double getNumber() const = 0;
    /** False when the object refuses the number. */
    virtual bool setNumber(double number) = 0;
};

/** An object that measures and draws itself. */
class Presentable : public ObjectInterface
{
public:
    virtual void getDrawnSize(DrawnSize& out, const Style& style) const = 0;
    /** Draws into area, which lies within fullArea; both in the graphics context's coordinates. */
    virtual void draw(juce::Graphics& g, const juce::Rectangle<int>& area, const juce::Rectangle<int>& fullArea,
                      const Style& style) const = 0;
    /** A new viewer of this object, owned by the caller, or null. */
    virtual ValueViewer* createViewer() const = 0;
};

/** An object with a text for users. */
class PrettyPrintable : public ObjectInterface
{
public:
    virtual juce::String present() const = 0;
};

/** An object that can sort values into its classes. */
class Classifiable : public ObjectInterface
{
public:
    /** A new classifier, owned by the caller. */
    virtual Classifier* createClassifier() const = 0;
};

/** An object that a text search can be applied to. */
class Searchable : public ObjectInterface
{
public:
    virtual bool matchesSearch(const TextSearch& search) const = 0;
};

/** An object with a text form in the value syntax. */
class Serializable : public ObjectInterface
{
public:
    virtual juce::String toString() const = 0;
    /** Reads the object back from the value syntax; false when the tokens do not fit. */
    virtual bool parse(TokenStream& stream) = 0;
};

/** An object that can be written to and read back from a binary stream. */
class Storable : public ObjectInterface
{
public:
    /** Writes the object; false when the stream refused the data. */
    virtual bool storeTo(juce::OutputStream& out) const = 0;
    /** Reads what storeTo wrote; false when the stream holds no such object. */
    virtual bool restoreFrom(juce::InputStream& in) = 0;
};

/** An object that stands for a named value. */
class Variable : public ObjectInterface
{
public:
    virtual juce::String getVariableName() const = 0;
    /** Reads the current value into out; false when the variable has none. */
    virtual bool getVariableValue(Value& out) const = 0;
    /** False when the variable refuses the value. */
    virtual bool setVariableValue(const Value& value) = 0;
};
} // namespace slyde
