#include "app/src/ProgramSkin.h"
#include "ormolay/components/TimedRepainter.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/layout/SkinManager.h"
#include "ormolay/style/LookAndFeelCatalog.h"

#include <gtest/gtest.h>

TEST(ProgramSkin, TheDatabaseSeparatorKeywordReachesEverySkinBuild)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("tarvelion-skin", {}, false);
    ASSERT_TRUE(folder.createDirectory());
    folder.getChildFile("manifest.xml").replaceWithText("<manifest><name>Keywords</name></manifest>");
    folder.getChildFile("application.xml")
        .replaceWithText("<application><body><block id=\"path\">a{{APP_databaseSeparator}}b</block></body>"
                         "</application>");
    {
        juce::Component host;
        auto& layout = ormolay::LayoutManager::getInstance();
        layout.initialise(&host, nullptr, -1, -1, false, false);
        auto keywords = std::make_unique<tarvelion_program::ProgramSkinKeywords>();
        auto& skins = ormolay::SkinManager::getInstance();
        skins.setCurrentSkin(new ormolay::SkinSourceFile(folder.getFullPathName(), -1), -1);
        for (int build = 0; build < 2; ++build)
        {
            if (build == 0)
                ASSERT_TRUE(skins.loadCurrentSkin());
            else
                ASSERT_FALSE(layout.reloadSkin(true, true, true, -1, false));
            auto* block = dynamic_cast<ormolay::LayoutComponent*>(layout.getRegistry().getComponentById("path", false));
            ASSERT_NE(block, nullptr) << build;
            EXPECT_EQ(block->getText(), "a:b") << build;
        }
        keywords.reset();
        ormolay::LayoutManager::deleteInstance();
    }
    ormolay::TimedRepainter::deleteInstance();
    ormolay::ColorIdRegistry::deleteInstance();
    ormolay::LookAndFeelCatalog::deleteInstance();
    ormolay::DeveloperConsole::deleteInstance();
    folder.deleteRecursively();
}
