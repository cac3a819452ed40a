#pragma once
// The default skin's package loaded in-process on a control centre of the test's own: the fixture
// the package's suites share, and the console and edition helpers they read the load with.
#include "app/src/ProgramSkin.h"
#include "app/tests/SkinPackageSupport.h"
#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/ControlValue.h"
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/layout/LayoutManager.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace tarvelion::test
{
/** The developer console's lines of the level or above, each as "level text". */
juce::StringArray consoleLinesAtOrAbove(int level);

/** The edition for the scope's duration: the video edition has the feature "Sorrelcast". */
struct ScopedEdition
{
    explicit ScopedEdition(bool video) : previous(tarvelion_engine::TarvelionSettingsProvider::getProductFeatures())
    {
        auto features = previous;
        features.sorrelcast = video;
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features);
    }
    ~ScopedEdition() { tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(previous); }
    const tarvelion_engine::ProductFeatures previous;
};

/** The package in packageFolder on the program's control centre, whose controls serve every control
    the package names, with the layout manager on a host component of the main window's size and the
    program's skin keywords. A suite sets it up and takes it down in its own fixture's constructor and
    destructor (or SetUp and TearDown) with attachCentre, startLayout and takeDown. */
class DefaultSkinFixture : public ::testing::Test
{
protected:
    explicit DefaultSkinFixture(const juce::File& skinFolder, PackageControlsOptions options = {});

    /** The console emptied, no modifier keys held, and the program's control centre on the controls. */
    void attachCentre();

    /** Ends the centre's start-up registration, gives the controls' aliases and starts the layout
        manager on the host with the program's skin keywords; with componentPlugins, the library
        browsers' tags too. */
    void startLayout(bool componentPlugins = true);

    /** Closes what is modal, takes the window off the screen and the skin and its shared instances down,
        and leaves the program's control centre as it was. */
    void takeDown();

    /** Loads the package from its folder through the skin manager. */
    bool loadPackage();

    /** Loads the package and waits for the body's load handler, the stored page's return and the
        condition on the controls' first states. */
    bool loadAndSettle(const juce::String& firstStates = "lastMediaPathloop === '' && lastMediaTypeIdloop === 0");

    /** The window at the screen's top left takes the host: the layout manager hands its peer to the
        touch bars, which build the pages the skin's head gave them. */
    void showWindow();

    /** Waits until the X server shows the window. */
    bool waitUntilMapped();

    /** Runs the script in the skin's context and gives its value. */
    juce::String run(const juce::String& script);

    /** Pumps until the script's value is "true" (30 s at most). */
    bool waitFor(const juce::String& condition);

    /** The engine's side: the control takes the value and its state goes to the listeners. */
    void publish(const juce::String& alias, const control::ControlValue& value);

    /** The layout component of the id, or nullptr. */
    ormolay::LayoutComponent* component(const juce::String& id) const;

    /** The first layout component under parent (itself included) that has the class. */
    static ormolay::LayoutComponent* withClass(juce::Component* parent, const juce::String& className);

    const juce::File packageFolder;
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component window;
    juce::Component host;
    control::ControlCenter centre;
    PackageControls controls;
    control::AliasTable aliases;
    ormolay::LayoutManager* manager = nullptr;
    std::unique_ptr<tarvelion_program::ProgramSkinKeywords> keywords;
};
} // namespace tarvelion::test
