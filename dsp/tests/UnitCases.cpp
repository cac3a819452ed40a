/*
 * Builds the table of effect units that the shared tests run through. Each entry pairs a factory,
 * which returns a freshly configured unit, with a hook that changes settings at fixed block
 * indices while rendering goes on. Native units are set through their own setters, whereas the DSP
 * modules are set by parameter name and then wrapped in a DspUnit. A caller makes the unit,
 * prepares it, and calls the hook with the block index before processing that block.
 */
#include "dsp/tests/UnitCases.h"

#include "dsp/jfx/DelayDsp.h"
#include "dsp/jfx/FlangerDsp.h"
#include "dsp/jfx/HiPassDsp.h"
#include "dsp/jfx/LowPassDsp.h"
#include "dsp/units/BiFilterUnit.h"
#include "dsp/units/BitCrusherUnit.h"
#include "dsp/units/DspUnit.h"
#include "dsp/units/GainUnit.h"
#include "dsp/units/LoopRollUnit.h"
#include "dsp/units/NoiseUnit.h"
#include "dsp/units/PhaserUnit.h"
#include "dsp/units/ReverbUnit.h"
#include "dsp/units/TremoloUnit.h"

namespace dsptest
{
namespace
{
template <typename U>
U& as(audio::Unit& unit)
{
    // The cast is unchecked, so a hook may be given only a unit made by the factory of its own
    // entry; with another type the behaviour is undefined.
    return static_cast<U&>(unit);
}

// Valid only for the entries whose factory returns a DspUnit: Delay, Flanger, HighPass and
// LowPass.
jfx::Dsp& dspOf(audio::Unit& unit) { return as<audio::DspUnit>(unit).getDsp(); }

// Sets the exposed parameter whose name is given.
void setNamed(jfx::Dsp& dsp, const char* name, float value)
{
    // The whole list is searched, and a name that matches nothing changes nothing and raises no
    // error. A misspelt or renamed parameter would therefore leave the module at its previous
    // value without a failure here.
    for (int i = 0; i < dsp.getNumParameters(); ++i)
        if (dsp.getParameterInfo(i).name == name)
            dsp.setParameter(i, value);
}

std::vector<UnitCase> makeCases()
{
    std::vector<UnitCase> cases;
    cases.push_back({ "BiFilter",
                      [] {
                          auto u = std::make_unique<audio::BiFilterUnit>(2);
                          u->setLowCutoff(900.0);
                          u->setHighCutoff(2500.0);
                          u->setLowResonance(2.0);
                          u->setActiveFilter(audio::BiFilterUnit::lowPassFilter);
                          return u;
                      },
                      [](audio::Unit& u, int block) {
                          // Comparing for equality makes a change happen once, at the start of
                          // that block, after which it stays in force. Here the high-pass takes
                          // over at block 8, and the cutoff moves at block 16 while it is active.
                          // The highest index used in this table is 30, so a render needs at least
                          // 31 blocks to reach every change.
                          if (block == 8)
                              as<audio::BiFilterUnit>(u).setActiveFilter(audio::BiFilterUnit::highPassFilter);
                          if (block == 16)
                              as<audio::BiFilterUnit>(u).setHighCutoff(1200.0);
                      } });
    cases.push_back({ "Gain",
                      [] {
                          auto u = std::make_unique<audio::GainUnit>(2);
                          u->setGain(0.3);
                          return u;
                      },
                      [](audio::Unit& u, int block) {
                          if (block == 12)
                              as<audio::GainUnit>(u).setGain(1.7);
                      } });
    cases.push_back({ "BitCrusher",
                      [] {
                          auto u = std::make_unique<audio::BitCrusherUnit>(2);
                          u->setWetDry(0.8);
                          u->setBitResolution(6);
                          u->setDownsamplingFrequency(8000.0);
                          u->setFilterGain(2.0);
                          u->setFilterResonance(1.0);
                          return u;
                      },
                      [](audio::Unit& u, int block) {
                          if (block == 10)
                              as<audio::BitCrusherUnit>(u).setDownsamplingFrequency(3000.0);
                      } });
    cases.push_back({ "Noise",
                      [] {
                          auto u = std::make_unique<audio::NoiseUnit>(2);
                          // A fixed seed lets two renders of this entry draw the same noise, which
                          // a comparison with a stored render depends on.
                          u->setSeed(7);
                          u->setDryLevel(0.5);
                          u->setFilterFrequency(1500.0);
                          u->setFilterResonance(2.0);
                          u->setMixLevel(0.3);
                          return u;
                      },
                      [](audio::Unit& u, int block) {
                          if (block == 10)
                              as<audio::NoiseUnit>(u).setFilterFrequency(4000.0);
                      } });
    cases.push_back({ "Phaser",
                      [] {
                          auto u = std::make_unique<audio::PhaserUnit>(2);
                          u->setRate(2.0);
                          u->setFeedback(0.6);
                          u->setDepth(0.7);
                          u->enable();
                          return u;
                      },
                      [](audio::Unit& u, int block) {
                          if (block == 10)
                              as<audio::PhaserUnit>(u).setMaxFrequency(5000.0);
                      } });
    cases.push_back({ "Reverb",
                      [] {
                          auto u = std::make_unique<audio::ReverbUnit>(2);
                          u->setRoomSize(0.7);
                          u->setWetLevel(0.6);
                          u->setLowPassCutoff(0.5);
                          return u;
                      },
                      [](audio::Unit& u, int block) {
                          // The two changes are ten blocks apart, so the response to the room size
                          // can be seen before the high-pass cutoff moves as well.
                          if (block == 10)
                              as<audio::ReverbUnit>(u).setRoomSize(1.0);
                          if (block == 20)
                              as<audio::ReverbUnit>(u).setHighPassCutoff(0.05);
                      } });
    cases.push_back({ "Tremolo",
                      [] {
                          auto u = std::make_unique<audio::TremoloUnit>(2);
                          u->setKind(1);
                          u->setRate(6.0);
                          u->setDepth(0.8);
                          return u;
                      },
                      [](audio::Unit& u, int block) {
                          if (block == 16)
                              as<audio::TremoloUnit>(u).setKind(2);
                      } });
    cases.push_back({ "LoopRoll",
                      [] {
                          // This entry and the next use the same class and differ in the second
                          // constructor argument. Here the roll starts at block 2, is shortened
                          // from 30 to 20 while running, and is never stopped.
                          auto u = std::make_unique<audio::LoopRollUnit>(2, false);
                          u->setLength(30.0);
                          return u;
                      },
                      [](audio::Unit& u, int block) {
                          if (block == 2)
                              as<audio::LoopRollUnit>(u).startRoll();
                          if (block == 20)
                              as<audio::LoopRollUnit>(u).setLength(20.0);
                      } });
    cases.push_back({ "SlipRoll",
                      [] {
                          auto u = std::make_unique<audio::LoopRollUnit>(2, true);
                          u->setLength(40.0);
                          return u;
                      },
                      [](audio::Unit& u, int block) {
                          // Covers the full course of a roll: start at block 1, shorter length at
                          // 18, stop at 30. Blocks 0 and 30 onward therefore also show the unit
                          // outside a roll.
                          auto& roll = as<audio::LoopRollUnit>(u);
                          if (block == 1)
                              roll.startRoll();
                          if (block == 18)
                              roll.setLength(25.0);
                          if (block == 30)
                              roll.stopRoll();
                      } });
    cases.push_back({ "Delay",
                      [] {
                          auto dsp = std::make_unique<jfx::DelayDsp>();
                          setNamed(*dsp, "Time", 40.0f);
                          setNamed(*dsp, "Feedback", 0.5f);
                          setNamed(*dsp, "BandPassWetDry", 0.3f);
                          // The tail isn't set by name but through a method of DelayDsp, so it has
                          // to be set here, while the concrete type is still at hand.
                          dsp->setTail(50);
                          // The move hands the module to the unit and leaves dsp null, so all
                          // configuration comes before it. Later changes reach the module through
                          // dspOf.
                          return std::make_unique<audio::DspUnit>(std::move(dsp));
                      },
                      [](audio::Unit& u, int block) {
                          if (block == 16)
                              setNamed(dspOf(u), "Time", 25.0f);
                      } });
    cases.push_back({ "Flanger",
                      [] {
                          auto dsp = std::make_unique<jfx::FlangerDsp>();
                          setNamed(*dsp, "Speed", 250.0f);
                          setNamed(*dsp, "Feedback", 60.0f);
                          return std::make_unique<audio::DspUnit>(std::move(dsp));
                      },
                      [](audio::Unit& u, int block) {
                          // Time isn't set in the factory, so blocks 0 to 15 run with the module's
                          // own default and the change to 8 starts from there.
                          if (block == 16)
                              setNamed(dspOf(u), "Time", 8.0f);
                      } });
    cases.push_back({ "HighPass",
                      [] {
                          auto dsp = std::make_unique<jfx::HiPassDsp>();
                          setNamed(*dsp, "Frequency", 1000.0f);
                          setNamed(*dsp, "Stages", 6.0f);
                          setNamed(*dsp, "Spread", 20.0f);
                          return std::make_unique<audio::DspUnit>(std::move(dsp));
                      },
                      [](audio::Unit& u, int block) {
                          if (block == 16)
                              setNamed(dspOf(u), "Frequency", 300.0f);
                      } });
    cases.push_back({ "LowPass",
                      [] {
                          auto dsp = std::make_unique<jfx::LowPassDsp>();
                          setNamed(*dsp, "Freq", 1200.0f);
                          setNamed(*dsp, "Rez", 0.6f);
                          setNamed(*dsp, "Sat Amount", 0.4f);
                          return std::make_unique<audio::DspUnit>(std::move(dsp));
                      },
                      [](audio::Unit& u, int block) {
                          // As with the flanger's Time, this parameter keeps its default until
                          // block 16.
                          if (block == 16)
                              setNamed(dspOf(u), "Wet/Dry mix", 1.0f);
                      } });
    return cases;
}
} // namespace

const std::vector<UnitCase>& unitCases()
{
    // Built on the first call and kept until the program ends, so references to the entries stay
    // valid between tests. Sharing the table is harmless to the units: the factories capture
    // nothing, and each call to make constructs a new one.
    static const std::vector<UnitCase> cases = makeCases();
    return cases;
}
} // namespace dsptest
