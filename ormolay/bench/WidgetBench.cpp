// Two costs of a loaded skin in a 1920 x 1080 host. One full repaint of a body of 1,000 styled
// widgets (500 blocks and 500 buttons, a background colour, a border and a line of text each),
// painted with paintEntireComponent into an image of the frame's size, timed once the widgets
// keep their faces (from the second paint on; the first two paints' times are counters). And the time from
// postState to the bound button: 100 buttons bound to 100 Logic controls of a control centre,
// 10,000 states posted and the message loop run until the last one shows. A 60 Hz frame leaves
// 16.7 ms.
#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/ControlState.h"
#include "control/Controllable.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "tests/MessageLoop.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int bodyWidth = 1920;
constexpr int bodyHeight = 1080;

/** A folder skin written to a temporary folder, loaded into a 1920 x 1080 host. */
struct WidgetSkin
{
    explicit WidgetSkin(const juce::String& application)
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("ormolay-bench-widgets", {}, false);
        folder.createDirectory();
        folder.getChildFile("manifest.xml").replaceWithText("<manifest><name>Widgets</name></manifest>");
        folder.getChildFile("application.xml").replaceWithText(application);
        host.setSize(bodyWidth, bodyHeight);
        manager.initialise(&host, nullptr, -1, -1, false, true);
    }
    ~WidgetSkin()
    {
        ormolay::LayoutManager::deleteInstance();
        folder.deleteRecursively();
    }

    bool load()
    {
        return manager.loadSkin(new ormolay::SkinSourceFile(folder.getFullPathName(), -1), -1, true, true, true,
                                nullptr)
               == 0;
    }

    juce::Button* button(const juce::String& id) const
    {
        auto* holder = find(*manager.getBodyComponent(), id);
        return holder != nullptr ? dynamic_cast<juce::Button*>(holder->getStylableComponent()) : nullptr;
    }

    static ormolay::LayoutComponent* find(juce::Component& parent, const juce::String& id)
    {
        for (auto* child : parent.getChildren())
            if (auto* layout = dynamic_cast<ormolay::LayoutComponent*>(child))
            {
                if (layout->getId() == id)
                    return layout;
                if (auto* found = find(*layout, id))
                    return found;
            }
        return nullptr;
    }

    static int count(const juce::Component& parent, bool (*counts)(const ormolay::LayoutComponent&))
    {
        int n = 0;
        for (auto* child : parent.getChildren())
            if (auto* layout = dynamic_cast<const ormolay::LayoutComponent*>(child))
                n += (counts(*layout) ? 1 : 0) + count(*layout, counts);
        return n;
    }

    juce::File folder;
    juce::Component host;
    ormolay::LayoutManager& manager = ormolay::LayoutManager::getInstance();
};

// --- a full repaint ------------------------------------------------------------------------------

constexpr int gridColumns = 40;
constexpr int gridRows = 25;

/** 25 rows of 40 cells of 48 x 43, blocks and buttons in turn, each with a background colour, a
    solid rounded border and one line of text; the rows themselves are bare holders. */
juce::String paintSkin()
{
    const juce::String sheet =
        R"(<page background-color="ff101418"/>
<row yPositionning="top" width="100%" height="43px"/>
<cell xPositionning="left" width="48px" height="43px" border-type="solid" border="1" border-radius="6"
      color="ffe0e0e0" font-height="13px" text-align="center" padding-left="2"/>
<blockCell inherit-from="cell" background-color="ff303848" border-color="ff8090a0"/>
<buttonCell inherit-from="cell" background-color="ff404040" border-color="ffa09080" background-color-active="ff40c040"/>
)";
    juce::String body;
    for (int row = 0; row < gridRows; ++row)
    {
        juce::String cells;
        for (int column = 0; column < gridColumns; ++column)
        {
            const int index = row * gridColumns + column;
            if (index % 2 == 0)
                cells << "<block class=\"blockCell\">B" << index << "</block>";
            else
                cells << "<button class=\"buttonCell\">P" << index << "</button>";
        }
        body << "<block class=\"row\">" << cells << "</block>";
    }
    return "<application><head><style>" + sheet + "</style></head><body class=\"page\">" + body
           + "</body></application>";
}

bool isButton(const ormolay::LayoutComponent& component)
{
    return dynamic_cast<const juce::Button*>(component.getStylableComponent()) != nullptr;
}

/** A leaf: no layout component inside. */
bool isCell(const ormolay::LayoutComponent& component)
{
    for (auto* child : component.getChildren())
        if (dynamic_cast<const ormolay::LayoutComponent*>(child) != nullptr)
            return false;
    return true;
}

void BM_FullRepaintOfThousandWidgets(benchmark::State& state)
{
    WidgetSkin skin(paintSkin());
    if (!skin.load())
    {
        state.SkipWithError("the skin did not load");
        return;
    }
    auto* body = skin.manager.getBodyComponent();
    body->setSize(bodyWidth, bodyHeight);
    skin.manager.updateLayout(body, false, false, true, juce::Time::getMillisecondCounter());
    juce::Image frame(juce::Image::ARGB, bodyWidth, bodyHeight, true);
    const auto paintFrame = [&] {
        juce::Graphics g(frame);
        body->paintEntireComponent(g, false);
    };
    // The widgets keep their faces from the second paint on: what is timed is a repaint of a
    // skin already shown (the first paints' times are counters).
    const auto timedMs = [&] {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        paintFrame();
        return juce::Time::getMillisecondCounterHiRes() - start;
    };
    state.counters["first_paint_ms"] = timedMs();
    state.counters["second_paint_ms"] = timedMs();
    for (auto _ : state)
    {
        paintFrame();
        benchmark::DoNotOptimize(frame.getPixelAt(1, 1));
    }
    // What the paint covered, to tell a real picture from an empty one.
    int painted = 0;
    for (int y = 0; y < bodyHeight; y += 8)
        for (int x = 0; x < bodyWidth; x += 8)
            painted += frame.getPixelAt(x, y).getAlpha() != 0 ? 1 : 0;
    state.counters["cells"] = WidgetSkin::count(*body, isCell);
    state.counters["buttons"] = WidgetSkin::count(*body, isButton);
    state.counters["painted_share"] = painted / static_cast<double>((bodyWidth / 8) * (bodyHeight / 8));
    state.counters["body_width"] = body->getWidth();
}
BENCHMARK(BM_FullRepaintOfThousandWidgets)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- states to buttons ---------------------------------------------------------------------------

constexpr int numControls = 100;
constexpr int statesPerIteration = 10000;

/** 100 Logic controls, in and out, that take no commands. */
class LogicControls : public control::Controllable
{
public:
    LogicControls()
    {
        for (int i = 0; i < numControls; ++i)
        {
            control::ControlDescription d;
            d.address = control::ControlAddress(control::Channel<control::Fam>(7), control::Channel<control::Dev>(1),
                                                control::Channel<control::Ctl>(i + 1));
            d.name = "c" + juce::String(i);
            d.owner = "Bench";
            d.type = control::ControlValue::logicType;
            d.direction = control::ControlDirection::InOut;
            descriptions.push_back(d);
        }
    }

    const control::ControlAddress& addressOf(int index) const
    {
        return descriptions[static_cast<size_t>(index)].address;
    }
    const juce::String& nameOf(int index) const { return descriptions[static_cast<size_t>(index)].name; }

    int getNumControls() override { return numControls; }
    bool getControlDescription(int index, control::ControlDescription& d) override
    {
        if (index < 0 || index >= numControls)
            return false;
        d = descriptions[static_cast<size_t>(index)];
        return true;
    }
    bool performCommand(const control::ControlCommand&, const control::Modifiers&) override { return false; }
    bool performOwnCommand(const control::ControlCommand&, const control::Modifiers&) override { return false; }
    Controllable* getNextControllable() override { return nullptr; }
    bool findControlDescription(const control::ControlAddress& address, control::ControlDescription& d) override
    {
        for (const auto& candidate : descriptions)
            if (candidate.address == address)
            {
                d = candidate;
                return true;
            }
        return false;
    }
    bool getControlValue(const control::ControlAddress& address, control::ControlValue& value) override
    {
        control::ControlDescription d;
        if (!findControlDescription(address, d))
            return false;
        value = control::ControlValue::logic(false);
        return true;
    }

private:
    std::vector<control::ControlDescription> descriptions;
};

/** 100 buttons in 10 rows, button i bound to control i by its alias. */
juce::String stateSkin(const LogicControls& controls)
{
    const juce::String sheet = R"(<row yPositionning="top" width="100%" height="40px"/>
<pad xPositionning="left" width="60px" height="40px" background-color="ff202020" background-color-active="ffff8000"
     color="ffffffff" font-height="12px" text-align="center"/>
)";
    juce::String body;
    for (int row = 0; row < 10; ++row)
    {
        juce::String pads;
        for (int column = 0; column < 10; ++column)
        {
            const int index = row * 10 + column;
            pads << "<button id=\"pad" << index << "\" class=\"pad\" controlAddressIn=\"" << controls.nameOf(index)
                 << "\">" << index << "</button>";
        }
        body << "<block class=\"row\">" << pads << "</block>";
    }
    return "<application><head><style>" + sheet + "</style></head><body>" + body + "</body></application>";
}

struct StateBenchFixture
{
    StateBenchFixture()
    {
        control::ControlCenter::setProgramControlCenter(&centre);
        centre.setMainControllable(&controls);
        centre.finishStartUpRegistration();
        registered = tarvelion::test::pumpUntil([&] { return !centre.isRegistering(); });
        for (int i = 0; i < numControls; ++i)
            aliases.addAlias(controls.nameOf(i), controls.addressOf(i));
        skin = std::make_unique<WidgetSkin>(stateSkin(controls));
        skin->manager.getGuiActionManager()->setControlCenter(&centre);
        skin->manager.setAliasTranslator(&aliases);
        loaded = skin->load();
        // The registry binds the aliases to their controls when it is given the translator.
        skin->manager.setAliasTranslator(&aliases);
        for (int i = 0; i < numControls && loaded; ++i)
            if (auto* button = skin->button("pad" + juce::String(i)))
                buttons.push_back(button);
    }
    ~StateBenchFixture()
    {
        skin->manager.setAliasTranslator(nullptr);
        skin.reset();
        centre.setMainControllable(nullptr);
        control::ControlCenter::setProgramControlCenter(nullptr);
    }

    control::ControlCenter centre;
    LogicControls controls;
    control::AliasTable aliases;
    std::unique_ptr<WidgetSkin> skin;
    std::vector<juce::Button*> buttons;
    bool registered = false;
    bool loaded = false;
};

void BM_StatesToBoundButtons(benchmark::State& state)
{
    StateBenchFixture fixture;
    if (!fixture.registered || !fixture.loaded || fixture.buttons.size() != static_cast<size_t>(numControls))
    {
        state.SkipWithError("the skin or its buttons are missing");
        return;
    }
    // Control i gets state i, i + 100, i + 200 ...; every button flips at each of its states, except
    // the last control's, which keeps one value until the very last state flips it, so seeing that
    // flip means every state before it was applied (they are applied in posting order).
    const int last = numControls - 1;
    bool sentinel = fixture.buttons[static_cast<size_t>(last)]->getToggleState();
    double elapsedMs = 0.0;
    int64_t posted = 0;
    bool timedOut = false;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        for (int i = 0; i < statesPerIteration; ++i)
        {
            const int control = i % numControls;
            const int round = i / numControls;
            bool value = round % 2 == 1;
            if (control == last)
                value = i == statesPerIteration - 1 ? !sentinel : sentinel;
            fixture.centre.postState(
                control::ControlState(fixture.controls.addressOf(control), control::ControlValue::logic(value)));
        }
        auto* lastButton = fixture.buttons[static_cast<size_t>(last)];
        const bool expected = !sentinel;
        if (!tarvelion::test::pumpUntil([&] { return lastButton->getToggleState() == expected; }, 60000))
            timedOut = true;
        elapsedMs += juce::Time::getMillisecondCounterHiRes() - start;
        posted += statesPerIteration;
        sentinel = expected;
        if (timedOut)
        {
            state.SkipWithError("the last state did not reach its button");
            break;
        }
    }
    // Every alternating button ends on its last state, round 99's value.
    for (int i = 0; i < last && !timedOut; ++i)
        if (!fixture.buttons[static_cast<size_t>(i)]->getToggleState())
        {
            state.SkipWithError("a button does not show its last state");
            break;
        }
    state.SetItemsProcessed(posted);
    if (posted > 0)
        state.counters["us_per_state"] = elapsedMs * 1000.0 / static_cast<double>(posted);
}
BENCHMARK(BM_StatesToBoundButtons)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
