#include "engine/audio/ADSREnvelope.h"

#include <algorithm>
#include <cmath>

namespace tarvelion_engine
{
namespace
{
bool adsrInUnitRange(float v) { return v >= 0.0f && v <= 1.0f; }
} // namespace

bool ADSR::isValid() const
{
    if (normalised)
        return adsrInUnitRange(start) && adsrInUnitRange(end) && adsrInUnitRange(attack) && adsrInUnitRange(decay)
               && adsrInUnitRange(sustain) && adsrInUnitRange(release);
    return start <= attack && attack <= decay && decay <= release && release <= end;
}

bool ADSR::operator==(const ADSR& o) const
{
    return normalised == o.normalised && start == o.start && end == o.end && attack == o.attack && decay == o.decay
           && sustain == o.sustain && release == o.release;
}

ADSREnvelope::ADSREnvelope(const ADSR& values) : adsr(values) {}

void ADSREnvelope::reset()
{
    const bool snap = adsr.snap;
    adsr = ADSR();
    adsr.snap = snap;
}

bool ADSREnvelope::setLength(float& field, float x)
{
    if (!adsrInUnitRange(x))
    {
        constrain(true);
        return false;
    }
    field = x;
    return constrain(true);
}

bool ADSREnvelope::constrain(bool writeBack)
{
    // The points in order: region start, end of attack, end of decay, start of release, region end.
    const float e = adsr.end;
    const float p0 = std::min(adsr.start, e);
    const float raw1 = adsr.start + adsr.attack;
    const float raw2 = raw1 + adsr.decay;
    const float raw3 = e - adsr.release;

    // Each inner point is clamped into the region and then by its neighbours; with the lengths
    // non-negative one pass leaves p0 <= p1 <= p2 <= p3 <= e.
    float p1 = std::clamp(raw1, p0, e);
    float p2 = std::clamp(raw2, p0, e);
    float p3 = std::clamp(raw3, p0, e);
    p1 = std::max(p0, std::min(p1, p2));
    p2 = std::max(p1, std::min(p2, p3));
    p3 = std::max(p2, p3);

    // Differences of float rounding (0.6 + 0.1 + 0.2 against 1 - 0.1) are no change.
    const auto same = [](float a, float b) { return std::abs(a - b) <= epsilon; };
    bool unchanged = same(p0, adsr.start) && same(p1, raw1) && same(p2, raw2) && same(p3, raw3);
    if (!unchanged && writeBack)
    {
        adsr.start = p0;
        adsr.attack = p1 - p0;
        adsr.decay = p2 - p1;
        adsr.release = e - p3;
        adsr.normalised = true;
    }

    if (adsr.end - adsr.start < minimumLength - epsilon)
    {
        unchanged = false;
        if (writeBack)
        {
            adsr.end = adsr.start + minimumLength;
            if (adsr.end > 1.0f)
            {
                adsr.end = 1.0f;
                adsr.start = 1.0f - minimumLength;
            }
        }
    }
    return unchanged;
}

float ADSREnvelope::powerOfTwoFraction(float span) const
{
    float f = 1.0f;
    while (span < 0.75f * f && f > minimumLength)
        f *= 0.5f;
    return std::max(f, minimumLength);
}

void ADSREnvelope::scaleLengths(float factor)
{
    if (!std::isfinite(factor))
    {
        const ADSR defaults;
        adsr.attack = defaults.attack;
        adsr.decay = defaults.decay;
        adsr.release = defaults.release;
        return;
    }
    adsr.attack *= factor;
    adsr.decay *= factor;
    adsr.release *= factor;
}

bool ADSREnvelope::setStart(float x)
{
    if (!adsrInUnitRange(x))
    {
        constrain(true);
        return false;
    }
    bool taken = true;
    if (x > adsr.end)
    {
        x = std::max(0.0f, adsr.end - minimumLength);
        taken = false;
    }
    if (!adsr.snap)
    {
        adsr.start = x;
        return constrain(true) && taken;
    }
    if (x != adsr.start)
    {
        const float span = adsr.end - adsr.start;
        if (span == 0.0f)
        {
            // An empty region moves as a whole; its envelope has nothing to keep.
            adsr.start = x;
            adsr.end = x;
            adsr.attack = adsr.decay = adsr.release = 0.0f;
        }
        else
        {
            // The region keeps the power-of-two length it had, halved until it fits before the end
            // of the media, and the envelope shrinks with it.
            const float f = powerOfTwoFraction(span);
            float g = f;
            while (x + g > 1.0f && g > minimumLength)
                g *= 0.5f;
            g = std::max(g, minimumLength);
            adsr.start = x;
            adsr.end = x + g;
            if (adsr.end > 1.0f)
            {
                adsr.start = 1.0f - g;
                adsr.end = 1.0f;
                taken = false;
            }
            if (std::abs(g - f) > epsilon)
                scaleLengths(g / f);
        }
    }
    return constrain(true) && taken;
}

bool ADSREnvelope::setEnd(float x)
{
    if (!adsrInUnitRange(x))
    {
        constrain(true);
        return false;
    }
    bool taken = true;
    if (x < adsr.start)
    {
        x = std::min(1.0f, adsr.start + minimumLength);
        taken = false;
    }
    if (!adsr.snap)
    {
        adsr.end = x;
        return constrain(true) && taken;
    }
    const float span = adsr.end - adsr.start;
    if (span == 0.0f)
    {
        adsr.attack = adsr.decay = adsr.release = 0.0f;
    }
    else
    {
        // The requested span rounds down to a power-of-two fraction of the media (whole media from
        // three quarters on when the region starts at 0) that fits before its end.
        const float f = powerOfTwoFraction(span);
        const float w = x - adsr.start;
        float h = 1.0f;
        if (!(adsr.start == 0.0f && w >= 0.75f))
        {
            while (adsr.start + h > 1.0f && h > minimumLength)
                h *= 0.5f;
            while (0.75f * h > w && h > minimumLength)
                h *= 0.5f;
        }
        h = std::max(h, minimumLength);
        if (std::abs(h - f) > epsilon)
        {
            adsr.end = adsr.start + h;
            if (adsr.end > 1.0f)
            {
                adsr.start = 1.0f - h;
                adsr.end = 1.0f;
            }
            scaleLengths(h / f);
            taken = false;
        }
    }
    return constrain(true) && taken;
}

ADSR ADSREnvelope::toAbsolute(float length) const
{
    ADSR a(false);
    a.start = adsr.start * length;
    a.end = adsr.end * length;
    a.attack = a.start + adsr.attack * length;
    a.decay = a.attack + adsr.decay * length;
    a.sustain = adsr.sustain;
    a.release = a.end - adsr.release * length;
    a.snap = true;
    return a;
}

ADSR ADSREnvelope::getAbsoluteADSR(float length, float gain) const
{
    ADSR a = toAbsolute(length);
    a.sustain *= gain;
    return a;
}

ADSR ADSREnvelope::fromAbsolute(const ADSR& absolute, float length, float gain, bool constrainFirst)
{
    ADSR a = absolute;
    if (constrainFirst)
        constrainAbsolute(a);
    ADSR n(true);
    n.start = a.start / length;
    n.end = a.end / length;
    n.attack = (a.attack - a.start) / length;
    n.decay = (a.decay - a.attack) / length;
    n.sustain = a.sustain / gain;
    n.release = (a.end - a.release) / length;
    n.snap = absolute.snap;
    return n;
}

bool ADSREnvelope::constrainAbsolute(ADSR& a)
{
    const ADSR before = a;
    if (a.start > a.end)
        a.start = a.end;
    // Each point is clamped by its neighbours until a pass changes nothing (three points settle in
    // at most three passes).
    for (int pass = 0; pass < 4; ++pass)
    {
        const float attack = std::clamp(a.attack, a.start, std::max(a.start, std::min(a.decay, a.end)));
        const float decay = std::clamp(a.decay, attack, std::max(attack, std::min(a.release, a.end)));
        const float release = std::clamp(a.release, decay, std::max(decay, a.end));
        if (attack == a.attack && decay == a.decay && release == a.release)
            break;
        a.attack = attack;
        a.decay = decay;
        a.release = release;
    }
    return a == before;
}
} // namespace tarvelion_engine
