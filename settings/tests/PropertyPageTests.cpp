/*
 * Runs property pages and a setting button against a real SettingsManager, with the pages under
 * test shown in desktop windows on a private X display. The fixture fills the manager from a
 * settings provider and adds two secret settings, which the search and hidden-page tests then
 * expect to be absent. Layout is checked against a Python script: expectedLayout describes the
 * rows to it, actualLayout reads the page's children, and both yield lines of text that are
 * compared directly. Input reaches the search box as X key events and the button as a posted
 * click, so those tests pump the message loop before they look at results.
 */
#include "settings/PropertyEditors.h"
#include "settings/PropertyPage.h"
#include "settings/SettingButton.h"
#include "settings/SettingsLabel.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"
#include "settings/tests/SettingsTestSupport.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace settings;

namespace
{
// Settings the online services would add: tokens no page may show.
constexpr int visibleSecretId = static_cast<int>(0xff050000u);
// Like the id above, the literal is larger than INT_MAX, hence the unsigned suffix and the cast;
// as an int it is negative.
constexpr int hiddenSecretId = static_cast<int>(0xff050001u);

// Writes "x y width height" with single spaces. Layouts are compared as text, so this has to agree
// with the script's output character for character.
juce::String boundsText(const juce::Rectangle<int>& r)
{
    return juce::String(r.getX()) + " " + juce::String(r.getY()) + " " + juce::String(r.getWidth()) + " "
           + juce::String(r.getHeight());
}

/** The rows of the page as the layout script computes them from the rows' heights and editors. */
juce::StringArray expectedLayout(int width, int height, const juce::String& rectangle,
                                 const juce::Array<juce::Component*>& freshEditors, const juce::Array<int>& heights,
                                 const juce::StringArray& labelTexts)
{
    // The rectangle is quoted for the shell because it contains spaces and must arrive as one
    // argument.
    std::string command = std::string("python3 ") + PAGE_LAYOUT_SCRIPT + " " + std::to_string(width) + " "
                          + std::to_string(height) + " '" + rectangle.toStdString() + "'";
    // The three arrays run in parallel: index i is the same row in each.
    for (int i = 0; i < freshEditors.size(); ++i)
    {
        auto* editor = freshEditors[i];
        // One argument per row: row height, 1 if the label contains "---", 1 if the editor listens
        // to a combo box, then the editor's own width and height. The perspective row of the
        // second test becomes "200,1,0,540,300". The size must be the one the editor had before
        // any layout, which is why callers pass newly made editors and not those on the page.
        command += " " + std::to_string(heights[i]) + "," + (labelTexts[i].contains("---") ? "1" : "0") + ","
                   + (dynamic_cast<juce::ComboBox::Listener*>(editor) != nullptr ? "1" : "0") + ","
                   + std::to_string(editor->getWidth()) + "," + std::to_string(editor->getHeight());
    }
    juce::StringArray lines;
    lines.addLines(juce::String(tarvelion::test::runAndRead(command)));
    // Blank lines would count as rows in the comparison.
    lines.removeEmptyStrings();
    return lines;
}

// Reads the page back in the script's format. The label's bounds come first in a line although the
// editor is the earlier child.
juce::StringArray actualLayout(PropertyPage& page)
{
    juce::StringArray lines;
    for (int i = 0; i + 1 < page.getNumChildComponents(); i += 2)
    {
        // Children in pairs: the editor, then its label.
        auto* editor = page.getChildComponent(i);
        auto* label = page.getChildComponent(i + 1);
        lines.add(boundsText(label->getBounds()) + " " + boundsText(editor->getBounds()));
    }
    return lines;
}

// Members are destroyed in reverse order of declaration: JUCE goes last, and the manager and the
// two loose values outlive the page whose editors use them.
class PropertyPageTest : public testing::Test
{
protected:
    // Runs once before the first fixture object exists, so the display is chosen before the gui
    // member initialises JUCE.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override
    {
        tarvelion_engine::TarvelionSettingsProvider provider(tarvelion_engine::ProductFeatures {});
        manager.addProvider(provider);

        // Visible apart from being secret, and with "MIDI" in both its key and its description, so
        // the search for "midi" would find it if secrets were not left out.
        Setting visibleSecret(visibleSecretId);
        visibleSecret.define("Secret MIDI Token", juce::String("t0k3n"), "MIDI service token", "Online",
                             std::make_unique<StringPropertyEditor>(), 20);
        visibleSecret.setSecret(true);
        manager.addSetting(visibleSecret);
        Setting hiddenSecret(hiddenSecretId);
        hiddenSecret.defineHidden("midiServiceToken", juce::String("s3cr3t"));
        hiddenSecret.setSecret(true);
        manager.addSetting(hiddenSecret);
    }

    void TearDown() override
    {
        // The window was built around *page, so it has to go before the page does.
        window.reset();
        page.reset(); // its editors listen to the manager's values
    }

    // Takes ownership of newPage. Replacing the page comes first because the window is given a
    // reference to it.
    void show(PropertyPage* newPage, int width, int height)
    {
        page.reset(newPage);
        window = std::make_unique<tarvelion::test::DesktopWindow>(*page, 40, 40, width, height);
        ASSERT_TRUE(window->waitUntilMapped());
    }

    juce::ScopedJuceInitialiser_GUI gui;
    SettingsManager manager;
    PropertyValue list { 0 }, check { true }; // values of rows that no setting holds
    std::unique_ptr<PropertyPage> page;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
};
} // namespace

TEST_F(PropertyPageTest, GeneralPageRowsSitWhereTheLayoutRulePutsThem)
{
    show(manager.createPropertyPage("General"), 600, 530);

    juce::Array<juce::Component*> fresh;
    // Owns the comparison editors; fresh merely lists the same pointers in row order.
    juce::OwnedArray<juce::Component> keep;
    juce::Array<int> heights;
    juce::StringArray labels;
    // Repeats the page's choice of rows from the settings themselves: not hidden, in the General
    // group and without a section, in order of id.
    for (int id = tarvelion_engine::settingIds::first; id <= tarvelion_engine::settingIds::last; ++id)
    {
        const auto& setting = manager.getSetting(id);
        if (setting.isHidden() || setting.getGroup() != "General" || setting.getSection().isNotEmpty())
            continue;
        fresh.add(keep.add(manager.createEditorComponent(id)));
        heights.add(setting.getHeight());
        labels.add(setting.getKey() + ":");
    }
    // Fatal, since a different number of rows would make the line-by-line comparison below
    // meaningless. The next check makes sure that the filter did not simply match next to nothing.
    ASSERT_EQ(page->getNumProperties(), fresh.size());
    ASSERT_GT(fresh.size(), 10);
    const auto expected = expectedLayout(600, 530, "50%c 0 540 590", fresh, heights, labels);
    EXPECT_EQ(actualLayout(*page), expected);
    // Each row counts 43 pixels, whatever height its setting asks for, plus 10 for the page.
    EXPECT_EQ(page->getPreferredHeight(), fresh.size() * 43 + 10);
}

TEST_F(PropertyPageTest, FullWidthRowsDefaultRectangleAndEmptyPages)
{
    // A raw pointer because show() takes it over further down.
    auto* built = new PropertyPage();
    built->setSize(0, 0); // laid out only once it has a size
    built->addProperty("Mode", "", ListPropertyEditor({ "a", "b" }).createComponent(list), 20);
    built->addProperty("Loop", "Loops the take", BoolPropertyEditor({}, false, false).createComponent(check), 20);
    auto* plain = new juce::Component();
    plain->setSize(540, 300);
    built->addProperty("---Video Perspective--- ", "", plain, 200);
    // With no size there is no layout, so the first editor's bounds are still empty after three
    // rows have been added.
    EXPECT_EQ(built->getChildComponent(0)->getBounds(), juce::Rectangle<int>());
    // This rectangle does not outlast the next addProperty(), so the script is asked for the
    // default one, "-", below.
    built->setLayoutBounds("50%c 0 540 590");
    built->addProperty("Gain", "", ListPropertyEditor({ "x" }).createComponent(list), 20); // back to the default

    show(built, 640, 500);
    juce::Array<juce::Component*> fresh;
    juce::OwnedArray<juce::Component> keep;
    // The script sees an editor's size and whether it listens to a combo box, not its items, so
    // one item stands in for the page's two.
    fresh.add(keep.add(ListPropertyEditor({ "a" }).createComponent(list)));
    fresh.add(keep.add(BoolPropertyEditor({}, false, false).createComponent(check)));
    auto* wideFresh = keep.add(new juce::Component());
    wideFresh->setSize(540, 300);
    fresh.add(wideFresh);
    fresh.add(keep.add(ListPropertyEditor({ "x" }).createComponent(list)));
    // The page appends a colon to the name as given, trailing space included, hence "---Video
    // Perspective--- :".
    const auto expected = expectedLayout(640, 500, "-", fresh, { 20, 20, 200, 20 },
                                         { "Mode:", "Loop:", "---Video Perspective--- :", "Gain:" });
    EXPECT_EQ(actualLayout(*page), expected);
    // Four rows give 4 * 43 + 10 = 182, although one of them was added with a height of 200.
    EXPECT_EQ(page->getPreferredHeight(), 4 * 43 + 10);
    // Children alternate between editor and label, so child 3 is the label of the second row,
    // "Loop".
    EXPECT_EQ(dynamic_cast<SettingsLabel&>(*page->getChildComponent(3)).getTooltip(), "Loops the take");
}

TEST_F(PropertyPageTest, SearchablePageShowsTheRowsMatchingWhatIsTyped)
{
    auto* searchable = manager.createSearchablePropertyPage();
    show(searchable, 600, 560);

    // Collects the names of the visible labels in child order. A label's name is its setting's
    // key, which lets the result be compared with keys.
    const auto visibleRows = [this] {
        juce::StringArray shown;
        for (auto* child : page->getChildren())
            if (auto* label = dynamic_cast<SettingsLabel*>(child); label != nullptr && label->isVisible())
                shown.add(label->getName());
        return shown;
    };
    EXPECT_TRUE(visibleRows().isEmpty()) << "an empty box shows no rows";

    juce::TextEditor& box = searchable->getSearchBox();
    // Focus is granted by the X server some time after it is asked for, so the request is repeated
    // until the box has it; keys typed earlier would go elsewhere.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&box] {
        box.grabKeyboardFocus();
        return box.hasKeyboardFocus(false);
    }));
    tarvelion::test::xdotool("type --delay 20 midi");
    // The keys arrive one at a time, so wait for the whole word before looking at the rows.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&box] { return box.getText() == "midi"; }));

    juce::StringArray expected;
    // Matches are gathered in order of id, and the comparison is ordered, so the page has to list
    // its rows that way too.
    for (int id = tarvelion_engine::settingIds::first; id <= tarvelion_engine::settingIds::last; ++id)
    {
        const auto& setting = manager.getSetting(id);
        if (!setting.isHidden()
            && (setting.getKey().containsIgnoreCase("midi") || setting.getDescription().containsIgnoreCase("midi")))
            expected.add(setting.getKey());
    }
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(visibleRows(), expected);

    // Every word must be found in the same text. The box reports changes through posted messages.
    const auto search = [&box](const juce::String& text) {
        box.setText(text, true);
        settings::test::pump(30);
    };
    // The order of the words does not matter, nor does their case.
    search("velocity midi");
    EXPECT_EQ(visibleRows(), juce::StringArray { "MIDI Velocity Enabled" });
    // Each word occurs in some setting, but no single text holds both, so nothing may match.
    search("midi quitting");
    EXPECT_TRUE(visibleRows().isEmpty());
    search("quitting always");
    EXPECT_EQ(visibleRows(), juce::StringArray { "Always Ask Before Quitting" });
    search("");
    EXPECT_TRUE(visibleRows().isEmpty());

    // Looks at all children, visible or not: the secret must have no row at all, not just a hidden
    // one.
    for (auto* child : page->getChildren())
        EXPECT_NE(child->getName(), "Secret MIDI Token");
}

TEST_F(PropertyPageTest, HiddenPageLeavesSecretSettingsOut)
{
    // This page needs no window, since only its children's names are read. It is local to the test
    // and so is destroyed before the fixture's manager.
    std::unique_ptr<PropertyPage> hidden(manager.createHiddenSettingsPage());
    juce::StringArray names;
    for (auto* child : hidden->getChildren())
        if (dynamic_cast<SettingsLabel*>(child) != nullptr)
            names.add(child->getName());
    // Shows that the page does have rows, without which the two checks for absence would prove
    // nothing.
    EXPECT_TRUE(names.contains("masterVolume"));
    EXPECT_FALSE(names.contains("midiServiceToken"));
    EXPECT_FALSE(names.contains("Secret MIDI Token"));
    // An id without a setting yields a null editor component.
    EXPECT_EQ(manager.createEditorComponent(12345), nullptr);
}

TEST_F(PropertyPageTest, SettingButtonFollowsItsSetting)
{
    struct Clicks : juce::Button::Listener
    {
        void buttonClicked(juce::Button*) override { ++count; }
        int count = 0;
    } clicks;
    constexpr int id = tarvelion_engine::settingIds::exclusiveColumnMode;
    // Set before the button exists, so the button has to pick up its state on creation: it stands
    // for the value 2 and is on while the setting equals 2.
    manager.setValue(id, 2);
    std::unique_ptr<SettingButton> button(manager.createSettingButton(id, 2, "Two"));
    button->addListener(&clicks);
    EXPECT_TRUE(button->getToggleState());
    EXPECT_EQ(button->getTooltip(), "Two");

    manager.setValue(id, 3);
    settings::test::pump(20);
    EXPECT_FALSE(button->getToggleState());
    // Following the setting must not count as a click. A click writes the button's value, as the
    // next step shows, so it could put 2 back over the new 3.
    EXPECT_EQ(clicks.count, 0);

    // triggerClick() posts the click instead of running it at once, so the result has to be waited
    // for.
    button->triggerClick();
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return manager.getValue(id).getIntValue() == 2; }));
    EXPECT_TRUE(button->getToggleState());
    button->removeListener(&clicks);
}
