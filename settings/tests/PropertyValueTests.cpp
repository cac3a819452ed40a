/*
 * Pins down how PropertyValue holds, compares, parses, stores and announces its content, which is
 * nothing, a bool, an int, a double, a string or a custom value object. RecordingValueListener
 * notes the text seen by each notification and whether it came on the message thread. The fixture
 * makes the test's own thread the message thread, so changes made there are announced before the
 * assignment returns. Changes made on a worker thread are posted as AsyncPropertyValueMessage
 * objects and arrive when the test pumps the loop. Storage goes through a juce::PropertySet, with
 * a default for missing keys.
 */
#include "settings/AsyncPropertyValueMessage.h"
#include "settings/ColourPropertyValue.h"
#include "settings/ControllerMappingPropertyValue.h"
#include "settings/IntPairPropertyValue.h"
#include "settings/PropertyValue.h"
#include "settings/StringArrayPropertyValue.h"

#include "SettingsTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>

using namespace settings;
using settings::test::pump;
using settings::test::pumpUntil;
using settings::test::RecordingValueListener;

namespace
{
// The initialiser is a member, so JUCE is up before a test body starts and goes down after the
// body's values and listeners are destroyed.
class PropertyValueTest : public testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_F(PropertyValueTest, EveryAssignmentTellsEachListenerOnceEvenWithoutAChange)
{
    PropertyValue value(5);
    // Declared after the value and therefore destroyed before it, so the test unsubscribes both at
    // its end instead of leaving the value with dangling pointers.
    RecordingValueListener first, second;
    value.addListener(&first);
    value.addListener(&second);

    value = 5; // equal: still a notification
    value = 2.5;
    value = juce::String("text");
    value = juce::String("text");
    value = true;
    value = IntPairPropertyValue(1, 2);
    // Assigning a whole PropertyValue replaces the content but not the subscriptions: both
    // listeners hear this change and the clear() after it.
    value = PropertyValue(7);
    value.clear();

    // One entry per statement above. The initial 5 was set before anyone listened, so the first
    // entry comes from assigning the equal 5; true reads as "1" and a cleared value as an empty
    // text.
    const juce::StringArray expected { "5", "2.5", "text", "text", "1", "1,2", "7", "" };
    EXPECT_EQ(first.texts, expected);
    EXPECT_EQ(second.texts, expected);
    // No message loop has run by now, so these calls were made directly from the assignments.
    for (const bool direct : first.onMessageThread)
        EXPECT_TRUE(direct);
    value.removeListener(&first);
    value.removeListener(&second);
}

TEST_F(PropertyValueTest, SwapExchangesContentButNotListenersAndTellsThisValueFirst)
{
    PropertyValue a(1), b(juce::String("b"));
    juce::StringArray order;
    // Both listeners write to one array, which makes the order between the two values visible. The
    // text is read during the call, so it shows what the value holds at that moment.
    struct Named : PropertyValueListener
    {
        Named(juce::StringArray& o, const char* n) : log(o), name(n) {}
        void propertyValueChangedAsync(const PropertyValue* v, int) override { log.add(name + v->toString()); }
        juce::StringArray& log;
        juce::String name;
    } onA(order, "a:"), onB(order, "b:");
    a.addListener(&onA);
    b.addListener(&onB);

    a.swapWith(b);

    EXPECT_TRUE(a.isString());
    EXPECT_EQ(b.getIntValue(), 1);
    // Each prefix stays with its value while the contents trade places: a's listener reports "b",
    // then b's listener reports 1.
    EXPECT_EQ(order, (juce::StringArray { "a:b", "b:1" }));
    a.removeListener(&onA);
    b.removeListener(&onB);
}

TEST_F(PropertyValueTest, CopiesAreDeepEditableAndWithoutListeners)
{
    PropertyValue original { StringArrayPropertyValue(juce::StringArray { "x", "y z" }) };
    RecordingValueListener listener;
    original.addListener(&listener);
    original.setEditable(false);

    PropertyValue copy(original);
    // Only the content is copied. The original is locked and has a listener, while the copy starts
    // editable and without any.
    EXPECT_TRUE(copy.isEditable());
    EXPECT_EQ(copy.getNumListeners(), 0);
    // Different addresses show that the custom object was cloned, so editing the copy below cannot
    // reach the original.
    EXPECT_NE(&copy.getCustomValue(), &original.getCustomValue());
    copy.fromString("other");
    // An item containing a space is written in quotes, so the two items x and "y z" stay
    // distinguishable.
    EXPECT_EQ(original.toString(), "x \"y z\"");
    // Neither locking the original nor editing its copy counts as a change of the original's
    // value.
    EXPECT_EQ(listener.count(), 0);
    original.removeListener(&listener);
}

TEST_F(PropertyValueTest, FromStringParsesAsTheCurrentTypeAndNotifiesOnlyOnAChange)
{
    // Parses text into a copy of start. The type must stay that of start, toString() must give
    // result, and notifies says whether the listener hears of it.
    struct Case
    {
        PropertyValue start;
        const char* text;
        const char* result;
        bool notifies;
    };
    const double one = 1.0;
    // Numbers are read from the front of the text, so "-12x" gives -12 and "x" gives 0. For
    // doubles a difference below epsilon, about 2.2e-16, is no change and is not stored either:
    // 1e-17 leaves 0 in place, while 1e-15 is taken over. A value of no type ignores the text
    // altogether.
    const Case cases[] = {
        { PropertyValue(true), "true", "1", false }, // words read as words
        { PropertyValue(false), "TRUE", "1", true },
        { PropertyValue(true), " false ", "0", true },
        { PropertyValue(false), "2", "1", true }, // a number: non-zero is true
        { PropertyValue(true), "abc", "0", true },
        { PropertyValue(3), " 3", "3", false },
        { PropertyValue(3), "-12x", "-12", true },
        { PropertyValue(3), "x", "0", true },
        { PropertyValue(one), "1.0", "1", false },
        { PropertyValue(one), "1.00000000000000001", "1", false }, // within epsilon
        { PropertyValue(0.0), "1e-17", "0", false },
        { PropertyValue(0.0), "1e-15", "1e-15", true },
        { PropertyValue(juce::String("a")), "a", "a", false },
        { PropertyValue(juce::String("a")), "A", "A", true },
        { PropertyValue(IntPairPropertyValue(1, 2)), "1,2", "1,2", true }, // custom: always a change
        { PropertyValue(), "5", "", false },
    };
    for (const auto& c : cases)
    {
        // A copy has no listeners of its own, so the count below belongs to this case alone.
        PropertyValue value(c.start);
        RecordingValueListener listener;
        value.addListener(&listener);
        value.fromString(c.text);
        EXPECT_EQ(value.getType(), c.start.getType()) << c.text;
        EXPECT_EQ(value.toString(), juce::String(c.result)) << c.text;
        EXPECT_EQ(listener.count(), c.notifies ? 1 : 0) << c.text;
        value.removeListener(&listener);
    }
}

TEST_F(PropertyValueTest, DiffersComparesTypeThenPayloadExactly)
{
    // NaN compares unequal to itself, so a value holding it differs even from an equal-looking
    // one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        PropertyValue a, b;
        bool differs;
    };
    // Unlike fromString(), the comparison has no tolerance: it follows == on the payload, so 0.0
    // and -0.0 are the same. Types are compared first, so 1 and 1.0 differ, as do a colour and an
    // int pair, although both are custom values.
    const Case cases[] = {
        { PropertyValue(1), PropertyValue(1.0), true },
        { PropertyValue(0.0), PropertyValue(-0.0), false },
        { PropertyValue(nan), PropertyValue(nan), true },
        { PropertyValue(1.0), PropertyValue(1.0 + 1e-15), true },
        { PropertyValue(), PropertyValue(), false },
        { PropertyValue(), PropertyValue(false), true },
        { PropertyValue(juce::String("a")), PropertyValue(juce::String("A")), true },
        { PropertyValue(IntPairPropertyValue(1, 2)), PropertyValue(IntPairPropertyValue(1, 2)), false },
        { PropertyValue(IntPairPropertyValue(1, 2)), PropertyValue(IntPairPropertyValue(2, 1)), true },
        { PropertyValue(ColourPropertyValue()), PropertyValue(IntPairPropertyValue(0, 0)), true },
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].a.differs(cases[i].b), cases[i].differs) << "case " << i;
}

TEST_F(PropertyValueTest, TypeNamesAndTypeTests)
{
    // The literal "x" has to become a string. C++ prefers converting a pointer to bool over
    // building a juce::String, so without a constructor for const char* it would be stored as
    // true.
    const PropertyValue none, b(true), i(1), d(1.0), s("x"), colour { ColourPropertyValue() };
    EXPECT_EQ(none.getTypeName(), "");
    EXPECT_EQ(b.getTypeName(), "bool");
    EXPECT_EQ(i.getTypeName(), "int");
    EXPECT_EQ(d.getTypeName(), "double");
    EXPECT_EQ(s.getTypeName(), "string");
    EXPECT_EQ(colour.getTypeName(), "Colour");
    // Type names are matched with regard to case, for custom and built-in types alike.
    EXPECT_TRUE(colour.isOfType("Colour"));
    EXPECT_FALSE(colour.isOfType("colour"));
    EXPECT_FALSE(i.isOfType("Int"));
    // Two custom values have the same type when their classes agree, whatever their content; being
    // custom is not enough.
    EXPECT_TRUE(colour.hasSameTypeAs(PropertyValue(ColourPropertyValue(juce::Colours::red))));
    EXPECT_FALSE(colour.hasSameTypeAs(PropertyValue(IntPairPropertyValue(0, 0))));
    EXPECT_FALSE(colour.hasSameTypeAs(s));
    EXPECT_TRUE(i.hasSameTypeAs(PropertyValue(9)));
}

TEST_F(PropertyValueTest, SavedValuesReadBackAndMissingKeysFallBack)
{
    juce::PropertySet set;
    PropertyValue(true).saveTo("b", set);
    PropertyValue(-4).saveTo("i", set);
    PropertyValue(0.25).saveTo("d", set);
    PropertyValue("text with <b>").saveTo("s", set);
    PropertyValue(IntPairPropertyValue(3, 4)).saveTo("c", set);
    PropertyValue().saveTo("none", set);
    // A value of no type writes no entry, so its key looks like one that was never saved.
    EXPECT_FALSE(set.containsKey("none"));
    EXPECT_EQ(set.getValue("b"), "1");
    EXPECT_EQ(set.getValue("c"), "3,4");

    // The current content of value supplies the type by which the stored text is read;
    // defaultValue is used when the key is missing.
    struct Case
    {
        const char* key;
        PropertyValue value, defaultValue;
        const char* expected;
    };
    // For a missing key the old content is dropped: 7 becomes the default 8, or 0 if the default
    // has no type. A custom value without a default falls back to its class's initial state, so
    // the pair 1,1 becomes 0,0. The last case finds a stored -4 but has no type to read it by.
    const Case cases[] = {
        { "b", PropertyValue(false), PropertyValue(false), "1" },
        { "i", PropertyValue(0), PropertyValue(0), "-4" },
        { "d", PropertyValue(0.0), PropertyValue(0.0), "0.25" },
        { "s", PropertyValue(""), PropertyValue(""), "text with <b>" },
        { "c", PropertyValue(IntPairPropertyValue(0, 0)), PropertyValue(IntPairPropertyValue(0, 0)), "3,4" },
        { "missing", PropertyValue(false), PropertyValue(true), "1" },
        { "missing", PropertyValue(7), PropertyValue(), "0" },
        { "missing", PropertyValue(7), PropertyValue(8), "8" },
        { "missing", PropertyValue(1.5), PropertyValue(), "0" },
        { "missing", PropertyValue("x"), PropertyValue("dflt"), "dflt" },
        { "missing", PropertyValue(IntPairPropertyValue(1, 1)), PropertyValue(IntPairPropertyValue(5, 6)), "5,6" },
        { "missing", PropertyValue(IntPairPropertyValue(1, 1)), PropertyValue(), "0,0" }, // the prototype
        { "i", PropertyValue(), PropertyValue(3), "" },                                   // none reads nothing
    };
    for (const auto& c : cases)
    {
        PropertyValue value(c.value);
        RecordingValueListener listener;
        value.addListener(&listener);
        value.loadFrom(c.key, set, c.defaultValue);
        EXPECT_EQ(value.toString(), juce::String(c.expected)) << c.key << " " << c.expected;
        // Holds for missing keys and for the value of no type as well, so listeners can count on
        // one call per load.
        EXPECT_EQ(listener.count(), 1) << "loading always notifies";
        value.removeListener(&listener);
    }
}

TEST_F(PropertyValueTest, AStoredTrueReadsAsTrue)
{
    juce::PropertySet set;
    // Saving writes "1" for true, but stored words are understood too, in any case.
    set.setValue("flag", "true");
    set.setValue("off", "False");
    // Value and default both start as the opposite of what is stored, so the checks pass only if
    // the text was really read.
    PropertyValue flag(false), off(true);
    flag.loadFrom("flag", set, PropertyValue(false));
    off.loadFrom("off", set, PropertyValue(true));
    EXPECT_TRUE(flag.getBoolValue());
    EXPECT_FALSE(off.getBoolValue());
}

TEST_F(PropertyValueTest, LoadingAMissingCustomKeyClonesTheDefault)
{
    juce::PropertySet empty;
    const PropertyValue defaultValue { ColourPropertyValue(juce::Colour(0xff112233)) };
    PropertyValue value { ColourPropertyValue(juce::Colour(0xff445566)) };
    value.loadFrom("colour", empty, defaultValue);
    // Alpha comes first in the text, and it is the default's colour, not the one held before.
    EXPECT_EQ(value.toString(), "ff112233");
    // The value gets an object of its own, so a later change to it does not alter the default.
    EXPECT_NE(&value.getCustomValue(), &defaultValue.getCustomValue());
}

TEST_F(PropertyValueTest, XmlFormOfATextThatIsXml)
{
    // Text that is not XML gives null, which tells the caller to store it as plain text.
    EXPECT_EQ(PropertyValue("plain").createXmlValue("k"), nullptr);
    const auto xml = PropertyValue("<DEVICESETUP deviceType=\"ALSA\"/>").createXmlValue("k");
    ASSERT_NE(xml, nullptr);
    // The parsed element itself is returned, not a wrapper around its text, so its attributes can
    // be read directly.
    EXPECT_TRUE(xml->hasTagName("DEVICESETUP"));
    EXPECT_EQ(xml->getStringAttribute("deviceType"), "ALSA");
}

TEST_F(PropertyValueTest, EditableFlagNotifiesSynchronouslyOnlyOnAChange)
{
    PropertyValue value(1);
    RecordingValueListener listener;
    value.addListener(&listener);
    value.setEditable(false);
    // Repeating the same state is silent, in contrast to assigning an equal value, which does
    // notify.
    value.setEditable(false);
    // Checked without pumping the loop, so the call must have come from within setEditable(). It
    // is counted apart from value changes, of which there are none by the end.
    EXPECT_EQ(listener.permissionChanges, 1);
    EXPECT_FALSE(value.isEditable());
    value.setEditable(true);
    EXPECT_EQ(listener.permissionChanges, 2);
    EXPECT_EQ(listener.count(), 0);
    value.removeListener(&listener);
}

TEST_F(PropertyValueTest, AChangeOnAnotherThreadArrivesLaterOnTheMessageThreadWithTheValueThen)
{
    PropertyValue value(0);
    RecordingValueListener listener;
    value.addListener(&listener);

    // Each assignment posts its own message. The join lets both happen before the test looks,
    // while the message thread has had no chance to deliver anything.
    std::thread worker([&] {
        value = 1;
        value = 2;
    });
    worker.join();
    EXPECT_EQ(listener.count(), 0); // not delivered on the worker

    // Pumping runs the message loop on this thread, which is where the two deliveries take place.
    ASSERT_TRUE(pumpUntil([&] { return listener.count() == 2; }));
    // No coalescing, and each message reads the value as it is at delivery.
    EXPECT_EQ(listener.texts, (juce::StringArray { "2", "2" }));
    // The message thread made both calls, although the worker made both changes.
    EXPECT_EQ(listener.onMessageThread, (std::vector<bool> { true, true }));
    value.removeListener(&listener);
}

TEST_F(PropertyValueTest, PendingMessagesAreWithdrawnWhenTheListenerOrTheValueGoes)
{
    // The checks are relative to this number, so messages left pending by other code do not
    // disturb them.
    const int before = AsyncPropertyValueMessage::getNumPending();

    // A listener destroyed before delivery.
    PropertyValue value(0);
    auto doomed = std::make_unique<RecordingValueListener>();
    RecordingValueListener survivor;
    value.addListener(doomed.get());
    value.addListener(&survivor);
    std::thread([&] { value = 1; }).join();
    // A single change queues one message per listener, here two.
    EXPECT_EQ(AsyncPropertyValueMessage::getNumPending(), before + 2);
    // Unsubscribing withdraws this listener's message before the object is deleted, and leaves the
    // survivor's in the queue.
    value.removeListener(doomed.get());
    doomed.reset();
    EXPECT_EQ(AsyncPropertyValueMessage::getNumPending(), before + 1);

    // A value destroyed before delivery.
    auto doomedValue = std::make_unique<PropertyValue>(0);
    RecordingValueListener onDoomedValue;
    doomedValue->addListener(&onDoomedValue);
    std::thread([&] { *doomedValue = 5; }).join();
    // The listener is still subscribed here, so the value's own destruction has to withdraw the
    // message that refers to it.
    doomedValue.reset();

    // A listener that only unsubscribed.
    PropertyValue other(0);
    RecordingValueListener unsubscribed;
    other.addListener(&unsubscribed);
    std::thread([&] { other = 3; }).join();
    // The listener stays alive this time: unsubscribing alone must cancel a change that was
    // already posted.
    other.removeListener(&unsubscribed);

    pump(100); // AddressSanitizer reports any delivery to freed objects
    // Of the four messages posted in this test just this one is delivered; the other three were
    // withdrawn.
    EXPECT_EQ(survivor.count(), 1);
    EXPECT_EQ(onDoomedValue.count(), 0);
    EXPECT_EQ(unsubscribed.count(), 0);
    // Delivered and withdrawn messages both leave the count, so it returns to where it began.
    EXPECT_EQ(AsyncPropertyValueMessage::getNumPending(), before);
    value.removeListener(&survivor);
}
