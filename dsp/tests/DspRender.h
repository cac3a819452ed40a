#pragma once

#include "dsp/jfx/Dsp.h"

#include <algorithm>
#include <vector>

namespace dsptest
{
/** Interleaved frames of channels samples through dsp, in blocks of block frames. */
inline std::vector<float> renderDsp(jfx::Dsp& dsp, std::vector<float> interleaved, int channels, int block = 256)
{
    const int frames = static_cast<int>(interleaved.size()) / channels;
    for (int start = 0; start < frames; start += block)
        dsp.process(interleaved.data() + static_cast<size_t>(start) * channels, std::min(block, frames - start));
    return interleaved;
}

/** The named exposed parameter's index, or -1. */
inline int parameterIndex(jfx::Dsp& dsp, const char* name)
{
    for (int i = 0; i < dsp.getNumParameters(); ++i)
        if (dsp.getParameterInfo(i).name == name)
            return i;
    return -1;
}

inline void setParameter(jfx::Dsp& dsp, const char* name, float value)
{
    dsp.setParameter(parameterIndex(dsp, name), value);
}

/** Channel c of interleaved frames. */
inline std::vector<float> channel(const std::vector<float>& interleaved, int channels, int c)
{
    std::vector<float> v;
    for (size_t i = static_cast<size_t>(c); i < interleaved.size(); i += static_cast<size_t>(channels))
        v.push_back(interleaved[i]);
    return v;
}
} // namespace dsptest
