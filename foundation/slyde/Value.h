#pragma once

#include "foundation/core/Notifier.h"
#include "foundation/core/OwnedPtr.h"
#include "foundation/core/RefCounted.h"
#include "foundation/slyde/Id.h"
#include "foundation/slyde/Index.h"
#include "foundation/slyde/Object.h"
#include "foundation/slyde/Type.h"
#include "foundation/slyde/ValueCell.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <type_traits>

namespace slyde
{
class StringType;
class Value;

/** Told when a value's type or data changed. Called on the thread that changed the value. */
class ValueListener
{
public:
    virtual ~ValueListener() = default;
    /** The value now has another type (its data changed too; valueDataChanged follows). */
    virtual void valueTypeChanged(const Value* value) = 0;
    virtual void valueDataChanged(const Value* value) = 0;
};

/** A typed value: a pointer to a type singleton and a small data cell that only the type reads.
    The value tells its listeners when its type or data changes, and when its data holds a
    slyde::Object it listens to the object and passes its changes on. No lock: one thread at a
    time (the reference count alone is atomic). */
class Value : public core::RefCounted, public ObjectListener
{
public:
    /** An undefined value. */
    Value();
    /** Same type and a copy of the data; the copy starts without listeners and does not listen to
        an object in its data until it is next assigned or set. */
    Value(const Value& other);

    // One constructor per built-in kind; none notifies. The bool one takes exactly a bool, so a
    // pointer cannot turn into a value by accident.
    template <typename B, std::enable_if_t<std::is_same_v<B, bool>, int> = 0>
    Value(B b) : Value(BoolMarker {}, b)
    {
    }
    Value(uint8_t v);
    Value(uint16_t v);
    Value(uint32_t v);
    Value(uint64_t v);
    Value(int8_t v);
    Value(int16_t v);
    Value(int32_t v);
    Value(int64_t v);
    Value(float v);
    Value(double v);
    /** A StringType value (line breaks become spaces). */
    Value(const juce::String& text);
    Value(const char* text);
    /** A value of one of the string types, the text normalised by that type. */
    Value(const juce::String& text, const StringType& type);
    Value(Index v);
    Value(Id v);
    Value(const juce::File& file);
    /** A value of any type with a copy (made by the type) of the cell's data. Gives the types of
        other kinds a value, e.g. Value (TimeType::getInstance(), ValueCell (int64_t (ms))). */
    Value(const Type& type, const ValueCell& cell);

    /** Tells no listener. */
    ~Value() override;

    /** Copy and swap: the listeners get valueTypeChanged when the type changed, then always
        valueDataChanged. Listeners stay with this value. */
    Value& operator=(const Value& other);
    /** Exchanges type and data, never listeners: valueTypeChanged to this value's then the other's
        listeners when the types differ, then valueDataChanged to both in the same order. */
    void swap(Value& other);

    //==============================================================================
    // Typed access. is<Kind> tests for exactly that kind's type; get<Kind> reads the cell without
    // checking (test first); set<Kind> gives the value the kind's type and data, sending
    // valueTypeChanged when the type changed and valueDataChanged always.
    bool isBool() const noexcept;
    bool getBool() const noexcept { return data.getBool(); }
    void setBool(bool b);

    bool isUint8() const noexcept;
    uint8_t getUint8() const noexcept { return data.getUint8(); }
    void setUint8(uint8_t v);
    bool isUint16() const noexcept;
    uint16_t getUint16() const noexcept { return data.getUint16(); }
    void setUint16(uint16_t v);
    bool isUint32() const noexcept;
    uint32_t getUint32() const noexcept { return data.getUint32(); }
    void setUint32(uint32_t v);
    bool isUint64() const noexcept;
    uint64_t getUint64() const noexcept { return data.getUint64(); }
    void setUint64(uint64_t v);

    bool isInt8() const noexcept;
    int8_t getInt8() const noexcept { return data.getInt8(); }
    void setInt8(int8_t v);
    bool isInt16() const noexcept;
    int16_t getInt16() const noexcept { return data.getInt16(); }
    void setInt16(int16_t v);
    bool isInt32() const noexcept;
    int32_t getInt32() const noexcept { return data.getInt32(); }
    void setInt32(int32_t v);
    bool isInt64() const noexcept;
    int64_t getInt64() const noexcept { return data.getInt64(); }
    void setInt64(int64_t v);

    bool isFloat() const noexcept;
    float getFloat() const noexcept { return data.getFloat(); }
    void setFloat(float v);
    bool isDouble() const noexcept;
    double getDouble() const noexcept { return data.getDouble(); }
    void setDouble(double v);

    /** Exactly StringType; see holdsString for all the string types. */
    bool isString() const noexcept;
    /** Whether the type is StringType or one of its variants. */
    bool holdsString() const noexcept;
    /** The text of a value of any string type. */
    const juce::String& getString() const noexcept;
    /** Stores the text as the given string type does: normalised one way when the value already
        has that type, another way when it takes the type now. */
    void setString(const juce::String& text);
    void setString(const juce::String& text, const StringType& type);

    bool isIndex() const noexcept;
    Index getIndex() const noexcept { return Index(data.getInt64()); }
    void setIndex(Index v);
    bool isId() const noexcept;
    Id getId() const noexcept { return Id(data.getUint64()); }
    void setId(Id v);

    bool isFile() const noexcept;
    const juce::File& getFile() const noexcept;
    void setFile(const juce::File& file);

    bool isInputStream() const noexcept;
    /** The shared stream (owned by the values that share it), or null. */
    juce::InputStream* getInputStream() const noexcept;
    /** Takes the stream out of the pointer (left null); copies of the value will share it. */
    void setInputStream(core::OwnedPtr<juce::InputStream>& stream);

    /** Gives the value the type and a copy (made by the type) of the cell's data. */
    void setData(const Type& newType, const ValueCell& cell);

    template <typename B, std::enable_if_t<std::is_same_v<B, bool>, int> = 0>
    Value& operator=(B b)
    {
        setBool(b);
        return *this;
    }
    Value& operator=(uint8_t v);
    Value& operator=(uint16_t v);
    Value& operator=(uint32_t v);
    Value& operator=(uint64_t v);
    Value& operator=(int8_t v);
    Value& operator=(int16_t v);
    Value& operator=(int32_t v);
    Value& operator=(int64_t v);
    Value& operator=(float v);
    Value& operator=(double v);
    Value& operator=(const juce::String& text);
    Value& operator=(const char* text);
    Value& operator=(Index v);
    Value& operator=(Id v);
    Value& operator=(const juce::File& file);

    //==============================================================================
    bool isDefined() const noexcept;
    bool isUndefined() const noexcept { return !isDefined(); }
    /** Never null. */
    const Type* getType() const noexcept { return type; }
    /** The identity of the data: null for an empty cell (see ValueCell::getDataAddress). */
    const void* getData() const noexcept { return data.getDataAddress(); }
    /** The cell, for the type's operations. */
    const ValueCell& getCell() const noexcept { return data; }
    /** The cell for a change made in place through the type; call changed afterwards. */
    ValueCell& getCellForChange() noexcept { return data; }
    /** The name the type is registered under; the empty text for an unregistered type. */
    const juce::String& getTypeName() const;

    /** The type's text form when it is serialisable, else the empty text. */
    juce::String toString() const;
    /** The type reads the data from the stream; valueDataChanged when it succeeded. */
    bool parse(TokenStream& stream);

    /** Types ordered by a fixed order of their singletons; within one type the type's compare
        when it can compare the two cells, else the data addresses (two undefined values are
        equal). */
    int compare(const Value& other) const;
    bool operator==(const Value& other) const { return compare(other) == 0; }
    bool operator!=(const Value& other) const { return compare(other) != 0; }
    bool operator<(const Value& other) const { return compare(other) < 0; }
    bool operator<=(const Value& other) const { return compare(other) <= 0; }
    bool operator>(const Value& other) const { return compare(other) > 0; }
    bool operator>=(const Value& other) const { return compare(other) >= 0; }

    //==============================================================================
    // The type's operations on this value's cell. The setters send valueDataChanged (setNumber
    // only when the type took the number).
    virtual ValueEditor* createEditor();
    virtual bool isOwnEditor(const ValueEditor* editor) const;
    virtual Index getNumItems() const;
    virtual Index getItemIndex() const;
    virtual void setItemIndex(Index index);
    virtual bool getLogic() const;
    virtual void setLogic(bool logic);
    virtual void getNumericDescription(NumericDescription& out) const;
    virtual double getNumber() const;
    virtual bool setNumber(double number);
    virtual core::OwnedPtr<NumberFormatter> createNumberFormatter() const;
    /** valueTypeChanged then valueDataChanged, the data untouched: for code that changed the data
        in place. */
    virtual void changed();

    /** The held object changed: valueTypeChanged then valueDataChanged. */
    void objectChanged(const Object* object) override;

    /** Held once; additions and removals during a delivery take effect when it ends. */
    void addListener(ValueListener* listener);
    void removeListener(ValueListener* listener);
    int getNumListeners() const noexcept;

private:
    using ValueNotifier = core::Notifier<Value, ValueListener>;
    struct BoolMarker
    {
    };
    Value(BoolMarker, bool b);

    template <typename TypeClass, typename T>
    void setBuiltin(const TypeClass& builtinType, T v);
    /** Replaces type and data by the new ones (cell already made for the new type), moving the
        object listener along and sending valueTypeChanged when the type differs. */
    void replaceData(const Type& newType, const ValueCell& newCell);
    void attachToData();
    void detachFromData();
    void sendTypeChanged();
    void sendDataChanged();

    const Type* type;
    ValueCell data;
    std::unique_ptr<ValueNotifier> notifier; // none until the first listener

    JUCE_LEAK_DETECTOR(Value)
};

inline void swap(Value& a, Value& b) { a.swap(b); }

/** The type's text form in UTF-8 when it is serialisable, else "(<type name> instance at 0x<address>)". */
std::ostream& operator<<(std::ostream& out, const Value& value);
} // namespace slyde
