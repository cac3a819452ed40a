/*
 * Keeps the table that ties value types to names and numeric ids, and answers lookups in both
 * directions. The constructor fills it through registerType, which writes one list and four maps
 * together; the lookups only read them. A lookup from name to id, or from id to name, goes by way
 * of the type pointer, so an unknown key becomes a null type and ends in the default answer of the
 * type-based lookup.
 */
#include "foundation/slyde/Types.h"

#include "foundation/slyde/BoolType.h"
#include "foundation/slyde/BytesType.h"
#include "foundation/slyde/DateType.h"
#include "foundation/slyde/FileType.h"
#include "foundation/slyde/IdType.h"
#include "foundation/slyde/IndexType.h"
#include "foundation/slyde/InputStreamType.h"
#include "foundation/slyde/NumericType.h"
#include "foundation/slyde/RelativeTimeType.h"
#include "foundation/slyde/SampleRateType.h"
#include "foundation/slyde/StringType.h"
#include "foundation/slyde/TimeType.h"
#include "foundation/slyde/UndefinedType.h"

#include <map>
#include <vector>

namespace slyde
{
// The list keeps the order of registration for access by position, and the maps serve the keyed
// lookups. Types are keyed by address, which identifies a type because each has just one instance.
struct Types::Record
{
    std::vector<const Type*> types;
    std::map<const Type*, juce::String> names;
    std::map<juce::String, const Type*> byName;
    std::map<const Type*, Id> ids;
    // Keyed by the raw number, so writers and readers of this map both unwrap the id with
    // getValue().
    std::map<uint64_t, const Type*> byId;
};

namespace
{
// getTypeName returns a reference, so the text for a miss must outlive the call; a temporary would
// leave the caller with a dangling reference.
const juce::String& noName()
{
    static const juce::String none;
    return none;
}
} // namespace

// Position and id agree for these entries: Index(10) and Id(10) both lead to FloatType. A new type
// goes at the end, where the next free id is 31.
Types::Types() : record(std::make_unique<Record>())
{
    // Each id is the type's position in this list and is part of every stored value: never reorder.
    registerType(&UndefinedType::getInstance(), "void", Id(0));
    registerType(&BoolType::getInstance(), "bool", Id(1));
    registerType(&Uint8Type::getInstance(), "uint8", Id(2));
    registerType(&Uint16Type::getInstance(), "uint16", Id(3));
    registerType(&Uint32Type::getInstance(), "uint32", Id(4));
    registerType(&Uint64Type::getInstance(), "uint64", Id(5));
    registerType(&Int8Type::getInstance(), "int8", Id(6));
    registerType(&Int16Type::getInstance(), "int16", Id(7));
    registerType(&Int32Type::getInstance(), "int32", Id(8));
    registerType(&Int64Type::getInstance(), "int64", Id(9));
    registerType(&FloatType::getInstance(), "float", Id(10));
    registerType(&DoubleType::getInstance(), "double", Id(11));
    registerType(&IndexType::getInstance(), "Index", Id(12));
    registerType(&IdType::getInstance(), "Id", Id(13));
    registerType(&StringType::getInstance(), "String", Id(14));
    registerType(&FileType::getInstance(), "File", Id(15));
    registerType(&InputStreamType::getInstance(), "InputStream", Id(16));
    registerType(&RelativeTimeType::getInstance(), "RelativeTime", Id(17));
    registerType(&RelativeTimeMsecType::getInstance(), "RelativeTimeMsec", Id(18));
    registerType(&DateType::getInstance(), "Date", Id(19));
    registerType(&TimeType::getInstance(), "Time", Id(20));
    registerType(&TimeSecsType::getInstance(), "TimeSecs", Id(21));
    registerType(&SampleRateType::getInstance(), "SampleRate", Id(22));
    registerType(&BytesType::getInstance(), "Bytes", Id(23));
    registerType(&PrettyBoolType::getInstance(), "PrettyBool", Id(24));
    registerType(&CaseInsensitiveStringType::getInstance(), "CaseInsensitiveString", Id(25));
    registerType(&LimitedInsensitiveStringType::getInstance(), "LimitedInsensitiveString", Id(26));
    // The name has a capital S in "WhiteSpace", unlike the class name. findType matches case
    // exactly, so text that uses this name depends on the spelling.
    registerType(&WhitespaceInsensitiveStringType::getInstance(), "WhiteSpaceInsensitiveString", Id(27));
    registerType(&AtomicStringType::getInstance(), "AtomicString", Id(28));
    registerType(&TextType::getInstance(), "Text", Id(29));
    registerType(&LimitedTextType::getInstance(), "LimitedText", Id(30));
}

Types::~Types() = default;

// The instance is const, so registerType cannot be called through it, and the lookups need no
// lock.
const Types& Types::getInstance()
{
    static const Types instance;
    return instance;
}

// Nothing here locks, so a registry that is still being filled must not be read from another
// thread.
void Types::registerType(const Type* type, const juce::String& name, Id id)
{
    record->types.push_back(type);
    record->names[type] = name;
    record->byName[name] = type;
    record->ids[type] = id;
    record->byId[id.getValue()] = type;
}

Index Types::getNumTypes() const { return Index(static_cast<int64_t>(record->types.size())); }

const Type* Types::getType(Index i) const
{
    const int64_t position = i.getValue();
    // The test runs on the signed number, before the cast: -1 cast to size_t would become a huge
    // position. With the built-in types, 0 to 30 pass, while -1 and 31 give null.
    if (position < 0 || position >= static_cast<int64_t>(record->types.size()))
        return nullptr;
    return record->types[static_cast<size_t>(position)];
}

const Type* Types::findType(const juce::String& name) const
{
    const auto found = record->byName.find(name);
    return found != record->byName.end() ? found->second : nullptr;
}

const Type* Types::getType(Id id) const
{
    const auto found = record->byId.find(id.getValue());
    return found != record->byId.end() ? found->second : nullptr;
}

Id Types::getTypeId(const Type* type) const
{
    const auto found = record->ids.find(type);
    return found != record->ids.end() ? found->second : Id();
}

Id Types::getTypeId(const juce::String& name) const { return getTypeId(findType(name)); }

const juce::String& Types::getTypeName(const Type* type) const
{
    const auto found = record->names.find(type);
    return found != record->names.end() ? found->second : noName();
}

// With the built-in types, Id(14) goes through StringType to "String", while Id(31) finds no type
// and ends in the empty text.
const juce::String& Types::getTypeName(Id id) const { return getTypeName(getType(id)); }
} // namespace slyde
