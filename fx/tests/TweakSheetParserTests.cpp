/*
 * Takes one preset sheet through writer, parser and a chain of effects and modulators. The chain
 * flattens its tweaks into one list, and a sheet's records address that list by name and value
 * index. The order of the list matters too, because the writer collects in list order and tests
 * compare record by record. The layout test reads the bytes by hand and takes its checksum from
 * Python, so a mistake shared by the writer and the model's own parser would still show. The
 * remaining tests cover sheets that must change nothing and records that must be skipped.
 */
#include "dsp/tests/DspTestSupport.h"
#include "fx/curves/MultiMicroModulator.h"
#include "fx/curves/Tweaks.h"
#include "fx/leveller/LevellerFx.h"
#include "fx/presets/TweakSheetParser.h"
#include "fx/presets/TweakSheetWriter.h"
#include "fx/tests/LevellerTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{
using Record = fx::TweakSheetModel::Record;

/** "Power" (switch, one value) and "Amount" (two values), as the front of a macro effect's list. */
class MacroTweaks final : public fx::Tweakable
{
public:
    int getNumTweaks() override { return 2; }
    const fx::TweakInfo& getTweakInfo(int i) override
    {
        // The last number is the count of stored values and has to match the MultiTweak sizes
        // below: one for Power, two for Amount.
        static const fx::TweakInfo infos[] = { { "Power", fx::TweakInfo::switchKind, 0, 3, 0.0, 1 },
                                               { "Amount", fx::TweakInfo::normalKind, 0, 3, 0.0, 2 } };
        return i == 0 || i == 1 ? infos[i] : fx::getInvalidTweakInfo();
    }
    fx::Tweak& getTweak(int i) override
    {
        if (i == 0)
            return power;
        if (i == 1)
            return amount;
        return fx::getInvalidTweak();
    }
    void setTweak(int i, const fx::Tweak& t) override
    {
        if (i == 0 || i == 1)
        {
            // The value is stored before listeners are told, so a listener that reads the tweak in
            // its callback finds the new one. An index other than 0 or 1 neither stores nor
            // notifies.
            getTweak(i).assign(t);
            notifyChanged();
        }
    }
    juce::String getTweakText(int i, int v) override { return getDefaultTweakText(i, v); }

    fx::MultiTweak<1> power { 1.0 };
    fx::MultiTweak<2> amount { 0.5 };
};

/** The flat tweak list of a two-axis macro effect around a low-pass filter and its leveller. */
struct LowPassChain
{
    // The order of these calls is the order of the records in a sheet: macro, curves of the inner
    // effect, the inner effect's plain values, then curves of the leveller. lowPassRecords()
    // builds its list in the same order. Both modulators are added from index 1, which leaves
    // their first tweak out of the list.
    LowPassChain()
    {
        dsptest::useGenericBackend();
        tweaks->addAllTweaks(macro.get(), true);
        tweaks->addTweaks(innerModulator.get(), 1, -1, true);
        tweaks->addAllTweaks(inner.get(), true);
        tweaks->addTweaks(levellerModulator.get(), 1, -1, true);
    }

    double value(const juce::String& name, int valueIndex = 0)
    {
        const int i = tweaks->findTweak(name);
        // A missing name is recorded as a failure but does not stop the test, since a function
        // that returns a value cannot use the ASSERT form.
        EXPECT_GE(i, 0) << name;
        return tweaks->getTweak(i).getValue(valueIndex);
    }

    // Members are initialised in the order declared, so inner has to come before the leveller and
    // innerModulator, and leveller before its modulator. The list comes last and is therefore let
    // go first, while its sources are still held.
    core::Ref<MacroTweaks> macro { new MacroTweaks() };
    core::Ref<fxtest::ScaleFx> inner { new fxtest::ScaleFx(
        "LowPass", { "Wet/Dry mix", "Freq", "Rez", "Sat Color", "Sat Amount" }) };
    core::Ref<fx::LevellerFx> leveller { new fx::LevellerFx(inner.get()) };
    core::Ref<fx::MultiMicroModulator<2>> innerModulator { new fx::MultiMicroModulator<2>(inner.get()) };
    core::Ref<fx::MultiMicroModulator<2>> levellerModulator { new fx::MultiMicroModulator<2>(leveller.get()) };
    core::Ref<fx::Tweaks> tweaks { new fx::Tweaks() };
};

// Counts notifications from the list, so a test can tell that a rejected sheet set nothing, not
// even a value equal to the old one.
class ParserCounter final : public fx::TweakableListener
{
public:
    void tweakableChanged(fx::Tweakable*) override { ++changes; }
    int changes = 0;
};

// Ten suffixes with two values each make 20 records per curve. Their order is part of the expected
// sheet.
const char* const curveSuffixes[] = { "Amount", "Active", "Invert",    "Min",       "Max",
                                      "Begin",  "End",    "Curvature", "Asymmetry", "CurveOrigin" };

/** The built-in one-axis "Low-Pass" preset: every value at its initial one except these. */
std::vector<Record> lowPassRecords()
{
    // Keyed by tweak name and value index. Only index 0 is tuned, as the preset has one axis;
    // index 1 falls back to the initial values.
    const std::map<std::pair<juce::String, int>, double> tuned = {
        { { "Wet/Dry mixActive", 0 }, 1.0 },
        { { "Wet/Dry mixEnd", 0 }, 0.813433 },
        { { "Wet/Dry mixCurvature", 0 }, -1.0 },
        { { "Wet/Dry mixAsymmetry", 0 }, 1.0 },
        { { "FreqActive", 0 }, 1.0 },
        { { "FreqInvert", 0 }, 1.0 },
        { { "FreqMin", 0 }, 0.014925 },
        { { "FreqCurvature", 0 }, -0.163888 },
        { { "FreqAsymmetry", 0 }, -1.0 },
        { { "RezActive", 0 }, 1.0 },
        { { "RezInvert", 0 }, 1.0 },
        { { "RezMax", 0 }, 0.426219 },
        { { "RezCurvature", 0 }, -0.037372 },
        { { "RezAsymmetry", 0 }, -1.0 },
        { { "Output gainActive", 0 }, 1.0 },
        { { "Output gainMin", 0 }, 0.597015 },
        { { "Output gainMax", 0 }, 0.768657 },
        { { "Output gainCurvature", 0 }, -0.074627 },
        { { "Output gainAsymmetry", 0 }, 1.0 },
    };
    std::vector<Record> records { { 0, "Power", 1.0 }, { 0, "Amount", 0.0 }, { 1, "Amount", 0.0 } };
    const auto curves = [&](const juce::String& parameter) {
        for (const char* suffix : curveSuffixes)
            for (uint32_t v = 0; v < 2; ++v)
            {
                const juce::String name = parameter + suffix;
                const auto it = tuned.find({ name, static_cast<int>(v) });
                // Max and End start at 1 and the other suffixes at 0, so an untuned curve spans
                // the whole range. RezMax, for example, gives 0.426219 for value 0, which is
                // tuned, and 1.0 for value 1, which is not.
                const bool top = juce::String(suffix) == "Max" || juce::String(suffix) == "End";
                records.push_back({ v, name, it != tuned.end() ? it->second : (top ? 1.0 : 0.0) });
            }
    };
    // Freq and Rez have inverted curves, so at amount 0 they stand at their Max, 1.0 and 0.426219,
    // and the plain values agree with that. The curve of Sat Color is not active, so its 0.2
    // stands by itself.
    const std::pair<const char*, double> inner[] = {
        { "Wet/Dry mix", 0.0 }, { "Freq", 1.0 }, { "Rez", 0.426219 }, { "Sat Color", 0.2 }, { "Sat Amount", 0.0 }
    };
    // The curves of all five parameters come before the first plain value. The total is 3 + 5 * 20
    // + 5 + 2 * 20 = 148 records.
    for (const auto& p : inner)
        curves(p.first);
    for (const auto& p : inner)
        records.push_back({ 0, p.first, p.second });
    curves("Input gain");
    curves("Output gain");
    return records;
}

uint32_t readU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

/** CRC-16/XMODEM of the bytes, from Python's binascii, not from our code. */
int pythonCrc(const uint8_t* data, size_t size)
{
    juce::TemporaryFile file;
    if (!file.getFile().replaceWithData(data, size))
        return -1;
    juce::ChildProcess python;
    if (!python.start(
            juce::StringArray { "/usr/bin/python3", "-c",
                                "import binascii, sys; print(binascii.crc_hqx(open(sys.argv[1], 'rb').read(), 0))",
                                file.getFile().getFullPathName() }))
        return -1;
    // The output is read to its end before the wait, so the child cannot hang on a full pipe while
    // this side waits for it to exit.
    const juce::String out = python.readAllProcessOutput();
    // A checksum lies between 0 and 65535, so the -1 returned on failure can never match one and a
    // machine without that Python fails the test instead of passing it.
    return python.waitForProcessToFinish(10000) && python.getExitCode() == 0 ? out.trim().getIntValue() : -1;
}
} // namespace

TEST(TweakSheetParser, TheLowPassSheetHasTheBuiltInLayout)
{
    const std::vector<Record> records = lowPassRecords();
    ASSERT_EQ(records.size(), 148u);
    const juce::MemoryBlock sheet = fx::TweakSheetModel::write(records);
    // 148 records of 80 bytes are 11840 bytes of payload; header and trailer add 24 and 8.
    ASSERT_EQ(sheet.getSize(), 11872u);

    // Read back by hand, straight from the byte layout.
    const auto* b = static_cast<const uint8_t*>(sheet.getData());
    EXPECT_EQ(readU32(b + 0), 11872u);
    EXPECT_EQ(readU32(b + 4), 24u);
    EXPECT_EQ(readU32(b + 8), 256u);
    EXPECT_EQ(readU32(b + 12), 2u);
    EXPECT_EQ(readU32(b + 16), 148u);
    EXPECT_EQ(readU32(b + 20), 11840u);
    for (size_t r = 0; r < 148; ++r)
    {
        // Within a record the marker is at byte 0, the value index at 4, the name at 8 to 71 and
        // the value at 72 to 79. The last record starts at 24 + 80 * 147 = 11784 and ends at
        // 11864, where the trailer begins.
        const uint8_t* p = b + 24 + 80 * r;
        ASSERT_EQ(readU32(p), 0xDEADBEEFu) << "record " << r;
        EXPECT_EQ(readU32(p + 4), records[r].valueIndex) << "record " << r;
        const auto* name = reinterpret_cast<const char*>(p + 8);
        const size_t length = strnlen(name, 64);
        // Fewer than 64 bytes means that a zero byte ends the name inside its field.
        ASSERT_LT(length, 64u);
        EXPECT_EQ(juce::String::fromUTF8(name, static_cast<int>(length)), records[r].name);
        for (size_t i = length; i < 64; ++i)
            ASSERT_EQ(p[8 + i], 0) << "record " << r << " name byte " << i;
        uint64_t bits = 0;
        // Building the bits byte by byte fixes the stored order as little-endian whatever the host
        // uses; the copy into a double then keeps the exact bit pattern.
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<uint64_t>(p[72 + i]) << (8 * i);
        double value;
        std::memcpy(&value, &bits, 8);
        EXPECT_EQ(value, records[r].value) << "record " << r;
    }
    EXPECT_EQ(readU32(b + 24 + 11840), 8u);
    const uint32_t checksum = readU32(b + 24 + 11840 + 4);
    EXPECT_EQ(checksum >> 16, 0u);
    EXPECT_EQ(static_cast<int>(checksum), pythonCrc(b + 24, 11840));
}

// Only names and value indices are compared, in order, because the fresh chain still holds its
// initial values and not those of the preset.
TEST(TweakSheetParser, TheLowPassSheetAddressesEveryStoredValueOfTheChain)
{
    LowPassChain chain;
    std::vector<juce::String> expected, written;
    for (const Record& r : lowPassRecords())
        expected.push_back(r.name + ":" + juce::String(r.valueIndex));
    for (const Record& r : fx::TweakSheetWriter::collect(*chain.tweaks))
        written.push_back(r.name + ":" + juce::String(r.valueIndex));
    EXPECT_EQ(written, expected);
}

TEST(TweakSheetParser, ReadingTheLowPassSheetSetsEveryValueAndDrivesTheTargets)
{
    LowPassChain chain;
    const juce::MemoryBlock sheet = fx::TweakSheetModel::write(lowPassRecords());
    fx::TweakSheetParser parser;
    ASSERT_TRUE(parser.read(sheet.getData(), sheet.getSize(), *chain.tweaks));

    EXPECT_EQ(chain.value("FreqInvert", 0), 1.0);
    EXPECT_EQ(chain.value("FreqInvert", 1), 0.0);
    EXPECT_EQ(chain.value("FreqMin", 0), 0.014925);
    EXPECT_EQ(chain.value("Amount", 1), 0.0);
    EXPECT_EQ(chain.value("Rez"), 0.426219);
    EXPECT_EQ(chain.value("Sat Color"), 0.2);
    // The leveller's output gain follows its curve at amount 0: the bottom of its range.
    EXPECT_NEAR(chain.leveller->getTweak(fx::LevellerFx::outputGainTweak).getValue(0), 0.597015, 1e-9);
    // The input gain's curve is listed in the sheet but not active, so the gain stays at unity.
    EXPECT_NEAR(chain.leveller->getTweak(fx::LevellerFx::inputGainTweak).getValue(0), fx::LevellerFx::unity, 1e-12);

    // Whatever the writer reads back is the sheet that was read.
    const juce::MemoryBlock again = fx::TweakSheetWriter::write(*chain.tweaks);
    fx::TweakSheetModel a, b;
    ASSERT_TRUE(a.parse(sheet.getData(), sheet.getSize()));
    ASSERT_TRUE(b.parse(again.getData(), again.getSize()));
    // Comparing by position works because writer and sheet list the same records in the same
    // order.
    for (size_t i = 0; i < a.getRecords().size(); ++i)
        EXPECT_NEAR(b.getRecords()[i].value, a.getRecords()[i].value, 1e-9) << a.getRecords()[i].name;
}

TEST(TweakSheetParser, AnyFlippedPayloadByteRejectsTheSheetAndAppliesNothing)
{
    LowPassChain chain;
    ParserCounter counter;
    chain.tweaks->addListener(&counter);
    const juce::MemoryBlock good = fx::TweakSheetModel::write(lowPassRecords());
    const auto before = fx::TweakSheetWriter::collect(*chain.tweaks);
    fx::TweakSheetParser parser;
    // 13 shares no factor with 8 or 80, so the walk reaches each bit number and each position
    // within a record. The first offsets 24, 37 and 50 flip bits 0, 5 and 2.
    for (size_t offset = 24; offset < 24 + 11840; offset += 13)
    {
        juce::MemoryBlock bad(good);
        static_cast<uint8_t*>(bad.getData())[offset] ^= static_cast<uint8_t>(1u << (offset % 8));
        ASSERT_FALSE(parser.read(bad.getData(), bad.getSize(), *chain.tweaks)) << "payload byte " << offset;
    }
    EXPECT_EQ(counter.changes, 0);
    const auto after = fx::TweakSheetWriter::collect(*chain.tweaks);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i].value, before[i].value) << before[i].name;
    // Cut after the payload although the header promises a trailer.
    EXPECT_FALSE(parser.read(good.getData(), 24 + 11840, *chain.tweaks));
    // The counter is destroyed before the chain, and a tweakable tells its listeners when it is
    // deleted, so the counter has to leave first.
    chain.tweaks->removeListener(&counter);
}

TEST(TweakSheetParser, UnknownNamesAndMissingValuesAreSkipped)
{
    LowPassChain chain;
    const std::vector<Record> records = {
        { 0, "No such tweak", 0.9 }, { 1, "FreqMax", 0.25 }, // the second value only
        { 2, "FreqMin", 0.5 },                               // names no value
        { 1, "Sat Color", 0.7 },                             // a one-value tweak has no second value
        { 0, "Wet/Dry mix", 1.0 },
    };
    const juce::MemoryBlock sheet = fx::TweakSheetModel::write(records);
    fx::TweakSheetParser parser;
    // Records that match nothing do not make the read fail; only a malformed sheet does.
    ASSERT_TRUE(parser.read(sheet.getData(), sheet.getSize(), *chain.tweaks));
    // The sheet holds just the second value of FreqMax, so the first has to keep its initial 1.0.
    EXPECT_EQ(chain.value("FreqMax", 0), 1.0);
    EXPECT_EQ(chain.value("FreqMax", 1), 0.25);
    EXPECT_EQ(chain.value("FreqMin", 0), 0.0);
    EXPECT_EQ(chain.value("FreqMin", 1), 0.0);
    EXPECT_EQ(chain.value("Sat Color"), 0.0);
    EXPECT_EQ(chain.value("Wet/Dry mix"), 1.0);

    // A name that is not UTF-8, under a checksum that holds, addresses nothing.
    juce::MemoryBlock odd = fx::TweakSheetModel::write({ { 0, "Rez", 0.9 }, { 0, "Sat Color", 0.9 } });
    auto* bytes = static_cast<uint8_t*>(odd.getData());
    // This is the second byte of the first record's name, the e of Rez. The byte 0xFF occurs
    // nowhere in UTF-8.
    bytes[24 + 8 + 1] = 0xFF;
    const uint16_t crc = fx::TweakSheetModel::crc16Xmodem(bytes + 24, 160);
    // The checksum follows the trailer's size word, low byte first. Its two upper bytes are
    // already zero and stay so.
    bytes[24 + 160 + 4] = static_cast<uint8_t>(crc);
    bytes[24 + 160 + 5] = static_cast<uint8_t>(crc >> 8);
    ASSERT_TRUE(parser.read(odd.getData(), odd.getSize(), *chain.tweaks));
    EXPECT_EQ(chain.value("Rez"), 0.0);
    // The record after the unreadable name is still applied.
    EXPECT_EQ(chain.value("Sat Color"), 0.9);
}
