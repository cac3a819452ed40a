/*
 * Drives the drag and drop entry points of LayoutComponent by direct calls and checks the script
 * calls that result. Handler names set on a component decide which script function an event
 * reaches, and test::ScriptHandlers logs each call as text, such as "dropped(item)", and supplies
 * the answer set for that text. The log and the answers are static, so a test clears the log just
 * before the step whose calls it compares. DragRecorder watches the listener side and reads the
 * same log, which lets one test check the order between callbacks and scripts.
 */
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
        // The count is taken inside the callback, so the text fixes the order: an exit sent after
        // one drop script would read "exited after 1 drops".
        int drops = 0;
        for (const auto& call : test::ScriptHandlers::calls())
            drops += call.startsWith("dropped(") ? 1 : 0;
        calls.add("exited after " + juce::String(drops) + " drops");
    }
    juce::StringArray calls;
};

/** Components with the drop handlers named, and the fixture's handlers loaded. */
class LayoutComponentDragDropTest : public test::ConsoleFixture
{
protected:
    // Runs after the ConsoleFixture constructor and before the test body, so a test can set
    // answers at once.
    LayoutComponentDragDropTest() { loadHandlers(); }
    static void loadHandlers()
    {
        test::ScriptHandlers::load({ "accepts", "allowed", "dropped", "acceptsFiles", "filesDropped" });
    }
    // Drops the singleton after each test; this runs before the ConsoleFixture destructor.
    ~LayoutComponentDragDropTest() override { GuiActionManager::deleteInstance(); }

    static std::unique_ptr<LayoutComponent> makeTarget()
    {
        LayoutComponentStyle style;
        auto component =
            std::make_unique<LayoutComponent>(new PlaceholderWidget("block", false), &style, nullptr, true);
        component->setName("target");
        // The first name is the event, the second the script function run for it, so the log shows
        // "accepts(...)" and never "isInterestedInDrop(...)".
        component->setHandlerName("isInterestedInDrop", "accepts");
        component->setHandlerName("canDrag", "allowed");
        component->setHandlerName("onDropped", "dropped");
        component->setHandlerName("isInterestedInFileDrop", "acceptsFiles");
        component->setHandlerName("onFileDropped", "filesDropped");
        return component;
    }

    static juce::StringArray calls() { return test::ScriptHandlers::calls(); }
    static void clearCalls() { test::ScriptHandlers::clear(); }
    // The key is the whole call with its argument: an answer for "accepts(item)" says nothing
    // about "accepts(x)".
    static void setAnswer(const juce::String& call, const juce::String& answer)
    {
        test::ScriptHandlers::setAnswer(call, answer);
    }
};

juce::DragAndDropTarget::SourceDetails detailsOf(const juce::String& description)
{
    // Only the description is filled in; there is no source component and the position is the
    // origin.
    return { description, nullptr, {} };
}
} // namespace

TEST_F(LayoutComponentDragDropTest, DragTextsReachTheHandlersAsPlainStringValues)
{
    // Quotes, backslashes and comment marks would change the meaning of a script if the text were
    // pasted into its source.
    const juce::String descriptions[] = { "it's \\'); evil(); //", "a\"b\\c", "" };
    for (const auto& description : descriptions)
    {
        auto target = makeTarget();
        clearCalls();
        // The key holds the raw text, so the query below is true only if the handler got it
        // unchanged.
        setAnswer("accepts(" + description + ")", "true");
        EXPECT_TRUE(target->isInterestedInDragSource(detailsOf(description))) << description;
        // The array has one element, so this also proves that the handler ran exactly once.
        EXPECT_EQ(calls(), juce::StringArray("accepts(" + description + ")")) << "one value, the text itself";

        clearCalls();
        target->itemDropped(detailsOf(description));
        EXPECT_EQ(calls(), juce::StringArray("dropped(" + description + ")")) << "nothing but the drop handler runs";
        // A ReferenceError line would mean that part of the text ran as code, for instance a call
        // to the undefined evil().
        EXPECT_TRUE(DeveloperConsole::getInstance().getLinesStartingWith("ReferenceError").empty());
    }

    LayoutComponentStyle style;
    LayoutComponent plain(new PlaceholderWidget("block", false), &style, nullptr, true);
    clearCalls();
    EXPECT_FALSE(plain.isInterestedInDragSource(detailsOf("x")));
    EXPECT_FALSE(plain.isInterestedInFileDrag({ "/x.wav" }));
    // The defaults differ: without handlers a component takes no interest in a drag, yet it does
    // not forbid the hover either.
    EXPECT_FALSE(plain.itemDragEnterForbidden(detailsOf("x")));
    plain.itemDropped(detailsOf("x"));
    plain.filesDropped({ "/x.wav" }, 0, 0);
    EXPECT_TRUE(calls().isEmpty()) << "no handler named, no script";
}

TEST_F(LayoutComponentDragDropTest, TheNativeProxyHandsDragsOnToItsOwner)
{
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
    // Stops the test here, as the casts below dereference the pointer.
    ASSERT_NE(nativeProxy, nullptr);
    setAnswer("accepts(item)", "true");
    setAnswer("acceptsFiles(/x.wav)", "true");
    // Calls through the JUCE interfaces, the way a drag container reaches its targets.
    auto& asTarget = static_cast<juce::DragAndDropTarget&>(*nativeProxy);
    auto& asFileTarget = static_cast<juce::FileDragAndDropTarget&>(*nativeProxy);
    EXPECT_TRUE(asTarget.isInterestedInDragSource(detailsOf("item")));
    EXPECT_TRUE(asFileTarget.isInterestedInFileDrag({ "/x.wav" }));
    clearCalls();
    asTarget.itemDropped(detailsOf("item"));
    asFileTarget.filesDropped({ "/x.wav" }, 1, 2);
    // Both drops arrive in call order, and the position 1, 2 is not passed to the script.
    EXPECT_EQ(calls().joinIntoString("; "), "dropped(item); filesDropped(/x.wav)");
}

TEST_F(LayoutComponentDragDropTest, FileListsJoinWithOneBarAndKeepTheirBackslashes)
{
    auto target = makeTarget();
    // The doubled backslash is C++ escaping: the path holds a single one, and the script must see
    // that one neither doubled nor lost.
    const juce::StringArray files { "/a\\b.wav", "/c.wav" };
    const juce::String list = "/a\\b.wav|/c.wav";
    EXPECT_FALSE(target->isInterestedInFileDrag(files)) << "no answer is a refusal";
    setAnswer("acceptsFiles(" + list + ")", "true");
    EXPECT_TRUE(target->isInterestedInFileDrag(files));
    clearCalls();
    target->filesDropped(files, 3, 4);
    EXPECT_EQ(calls(), juce::StringArray("filesDropped(" + list + ")"));
    EXPECT_EQ(target->getDropWindow(), nullptr) << "deleted by the drop";
}

TEST_F(LayoutComponentDragDropTest, OnlyAnExactFalseFromCanDragForbidsTheHover)
{
    struct Case
    {
        const char* answer; // nullptr: none given
        bool forbidden;
    };
    // The comparison is case-sensitive: "False" lets the hover through just as "true" or a missing
    // answer does.
    const Case cases[] = {
        { "false", true }, { "False", false }, { "true", false }, { "", false }, { nullptr, false }
    };
    for (const auto& c : cases)
    {
        auto target = makeTarget();
        GuiActionManager::deleteInstance();
        // Loads the handlers anew for each case, so that an earlier case's answer does not decide
        // the one with no answer.
        loadHandlers();
        if (c.answer != nullptr)
            setAnswer("allowed(item)", c.answer);
        EXPECT_EQ(target->itemDragEnterForbidden(detailsOf("item")), c.forbidden) << (c.answer ? c.answer : "-");
        // A drop zone routing the drag asks the same question for its cursor.
        auto* query = dynamic_cast<plinth::DragCursorQuery*>(target.get());
        // The target has to implement the query interface too; both questions must give the same
        // result, so a forbidden hover shows the normal cursor.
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

    // This hover ends in a drop with no itemDragExit call from the test, so the component has to
    // send the exit to its listeners itself.
    target->itemDragEnter(detailsOf("item"));
    clearCalls();
    target->itemDropped(detailsOf("item"));
    EXPECT_FALSE(target->isDropHighlightShown());
    // Two pairs, one per hover. The second exit still counts 0 drops although "dropped(item)" is
    // in the log by now, which proves the exit came first.
    EXPECT_EQ(recorder.calls.joinIntoString(", "), "entered, exited after 0 drops, entered, exited after 0 drops");
    EXPECT_EQ(calls(), juce::StringArray("dropped(item)"));

    target->itemDragEnter(detailsOf("item"));
    clearCalls();
    target->cancelItemDrag(detailsOf("item"));
    EXPECT_FALSE(target->isDropHighlightShown());
    EXPECT_TRUE(calls().isEmpty()) << "a cancel drops nothing";
    // The recorder is declared after the target and so destroyed before it; removing it keeps the
    // target from holding a dangling listener.
    target->removeListener(&recorder);
}

TEST_F(LayoutComponentDragDropTest, WithoutADragDescriptionNoDragStartsButListenersHearTheDrag)
{
    LayoutComponentStyle style;
    // The parent is a real drag container, so a missing container cannot be the reason why no drag
    // starts.
    LayoutComponentThatIsDragAndDropContainer body(new PlaceholderWidget("block", false), &style, nullptr, true);
    body.setBounds(0, 0, 200, 200);
    auto* source = new LayoutComponent(new PlaceholderWidget("block", false), &style, nullptr, true);
    source->setBounds(10, 10, 50, 50);
    body.addAndMakeVisible(source);
    DragRecorder recorder;
    source->addListener(&recorder);
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    // The pointer went down at 10, 10 and is now at 20, 20, about 14 pixels away.
    const juce::MouseEvent drag(mouse, { 20.0f, 20.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, source, source,
                                juce::Time::getCurrentTime(), { 10.0f, 10.0f }, juce::Time::getCurrentTime(), 1, false);
    source->mouseDrag(drag);
    EXPECT_EQ(recorder.calls.joinIntoString(", "), "dragged");
    EXPECT_FALSE(body.isDragAndDropActive());
    source->removeListener(&recorder);
}
} // namespace ormolay
