// One shared tick of a body full of progress displays: 200 horizontal level meters with three
// colour ranges (new levels each tick) and 50 busy spinners, laid out in a 1920 x 1080 body; each
// iteration steps the shared 50 ms timer once and paints the whole body with
// paintEntireComponent into an image of the frame's size.
#include "ormolay/components/StylableProgressComponent.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int progressBodyWidth = 1920;
constexpr int progressBodyHeight = 1080;
constexpr int meterCount = 200;
constexpr int spinnerCount = 50;

void BM_SharedTickOfMetersAndSpinners(benchmark::State& state)
{
    double clock = 1.0e6;
    juce::Component body;
    body.setBounds(0, 0, progressBodyWidth, progressBodyHeight);
    std::vector<std::unique_ptr<ormolay::StylableProgressComponent>> widgets;
    ormolay::LayoutComponentStyle style;
    style.setProperty("color", "ff40a0ff");
    style.setProperty("background-color", "ff101418");
    const auto make = [&](const char* name) {
        auto widget = std::make_unique<ormolay::StylableProgressComponent>();
        widget->setClock([&clock] { return clock; });
        widget->applyStyle(style, nullptr, false);
        widget->setStyleName(name);
        body.addAndMakeVisible(*widget);
        widgets.push_back(std::move(widget));
        return widgets.back().get();
    };
    // Meters: 4 columns of 50 rows of 470 x 14; spinners: a row of 50 of 38 x 38 below them.
    for (int i = 0; i < meterCount; ++i)
    {
        auto* meter = make("VumeterH");
        meter->addColourRange(0.0f, 0.6f, juce::Colour(0xff00c000));
        meter->addColourRange(0.6f, 0.85f, juce::Colour(0xffffc000));
        meter->addColourRange(0.85f, 1.0f, juce::Colour(0xffff0000));
        meter->setBounds((i % 4) * 480, (i / 4) * 20, 470, 14);
        meter->setAnimating(true);
    }
    for (int i = 0; i < spinnerCount; ++i)
    {
        auto* spinner = make("spinner");
        spinner->setBounds(i * 38, 1020, 38, 38);
        spinner->setValue(-1.0);
        spinner->setAnimating(true);
    }
    auto& shared = ormolay::MutualisedTimer::getInstance();
    juce::Image frame(juce::Image::ARGB, progressBodyWidth, progressBodyHeight, true);
    int tick = 0;
    for (auto _ : state)
    {
        clock += ormolay::MutualisedTimer::intervalMs;
        for (int i = 0; i < meterCount; ++i)
        {
            auto* meter = widgets[static_cast<size_t>(i)].get();
            meter->setValue(0.05 + 0.9 * std::abs(std::sin((tick + i) * 0.3)));
            meter->setAnimating(true);
        }
        shared.timerCallback();
        juce::Graphics g(frame);
        body.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(frame.getPixelAt(1, 1));
        ++tick;
    }
    state.counters["subscribed"] = shared.getNumSubscribers();
    for (auto& widget : widgets)
        widget->setAnimating(false);
}
BENCHMARK(BM_SharedTickOfMetersAndSpinners)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
