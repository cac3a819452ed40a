#pragma once

#include "dsp/units/BusUnit.h"
#include "dsp/units/ReverbModel.h"

namespace audio
{
/** The reverb effect's unit: maps the effect's nine parameters (each 0..1) onto one ReverbModel.
    One channel is processed mono, two in stereo; other counts pass unchanged. */
class ReverbUnit : public BusUnit
{
public:
    explicit ReverbUnit(int32_t numChannels);

    void setDryLevel(double value);
    void setWetLevel(double value);
    void setDuration(double value);
    void setDamping(double value);
    void setStereoSpread(double value);
    void setFreeze(double value);
    void setRoomSize(double value);
    void setLowPassCutoff(double value);
    void setHighPassCutoff(double value);
    double getDryLevel() const { return last[dryLevel]; }
    double getWetLevel() const { return last[wetLevel]; }
    double getDuration() const { return last[duration]; }
    double getDamping() const { return last[damping]; }
    double getStereoSpread() const { return last[stereoSpread]; }
    double getFreeze() const { return last[freeze]; }
    double getRoomSize() const { return last[roomSize]; }
    double getLowPassCutoff() const { return last[lowPassCutoff]; }
    double getHighPassCutoff() const { return last[highPassCutoff]; }

    /** Freeze off at once (the effect decides when). */
    void resetFreeze() { model.resetFreeze(); }
    /** Empties the reverberation buffers. */
    void clear() { model.clear(); }
    /** Hooks the effect calls around its own start and stop; the reverb needs neither. */
    void start() {}
    void stop() {}

    /** The bus ports and a tail of 100 ms. */
    void describe(UnitDescription& description) override;
    void prepare(const ProcessSetup& setup) override;
    void process(ProcessContext& context) override;
    void release() override {}

    const ReverbModel& getModel() const { return model; }

private:
    enum Index
    {
        dryLevel,
        wetLevel,
        duration,
        damping,
        stereoSpread,
        freeze,
        roomSize,
        lowPassCutoff,
        highPassCutoff,
        count
    };

    bool store(Index index, double value);

    ReverbModel model;
    ReverbModel::Parameters parameters;
    // The last-set values start at the model's own starting values, so that a first call with
    // any other value (0 included) reaches the model.
    double last[count] = { 0.5, 0.5, 0.75, 0.25, 1.0, 0.0, 0.5, 1.0, 0.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ReverbUnit)
};
} // namespace audio
