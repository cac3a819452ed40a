/*
 * Tests what the effects built on Dsp share: the numbering and mapping of their exposed
 * parameters, the kernel instance chosen for each sample rate, and the text shown for a value.
 * Callers see exposed indices, while a kernel's own values are numbered with hidden parameters
 * included, so the two differ. Parameters are therefore looked up by name in the tests on values
 * and texts, and the index found is passed on to the getters and setters.
 */
#include "dsp/jfx/DelayDsp.h"
#include "dsp/jfx/FlangerDsp.h"
#include "dsp/jfx/HiPassDsp.h"
#include "dsp/jfx/LowPassDsp.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Exposes the current instance, to see which one a rate change selects.
class DelayProbe : public jfx::DelayDsp
{
public:
    using Dsp::getCurrentInstance;
};

// The size is what the Dsp is told it may write, so it must not exceed the 64 bytes of the buffer.
// A smaller one tests the cut.
std::string text(jfx::Dsp& dsp, int index, float value, int size = 64)
{
    char buffer[64] = {};
    dsp.getParameterText(index, buffer, size, value);
    return buffer;
}

// Returns -1 for an unknown name; the text test asserts on that before it uses the index.
int exposed(jfx::Dsp& dsp, const char* name)
{
    for (int i = 0; i < dsp.getNumParameters(); ++i)
        if (dsp.getParameterInfo(i).name == name)
            return i;
    return -1;
}

TEST(Dsp, HiddenParameterShiftsTheExposedIndices)
{
    jfx::DelayDsp delay;
    ASSERT_EQ(delay.getNumParameters(), 9);
    EXPECT_EQ(delay.getParameterInfo(0).name, "WetDry");
    EXPECT_EQ(delay.getParameterInfo(1).name, "Time");
    EXPECT_EQ(delay.getParameterInfo(8).name, "BandPassQ");
    EXPECT_EQ(delay.getParameterInfo(9).name, "") << "outside the range: an empty record";
    EXPECT_EQ(delay.getParameterInfo(1).type, jfx::Dsp::timeType);
    EXPECT_EQ(delay.getParameterInfo(3).flags, 2) << "a frequency's flag 1 becomes 2";
    EXPECT_EQ(delay.getParameterInfo(2).type, 2);

    jfx::FlangerDsp flanger;
    EXPECT_EQ(flanger.getNumParameters(), 7);
    EXPECT_EQ(flanger.getParameterInfo(4).name, "LFO");
    EXPECT_EQ(flanger.getParameterInfo(4).type, 5) << "type 7 maps to 5";

    jfx::HiPassDsp hiPass;
    EXPECT_EQ(hiPass.getParameterInfo(0).minValue, 0.0f);
    EXPECT_EQ(hiPass.getParameterInfo(0).maxValue, 1.0f) << "a range of 0..0 reads as 0..1";
    EXPECT_EQ(hiPass.getParameterInfo(1).name, "Frequency");

    EXPECT_EQ(delay.getInfo().name, "Delay");
    EXPECT_EQ(flanger.getInfo().name, "Flanger");
    EXPECT_EQ(hiPass.getInfo().name, "HighPass");
    EXPECT_EQ(jfx::LowPassDsp().getInfo().name, "LowPass");
    // A type with no exposed counterpart maps to -1, as 6 and 9 do, whereas 5 maps to the valid
    // type 0.
    EXPECT_EQ(jfx::Dsp::mapType(6), -1);
    EXPECT_EQ(jfx::Dsp::mapType(5), 0);
    EXPECT_EQ(jfx::Dsp::mapType(9), -1);
}

TEST(Dsp, ValuesAreStoredUnclampedAndSurviveARateChange)
{
    DelayProbe delay;
    const int feedback = exposed(delay, "Feedback");
    delay.setParameter(feedback, 1.7f);
    // 1.7 comes back as it went in, so a kernel must cope with values outside a parameter's usual
    // range.
    EXPECT_EQ(delay.getParameter(feedback), 1.7f);
    delay.setParameter(feedback, 0.2f);
    delay.setParameter(99, 5.0f); // ignored

    jfx::DspKernel* first = delay.getCurrentInstance();
    // Setting the rate already in use keeps the instance, which shows that a new Dsp starts at
    // 44100.
    delay.setSampleRate(44100);
    EXPECT_EQ(delay.getCurrentInstance(), first);
    delay.setSampleRate(48000);
    jfx::DspKernel* second = delay.getCurrentInstance();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->sampleRate, 48000);
    // The kernel's index 3 is Feedback, although exposed index 3 is a frequency: the hidden
    // parameter takes up a place in the kernel's numbering.
    EXPECT_EQ(second->values[3], 0.2f) << "the new instance runs with the live values, not the defaults";
    EXPECT_EQ(second->values[0], 0.5f);
    // The 44100 instance was kept, not rebuilt, and the feedback of 0.2 is still in force after
    // the return.
    delay.setSampleRate(44100);
    EXPECT_EQ(delay.getCurrentInstance(), first);
    EXPECT_EQ(delay.getParameter(feedback), 0.2f);
}

TEST(Dsp, ParameterTexts)
{
    jfx::DelayDsp delay;
    jfx::FlangerDsp flanger;
    jfx::HiPassDsp hiPass;
    jfx::LowPassDsp lowPass;
    struct Case
    {
        jfx::Dsp* dsp;
        const char* name;
        float value;
        const char* expected;
    };
    // Leading blanks belong to the expected text: 500 is padded to five places before "ms". Some
    // values are scaled by 100 for display, such as a WetDry of 0.5 shown as 50.00%, while the
    // flanger's Feedback of 70 is shown as it is. Stages truncates, so 4.9 reads 4, and an LFO
    // value past the named shapes gets the fallback text, spelled as here.
    const Case cases[] = {
        { &delay, "WetDry", 0.5f, "50.00%" },          { &delay, "Time", 500.0f, "  500ms" },
        { &delay, "TimeEnvelop", 1000.0f, " 1000ms" }, { &delay, "LowPassFrequency", 400.0f, "400.00Hz" },
        { &delay, "BandPassQ", 0.4f, "0.40" },         { &flanger, "LFO", 1.0f, "SINUS" },
        { &flanger, "LFO", 5.0f, "RANDOM" },           { &flanger, "LFO", 7.0f, "UNKOWN" },
        { &flanger, "Speed", 1000.0f, " 1.00Hz" },     { &flanger, "Speed", 0.0f, "0.00Hz" },
        { &flanger, "Sweep", 5.0f, "500.00" },         { &flanger, "Time", 5.0f, " 5.00ms" },
        { &flanger, "Feedback", 70.0f, "70.00%" },     { &hiPass, "Stages", 4.9f, "4" },
        { &hiPass, "Frequency", 65.0f, "65.00Hz" },    { &hiPass, "WetDry", 1.0f, "100.00%" },
        { &lowPass, "Freq", 400.0f, "400.00000Hz" },   { &lowPass, "Rez", 0.3f, "30.000" },
        { &lowPass, "Sat Color", 0.2f, "20.00%" },
    };
    for (const Case& c : cases)
    {
        const int index = exposed(*c.dsp, c.name);
        ASSERT_GE(index, 0) << c.name;
        EXPECT_EQ(text(*c.dsp, index, c.value), c.expected) << c.name;
    }
    // Four bytes hold three characters and the terminator, so "  500ms" becomes "  5".
    EXPECT_EQ(text(delay, exposed(delay, "Time"), 500.0f, 4), "  5") << "a short buffer is cut, not overrun";
}
} // namespace
