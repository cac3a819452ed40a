#pragma once

#include "dsp/qdp/Library.h"
#include "dsp/units/Unit.h"
#include "fx/base/Fx.h"
#include "fx/base/ParametersWrapper.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <vector>

// Offline rendering helpers and small test effects for the effect tests.

namespace fxtest
{
using Channels = std::vector<std::vector<float>>;

inline constexpr double rate = 44100.0;
inline constexpr int blockSize = 256;

/** The signal library's backend, which the program installs at start-up (aligned allocation,
    vector operations, filters). */
inline void useSignalLibrary()
{
    if (!qdp::Library::hasInstance() || qdp::Library::getInstance()->getBackend() == qdp::Library::noBackend)
        qdp::initialise();
}

/** Two sines and a seeded crackle per channel, different per channel. */
inline Channels programme(int channels, int n)
{
    Channels c(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(n)));
    juce::Random random(77);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            c[static_cast<size_t>(ch)][static_cast<size_t>(i)] = static_cast<float>(
                0.4 * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * (ch + 1) * i / rate)
                + 0.2 * std::sin(2.0 * juce::MathConstants<double>::pi * (3150.0 + 400.0 * ch) * i / rate + 0.3)
                + 0.05 * (random.nextFloat() * 2.0f - 1.0f));
    return c;
}

/** Renders input through unit in blocks of blockSize (input length a multiple of it) and
    allocates nothing while doing so: run it under the audio-thread check. beforeBlock runs
    before each block with the block index. */
class Renderer
{
public:
    Renderer(int channels, int samples) : block(channels, blockSize), output(programme(channels, samples)) {}

    const Channels& render(audio::Unit& unit, const Channels& input, const std::function<void(int)>& beforeBlock = {})
    {
        const int n = static_cast<int>(input[0].size());
        for (int start = 0, index = 0; start < n; start += blockSize, ++index)
        {
            for (int c = 0; c < block.getNumChannels(); ++c)
                std::copy_n(input[static_cast<size_t>(c)].data() + start, blockSize, block.getWritePointer(c));
            if (beforeBlock)
                beforeBlock(index);
            audio::ProcessContext context { &block };
            unit.process(context);
            for (int c = 0; c < block.getNumChannels(); ++c)
                std::copy_n(block.getReadPointer(c), blockSize, output[static_cast<size_t>(c)].data() + start);
        }
        return output;
    }

private:
    juce::AudioBuffer<float> block;
    Channels output;
};

/** Largest absolute difference between two renders. */
inline double maxDifference(const Channels& a, const Channels& b)
{
    double d = 0.0;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
            d = std::max(d, std::abs(static_cast<double>(a[c][i]) - b[c][i]));
    return d;
}

/** The process-wide scratch buffer, sized as the session sizes it. */
class ScratchBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useSignalLibrary();
        fx::prepareScratchBuffer(blockSize);
    }
    void TearDown() override { fx::releaseScratchBuffer(); }
};

/** A wrapper of declared parameters whose time parameters record what the time tweaks hand
    them; ranges per parameter (none when min > max). */
class RecordingWrapper : public fx::ParametersWrapper
{
public:
    struct Parameter
    {
        juce::String name;
        bool isTime = false;
        double minMs = 1.0;
        double maxMs = 0.0; // below minMs: no range
        double defaultValue = 0.5;
    };

    struct Call
    {
        int index;
        bool normalised;
        double value;
    };

    explicit RecordingWrapper(std::vector<Parameter> list, bool poller = false)
        : parameters(std::move(list)), wantsPoller(poller)
    {
    }

    bool hasTimeParameters() override
    {
        for (const auto& p : parameters)
            if (p.isTime)
                return true;
        return false;
    }
    bool needsTweakPoller() override { return wantsPoller; }
    int getNumParameters() override { return static_cast<int>(parameters.size()); }
    void getTimeParameters(std::vector<fx::TimeParameter>& list) override
    {
        list.resize(parameters.size());
        for (size_t i = 0; i < parameters.size(); ++i)
            list[i] = { parameters[i].name, parameters[i].isTime ? 1 : 0, parameters[i].defaultValue };
    }
    bool getTimeParameterRange(int index, double& minMs, double& maxMs) override
    {
        const auto& p = parameters[static_cast<size_t>(index)];
        if (!p.isTime || p.minMs > p.maxMs)
            return false;
        minMs = p.minMs;
        maxMs = p.maxMs;
        return true;
    }
    void setTimeParameter(int index, bool normalised, double value) override
    {
        calls.push_back({ index, normalised, value });
    }

    std::vector<Parameter> parameters;
    std::vector<Call> calls;
    bool wantsPoller;
};

/** An effect with plain stored own tweaks (kind 1) that records the states its processing saw. */
class ProbeFx : public fx::Fx
{
public:
    ProbeFx(int ownTweaks, fx::ParametersWrapper* wrapper)
        : Fx("Probe", wrapper), stored(static_cast<size_t>(ownTweaks))
    {
        for (int i = 0; i < ownTweaks; ++i)
            infos.emplace_back("Own" + juce::String(i), fx::TweakInfo::normalKind, 0, 3, 0.5, 1);
        seen.reserve(64);
        requests.reserve(64);
    }

    int getNumOwnTweaks() override { return static_cast<int>(stored.size()); }
    const fx::TweakInfo& getOwnTweakInfo(int index) override { return infos[static_cast<size_t>(index)]; }
    fx::Tweak& getOwnTweak(int index) override { return stored[static_cast<size_t>(index)]; }
    void setOwnTweak(int index, const fx::Tweak& tweak) override { stored[static_cast<size_t>(index)].assign(tweak); }

    std::vector<int32_t> seen;
    std::vector<int> requests;

protected:
    void describeOwn(audio::UnitDescription&) override {}
    void prepareOwn(const audio::ProcessSetup&) override {}
    void processOwn(audio::ProcessContext&) override
    {
        if (seen.size() < seen.capacity())
            seen.push_back(getState());
    }
    void releaseOwn() override {}
    void stateRequested(int requested) override
    {
        if (requests.size() < requests.capacity())
            requests.push_back(requested);
    }

private:
    std::vector<fx::MultiTweak<1>> stored;
    std::vector<fx::TweakInfo> infos;
};

/** Counts notifications from one tweakable. */
class CountingListener : public fx::TweakableListener
{
public:
    void tweakableChanged(fx::Tweakable*) override { ++changes; }
    void tweakableAboutToBeDeleted(fx::Tweakable* t) override { deleted = t; }

    std::atomic<int> changes { 0 };
    fx::Tweakable* deleted = nullptr;
};
} // namespace fxtest
