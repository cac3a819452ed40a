#pragma once

#include <juce_core/juce_core.h>

namespace tarvelion_engine
{
/** A pad's played region and level envelope. Normalised (every value in 0..1): start and end are
    fractions of the media, attack the length after the start, decay the length after the attack,
    release the length before the end, sustain a level. Absolute (normalised clear): start, end,
    attack (end of the attack), decay (end of the decay) and release (start of the release) are
    positions in the caller's unit; sustain is a level. */
struct ADSR
{
    ADSR() = default;
    /** The defaults with the given form. */
    explicit ADSR(bool isNormalised) : normalised(isNormalised) {}
    /** A normalised record with snap on. */
    ADSR(float s, float e, float a, float d, float su, float r)
        : start(s), end(e), attack(a), decay(d), sustain(su), release(r)
    {
    }

    /** Normalised: every value in 0..1; absolute: start <= attack <= decay <= release <= end. */
    bool isValid() const;
    /** Every field but the snap flag. */
    bool operator==(const ADSR& other) const;
    bool operator!=(const ADSR& other) const { return !(*this == other); }

    bool normalised = true;
    float start = 0.0f;
    float end = 1.0f;
    float attack = 0.0f;
    float decay = 0.5f;
    float sustain = 1.0f;
    float release = 0.0f;
    bool snap = true;
};

/** The editable, normalised form of an ADSR: keeps the points in order, keeps the region at least
    the minimum length, and with snap on keeps the region a power-of-two fraction of the media. */
class ADSREnvelope
{
public:
    /** Below this two floats of the envelope count as equal. */
    static constexpr float epsilon = 1.1920929e-07f;

    ADSREnvelope() = default;
    explicit ADSREnvelope(const ADSR& values);

    /** The default values; the snap flag is kept. */
    void reset();

    void setSnap(bool on) { adsr.snap = on; }
    bool isSnap() const { return adsr.snap; }
    /** Clamped to 0..1. */
    void setMinimumLength(float length) { minimumLength = juce::jlimit(0.0f, 1.0f, length); }
    float getMinimumLength() const { return minimumLength; }
    float getLength() const { return adsr.end - adsr.start; }
    const ADSR& getADSR() const { return adsr; }

    // Each setter returns true when the value was taken as given; a value outside 0..1 is ignored
    // and the envelope only re-constrained.
    bool setStart(float x);
    bool setEnd(float x);
    bool setAttack(float x) { return setLength(adsr.attack, x); }
    bool setDecay(float x) { return setLength(adsr.decay, x); }
    bool setSustain(float x) { return setLength(adsr.sustain, x); }
    bool setRelease(float x) { return setLength(adsr.release, x); }

    /** Puts the points in order inside the region and enforces the minimum length; with writeBack
        the corrected values are stored. True when nothing had to change. */
    bool constrain(bool writeBack);

    /** The absolute record over length (sustain unchanged, snap on). */
    ADSR toAbsolute(float length) const;
    /** The same with sustain x gain. */
    ADSR getAbsoluteADSR(float length, float gain) const;
    /** The normalised record of an absolute one; constrainFirst puts its positions in order first. */
    static ADSR fromAbsolute(const ADSR& absolute, float length, float gain, bool constrainFirst);
    /** Clamps attack, decay and release into start..end in non-decreasing order (start is lowered to
        the end when above it); true when nothing changed. */
    static bool constrainAbsolute(ADSR& absolute);

private:
    bool setLength(float& field, float x);
    /** The largest power-of-two fraction of the media whose three quarters fit span (at least the
        minimum length). */
    float powerOfTwoFraction(float span) const;
    void scaleLengths(float factor);

    ADSR adsr;
    float minimumLength = 0.01f;
    // No leak detector: the pad builds an envelope on the audio thread's stack every block, and the
    // detector's first construction registers an exit handler, which may allocate.
};
} // namespace tarvelion_engine
