/*
 * Tests the flat list that gathers tweaks from several sources under optional name prefixes. An
 * entry refers to the tweak inside its source, so values are shared in both directions, while text
 * is made by the list itself. Listening is chosen per call but happens at most once per source,
 * and it decides whether a change made on the source reaches the list's own listeners.
 */
#include "fx/curves/Tweaks.h"

#include <gtest/gtest.h>

namespace
{
/** Four normal tweaks "T0".."T3" whose own text is not the default one. */
class Source final : public fx::Tweakable
{
public:
    int getNumTweaks() override { return 4; }
    const fx::TweakInfo& getTweakInfo(int i) override
    {
        // The entries differ in flag, code, default and number of values, so a mix-up between
        // entries or fields shows in the range test.
        static const fx::TweakInfo infos[] = {
            { "T0", 1, 0, 3, 0.0, 1 }, { "T1", 1, 1, 3, 0.25, 1 }, { "T2", 2, 0, 3, 0.5, 2 }, { "T3", 0, 0, 1, 0.0, 1 }
        };
        return i >= 0 && i < 4 ? infos[i] : fx::getInvalidTweakInfo();
    }
    fx::Tweak& getTweak(int i) override
    {
        if (i < 0 || i >= 4)
            return fx::getInvalidTweak();
        return values[i];
    }
    void setTweak(int i, const fx::Tweak& t) override
    {
        if (i < 0 || i >= 4)
            return;
        values[i].assign(t);
        notifyChanged();
    }
    juce::String getTweakText(int, int) override { return "own text"; }

    fx::MultiTweak<1> values[4];
};

class TweaksCounter final : public fx::TweakableListener
{
public:
    void tweakableChanged(fx::Tweakable*) override { ++changes; }
    int changes = 0;
};
} // namespace

TEST(Tweaks, ListsARangeUnderAPrefixWithTheSourcesInformation)
{
    Source source;
    fx::Tweaks tweaks;
    // Starting at 1, the count of -1 takes in all that is left, here T1 to T3.
    tweaks.addTweaks(&source, 1, -1, false, "Freq");
    ASSERT_EQ(tweaks.getNumTweaks(), 3);
    EXPECT_EQ(tweaks.getTweakInfo(0).name, "FreqT1");
    EXPECT_EQ(tweaks.getTweakInfo(1).name, "FreqT2");
    EXPECT_EQ(tweaks.getTweakInfo(2).name, "FreqT3");
    EXPECT_EQ(tweaks.getTweakInfo(0).flag, 1);
    EXPECT_EQ(tweaks.getTweakInfo(0).defaultValue, 0.25);
    EXPECT_EQ(tweaks.getTweakInfo(1).numStoredValues, 2);
    EXPECT_EQ(tweaks.getTweakInfo(2).code, 1);
    EXPECT_EQ(tweaks.getTweakInfo(3).kind, -1);
    // Comparing addresses proves that the list hands out the source's own tweak and not a copy.
    EXPECT_EQ(&tweaks.getTweak(0), &source.values[1]);
    EXPECT_EQ(&tweaks.getTweak(3), &fx::getInvalidTweak());
    EXPECT_EQ(tweaks.findTweak("FreqT3"), 2);
    EXPECT_EQ(tweaks.findTweak("T3"), -1);
}

TEST(Tweaks, RegistersEachSourceOnceAndListensAtMostOnce)
{
    Source a, b;
    {
        fx::Tweaks tweaks;
        tweaks.addTweak(&a, 0, false);
        EXPECT_EQ(a.getNumListeners(), 0);
        tweaks.addAllTweaks(&a, true);
        tweaks.addTweak(&a, 2, true);
        tweaks.addTweak(&b, 3, false);
        // Entries may repeat: 1 + 4 + 1 + 1 = 7, although only two sources stand behind them. Two
        // of the calls ask to listen to the first source, yet it gains one listener.
        EXPECT_EQ(tweaks.getNumTweaks(), 7);
        EXPECT_EQ(tweaks.getNumSources(), 2);
        EXPECT_EQ(tweaks.getNumListenedSources(), 1);
        EXPECT_EQ(a.getNumListeners(), 1);
        EXPECT_EQ(b.getNumListeners(), 0);
    }
    EXPECT_EQ(a.getNumListeners(), 0); // the collection stops listening when it goes
}

TEST(Tweaks, SettingAnEntryChangesTheSourceAndBothNotify)
{
    Source listened, quiet;
    fx::Tweaks tweaks;
    tweaks.addAllTweaks(&listened, true);
    tweaks.addAllTweaks(&quiet, false, "Q");
    TweaksCounter onSource, onTweaks;
    listened.addListener(&onSource);
    tweaks.addListener(&onTweaks);

    // The quiet source follows the four listened entries, so index 4 below is its first tweak and
    // index 8 is past the end.
    tweaks.setTweak(1, fx::MultiTweak<1>(0.75));
    EXPECT_EQ(listened.values[1].getValue(), 0.75);
    EXPECT_EQ(onSource.changes, 1);
    EXPECT_EQ(onTweaks.changes, 2); // the source's change it listens to, then its own

    tweaks.setTweak(4, fx::MultiTweak<1>(0.5));
    EXPECT_EQ(quiet.values[0].getValue(), 0.5);
    // One more only, because the list does not listen to this source and adds just its own notice.
    EXPECT_EQ(onTweaks.changes, 3);

    listened.setTweak(0, fx::MultiTweak<1>(0.1)); // a change made on the source directly
    EXPECT_EQ(onTweaks.changes, 4);

    tweaks.setTweak(8, fx::MultiTweak<1>(0.5));
    EXPECT_EQ(onTweaks.changes, 4);
    listened.removeListener(&onSource);
    // The counters are destroyed before the list and the sources, so they have to be taken off
    // first.
    tweaks.removeListener(&onTweaks);
}

TEST(Tweaks, TextIsTheDefaultTextWhateverTheSourceSays)
{
    Source source;
    fx::Tweaks tweaks;
    tweaks.addAllTweaks(&source, false);
    // Written on the source without a notification; the list still prints the new value because it
    // reads the live tweak.
    source.values[0].setValue(0, 0.5);
    source.values[3].setValue(0, 1.0);
    EXPECT_EQ(source.getTweakText(0, 0), "own text");
    EXPECT_EQ(tweaks.getTweakText(0, 0), "0.500");
    EXPECT_EQ(tweaks.getTweakText(3, 0), "true");
}
