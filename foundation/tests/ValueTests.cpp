/*
 * Pins down how Value stores, prints, compares and announces what it holds. Most tests attach
 * ValueRecorders, change a value and compare the shared log with an exact string, which shows who
 * was told what and in which order. The log only grows, so the steps clear it between
 * expectations. The object tests store counted objects through CountedObjectType, whose copyData
 * and destroyData keep the reference counts, and then read counts and listener numbers back from
 * the objects.
 */
#include "foundation/slyde/ObjectInterfaces.h"
#include "foundation/slyde/ObjectType.h"
#include "foundation/slyde/StringType.h"
#include "foundation/slyde/Value.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace slyde;

namespace
{
// Appends "<T or D><label> " for every notification, into a log shared between recorders.
struct ValueRecorder : ValueListener
{
    // The log is kept by reference and must outlive the recorder. Two recorders on one log show
    // the order of notifications across values.
    ValueRecorder(std::string& sharedLog, char name) : log(sharedLog), label(name) {}
    void valueTypeChanged(const Value*) override { log += std::string("T") + label + " "; }
    void valueDataChanged(const Value*) override { log += std::string("D") + label + " "; }
    std::string& log;
    char label;
};

std::string printed(const Value& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}
} // namespace

TEST(Value, UndefinedValuesPrintAsQuestionMarkAndAreEqual)
{
    const Value a;
    const Value b;
    EXPECT_TRUE(a.isUndefined());
    EXPECT_EQ(a.getData(), nullptr);
    EXPECT_EQ(a.toString(), "?");
    EXPECT_EQ(printed(a), "?");
    EXPECT_TRUE(a == b);
    // Even an undefined value has a type to ask, so the name is "void" and not empty.
    EXPECT_EQ(a.getTypeName(), "void");

    // A type without a text form prints its name and the data's address.
    core::OwnedPtr<juce::InputStream> stream(new juce::MemoryInputStream("x", 1, true));
    Value shared;
    shared.setInputStream(stream);
    // The address differs from run to run, so the expected text is built from the pointer the
    // value itself returns.
    const juce::String hex = juce::String::toHexString(reinterpret_cast<juce::pointer_sized_int>(shared.getData()));
    EXPECT_EQ(printed(shared), "(InputStream instance at 0x" + hex.toStdString() + ")");
}

TEST(Value, SettersSendTypeChangesOnlyOnChangeAndDataChangesEveryTime)
{
    std::string log;
    ValueRecorder recorder(log, 'v');
    Value value(int32_t { 1 });
    value.removeListener(&recorder); // never added: nothing happens
    value.addListener(&recorder);
    // The second add of the same listener must not count, or each entry below would appear twice.
    value.addListener(&recorder);
    EXPECT_EQ(value.getNumListeners(), 1);

    value.setBool(true);
    // Going from int32 to bool changes both, and the listener hears of the type before the data.
    EXPECT_EQ(log, "Tv Dv ");
    log.clear();
    value.setBool(true);
    EXPECT_EQ(log, "Dv ") << "the same type: only the data, even when it did not change";
    log.clear();

    value = "text";
    EXPECT_TRUE(value.isString());
    EXPECT_EQ(log, "Tv Dv ");
    log.clear();

    EXPECT_FALSE(value.setNumber(2.0)) << "a string takes no number";
    EXPECT_EQ(log, "") << "a refused change tells nobody";
    // The refused value is still "text". Reading it as a number or a logic value gives 0.0 and
    // false instead of failing.
    EXPECT_EQ(value.getNumber(), 0.0);
    EXPECT_FALSE(value.getLogic());

    // Leaves the string type, which logs both entries. They are dropped so that the next check
    // sees setNumber alone.
    value.setInt32(5);
    log.clear();
    // An int32 accepts 7.0 and stays an int32: getInt32 reads 7 and no type change is logged.
    EXPECT_TRUE(value.setNumber(7.0));
    EXPECT_EQ(value.getInt32(), 7);
    EXPECT_EQ(log, "Dv ");
    log.clear();

    // Announces type and data although neither changed.
    value.changed();
    EXPECT_EQ(log, "Tv Dv ");
    value.removeListener(&recorder);
    log.clear();
    value.setBool(false);
    EXPECT_EQ(log, "");
}

TEST(Value, AssignmentCopiesAndSwapsAndListenersStayPut)
{
    std::string log;
    ValueRecorder targetRecorder(log, 't');
    ValueRecorder sourceRecorder(log, 's');
    Value target(int32_t { 1 });
    Value source("text");
    target.addListener(&targetRecorder);
    source.addListener(&sourceRecorder);

    target = source;
    EXPECT_EQ(log, "Tt Dt ") << "only the target's listeners hear of it";
    EXPECT_EQ(target.getString(), "text");
    // Listeners belong to the Value and not to its content, so assignment neither moves nor copies
    // them.
    EXPECT_EQ(target.getNumListeners(), 1);
    EXPECT_EQ(source.getNumListeners(), 1);
    log.clear();

    source.setString("other");
    EXPECT_EQ(target.getString(), "text") << "the copy owns its own string";
    log.clear();

    target = source;
    EXPECT_EQ(log, "Dt ") << "same type: no type change";
    log.clear();

    // Assigns the value to itself through a reference. If the old data were destroyed before the
    // copy was made, "other" would be lost.
    const auto& self = target;
    target = self;
    EXPECT_EQ(target.getString(), "other");

    const Value copy(target);
    EXPECT_EQ(copy.getNumListeners(), 0) << "a copy starts without listeners";
    EXPECT_EQ(copy, target);
    target.removeListener(&targetRecorder);
    source.removeListener(&sourceRecorder);
}

TEST(Value, SwapSendsBothTypeChangesBeforeBothDataChanges)
{
    std::string log;
    ValueRecorder aRecorder(log, 'a');
    ValueRecorder bRecorder(log, 'b');
    Value a(int32_t { 1 });
    Value b("s");
    a.addListener(&aRecorder);
    b.addListener(&bRecorder);

    // Both values have their new content and both type changes are out before either data change,
    // so no listener hears of new data while the other value's type change is still untold.
    a.swap(b);
    EXPECT_EQ(log, "Ta Tb Da Db ");
    EXPECT_TRUE(a.isString());
    EXPECT_EQ(b.getInt32(), 1);
    log.clear();

    b.setInt32(2);
    log.clear();
    Value c(int32_t { 3 });
    // The value without listeners starts the swap, which shows that the argument's listeners are
    // told as well.
    c.swap(b);
    EXPECT_EQ(log, "Db ") << "same type: data changes only";
    EXPECT_EQ(b.getInt32(), 3);
    a.removeListener(&aRecorder);
    b.removeListener(&bRecorder);
}

TEST(Value, StringsAreNormalisedByTheTypeTheyAreStoredAs)
{
    // Starts as an int32 so that the first setString has to change the type. The second call finds
    // a string already there and takes the trimming path.
    Value value(int32_t { 0 });
    value.setString(" padded ");
    EXPECT_EQ(value.getString(), " padded ") << "taking the type: no trim";
    value.setString(" padded ");
    EXPECT_EQ(value.getString(), "padded") << "already a string: trimmed";

    // The text may be the value's own string while the type changes.
    value.setString(value.getString(), TextType::getInstance());
    // Would fail if the old string were destroyed before the argument, which refers to it, had
    // been copied.
    EXPECT_EQ(value.getString(), "padded");
    // isString accepts only the plain string type, while holdsString accepts TextType too.
    EXPECT_FALSE(value.isString());
    EXPECT_TRUE(value.holdsString());
}

namespace
{
// An object type holding its object by counted reference.
class CountedObjectType : public ObjectType
{
public:
    static const CountedObjectType& getInstance() { return typeInstance<CountedObjectType>(); }

    // The caller keeps its own reference. The value's share is counted separately and given back
    // when the value is destroyed.
    static Value holding(Object* object)
    {
        Value value;
        value.setData(getInstance(), ValueCell(static_cast<void*>(object)));
        return value;
    }

    // Shares the object instead of cloning it: both cells end up with the same pointer and the
    // count rises by one. The source must hold an object, and the target must be empty, because
    // whatever it held is overwritten without being released.
    void copyData(const ValueCell& source, ValueCell& target) const override
    {
        getObject(source)->incReferenceCount();
        target = source;
    }
    void destroyData(ValueCell& cell) const override
    {
        Object* object = getObject(cell);
        // True when the last reference has gone, and only then is the object deleted. The cell is
        // cleared in either case so that it keeps no pointer it has no share in.
        if (object->decReferenceCount())
            delete object;
        cell.clear();
    }
};

// Orders by n and counts how often it is asked whether it can compare, so a test can see which
// object was consulted.
struct Number : Comparable, PrettyPrintable
{
    explicit Number(int v) : n(v) {}
    bool canCompare(const Comparable* other) const override
    {
        ++questions;
        return dynamic_cast<const Number*>(other) != nullptr;
    }
    // The cast is unchecked, so canCompare must have answered true for the same object first. For
    // 1 against 2 the result is -1, which puts 1 in front.
    int compare(const Comparable* other) const override { return n - static_cast<const Number*>(other)->n; }
    juce::String present() const override { return juce::String(n); }
    int n;
    // Mutable because canCompare is const.
    mutable int questions = 0;
};
} // namespace

TEST(Value, ObjectTypeForwardsToTheObjectsInterfaces)
{
    core::Ref<Number> one(new Number(1));
    core::Ref<Number> two(new Number(2));
    core::Ref<Object> plain(new Object());
    const Value a = CountedObjectType::holding(one.get());
    const Value b = CountedObjectType::holding(two.get());
    const Value c = CountedObjectType::holding(plain.get());
    const ObjectType& type = CountedObjectType::getInstance();

    EXPECT_TRUE(type.isComparable(a.getCell()));
    EXPECT_FALSE(type.isComparable(c.getCell()));
    EXPECT_FALSE(type.canCompare(a.getCell(), c.getCell()));
    EXPECT_EQ(one->questions, 0) << "the first object is not asked when the second is not comparable";
    // Neither object is compared by address here: canCompare agrees, then compare gives 1 - 2 =
    // -1.
    EXPECT_TRUE(a < b);
    EXPECT_GT(one->questions, 0);
    EXPECT_EQ(type.present(b.getCell()), "2");
    // Number implements only comparing and printing, so questions about other interfaces are
    // answered with false.
    EXPECT_FALSE(type.isSerializable(a.getCell()));
    EXPECT_FALSE(type.isLogic(a.getCell()));
    // An object that is not comparable orders by address, consistently.
    const Value c2(c);
    // The copy holds the same object, so the addresses match even though a plain Object cannot be
    // compared.
    EXPECT_TRUE(c == c2);
}

TEST(Value, ValuesFollowTheObjectTheyHoldAcrossSwaps)
{
    // These references outlive the inner scope, so the objects can still be examined after the
    // values are gone.
    core::Ref<Number> one(new Number(1));
    core::Ref<Number> two(new Number(2));
    std::string log;
    ValueRecorder aRecorder(log, 'a');
    ValueRecorder bRecorder(log, 'b');
    {
        Value a = CountedObjectType::holding(one.get());
        Value b = CountedObjectType::holding(two.get());
        a.addListener(&aRecorder);
        b.addListener(&bRecorder);

        // A change in the object reaches the value's listeners as a type change and a data change,
        // the same pair that changed() sends.
        one->notifyObjectChanged();
        EXPECT_EQ(log, "Ta Da ");
        log.clear();

        a.swap(b); // same type
        log.clear();
        one->notifyObjectChanged();
        EXPECT_EQ(log, "Tb Db ") << "the value now holding the object is told, and only it";
        // The swap must move the registration along with the object. One left behind by a would
        // make this 2.
        EXPECT_EQ(one->getNumObjectListeners(), 1);
        a.removeListener(&aRecorder);
        b.removeListener(&bRecorder);
    }
    EXPECT_EQ(one->getNumObjectListeners(), 0) << "a destroyed value stops listening";
    EXPECT_EQ(two->getNumObjectListeners(), 0);
    // Only the local Ref is left, so each copy made by a value has been released.
    EXPECT_EQ(one->getReferenceCount(), 1);
}
