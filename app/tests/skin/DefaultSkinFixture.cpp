/*
 * Brings the skin package up in the test's own process and takes it down again. The expected order
 * is attachCentre, startLayout, loadPackage or loadAndSettle, then showWindow where a real window
 * is needed, and takeDown at the end. Scripts, component look-ups and waits go through manager,
 * which startLayout sets, so they belong between startLayout and takeDown. Waiting means pumping
 * the message loop until a condition holds or its time is up, because the skin's timers and the
 * controls' states arrive as messages.
 */
#include "app/tests/skin/DefaultSkinFixture.h"

#include "ormolay/components/TimedRepainter.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/layout/SkinManager.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/style/LookAndFeelCatalog.h"
#include "samples/Collection.h"
#include "samples/browser/DatabaseColumnNavigationComponent.h"
#include "tests/MessageLoop.h"
#include "tests/XTools.h"

namespace tarvelion::test
{
// A line of level 1 with the text "Default skin loaded" becomes "1 Default skin loaded", the exact
// string loadAndSettle waits for; changing the format here breaks that wait.
juce::StringArray consoleLinesAtOrAbove(int level)
{
    juce::StringArray lines;
    for (const auto& line : ormolay::DeveloperConsole::getInstance().getLines())
        if (line.level >= level)
            lines.add(juce::String(line.level) + " " + line.text);
    return lines;
}

// Members are built in the header's order, so gui starts JUCE before the window, the host and the
// centre exist, and ends it after they are gone.
DefaultSkinFixture::DefaultSkinFixture(const juce::File& skinFolder, PackageControlsOptions options)
    : packageFolder(skinFolder), controls(skinFolder, std::move(options))
{
}

void DefaultSkinFixture::attachCentre()
{
    // A load message left by an earlier test would otherwise end loadAndSettle's first wait at
    // once.
    ormolay::DeveloperConsole::getInstance().clear();
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    control::ControlCenter::setProgramControlCenter(&centre);
    centre.setMainControllable(&controls);
}

void DefaultSkinFixture::startLayout(bool componentPlugins)
{
    centre.finishStartUpRegistration();
    // A timeout is recorded as a failure but does not stop the set-up, so later failures may only
    // follow from this one.
    EXPECT_TRUE(pumpUntil([&] { return !centre.isRegistering(); }, 30000));
    controls.addAliases(aliases);
    host.setSize(1024, 640);
    manager = &ormolay::LayoutManager::getInstance();
    manager->initialise(&host, nullptr, -1, -1, false, true);
    manager->getGuiActionManager()->setControlCenter(&centre);
    manager->setAliasTranslator(&aliases);
    if (componentPlugins)
        samples::registerComponentPlugins();
    keywords = std::make_unique<tarvelion_program::ProgramSkinKeywords>();
}

// Undoes the set-up roughly backwards. The centre and the controls are members and outlive this
// call, so what must go here are the process-wide instances and the pointers to this fixture's
// members.
void DefaultSkinFixture::takeDown()
{
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    // Cancelled modal components finish through posted messages; this lets them do so while the
    // skin still exists.
    pump(20);
    keywords.reset();
    // Off the screen first: nothing of the skin lays itself out again while it is taken down.
    if (window.isOnDesktop())
    {
        window.removeChildComponent(&host);
        window.removeFromDesktop();
    }
    // manager is still null if startLayout never ran. The translator points at this fixture's
    // aliases, so it is taken back first.
    if (manager != nullptr)
        manager->setAliasTranslator(nullptr);
    ormolay::LayoutManager::deleteInstance();
    ormolay::LookAndFeelCatalog::deleteInstance();
    ormolay::ColorIdRegistry::deleteInstance();
    // The library browsers open the library on first use, as the program editor does.
    samples::Collection::deleteInstance();
    // Progress bars repaint through the shared repainter, which the program ends at shut-down.
    ormolay::TimedRepainter::deleteInstance();
    // controls is declared after centre and so is destroyed before it; without this the centre
    // would be left pointing at a dead object.
    centre.setMainControllable(nullptr);
    control::ControlCenter::setProgramControlCenter(nullptr);
    ormolay::DeveloperConsole::getInstance().clear();
}

bool DefaultSkinFixture::loadPackage()
{
    auto& skins = ormolay::SkinManager::getInstance();
    skins.setCurrentSkin(new ormolay::SkinSourceFile(packageFolder.getFullPathName(), -1), -1);
    return skins.loadCurrentSkin();
}

// firstStates is joined to the other conditions with &&, so it must be a non-empty script
// expression, and one that uses || needs its own parentheses. If the console line never comes, the
// script condition is not tried and the result is false.
bool DefaultSkinFixture::loadAndSettle(const juce::String& firstStates)
{
    if (!loadPackage())
        return false;
    const bool ready = pumpUntil([] { return consoleLinesAtOrAbove(1).contains("1 Default skin loaded"); }, 30000);
    // The stored page comes back 500 ms after the load: wait for that page's button. The controls'
    // first states reach the handlers after the load: wait until the scripts have had them.
    const bool settled = ready
                         && waitFor("getComponent(paneSelectorButtons[paneSelectorMode]) !== undefined"
                                    " && getComponent(paneSelectorButtons[paneSelectorMode]).active === true && "
                                    + firstStates);
    pump(300);
    return settled;
}

void DefaultSkinFixture::showWindow()
{
    window.setBounds(0, 0, 1024, 640);
    window.addToDesktop(0);
    window.setVisible(true);
    window.addAndMakeVisible(host);
    host.setBounds(window.getLocalBounds());
}

// Asks xwininfo anew on each pass, by the id of the native window, so showWindow must have run
// before.
bool DefaultSkinFixture::waitUntilMapped()
{
    const std::string query = "xwininfo -id " + windowIdOf(window);
    return pumpUntil([&] { return runAndRead(query).find("IsViewable") != std::string::npos; }, 30000);
}

juce::String DefaultSkinFixture::run(const juce::String& script) { return manager->runScript(script, "test", 0); }

// String() turns the value into text, so true and 'true' both pass, while 1 gives "1" and keeps
// waiting.
bool DefaultSkinFixture::waitFor(const juce::String& condition)
{
    return pumpUntil([&] { return run("String(" + condition + ")") == "true"; }, 30000);
}

void DefaultSkinFixture::publish(const juce::String& alias, const control::ControlValue& value)
{
    controls.publish(centre, alias, value);
}

// A component that has the id but is not a LayoutComponent also gives nullptr.
ormolay::LayoutComponent* DefaultSkinFixture::component(const juce::String& id) const
{
    return dynamic_cast<ormolay::LayoutComponent*>(manager->getRegistry().getComponentById(id, false));
}

// Searches depth first: a match deep inside the first child is found before the second child
// itself.
ormolay::LayoutComponent* DefaultSkinFixture::withClass(juce::Component* parent, const juce::String& className)
{
    if (parent == nullptr)
        return nullptr;
    if (auto* layout = dynamic_cast<ormolay::LayoutComponent*>(parent);
        layout != nullptr && layout->getStyle().classes.contains(className))
        return layout;
    for (auto* child : parent->getChildren())
        if (auto* found = withClass(child, className))
            return found;
    return nullptr;
}
} // namespace tarvelion::test
