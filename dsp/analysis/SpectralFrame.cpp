/*
 * Joins the stored tail of earlier samples with hop new ones, windows the frame, swaps its halves
 * and has the FFT write the magnitudes. Until init has set length, process returns and leaves the
 * output untouched.
 */
#include "dsp/analysis/SpectralFrame.h"

#include <algorithm>
#include <cmath>

bool SpectralFrame::init(int frameLength, int frameHop)
{
    if (frameLength < 2 || (frameLength & (frameLength - 1)) != 0 || frameHop < 1)
        return false;
    length = frameLength;
    // With length 256 and a requested hop of 200 this becomes 128, and process then reads 128
    // samples per call.
    hop = frameLength < 2 * frameHop ? frameLength / 2 : frameHop;
    const size_t n = static_cast<size_t>(length);
    window.assign(n, 0.0f);
    for (int i = 0; i < length; ++i)
        window[static_cast<size_t>(i)] =
            static_cast<float>(0.5 * (1.0 - std::cos(2.0 * 3.141592653589793 * i / (length - 1))));
    frame.assign(n, 0.0f);
    swapped.assign(n, 0.0f);
    tail.assign(static_cast<size_t>(length - hop), 0.0f);
    int order = 0;
    // Finds log2 of the length: 256 stops at order 8, because 1 << 9 exceeds it.
    while ((1 << (order + 1)) <= length)
        ++order;
    return fft.init(order);
}

void SpectralFrame::process(const float* newSamples, float* magnitudes)
{
    if (length == 0)
        return;
    const int keep = length - hop;
    std::copy(tail.begin(), tail.end(), frame.begin());
    std::copy(newSamples, newSamples + hop, frame.begin() + keep);
    // The tail is saved before windowing, because the next frame needs these samples unweighted.
    std::copy(frame.end() - keep, frame.end(), tail.begin());
    for (int i = 0; i < length; ++i)
        frame[static_cast<size_t>(i)] *= window[static_cast<size_t>(i)];
    // Swap the halves: the window's centre becomes time zero (changes phases, not magnitudes).
    const int half = length / 2;
    std::copy(frame.begin() + half, frame.end(), swapped.begin());
    std::copy(frame.begin(), frame.begin() + half, swapped.begin() + (length - half));
    fft.getMagnitudes(swapped.data(), magnitudes);
}
