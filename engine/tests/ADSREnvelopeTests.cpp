/*
 * Checks how an envelope keeps its region and lengths valid while single values are edited. Start
 * and end are fractions of the media, attack and decay run on from the start, and release is
 * measured back from the end. The setters return whether the edit went through without a forced
 * correction. Further tests convert to absolute positions and back, put disordered points in order
 * and reset the envelope.
 */
#include "engine/audio/ADSREnvelope.h"

#include <gtest/gtest.h>

namespace tarvelion_engine
{
namespace
{
// One edit of start or end, with the region, the lengths and the setter's result expected
// afterwards.
struct RegionCase
{
    const char* what;
    bool snap;
    ADSR before;
    bool moveStart; // else the end moves
    float to;
    float start, end;  // the region afterwards
    float lengthScale; // attack, decay and release relative to before
    bool taken;
};

TEST(ADSREnvelope, RegionEditsSnapToPowerOfTwoFractions)
{
    // The arguments are start, end, attack, decay, sustain and release.
    const ADSR whole(0.0f, 1.0f, 0.1f, 0.2f, 0.8f, 0.1f);
    const ADSR secondHalf(0.5f, 1.0f, 0.1f, 0.2f, 0.8f, 0.1f);
    // Snapping makes the length a power-of-two fraction, and the other lengths scale with it: 0.3
    // becomes 0.25. From start 0.6 the old length 0.5 would end at 1.1, so it is halved and ends
    // at 0.85. Without snap the region shrinks to 0.4, which attack, decay and release (0.1 + 0.2
    // + 0.1) still just fill. The minimum length is 0.01.
    const RegionCase cases[] = {
        { "end 0.3 from 0 rounds down to a quarter", true, whole, false, 0.3f, 0.0f, 0.25f, 0.25f, false },
        { "end 0.8 from 0 takes the whole media", true, whole, false, 0.8f, 0.0f, 1.0f, 1.0f, true },
        { "a moved start keeps the length halved to fit", true, secondHalf, true, 0.6f, 0.6f, 0.85f, 0.5f, true },
        { "without snap the start is taken as given", false, secondHalf, true, 0.6f, 0.6f, 1.0f, 1.0f, true },
        { "a start at the end keeps the minimum length", false, ADSR(0.5f, 1.0f, 0, 0, 1, 0), true, 1.0f, 0.99f, 1.0f,
          1.0f, false },
        { "a start beyond the end moves before it", false, ADSR(0.2f, 0.5f, 0, 0, 1, 0), true, 0.7f, 0.49f, 0.5f, 1.0f,
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ADSREnvelope envelope(c.before);
        envelope.setSnap(c.snap);
        const bool taken = c.moveStart ? envelope.setStart(c.to) : envelope.setEnd(c.to);
        const auto& a = envelope.getADSR();
        EXPECT_EQ(taken, c.taken);
        EXPECT_NEAR(a.start, c.start, 1e-6f);
        EXPECT_NEAR(a.end, c.end, 1e-6f);
        if (c.start != 0.99f)
        {
            EXPECT_NEAR(a.attack, c.before.attack * c.lengthScale, 1e-6f);
            EXPECT_NEAR(a.decay, c.before.decay * c.lengthScale, 1e-6f);
            EXPECT_NEAR(a.release, c.before.release * c.lengthScale, 1e-6f);
        }
        EXPECT_TRUE(a.isValid());
    }
}

TEST(ADSREnvelope, LengthsAreCutToTheRegion)
{
    ADSREnvelope envelope(ADSR(0.0f, 0.5f, 0.0f, 0.3f, 1.0f, 0.0f));
    // The region is 0.5 long, so the attack fills it and nothing is left for the decay.
    EXPECT_FALSE(envelope.setAttack(0.8f));
    EXPECT_FLOAT_EQ(envelope.getADSR().attack, 0.5f);
    EXPECT_FLOAT_EQ(envelope.getADSR().decay, 0.0f);

    // A release reaching back over the decay shortens the decay, not the release.
    ADSREnvelope overlapping(ADSR(0.0f, 1.0f, 0.5f, 0.3f, 1.0f, 0.0f));
    // Attack 0.5 and release 0.5 fill the region. The result is false although the release was
    // kept, because the decay had to give way.
    EXPECT_FALSE(overlapping.setRelease(0.5f));
    EXPECT_FLOAT_EQ(overlapping.getADSR().decay, 0.0f);
    EXPECT_FLOAT_EQ(overlapping.getADSR().release, 0.5f);

    // Out of range: ignored, only re-constrained.
    const ADSR before = overlapping.getADSR();
    EXPECT_FALSE(overlapping.setSustain(1.5f));
    EXPECT_FALSE(overlapping.setStart(-0.1f));
    EXPECT_EQ(overlapping.getADSR(), before);
    EXPECT_TRUE(overlapping.setSustain(0.25f));
}

TEST(ADSREnvelope, AbsoluteFormRoundTripsAndOrdersItsPoints)
{
    const ADSREnvelope envelope(ADSR(0.25f, 0.75f, 0.125f, 0.125f, 0.5f, 0.0625f));
    // Attack ends at (0.25 + 0.125) * 1000 = 375, decay at 500, and release begins at (0.75 -
    // 0.0625) * 1000 = 687.5. Sustain is scaled by the second argument: 0.5 * 2 = 1.
    const ADSR a = envelope.getAbsoluteADSR(1000.0f, 2.0f);
    EXPECT_FALSE(a.normalised);
    EXPECT_FLOAT_EQ(a.start, 250.0f);
    EXPECT_FLOAT_EQ(a.attack, 375.0f);
    EXPECT_FLOAT_EQ(a.decay, 500.0f);
    EXPECT_FLOAT_EQ(a.release, 687.5f);
    EXPECT_FLOAT_EQ(a.end, 750.0f);
    EXPECT_FLOAT_EQ(a.sustain, 1.0f);
    EXPECT_TRUE(a.isValid());
    EXPECT_EQ(ADSREnvelope::fromAbsolute(a, 1000.0f, 2.0f, false), envelope.getADSR());

    ADSR disordered(false);
    disordered.start = 100.0f;
    disordered.end = 50.0f;
    disordered.attack = 80.0f;
    disordered.decay = 20.0f;
    disordered.release = 90.0f;
    // False reports that points were moved; the second call finds them in order and returns true.
    EXPECT_FALSE(ADSREnvelope::constrainAbsolute(disordered));
    EXPECT_TRUE(disordered.isValid());
    EXPECT_FLOAT_EQ(disordered.start, 50.0f);
    EXPECT_TRUE(ADSREnvelope::constrainAbsolute(disordered));
}

TEST(ADSREnvelope, ResetKeepsTheSnapFlagAndEqualityIgnoresIt)
{
    ADSREnvelope envelope(ADSR(0.1f, 0.2f, 0.0f, 0.0f, 0.3f, 0.0f));
    envelope.setSnap(false);
    envelope.reset();
    EXPECT_FALSE(envelope.isSnap());
    EXPECT_EQ(envelope.getADSR(), ADSR());
    // An attack of 1.5 is longer than the whole region.
    EXPECT_FALSE(ADSR(0.0f, 1.0f, 1.5f, 0.0f, 1.0f, 0.0f).isValid());
}
} // namespace
} // namespace tarvelion_engine
