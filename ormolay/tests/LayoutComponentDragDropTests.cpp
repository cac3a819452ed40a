#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/LayoutComponentFactory.h"
#include "ormolay/components/PlaceholderComponents.h"
#include "ormolay/scripting/GuiActionManager.h"

#include "ormolay/tests/OrmolayTestSupport.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
/** Records the drag callbacks; an exit with the number of drop scripts queued before it. */
class DragRecorder : public LayoutComponent::Listener
{
public:
    void mouseDragged(LayoutComponent*) override { calls.add("dragged"); }
    void itemDragEntered(LayoutComponent*) override { calls.add("entered"); }
    void itemDragExited(LayoutComponent*) override
    {
        int drops = 0;
        for (const auto& call : GuiActionManager::getInstance().getCalls())
            drops += call.name == "native:itemDropped" ? 1 : 0;
        calls.add("exited after " + juce::String(drops) + " drops");
    }
    juce::StringArray calls;
};

/** Components with the drop handlers named, and the action manager's record cleared. */
class LayoutComponentDragDropTest : public test::ConsoleFixture
{
protected:
    LayoutComponentDragDropTest() { GuiActionManager::getInstance().clearCalls(); }
    ~LayoutComponentDragDropTest() override { GuiActionManager::deleteInstance(); }

    static std::unique_ptr<LayoutComponent> makeTarget()
    {
        LayoutComponentStyle style;
        auto component =
            std::make_unique<LayoutComponent>(new PlaceholderWidget("block", false), &style, nullptr, true);
        component->setName("target");
        component->setHandlerName("isInterestedInDrop", "accepts");
        component->setHandlerName("canDrag", "allowed");
        component->setHandlerName("onDropped", "dropped");
        component->setHandlerName("isInterestedInFileDrop", "acceptsFiles");
        component->setHandlerName("onFileDropped", "filesDropped");
        return component;
    }

    static const std::vector<GuiActionManager::Call>& calls() { return GuiActionManager::getInstance().getCalls(); }
};

juce::DragAndDropTarget::SourceDetails detailsOf(const juce::String& description)
{
    return { description, nullptr, {} };
}
} // namespace

TEST_F(LayoutComponentDragDropTest, DragTextsReachTheHandlersAsPlainStringValues)
{
    auto& actions = GuiActionManager::getInstance();
    const juce::String descriptions[] = { "it's \\'); evil(); //", "a\"b\\c", "" };
    for (const auto& description : descriptions)
    {
        auto target = makeTarget();
        actions.clearCalls();
        actions.setAnswer("accepts(" + description + ")", "true");
        EXPECT_TRUE(target->isInterestedInDragSource(detailsOf(description))) << description;
        ASSERT_EQ(calls().size(), 1u);
        EXPECT_EQ(calls()[0].name, "native:isInterestedInDragSource");
        EXPECT_EQ(calls()[0].values, juce::StringArray(description)) << "one value, the text itself";

        actions.clearCalls();
        target->itemDropped(detailsOf(description));
        ASSERT_EQ(calls().size(), 1u) << "nothing but the drop handler runs";
        EXPECT_EQ(calls()[0].kind, "handler");
        EXPECT_EQ(calls()[0].name, "native:itemDropped");
        EXPECT_EQ(calls()[0].text, "dropped(" + description + ")");
        EXPECT_EQ(calls()[0].values, juce::StringArray(description));
    }

    LayoutComponentStyle style;
    LayoutComponent plain(new PlaceholderWidget("block", false), &style, nullptr, true);
    actions.clearCalls();
    EXPECT_FALSE(plain.isInterestedInDragSource(detailsOf("x")));
    EXPECT_FALSE(plain.isInterestedInFileDrag({ "/x.wav" }));
    EXPECT_FALSE(plain.itemDragEnterForbidden(detailsOf("x")));
    plain.itemDropped(detailsOf("x"));
    plain.filesDropped({ "/x.wav" }, 0, 0);
    EXPECT_TRUE(calls().empty()) << "no handler named, no script";
}

TEST_F(LayoutComponentDragDropTest, TheNativeProxyHandsDragsOnToItsOwner)
{
    auto& actions = GuiActionManager::getInstance();
    LayoutComponentStyle style;
    struct NativeWidget : PlaceholderWidget
    {
        NativeWidget() : PlaceholderWidget("native", true) {}
        bool needsNativeProxy() const override { return true; }
    };
    LayoutComponent component(new NativeWidget(), &style, nullptr, true);
    component.setHandlerName("isInterestedInDrop", "accepts");
    component.setHandlerName("onDropped", "dropped");
    component.setHandlerName("isInterestedInFileDrop", "acceptsFiles");
    component.setHandlerName("onFileDropped", "filesDropped");
    auto* nativeProxy = component.getNativeProxy();
    ASSERT_NE(nativeProxy, nullptr);
    actions.setAnswer("accepts(item)", "true");
    actions.setAnswer("acceptsFiles(/x.wav)", "true");
    auto& asTarget = static_cast<juce::DragAndDropTarget&>(*nativeProxy);
    auto& asFileTarget = static_cast<juce::FileDragAndDropTarget&>(*nativeProxy);
    EXPECT_TRUE(asTarget.isInterestedInDragSource(detailsOf("item")));
    EXPECT_TRUE(asFileTarget.isInterestedInFileDrag({ "/x.wav" }));
    actions.clearCalls();
    asTarget.itemDropped(detailsOf("item"));
    asFileTarget.filesDropped({ "/x.wav" }, 1, 2);
    EXPECT_EQ(actions.getCallTexts("handler").joinIntoString("; "),
              "native:itemDropped: dropped(item); native:filesDropped: filesDropped(/x.wav)");
}

TEST_F(LayoutComponentDragDropTest, FileListsJoinWithOneBarAndKeepTheirBackslashes)
{
    auto& actions = GuiActionManager::getInstance();
    auto target = makeTarget();
    const juce::StringArray files { "/a\\b.wav", "/c.wav" };
    const juce::String list = "/a\\b.wav|/c.wav";
    EXPECT_FALSE(target->isInterestedInFileDrag(files)) << "no answer is a refusal";
    actions.setAnswer("acceptsFiles(" + list + ")", "true");
    EXPECT_TRUE(target->isInterestedInFileDrag(files));
    actions.clearCalls();
    target->filesDropped(files, 3, 4);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].name, "native:filesDropped");
    EXPECT_EQ(calls()[0].values, juce::StringArray(list));
    EXPECT_EQ(target->getDropWindow(), nullptr) << "deleted by the drop";
}

TEST_F(LayoutComponentDragDropTest, OnlyAnExactFalseFromCanDragForbidsTheHover)
{
    struct Case
    {
        const char* answer; // nullptr: none given
        bool forbidden;
    };
    const Case cases[] = {
        { "false", true }, { "False", false }, { "true", false }, { "", false }, { nullptr, false }
    };
    for (const auto& c : cases)
    {
        auto target = makeTarget();
        GuiActionManager::deleteInstance();
        if (c.answer != nullptr)
            GuiActionManager::getInstance().setAnswer("allowed(item)", c.answer);
        EXPECT_EQ(target->itemDragEnterForbidden(detailsOf("item")), c.forbidden) << (c.answer ? c.answer : "-");
        // A drop zone routing the drag asks the same question for its cursor.
        auto* query = dynamic_cast<plinth::DragCursorQuery*>(target.get());
        ASSERT_NE(query, nullptr);
        EXPECT_EQ(query->shouldShowNormalCursor(detailsOf("item")), c.forbidden) << (c.answer ? c.answer : "-");
    }
}

TEST_F(LayoutComponentDragDropTest, AHoverHighlightsAndADropLeavesTheHoverBeforeItsScriptIsQueued)
{
    auto target = makeTarget();
    target->createDropHighlight();
    DragRecorder recorder;
    target->addListener(&recorder);
    target->itemDragEnter(detailsOf("item"));
    EXPECT_TRUE(target->isDropHighlightShown()) << "a plain widget draws the highlight itself";
    EXPECT_EQ(target->getDropWindow(), nullptr);
    target->itemDragExit(detailsOf("item"));
    EXPECT_FALSE(target->isDropHighlightShown());

    target->itemDragEnter(detailsOf("item"));
    GuiActionManager::getInstance().clearCalls();
    target->itemDropped(detailsOf("item"));
    EXPECT_FALSE(target->isDropHighlightShown());
    EXPECT_EQ(recorder.calls.joinIntoString(", "), "entered, exited after 0 drops, entered, exited after 0 drops");
    EXPECT_EQ(GuiActionManager::getInstance().getCallTexts("handler"),
              juce::StringArray("native:itemDropped: dropped(item)"));

    target->itemDragEnter(detailsOf("item"));
    GuiActionManager::getInstance().clearCalls();
    target->cancelItemDrag(detailsOf("item"));
    EXPECT_FALSE(target->isDropHighlightShown());
    EXPECT_TRUE(GuiActionManager::getInstance().getCallTexts("handler").isEmpty()) << "a cancel drops nothing";
    target->removeListener(&recorder);
}

TEST_F(LayoutComponentDragDropTest, WithoutADragDescriptionNoDragStartsButListenersHearTheDrag)
{
    LayoutComponentStyle style;
    LayoutComponentThatIsDragAndDropContainer body(new PlaceholderWidget("block", false), &style, nullptr, true);
    body.setBounds(0, 0, 200, 200);
    auto* source = new LayoutComponent(new PlaceholderWidget("block", false), &style, nullptr, true);
    source->setBounds(10, 10, 50, 50);
    body.addAndMakeVisible(source);
    DragRecorder recorder;
    source->addListener(&recorder);
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent drag(mouse, { 20.0f, 20.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, source, source,
                                juce::Time::getCurrentTime(), { 10.0f, 10.0f }, juce::Time::getCurrentTime(), 1, false);
    source->mouseDrag(drag);
    EXPECT_EQ(recorder.calls.joinIntoString(", "), "dragged");
    EXPECT_FALSE(body.isDragAndDropActive());
    source->removeListener(&recorder);
}
} // namespace ormolay
