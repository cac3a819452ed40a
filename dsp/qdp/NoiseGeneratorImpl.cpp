/*
 * Produces uniform and Gaussian samples from a random state owned by each object. init copies the
 * parameters and restarts that state from the seed given at construction, so equal seeds and
 * parameters repeat the same samples. matches compares parameters, which lets an owner skip a
 * needless restart. Descriptors are told apart by their dynamic class, not by their type field.
 */
#include "dsp/qdp/NoiseGeneratorImpl.h"

#include <cmath>

namespace qdp
{
bool UniformImpl::init(const NoiseGeneratorDesc& desc)
{
    auto* d = dynamic_cast<const UniformNoiseGeneratorDesc*>(&desc);
    if (d == nullptr)
        return false;
    low = d->low;
    high = d->high;
    state.setSeed(seed);
    return true;
}

void UniformImpl::getDesc(NoiseGeneratorDesc& desc) const
{
    desc.type = noiseUniform;
    if (auto* d = dynamic_cast<UniformNoiseGeneratorDesc*>(&desc))
    {
        d->low = low;
        d->high = high;
    }
}

bool UniformImpl::matches(const NoiseGeneratorDesc* desc) const
{
    auto* d = dynamic_cast<const UniformNoiseGeneratorDesc*>(desc);
    return d != nullptr && d->low == low && d->high == high;
}

void UniformImpl::generate(float* dst, uint32_t count)
{
    // With low -1 and high 1, a draw of 0.25 gives -1 + 0.25 x 2 = -0.5.
    const float range = high - low;
    for (uint32_t i = 0; i < count; ++i)
        dst[i] = low + state.nextFloat() * range;
}

bool GaussianImpl::init(const NoiseGeneratorDesc& desc)
{
    auto* d = dynamic_cast<const GaussianNoiseGeneratorDesc*>(&desc);
    if (d == nullptr)
        return false;
    mean = d->mean;
    stdDev = d->stdDev;
    state.setSeed(seed);
    // A leftover value from the earlier sequence would otherwise become the first sample.
    hasSpare = false;
    return true;
}

void GaussianImpl::getDesc(NoiseGeneratorDesc& desc) const
{
    desc.type = noiseGaussian;
    if (auto* d = dynamic_cast<GaussianNoiseGeneratorDesc*>(&desc))
    {
        d->mean = mean;
        d->stdDev = stdDev;
    }
}

bool GaussianImpl::matches(const NoiseGeneratorDesc* desc) const
{
    auto* d = dynamic_cast<const GaussianNoiseGeneratorDesc*>(desc);
    return d != nullptr && d->mean == mean && d->stdDev == stdDev;
}

void GaussianImpl::generate(float* dst, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        double z;
        if (hasSpare)
        {
            z = spare;
            hasSpare = false;
        }
        else
        {
            double u, v, s;
            do
            {
                u = 2.0 * (static_cast<double>(state.next()) * (1.0 / 4294967296.0)) - 1.0;
                v = 2.0 * (static_cast<double>(state.next()) * (1.0 / 4294967296.0)) - 1.0;
                // Only points inside the unit circle are kept, about 78.5% of draws; s = 0 would
                // break the logarithm and the division.
                s = u * u + v * v;
            } while (s >= 1.0 || s == 0.0);
            // u = v = 0.5 gives s = 0.5, m about 1.665 and z about 0.833.
            const double m = std::sqrt(-2.0 * std::log(s) / s);
            z = u * m;
            // Kept across calls, so splitting a block does not change the sequence.
            spare = v * m;
            hasSpare = true;
        }
        dst[i] = static_cast<float>(mean + stdDev * z);
    }
}
} // namespace qdp
