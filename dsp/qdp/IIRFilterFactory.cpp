/*
 * Turns a descriptor's frequency, Q, gain, ratio or mode into coefficients, and makes and destroys
 * the filters that run them. design collects the parameters from whichever descriptor subclass it
 * got, then dispatches on desc.type to a designer that writes taps and layout fields back into the
 * descriptor. The taps come in groups of six (b0, b1, b2, a0, a1, a2), except for the 22-tap
 * Yule-Walker filter. A designer may leave a0 other than 1, because the filter's init divides by
 * it; a descriptor must therefore pass through design before init.
 */
#include "dsp/qdp/IIRFilterFactory.h"

#include "dsp/qdp/EqualLoudnessTables.h"
#include "dsp/qdp/IIRFilterGeneric.h"

#include <algorithm>
#include <cmath>

namespace qdp
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double sqrt2 = 1.41421356237309504880;
// Order 12 gives six sections, or 36 of the 48 taps a descriptor can hold.
constexpr int maxButterworthOrder = 12;

// The parameters a descriptor carries, whichever subclass it is.
struct Parameters
{
    // The flags tell a parameter the descriptor really carries from one left at its 0 default.
    bool hasFrequency = false, hasQ = false, hasGain = false, hasRatio = false, hasMode = false;
    double frequency = 0.0, q = 0.0, gain = 0.0, ratio = 0.0;
    int32_t mode = 0;
};

// The subclasses tested are siblings, so at most one cast succeeds and the order of the tests does
// not matter. A plain IIRFilterDesc leaves every flag false, which is enough for the
// equal-loudness kinds, as they need only the type and sample rate.
Parameters parametersOf(const IIRFilterDesc& desc)
{
    Parameters p;
    if (auto* d = dynamic_cast<const IIRBandCutDesc*>(&desc))
    {
        p.hasFrequency = true;
        p.frequency = d->frequency;
    }
    else if (auto* r = dynamic_cast<const IIRResoFilterDesc*>(&desc))
    {
        p.hasFrequency = p.hasQ = true;
        p.frequency = r->frequency;
        p.q = r->q;
    }
    else if (auto* b = dynamic_cast<const IIRBandPassDesc*>(&desc))
    {
        p.hasFrequency = p.hasQ = true;
        p.frequency = b->frequency;
        p.q = b->q;
    }
    else if (auto* k = dynamic_cast<const IIRPeakingDesc*>(&desc))
    {
        p.hasFrequency = p.hasQ = p.hasGain = true;
        p.frequency = k->frequency;
        p.q = k->q;
        p.gain = k->gain;
    }
    else if (auto* s = dynamic_cast<const IIRShelfDesc*>(&desc))
    {
        p.hasFrequency = p.hasQ = p.hasGain = true;
        p.frequency = s->frequency;
        p.q = s->q;
        p.gain = s->gain;
    }
    else if (auto* a = dynamic_cast<const AntiAliasingFilterDesc*>(&desc))
    {
        p.hasRatio = true;
        p.ratio = a->ratio;
    }
    else if (auto* m = dynamic_cast<const RiaaFilterDesc*>(&desc))
    {
        p.hasMode = true;
        p.mode = m->mode;
    }
    return p;
}

void zeroTaps(IIRFilterDesc& desc) { std::fill(std::begin(desc.taps), std::end(desc.taps), 0.0); }

void writeSection(double* t, double b0, double b1, double b2, double a0, double a1, double a2)
{
    t[0] = b0;
    t[1] = b1;
    t[2] = b2;
    t[3] = a0;
    t[4] = a1;
    t[5] = a2;
}

// One bilinear-transformed Butterworth factor, normalised (a0 = 1). K = tan(pi f / fs); damping d
// of the analogue factor s^2 + d s + 1, or a first-order factor s + 1 when firstOrder.
void butterworthSection(double* t, double k, double d, bool firstOrder, bool highPass)
{
    if (firstOrder)
    {
        // A first-order factor is stored as a second-order section with b2 = a2 = 0, so the same
        // loop can run it. At a quarter of the sample rate k = 1, and the low-pass becomes b0 = b1
        // = 0.5 with a1 = 0.
        const double a0 = 1.0 + k;
        if (highPass)
            writeSection(t, 1.0 / a0, -1.0 / a0, 0.0, 1.0, (k - 1.0) / a0, 0.0);
        else
            writeSection(t, k / a0, k / a0, 0.0, 1.0, (k - 1.0) / a0, 0.0);
        return;
    }
    // With k = 1 and d = sqrt2, a0 is 3.414, which gives the low-pass b = 0.293, 0.586, 0.293 and
    // a1 = 0, a2 = 0.172; the gain at 0 Hz is 1.172 / 1.172 = 1.
    const double k2 = k * k;
    const double a0 = 1.0 + d * k + k2;
    const double a1 = 2.0 * (k2 - 1.0) / a0;
    const double a2 = (1.0 - d * k + k2) / a0;
    if (highPass)
        writeSection(t, 1.0 / a0, -2.0 / a0, 1.0 / a0, 1.0, a1, a2);
    else
        writeSection(t, k2 / a0, 2.0 * k2 / a0, k2 / a0, 1.0, a1, a2);
}

bool designButterworth(IIRFilterDesc& desc, const Parameters& p, bool highPass)
{
    // Zeroed before the range check, so that a refused design leaves no earlier coefficients
    // behind.
    zeroTaps(desc);
    // A sample rate of zero or less maps to 0, which the next test refuses. That test is written
    // as a negation so that a NaN frequency is refused too; 0.5 is excluded because the tangent
    // has its pole there.
    const double relative = desc.sampleRate > 0.0 ? p.frequency / desc.sampleRate : 0.0;
    if (!(relative > 0.0 && relative < 0.5) || desc.order < 1 || desc.order > maxButterworthOrder)
        return false;
    // The tangent pre-warps the cutoff, so the bilinear transform puts the corner exactly at the
    // requested frequency.
    const double k = std::tan(pi * relative);

    if (desc.useBiquads)
    {
        // Identical second-order sections: low-pass raises an odd order, high-pass rounds down.
        if (!highPass && desc.order % 2 != 0)
            desc.order += 1;
        // Order 3 as a low-pass has become 4 and gives two sections, while as a high-pass it stays
        // 3 and gives one. All sections share a single set of six taps, and each is 3 dB down at
        // the corner, so two of them are 6 dB down there.
        desc.numBiquads = desc.order / 2;
        desc.numTaps = 6;
        butterworthSection(desc.taps, k, sqrt2, false, highPass);
        return true;
    }

    // The true Butterworth response of the requested order, as a cascade of second-order
    // sections (poles paired conjugate by conjugate) and a first-order one for an odd order.
    const int n = desc.order;
    // An odd order has one real pole left after pairing: order 5 gives two pairs and one
    // first-order section.
    const int pairs = n / 2;
    for (int i = 0; i < pairs; ++i)
    {
        // The damping of the i-th pole pair. Order 2 gives sqrt2; order 4 gives 0.765 and then
        // 1.848, so the most resonant section runs first.
        const double d = 2.0 * std::sin(pi * (2.0 * (i + 1) - 1.0) / (2.0 * n));
        butterworthSection(desc.taps + 6 * i, k, d, false, highPass);
    }
    if (n % 2 != 0)
        butterworthSection(desc.taps + 6 * pairs, k, 0.0, true, highPass);
    // IIRFilterGeneric recognises a cascade with separate taps per section by exactly these two
    // relations to the order. Order 5 gives 3 sections and 18 taps, the first-order one starting
    // at tap 12. Change them only together with usesOwnSections.
    desc.numBiquads = (n + 1) / 2;
    desc.numTaps = 6 * desc.numBiquads;
    return true;
}

// Second-order low or high-pass with resonance q. The sample rate and q are divisors and must be
// nonzero. The order is left as the caller set it, and the generic filter runs this one section
// order / 2 times, so order 4 applies it twice.
void designCookbookPass(IIRFilterDesc& desc, const Parameters& p, bool highPass)
{
    const double w0 = 2.0 * pi * p.frequency / desc.sampleRate;
    const double cw = std::cos(w0), sw = std::sin(w0);
    const double alpha = sw / (2.0 * p.q);
    zeroTaps(desc);
    if (highPass)
        writeSection(desc.taps, (1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
    else
        writeSection(desc.taps, (1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
    desc.numTaps = 6;
}

// At 0 Hz the sine, and with it alpha, would be zero: the band-pass numerator would vanish and
// both poles would sit on the unit circle.
double atLeastTwoHertz(double f) { return f < 2.0 ? 2.0 : f; }

void designBandPass(IIRFilterDesc& desc, const Parameters& p)
{
    if (desc.useBiquads)
    {
        // Rounds an odd order up so that it divides into whole sections: 3 becomes 4, run as two
        // identical sections.
        if (desc.order % 2 != 0)
            desc.order += 1;
        desc.numBiquads = desc.order / 2;
    }
    const double w0 = 2.0 * pi * atLeastTwoHertz(p.frequency) / desc.sampleRate;
    const double cw = std::cos(w0), sw = std::sin(w0);
    const double alpha = sw / (2.0 * p.q);
    zeroTaps(desc);
    // The numerator alpha, 0, -alpha has its zeros at 0 Hz and at half the sample rate. At the
    // centre the gain is 1, so repeating the section narrows the band without moving the peak
    // level.
    writeSection(desc.taps, alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
    desc.numTaps = 6;
}

bool designPeakingOrShelf(IIRFilterDesc& desc, const Parameters& p, int32_t kind)
{
    // Order 2 without the cascade flag makes the generic filter run exactly one section, whatever
    // the caller had set.
    desc.order = 2;
    desc.useBiquads = false;
    zeroTaps(desc);
    desc.numTaps = 6;
    // The formulas take the square root of the linear gain, since numerator and denominator each
    // contribute one factor of it: gain 4 gives a = 2, and a peaking band reaches 2 * 2 = 4 at its
    // centre. A negative gain yields NaN here, which the comparison below turns into 0.
    const double root = std::sqrt(p.gain);
    const double a = root > 0.0 ? root : 0.0;
    const double w0 = 2.0 * pi * atLeastTwoHertz(p.frequency) / desc.sampleRate;
    const double cw = std::cos(w0), sw = std::sin(w0);
    const double alpha = sw / (2.0 * p.q);
    // Equals 2 * sqrt(a) * alpha, the slope term used by the two shelves only.
    const double beta = std::sqrt(a) * sw / p.q;
    double* t = desc.taps;
    switch (kind)
    {
        case iirPeaking:
            // A = 0 would divide by zero in the denominator: no usable filter.
            if (a == 0.0)
                return false;
            writeSection(t, 1.0 + alpha * a, -2.0 * cw, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cw, 1.0 - alpha / a);
            return true;
        // The gain is a * a at 0 Hz and 1 at half the sample rate.
        case iirLowShelf:
            writeSection(t, a * ((a + 1.0) - (a - 1.0) * cw + beta), 2.0 * a * ((a - 1.0) - (a + 1.0) * cw),
                         a * ((a + 1.0) - (a - 1.0) * cw - beta), (a + 1.0) + (a - 1.0) * cw + beta,
                         -2.0 * ((a - 1.0) + (a + 1.0) * cw), (a + 1.0) + (a - 1.0) * cw - beta);
            return true;
        // Reached for iirHighShelf only, since design passes no other kind. It mirrors the low
        // shelf: gain 1 at 0 Hz and a * a at half the sample rate.
        default:
            writeSection(t, a * ((a + 1.0) + (a - 1.0) * cw + beta), -2.0 * a * ((a - 1.0) + (a + 1.0) * cw),
                         a * ((a + 1.0) + (a - 1.0) * cw - beta), (a + 1.0) - (a - 1.0) * cw + beta,
                         2.0 * ((a - 1.0) - (a + 1.0) * cw), (a + 1.0) - (a - 1.0) * cw - beta);
            return true;
    }
}

// Numerator taps b0, b1, b2 for one sample rate. The denominators do not depend on the rate and
// are written in designRiaa.
struct RiaaRow
{
    int rate;
    double playback[3];
    double recording[3];
};

constexpr RiaaRow riaaRows[] = {
    { 8000,
      { 0.5009323156843, -0.1849584046286, -0.2621026251396 },
      { 1.996277678021, -3.454069575969, 1.461517270098 } },
    { 11025,
      { 0.3743748953856, -0.1382298191103, -0.195884034219 },
      { 2.671119277296, -4.621717675388, 1.955583132167 } },
    { 16000,
      { 0.2818945719821, -0.1040834633239, -0.1474955897549 },
      { 3.54742552497, -6.137951004373, 2.597145540529 } },
    { 22050,
      { 0.2818945719821, -0.1040834633239, -0.1474955897549 },
      { 3.54742552497, -6.137951004373, 2.597145540529 } },
    { 32000,
      { 0.1947949715718, -0.07192382292684, -0.1019224989373 },
      { 5.13360274103, -8.882442176321, 3.758419555777 } },
    { 44100,
      { 0.1718357476269, -0.0634466269077, -0.08990955291894 },
      { 5.819510863197, -10.06923818309, 4.260587454204 } },
    { 48000,
      { 0.1663632703638, -0.06142603324216, -0.08704619072061 },
      { 6.010942185814, -10.40046319984, 4.400738389679 } },
    { 64000,
      { 0.1480445463426, -0.05466224128122, -0.0774612917136 },
      { 6.75472366058, -11.68739486844, 4.945276598224 } },
    { 88200,
      { 0.1266541130703, -0.04676428722936, -0.06626918344267 },
      { 7.895519346026, -13.66126238842, 5.780477339228 } },
    { 96000,
      { 0.1207880121105, -0.04459835654186, -0.06319986566711 },
      { 8.278967279343, -14.32472511959, 6.06120771201 } },
    { 192000,
      { 0.07451436300135, -0.027512814149, -0.03898812183155 },
      { 13.42023147916, -23.22042357382, 9.825236384419 } },
};

bool designRiaa(IIRFilterDesc& desc, const Parameters& p)
{
    desc.order = 2;
    desc.useBiquads = false;
    desc.numTaps = 6;
    // Clearing before the search means that an unlisted rate leaves a0 = 0, which the generic
    // filter's init refuses.
    zeroTaps(desc);
    for (const RiaaRow& row : riaaRows)
    {
        // Only an exact match counts; nothing is interpolated between rows. The comparison is
        // reliable because integer rates are represented exactly in a double.
        if (static_cast<double>(row.rate) != desc.sampleRate)
            continue;
        if (p.mode == 1)
            writeSection(desc.taps, row.playback[0], row.playback[1], row.playback[2], 1.0, -1.730255071225,
                         0.732121230523);
        else
            writeSection(desc.taps, row.recording[0], row.recording[1], row.recording[2], 1.0, -0.369228334522,
                         -0.523229619917);
        return true;
    }
    // Six zero taps: no filter can run them, and the caller is told.
    return false;
}

void designAntiAliasing(IIRFilterDesc& desc, const Parameters& p)
{
    desc.order = 2;
    desc.useBiquads = false;
    const double r = p.ratio;
    // Cutoff as a fraction of the sample rate, so desc.sampleRate is not needed. Ratio 2 (halving
    // the rate) and ratio 0.5 both give 0.25.
    double c = r > 1.0 ? 0.5 / r : 0.5 * r;
    // Keeps the tangent above zero, because it is inverted below. Ratio 0 or a ratio above 500
    // ends up at this floor.
    c = c < 0.001 ? 0.001 : c;
    const double k = std::tan(pi * c);
    const double cc = 1.0 / k;
    // Butterworth low-pass written with 1 / k and already normalised to a0 = 1. For c = 0.25, cc
    // is 1 and n is 0.293, the same taps as butterworthSection gives for k = 1 and d = sqrt2.
    const double n = 1.0 / (1.0 + sqrt2 * cc + cc * cc);
    zeroTaps(desc);
    writeSection(desc.taps, n, 2.0 * n, n, 1.0, 2.0 * n * (1.0 - cc * cc), n * (1.0 - sqrt2 * cc + cc * cc));
    desc.numTaps = 6;
}

// Copies ready-made taps for the exact sample rate. The descriptor is written only after a row has
// matched, so an unlisted rate leaves it entirely unchanged.
bool designEqualLoudness(IIRFilterDesc& desc, bool yuleWalker)
{
    if (yuleWalker)
    {
        for (const auto& row : equalloudness::yuleWalker)
        {
            if (static_cast<double>(row.sampleRate) != desc.sampleRate)
                continue;
            // Order 10, no cascade and 22 = 2 * 10 + 2 taps are together what makes the generic
            // filter choose its direct form.
            desc.order = 10;
            desc.useBiquads = false;
            desc.numTaps = 22;
            zeroTaps(desc);
            std::copy(std::begin(row.taps), std::end(row.taps), desc.taps);
            return true;
        }
        return false;
    }
    for (const auto& row : equalloudness::highPass)
    {
        if (static_cast<double>(row.sampleRate) != desc.sampleRate)
            continue;
        desc.order = 2;
        desc.useBiquads = true;
        desc.numBiquads = 1;
        desc.numTaps = 6;
        zeroTaps(desc);
        std::copy(std::begin(row.taps), std::end(row.taps), desc.taps);
        return true;
    }
    return false;
}

bool needs(bool present, IIRFilterDesc& desc)
{
    // A kind designed on a descriptor without its parameters: refuse rather than read garbage.
    if (!present)
        zeroTaps(desc);
    return present;
}
} // namespace

// One flag per kind is enough: parametersOf sets hasQ only along with hasFrequency, and hasGain
// only along with both. The subclass need not match the kind; an IIRPeakingDesc of type
// iirButterworthLowPass is designed from its frequency alone.
bool IIRFilterFactory::design(Library::IIRFilters&, IIRFilterDesc& desc)
{
    const Parameters p = parametersOf(desc);
    switch (desc.type)
    {
        case iirButterworthLowPass:
        case iirButterworthHighPass:
            return needs(p.hasFrequency, desc) && designButterworth(desc, p, desc.type == iirButterworthHighPass);
        case iirLowPass:
        case iirHighPass:
            if (!needs(p.hasQ, desc))
                return false;
            designCookbookPass(desc, p, desc.type == iirHighPass);
            return true;
        case iirBandPass:
            if (!needs(p.hasQ, desc))
                return false;
            designBandPass(desc, p);
            return true;
        case iirPeaking:
        case iirLowShelf:
        case iirHighShelf: return needs(p.hasGain, desc) && designPeakingOrShelf(desc, p, desc.type);
        case iirRiaa: return needs(p.hasMode, desc) && designRiaa(desc, p);
        case iirAntiAliasing:
            if (!needs(p.hasRatio, desc))
                return false;
            designAntiAliasing(desc, p);
            return true;
        case iirEqualLoudnessYuleWalker:
        case iirEqualLoudnessHighPass: return designEqualLoudness(desc, desc.type == iirEqualLoudnessYuleWalker);
        default:
            zeroTaps(desc);
            // An order below 1 makes the generic filter's init return without changing the filter.
            desc.order = -1;
            return false;
    }
}

IIRFilter* IIRFilterFactory::create(Library::IIRFilters& factory, IIRFilterDesc* desc)
{
    // Only the generic backend has a filter class here, so callers must be ready for null.
    if (!Library::hasInstance() || Library::getInstance()->getBackend() != Library::genericBackend)
        return nullptr;
    // The caller owns the result and gives it back through destroy. A non-null pointer says that a
    // filter was made, not that desc could be designed.
    IIRFilter* filter = new IIRFilterGeneric();
    if (desc != nullptr)
    {
        design(factory, *desc);
        filter->init(*desc);
    }
    else
    {
        filter->init(IIRFilterDesc {}); // order -1: stays uninitialised
    }
    return filter;
}

IIRFilter* IIRFilterFactory::createIfNeeded(Library::IIRFilters& factory, IIRFilter*& filter)
{
    // If create returns null the pointer stays null, and the next call tries again.
    if (filter == nullptr)
        filter = create(factory, nullptr);
    return filter;
}

void IIRFilterFactory::init(Library::IIRFilters&, IIRFilter* filter, const IIRFilterDesc& desc)
{
    if (filter != nullptr)
        filter->init(desc);
}

void IIRFilterFactory::destroy(Library::IIRFilters&, IIRFilter*& filter)
{
    if (filter == nullptr)
        return;
    filter->free();
    delete filter;
    // The pointer is taken by reference and cleared, so a second destroy through it does nothing.
    // Other copies of the pointer are left dangling.
    filter = nullptr;
}
} // namespace qdp
