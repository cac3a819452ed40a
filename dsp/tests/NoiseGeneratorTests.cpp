/*
 * Drives noise generators both through the library's factory and directly, checking their
 * distributions, seeds and descriptors. A generator starts without a type and writes nothing until
 * init gives it a descriptor; the descriptor sets type and parameters, while the seed decides the
 * sequence. The fixture selects the generic backend before each test, because the factory cannot
 * create a generator without one.
 */
#include "dsp/qdp/NoiseGeneratorFactory.h"
#include "dsp/qdp/NoiseGeneratorGeneric.h"

#include "dsp/tests/DspTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
class NoiseGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override { dsptest::useGenericBackend(); }
    qdp::Library::NoiseGenerators& factory() { return qdp::Library::getInstance()->getNoiseGenerators(); }

    // Returns the next n samples; the generator moves on, so a second call continues the sequence.
    std::vector<float> generate(qdp::NoiseGenerator& g, uint32_t n)
    {
        std::vector<float> v(n);
        g.generate(v.data(), n);
        return v;
    }
};

TEST_F(NoiseGeneratorTest, UniformAndGaussianDistributions)
{
    qdp::NoiseGenerator* g = qdp::NoiseGeneratorFactory::create(factory());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getType(), qdp::noiseNone);
    // The marker value 7 shows that a generator without a type leaves the buffer as it was, rather
    // than filling it with zeros.
    std::vector<float> untouched(4, 7.0f);
    g->generate(untouched.data(), 4);
    EXPECT_EQ(untouched, std::vector<float>(4, 7.0f));

    qdp::NoiseGeneratorFactory::init(factory(), g, qdp::UniformNoiseGeneratorDesc(-0.5f, 0.25f));
    EXPECT_EQ(g->getType(), qdp::noiseUniform);
    const auto u = generate(*g, 100000);
    double sum = 0.0;
    // The extremes start beyond the far side of the range, so the first sample replaces both.
    float lo = 1.0f, hi = -1.0f;
    for (float v : u)
    {
        sum += v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, -0.5f);
    EXPECT_LT(hi, 0.25f);
    // The range is 0.75 wide, so about 1333 of 100000 samples should fall within 0.01 of each end.
    // The upper end itself is excluded.
    EXPECT_LT(lo, -0.49f);
    EXPECT_GT(hi, 0.24f);
    EXPECT_NEAR(sum / u.size(), -0.125, 0.005);

    // The same generator object changes type here; no destroy and create is needed in between.
    qdp::NoiseGeneratorFactory::init(factory(), g, qdp::GaussianNoiseGeneratorDesc(2.0f, 0.5f));
    EXPECT_EQ(g->getType(), qdp::noiseGaussian);
    // The count is odd, so the request does not divide into pairs of samples.
    const auto n = generate(*g, 100001);
    double s = 0.0, s2 = 0.0;
    for (float v : n)
    {
        s += v;
        s2 += double(v) * v;
    }
    const double mean = s / n.size();
    EXPECT_NEAR(mean, 2.0, 0.01);
    // The deviation is the root of the mean square less the squared mean, ideally 4.25 - 4 = 0.25,
    // whose root is 0.5.
    EXPECT_NEAR(std::sqrt(s2 / n.size() - mean * mean), 0.5, 0.01);

    qdp::GaussianNoiseGeneratorDesc back;
    g->getDesc(back);
    EXPECT_EQ(back.type, qdp::noiseGaussian);
    EXPECT_EQ(back.mean, 2.0f);
    EXPECT_EQ(back.stdDev, 0.5f);
    qdp::NoiseGeneratorFactory::destroy(factory(), g);
    EXPECT_EQ(g, nullptr);
    // destroy has set the pointer to null, and a second call must accept that.
    qdp::NoiseGeneratorFactory::destroy(factory(), g);
}

TEST_F(NoiseGeneratorTest, GeneratorsMadeAtOnceProduceDifferentNoise)
{
    // One generator per channel, made in the same instant: the channels must not be identical.
    qdp::NoiseGeneratorGeneric left, right;
    left.init(qdp::UniformNoiseGeneratorDesc(0.0f, 1.0f));
    right.init(qdp::UniformNoiseGeneratorDesc(0.0f, 1.0f));
    EXPECT_NE(left.getSeed(), right.getSeed());
    EXPECT_NE(generate(left, 64), generate(right, 64));
}

TEST_F(NoiseGeneratorTest, InitKeepsTheSequenceOnlyForAnEqualDescriptor)
{
    qdp::NoiseGeneratorGeneric g;
    g.init(qdp::UniformNoiseGeneratorDesc(0.0f, 1.0f));
    const uint64_t seed = g.getSeed();
    // Repeating an equal descriptor must not restart the noise, so the seed stays; a changed
    // maximum below brings a new one.
    g.init(qdp::UniformNoiseGeneratorDesc(0.0f, 1.0f));
    EXPECT_EQ(g.getSeed(), seed);
    g.init(qdp::UniformNoiseGeneratorDesc(0.0f, 2.0f));
    EXPECT_NE(g.getSeed(), seed);

    qdp::UniformImpl uniform(1);
    uniform.init(qdp::UniformNoiseGeneratorDesc(0.0f, 1.0f));
    const qdp::GaussianNoiseGeneratorDesc gaussian(0.0f, 1.0f);
    const qdp::UniformNoiseGeneratorDesc same(0.0f, 1.0f);
    // A Gaussian descriptor with the same two numbers must still not match: the type is compared
    // too.
    EXPECT_FALSE(uniform.matches(&gaussian));
    EXPECT_FALSE(uniform.matches(nullptr));
    EXPECT_TRUE(uniform.matches(&same));

    // A type that no generator implements leaves this one without a type, even though it was
    // uniform before.
    g.init(qdp::NoiseGeneratorDesc(5));
    EXPECT_EQ(g.getType(), qdp::noiseNone);
}

TEST_F(NoiseGeneratorTest, ACopyTakesTypeAndParametersWithItsOwnSeed)
{
    qdp::NoiseGeneratorGeneric original;
    original.init(qdp::GaussianNoiseGeneratorDesc(0.5f, 0.1f));
    qdp::NoiseGeneratorGeneric copy(original);
    EXPECT_EQ(copy.getType(), qdp::noiseGaussian);
    qdp::GaussianNoiseGeneratorDesc d;
    copy.getDesc(d);
    EXPECT_EQ(d.mean, 0.5f);
    EXPECT_EQ(d.stdDev, 0.1f);
    // A copy with the same seed would repeat the original's noise, which would make two channels
    // identical.
    EXPECT_NE(copy.getSeed(), original.getSeed());
}

TEST_F(NoiseGeneratorTest, ASeedReproducesTheSequenceAndKeepsTheParameters)
{
    qdp::NoiseGeneratorGeneric a, b;
    a.init(qdp::UniformNoiseGeneratorDesc(-2.0f, -1.0f));
    b.init(qdp::UniformNoiseGeneratorDesc(-2.0f, -1.0f));
    generate(a, 17); // a's place in its old sequence does not matter
    a.setSeed(42);
    b.setSeed(42);
    EXPECT_EQ(a.getSeed(), 42u);
    const auto first = generate(a, 256);
    EXPECT_EQ(first, generate(b, 256));
    for (float v : first)
        EXPECT_TRUE(v >= -2.0f && v < -1.0f) << v;
    b.setSeed(43);
    EXPECT_NE(first, generate(b, 256));

    qdp::NoiseGeneratorGeneric empty;
    // Seeding before init is allowed and does not give the generator a type.
    empty.setSeed(1);
    EXPECT_EQ(empty.getType(), qdp::noiseNone);
}

TEST_F(NoiseGeneratorTest, CreateNeedsASelectedBackend)
{
    qdp::Library::NoiseGenerators& facade = factory();
    // After shutdown no backend is selected, so creation gives null and g stays null; the later
    // call can therefore still create one.
    qdp::shutdown();
    qdp::NoiseGenerator* g = nullptr;
    EXPECT_EQ(qdp::NoiseGeneratorFactory::createIfNeeded(facade, g), nullptr);
    dsptest::useGenericBackend();
    EXPECT_NE(qdp::NoiseGeneratorFactory::createIfNeeded(factory(), g), nullptr);
    qdp::NoiseGeneratorFactory::destroy(factory(), g);
}
} // namespace
