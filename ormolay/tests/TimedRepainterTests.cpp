#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "ormolay/components/TimedRepainter.h"

#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/PrivateDisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace ormolay
{
namespace
{
/** A widget on the desktop (Xvfb) that counts its paints. */
class CountingWidget : public juce::Component, public ComponentAdditionalBehaviour
{
public:
    explicit CountingWidget(int x = 0)
    {
        setBounds(x, 0, 40, 40); // windows side by side: one's repaint exposes no other
        setOpaque(true);
        addToDesktop(0);
        setVisible(true);
    }
    juce::String getTypeName() const override { return "counting"; }
    void paint(juce::Graphics& g) override
    {
        ++paints;
        g.fillAll(juce::Colours::black);
    }
    int paints = 0;
};

/** Only the tag: every other operation keeps its default. */
class TagOnlyWidget : public juce::Component, public ComponentAdditionalBehaviour
{
public:
    juce::String getTypeName() const override { return "tag-only"; }
};

class ArgumentWidget : public TagOnlyWidget
{
public:
    bool setTemplateArguments(const juce::StringPairArray& arguments) override
    {
        received = arguments;
        return true;
    }
    juce::StringPairArray received;
};

/** Runs the message loop until the condition holds (at most 5 s); whether it did. */
bool dispatchUntil(const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

/** Lets a few repaint cycles go by (to see that nothing more comes). */
void dispatchFor(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

/** Waits for the window's first paints to end: until 200 ms go by without one (at most 5 s). */
void settle(CountingWidget& widget)
{
    ASSERT_TRUE(dispatchUntil([&] { return widget.paints > 0; }));
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    for (int seen = -1; seen != widget.paints && juce::Time::getMillisecondCounter() < deadline;)
    {
        seen = widget.paints;
        dispatchFor(200);
    }
    widget.paints = 0;
}

/** The widgets count their paints: on a display of the suite's own, no other process's window
    exposes them. */
class TimedRepainterTest : public test::ConsoleFixture
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }
};
} // namespace

TEST_F(TimedRepainterTest, WorkerRequestsWithinOneCycleGiveOnePaintAndWaitForTheBatchBefore)
{
    CountingWidget earlier(100), widget(200);
    ASSERT_TRUE(dispatchUntil([&] { return earlier.paints > 0 && widget.paints > 0; }));
    settle(earlier);
    settle(widget);
    // A first batch handed to the message thread, which does not take it yet: the repainter
    // gathers everything after it into the next batch, whatever the machine's speed.
    std::thread first([&] { TimedRepainter::requestRepaint(&earlier); });
    first.join();
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (!TimedRepainter::getInstance().isUpdatePending() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep(1);
    ASSERT_TRUE(TimedRepainter::getInstance().isUpdatePending());

    std::thread worker([&] {
        for (int request = 0; request < 50; ++request)
            TimedRepainter::requestRepaint(&widget);
    });
    worker.join();
    EXPECT_EQ(TimedRepainter::getInstance().getNumPending(), 2); // each widget once
    ASSERT_TRUE(dispatchUntil([&] { return earlier.paints > 0 && widget.paints > 0; }));
    dispatchFor(150);
    // The window system may expose either once more; fifty requests still come to one repaint.
    EXPECT_GE(earlier.paints, 1);
    EXPECT_GE(widget.paints, 1);
    EXPECT_LE(widget.paints, 2);
    EXPECT_EQ(TimedRepainter::getInstance().getNumPending(), 0);
}

TEST_F(TimedRepainterTest, AMessageThreadRequestRepaintsAtOnceWithoutQueueing)
{
    CountingWidget widget;
    settle(widget);
    TimedRepainter::requestRepaint(&widget);
    EXPECT_EQ(TimedRepainter::getInstance().getNumPending(), 0);
    EXPECT_TRUE(dispatchUntil([&] { return widget.paints == 1; }));
    TimedRepainter::requestRepaint(nullptr); // ignored
}

TEST_F(TimedRepainterTest, AWidgetDeletedWhileQueuedIsNeverTouched)
{
    auto widget = std::make_unique<CountingWidget>();
    settle(*widget);
    auto* queued = widget.get();
    std::thread worker([queued] { TimedRepainter::requestRepaint(queued); });
    worker.join();
    widget.reset(); // before the batch reaches the message thread
    EXPECT_EQ(TimedRepainter::getInstance().getNumPending(), 0);
    dispatchFor(150); // a batch that still held it would touch freed memory here (ASan)
}

TEST_F(TimedRepainterTest, AWidgetWithOnlyItsTagHasEveryDefault)
{
    TagOnlyWidget widget;
    EXPECT_EQ(widget.getTypeName(), "tag-only");
    EXPECT_FALSE(widget.handlesMouseEvents());
    EXPECT_FALSE(widget.needsNativeProxy());
    EXPECT_EQ(widget.getNativeView(), nullptr);
    EXPECT_TRUE(widget.getText().isEmpty());
    EXPECT_FALSE(widget.usesTemplateArguments());
    EXPECT_FALSE(widget.setTemplateArgument("name", "x"));
    EXPECT_FALSE(widget.getControlValue(control::ControlAddress()).isValid());

    ArgumentWidget arguments;
    EXPECT_TRUE(arguments.setTemplateArgument("Name", "x"));
    EXPECT_EQ(arguments.received.size(), 1);
    EXPECT_EQ(arguments.received["name"], "x"); // keys compare without regard to case
}
} // namespace ormolay
