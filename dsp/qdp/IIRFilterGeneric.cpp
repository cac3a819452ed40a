/*
 * Filters audio blocks in place, using one of three layouts that init picks from the descriptor:
 * one set of taps repeated over several sections, separate taps per section, or a single direct
 * form of higher order. init stores the taps already divided by a0, so the sample loops need no
 * division, and clears the memory only when the structure changes. process sends the whole block
 * through one section after another, while processBeside advances a section of each of two filters
 * sample by sample.
 */
#include "dsp/qdp/IIRFilterGeneric.h"

#include <algorithm>

namespace qdp
{
namespace
{
// Outputs this small are set to zero, which keeps denormals out of the recursion.
constexpr double flushLevel = 1e-8;

// NaN fails both comparisons and is passed on unchanged.
inline double flush(double y) { return (y >= -flushLevel && y <= flushLevel) ? 0.0 : y; }

// Order 5, for example, needs 3 sections and 18 taps. A Butterworth design with useBiquads set has
// only six taps and belongs to the shared layout.
bool usesOwnSections(const IIRFilterDesc& desc)
{
    // The factory's Butterworth designs: one set of taps per section, the last one first order
    // for an odd order.
    return (desc.type == iirButterworthLowPass || desc.type == iirButterworthHighPass) && !desc.useBiquads
           && desc.numBiquads >= 1 && desc.numBiquads == (desc.order + 1) / 2 && desc.numTaps == 6 * desc.numBiquads
           && desc.numTaps <= IIRFilterDesc::maxTaps;
}

// The Yule-Walker design qualifies with order 10 and 22 taps.
bool usesDirectForm(const IIRFilterDesc& desc)
{
    // Order 2 in direct form is one second-order section; handled as such.
    return !desc.useBiquads && desc.order != 2 && desc.numTaps == 2 * desc.order + 2
           && desc.order <= IIRFilterGeneric::maxDirectOrder;
}
} // namespace

// A copy gets the coefficients and layout, but not the signal memory of the original.
IIRFilterGeneric::IIRFilterGeneric(const IIRFilterGeneric& other)
    : IIRFilter(other), layout(other.layout), numSections(other.numSections)
{
}

void IIRFilterGeneric::clearMemory()
{
    std::fill(std::begin(stages), std::end(stages), Section {});
    std::fill(std::begin(inputHistory), std::end(inputHistory), 0.0);
    std::fill(std::begin(outputHistory), std::end(outputHistory), 0.0);
}

void IIRFilterGeneric::reset() { clearMemory(); }

void IIRFilterGeneric::free()
{
    initialised = false;
    numSections = 0;
    clearMemory();
}

void IIRFilterGeneric::init(const IIRFilterDesc& desc)
{
    // Every refusal in init comes before the first write to the filter, so a rejected descriptor
    // leaves the current coefficients and memory working.
    if (desc.order < 1 || desc.numTaps < 0 || desc.numTaps > IIRFilterDesc::maxTaps)
        return;

    Layout newLayout = Layout::sharedSection;
    // Default for the shared layout: order 4 runs the six taps twice, order 2 once.
    int newSections = desc.order / 2;
    if (usesOwnSections(desc))
    {
        newLayout = Layout::ownSections;
        newSections = desc.numBiquads;
    }
    else if (usesDirectForm(desc))
    {
        newLayout = Layout::directForm;
        newSections = 0;
    }
    if (newSections > maxSections)
        return;

    // A zero a0 (a failed design) cannot be normalised: keep what the filter had.
    if (desc.numTaps >= 4)
    {
        // a0 follows b0..bN, so it is at index N + 1: tap 11 for order 10.
        if (newLayout == Layout::directForm && desc.taps[desc.order + 1] == 0.0)
            return;
        if (newLayout == Layout::ownSections)
            for (int s = 0; s < newSections; ++s)
                if (desc.taps[6 * s + 3] == 0.0)
                    return;
        if (newLayout == Layout::sharedSection && desc.taps[3] == 0.0)
            return;
    }

    // With an unchanged structure the memory is kept, so new coefficients can arrive mid-signal
    // without the jump that cleared history would cause. The member order still holds the old
    // value here and must not be assigned earlier.
    const bool structureChanged =
        newLayout != layout || newSections != numSections || (newLayout == Layout::directForm && desc.order != order);
    if (structureChanged)
    {
        // free sets numSections to 0, so the new values have to be stored after it.
        free();
        layout = newLayout;
        numSections = newSections;
    }
    order = desc.order;

    // Otherwise a shorter set would leave old taps behind its end.
    clearTaps();
    numTaps = desc.numTaps;
    if (numTaps >= 4)
    {
        if (layout == Layout::directForm)
        {
            const double a0 = desc.taps[order + 1];
            for (int i = 0; i < numTaps; ++i)
                taps[i] = desc.taps[i] / a0;
        }
        else
        {
            // Each six-tap group by its own a0; tap 3 of a group (a0 itself) is kept as designed.
            for (int i = 0; i < numTaps; ++i)
            {
                // Tap 8 is in group 1 and is divided by tap 9, the a0 of that group.
                const int group = i / 6;
                const double a0 = desc.taps[6 * group + 3];
                taps[i] = (i % 6 == 3) ? desc.taps[i] : desc.taps[i] / a0;
            }
        }
    }
    else
    {
        // Fewer than four taps contain no a0 to divide by; process leaves the audio untouched for
        // such a filter.
        for (int i = 0; i < numTaps; ++i)
            taps[i] = desc.taps[i];
    }
    initialised = true;
}

/** One biquad section's recursion over its state, held in locals while a loop runs. */
struct IIRFilterGeneric::SectionRun
{
    // Expects normalised taps and skips c[3], where a0 is kept.
    SectionRun(const Section& s, const double* c)
        : b0(c[0]), b1(c[1]), b2(c[2]), a1(c[4]), a2(c[5]), x1(s.x1), x2(s.x2), y1(s.y1), y2(s.y2)
    {
    }
    float step(float x)
    {
        // The sum is formed in double, but the state is float: the next step feeds back the
        // flushed output after rounding, exactly as it was written to the block.
        const double y = flush(b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = static_cast<float>(y);
        return y1;
    }
    // Needed after each loop, or the next block would continue from the old state.
    void store(Section& s) const { s = { x1, x2, y1, y2 }; }

    const double b0, b1, b2, a1, a2;
    float x1, x2, y1, y2;
};

void IIRFilterGeneric::processSection(Section& s, const double* c, float* data, int32_t count)
{
    SectionRun run(s, c);
    for (int32_t i = 0; i < count; ++i)
        data[i] = run.step(data[i]);
    run.store(s);
}

// The two sections must be distinct, as each runs on a local copy of its state and the later store
// would overwrite the earlier.
void IIRFilterGeneric::processSectionPair(Section& s, const double* c, float* data, Section& t, const double* d,
                                          float* otherData, int32_t count)
{
    // processSection's recursion twice over, step by step: neither waits on the other.
    SectionRun run(s, c), other(t, d);
    for (int32_t i = 0; i < count; ++i)
    {
        data[i] = run.step(data[i]);
        otherData[i] = other.step(otherData[i]);
    }
    run.store(s);
    other.store(t);
}

void IIRFilterGeneric::processBeside(IIRFilter& other, float* data, float* otherData, int32_t count)
{
    auto* twin = dynamic_cast<IIRFilterGeneric*>(&other);
    // Interleaving needs two different filters, two different blocks and sections on both sides.
    // Everything else runs one filter after the other.
    if (twin == nullptr || twin == this || data == nullptr || otherData == nullptr || data == otherData || count <= 0
        || !runsSections() || !twin->runsSections())
    {
        IIRFilter::processBeside(other, data, otherData, count);
        return;
    }
    // Each filter's sections in their order; the ones the other lacks run alone after.
    const int both = std::min(numSections, twin->numSections);
    // With 3 and 2 sections, two pairs run interleaved and the third section runs alone
    // afterwards. Each filter still passes through its own sections in sequence.
    for (int s = 0; s < both; ++s)
        processSectionPair(stages[s], sectionTaps(s), data, twin->stages[s], twin->sectionTaps(s), otherData, count);
    for (int s = both; s < numSections; ++s)
        processSection(stages[s], sectionTaps(s), data, count);
    for (int s = both; s < twin->numSections; ++s)
        twin->processSection(twin->stages[s], twin->sectionTaps(s), otherData, count);
}

void IIRFilterGeneric::processDirectForm(float* data, int32_t count)
{
    const int n = order;
    const double* b = taps;
    // a[0] is the normalised a0, so the feedback sum starts at a[1].
    const double* a = taps + n + 1;
    for (int32_t i = 0; i < count; ++i)
    {
        const double x = data[i];
        double y = b[0] * x;
        for (int k = 1; k <= n; ++k)
            y += b[k] * inputHistory[k - 1] - a[k] * outputHistory[k - 1];
        // Flushed before it enters the history, so that tiny values do not circulate.
        y = flush(y);
        // Shifts from the oldest entry down, so each value is moved before its slot is
        // overwritten.
        for (int k = n - 1; k > 0; --k)
        {
            inputHistory[k] = inputHistory[k - 1];
            outputHistory[k] = outputHistory[k - 1];
        }
        inputHistory[0] = x;
        outputHistory[0] = y;
        data[i] = static_cast<float>(y);
    }
}

void IIRFilterGeneric::process(float* data, int32_t count)
{
    if (!initialised || bypassed || data == nullptr || count <= 0)
        return;
    if (layout == Layout::directForm)
    {
        processDirectForm(data, count);
        return;
    }
    // A section reads taps up to index 5.
    if (numTaps < 6)
        return;
    // Each section has its own state in stages, even where all share the same taps, and takes the
    // previous section's output as its input.
    for (int s = 0; s < numSections; ++s)
        processSection(stages[s], layout == Layout::ownSections ? taps + 6 * s : taps, data, count);
}
} // namespace qdp
