#pragma once

#include "mapping/core/Chip.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace mapping::test
{
/** Records the text of every traversal of the pins it listens to, and stops listening when it goes. */
class PinLog : public ChipPinListener
{
public:
    PinLog() = default;
    explicit PinLog(ChipPin* pin) { listenTo(pin); }
    ~PinLog() override
    {
        for (auto* pin : pins)
            pin->removeListener(this);
    }

    void listenTo(ChipPin* pin)
    {
        pin->addListener(this);
        pins.push_back(pin);
    }

    void pinTraversed(const ChipPin* pin) override
    {
        juce::String text;
        pin->getValueAsString(text);
        values.push_back(text.toStdString());
    }

    std::vector<std::string> values;

private:
    std::vector<ChipPin*> pins;
};

/** Sets an input of the chip from text, sending it on. */
inline void send(Chip& chip, const char* input, const juce::String& text)
{
    auto* pin = chip.getInputPin(input);
    ASSERT_NE(pin, nullptr) << input;
    ASSERT_TRUE(pin->setValueFromString(text, true)) << input << " " << text;
}
/** One arrival at an input of a chip: the pin's name and the value's text. */
struct Arrival
{
    const char* input;
    const char* text;
};

/** Sends the arrivals in order and answers what the chip's outputs sent, as "name=text". */
inline std::vector<std::string> drive(Chip& chip, const std::vector<Arrival>& arrivals)
{
    struct OutputLog : ChipPinListener
    {
        void pinTraversed(const ChipPin* pin) override
        {
            juce::String text;
            pin->getValueAsString(text);
            sent.push_back(names.at(pin) + "=" + text.toStdString());
        }
        std::map<const ChipPin*, std::string> names;
        std::vector<std::string> sent;
    } log;
    for (auto it = chip.outputPinsBegin(); it != chip.outputPinsEnd(); ++it)
    {
        log.names[it->second] = it->first.toStdString();
        it->second->addListener(&log);
    }
    for (const auto& arrival : arrivals)
        send(chip, arrival.input, arrival.text);
    for (auto it = chip.outputPinsBegin(); it != chip.outputPinsEnd(); ++it)
        it->second->removeListener(&log);
    return log.sent;
}

/** A chip to drive, the arrivals and what the outputs must send. */
struct ChipCase
{
    const char* what;
    std::function<core::Ref<Chip>()> create;
    std::vector<Arrival> arrivals;
    std::vector<std::string> sent;
};

template <typename C>
std::function<core::Ref<Chip>()> chipOf()
{
    return [] { return core::Ref<Chip>(new C()); };
}

inline void expectChipCases(const std::vector<ChipCase>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto chip = c.create();
        EXPECT_EQ(drive(*chip, c.arrivals), c.sent);
    }
}
} // namespace mapping::test
