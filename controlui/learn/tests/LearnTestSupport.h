#pragma once

// A small skin shown in a window of the test's own display, with the control centre its buttons
// address: the fixture learn mode's overlay is tried on.
#include "control/ControlCenter.h"
#include "control/tests/ControlTestSupport.h"
#include "controlui/learn/ControlLearningLayer.h"
#include "controlui/learn/LayoutControlLearningSkin.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace tarvelion_engine::learn_test
{
/** Three switches to learn mappings for, family "LearnTarget". */
class LearnTarget final : public control::Controlled
{
public:
    explicit LearnTarget(control::ControlCenter& centre) : Controlled(nullptr, &centre)
    {
        setFamily(90, 1, "LearnTarget");
        addValueControl<control::LogicKind>(1, "Lamp", "Lamp", &LearnTarget::setLamp, &LearnTarget::getLamp);
        addValueControl<control::LogicKind>(2, "Bell", "Bell", &LearnTarget::setBell, &LearnTarget::getBell);
        addValueControl<control::LogicKind>(3, "Gong", "Gong", &LearnTarget::setGong, &LearnTarget::getGong);
        centre.registerControllable(*this);
    }
    ~LearnTarget() override { withdrawFromControlCenter(); }

    void setLamp(bool on) { lamp = on; }
    bool getLamp() const { return lamp; }
    void setBell(bool on) { bell = on; }
    bool getBell() const { return bell; }
    void setGong(bool on) { gong = on; }
    bool getGong() const { return gong; }

    static juce::String lampText() { return control::ControlAddress(90, 1, 1).toString(); }
    static juce::String bellText() { return control::ControlAddress(90, 1, 2).toString(); }
    static juce::String gongText() { return control::ControlAddress(90, 1, 3).toString(); }

private:
    std::atomic<bool> lamp { false }, bell { false }, gong { false };
};

/** The test skin on a black 400 x 300 body: "lamp" (learnable, with the child "lampInner" that
    has no address and its own child "lampDeep"), "bell" (an address, not learnable), "gong" right of the middle
   (learnable) and the learn panel "commandLearning" (learnable, yet never offered). */
inline juce::String learnTestSkin()
{
    return R"(<application><head><style>
        <frame width="400px" height="300px" background-color="ff000000"/>
        <lamp x="40px" y="40px" width="80px" height="40px"/>
        <inner x="10px" y="10px" width="20px" height="20px" background-color="ffff0000"
               forceHandleMouseEvents="true"/>
        <deep x="5px" y="5px" width="10px" height="10px" background-color="ff00ff00" forceHandleMouseEvents="true"/>
        <bell x="40px" y="160px" width="80px" height="40px"/>
        <gong x="300px" y="100px" width="60px" height="40px"/>
        <panel x="250px" y="220px" width="120px" height="60px" background-color="ff808080"
               forceHandleMouseEvents="true"/>
        </style></head><body class="frame">
        <button id="lamp" class="lamp" controlAddress=")"
           + LearnTarget::lampText() + R"(" learnable="true" mappingHint="Fader">
          <block id="lampInner" class="inner"><block id="lampDeep" class="deep"/></block></button>
        <button id="bell" class="bell" controlAddress=")"
           + LearnTarget::bellText() + R"("/>
        <button id="gong" class="gong" controlAddress=")"
           + LearnTarget::gongText() + R"(" learnable="true"/>
        <block id="commandLearning" class="panel" controlAddress=")"
           + LearnTarget::bellText() + R"(" learnable="true"/>
        </body></application>)";
}

/** The skin loaded into a window at the display's origin, the layout manager's body its content,
    and learn mode's skin registered. The pointer starts off the window. */
class LearnSkinFixture : public ::testing::Test
{
protected:
    // Each suite takes a display of its own (DISPLAY_SOURCES in controlui/CMakeLists.txt).
    void SetUp() override
    {
        control::ControlCenter::setProgramControlCenter(&centre);
        ASSERT_TRUE(control::test::finishRegistration(centre));
        target = std::make_unique<LearnTarget>(centre);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !centre.isRegistering(); }));
        folder.write("manifest.xml", "<manifest><name>Learn</name></manifest>");
        folder.write("application.xml", learnTestSkin());
        window = std::make_unique<tarvelion::test::DesktopWindow>(host, 0, 0, 400, 300);
        ASSERT_TRUE(window->waitUntilMapped());
        manager = &ormolay::LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, false);
        skin = std::make_unique<LayoutControlLearningSkin>();
        ControlLearningSkin::set(skin.get());
        movePointerTo({ 700, 600 });
    }

    void TearDown() override
    {
        ControlLearningSkin::set(nullptr);
        skin.reset();
        ormolay::LayoutManager::deleteInstance();
        window.reset();
        target.reset();
        control::ControlCenter::setProgramControlCenter(nullptr);
    }

    bool loadSkin()
    {
        return manager->loadSkin(new ormolay::SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, false, true,
                                 nullptr)
                   == 0
               && tarvelion::test::pumpUntil([&] {
                      auto* lamp = find("lamp");
                      return lamp != nullptr && lamp->isShowing() && lamp->getWidth() == 80;
                  });
    }

    ormolay::LayoutComponent* find(const juce::String& id) const
    {
        return ormolay::test::findLayoutComponent(*manager, id);
    }

    /** Moves the pointer there and waits until it is there ("--sync" waits for a movement, so the
        pointer goes elsewhere first). */
    static void movePointerTo(juce::Point<int> point)
    {
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(point.x + 3), juce::String(point.y + 3) });
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(point.x), juce::String(point.y) });
    }
    void movePointerOnto(const juce::String& id, juce::Point<int> offset = { 40, 30 }) const
    {
        movePointerTo(find(id)->getScreenPosition() + offset);
    }

    /** The screen as the X server shows it. */
    static juce::Image screenshot()
    {
        const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                              .getChildFile("learn-screen-" + juce::String(::getpid()) + ".png");
        tarvelion::test::runAndRead("import -window root '" + file.getFullPathName().toStdString() + "' 2>/dev/null");
        auto image = juce::ImageFileFormat::loadFrom(file);
        file.deleteFile();
        return image;
    }

    control::ControlCenter centre;
    std::unique_ptr<LearnTarget> target;
    ormolay::test::TemporaryFolder folder;
    juce::Component host;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
    ormolay::LayoutManager* manager = nullptr;
    std::unique_ptr<LayoutControlLearningSkin> skin;
};
} // namespace tarvelion_engine::learn_test
