/*
 * Drives the skin's parameter editors through a real window on a private X display: a colour row
 * is clicked with xdotool, a colour is picked in the pop-up, and a check box calls a script. The
 * skin is loaded first, because the rows are made from the parameters of its manifest. Input and
 * rebuilds arrive through the message loop, so the test waits for each result by pumping that
 * loop.
 */
#include "control/DataSourceRegistry.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinManager.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "ormolay/tools/SkinParameterRows.h"
#include "settings/SettingsFile.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
// Depth-first search that tests the root itself before its children and returns the first match in
// child order, or null. The caller gets a borrowed pointer; the component tree keeps ownership.
template <typename Wanted>
Wanted* findChildOfType(juce::Component& root)
{
    if (auto* found = dynamic_cast<Wanted*>(&root))
        return found;
    for (auto* child : root.getChildren())
        if (auto* found = findChildOfType<Wanted>(*child))
            return found;
    return nullptr;
}

// Covers components that are on the desktop in windows of their own, such as the pop-up, which a
// search from the panel would not reach.
template <typename Wanted>
Wanted* findOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int index = 0; index < desktop.getNumComponents(); ++index)
        if (auto* found = findChildOfType<Wanted>(*desktop.getComponent(index)))
            return found;
    return nullptr;
}

// Reads one number from xwininfo's text. For the field "Width" and the line "Width: 300", reading
// starts after the colon and std::atoi skips the blank, giving 300. A missing field gives -1,
// which fails the lower bounds tested below.
int xwininfoNumber(const std::string& windowId, const std::string& field)
{
    const auto info = tarvelion::test::runAndRead("xwininfo -id " + windowId);
    const auto at = info.find(field + ":");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + field.size() + 1);
}

const char* const editorManifest = R"(<manifest><name>Rows</name><parameters>
  <keyword displayName="Accent" paramName="{{accent}}" defaultParamValue="222529" paramEditorType="color"/>
  <keyword displayName="Hidden" paramName="{{hidden}}" defaultParamValue="FF000000" paramEditorType="color" visible="false"/>
  <script displayName="Glow" paramName="glow" defaultParamValue="false" paramEditorType="boolean"/>
  <preset presetName="blue" displayName="Blue" paramEditorType="button"><keyword paramName="{{accent}}" paramValue="0000FF"/></preset>
</parameters></manifest>)";

struct SkinLoadCounter : LayoutManagerListener
{
    SkinLoadCounter() : LayoutManagerListener(false) {}
    void layoutInitializationComplete(const LayoutManager*) override { ++loads; }
    int loads = 0;
};

class SkinEditorWindowTest : public test::ConsoleFixture
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }
    // The members would be destroyed only after this body, so the order is set by hand: menus
    // first, then the window that shows the panel, then the rows, and last the manager.
    ~SkinEditorWindowTest() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        window.reset();
        panel.clear();
        LayoutManager::deleteInstance();
    }

    test::TemporaryFolder skin;
    juce::Component host;
    juce::PropertyPanel panel;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
};
} // namespace

TEST_F(SkinEditorWindowTest, AColourRowOpensItsPopUpAndThePickedColourRebuildsTheSkin)
{
    skin.write("manifest.xml", editorManifest);
    skin.write("application.xml", R"(<application><head><script>)"
                                  R"(function glow(v) { log(['glow', typeof v, v].join(' ')); })"
                                  R"(</script></head><body><block id="shown">{{accent}}</block></body></application>)");
    auto& manager = LayoutManager::getInstance();
    manager.initialise(&host, nullptr, -1, -1, false, true);
    ASSERT_EQ(manager.loadSkin(new SkinSourceFile(skin.get().getFullPathName(), 0), 0, true, true, true, nullptr), 0);
    // Looks the block up again at each call, because a rebuild replaces the components and a kept
    // pointer would dangle. While no such block exists the text is empty.
    const auto shownText = [&] {
        auto* shown = dynamic_cast<LayoutComponent*>(manager.getRegistry().getComponentById("shown", false));
        return shown != nullptr ? shown->getText() : juce::String();
    };
    EXPECT_EQ(shownText(), "222529");

    auto& skins = SkinManager::getInstance();
    ASSERT_TRUE(skins.addParameterEditors(panel));
    ASSERT_TRUE(skins.addPresetEditors(panel));
    EXPECT_EQ(panel.getSectionNames(), juce::StringArray("Properties", "Presets"));
    window = std::make_unique<tarvelion::test::DesktopWindow>(panel, 0, 0, 300, 200);
    ASSERT_TRUE(window->waitUntilMapped());
    auto* colourRow = findChildOfType<ColourPropertyComponent>(panel);
    ASSERT_NE(colourRow, nullptr);
    EXPECT_EQ(colourRow->getComponentID(), "{{accent}}");

    // A real click on the swatch opens the selector in a pop-up of 300 x 400.
    const auto centre = colourRow->getEditor().getScreenBounds().getCentre();
    tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(centre.x), juce::String(centre.y) });
    tarvelion::test::runXdotool({ "click", "1" });
    ColourSelectorComp* popUp = nullptr;
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return (popUp = findOnDesktop<ColourSelectorComp>()) != nullptr; }));
    EXPECT_EQ(popUp->getWidth(), 300);
    EXPECT_EQ(popUp->getHeight(), 400);
    auto* popUpWindow = popUp->getTopLevelComponent();
    // The component can exist before the X server shows its window, so the size is read only once
    // xwininfo reports it viewable.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        return tarvelion::test::runAndRead("xwininfo -id " + tarvelion::test::windowIdOf(*popUpWindow))
                   .find("IsViewable")
               != std::string::npos;
    }));
    // Lower bounds, since the window may add a frame around the 300 x 400 content.
    EXPECT_GE(xwininfoNumber(tarvelion::test::windowIdOf(*popUpWindow), "Width"), 300);
    EXPECT_GE(xwininfoNumber(tarvelion::test::windowIdOf(*popUpWindow), "Height"), 400);

    // Picked there: six digits for a six-digit default, and the skin is built again with them.
    popUp->getColourSelector().setCurrentColour(juce::Colour(0xff112233), juce::sendNotification);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return shownText() == "112233"; })) << shownText();
    EXPECT_EQ(skins.getSkinSource()->getParameterValue("{{accent}}"), "112233");
    juce::PopupMenu::dismissAllActiveMenus();

    // A script check box runs its function and builds nothing again.
    SkinLoadCounter counter;
    // Added after the colour's rebuild has finished, so only loads caused by the check box would
    // count.
    manager.addListener(&counter);
    auto* glow = findChildOfType<ComponentCheckProperty>(panel);
    ASSERT_NE(glow, nullptr);
    glow->setState(true);
    const auto handlers = [&] { return test::ScriptHandlers::calls(); };
    // The logged typeof shows that the function gets a real boolean and not the text "true".
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return handlers().contains("glow boolean true"); }))
        << handlers().joinIntoString("\n");
    EXPECT_EQ(counter.loads, 0);
    manager.removeListener(&counter);
}
} // namespace ormolay
