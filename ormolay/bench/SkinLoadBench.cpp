// A generated folder skin of 2,000 components loaded into a 1920 x 1080 host: a sheet of 40
// classes, a module of 30 components included 50 times, flows nested five deep. Measured: one
// loadSkin (after an unload, with the skin's document cache emptied as a reload does), and one
// forced layout pass of the whole tree after the body was resized. A 60 Hz frame leaves 16.7 ms.
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"

#include <benchmark/benchmark.h>

namespace
{
/** Class i: a left or top flow, sized in pixels, percent or automatically, with some padding. */
juce::String skinBenchSheet()
{
    juce::String sheet;
    for (int i = 0; i < 40; ++i)
    {
        const bool left = i % 2 == 0;
        const juce::String flow = left ? "xPositionning=\"left\"" : "yPositionning=\"top\"";
        const juce::String size = i % 3 == 0   ? "width=\"auto\" height=\"100%\""
                                  : i % 3 == 1 ? "width=\"25%\" height=\"auto\""
                                               : "width=\"40px\" height=\"20px\" min-width=\"10px\"";
        sheet << "<c" << i << " " << flow << " " << size << " padding-left=\"" << (i % 4) << "\"/>\n";
    }
    return sheet;
}

juce::String skinBenchBlock(int classIndex, const juce::String& inner = {})
{
    return "<block class=\"c" + juce::String(classIndex % 40) + "\">" + inner + "</block>";
}

/** 30 components: five groups of a holder and five cells. */
juce::String skinBenchModule()
{
    juce::String body;
    for (int group = 0; group < 5; ++group)
    {
        juce::String cells;
        for (int cell = 0; cell < 5; ++cell)
            cells << skinBenchBlock(group * 5 + cell + 10);
        body << skinBenchBlock(group + 3, cells);
    }
    return "<module><body>" + body + "</body></module>";
}

/** 10 sections of 5 groups, each group an include and a row of three cells (one holding two
    leaves, two one leaf each: five deep), then a footer row of 39 leaves: 2,000 components. */
juce::String skinBenchApplication()
{
    juce::String body;
    int include = 0;
    for (int section = 0; section < 10; ++section)
    {
        juce::String groups;
        for (int group = 0; group < 5; ++group)
        {
            const auto leaf = skinBenchBlock(section + group + 20);
            const auto cells = skinBenchBlock(group + 1, leaf + leaf) + skinBenchBlock(group + 2, leaf)
                               + skinBenchBlock(group + 4, leaf);
            groups << skinBenchBlock(section + group, "<block source=\"module.xml?n=" + juce::String(include++) + "\"/>"
                                                          + skinBenchBlock(group + 7, cells));
        }
        body << skinBenchBlock(section + 1, groups);
    }
    juce::String footer;
    for (int leaf = 0; leaf < 39; ++leaf)
        footer << skinBenchBlock(leaf);
    body << skinBenchBlock(1, footer);
    return "<application><head><style>" + skinBenchSheet() + "</style></head><body>" + body + "</body></application>";
}

struct SkinBenchFixture
{
    SkinBenchFixture()
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("ormolay-bench-skin", {}, false);
        folder.createDirectory();
        folder.getChildFile("manifest.xml").replaceWithText("<manifest><name>Bench</name></manifest>");
        folder.getChildFile("application.xml").replaceWithText(skinBenchApplication());
        folder.getChildFile("module.xml").replaceWithText(skinBenchModule());
        host.setSize(1920, 1080);
        manager.initialise(&host, nullptr, -1, -1, false, true);
        source = new ormolay::SkinSourceFile(folder.getFullPathName(), -1);
    }
    ~SkinBenchFixture()
    {
        ormolay::LayoutManager::deleteInstance();
        folder.deleteRecursively();
    }

    int countComponents(const juce::Component& component) const
    {
        int count = 0;
        for (auto* child : component.getChildren())
            if (auto* layout = dynamic_cast<const ormolay::LayoutComponent*>(child))
                count += 1 + countComponents(*layout);
        return count;
    }

    juce::File folder;
    juce::Component host;
    ormolay::LayoutManager& manager = ormolay::LayoutManager::getInstance();
    ormolay::SkinSource* source = nullptr;
};

void BM_LoadSkin(benchmark::State& state)
{
    SkinBenchFixture fixture;
    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.manager.unloadSkin(true, true, true, false);
        fixture.source->clearDocumentCache();
        state.ResumeTiming();
        if (fixture.manager.loadSkin(fixture.source, -1, true, true, true, nullptr) != 0)
            state.SkipWithError("the skin did not load");
    }
    state.counters["components"] = fixture.countComponents(*fixture.manager.getBodyComponent());
}
BENCHMARK(BM_LoadSkin)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ForcedLayoutPassAfterResize(benchmark::State& state)
{
    SkinBenchFixture fixture;
    if (fixture.manager.loadSkin(fixture.source, -1, true, true, true, nullptr) != 0)
        state.SkipWithError("the skin did not load");
    auto* body = fixture.manager.getBodyComponent();
    bool small = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        small = !small;
        body->setSize(small ? 1600 : 1920, small ? 900 : 1080);
        state.ResumeTiming();
        fixture.manager.updateLayout(body, false, false, true, juce::Time::getMillisecondCounter());
    }
    state.counters["components"] = fixture.countComponents(*body);
}
BENCHMARK(BM_ForcedLayoutPassAfterResize)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
