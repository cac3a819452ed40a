/*
 * Writes a small skin into a temporary folder, loads it through the layout manager singleton and
 * looks up a component by its id to see what the program's own objects put there. One test checks
 * that a keyword is replaced in two successive builds, the other that a timeline registered before
 * the load is the very object the skin shows. In both, the program's object exists before the skin
 * is loaded, and the layout manager is deleted while the host component is still alive.
 */
#include "app/src/ProgramSkin.h"
#include "control/DataSourceRegistry.h"
#include "engine/libraryui/LibraryPadTimelineServices.h"
#include "engine/libraryui/PadTimeline.h"
#include "engine/media/AsyncReaderFactory.h"
#include "ormolay/components/TimedRepainter.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/layout/SkinManager.h"
#include "ormolay/style/LookAndFeelCatalog.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
/** A folder skin of the test's own and the skin layer's process-wide objects, gone after each test
    (also when an assertion ends it early). */
class ProgramSkin : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.createDirectory()); }
    void TearDown() override
    {
        // A test that ran to its end has already deleted the layout manager, so this has to work
        // with none left.
        ormolay::LayoutManager::deleteInstance();
        tarvelion_engine::PadTimelineServices::install(nullptr);
        ormolay::TimedRepainter::deleteInstance();
        ormolay::ColorIdRegistry::deleteInstance();
        ormolay::LookAndFeelCatalog::deleteInstance();
        ormolay::DeveloperConsole::deleteInstance();
        ormolay::DataSourceRegistry::deleteInstance();
        folder.deleteRecursively();
    }
    void writeSkin(const juce::String& name, const juce::String& application)
    {
        folder.getChildFile("manifest.xml").replaceWithText("<manifest><name>" + name + "</name></manifest>");
        folder.getChildFile("application.xml").replaceWithText(application);
    }

    // Declared first and so destroyed last: JUCE is still initialised while TearDown deletes the
    // singletons.
    juce::ScopedJuceInitialiser_GUI gui;
    // Only picks a free name, which SetUp then creates; the process id keeps test processes
    // running side by side apart.
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getNonexistentChildFile("tarvelion-skin-" + juce::String(::getpid()), {}, false);
};

TEST_F(ProgramSkin, TheDatabaseSeparatorKeywordReachesEverySkinBuild)
{
    writeSkin("Keywords", "<application><body><block id=\"path\">a{{APP_databaseSeparator}}b</block></body>"
                          "</application>");
    {
        juce::Component host;
        auto& layout = ormolay::LayoutManager::getInstance();
        layout.initialise(&host, nullptr, -1, -1, false, false);
        // Has to exist before the first build and stay through the second, since both must replace
        // the keyword.
        auto keywords = std::make_unique<tarvelion_program::ProgramSkinKeywords>();
        auto& skins = ormolay::SkinManager::getInstance();
        skins.setCurrentSkin(new ormolay::SkinSourceFile(folder.getFullPathName(), -1), -1);
        for (int build = 0; build < 2; ++build)
        {
            // The two calls report differently: the first load has to return true, the reload
            // false.
            if (build == 0)
                ASSERT_TRUE(skins.loadCurrentSkin());
            else
                ASSERT_FALSE(layout.reloadSkin(true, true, true, -1, false));
            // Looked up afresh in each round, so the second one checks what the reload left in the
            // registry.
            auto* block = dynamic_cast<ormolay::LayoutComponent*>(layout.getRegistry().getComponentById("path", false));
            ASSERT_NE(block, nullptr) << build;
            EXPECT_EQ(block->getText(), "a:b") << build;
        }
        keywords.reset();
        ormolay::LayoutManager::deleteInstance();
    }
}

TEST_F(ProgramSkin, TheProgramsServicesPlaceAFocusedPadsTimelineInTheSkin)
{
    writeSkin("Timelines", "<application><body><audioTimeline id=\"focusedloopPadTimeline\"/></body></application>");
    {
        tarvelion_engine::LibraryPadTimelineServices services;
        // Takes the address of a local, so the services must be uninstalled before this block
        // ends.
        tarvelion_engine::PadTimelineServices::install(&services);
        // What a focused pad does as the session starts, before the skin is loaded.
        auto timeline = tarvelion_engine::PadTimelineServices::get().createTimeline();
        EXPECT_NE(dynamic_cast<tarvelion_engine::PadTimeline*>(timeline.get()), nullptr);
        tarvelion_engine::PadTimelineServices::get().registerComponent(*timeline, "focusedloopPadTimeline");
        EXPECT_EQ(services.getRegisteredNames(), juce::StringArray("focusedloopPadTimeline"));

        juce::Component host;
        auto& layout = ormolay::LayoutManager::getInstance();
        layout.initialise(&host, nullptr, -1, -1, false, false);
        ASSERT_EQ(
            layout.loadSkin(new ormolay::SkinSourceFile(folder.getFullPathName(), -1), -1, true, true, true, nullptr),
            0);
        auto* placed = dynamic_cast<ormolay::LayoutComponent*>(
            layout.getRegistry().getComponentById("focusedloopPadTimeline", false));
        ASSERT_NE(placed, nullptr);
        // Compares pointers: a new timeline of the same type made by the skin would fail here.
        EXPECT_EQ(placed->getStylableComponent(), timeline.get());
        // The layout goes first, while the timeline it placed and the host still exist.
        ormolay::LayoutManager::deleteInstance();
        tarvelion_engine::PadTimelineServices::install(nullptr);
        // The drawn timeline's thumbnail reads through the reader factory, which the session
        // otherwise ends.
        timeline.reset();
        tarvelion_engine::AsyncReaderFactory::deleteInstance();
    }
}
} // namespace
