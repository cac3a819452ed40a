/*
 * Checks how an Object answers, at run time, which interfaces it implements, and how the
 * listeners, child lists and named values built on it behave. One small struct per interface is
 * turned by rowFor into a table row with a factory and a probe; the query tests walk that table,
 * so each interface is also asked of structs that lack it. A probe only gathers its findings in an
 * Answers value, and the tests do the asserting. Later tests drive Composite, Configurable and
 * Properties through small subclasses that refuse input or run full, with ChangeCounter recording
 * notifications.
 */
#include "foundation/slyde/Composite.h"
#include "foundation/slyde/Configurable.h"
#include "foundation/slyde/Interface.h"
#include "foundation/slyde/NumberFormatter.h"
#include "foundation/slyde/Object.h"
#include "foundation/slyde/ObjectInterfaces.h"
#include "foundation/slyde/Properties.h"
#include "foundation/slyde/Value.h"

#include <gtest/gtest.h>

#include <vector>

using namespace slyde;

namespace
{
// One class per capability, each implementing only that one, with the least code that compiles.
struct OnlyClonable : ClonableObject
{
    ClonableObject* clone() const override { return new OnlyClonable(*this); }
};
struct OnlyComparable : Comparable
{
    bool canCompare(const Comparable*) const override { return false; }
    int compare(const Comparable*) const override { return 0; }
};
// Overrides nothing, so the tests that use it see the base class's own behaviour for an object
// without children.
struct OnlyComposite : Composite
{
};
// Also bare on purpose: the snapshot test below reads the base class's handling of names through
// it.
struct OnlyConfigurable : Configurable
{
};
struct OnlyEditable : Editable
{
    ValueEditor* createEditor() override { return nullptr; }
    bool isOwnEditor(const ValueEditor*) const override { return false; }
};
struct OnlyEnumerable : Enumerable
{
    Index getNumItems() const override { return Index(0); }
    Index getItemIndex() const override { return Index(); }
    void setItemIndex(Index) override {}
};
struct OnlyLogic : Logic
{
    // Unlike its neighbours this one keeps real state, which the tests need to tell a shared
    // object from a copied one.
    bool getLogic() const override { return logic; }
    void setLogic(bool l) override { logic = l; }
    bool logic = false;
};
struct OnlyNumeric : Numeric
{
    core::OwnedPtr<NumberFormatter> createNumberFormatter() const override { return {}; }
    void getNumericDescription(NumericDescription&) const override {}
    double getNumber() const override { return 0.0; }
    bool setNumber(double) override { return false; }
};
struct OnlyPresentable : Presentable
{
    void getDrawnSize(DrawnSize&, const Style&) const override {}
    void draw(juce::Graphics&, const juce::Rectangle<int>&, const juce::Rectangle<int>&, const Style&) const override {}
    ValueViewer* createViewer() const override { return nullptr; }
};
struct OnlyPrettyPrintable : PrettyPrintable
{
    juce::String present() const override { return {}; }
};
struct OnlyClassifiable : Classifiable
{
    Classifier* createClassifier() const override { return nullptr; }
};
struct OnlySearchable : Searchable
{
    bool matchesSearch(const TextSearch&) const override { return false; }
};
struct OnlySerializable : Serializable
{
    juce::String toString() const override { return {}; }
    bool parse(TokenStream&) override { return false; }
};
struct OnlyStorable : Storable
{
    bool storeTo(juce::OutputStream&) const override { return false; }
    bool restoreFrom(juce::InputStream&) override { return false; }
};
struct OnlyVariable : Variable
{
    juce::String getVariableName() const override { return {}; }
    bool getVariableValue(Value&) const override { return false; }
    bool setVariableValue(const Value&) override { return false; }
};

// Everything at once: still one Object, one count, one notifier.
struct Everything : OnlyClonable,
                    OnlyComparable,
                    OnlyComposite,
                    OnlyConfigurable,
                    OnlyEditable,
                    OnlyEnumerable,
                    OnlyLogic,
                    OnlyNumeric,
                    OnlyPresentable,
                    OnlyPrettyPrintable,
                    OnlyClassifiable,
                    OnlySearchable,
                    OnlySerializable,
                    OnlyStorable,
                    OnlyVariable
{
    // Without this override the inherited clone would copy just the OnlyClonable part, and the
    // result would have lost the other interfaces.
    ClonableObject* clone() const override { return new Everything(*this); }
};

// What the seven queries of one interface answered for one object.
struct Answers
{
    bool implements = false;
    bool hasView = false;
    bool viewsAgree = false;   // the three as accessors give the same pointer
    bool viewIsObject = false; // and it is the object asked
    // Both this and refsAllNull stay false when only some of the three references are null, so a
    // mixed result fails whichever of the two is expected.
    bool refsAllNonNull = false;
    bool refsAllNull = false;
    // Starts at -1, which neither expected outcome (3 or 0) matches, so a probe that never filled
    // it in cannot pass.
    int refsTakenWhileHeld = -1;
    // Compared after the three references have gone out of scope.
    bool countRestored = false;
};

struct InterfaceRow
{
    // Must equal the name the registry uses for the interface, since tests compare it with
    // getInterfaceNames and with the descriptors.
    const char* name;
    // Returns a new object that nobody holds yet; the caller has to put it into a core::Ref, which
    // then deletes it.
    Object* (*makeOnly)();
    // Leaves the object's reference count as it found it, provided the references behave, so one
    // object can be probed many times in a row.
    Answers (*ask)(Object&);
};

// T is the interface asked about and Only the class that is built. Both are fixed by the template,
// so the lambdas capture nothing and convert to the plain function pointers of InterfaceRow.
template <typename T, typename Only>
InterfaceRow rowFor(const char* name)
{
    return { name, []() -> Object* { return new Only(); },
             [](Object& object) {
                 // The const reference selects the const overloads; the calls on object itself
                 // select the others.
                 const Object& constObject = object;
                 Answers a;
                 a.implements = constObject.implements<T>();
                 const T* readView = constObject.as<T>();
                 // The null pointer carries only a type: it picks the overload that hands out a
                 // modifiable view of a const object.
                 T* viewFromConst = constObject.as(static_cast<T*>(nullptr));
                 T* modifyView = object.as<T>();
                 a.hasView = readView != nullptr;
                 // Three null views agree as well, so this holds for implemented and missing
                 // interfaces alike.
                 a.viewsAgree = readView == viewFromConst && viewFromConst == modifyView;
                 // Converts the view back to its Object before comparing, because the address of
                 // an interface part may differ from that of the whole. A null view counts as
                 // passing, which lets callers assert this without a case split.
                 a.viewIsObject = readView == nullptr || static_cast<const Object*>(readView) == &object;

                 // The probe measures against the current count and does not assume that the
                 // caller holds exactly one reference.
                 const int before = object.getReferenceCount();
                 {
                     // The inner block ends the life of the three references before the count is
                     // read again below.
                     core::Ref<T> first = constObject.asRef(static_cast<const T*>(nullptr));
                     core::Ref<T> second = constObject.asRef(static_cast<T*>(nullptr));
                     core::Ref<T> third = object.asRef<T>();
                     a.refsAllNonNull = first && second && third;
                     a.refsAllNull = !first && !second && !third;
                     // With one holder and an implemented interface the count is 4 here, so 4 - 1
                     // = 3; with a missing interface it stays 1 and gives 0.
                     a.refsTakenWhileHeld = object.getReferenceCount() - before;
                 }
                 a.countRestored = object.getReferenceCount() == before;
                 return a;
             } };
}

// In the order of the query operations.
const std::vector<InterfaceRow>& interfaceRows()
{
    // Built once and kept for the whole run, so a row's address is stable. The first test relies
    // on that when it compares rows by address.
    static const std::vector<InterfaceRow> rows = {
        rowFor<ClonableObject, OnlyClonable>("ClonableObject"),
        rowFor<Comparable, OnlyComparable>("Comparable"),
        rowFor<Composite, OnlyComposite>("Composite"),
        rowFor<Configurable, OnlyConfigurable>("Configurable"),
        rowFor<Editable, OnlyEditable>("Editable"),
        rowFor<Enumerable, OnlyEnumerable>("Enumerable"),
        rowFor<Logic, OnlyLogic>("Logic"),
        rowFor<Numeric, OnlyNumeric>("Numeric"),
        rowFor<Presentable, OnlyPresentable>("Presentable"),
        rowFor<PrettyPrintable, OnlyPrettyPrintable>("PrettyPrintable"),
        rowFor<Classifiable, OnlyClassifiable>("Classifiable"),
        rowFor<Searchable, OnlySearchable>("Searchable"),
        rowFor<Serializable, OnlySerializable>("Serializable"),
        rowFor<Storable, OnlyStorable>("Storable"),
        rowFor<Variable, OnlyVariable>("Variable"),
    };
    return rows;
}

juce::StringArray namesOf(const Object* object)
{
    // Filled beforehand, so that a call which appended to the list without clearing it would spoil
    // the comparison in the caller.
    juce::StringArray names { "stale" };
    Object::getInterfaceNames(object, names);
    return names;
}

// Records how often it was told and by whom. It takes no reference on the object, so it does not
// disturb the counts under test.
struct ChangeCounter : ObjectListener
{
    void objectChanged(const Object* object) override
    {
        ++calls;
        last = object;
    }
    int calls = 0;
    // Only compared with other pointers, not followed.
    const Object* last = nullptr;
};
} // namespace

TEST(ObjectQueries, EachInterfaceIsAnsweredByTheRunTimeClassAlone)
{
    // Stops at once when the table and the registry differ in size; a new interface needs its own
    // struct and row here.
    ASSERT_EQ(interfaceRows().size(), static_cast<size_t>(numInterfaces));
    // With 15 rows the two loops ask 225 questions, and just the 15 where owner and asked are the
    // same row expect a yes.
    for (const auto& owner : interfaceRows())
    {
        SCOPED_TRACE(owner.name);
        core::Ref<Object> holder(owner.makeOnly()); // the objects's own reference: count 1
        for (const auto& asked : interfaceRows())
        {
            SCOPED_TRACE(testing::Message() << "asked " << asked.name);
            // Compares addresses, not names, which works because both loops run over the same
            // vector.
            const bool expected = &asked == &owner;
            const Answers a = asked.ask(*holder);
            EXPECT_EQ(a.implements, expected);
            EXPECT_EQ(a.hasView, expected);
            EXPECT_TRUE(a.viewsAgree);
            EXPECT_TRUE(a.viewIsObject);
            if (expected)
            {
                EXPECT_TRUE(a.refsAllNonNull);
                EXPECT_EQ(a.refsTakenWhileHeld, 3) << "each asRef takes one reference";
            }
            else
            {
                EXPECT_TRUE(a.refsAllNull);
                EXPECT_EQ(a.refsTakenWhileHeld, 0) << "a null asRef takes nothing";
            }
            EXPECT_TRUE(a.countRestored);
        }
        // One name and no more: neither the stale entry nor a second interface may appear.
        EXPECT_EQ(namesOf(holder.get()), juce::StringArray(owner.name));
        // After all rows have probed the object, the holder's reference is again the only one.
        EXPECT_EQ(holder->getReferenceCount(), 1);
    }
}

TEST(ObjectQueries, RegistryDescriptorsAgreeWithTheQueries)
{
    const auto& list = getInterfaceList();
    // Spelled out by hand to pin the registry order, which is not the order of interfaceRows: here
    // Composite comes first, there ClonableObject does.
    const juce::StringArray order { "Composite",    "ClonableObject", "Configurable", "Comparable",  "Editable",
                                    "Enumerable",   "Logic",          "Numeric",      "Presentable", "PrettyPrintable",
                                    "Classifiable", "Searchable",     "Serializable", "Storable",    "Variable" };
    for (int i = 0; i < numInterfaces; ++i)
    {
        SCOPED_TRACE(order[i]);
        EXPECT_STREQ(list[static_cast<size_t>(i)]->name, order[i].toRawUTF8());
        // A null object is a valid question and implements nothing.
        EXPECT_FALSE(list[static_cast<size_t>(i)]->isImplementedBy(nullptr));
        for (const auto& row : interfaceRows())
        {
            // A fresh object for each pair, deleted by the reference at the end of the pass.
            core::Ref<Object> object(row.makeOnly());
            // Matches by name because the indexes of the two tables do not line up: entry 0 here
            // is Composite, while row 0 makes an OnlyClonable.
            EXPECT_EQ(list[static_cast<size_t>(i)]->isImplementedBy(object.get()), order[i] == row.name) << row.name;
        }
    }
}

TEST(ObjectQueries, AllInterfacesShareOneObjectAndReportInRegistryOrder)
{
    core::Ref<Everything> object(new Everything());
    for (const auto& row : interfaceRows())
    {
        SCOPED_TRACE(row.name);
        // Passing Everything as an Object& compiles only because the many bases share a single
        // Object; with one Object per base the conversion would be ambiguous.
        const Answers a = row.ask(*object);
        EXPECT_TRUE(a.implements);
        EXPECT_TRUE(a.viewIsObject) << "every view leads back to the one Object";
        EXPECT_EQ(a.refsTakenWhileHeld, 3) << "every view counts on the one count";
        EXPECT_TRUE(a.countRestored);
    }
    EXPECT_EQ(namesOf(object.get()),
              juce::StringArray({ "Composite", "ClonableObject", "Configurable", "Comparable", "Editable", "Enumerable",
                                  "Logic", "Numeric", "Presentable", "PrettyPrintable", "Classifiable", "Searchable",
                                  "Serializable", "Storable", "Variable" }));

    // A change through one view is seen through another: it is the same object.
    object->as<Logic>()->setLogic(true);
    // Written through the modifiable view and read through the const one, so both must reach the
    // same logic member.
    EXPECT_TRUE(static_cast<const Object&>(*object).as<Logic>()->getLogic());
}

TEST(ObjectQueries, PlainObjectImplementsNothingAndTheNamesListIsEmptiedFirst)
{
    core::Ref<Object> object(new Object());
    // An empty result also proves that the stale entry from namesOf was removed, for a plain
    // object and for null alike.
    EXPECT_TRUE(namesOf(object.get()).isEmpty());
    EXPECT_TRUE(namesOf(nullptr).isEmpty());
    EXPECT_EQ(object->as<Serializable>(), nullptr);
    EXPECT_FALSE(object->asRef<Comparable>());
    // The failed asRef above must not have left a reference behind.
    EXPECT_EQ(object->getReferenceCount(), 1);
    EXPECT_EQ(object->getClassName(), "Object");
    // OnlyLogic names no class of its own and so reports the name it inherits.
    EXPECT_EQ(OnlyLogic().getClassName(), "Object");
}

TEST(Object, ListenersAreToldAndCopiesStartAfresh)
{
    core::Ref<OnlyLogic> object(new OnlyLogic());
    ChangeCounter first;
    ChangeCounter second;
    object->addObjectListener(&first);
    object->addObjectListener(&second);
    // The second registration is dropped, so the notification below reaches first once, not twice.
    object->addObjectListener(&first); // held once
    object->notifyObjectChanged();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(first.last, object.get());

    object->removeObjectListener(&second);
    object->notifyObjectChanged();
    // The count goes from 1 to 2 for the listener that stayed, while the removed one remains at 1.
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(second.calls, 1);

    object->setLogic(true);
    // Copies an object that has a listener, a reference and logic set to true, so each of the
    // three can be checked in the copy.
    core::Ref<OnlyLogic> copy(new OnlyLogic(*object));
    EXPECT_TRUE(copy->getLogic()) << "the data is copied";
    EXPECT_EQ(copy->getNumObjectListeners(), 0) << "the listeners are not";
    EXPECT_EQ(copy->getReferenceCount(), 1) << "nor the count (only the holder's reference)";
    copy->notifyObjectChanged();
    // Still 2: a change of the copy does not reach the listener of the original.
    EXPECT_EQ(first.calls, 2);

    // Assignment keeps the target's own listeners.
    OnlyLogic target;
    // Gives the target a different listener from the source's, and later exactly one must be left,
    // so the lists are neither merged nor cleared.
    target.addObjectListener(&second);
    target = *object;
    EXPECT_EQ(target.getNumObjectListeners(), 1);
    // The target lives on the stack without a holder. A count of 1 here would mean that the
    // source's count had been assigned along with its data.
    EXPECT_EQ(target.getReferenceCount(), 0);
    target.removeObjectListener(&second);
}

TEST(Composite, ComposeWithoutChildrenAnswersTrue)
{
    OnlyComposite source;
    OnlyComposite target;
    EXPECT_EQ(source.getNumChildren(), 0);
    // Without children there is nothing the target could refuse, and that counts as success.
    EXPECT_TRUE(source.compose(target));
    EXPECT_EQ(target.getNumChildren(), 0);
}

namespace
{
// Names come from a list the test changes; values are not needed to exercise the snapshot.
struct NamedConfigurable : Configurable
{
    // Appends and leaves earlier entries of out alone, unlike the base version, which empties the
    // list.
    void getNames(juce::StringArray& out) const override { out.addArray(names); }
    juce::StringArray names;
};
} // namespace

TEST(Configurable, NameSnapshotIsTakenOnFirstIndexUseAndBoundsChecked)
{
    NamedConfigurable configurable;
    configurable.names = { "b", "a" };

    juce::String out = "unchanged";
    // Two names make 0 and 1 the valid indexes; tried are one below, the first one past the end
    // and one far out. A failed call must leave out as it was.
    for (int index : { -1, 2, 100 })
    {
        EXPECT_FALSE(configurable.getName(index, out)) << index;
        EXPECT_EQ(out, "unchanged");
    }
    ASSERT_TRUE(configurable.getName(1, out));
    // Index 1 gives "a", so the names keep the order in which getNames delivered them and are not
    // sorted.
    EXPECT_EQ(out, "a");

    configurable.names.add("c");
    EXPECT_FALSE(configurable.getName(2, out)) << "the snapshot does not see later names";
    // getNames bypasses the snapshot and therefore sees all three names, while index access still
    // knows two.
    juce::StringArray fresh;
    configurable.getNames(fresh);
    EXPECT_EQ(fresh.size(), 3);

    // A copy takes its own snapshot on its own first use.
    NamedConfigurable copy(configurable);
    // The copy received the three names but not the two-name snapshot; had that been copied too,
    // index 2 would fail here as it did above.
    EXPECT_TRUE(copy.getName(2, out));
    EXPECT_EQ(out, "c");

    // The base has no names and empties what it is given.
    OnlyConfigurable empty;
    juce::StringArray list { "x" };
    empty.getNames(list);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(empty.getName(0, out));
}

namespace
{
// A bag that refuses one name, counting the changes it is told about.
struct RefusingProperties : Properties
{
    explicit RefusingProperties(const char* refusedName) : refused(refusedName) {}
    // A refused name is turned away before the base class is reached, so nothing is stored for it.
    // The comparison is by text, as refused is a juce::String.
    bool setValue(const char* name, const Value& value) override
    {
        return refused != name && Properties::setValue(name, value);
    }
    juce::String refused;
};

struct ListComposite : Composite
{
    int getNumChildren() const override { return static_cast<int>(children.size()); }
    bool getChild(int index, Value& out) const override
    {
        // Checks both ends before indexing the vector, and leaves out untouched when it answers
        // false.
        if (index < 0 || index >= getNumChildren())
            return false;
        out = children[static_cast<size_t>(index)];
        return true;
    }
    bool addChild(const Value& child) override
    {
        // Tested before adding, so a limit of 2 accepts two children and refuses the third.
        if (children.size() >= limit)
            return false;
        children.push_back(child);
        return true;
    }
    std::vector<Value> children;
    size_t limit = 100;
};
} // namespace

TEST(Composite, ComposeCopiesChildrenInOrderAndStopsAtTheFirstRefusal)
{
    ListComposite source;
    source.children = { Value(int32_t { 1 }), Value(int32_t { 2 }), Value(int32_t { 3 }) };
    ListComposite target;
    EXPECT_TRUE(source.compose(target));
    ASSERT_EQ(target.children.size(), 3u);
    // The last child sits at the last place, which shows that the order was kept.
    EXPECT_EQ(target.children[2].getInt32(), 3);

    ListComposite limited;
    // Room for two of the three children: 1 and 2 go in, 3 is refused, and compose then answers
    // false.
    limited.limit = 2;
    EXPECT_FALSE(source.compose(limited));
    EXPECT_EQ(limited.children.size(), 2u) << "children added before the refusal stay";
}

TEST(Properties, SetGetAndNameOrder)
{
    Properties bag;
    EXPECT_TRUE(bag.setValue("a", Value(int32_t { 1 })));
    EXPECT_TRUE(bag.setValue("B", Value(int32_t { 2 })));
    // Same name as the first call: the value 1 is replaced by 3 and no third entry appears.
    EXPECT_TRUE(bag.setValue("a", Value(int32_t { 3 })));
    EXPECT_EQ(bag.size(), 2) << "a name occurs once";

    juce::StringArray names { "kept" };
    bag.getNames(names);
    // An upper-case "B" sorts before a lower-case "a" by character code, although "a" was stored
    // first.
    EXPECT_EQ(names, juce::StringArray({ "kept", "B", "a" })) << "appended, case-sensitive order";

    // Starts with a value that is not in the bag, so the 3 read below can only come from getValue.
    Value out(int32_t { 99 });
    ASSERT_TRUE(bag.getValue("a", out));
    EXPECT_EQ(out.getInt32(), 3);
    EXPECT_FALSE(bag.getValue("A", out));
    EXPECT_EQ(out.getInt32(), 3) << "out unchanged for a missing name";
    // The integer overload goes through the sorted names, where index 0 is "B" with the value 2.
    ASSERT_TRUE(bag.getValue(0, out)); // index view: B
    EXPECT_EQ(out.getInt32(), 2);

    bag.clear();
    EXPECT_EQ(bag.size(), 0);
    EXPECT_FALSE(bag.getValue("a", out));
}

TEST(Properties, SnapshotIgnoresLaterNamesButNameAccessSeesThem)
{
    Properties bag;
    bag.setValue("a", Value(int32_t { 1 }));
    juce::String name;
    // This first use of an index fixes the snapshot at the single name "a".
    ASSERT_TRUE(bag.getName(0, name));
    bag.setValue("b", Value(int32_t { 2 }));
    EXPECT_FALSE(bag.getName(1, name));
    Value out;
    // Values asked by index use the same snapshot as names, so "b" is out of range here although
    // the next line finds it by name.
    EXPECT_FALSE(bag.getValue(1, out));
    EXPECT_TRUE(bag.getValue("b", out));
    juce::StringArray names;
    bag.getNames(names);
    EXPECT_EQ(names.size(), 2);
}

TEST(Properties, CloneIsIndependentAndStartsAfresh)
{
    core::Ref<Properties> bag(new Properties());
    ChangeCounter listener;
    bag->addObjectListener(&listener);
    bag->setValue("x", Value(int32_t { 1 }));

    // clone returns a bare pointer that nobody holds yet; the reference takes it over and deletes
    // the clone at the end.
    core::Ref<ClonableObject> clone(bag->clone());
    // A plain pointer into the held clone. It takes no reference, which is why the count below is
    // 1.
    auto* copy = dynamic_cast<Properties*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getNumObjectListeners(), 0);
    EXPECT_EQ(copy->getReferenceCount(), 1);

    Value out;
    ASSERT_TRUE(copy->getValue("x", out));
    EXPECT_EQ(out.getInt32(), 1);
    // Changes one shared name and adds a new one; the original must still show the value 1 and the
    // size 1.
    copy->setValue("x", Value(int32_t { 2 }));
    copy->setValue("y", Value(int32_t { 3 }));
    ASSERT_TRUE(bag->getValue("x", out));
    EXPECT_EQ(out.getInt32(), 1);
    EXPECT_EQ(bag->size(), 1);

    // Properties reports just these two interfaces, in registry order.
    EXPECT_EQ(namesOf(bag.get()), juce::StringArray({ "ClonableObject", "Configurable" }));
    bag->removeObjectListener(&listener);
}

TEST(Configurable, ConfigureCopiesValuesAndNotifiesOncePerValueUntilARefusal)
{
    Properties source;
    source.setValue("a", Value(int32_t { 1 }));
    source.setValue("b", Value(int32_t { 2 }));

    // Refuses the second of the two names, so that one value has already been accepted when
    // configure stops.
    RefusingProperties target("b");
    ChangeCounter listener;
    target.addObjectListener(&listener);
    // Taken in name order, "a" is stored and notified, then "b" is refused: the answer is false
    // after one notification.
    EXPECT_FALSE(source.configure(target));
    EXPECT_EQ(listener.calls, 1);
    Value out;
    // What was accepted before the refusal stays in the target; nothing is rolled back.
    EXPECT_TRUE(target.getValue("a", out));
    EXPECT_FALSE(target.getValue("b", out));
    target.removeObjectListener(&listener);

    Properties all;
    EXPECT_TRUE(source.configure(all));
    EXPECT_EQ(all.size(), 2);
    EXPECT_TRUE(Properties().configure(all)) << "nothing to copy is a success";
}

TEST(Configurable, SetValueAndNotifyTellsOnlyWhenAccepted)
{
    RefusingProperties bag("no");
    ChangeCounter listener;
    bag.addObjectListener(&listener);
    // The refusal must reach the caller as false and must not be announced to listeners.
    EXPECT_FALSE(bag.setValueAndNotify("no", Value(true)));
    EXPECT_EQ(listener.calls, 0);
    EXPECT_TRUE(bag.setValueAndNotify("yes", Value(true)));
    EXPECT_EQ(listener.calls, 1);
    // The listener is handed the bag itself as the changed object.
    EXPECT_EQ(listener.last, &bag);
    bag.removeObjectListener(&listener);
}
