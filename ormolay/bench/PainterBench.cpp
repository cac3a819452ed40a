// Full paints of a 1920 x 1080 picture: a thousand 120 x 40 cells, each a slice-mapped
// background, a radius-6 border and one line of text, and one full-size keyed background over
// its checkerboard. A 60 Hz frame leaves 16.7 ms. The painters keep what they painted from the
// second paint on, so the cells' repaint is timed after two paints, whose times are counters.
#include "ormolay/style/BackgroundPainter.h"
#include "ormolay/style/BorderPainter.h"
#include "ormolay/style/TextPainter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int frameWidth = 1920;
constexpr int frameHeight = 1080;
constexpr int cellWidth = 120;
constexpr int cellHeight = 40;
constexpr int numCells = 1000;

juce::Image cellPicture()
{
    juce::Image picture(juce::Image::ARGB, 60, 30, true);
    juce::Graphics g(picture);
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xff303848), 0.0f, 0.0f, juce::Colour(0xff101418), 0.0f, 30.0f, false));
    g.fillRoundedRectangle(0.0f, 0.0f, 60.0f, 30.0f, 6.0f);
    return picture;
}

ormolay::LayoutComponentStyle cellStyle()
{
    ormolay::LayoutComponentStyle style;
    style.setProperty("border-type", "solid");
    style.setProperty("border", "1");
    style.setProperty("border-radius", "6");
    style.setProperty("border-color", "ff8090a0");
    style.setProperty("color", "ffe0e0e0");
    style.setProperty("font-height", "14");
    style.setProperty("text-align", "left center");
    style.setProperty("padding-left", "8");
    return style;
}

/** The time one call takes, in milliseconds. */
template <typename Work>
double timedMs(Work&& work)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    work();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

struct Cell
{
    ormolay::BackgroundPainter background;
    ormolay::BorderPainter border;
    ormolay::TextPainter text;
    juce::Point<int> origin;
};

void BM_ThousandCells(benchmark::State& state)
{
    const auto picture = cellPicture();
    const auto style = cellStyle();
    ormolay::LayoutIntArray map;
    map = juce::String("10 20 40 50 8 12 18 22");
    std::vector<std::unique_ptr<Cell>> cells;
    constexpr int columns = frameWidth / cellWidth;
    constexpr int rows = frameHeight / cellHeight;
    for (int index = 0; index < numCells; ++index)
    {
        auto cell = std::make_unique<Cell>();
        cell->background.setNormalImage(picture);
        cell->background.setImageMap(map);
        cell->background.setSize(cellWidth, cellHeight);
        cell->border.applyStyle(style);
        cell->border.setSize(cellWidth, cellHeight);
        cell->text.applyStyle(style);
        cell->text.setSize(cellWidth, cellHeight);
        cell->text.setText("Cell " + juce::String(index), false);
        // 432 cells fill the frame; the rest paint over them again, as a busy skin would.
        cell->origin = { (index % columns) * cellWidth, ((index / columns) % rows) * cellHeight };
        cells.push_back(std::move(cell));
    }
    juce::Image frame(juce::Image::ARGB, frameWidth, frameHeight, true);
    const auto paintFrame = [&] {
        juce::Graphics g(frame);
        g.fillAll(juce::Colours::black);
        for (auto& cell : cells)
        {
            juce::Graphics::ScopedSaveState saved(g);
            g.setOrigin(cell->origin);
            g.reduceClipRegion(0, 0, cellWidth, cellHeight);
            cell->background.paint(g);
            cell->border.paint(g);
            cell->text.paint(g, true, false);
        }
    };
    // The painters keep their pictures from the second paint on: what is timed is a repaint of
    // a skin already shown (the first paints' times are counters).
    state.counters["first_paint_ms"] = timedMs(paintFrame);
    state.counters["second_paint_ms"] = timedMs(paintFrame);
    for (auto _ : state)
    {
        paintFrame();
        benchmark::DoNotOptimize(frame.getPixelAt(1, 1));
    }
}
BENCHMARK(BM_ThousandCells)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KeyedBackground(benchmark::State& state)
{
    juce::Image picture(juce::Image::ARGB, frameWidth, frameHeight, true);
    {
        juce::Graphics g(picture);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff00ff00), 0.0f, 0.0f, juce::Colour(0xffff00ff),
                                               static_cast<float>(frameWidth), static_cast<float>(frameHeight), false));
        g.fillAll();
    }
    ormolay::BackgroundPainter painter;
    painter.setNormalImage(picture);
    painter.setSize(frameWidth, frameHeight);
    painter.setKeying(true);
    painter.setKeyParameter(0, 0.1f);
    painter.setKeyParameter(1, 0.3f);
    painter.setKeyColour(juce::Colour(0xff00ff00)); // keyed once here, not per paint
    juce::Image frame(juce::Image::ARGB, frameWidth, frameHeight, true);
    for (auto _ : state)
    {
        juce::Graphics g(frame);
        painter.paint(g);
        benchmark::DoNotOptimize(frame.getPixelAt(1, 1));
    }
}
BENCHMARK(BM_KeyedBackground)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    // Fonts and the image back end need the framework started.
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
