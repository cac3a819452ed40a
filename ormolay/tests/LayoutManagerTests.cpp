/*
 * Exercises three process-wide objects: the layout manager with its listeners, the developer
 * console, and the product features behind the program services. The listener tests write the
 * notifications into one shared vector, so a single comparison checks both who was called and in
 * what order. Because these objects outlive a test, each test has to leave them as the next may
 * expect: the fixture deletes the manager, the console is cleared, and the features are put back.
 */
#include "ormolay/layout/LayoutManager.h"

#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"

#include <gtest/gtest.h>

#include <thread>

namespace ormolay
{
namespace
{
/** Records its calls; may delete itself inside the re-initialisation call. */
class RecordingLayoutListener : public LayoutManagerListener
{
public:
    RecordingLayoutListener(bool autoRegister, std::vector<std::string>& calls, const char* name)
        : LayoutManagerListener(autoRegister), calls(calls), name(name)
    {
    }
    void layoutInitializationComplete(const LayoutManager*) override { calls.push_back(name + " complete"); }
    void layoutWillBeReInitialized(const LayoutManager*, SkinSource* source) override
    {
        calls.push_back(name + (source != nullptr ? " reinit source" : " reinit"));
        // The call is recorded before the deletion, and no member is touched after it. An object
        // with this flag set must come from new and must not be deleted again by its creator.
        if (deleteSelf)
            delete this;
    }
    bool deleteSelf = false;

private:
    std::vector<std::string>& calls;
    std::string name;
};

class LayoutManagerTest : public testing::Test
{
protected:
    // Runs after the test body's local listeners are destroyed, and also when the test has already
    // deleted the manager itself.
    ~LayoutManagerTest() override { LayoutManager::deleteInstance(); }
};
} // namespace

TEST_F(LayoutManagerTest, ListenersHearBothNotificationsInTheOrderAdded)
{
    std::vector<std::string> calls;
    RecordingLayoutListener first(true, calls, "first");
    auto* leaving = new RecordingLayoutListener(true, calls, "leaving");
    leaving->deleteSelf = true;
    RecordingLayoutListener manual(false, calls, "manual");
    RecordingLayoutListener last(true, calls, "last");

    // Four listeners: the skin manager plus first, leaving and last. The one named manual passed
    // false and has to be added by hand.
    auto& manager = LayoutManager::getInstance();
    // The skin manager listens from the manager's construction on.
    EXPECT_EQ(manager.getNumListeners(), 4);
    SkinSourceBinaryData source;
    manager.notifyLayoutWillBeReInitialized(&source);
    manager.notifyLayoutInitializationComplete();
    // The entry for last shows that a listener deleting itself in the middle of the round does not
    // make the loop skip its successor.
    EXPECT_EQ(calls, (std::vector<std::string> { "first reinit source", "leaving reinit source", "last reinit source",
                                                 "first complete", "last complete" }));
    EXPECT_EQ(manager.getNumListeners(), 3);

    calls.clear();
    manager.addListener(&manual);
    manager.notifyLayoutInitializationComplete();
    // Order follows registration, not construction: manual was built before last but is heard
    // after it.
    EXPECT_EQ(calls, (std::vector<std::string> { "first complete", "last complete", "manual complete" }));
    manager.removeListener(&manual);
}

TEST_F(LayoutManagerTest, AListenerOutlivingTheManagerLeavesItAlone)
{
    std::vector<std::string> calls;
    auto listener = std::make_unique<RecordingLayoutListener>(true, calls, "late");
    LayoutManager::deleteInstance();
    EXPECT_EQ(LayoutManager::getInstanceWithoutCreating(), nullptr);
    // Destroying a listener that is still registered must not bring a new manager into being.
    listener.reset();
    EXPECT_EQ(LayoutManager::getInstanceWithoutCreating(), nullptr);
}

TEST(DeveloperConsole, KeepsLinesFromEveryThreadInCallOrder)
{
    auto& console = DeveloperConsole::getInstance();
    console.setShowOnLog(false);
    console.clear();
    console.log("first", 9);
    std::thread other([&console] {
        for (int i = 0; i < 100; ++i)
            console.log("worker " + juce::String(i), 1);
    });
    // Joining before the next log call makes the order certain: 1 + 100 + 1 = 102 lines.
    other.join();
    console.log("last", 2);
    const auto lines = console.getLines();
    ASSERT_EQ(lines.size(), 102u);
    EXPECT_EQ(lines.front().level, 9); // kept as given: any level beyond the known ones shows light grey
    // Index 0 holds the line from this thread, so index 50 holds the worker's i = 49.
    EXPECT_EQ(lines[50].text, "worker 49");
    EXPECT_EQ(lines.back().text, "last");
    EXPECT_EQ(console.getLinesStartingWith("worker").size(), 100u);
    console.setShowOnLog(true);
    EXPECT_TRUE(console.isShownOnLog());
    console.setShowOnLog(false);
    console.clear();
}

TEST(ProgramServicesFeatures, TheEditionsEightNamesAnswerFromTheProductFeatures)
{
    const auto previous = tarvelion_engine::TarvelionSettingsProvider::getProductFeatures();
    auto features = previous;
    features.sorrelcast = true;
    features.drumming = false;
    tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features);
    const auto& services = tarvelion_program::getProgramServices();
    EXPECT_TRUE(services.hasFeature("Sorrelcast"));
    EXPECT_FALSE(services.hasFeature("Drumming"));
    EXPECT_FALSE(services.hasFeature("sorrelcast"));
    EXPECT_FALSE(services.hasFeature("PluginSupport"));
    // Compared with the copied value, so it holds whichever way this feature was set beforehand.
    EXPECT_EQ(services.hasFeature("Recording"), features.recording);
    EXPECT_EQ(services.hasFeature("TarvelionAudioFx"), features.tarvelionAudioFx);
    // The checks above are EXPECTs, which carry on after a failure, so this restore is still
    // reached.
    tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(previous);
}
} // namespace ormolay
