/*
 * Pins down the ground rules of tweaks: how values are stored and copied, how several inputs merge
 * into one, and how a tweakable finds, prints and announces its tweaks. ListTweakable is a minimal
 * implementation whose setter assigns first and notifies afterwards. Lookups outside the list end
 * at one shared invalid tweak that ignores writes, so callers need no null checks. Listener tests
 * depend on scope, since the deletion notice comes when the last reference goes.
 */
#include "fx/tests/FxTestSupport.h"
#include "fx/tweaks/Tweakable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** A plain tweakable over a list of (name, kind) with one-value tweaks. */
class ListTweakable : public fx::Tweakable
{
public:
    // The 0.5 is only the default stated in the information; the tweaks themselves are left as
    // their constructor makes them. Names may repeat, which the search test uses.
    ListTweakable(std::initializer_list<std::pair<const char*, int>> list)
    {
        for (const auto& [name, kind] : list)
            infos.emplace_back(name, kind, 0, 3, 0.5, 1);
        tweaks.resize(infos.size());
    }

    int getNumTweaks() override { return static_cast<int>(infos.size()); }
    const fx::TweakInfo& getTweakInfo(int i) override
    {
        return i >= 0 && i < getNumTweaks() ? infos[static_cast<size_t>(i)] : fx::getInvalidTweakInfo();
    }
    fx::Tweak& getTweak(int i) override
    {
        // The cast gives both branches the common type Tweak, so the expression yields a reference
        // to the live object and not a copy.
        return i >= 0 && i < getNumTweaks() ? static_cast<fx::Tweak&>(tweaks[static_cast<size_t>(i)])
                                            : fx::getInvalidTweak();
    }
    void setTweak(int i, const fx::Tweak& t) override
    {
        // Leaving here also skips the notification, so a bad index is silent.
        if (i < 0 || i >= getNumTweaks())
            return;
        tweaks[static_cast<size_t>(i)].assign(t);
        notifyChanged();
    }
    juce::String getTweakText(int i, int v) override { return getDefaultTweakText(i, v); }

    std::vector<fx::TweakInfo> infos;
    std::vector<fx::MultiTweak<1>> tweaks;
};
} // namespace

TEST(Tweak, ValuesOfOneTwoAndInvalidTweaks)
{
    fx::MultiTweak<2> two;
    EXPECT_EQ(two.getValue(0), 0.0);
    two.setValue(1, 1.0);
    EXPECT_FALSE(two.getBool(0));
    EXPECT_TRUE(two.getBool(1)); // only the second value
    two.fill(0.25);
    EXPECT_EQ(*two.values(1), 0.25);

    fx::MultiTweak<1> one;
    one.setValue(1, 0.75); // index ignored
    EXPECT_EQ(one.getFirstValue(), 0.75);
    EXPECT_EQ(one.getValue(1), 0.75);
    one.setBool(true, 0);
    EXPECT_TRUE(one.getBool());

    fx::MultiTweak<2> copy;
    // Both values are copied, not just the first.
    copy.assign(two);
    EXPECT_EQ(copy.getValue(0), 0.25);
    EXPECT_EQ(copy.getValue(1), 0.25);

    fx::InvalidTweak& invalid = fx::getInvalidTweak();
    // The invalid tweak is shared by all failed lookups, so a write that stuck would show up in
    // the next one.
    invalid.setValue(0, 3.0);
    invalid.assign(one);
    EXPECT_EQ(invalid.getValue(0), 0.0);
    EXPECT_FALSE(invalid.getBool());
    EXPECT_EQ(fx::getInvalidTweakInfo().kind, -1);
    EXPECT_EQ(fx::getInvalidTweakInfo().flag, -1);
    EXPECT_EQ(fx::getInvalidTweakInfo().code, 0);
    EXPECT_EQ(fx::getInvalidTweakInfo().numStoredValues, 1);
}

TEST(Tweak, CombinatorsMergePresentInputsOnly)
{
    struct Case
    {
        const char* name;
        core::Ref<fx::CombinableTweak::Combinator> combinator;
        bool present0, present1;
        double in0, in1;
        double outBefore;
        bool result;
        double out;
    };
    // The 9.0 put in beforehand is a result no merge here gives, so it shows whether the output
    // was written. With no input present most combinators return false but still write a neutral
    // value, 1.0 for the product and 0.0 for the rest. The fake one returns true and leaves 9.0
    // alone when its first input is absent. For rms, (0.36 + 0.64) / 2 = 0.5 goes under the root.
    const Case cases[] = {
        { "mean, second absent", new fx::MeanTweakCombinator(), true, false, 0.2, 0.8, 9.0, true, 0.2 },
        { "mean, none", new fx::MeanTweakCombinator(), false, false, 0.2, 0.8, 9.0, false, 0.0 },
        { "rms", new fx::RMSTweakCombinator(), true, true, 0.6, 0.8, 9.0, true, std::sqrt(0.5) },
        { "rms, none", new fx::RMSTweakCombinator(), false, false, 0.6, 0.8, 9.0, false, 0.0 },
        { "product", new fx::DefaultTweakCombinator(), true, true, 0.5, 0.5, 9.0, true, 0.25 },
        { "product, none", new fx::DefaultTweakCombinator(), false, false, 0.5, 0.5, 9.0, false, 1.0 },
        { "enumerable", new fx::EnumerableTweakCombinator(2), true, true, 0.25, 0.75, 9.0, true, 1.0 },
        { "enumerable, none", new fx::EnumerableTweakCombinator(2), false, false, 0.25, 0.75, 9.0, false, 0.0 },
        { "bool, second off", new fx::BoolTweakCombinator(), false, true, 1.0, 0.0, 9.0, true, 0.0 },
        { "bool, one on", new fx::BoolTweakCombinator(), true, true, 0.0, 1.0, 9.0, true, 1.0 },
        { "bool, none", new fx::BoolTweakCombinator(), false, false, 1.0, 1.0, 9.0, false, 0.0 },
        { "fake, first absent", new fx::FakeTweakCombinator(), false, true, 0.3, 0.4, 9.0, true, 9.0 },
        { "fake, first present", new fx::FakeTweakCombinator(), true, true, 0.3, 0.4, 9.0, true, 0.3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fx::MultiCombinableTweak<2> inputs;
        inputs.clearInputs();
        // A value in the table whose input is marked absent never reaches the tweak. In the case
        // with the second input off, the 1.0 of input 0 must therefore not count.
        if (c.present0)
            inputs.setInput(0, c.in0);
        if (c.present1)
            inputs.setInput(1, c.in1);
        double out = c.outBefore;
        EXPECT_EQ(c.combinator->combine(inputs, out), c.result);
        EXPECT_NEAR(out, c.out, 1e-12);
    }
}

TEST(Tweakable, FindsNamesAndWritesDefaultTexts)
{
    core::Ref<ListTweakable> t = new ListTweakable({ { "A", 1 }, { "Switch", 0 }, { "A", 2 }, { "Odd", 3 } });
    EXPECT_EQ(t->findTweak("A"), 0);  // the first of two
    EXPECT_EQ(t->findTweak("a"), -1); // case-sensitive
    EXPECT_EQ(t->findTweak(""), -1);
    EXPECT_EQ(t->findTweak("Odd"), 3);

    struct Case
    {
        int index;
        double value;
        const char* text;
    };
    // The first column is an index into the list above, not a kind. Kinds 1 and 2 print three
    // decimals, the switch at index 1 prints true for 1.0 but false for 0.5, and kind 3 has no
    // text.
    const Case cases[] = { { 0, 0.5, "0.500" }, { 0, 1.0, "1.000" }, { 2, -0.25, "-0.250" }, { 1, 1.0, "true" },
                           { 1, 0.0, "false" }, { 1, 0.5, "false" }, { 3, 0.7, "" } };
    for (const Case& c : cases)
    {
        t->setTweak(c.index, fx::MultiTweak<1>(c.value));
        EXPECT_EQ(t->getTweakText(c.index, 0), c.text) << c.index << " " << c.value;
    }

    // A stored value is read by name, changed on the live tweak and handed back.
    fx::Tweak& live = t->getTweak(t->findTweak("Odd"));
    live.setValue(0, 0.125);
    // Here live refers to the very tweak being set, so the assignment is from the object to itself
    // and has to keep the value.
    t->setTweak(3, live);
    EXPECT_EQ(t->tweaks[3].getFirstValue(), 0.125);
    EXPECT_EQ(t->createCombinator(0).get() != nullptr, true); // the default passes input 0
}

TEST(Tweakable, ListenersHearChangesAndDeletion)
{
    // The listeners are declared outside the inner block so that they outlive the tweakable and
    // can hear of its deletion.
    fxtest::CountingListener first, second;
    fx::Tweakable* address = nullptr;
    {
        core::Ref<ListTweakable> t = new ListTweakable({ { "A", 1 } });
        // Kept for comparison only; after the block the address must not be followed.
        address = t.get();
        t->addListener(&first);
        t->addListener(&first); // once only
        t->addListener(&second);
        t->setTweak(0, fx::MultiTweak<1>(0.3));
        EXPECT_EQ(first.changes, 1);
        EXPECT_EQ(second.changes, 1);
        // Having left, the second listener hears neither the next change nor the deletion, so its
        // pointer stays null.
        t->removeListener(&second);
        t->notifyChanged();
        EXPECT_EQ(first.changes, 2);
        EXPECT_EQ(second.changes, 1);
        t->setTweak(7, fx::MultiTweak<1>(0.3)); // outside the list: ignored, no notification
        EXPECT_EQ(first.changes, 2);
    }
    EXPECT_EQ(first.deleted, address);
    EXPECT_EQ(second.deleted, nullptr);
}
