/*
 * Implements a value as a pair of a type pointer and a cell, where the type decides how the cell
 * is copied, destroyed, compared and turned into text. The two must change together, because the
 * cell is only read correctly through its own type. Most typed setters write the cell in place
 * when the type already matches, and otherwise build a new cell and pass it to replaceData; then
 * they announce the data change. When the type changes, listeners hear of that first and of the
 * data afterwards.
 */
#include "foundation/slyde/Value.h"

#include "foundation/slyde/BoolType.h"
#include "foundation/slyde/FileType.h"
#include "foundation/slyde/IdType.h"
#include "foundation/slyde/IndexType.h"
#include "foundation/slyde/InputStreamType.h"
#include "foundation/slyde/NumericType.h"
#include "foundation/slyde/StringType.h"
#include "foundation/slyde/Types.h"
#include "foundation/slyde/UndefinedType.h"

#include <functional>
#include <ostream>

namespace slyde
{
namespace
{
using TypeChangedNotification = core::NullaryNotification<Value, ValueListener, &ValueListener::valueTypeChanged>;
using DataChangedNotification = core::NullaryNotification<Value, ValueListener, &ValueListener::valueDataChanged>;

// A cell of the builtin type holding v.
template <typename TypeClass, typename T>
ValueCell builtinCell(T v)
{
    ValueCell cell;
    // Index and Id values arrive here as the plain number from getValue(), so the cast brings v to
    // the form the type stores.
    TypeClass::set(cell, static_cast<typename TypeClass::Element>(v));
    return cell;
}
} // namespace

// An empty value has a real type object instead of a null pointer, since the other methods and the
// destructor call through type without a check.
Value::Value() : type(&UndefinedType::getInstance()) {}

// The notifier is not copied: listeners belong to one value, and a copy starts without them.
Value::Value(const Value& other) : core::RefCounted(other), ObjectListener(other), type(other.type)
{
    type->copyData(other.data, data);
}

// Many things, pointers among them, convert implicitly to bool. The marker keeps such arguments
// from ending up here by accident.
Value::Value(BoolMarker, bool b) : type(&BoolType::getInstance()), data(b) {}
// The static type of the argument picks the value's type: where int has 32 bits, Value(5) is an
// int32 and Value(5.0) a double.
Value::Value(uint8_t v) : type(&Uint8Type::getInstance()), data(v) {}
Value::Value(uint16_t v) : type(&Uint16Type::getInstance()), data(v) {}
Value::Value(uint32_t v) : type(&Uint32Type::getInstance()), data(v) {}
Value::Value(uint64_t v) : type(&Uint64Type::getInstance()), data(v) {}
Value::Value(int8_t v) : type(&Int8Type::getInstance()), data(v) {}
Value::Value(int16_t v) : type(&Int16Type::getInstance()), data(v) {}
Value::Value(int32_t v) : type(&Int32Type::getInstance()), data(v) {}
Value::Value(int64_t v) : type(&Int64Type::getInstance()), data(v) {}
Value::Value(float v) : type(&FloatType::getInstance()), data(v) {}
Value::Value(double v) : type(&DoubleType::getInstance()), data(v) {}

Value::Value(const juce::String& text) : Value(text, StringType::getInstance()) {}

// The bytes are read as UTF-8. juce::String's own constructor from const char* expects plain
// ASCII, so other characters need this conversion.
Value::Value(const char* text) : Value(juce::String::fromUTF8(text), StringType::getInstance()) {}

Value::Value(const juce::String& text, const StringType& stringType) : type(&stringType)
{
    // TypeChange::yes goes with a cell that holds no string yet; setString passes no when it
    // overwrites a string of the same type.
    stringType.store(data, text, TypeChange::yes);
}

Value::Value(Index v) : type(&IndexType::getInstance()) { IndexType::setValue(data, v); }

Value::Value(Id v) : type(&IdType::getInstance()) { IdType::setValue(data, v); }

Value::Value(const juce::File& file) : type(&FileType::getInstance()) { FileType::create(data, file); }

// The cell is copied, so the caller keeps its own and remains responsible for it.
Value::Value(const Type& newType, const ValueCell& cell) : type(&newType) { type->copyData(cell, data); }

Value::~Value()
{
    // Detaching comes first, while the cell still leads to the object. Otherwise the object could
    // go on notifying a value that no longer exists.
    detachFromData();
    type->destroyData(data);
}

// The copy is complete before this value changes, so a copy that throws leaves it as it was, and
// assigning a value to itself works. The old data moves into the copy and is destroyed with it.
// This value keeps its own listeners, which are told by swap.
Value& Value::operator=(const Value& other)
{
    Value copy(other);
    swap(copy);
    return *this;
}

void Value::swap(Value& other)
{
    // Swapping a value with itself would attach it twice to the same object and announce a change
    // that did not happen.
    if (&other == this)
        return;

    // Each value listens to the object it holds: a same-type swap moves the listeners along too,
    // or each would keep listening to the object the other one now holds.
    const bool typesDiffer = type != other.type;
    // Detaching needs the old type and the old cell together, so both values detach before either
    // member moves, and attach only after both have moved.
    detachFromData();
    other.detachFromData();
    std::swap(type, other.type);
    data.swap(other.data);
    attachToData();
    other.attachToData();

    // Both values are complete by now, so a listener may read either of them. The notifiers were
    // not swapped: each value's listeners stay with it and hear about its new content.
    if (typesDiffer)
    {
        sendTypeChanged();
        other.sendTypeChanged();
    }
    sendDataChanged();
    other.sendDataChanged();
}

//==============================================================================
void Value::attachToData()
{
    if (type->holdsObject())
        type->attachListener(data, this);
}

void Value::detachFromData()
{
    if (type->holdsObject())
        type->detachListener(data, this);
}

void Value::sendTypeChanged()
{
    // The notifier exists only after the first addListener, so a value without listeners has
    // nobody to tell.
    if (notifier != nullptr)
        notifier->notify(this, TypeChangedNotification());
}

void Value::sendDataChanged()
{
    if (notifier != nullptr)
        notifier->notify(this, DataChangedNotification());
}

// Stores newCell as it is, without copyData: callers build the cell for this call and do not
// destroy it themselves. The old data is destroyed before newCell is stored, so newCell must not
// share anything with it.
void Value::replaceData(const Type& newType, const ValueCell& newCell)
{
    const bool typeDiffers = type != &newType;
    detachFromData();
    type->destroyData(data);
    type = &newType;
    data = newCell;
    attachToData();
    // Only the type change is sent here. The caller sends the data change afterwards, which gives
    // listeners a fixed order and one data notification for each set.
    if (typeDiffers)
        sendTypeChanged();
}

template <typename TypeClass, typename T>
void Value::setBuiltin(const TypeClass& builtinType, T v)
{
    // On an int32 value, setInt32(7) overwrites the cell and sends just the data change.
    // setDouble(1.5) on the same value builds a double cell, replaces the old one and sends the
    // type change, then the data change. The data change goes out even when the number is the same
    // as before.
    if (type == &builtinType)
        TypeClass::set(data, static_cast<typename TypeClass::Element>(v));
    else
        replaceData(builtinType, builtinCell<TypeClass>(v));
    sendDataChanged();
}

//==============================================================================
bool Value::isBool() const noexcept { return type == &BoolType::getInstance(); }
void Value::setBool(bool b) { setBuiltin(BoolType::getInstance(), b); }

// These tests compare type objects and not ranges: a uint16 value holding 5 is not a uint8,
// although the number would fit.
bool Value::isUint8() const noexcept { return type == &Uint8Type::getInstance(); }
void Value::setUint8(uint8_t v) { setBuiltin(Uint8Type::getInstance(), v); }
bool Value::isUint16() const noexcept { return type == &Uint16Type::getInstance(); }
void Value::setUint16(uint16_t v) { setBuiltin(Uint16Type::getInstance(), v); }
bool Value::isUint32() const noexcept { return type == &Uint32Type::getInstance(); }
void Value::setUint32(uint32_t v) { setBuiltin(Uint32Type::getInstance(), v); }
bool Value::isUint64() const noexcept { return type == &Uint64Type::getInstance(); }
void Value::setUint64(uint64_t v) { setBuiltin(Uint64Type::getInstance(), v); }

bool Value::isInt8() const noexcept { return type == &Int8Type::getInstance(); }
void Value::setInt8(int8_t v) { setBuiltin(Int8Type::getInstance(), v); }
bool Value::isInt16() const noexcept { return type == &Int16Type::getInstance(); }
void Value::setInt16(int16_t v) { setBuiltin(Int16Type::getInstance(), v); }
bool Value::isInt32() const noexcept { return type == &Int32Type::getInstance(); }
void Value::setInt32(int32_t v) { setBuiltin(Int32Type::getInstance(), v); }
bool Value::isInt64() const noexcept { return type == &Int64Type::getInstance(); }
void Value::setInt64(int64_t v) { setBuiltin(Int64Type::getInstance(), v); }

bool Value::isFloat() const noexcept { return type == &FloatType::getInstance(); }
void Value::setFloat(float v) { setBuiltin(FloatType::getInstance(), v); }
bool Value::isDouble() const noexcept { return type == &DoubleType::getInstance(); }
void Value::setDouble(double v) { setBuiltin(DoubleType::getInstance(), v); }

bool Value::isString() const noexcept { return type == &StringType::getInstance(); }
// StringType decides which types count here. isString accepts the plain StringType instance alone,
// so it is false for a value set with another string type.
bool Value::holdsString() const noexcept { return StringType::isStringType(type); }
// The value's type is not checked here, so ask holdsString first.
const juce::String& Value::getString() const noexcept { return StringType::getString(data); }

void Value::setString(const juce::String& text) { setString(text, StringType::getInstance()); }

void Value::setString(const juce::String& text, const StringType& stringType)
{
    if (type == &stringType)
    {
        stringType.store(data, text, TypeChange::no);
    }
    else
    {
        // The new cell is made before the old data goes: text may be the string this value holds.
        ValueCell cell;
        stringType.store(cell, text, TypeChange::yes);
        replaceData(stringType, cell);
    }
    sendDataChanged();
}

bool Value::isIndex() const noexcept { return type == &IndexType::getInstance(); }
void Value::setIndex(Index v) { setBuiltin(IndexType::getInstance(), v.getValue()); }
bool Value::isId() const noexcept { return type == &IdType::getInstance(); }
void Value::setId(Id v) { setBuiltin(IdType::getInstance(), v.getValue()); }

bool Value::isFile() const noexcept { return type == &FileType::getInstance(); }
const juce::File& Value::getFile() const noexcept { return FileType::getFile(data); }

void Value::setFile(const juce::File& file)
{
    if (type == &FileType::getInstance())
    {
        // The file may be the very one this value holds; it is then assigned to itself, and
        // nothing is destroyed before it is read.
        FileType::getOrCreate(data) = file;
    }
    else
    {
        ValueCell cell;
        FileType::create(cell, file);
        replaceData(FileType::getInstance(), cell);
    }
    sendDataChanged();
}

bool Value::isInputStream() const noexcept { return type == &InputStreamType::getInstance(); }
juce::InputStream* Value::getInputStream() const noexcept { return InputStreamType::get(data); }

void Value::setInputStream(core::OwnedPtr<juce::InputStream>& stream)
{
    // There is no in-place branch: a value that already holds a stream also gets a new cell, and
    // replaceData destroys the old one.
    ValueCell cell;
    InputStreamType::create(cell, stream);
    replaceData(InputStreamType::getInstance(), cell);
    sendDataChanged();
}

void Value::setData(const Type& newType, const ValueCell& cell)
{
    // The copy is made first because cell may be this value's own cell, which replaceData destroys
    // before it stores the new one.
    ValueCell copy;
    newType.copyData(cell, copy);
    replaceData(newType, copy);
    sendDataChanged();
}

// The assignment operators forward to the setters, so they change the type as well: a value
// holding text that is assigned an int32_t becomes an int32, and its listeners are told.
Value& Value::operator=(uint8_t v)
{
    setUint8(v);
    return *this;
}
Value& Value::operator=(uint16_t v)
{
    setUint16(v);
    return *this;
}
Value& Value::operator=(uint32_t v)
{
    setUint32(v);
    return *this;
}
Value& Value::operator=(uint64_t v)
{
    setUint64(v);
    return *this;
}
Value& Value::operator=(int8_t v)
{
    setInt8(v);
    return *this;
}
Value& Value::operator=(int16_t v)
{
    setInt16(v);
    return *this;
}
Value& Value::operator=(int32_t v)
{
    setInt32(v);
    return *this;
}
Value& Value::operator=(int64_t v)
{
    setInt64(v);
    return *this;
}
Value& Value::operator=(float v)
{
    setFloat(v);
    return *this;
}
Value& Value::operator=(double v)
{
    setDouble(v);
    return *this;
}
Value& Value::operator=(const juce::String& text)
{
    setString(text);
    return *this;
}
Value& Value::operator=(const char* text)
{
    setString(juce::String::fromUTF8(text));
    return *this;
}
Value& Value::operator=(Index v)
{
    setIndex(v);
    return *this;
}
Value& Value::operator=(Id v)
{
    setId(v);
    return *this;
}
Value& Value::operator=(const juce::File& file)
{
    setFile(file);
    return *this;
}

//==============================================================================
bool Value::isDefined() const noexcept { return type != &UndefinedType::getInstance(); }

// A type that was never registered still works in a value, but its name is empty here.
const juce::String& Value::getTypeName() const { return Types::getInstance().getTypeName(type); }

juce::String Value::toString() const { return type->isSerializable(data) ? type->toString(data) : juce::String(); }

bool Value::parse(TokenStream& stream)
{
    // The current type does the reading, so it has to be set beforehand: a default-constructed
    // value refuses all input. A failed parse sends no notification.
    if (!type->parse(data, stream))
        return false;
    sendDataChanged();
    return true;
}

int Value::compare(const Value& other) const
{
    // Values of different types are never equal, not even an int32 5 and an int64 5. Their order
    // follows the addresses of the type objects: it is consistent within one run but may differ in
    // the next, so it must not be stored. std::less is used because the built-in < gives no
    // guaranteed order for unrelated pointers.
    if (type != other.type)
        return std::less<const Type*>()(type, other.type) ? -1 : 1;
    if (type->canCompare(data, other.data))
        return type->compare(data, other.data);
    // Data of the same type that cannot be compared is ordered by address, so the result is 0 only
    // when both values give the same data pointer.
    const void* mine = getData();
    const void* theirs = other.getData();
    if (std::less<const void*>()(mine, theirs))
        return -1;
    return std::less<const void*>()(theirs, mine) ? 1 : 0;
}

//==============================================================================
ValueEditor* Value::createEditor() { return type->createEditor(data); }

bool Value::isOwnEditor(const ValueEditor* editor) const { return type->isOwnEditor(data, editor); }

// The forwarding methods do not test the capability themselves; callers ask the type first, here
// with isEnumerable.
Index Value::getNumItems() const { return type->getNumItems(data); }

Index Value::getItemIndex() const { return type->getItemIndex(data); }

void Value::setItemIndex(Index index)
{
    type->setItemIndex(data, index);
    // The type reports no result, so the notification goes out even if the index stayed the same.
    // setLogic works likewise.
    sendDataChanged();
}

bool Value::getLogic() const { return type->getLogic(data); }

void Value::setLogic(bool logic)
{
    type->setLogic(data, logic);
    sendDataChanged();
}

void Value::getNumericDescription(NumericDescription& out) const { type->getNumericDescription(data, out); }

double Value::getNumber() const { return type->getNumber(data); }

// Unlike setInt32 or setDouble, this keeps the value's type and asks it to take the number. If the
// type refuses, listeners hear nothing.
bool Value::setNumber(double number)
{
    if (!type->setNumber(data, number))
        return false;
    sendDataChanged();
    return true;
}

core::OwnedPtr<NumberFormatter> Value::createNumberFormatter() const { return type->createNumberFormatter(data); }

void Value::changed()
{
    sendTypeChanged();
    sendDataChanged();
}

// Reached through the listener that attachToData registers with the held object. The type change
// is sent although the type pointer is the same, so listeners must not take that notification as
// proof of a different type.
void Value::objectChanged(const Object*)
{
    sendTypeChanged();
    sendDataChanged();
}

void Value::addListener(ValueListener* listener)
{
    if (notifier == nullptr)
        notifier = std::make_unique<ValueNotifier>();
    notifier->addListener(listener);
}

void Value::removeListener(ValueListener* listener)
{
    if (notifier != nullptr)
        notifier->removeListener(listener);
}

int Value::getNumListeners() const noexcept { return notifier != nullptr ? notifier->getNumListeners() : 0; }

std::ostream& operator<<(std::ostream& out, const Value& value)
{
    const Type* type = value.getType();
    if (type->isSerializable(value.getCell()))
        return out << type->toString(value.getCell()).toRawUTF8();
    // A type without a text form prints its registered name and the data address, as in "(Name
    // instance at 0x1f40)". pointer_sized_int is as wide as a pointer, so no part of the address
    // is lost.
    const auto address = reinterpret_cast<juce::pointer_sized_int>(value.getData());
    return out << "(" << value.getTypeName().toRawUTF8() << " instance at 0x"
               << juce::String::toHexString(address).toRawUTF8() << ")";
}
} // namespace slyde
