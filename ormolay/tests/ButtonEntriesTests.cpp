#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/ControlState.h"
#include "control/DataSourceRegistry.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/scripting/GuiActionManager.h"

#include "ormolay/tests/OrmolayTestSupport.h"
#include "ormolay/tests/RecordingControllable.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace ormolay
{
namespace
{
using control::ControlValue;

/** A button made from the element's text, as the factory makes one, outside any skin. */
std::unique_ptr<StylableImageButtonComponent> buttonFrom(const juce::String& xml)
{
    auto element = juce::parseXML(xml);
    auto button = std::make_unique<StylableImageButtonComponent>();
    button->initialise(LayoutComponentStyle(), "base", nullptr, element.get());
    button->setSize(80, 20);
    return button;
}

/** The entries as "number:text", children in brackets, separators "-", headers "[text]". */
juce::String describeEntries(const juce::OwnedArray<StylableImageButtonComponent::Option>& entries)
{
    juce::StringArray parts;
    for (const auto* entry : entries)
    {
        juce::String part = entry->text.isEmpty() ? juce::String("-")
                            : entry->isHeader     ? "[" + entry->text + "]"
                                                  : juce::String(entry->number) + ":" + entry->text;
        if (!entry->children.isEmpty())
            part << " (" << describeEntries(entry->children) << ")";
        parts.add(part);
    }
    return parts.joinIntoString(", ");
}

class ValueCounter : public StylableImageButtonComponent::Listener
{
public:
    void buttonValueChanged(StylableImageButtonComponent*) override { ++changes; }
    int changes = 0;
};

juce::PropertySet item(const juce::String& text, bool deletable = false)
{
    juce::PropertySet properties;
    properties.setValue("default", text);
    if (deletable)
        properties.setValue("userEditableEntryType", 1);
    return properties;
}

/** The open pop-up menu in the component or below it, or none. */
juce::Component* buttonEntriesMenuIn(juce::Component& component)
{
    if (auto* handler = component.getAccessibilityHandler();
        handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu)
        return &component;
    for (auto* child : component.getChildren())
        if (child->isShowing())
            if (auto* menu = buttonEntriesMenuIn(*child))
                return menu;
    return nullptr;
}

/** The open pop-up menu, a window of its own or inside the window of the button that opened it;
    none when no menu is open. */
juce::Component* findOpenMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int index = 0; index < desktop.getNumComponents(); ++index)
        if (auto* window = desktop.getComponent(index); window != nullptr && window->isShowing())
            if (auto* menu = buttonEntriesMenuIn(*window))
                return menu;
    return nullptr;
}

/** The menu's items as they show: ticked ones with "*", those that cannot be chosen in brackets. */
juce::String describeMenu(juce::Component& menu, std::map<juce::String, juce::Component*>& items)
{
    juce::StringArray texts;
    for (auto* entry : menu.getChildren())
        if (auto* handler = entry->getAccessibilityHandler())
        {
            const auto text = handler->getTitle();
            const bool choosable = handler->getActions().contains(juce::AccessibilityActionType::press);
            const bool ticked = handler->getCurrentState().isChecked();
            texts.add((choosable ? text : "[" + text + "]") + (ticked ? "*" : ""));
            items[text] = entry;
        }
    return texts.joinIntoString(", ");
}

juce::AlertWindow* findAlert()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int index = 0; index < desktop.getNumComponents(); ++index)
        if (auto* window = dynamic_cast<juce::AlertWindow*>(desktop.getComponent(index)))
            if (window->isShowing())
                return window;
    return nullptr;
}

template <typename Type>
Type* findChild(juce::Component& parent, const std::function<bool(Type&)>& matches)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*>(child); typed != nullptr && matches(*typed))
            return typed;
        if (auto* found = findChild<Type>(*child, matches))
            return found;
    }
    return nullptr;
}

/** Moves the pointer there from afar and clicks, the button held long enough for the toolkit to
    see it down. */
void clickAt(juce::Point<int> point)
{
    tarvelion::test::runXdotool({ "mousemove", "--sync", "1", "1" });
    tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(point.x), juce::String(point.y) });
    tarvelion::test::pump(50);
    tarvelion::test::runXdotool({ "mousedown", "1" });
    tarvelion::test::pump(100);
    tarvelion::test::runXdotool({ "mouseup", "1" });
}

const char* const entriesSkin = R"(<application><head><style>
  <quantize x="20px" y="20px" width="100px" height="24px" background-color="ff404040" color="ffffffff"/>
  <list x="20px" y="80px" width="100px" height="24px" background-color="ff404040" color="ffffffff"/>
  <scripted x="160px" y="20px" width="100px" height="24px" background-color="ff404040" color="ffffffff"/>
  <pop x="20px" y="140px" width="60px" height="24px" background-color="ff404040"/>
  <edge x="264px" y="80px" width="36px" height="24px" background-color="ff404040" color="ffffffff"/>
  <popMenu x="160px" y="140px" width="60px" height="24px" background-color="ff404040"/>
  <menuBubble width="80px" height="36px" background-color="ff3060c0"/>
  <inBubble width="60px" height="24px" background-color="ff404040" color="ffffffff"/>
  <bubble width="120px" height="60px" background-color="ff3060c0"/>
  <inside width="96px" height="36px" background-color="ffc03030"/>
</style></head>
<body>
  <button id="quantize" class="quantize" onValueChangedControlAddressOut="integer">
    <param name="selectionOffset" value="1"/>
    <option id="2">-</option><option id="5">1/2</option><option id="6">1</option><option id="7">4</option>
  </button>
  <button id="list" class="list" dataSource="data://test/entries"/>
  <button id="scripted" class="scripted" dataSource="data://test/scripted"/>
  <button id="edge" class="edge"><option id="1">Edit</option><option id="2">Duplicate</option></button>
  <button id="popMenu" class="popMenu"><popover class="menuBubble"><button id="inBubble" class="inBubble"><option id="1">Edit</option><option id="2">Duplicate</option></button></popover></button>
  <button id="pop" class="pop"><popover class="bubble"><block id="inside" class="inside"/></popover></button>
</body></application>)";

/** The entries skin in a window of a display of the suite's own, with the recorder's controls. */
class ButtonEntriesTest : public test::ConsoleFixture
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override
    {
        control::ControlCenter::setProgramControlCenter(&centre);
        centre.setMainControllable(&recorder);
        centre.finishStartUpRegistration();
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !centre.isRegistering(); }));
        aliases.addAlias("integer", recorder.addressOf("integer"));
        source.addItem(item("a", true), false);
        source.addItem(item("b"), false);
        DataSourceRegistry::getInstance().registerDataSource(&source, false);

        window = std::make_unique<tarvelion::test::DesktopWindow>(host, 0, 0, 300, 200);
        ASSERT_TRUE(window->waitUntilMapped());
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
        manager->getGuiActionManager()->setControlCenter(&centre);
        manager->setAliasTranslator(&aliases);
        folder.write("manifest.xml", "<manifest><name>Entries</name></manifest>");
        folder.write("application.xml", entriesSkin);
        ASSERT_EQ(
            manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr),
            0);
        manager->getBodyComponent()->setBounds(0, 0, 300, 200);
        ASSERT_TRUE(
            tarvelion::test::pumpUntil([&] { return button("list") != nullptr && button("list")->isShowing(); }));
        // A menu goes away by itself when none of the program's windows has the keys.
        window->setWantsKeyboardFocus(true);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
            window->toFront(true);
            return window->getPeer() != nullptr && window->getPeer()->isFocused();
        }));
    }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        if (auto* alert = findAlert())
            alert->exitModalState(0);
        tarvelion::test::pump(50);
        if (manager != nullptr)
            manager->setAliasTranslator(nullptr);
        LayoutManager::deleteInstance();
        DataSourceRegistry::getInstance().unregisterDataSource(&source);
        window.reset();
        centre.setMainControllable(nullptr);
        control::ControlCenter::setProgramControlCenter(nullptr);
    }

    StylableImageButtonComponent* button(const juce::String& id) const
    {
        auto* holder = test::findLayoutComponent(*manager, id);
        return holder != nullptr ? dynamic_cast<StylableImageButtonComponent*>(holder->getStylableComponent())
                                 : nullptr;
    }
    /** Presses the button with the mouse and waits for its menu. */
    static juce::Component* openMenuOf(juce::Component& target)
    {
        releaseStaleButton();
        clickAt(target.getScreenBounds().getCentre());
        juce::Component* menu = nullptr;
        // The menu takes clicks only once it has been open a moment.
        const auto opened = juce::Time::getMillisecondCounter();
        tarvelion::test::pumpUntil([&] {
            menu = findOpenMenu();
            return menu != nullptr && !menu->getChildren().isEmpty()
                   && juce::Time::getMillisecondCounter() > opened + 400;
        });
        // The toolkit can still believe the pointer's button down from the press that opened the
        // menu: a menu inside the window would take the pointer's move onto an item for that
        // button's release there and choose the item. The pointer's own state puts it right.
        tarvelion::test::pumpUntil(
            [] { return !juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown(); });
        return menu;
    }
    /** Presses the pop-over's button with the mouse until its box opens, then lets go. */
    static bool holdOpen(juce::Component& button, const StylableCalloutBox& box)
    {
        const auto centre = button.getScreenBounds().getCentre();
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(centre.x), juce::String(centre.y) });
        tarvelion::test::pump(50);
        tarvelion::test::runXdotool({ "mousedown", "1" });
        const bool opened = tarvelion::test::pumpUntil([&] { return box.isOpen(); });
        tarvelion::test::runXdotool({ "mouseup", "1" });
        return opened;
    }
    static void keepScreenshot(const char* name)
    {
        if (const char* folder = std::getenv("TARVELION_SCREENSHOTS"))
            tarvelion::test::runAndRead(std::string("import -window root ") + folder + "/" + name + ".png");
    }
    /** A menu that closed while the pointer's button was down ("X" acts on the press) leaves the
        toolkit believing the button still down; a click on an empty spot of the window ends that. */
    static void releaseStaleButton()
    {
        if (!juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
            return;
        clickAt({ 250, 180 });
        tarvelion::test::pumpUntil([] { return !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); });
    }

    juce::Component host;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
    control::ControlCenter centre;
    test::RecordingControllable recorder;
    control::AliasTable aliases;
    DataSource source { "data://test/entries", 0, 0 };
    test::TemporaryFolder folder;
    LayoutManager* manager = nullptr;
};
} // namespace

TEST(ButtonEntriesModelTest, OptionsMakeEntriesWithOneSeparatorBetweenThemAndSubMenusForTheirParents)
{
    auto button = buttonFrom(R"(<button>
        <option>---</option>
        <option id="1">a</option><option>---</option><option>---</option>
        <option id="2">b</option>
        <option parentId="2" id="3">b1</option><option parentId="2">---</option><option parentId="2" id="4">b2</option>
        <option parentId="9" id="5">lost</option><option parentId="9">---</option>
        <option>&gt;&gt;&gt;Head</option>
        <option id="6" feature="NoSuchFeature">gone</option>
        <option id="7">c</option><option>---</option>
      </button>)");
    EXPECT_EQ(describeEntries(button->getEntries()), "1:a, -, 2:b (3:b1, -, 4:b2), [Head], 7:c");
    EXPECT_EQ(button->findEntry(4)->parentNumber, 2);
    EXPECT_EQ(button->findEntry(5), nullptr);
    EXPECT_EQ(button->findEntry(0), nullptr); // separators and headers are not found
}

TEST(ButtonEntriesModelTest, SelectionGoesByNumberSoAnotherEntryWithTheSameTextIsSelectedAndTold)
{
    auto button = buttonFrom(R"(<button>
        <option id="1">same</option><option id="2">same</option>
        <option id="3" enabled="false">off</option><option id="4">GLOBAL</option>
      </button>)");
    ValueCounter counter;
    button->addListener(&counter);

    button->selectEntry(1, true);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return counter.changes == 1; }));
    EXPECT_EQ(button->getSelectedIds(), juce::Array<int>({ 1 }));
    button->selectEntry(2, true);
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return counter.changes == 2; }));
    EXPECT_EQ(button->getSelectedIds(), juce::Array<int>({ 2 }));
    EXPECT_EQ(button->getFirstSelectedIndex(), 2);
    EXPECT_EQ(button->getText(), "same");

    // A disabled entry is not selected.
    button->selectEntry(3, true);
    EXPECT_EQ(button->getFirstSelectedIndex(), 2);

    // An unknown number is recorded; the button shows its own text and reports the control value.
    button->selectEntry(9, false);
    EXPECT_EQ(button->getText(), "base");
    EXPECT_EQ(button->getSelectedIds(), juce::Array<int>({ 0 }));

    // A string value selects by text, ignoring case, as position + 1; an unknown text shows itself.
    button->setControlValue({}, ControlValue::string("global"));
    EXPECT_EQ(button->getFirstSelectedIndex(), 4);
    EXPECT_EQ(button->getText(), "GLOBAL");
    button->setControlValue({}, ControlValue::string("other"));
    EXPECT_EQ(button->getText(), "other");
    tarvelion::test::pump(50);
    EXPECT_EQ(counter.changes, 2); // none of these notified
    button->removeListener(&counter);
}

TEST(ButtonEntriesModelTest, WithTwoEntriesAndHideComboIfUnnecessaryEachPressSwitchesBetweenThem)
{
    auto button = buttonFrom(R"(<button><param name="hideComboIfUnnecessary" value="true"/>
        <option id="1">off</option><option id="2">on</option></button>)");
    for (const auto& [expectedNumber, expectedText] : { std::pair(1, "off"), { 2, "on" }, { 1, "off" } })
    {
        button->setState(juce::Button::buttonDown);
        button->setState(juce::Button::buttonNormal);
        EXPECT_EQ(button->getFirstSelectedIndex(), expectedNumber);
        EXPECT_EQ(button->getText(), expectedText);
        EXPECT_FALSE(button->isMenuShowing());
    }
}

TEST(ButtonEntriesModelTest, AModifierEnabledEntryIsChosenOnlyWhileAModifierIsHeld)
{
    auto button = buttonFrom(R"(<button>
        <option id="1">a</option><option id="2" enabled="false" enabledOnKeyboardModifier="true">b</option>
      </button>)");
    ASSERT_FALSE(juce::ModifierKeys::getCurrentModifiersRealtime().isAnyModifierKeyDown());
    button->selectEntry(2, false);
    EXPECT_EQ(button->getFirstSelectedIndex(), 0);
    button->enableEntry(2);
    button->selectEntry(2, false);
    EXPECT_EQ(button->getFirstSelectedIndex(), 2);
}

TEST(ButtonEntriesModelTest, DataSourceItemsBecomeEntriesWithHashedItemsUnderThePrecedingPlainOne)
{
    DataSource list("data://test/model", 0, 0);
    for (const char* text : { ">>>Head", "A", "###a1", "###a2", "B", "---", "C" })
        list.addItem(item(text), false);
    list.setSelected(4, true, false);
    auto button = buttonFrom("<button/>");
    list.addListener(button.get(), true);
    EXPECT_EQ(describeEntries(button->getEntries()), "[Head], 2:A (3:a1, 4:a2), 5:B, -, 7:C");
    EXPECT_EQ(button->getText(), "B");
    EXPECT_EQ(button->getFirstSelectedIndex(), 5);

    // Selecting in the button selects in the source; the source's selection comes back.
    button->selectEntry(7, true);
    EXPECT_EQ(list.getFirstSelectedIndex(), 6);
    EXPECT_EQ(button->getText(), "C");
    list.setSelected(1, true, false);
    button->selectionChanged(&list);
    EXPECT_EQ(button->getText(), "A");
    list.removeListener(button.get());
}

TEST_F(ButtonEntriesTest, TheMenuShowsTheControlsEntryTickedAndAChoiceSendsTheIntegerThatComesBackAsItsEntry)
{
    auto* quantize = button("quantize");
    ASSERT_NE(quantize, nullptr);
    test::findLayoutComponent(*manager, "quantize")->setComponentValue({}, ControlValue::integer(6));
    EXPECT_EQ(quantize->getText(), "1");

    auto* menu = openMenuOf(*quantize);
    ASSERT_NE(menu, nullptr);
    std::map<juce::String, juce::Component*> items;
    EXPECT_EQ(describeMenu(*menu, items), "-, 1/2, 1*, 4");
    keepScreenshot("entries-menu");
    recorder.takeReceived();
    clickAt(items["4"]->getScreenBounds().getCentre());
    std::string received;
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        received += recorder.takeReceived();
        return !received.empty();
    }));
    EXPECT_EQ(received, "integer SetInteger(7) 1"); // from the interface
    EXPECT_FALSE(quantize->isMenuShowing());

    // The state coming back shows the entry.
    recorder.answering = true;
    centre.postState(control::ControlState(recorder.addressOf("integer"), ControlValue::integer(7)));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return quantize->getText() == "4"; })) << quantize->getText();

    // A menu dismissed without a choice changes nothing.
    menu = openMenuOf(*quantize);
    ASSERT_NE(menu, nullptr);
    recorder.takeReceived();
    tarvelion::test::xdotool("key Escape");
    EXPECT_TRUE(tarvelion::test::pumpUntil([] { return findOpenMenu() == nullptr; }));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !quantize->isMenuShowing(); }));
    tarvelion::test::pump(100);
    EXPECT_EQ(recorder.takeReceived(), "");
    EXPECT_EQ(quantize->getText(), "4");
}

TEST_F(ButtonEntriesTest, AScriptsDataSourceFillsTheMenuWithHashedItemsInASubMenu)
{
    auto* scripted = button("scripted");
    ASSERT_NE(scripted, nullptr);
    // The registry keeps the script's source for the run: a repeated test starts it empty.
    if (auto* kept = dynamic_cast<DataSource*>(DataSourceRegistry::getInstance().getDataSource("data://test/scripted")))
        kept->clearItems(false);
    EXPECT_EQ(manager->runScript("var made = createDatasource('data://test/scripted');"
                                 "made.addEntry({ default: 'A' }); made.addEntry({ default: '###a1' });"
                                 "made.addEntry({ default: '###a2' }); made.addEntry({ default: 'B' }); 'filled'",
                                 "test", 0),
              "filled");
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        return describeEntries(scripted->getEntries()) == "1:A (2:a1, 3:a2), 4:B";
    })) << describeEntries(scripted->getEntries());

    auto* menu = openMenuOf(*scripted);
    ASSERT_NE(menu, nullptr);
    std::map<juce::String, juce::Component*> items;
    EXPECT_EQ(describeMenu(*menu, items), "A, B");
    keepScreenshot("entries-scripted");
    tarvelion::test::xdotool("key Escape");
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !scripted->isMenuShowing(); }));
}

TEST_F(ButtonEntriesTest, AMenuOfAButtonAtTheWindowsRightEdgeOpensInsideTheWindow)
{
    auto* edge = button("edge");
    ASSERT_NE(edge, nullptr);
    auto* menu = openMenuOf(*edge);
    ASSERT_NE(menu, nullptr);
    keepScreenshot("entries-edge");
    const auto inside = window->getScreenBounds();
    EXPECT_TRUE(inside.contains(menu->getScreenBounds()))
        << menu->getScreenBounds().toString() << " is not inside " << inside.toString();
    EXPECT_GT(menu->getWidth(), edge->getWidth()) << "the menu is wider than its button";
    tarvelion::test::xdotool("key Escape");
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !edge->isMenuShowing(); }));
}

TEST_F(ButtonEntriesTest, AMenuOfAButtonInAPopoverOpensInAWindowOfItsOwn)
{
    auto* pop = button("popMenu");
    ASSERT_NE(pop, nullptr);
    auto* box = pop->getPopover();
    ASSERT_NE(box, nullptr);
    releaseStaleButton();
    ASSERT_TRUE(holdOpen(*pop, *box));
    auto* inside = button("inBubble");
    ASSERT_NE(inside, nullptr);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        return inside->isShowing() && (juce::Time::getCurrentTime() - box->getShownTime()).inMilliseconds() > 250;
    }));

    // Inside the pop-over the menu would be cut down to the pop-over's size.
    clickAt(inside->getScreenBounds().getCentre());
    juce::Component* menu = nullptr;
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return (menu = findOpenMenu()) != nullptr; }))
        << "box open: " << box->isOpen() << " at " << box->getScreenBounds().toString() << ", button at "
        << inside->getScreenBounds().toString();
    keepScreenshot("entries-popover-menu");
    EXPECT_TRUE(menu->isOnDesktop()) << "the menu lies inside the pop-over";
    EXPECT_FALSE(box->getScreenBounds().contains(menu->getScreenBounds()));
    tarvelion::test::xdotool("key Escape");
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !inside->isMenuShowing(); }));
}

TEST_F(ButtonEntriesTest, ADeletableEntrysButtonAsksBeforeRemovingAndNeitherAnswerSelectsTheEntry)
{
    auto* list = button("list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(describeEntries(list->getEntries()), "1:a, 2:b");
    const auto pressDelete = [&] {
        auto* menu = openMenuOf(*list);
        ASSERT_NE(menu, nullptr);
        auto* remove = findChild<juce::TextButton>(*menu, [](juce::TextButton& b) { return b.getButtonText() == "X"; });
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(remove->getTooltip(), "delete");
        EXPECT_EQ(remove->getWidth(), 18);
        clickAt(remove->getScreenBounds().getCentre());
    };

    for (const bool confirm : { false, true })
    {
        pressDelete();
        juce::AlertWindow* alert = nullptr;
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return (alert = findAlert()) != nullptr; })) << confirm;
        EXPECT_EQ(alert->getName(), "Remove");
        EXPECT_EQ(alert->getDescription(), "Are you sure you want to remove \"a\"?");
        EXPECT_EQ(list->getPendingRemoval(), -1);
        keepScreenshot(confirm ? "entries-remove-ok" : "entries-remove-cancel");
        auto* answer = findChild<juce::TextButton>(
            *alert, [confirm](juce::TextButton& b) { return b.getButtonText() == (confirm ? "OK" : "Cancel"); });
        ASSERT_NE(answer, nullptr);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return answer->isShowing(); }));
        // Answered as a screen reader does: the menu closed while the pointer's button was down on
        // "X", so the toolkit's idea of that button after the menu is not the pointer's.
        ASSERT_TRUE(answer->getAccessibilityHandler()->getActions().invoke(juce::AccessibilityActionType::press));
        ASSERT_TRUE(tarvelion::test::pumpUntil([] { return findAlert() == nullptr; }));
        tarvelion::test::pump(100);
        EXPECT_EQ(source.getFirstSelectedIndex(), -1) << confirm;
        EXPECT_EQ(list->getFirstSelectedIndex(), 0) << confirm;
        if (!confirm)
            EXPECT_EQ(source.getNumItems(), 2);
    }
    EXPECT_EQ(source.getNumItems(), 1);
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return describeEntries(list->getEntries()) == "1:b"; }))
        << describeEntries(list->getEntries());
}

TEST_F(ButtonEntriesTest, APressHeldOnTheButtonOpensItsPopoverWhichClosesWhenTheButtonIsHidden)
{
    auto* pop = button("pop");
    ASSERT_NE(pop, nullptr);
    ASSERT_TRUE(pop->hasPopover());
    auto* box = pop->getPopover();
    ASSERT_EQ(box->getContentComponent(), pop->getPopoverHolder());
    EXPECT_EQ(pop->getPopoverHolder()->getId(), "inside");
    EXPECT_EQ(pop->getPopoverHolder()->getBounds().getWidth(), 96);

    // Asked for by a script without the mouse held: nothing opens. (A click on an empty spot
    // first, so the toolkit's idea of the pointer's button is the pointer's.)
    clickAt({ 250, 180 });
    ASSERT_TRUE(
        tarvelion::test::pumpUntil([] { return !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); }));
    pop->invokeMethod("showPopover", {});
    EXPECT_FALSE(box->isOpen());

    ASSERT_TRUE(holdOpen(*pop, *box));
    // 120 x 60 from the style; below the button would leave the screen's left part, so it opens
    // on the right, the arrow at the middle of the button's right edge.
    const auto area = pop->getScreenBounds();
    EXPECT_EQ(box->getBounds(), juce::Rectangle<int>(area.getRight(), area.getCentreY() - 20, 120, 60));
    EXPECT_EQ(box->getArrowTip(), juce::Point<float>(float(area.getRight()), float(area.getCentreY())));
    EXPECT_EQ(box->getArrowInsets().getLeft(), 12);
    EXPECT_TRUE(pop->getPopoverHolder()->isShowing());
    keepScreenshot("entries-popover");

    // Hidden with its button, once it has been open a moment.
    tarvelion::test::pumpUntil(
        [&] { return (juce::Time::getCurrentTime() - box->getShownTime()).inMilliseconds() > 250; });
    test::findLayoutComponent(*manager, "pop")->setVisible(false);
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !box->isOpen(); }));
    EXPECT_FALSE(box->isCurrentlyModal());
    // A click on an empty spot, so the toolkit's idea of the pointer's button is the pointer's again.
    clickAt({ 250, 180 });
    tarvelion::test::pump(100);

    // The pop-over's content removed by its id, as a skin script can: the button, shown and hidden
    // again and deleted at the end, no longer reaches it.
    manager->removeChild("inside", 0);
    EXPECT_EQ(pop->getPopoverHolder(), nullptr);
    EXPECT_EQ(box->getContentComponent(), nullptr);
    test::findLayoutComponent(*manager, "pop")->setVisible(true);
    test::findLayoutComponent(*manager, "pop")->setVisible(false);
    tarvelion::test::pump(100);
}

} // namespace ormolay
