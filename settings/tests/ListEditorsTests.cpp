/*
 * Builds two list editors on a PropertyValue and checks what they show and what they write back
 * into it. Each editor comes from its property editor's createComponent and sits as child 0 of a
 * plinth::Frame. Edits go in through the JUCE buttons and combo boxes, and the resulting XML is
 * read with the external xmllint program, so the checks do not lean on the settings code's own
 * reading of it. ReloadingOwner plays the other side of the value: it replaces the text "reload"
 * by a default document.
 */
#include "plinth/widgets/Frame.h"
#include "settings/CorrespondanceListComponent.h"
#include "settings/FilterMaskListComponent.h"
#include "settings/tests/SettingsTestSupport.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <memory>

using namespace settings;

namespace
{
// Zoom carries selected="2" to tell "equal to 1" apart from "not zero", and the icon attributes
// show whether a rewrite keeps what the editor does not edit.
constexpr const char* threeTransitions = R"(<transitions>
  <transition friendlyName="Fade" uri="t://fade" selected="1" icon="f.png"/>
  <transition friendlyName="Wipe" uri="t://wipe" selected="1" icon="w.png"/>
  <transition friendlyName="Zoom" uri="t://zoom" selected="2" icon="z.png"/>
</transitions>)";

// The associations refer to video effects by name: Blur is in allVideoEffects, while "Nothing
// known" is not, which gives one row with a match and one without.
constexpr const char* ownerDefaults = R"(<effects>
  <associations>
    <effect audio="Echo" video="Blur" videoShaderUri="s://blur"/>
    <effect audio="Flanger" video="Nothing known" videoShaderUri=""/>
  </associations>
  <allVideoEffects>
    <effect video="Glow" videoShaderUri="s://glow"/>
    <effect video="Blur" videoShaderUri="s://blur"/>
    <effect video="Twist" videoShaderUri="s://twist"/>
  </allVideoEffects>
</effects>)";

/** The setting's owner: answers "reload" with its default document. */
class ReloadingOwner : public PropertyValueListener
{
public:
    // The value is kept by reference and used again in the destructor, so it must outlive this
    // object.
    ReloadingOwner(PropertyValue& v, juce::String defaults) : value(v), document(std::move(defaults))
    {
        value.addListener(this);
    }
    ~ReloadingOwner() override { value.removeListener(this); }

    void propertyValueChangedAsync(const PropertyValue*, int) override
    {
        if (value.getStringValue() != "reload")
            return;
        ++reloads;
        // The document is not "reload", so a notification caused by this assignment ends at the
        // check above, and reloads counts requests rather than writes.
        value = document;
    }

    PropertyValue& value;
    juce::String document;
    int reloads = 0;
};

/** What xmllint reads from the document with the XPath expression. */
std::string xpathOf(const juce::String& document, const std::string& expression)
{
    // The process id keeps test processes that run side by side off each other's file. Within one
    // process the name is reused, so calls must not overlap.
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("tarvelion-list-editor-" + juce::String(::getpid()) + ".xml");
    file.replaceWithText(document);
    // The command puts single quotes around the expression, so expressions have to use double
    // quotes for their own strings.
    const auto result = tarvelion::test::runAndRead("xmllint --xpath '" + expression + "' '"
                                                    + file.getFullPathName().toStdString() + "'");
    file.deleteFile();
    // The trim drops the line end that xmllint prints, so that results compare equal to the bare
    // text.
    return juce::String(result).trim().toStdString();
}

juce::ToggleButton* rowToggle(FilterMaskListComponent& list, int row)
{
    // Null when the list has no component for the row or when it is not a toggle button, so
    // callers assert on the result before using it.
    return dynamic_cast<juce::ToggleButton*>(list.getList().getComponentForRowNumber(row));
}
} // namespace

TEST(FilterMaskList, SelectNoneKeepsTheFirstTransitionAndTheLastOneCannotBeUnticked)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PropertyValue value { juce::String(threeTransitions) };
    std::unique_ptr<juce::Component> frame(FilterMaskListPropertyEditor().createComponent(value));
    auto* framed = dynamic_cast<plinth::Frame*>(frame.get());
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->getTitle(), "Active Transitions");
    EXPECT_EQ(frame->getBounds(), juce::Rectangle<int>(0, 0, 540, 380));
    auto* list = dynamic_cast<FilterMaskListComponent*>(frame->getChildComponent(0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(value.getStringValue(), threeTransitions) << "building writes nothing";
    ASSERT_NE(rowToggle(*list, 2), nullptr);
    EXPECT_FALSE(rowToggle(*list, 2)->getToggleState()) << "selected=\"2\" is not selected";

    juce::Button* selectNone = nullptr;
    for (auto* child : list->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child);
            button != nullptr && button->getName() == "Select None")
            selectNone = button;
    ASSERT_NE(selectNone, nullptr);
    selectNone->triggerClick();
    // triggerClick only posts the click, so the message loop has to run before the value can
    // change.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&value] { return value.getStringValue() != threeTransitions; }));

    const juce::String written = value.getStringValue();
    EXPECT_EQ(xpathOf(written, "count(//transition[@selected=\"1\"])"), "1");
    EXPECT_EQ(xpathOf(written, "string(//transition[@selected=\"1\"]/@friendlyName)"), "Fade");
    // Rows that are not ticked are written as "0", so Zoom's "2" does not survive although it was
    // never ticked.
    EXPECT_EQ(xpathOf(written, "string(//transition[3]/@selected)"), "0");
    EXPECT_EQ(xpathOf(written, "string(//transition[3]/@icon)"), "z.png");

    // The only ticked transition stays ticked, and the document is written again.
    auto* fade = rowToggle(*list, 0);
    ASSERT_NE(fade, nullptr);
    ASSERT_TRUE(fade->getToggleState());
    // Emptying the value makes the next write visible. Fade is already the only selected entry, so
    // without this the check below would pass on the old text.
    value = juce::String();
    fade->setToggleState(false, juce::sendNotification);
    EXPECT_TRUE(fade->getToggleState());
    EXPECT_EQ(xpathOf(value.getStringValue(), "count(//transition[@selected=\"1\"])"), "1");

    // Not a document: the rows stay.
    value = juce::String("reload");
    // No ReloadingOwner listens in this test, so "reload" stays in the value unanswered and the
    // three rows must come through it.
    EXPECT_EQ(list->getModel().getEntries().size(), 3u);
}

TEST(CorrespondanceList, BuiltOnAnEmptyValueAsksForTheOwnersListAndShowsIt)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PropertyValue value(juce::String {});
    // The owner has to listen before the editor is built, because the request is made during
    // createComponent and a later owner would miss it.
    ReloadingOwner owner(value, ownerDefaults);
    std::unique_ptr<juce::Component> frame(CorrespondanceListPropertyEditor().createComponent(value));
    EXPECT_EQ(dynamic_cast<plinth::Frame*>(frame.get())->getTitle(), "Associations");
    auto* editor = dynamic_cast<CorrespondanceListComponent*>(frame->getChildComponent(0));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(owner.reloads, 1);
    EXPECT_EQ(value.getStringValue(), ownerDefaults);

    auto& list = editor->getList();
    EXPECT_EQ(list.getModel()->getNumRows(), 2);
    auto* echo = dynamic_cast<ComboItem*>(list.getComponentForRowNumber(0));
    auto* flanger = dynamic_cast<ComboItem*>(list.getComponentForRowNumber(1));
    ASSERT_NE(echo, nullptr);
    ASSERT_NE(flanger, nullptr);
    EXPECT_EQ(echo->getComboBox().getNumItems(), 3);
    // Ids count from 1 in the order of allVideoEffects: Glow is 1, Blur 2 and Twist 3. Id 0 is
    // JUCE's answer for no selection, as in the Flanger row.
    EXPECT_EQ(echo->getComboBox().getSelectedId(), 2);
    EXPECT_EQ(flanger->getComboBox().getSelectedId(), 0) << "no known video effect";

    // Picking the third video effect in row 0 keeps its audio effect.
    echo->getComboBox().setSelectedId(3, juce::sendNotificationSync);
    // The synchronous notification ran the editor's handler inside setSelectedId, so the value can
    // be read here without running the message loop.
    const juce::String written = value.getStringValue();
    EXPECT_EQ(xpathOf(written, "string(/effects/associations/effect[1]/@video)"), "Twist");
    EXPECT_EQ(xpathOf(written, "string(/effects/associations/effect[1]/@videoShaderUri)"), "s://twist");
    EXPECT_EQ(xpathOf(written, "string(/effects/associations/effect[1]/@audio)"), "Echo");
    EXPECT_EQ(xpathOf(written, "count(/effects/allVideoEffects/effect)"), "3");
}
