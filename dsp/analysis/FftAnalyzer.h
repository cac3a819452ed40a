#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** Magnitude spectrum of a real block: size = 2^order samples in, size / 2 magnitudes out, the DC
    bin set to 0. The magnitudes come either from a direct square root or from the shared
    square-root table, whichever a start-up measurement finds faster. init and release run outside
    the audio thread; getMagnitudes allocates nothing. One thread uses an analyser at a time. */
class FftAnalyzer
{
public:
    /** How init chooses the magnitude routine. */
    enum class MagnitudeMethod
    {
        measure, // time both and keep the faster (the table only when it exists)
        direct,  // always the square root
        table    // the shared table when it exists, else the square root
    };

    /** Entries of the shared table: sqrt(i / 4000) for 0 <= i < 200000. */
    static constexpr int sqrtTableSize = 200000;
    static constexpr float sqrtTableScale = 4000.0f;

    FftAnalyzer() = default;
    ~FftAnalyzer();

    /** Builds the shared square-root table; a second call while it exists does nothing. */
    static void createSqrtTable();
    /** Drops the application's hold on the table: later analysers use the square root. Analysers
        that chose the table keep their own hold, so the table outlives every one of them. */
    static void releaseSqrtTable();
    static bool hasSqrtTable();

    /** a^2 + b^2 below 50 from the shared table (truncated index), else the square root. */
    static float tableMagnitude(float a, float b);

    /** Plans the transform (outside the audio thread); false for an order outside 1..20 or when
        memory runs out. */
    bool init(int order, MagnitudeMethod method = MagnitudeMethod::measure);
    /** size floats in, size / 2 magnitudes out; the input is not changed. */
    void getMagnitudes(const float* input, float* output);
    void release();

    bool isInitialised() const { return plan != nullptr; }
    int getOrder() const { return order; }
    int getSize() const { return size; }
    /** True when this analyser computes square roots directly rather than reading the table. */
    bool usesDirectMagnitudes() const { return useKit; }

    /** The shared table's storage; the analysers hold one reference each while they read it. */
    using SqrtTable = std::vector<float>;

private:
    bool measureDirectIsFaster(const SqrtTable& table) const;

    int order = 0;
    int size = 0;
    bool useKit = true;
    void* plan = nullptr; // fftwf_plan
    float* timeBuffer = nullptr;
    float* spectrum = nullptr; // size + 2 floats: R0, 0, R1, I1, ..., R(size/2), 0
    std::shared_ptr<const SqrtTable> table;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FftAnalyzer)
};
