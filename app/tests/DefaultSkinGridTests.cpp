// run-binaries: a process of its own. The package's pads, toolbar, menu and sequence recording tools
// in a window of the test's own display: what they show for the engine's states and what they send.
#include "app/src/ProgramSkin.h"
#include "app/tests/DefaultSkinControls.h"
#include "control/AliasTable.h"
#include "control/ControlAction.h"
#include "control/ControlCenter.h"
#include "control/ControlState.h"
#include "control/Controllable.h"
#include "control/ControllerFactory.h"
#include "controlui/learn/LayoutControlLearningSkin.h"
#include "engine/session/ControlLearning.h"
#include "engine/session/SessionParts.h"
#include "mapping/PluginHolder.h"
#include "midi/MidiControllerList.h"
#include "midi/MidiInputs.h"
#include "midi/MidiPresetCatalogue.h"
#include "midi/MidiSetup.h"
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "ormolay/components/TimedRepainter.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinManager.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/style/LookAndFeelCatalog.h"
#include "platform/midi/LoopbackMidi.h"
#include "remote/ykm/Module.h"
#include "samples/Collection.h"
#include "samples/browser/DatabaseColumnNavigationComponent.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <mutex>

// Named, not anonymous: the test classes derive from the fixture.
namespace default_skin_grid_tests
{
const juce::File skinFolder = juce::File(TARVELION_SOURCE_DIR).getChildFile("app/skin");

static juce::StringArray consoleLinesAtOrAbove(int level)
{
    juce::StringArray lines;
    for (const auto& line : ormolay::DeveloperConsole::getInstance().getLines())
        if (line.level >= level)
            lines.add(juce::String(line.level) + " " + line.text);
    return lines;
}

/** The console's warnings, but the pad editor's touch bar picture of a pad without a colour yet
    (the editor's own matter, not these pages'). */
static juce::String warnings()
{
    juce::StringArray lines;
    for (const auto& line : consoleLinesAtOrAbove(3))
        if (line != "3 Using unknown style class: playModeLoopTBImage")
            lines.add(line);
    return lines.joinIntoString("\n");
}

/** The engine's type of the control: its pads' and focused pads' switches are logic, their
    requests triggers; everything else as the package's other tests give it. */
static int controlType(const juce::String& alias)
{
    const auto name = alias.fromLastOccurrenceOf("].", false, false);
    static const juce::StringArray logics { "State",
                                            "Play",
                                            "QuantizePending",
                                            "MediaLoading",
                                            "RecordEventsUndoPossible",
                                            "RecordEventsClearPossible",
                                            "ShowControlLearningLayer",
                                            "AbletonLink",
                                            "StartStopAutopilot" };
    static const juce::StringArray triggers { "Select", "RecordEventsUndo", "RecordEventsClear" };
    if (logics.contains(name))
        return control::ControlValue::logicType;
    if (triggers.contains(name))
        return control::ControlValue::triggerType;
    if (name == "BeatProgress")
        return control::ControlValue::normalType;
    return tarvelion::test::skinControlType(alias);
}

/** Every control the package binds to (but learn mode's, when a real learn mode serves them), each
    keeping its value as the engine's would; records the commands it is given as "name action"
    (name: the alias after "].") and publishes values set by the test as the engine publishes states. */
class GridControls : public control::Controllable
{
public:
    explicit GridControls(bool withLearning)
    {
        auto all = tarvelion::test::skinPackageAliases(skinFolder);
        int number = 1;
        for (const auto& alias : all)
        {
            if (!withLearning && alias.startsWith("fam(ControlLearning)"))
                continue;
            control::ControlDescription d;
            d.address = control::ControlAddress(control::Channel<control::Fam>(7), control::Channel<control::Dev>(1),
                                                control::Channel<control::Ctl>(number++));
            d.name = alias;
            d.owner = "Skin";
            d.type = controlType(alias);
            d.direction = control::ControlDirection::InOut;
            byAddress[d.address] = descriptions.size();
            byName[alias] = descriptions.size();
            descriptions.push_back(d);
            values.push_back(tarvelion::test::initialSkinControlValue(alias, d.type));
        }
    }

    void addAliases(control::AliasTable& aliases) const
    {
        for (const auto& d : descriptions)
            aliases.addAlias(d.name, d.address);
    }

    void publish(control::ControlCenter& centre, const juce::String& alias, const control::ControlValue& value)
    {
        const auto found = byName.find(alias);
        ASSERT_NE(found, byName.end()) << alias;
        {
            const std::lock_guard<std::mutex> guard(lock);
            values[found->second] = value;
        }
        centre.postState(control::ControlState(descriptions[found->second].address, value));
    }

    int getNumControls() override { return static_cast<int>(descriptions.size()); }
    bool getControlDescription(int index, control::ControlDescription& d) override
    {
        if (index < 0 || index >= static_cast<int>(descriptions.size()))
            return false;
        d = descriptions[static_cast<size_t>(index)];
        return true;
    }
    bool performCommand(const control::ControlCommand& command, const control::Modifiers& modifiers) override
    {
        return performOwnCommand(command, modifiers);
    }
    bool performOwnCommand(const control::ControlCommand& command, const control::Modifiers&) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto found = byAddress.find(command.address);
        if (found == byAddress.end())
            return false;
        command.action.applyTo(values[found->second]);
        received.add(descriptions[found->second].name.fromFirstOccurrenceOf("].", false, false) + " "
                     + command.action.toString());
        return true;
    }
    Controllable* getNextControllable() override { return nullptr; }
    bool findControlDescription(const control::ControlAddress& address, control::ControlDescription& d) override
    {
        const auto found = byAddress.find(address);
        if (found == byAddress.end())
            return false;
        d = descriptions[found->second];
        return true;
    }
    bool getControlValue(const control::ControlAddress& address, control::ControlValue& value) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto found = byAddress.find(address);
        if (found == byAddress.end())
            return false;
        value = values[found->second];
        return true;
    }

    /** The commands since the last call, as "a | b". */
    juce::String takeReceived()
    {
        const std::lock_guard<std::mutex> guard(lock);
        auto taken = received.joinIntoString(" | ");
        received.clear();
        return taken;
    }

private:
    std::vector<control::ControlDescription> descriptions;
    std::vector<control::ControlValue> values;
    std::map<control::ControlAddress, size_t> byAddress;
    std::map<juce::String, size_t> byName;
    std::mutex lock;
    juce::StringArray received;
};

/** The package loaded from its folder (audio edition) into a window of the main window's size at
    the display's corner, on the program's control centre with every control the package names. */
class DefaultSkinGrid : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1280, 800); }

    explicit DefaultSkinGrid(bool withLearning = false) : controls(!withLearning)
    {
        auto features = previousFeatures;
        features.sorrelcast = false;
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features);
        ormolay::DeveloperConsole::getInstance().clear();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        control::ControlCenter::setProgramControlCenter(&centre);
        centre.setMainControllable(&controls);
    }

    void SetUp() override
    {
        centre.finishStartUpRegistration();
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !centre.isRegistering(); }, 30000));
        controls.addAliases(aliases);
        host.setSize(1024, 640);
        manager = &ormolay::LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
        manager->getGuiActionManager()->setControlCenter(&centre);
        manager->setAliasTranslator(&aliases);
        samples::registerComponentPlugins();
        keywords = std::make_unique<tarvelion_program::ProgramSkinKeywords>();
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        tarvelion::test::pump(20);
        keywords.reset();
        if (window != nullptr)
        {
            window->removeChildComponent(&host);
            window.reset();
        }
        if (manager != nullptr)
            manager->setAliasTranslator(nullptr);
        ormolay::LayoutManager::deleteInstance();
        ormolay::LookAndFeelCatalog::deleteInstance();
        ormolay::ColorIdRegistry::deleteInstance();
        samples::Collection::deleteInstance();
        ormolay::TimedRepainter::deleteInstance();
        centre.setMainControllable(nullptr);
        control::ControlCenter::setProgramControlCenter(nullptr);
        ormolay::DeveloperConsole::getInstance().clear();
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(previousFeatures);
    }

    /** Loads the package, waits for its scripts' first states, shows it in the window and gives
        the session a grid of the size. */
    bool load(int columns, int rows)
    {
        auto& skins = ormolay::SkinManager::getInstance();
        skins.setCurrentSkin(new ormolay::SkinSourceFile(skinFolder.getFullPathName(), -1), -1);
        if (!skins.loadCurrentSkin())
            return false;
        const bool ready = tarvelion::test::pumpUntil(
            [] { return consoleLinesAtOrAbove(1).contains("1 Default skin loaded"); }, 30000);
        const bool settled = ready
                             && waitFor("getComponent(paneSelectorButtons[paneSelectorMode]) !== undefined"
                                        " && getComponent(paneSelectorButtons[paneSelectorMode]).active === true"
                                        " && lastMediaPathloop === '' && lastMediaTypeIdloop === 0");
        if (!settled)
            return false;
        window = std::make_unique<tarvelion::test::DesktopWindow>(host, 0, 0, 1024, 640);
        if (!window->waitUntilMapped())
            return false;
        tarvelion::test::runXdotool({ "mousemove", "--sync", "1100", "700" });
        return setGridSize(columns, rows);
    }

    bool setGridSize(int columns, int rows)
    {
        publish("fam(Session)[0x1].GridSize", control::ControlValue::integer(columns * 65536 + rows));
        return waitFor("columnCount === " + juce::String(columns) + " && rowCount === " + juce::String(rows));
    }

    juce::String run(const juce::String& script) { return manager->runScript(script, "test", 0); }

    bool waitFor(const juce::String& condition)
    {
        return tarvelion::test::pumpUntil([&] { return run("String(" + condition + ")") == "true"; }, 30000);
    }

    void publish(const juce::String& alias, const control::ControlValue& value)
    {
        controls.publish(centre, alias, value);
    }

    ormolay::LayoutComponent* find(const juce::String& id) const
    {
        return dynamic_cast<ormolay::LayoutComponent*>(manager->getRegistry().getComponentById(id, false));
    }

    /** The first layout component under the root (or the root) that has the class. */
    static ormolay::LayoutComponent* findByClass(juce::Component& root, const juce::String& className)
    {
        if (auto* layout = dynamic_cast<ormolay::LayoutComponent*>(&root);
            layout != nullptr && layout->getStyle().classes.contains(className))
            return layout;
        for (auto* child : root.getChildren())
            if (auto* found = findByClass(*child, className))
                return found;
        return nullptr;
    }

    /** Waits until the commands received since the last call contain the text; all of them. */
    juce::String receivedContaining(const juce::String& text)
    {
        juce::String all;
        tarvelion::test::pumpUntil(
            [&] {
                const auto more = controls.takeReceived();
                if (more.isNotEmpty())
                    all += (all.isEmpty() ? "" : " | ") + more;
                return all.contains(text);
            },
            30000);
        return all;
    }

    /** Presses and releases a mouse button (1 left, 3 right) over the middle of the component. */
    bool clickOn(const juce::String& id, int button = 1)
    {
        auto* component = find(id);
        return component != nullptr && clickOn(*component, button);
    }

    bool clickOn(juce::Component& component, int button = 1)
    {
        if (!tarvelion::test::pumpUntil(
                [&] { return component.isShowing() && component.getWidth() > 2 && component.getHeight() > 2; }, 30000))
            return false;
        const auto centre = component.getScreenBounds().getCentre();
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(centre.x + 2), juce::String(centre.y) });
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(centre.x), juce::String(centre.y) });
        tarvelion::test::xdotool("click " + std::to_string(button), 200);
        return true;
    }

    /** The component's pixels as the window draws them. */
    juce::Image snapshotOf(const juce::String& id)
    {
        auto* component = find(id);
        if (component == nullptr)
            return {};
        return window->createComponentSnapshot(window->getLocalArea(component, component->getLocalBounds()));
    }

    const tarvelion_engine::ProductFeatures previousFeatures =
        tarvelion_engine::TarvelionSettingsProvider::getProductFeatures();
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component host;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
    control::ControlCenter centre;
    GridControls controls;
    control::AliasTable aliases;
    ormolay::LayoutManager* manager = nullptr;
    std::unique_ptr<tarvelion_program::ProgramSkinKeywords> keywords;
};

static bool near(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) <= 12 && std::abs(a.getGreen() - b.getGreen()) <= 12
           && std::abs(a.getBlue() - b.getBlue()) <= 12;
}

TEST_F(DefaultSkinGrid, ATenColumnPackShowsItsTenthColumnBoundToItsOwnPads)
{
    ASSERT_TRUE(load(0, 0));
    ASSERT_TRUE(waitFor("getComponent('emptySessionLogo').visible === true"));

    // The new-pack dialog asks the engine for a pack of ten columns; its grid size comes back.
    auto* name = find("newGridName");
    ASSERT_NE(name, nullptr);
    auto* nameEditor = dynamic_cast<juce::TextEditor*>(name->getStylableComponent());
    ASSERT_NE(nameEditor, nullptr);
    nameEditor->setText("Ten");
    run("setNewGridEditorSize(10, 10); setComponentsVisibility('fullScreenDialog', true)");
    ASSERT_TRUE(waitFor("getComponent('fullScreenDialog').visible === true"));
    controls.takeReceived();
    run("createNewPack()");
    EXPECT_TRUE(receivedContaining("NewSamplePack")
                    .contains(R"(NewSamplePack SetString("{\"name\":\"Ten\",\"columnCount\":10,\"rowCount\":10}"))"));
    ASSERT_TRUE(setGridSize(10, 10));
    ASSERT_TRUE(waitFor("getComponent('emptySessionLogo').visible === false"
                        " && getComponent('samplerloopColumn10').visible === true"));
    // The last column has no separator; the one before it has.
    EXPECT_TRUE(waitFor("hasClass('verticalloopSeparator10', 'verticalSeparatorInvisible')"
                        " && hasClass('verticalloopSeparator9', 'verticalSeparator')"
                        " && !hasClass('verticalloopSeparator9', 'verticalSeparatorInvisible')"));

    // Each row's pad follows its own control of family PadColumn10, at the row's hexadecimal line.
    for (int row = 1; row <= 10; ++row)
    {
        const auto line = juce::String::toHexString(row);
        const auto pad = "padloopC10L" + line;
        const auto controlsOfRow = "fam(PadColumn10)[0x" + line + "].";
        const auto colour = row % 16;
        publish(controlsOfRow + "ColorId", control::ControlValue::integer(colour));
        publish(controlsOfRow + "MediaName", control::ControlValue::string("Loop " + juce::String(row)));
        EXPECT_TRUE(waitFor("getComponent('" + pad + "Wrapper').visible === true && getComponent('" + pad
                            + "MediaName').text === 'Loop " + juce::String(row) + "' && hasClass('" + pad
                            + "', 'samplerPadNormal" + juce::String(colour) + "')"))
            << pad << ": " << run("getComponent('" + pad + "MediaName').text");
    }
    EXPECT_NE(run("getComponent('padloopC9LaMediaName').text"), "Loop 10") << "column 9 keeps its own pads";
    EXPECT_EQ(warnings(), "");
}

TEST_F(DefaultSkinGrid, AStopRequestShowsBlackWithTheColoursBorderUntilTheStopAndARightClickSelects)
{
    ASSERT_TRUE(load(2, 2));
    const juce::String pad = "fam(PadColumn1)[0x1].";
    publish(pad + "ColorId", control::ControlValue::integer(3));
    ASSERT_TRUE(waitFor("hasClass('padloopC1L1', 'samplerPadNormal3')"));
    const auto shadowShown = [&] { return run("String(getComponent('padloopC1L1Shadow').visible)"); };

    // Each step: the engine's states, then the pad's class and whether its shadow shows.
    struct Step
    {
        bool state, play, pending;
        const char* padClass;
        const char* shadow;
    };
    const Step steps[] = {
        { true, false, true, "samplerPadNormal3", "false" },        // launch pending: unchanged
        { true, true, false, "samplerPadPlaying3", "true" },        // playing
        { true, true, true, "samplerPadPlayingWaiting3", "false" }, // stop requested
        { false, false, false, "samplerPadNormal3", "false" },      // stopped
    };
    const char* const classes[] = { "samplerPadNormal3", "samplerPadPlaying3", "samplerPadPlayingWaiting3" };
    for (const auto& step : steps)
    {
        publish(pad + "State", control::ControlValue::logic(step.state));
        publish(pad + "QuantizePending", control::ControlValue::logic(step.pending));
        publish(pad + "Play", control::ControlValue::logic(step.play));
        EXPECT_TRUE(waitFor("hasClass('padloopC1L1', '" + juce::String(step.padClass)
                            + "') && getComponent('padloopC1L1Shadow').visible === " + step.shadow))
            << step.padClass << " " << shadowShown();
        for (const auto* other : classes)
            if (juce::String(other) != step.padClass)
                EXPECT_EQ(run("String(hasClass('padloopC1L1', '" + juce::String(other) + "'))"), "false")
                    << step.padClass << " also has " << other;

        if (juce::String(step.padClass) == "samplerPadPlayingWaiting3")
        {
            // Black inside; the border, drawn along the pad's edge, takes the colour's accent.
            juce::Image image;
            EXPECT_TRUE(tarvelion::test::pumpUntil(
                [&] {
                    image = snapshotOf("padloopC1L1");
                    return image.isValid()
                           && near(image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2), juce::Colours::black)
                           && near(image.getPixelAt(0, image.getHeight() / 2), juce::Colour(0xff00ff68));
                },
                30000))
                << (image.isValid() ? image.getPixelAt(0, image.getHeight() / 2).toDisplayString(false) : "no image");
            EXPECT_EQ(run("getComponent('padloopC1L1').borderColor"), "FF00FF68");
        }
    }
    // Idle again: the colour's idle background, no accent border.
    juce::Image idle;
    EXPECT_TRUE(tarvelion::test::pumpUntil(
        [&] {
            idle = snapshotOf("padloopC1L1");
            return idle.isValid()
                   && near(idle.getPixelAt(idle.getWidth() / 2, idle.getHeight() / 2), juce::Colour(0xff1b5c39));
        },
        30000));

    controls.takeReceived();
    ASSERT_TRUE(clickOn("padloopC1L1", 3));
    const auto sent = receivedContaining("Select");
    EXPECT_TRUE(sent.contains("Select")) << sent;
    EXPECT_FALSE(sent.contains("State")) << "a right click does not start the pad: " << sent;
}

TEST_F(DefaultSkinGrid, TheLinkButtonCountsItsPeersAndTheQuantiseMenuSendsBeatsAndShowsAnIndexWithoutOption)
{
    ASSERT_TRUE(load(2, 2));
    const std::pair<int, const char*> peers[] = { { 0, "LINK" }, { 1, "1 LINK" }, { 3, "3 LINKS" }, { 0, "LINK" } };
    for (const auto& [count, text] : peers)
    {
        publish("fam(Session)[0x1].NumAbletonLinkPeer", control::ControlValue::integer(count));
        EXPECT_TRUE(waitFor("getComponent('abletonLinkButton').text === '" + juce::String(text) + "'"))
            << count << ": " << run("getComponent('abletonLinkButton').text");
    }

    // "1/4" chosen from the loop menu as the user does.
    controls.takeReceived();
    ASSERT_TRUE(clickOn("packLoopQuantizeValue"));
    juce::AccessibilityHandler* quarter = nullptr;
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&] {
            std::function<void(juce::Component&)> walk = [&](juce::Component& c) {
                if (auto* handler = c.getAccessibilityHandler();
                    handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem
                    && handler->getTitle() == "1/4")
                    quarter = handler;
                for (auto* child : c.getChildren())
                    walk(*child);
            };
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                walk(*juce::Desktop::getInstance().getComponent(i));
            return quarter != nullptr;
        },
        30000));
    quarter->getActions().invoke(juce::AccessibilityActionType::press);
    const auto sent = receivedContaining("QuantizeValue");
    EXPECT_TRUE(sent.contains("QuantizeValue SetReal(0.25)")) << sent;

    // A value the loop menu does not offer selects its index, which no option shows.
    auto* menu = find("packLoopQuantizeValue");
    ASSERT_NE(menu, nullptr);
    auto* button = dynamic_cast<ormolay::StylableImageButtonComponent*>(menu->getStylableComponent());
    ASSERT_NE(button, nullptr);
    publish("fam(Session)[0x1].QuantizeValue", control::ControlValue::real(4.0));
    EXPECT_TRUE(waitFor("lastLoopQuantizeIndex === 7"));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return button->getSelectedIds() == juce::Array<int> { 7 }; }, 30000));
    EXPECT_EQ(button->getText(), "4");
    publish("fam(Session)[0x1].QuantizeValue", control::ControlValue::real(0.0625));
    EXPECT_TRUE(waitFor("lastLoopQuantizeIndex === 2"));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !button->getSelectedIds().contains(7); }, 30000));
    const juce::StringArray options { "-", "1/8", "1/4", "1/2", "1", "4", "8", "16", "32" };
    EXPECT_FALSE(options.contains(button->getText())) << button->getText();
    for (const int option : { 1, 3, 4, 5, 6, 7, 8, 9, 10 })
        EXPECT_FALSE(button->getSelectedIds().contains(option)) << option;
    tarvelion::test::pump(200);
    EXPECT_FALSE(controls.takeReceived().contains("QuantizeValue")) << "the engine's value is not sent back";
}

TEST_F(DefaultSkinGrid, TheGridButtonsAreDisabledWhileAFocusedPadRecords)
{
    ASSERT_TRUE(load(2, 2));
    const auto enabled = [&] {
        return run("[getComponent('loopGridButton').enabled, getComponent('drumGridButton').enabled].join(' ')");
    };
    ASSERT_TRUE(waitFor("getComponent('loopGridButton').enabled === true"));
    // Each recording on its own, then two at once ending one after the other.
    const char* const recordings[] = { "fam(FocusedPad)[0x2].Record", "fam(FocusedPad)[0x1].Record",
                                       "fam(FocusedPad)[0x1].RecordDrumPads" };
    for (const auto* recording : recordings)
    {
        publish(recording, control::ControlValue::logic(true));
        EXPECT_TRUE(waitFor("getComponent('loopGridButton').enabled === false")) << recording;
        EXPECT_EQ(enabled(), "false false") << recording;
        publish(recording, control::ControlValue::logic(false));
        EXPECT_TRUE(waitFor("getComponent('loopGridButton').enabled === true")) << recording;
        EXPECT_EQ(enabled(), "true true") << recording;
    }
    publish("fam(FocusedPad)[0x2].Record", control::ControlValue::logic(true));
    publish("fam(FocusedPad)[0x1].RecordDrumPads", control::ControlValue::logic(true));
    publish("fam(FocusedPad)[0x2].Record", control::ControlValue::logic(false));
    tarvelion::test::pump(300);
    EXPECT_EQ(enabled(), "false false") << "the sequence still records";
    publish("fam(FocusedPad)[0x1].RecordDrumPads", control::ControlValue::logic(false));
    EXPECT_TRUE(waitFor("getComponent('loopGridButton').enabled === true"));
}

TEST_F(DefaultSkinGrid, TheSequenceToolsSlideInOnTheDrumGridSendTheirControlsAndGiveBackThePageAndGrid)
{
    ASSERT_TRUE(load(3, 3));
    auto* tools = find("selectorRecordMode");
    ASSERT_NE(tools, nullptr);
    auto* selector = find("selector");
    ASSERT_NE(selector, nullptr);
    // Out of sight to the right of the pane selector until opened.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return tools->getX() >= selector->getWidth(); }, 30000))
        << tools->getX() << " " << selector->getWidth();

    run("showEdit()");
    ASSERT_TRUE(waitFor("paneSelectorMode === 'edit'"));
    controls.takeReceived();
    // The toolbar's pad-record button in sequence mode opens the tools on the drum grid.
    ASSERT_TRUE(clickOn("recordTypeButton"));
    EXPECT_TRUE(receivedContaining("GridViewIndex").contains("GridViewIndex SetInteger(1)"));
    publish("fam(Session)[0x1].GridViewIndex", control::ControlValue::integer(1));
    EXPECT_TRUE(waitFor("paneSelectorRecordModeIsVisible === true && paneSelectorMode === 'sampler'"
                        " && currentGridType === 'drum'"));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return tools->getX() == 0; }, 30000)) << tools->getX();
    EXPECT_TRUE(waitFor("getComponent('recordTypeButton').active === true && hasClass('recordFDToLoop', "
                        "'recTypeButtonActive')"));

    // Undo and clear are usable only while the engine says so.
    EXPECT_EQ(run("[getComponent('recordEventsUndoButton').enabled, getComponent('recordEventsClearButton').enabled]"
                  ".join(' ')"),
              "false false");
    publish("fam(FocusedPad)[0x1].RecordEventsUndoPossible", control::ControlValue::logic(true));
    publish("fam(FocusedPad)[0x1].RecordEventsClearPossible", control::ControlValue::logic(true));
    ASSERT_TRUE(waitFor("getComponent('recordEventsUndoButton').enabled === true"
                        " && getComponent('recordEventsClearButton').enabled === true"));

    // Each button sends its control of the focused loop pad.
    const std::pair<const char*, const char*> buttons[] = {
        { "startSequencePadRecording", "RecordDrumPads" },
        { "overdubButton", "Overdub" },
        { "recordEventsUndoButton", "RecordEventsUndo" },
        { "recordEventsClearButton", "RecordEventsClear" },
    };
    for (const auto& [id, control] : buttons)
    {
        const juce::String button(id);
        // The record button has a class and no id.
        auto* component = button == "startSequencePadRecording" ? findByClass(*tools, button) : find(button);
        ASSERT_NE(component, nullptr) << button;
        controls.takeReceived();
        ASSERT_TRUE(clickOn(*component)) << button;
        const auto sent = receivedContaining(juce::String(control) + " ");
        EXPECT_TRUE(sent.startsWith(juce::String(control) + " ") || sent.contains("| " + juce::String(control) + " "))
            << button << ": " << sent;
    }
    publish("fam(FocusedPad)[0x1].RecordDrumPads", control::ControlValue::logic(true));
    EXPECT_TRUE(waitFor("getComponent('loopGridButton').enabled === false"));
    publish("fam(FocusedPad)[0x1].RecordDrumPads", control::ControlValue::logic(false));

    // The preview pad takes the focused loop pad's colour.
    publish("fam(FocusedPad)[0x1].ColorId", control::ControlValue::integer(7));
    EXPECT_TRUE(waitFor("hasClass('focusedLoop_pad', 'samplerPadNormal7') && hasClass('focusedLoop_pad', 'flatTire')"
                        " && !hasClass('focusedLoop_pad', 'samplerPadNormal0')"));

    // Closed: the editor page and the loop grid come back, and the tools leave.
    controls.takeReceived();
    ASSERT_TRUE(clickOn("recordTypeButton"));
    EXPECT_TRUE(receivedContaining("GridViewIndex").contains("GridViewIndex SetInteger(0)"));
    EXPECT_TRUE(waitFor("paneSelectorRecordModeIsVisible === false && paneSelectorMode === 'edit'"));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return tools->getX() >= selector->getWidth(); }, 30000))
        << tools->getX();
    EXPECT_EQ(run("String(getComponent('recordTypeButton').active)"), "false");
    EXPECT_EQ(warnings(), "");
}

TEST_F(DefaultSkinGrid, ThePadSelectPreviewShowsThePadsMediaNamesAndAClickFocusesThatLoopPad)
{
    ASSERT_TRUE(load(10, 10));
    publish("fam(PadColumn2)[0x3].MediaName", control::ControlValue::string("Bass"));
    publish("fam(PadColumn10)[0xa].MediaName", control::ControlValue::string("Lead"));
    run("togglePaneSelectorRecordMode()");
    ASSERT_TRUE(waitFor("paneSelectorRecordModeIsVisible === true"));
    auto* tools = find("selectorRecordMode");
    ASSERT_NE(tools, nullptr);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return tools->getX() == 0; }, 30000));
    ASSERT_TRUE(clickOn("gridFocusSelector"));
    // Each preview pad on its pad's name, and a click on it focuses its loop pad.
    struct Case
    {
        int column, row;
        const char* text;
    };
    const Case cases[] = { { 2, 3, "Bass" }, { 10, 10, "Lead" } };
    for (const auto& c : cases)
    {
        const auto id = "loopGridPreviewPadC" + juce::String(c.column) + "L" + juce::String(c.row);
        EXPECT_TRUE(waitFor("getComponent('" + id + "').text === '" + c.text + "'"))
            << id << ": " << run("getComponent('" + id + "').text");
    }
    // The pop-over shows them on the screen: the preview pad's middle is drawn, not the pop-over's bare ground.
    auto* preview = find("loopGridPreviewPadC2L3");
    ASSERT_NE(preview, nullptr);
    juce::String shown;
    EXPECT_TRUE(tarvelion::test::pumpUntil(
        [&] {
            const auto middle = preview->getScreenBounds().getCentre();
            shown = preview->isShowing() && preview->getWidth() > 4 && preview->getHeight() > 4
                        ? juce::String(tarvelion::test::runAndRead("import -window root -crop 1x1+"
                                                                   + std::to_string(middle.x) + "+"
                                                                   + std::to_string(middle.y) + " txt:- | tail -1"))
                              .fromFirstOccurrenceOf("#", false, false)
                              .substring(0, 6)
                        : "not shown " + preview->getScreenBounds().toString();
            return shown.length() == 6 && shown != "32363B" && shown != "000000";
        },
        30000))
        << shown;
    for (const auto& c : cases)
    {
        const auto id = "loopGridPreviewPadC" + juce::String(c.column) + "L" + juce::String(c.row);
        controls.takeReceived();
        run("invokeMethod('" + id + "', 'click')");
        const auto sent = receivedContaining("Focus");
        EXPECT_TRUE(sent.contains("Focus SetInteger(" + juce::String(c.column * 65536 + c.row) + ")")) << id << sent;
    }
    EXPECT_EQ(warnings(), "");
}

/** The package on a real learn mode, which counts the loopback MIDI inputs it is given. */
class DefaultSkinLearning : public DefaultSkinGrid
{
protected:
    DefaultSkinLearning() : DefaultSkinGrid(true) {}

    void SetUp() override
    {
        folder.createDirectory();
        control::ControllerFactory::getInstance().setControllersFolder(folder);
        mapping::PresetCircuit::setGraphPlugin(mapped::PluginHolder::getInstance()->getPlugin(juce::File()));
        if (tarvelion_engine::getMidiPresetCatalogue().getNumPresets() == 0)
            midi::registerMidiPresets(tarvelion_engine::getMidiPresetCatalogue());
        platform::midi::setBackend(&backend);
        midi::createMidiControllerList(midi::getBuiltinMidiControllers(), false);
        auto& setup = midi::MidiSetup::getInstance();
        midi::MidiSetup::setCreationLimit(8);
        setup.setAliasRegistry(&aliases);
        setup.setControlCenter(&centre);
        learnSkin = std::make_unique<tarvelion_engine::LayoutControlLearningSkin>();
        tarvelion_engine::ControlLearningSkin::set(learnSkin.get());
        learning = tarvelion_engine::makeSessionPart<tarvelion_engine::ControlLearning>(nullptr, &centre);
        learning->connectToMidiSetup();
        learning->setNextControllable(&controls);
        centre.setFirstCommandTarget(learning.get());
        DefaultSkinGrid::SetUp();
        aliases.registerControllable(centre);
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        tarvelion::test::pump(50);
        centre.setFirstCommandTarget(nullptr);
        learning.reset();
        tarvelion_engine::ControlLearningSkin::set(nullptr);
        learnSkin.reset();
        midi::MidiSetup::deleteInstance();
        midi::deleteMidiControllerList();
        midi::MidiInputs::deleteInstance();
        ykm::Module::deleteInstance();
        platform::midi::setBackend(nullptr);
        mapping::PresetCircuit::setGraphPlugin(nullptr);
        tarvelion_engine::deleteMidiPresetCatalogue();
        mapped::PluginHolder::deleteInstance();
        control::ControllerFactory::deleteInstance();
        folder.deleteRecursively();
        DefaultSkinGrid::TearDown();
    }

    const juce::File folder { "/tmp/tarvelion-skin-learning-" + juce::String(getpid()) };
    platform::midi::LoopbackBackend backend;
    std::unique_ptr<tarvelion_engine::LayoutControlLearningSkin> learnSkin;
    std::unique_ptr<tarvelion_engine::ControlLearning> learning;
};

TEST_F(DefaultSkinLearning, MidiLearnIsOfferedOnlyWithAControllerPluggedAndItsLayerShowsExit)
{
    ASSERT_TRUE(load(2, 2));
    const auto menuShows = [&] {
        return run("[getComponent('learningMenu').visible, getComponent('learningMenuSeparator').visible].join(' ')");
    };
    ASSERT_TRUE(waitFor("getComponent('learningMenu') !== undefined"));
    tarvelion::test::pump(300);
    EXPECT_EQ(menuShows(), "false false") << "no controller";
    EXPECT_EQ(run("String(getComponent('exitLearningButton').visible)"), "false");

    backend.addInput("APC MINI", 31);
    backend.addOutput("APC MINI", 31);
    midi::MidiInputs::getInstance().refreshInputs();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return learning->getPluggedControllerCount() == 1; }, 30000));
    ASSERT_TRUE(waitFor("getComponent('learningMenu').visible === true")) << menuShows();
    EXPECT_EQ(menuShows(), "true true");

    // The entry's action switches the real learn mode on: the layer shows, and with it "EXIT".
    auto* toolbar = find("toolbar");
    ASSERT_NE(toolbar, nullptr);
    EXPECT_NE(findByClass(*toolbar, "popupMenu"), nullptr);
    run("showControlLearningLayer()");
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return learning->isControlLearningLayerShown(); }, 30000));
    EXPECT_TRUE(waitFor("getComponent('exitLearningButton').visible === true"));
    ASSERT_TRUE(clickOn("exitLearningButton"));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !learning->isControlLearningLayerShown(); }, 30000));
    EXPECT_TRUE(waitFor("getComponent('exitLearningButton').visible === false"));

    // Unplugged, the entry goes again.
    backend.unplug("APC MINI");
    midi::MidiInputs::getInstance().refreshInputs();
    EXPECT_TRUE(waitFor("getComponent('learningMenu').visible === false")) << menuShows();
}
} // namespace default_skin_grid_tests
