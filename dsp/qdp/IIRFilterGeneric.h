#pragma once

#include "dsp/qdp/IIRFilter.h"

namespace qdp
{
/** The plain-code filter. It runs every design the factory makes: cascades of identical
    second-order sections, cascades of distinct sections (the Butterworth designs of any order)
    and direct-form designs of any order up to 23 (the equal-loudness section, first-order cuts).
    The recursion runs in double on float samples; no call allocates. */
class IIRFilterGeneric : public IIRFilter
{
public:
    static constexpr int maxSections = 32;
    static constexpr int maxDirectOrder = IIRFilterDesc::maxTaps / 2 - 1;

    IIRFilterGeneric() = default;
    /** Same order, taps and structure as other, with fresh (zero) memory. */
    IIRFilterGeneric(const IIRFilterGeneric& other);
    ~IIRFilterGeneric() override = default;

    void reset() override;
    void process(float* data, int32_t count) override;
    void processBeside(IIRFilter& other, float* data, float* otherData, int32_t count) override;
    void init(const IIRFilterDesc& desc) override;
    void free() override;

    /** Second-order sections in the cascade (0 for a direct-form design). */
    int getNumSections() const { return numSections; }
    bool isDirectForm() const { return layout == Layout::directForm; }

private:
    enum class Layout
    {
        sharedSection, // every section uses taps 0..5
        ownSections,   // section i uses taps 6i..6i+5
        directForm     // b0..bN, a0..aN
    };

    struct Section
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };
    struct SectionRun;

    void processSection(Section& section, const double* c, float* data, int32_t count);
    static void processSectionPair(Section& section, const double* c, float* data, Section& otherSection,
                                   const double* otherC, float* otherData, int32_t count);
    /** True where process would run the cascade of sections. */
    bool runsSections() const { return initialised && !bypassed && layout != Layout::directForm && numTaps >= 6; }
    const double* sectionTaps(int s) const { return layout == Layout::ownSections ? taps + 6 * s : taps; }
    void processDirectForm(float* data, int32_t count);
    void clearMemory();

    Layout layout = Layout::sharedSection;
    int numSections = 0;
    Section stages[maxSections];
    // Direct-form history, most recent first; kept in double because high orders are sensitive.
    double inputHistory[maxDirectOrder] = {};
    double outputHistory[maxDirectOrder] = {};

    JUCE_LEAK_DETECTOR(IIRFilterGeneric)
};
} // namespace qdp
