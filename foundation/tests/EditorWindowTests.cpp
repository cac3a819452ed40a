// The value editors under real keyboard and mouse input: xdotool types and clicks on a display of
// the test process's own.
#include "foundation/slyde/BytesType.h"
#include "foundation/slyde/DateType.h"
#include "foundation/slyde/RelativeTimeType.h"
#include "foundation/slyde/StringEditors.h"
#include "foundation/slyde/TimeEditors.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

extern char** environ;

using namespace slyde;
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;

namespace
{
/** Runs the message loop until done() holds. Each wait here is for something that comes (the
    window's focus, a menu, a value), which on a busy machine can take seconds. */
bool settles(const std::function<bool()>& done) { return pumpUntil(done, 30000); }

pid_t spawnShell(const std::string& command)
{
    const char* argv[] = { "sh", "-c", command.c_str(), nullptr };
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return 0;
    return pid;
}

/** Waits for the process while the message loop runs; true when it exited with 0. */
bool finished(pid_t pid)
{
    int status = -1;
    if (pid <= 0 || !pumpUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10000))
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

bool isMapped(juce::uint64 window)
{
    return output("xwininfo -id " + std::to_string(window) + " 2>/dev/null").find("IsViewable") != std::string::npos;
}

std::vector<juce::TextEditor*> textFields(juce::Component& parent)
{
    std::vector<juce::TextEditor*> fields;
    for (auto* child : parent.getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*>(child))
            fields.push_back(field);
    return fields;
}

/** The first component under root, depth first, for which the test holds. */
juce::Component* findIn(juce::Component& root, const std::function<bool(juce::Component&)>& test)
{
    if (test(root))
        return &root;
    for (auto* child : root.getChildren())
        if (auto* found = findIn(*child, test))
            return found;
    return nullptr;
}

struct Changes : ValueListener
{
    void valueTypeChanged(const Value*) override {}
    void valueDataChanged(const Value*) override { ++count; }
    int count = 0;
};

struct DoneCounter : ValueEditorListener
{
    void valueEditingDone(const ValueEditor*) override { ++count; }
    int count = 0;
};

/** A window holding the editor, and a focusable component after it for Tab to reach. */
class EditorHostWindow : public juce::Component
{
public:
    EditorHostWindow(juce::Component& editor, int width, int height)
    {
        setWantsKeyboardFocus(true); // as a document window does
        addAndMakeVisible(editor);
        editor.setBounds(10, 10, width, height);
        after.setWantsKeyboardFocus(true);
        addAndMakeVisible(after);
        after.setBounds(10, height + 20, 50, 20);
        setBounds(40, 40, width + 20, height + 50);
        addToDesktop(0);
        setVisible(true);
    }

    juce::Component after;
};

class EditorWindowTest : public testing::Test
{
protected:
    // Keyboard focus and pointer are the display's: windows of other tests must not take them.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void TearDown() override { window.reset(); }

    void show(juce::Component& editor, int width, int height)
    {
        window = std::make_unique<EditorHostWindow>(editor, width, height);
        ASSERT_NE(window->getPeer(), nullptr);
        const auto id = reinterpret_cast<juce::uint64>(window->getPeer()->getNativeHandle());
        ASSERT_TRUE(settles([id] { return isMapped(id); }));
        // The window takes the X focus now, and the test waits until the toolkit has handled it
        // (the window then holds the keyboard focus): a focus gain handled later gives the keyboard
        // focus to the window, taking it from whatever the test gave it to. The request goes again
        // while the focus has not come.
        ASSERT_TRUE(settles([&] {
            return xdo("windowfocus --sync " + std::to_string(id))
                   && pumpUntil([this] { return window->hasKeyboardFocus(true); }, 2000);
        })) << "the window "
            << id << " never held the keyboard focus; the X focus is on " << output("xdotool getwindowfocus 2>&1")
            << "the display's windows:\n"
            << output("xwininfo -root -tree 2>&1 | head -n 30");
    }

    bool focus(juce::Component& component)
    {
        return settles([&] {
            component.grabKeyboardFocus();
            return component.hasKeyboardFocus(false);
        });
    }

    /** One xdotool command; the loop then delivers what it caused (focus losses post messages). */
    bool xdo(const std::string& arguments)
    {
        const bool ok = finished(spawnShell("xdotool " + arguments));
        pump(100);
        return ok;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<EditorHostWindow> window;
};
} // namespace

TEST_F(EditorWindowTest, DurationFieldsCommitWhatWasTypedAndKeepAnUntouchedValue)
{
    RelativeTimeEditor editor;
    core::Ref<Value> value(new Value(RelativeTimeMsecType::getInstance(), ValueCell(90.5)));
    ASSERT_TRUE(editor.setObject(value));
    show(editor, 240, 24);
    const auto fields = textFields(editor);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0]->getText() + " " + fields[1]->getText() + " " + fields[2]->getText(), "0 1 30");

    // Tabbing through writes nothing: the milliseconds and the type stay.
    Changes changes;
    value->addListener(&changes);
    ASSERT_TRUE(focus(*fields[0]));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(xdo("key Tab"));
    EXPECT_TRUE(settles([&] { return window->after.hasKeyboardFocus(false); }));
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(value->getType(), &RelativeTimeMsecType::getInstance());
    EXPECT_EQ(value->getDouble(), 90.5);
    value->removeListener(&changes);

    core::Ref<Value> typed(new Value(RelativeTimeType::getInstance(), ValueCell(0.0)));
    ASSERT_TRUE(editor.setObject(typed));
    ASSERT_TRUE(focus(*fields[0]));
    for (const char* step : { "type 1", "key Tab", "type 90", "key Tab", "type 30", "key Tab" })
        ASSERT_TRUE(xdo(step)) << step;
    EXPECT_TRUE(settles([&] { return window->after.hasKeyboardFocus(false); }));
    EXPECT_EQ(typed->getType(), &RelativeTimeType::getInstance());
    EXPECT_EQ(typed->getDouble(), 9030.0);
    EXPECT_EQ(fields[0]->getText() + " " + fields[1]->getText() + " " + fields[2]->getText(), "2 30 30");
}

TEST_F(EditorWindowTest, ByteFieldsShowTheUnitAndWriteOnlyWhatChanged)
{
    BytesEditor editor;
    core::Ref<Value> value(new Value(BytesType::getInstance(), ValueCell(int64_t(3145728))));
    ASSERT_TRUE(editor.setObject(value));
    show(editor, 200, 24);
    auto* number = textFields(editor).at(0);
    auto* unit = dynamic_cast<juce::ComboBox*>(editor.getChildComponent(1));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(number->getText(), "3");
    EXPECT_EQ(unit->getText(), "MB");

    // 1500 shows as 1 KB; tabbing through must not write 1024.
    value->setData(BytesType::getInstance(), ValueCell(int64_t(1500)));
    EXPECT_EQ(number->getText(), "1");
    EXPECT_EQ(unit->getText(), "KB");
    Changes changes;
    value->addListener(&changes);
    ASSERT_TRUE(focus(*number));
    ASSERT_TRUE(xdo("key Tab"));
    EXPECT_TRUE(settles([&] { return unit->hasKeyboardFocus(false); }));
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(value->getInt64(), 1500);
    value->removeListener(&changes);

    ASSERT_TRUE(focus(*number));
    for (const char* step : { "key ctrl+a", "type 2.7", "key Tab" })
        ASSERT_TRUE(xdo(step)) << step;
    EXPECT_TRUE(settles([&] { return value->getInt64() != 1500; }));
    EXPECT_EQ(value->getInt64(), 2048);
    EXPECT_EQ(number->getText(), "2");
}

TEST_F(EditorWindowTest, ADayClickedInTheCalendarMenuIsStoredAtNoon)
{
    DateEditor editor;
    core::Ref<Value> value(new Value(DateType::getInstance(),
                                     ValueCell(int64_t(juce::Time(2024, 2, 5, 12, 0, 0, 0, true).toMilliseconds()))));
    ASSERT_TRUE(editor.setObject(value));
    show(editor, 150, 24);

    // The menu runs its own loop inside the click: a timer finds the menu there, checks that X
    // shows its window and, once the day stays in place, clicks 12 March (again when a busy
    // display lost the click). A menu still open after three clicks is dismissed, so that the test
    // fails instead of hanging.
    struct Poll : juce::Timer
    {
        std::function<void()> call;
        void timerCallback() override { call(); }
    } poll;
    juce::uint64 menuWindow = 0;
    bool menuShown = false;
    pid_t dayClick = 0;
    int clicks = 0;
    int ticksSinceClick = 0;
    juce::Point<int> lastPlace;
    poll.call = [&] {
        if (dayClick != 0 && ++ticksSinceClick < 20)
            return;
        if (clicks == 3)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            poll.stopTimer();
            return;
        }
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* top = desktop.getComponent(i);
            auto* day = findIn(*top, [](juce::Component& c) {
                auto* cell = dynamic_cast<plinth::ColouredTextComponent*>(&c);
                return cell != nullptr && c.getName() == "DayOfMonth" && cell->getDate().getMonth() == 2
                       && cell->getDate().getDayOfMonth() == 12;
            });
            if (day == nullptr || top->getPeer() == nullptr)
                continue;
            menuWindow = reinterpret_cast<juce::uint64>(top->getPeer()->getNativeHandle());
            if (!isMapped(menuWindow))
                return; // not on the screen yet
            menuShown = true;
            const auto at = day->getScreenBounds().getCentre();
            if (std::exchange(lastPlace, at) != at)
                return;
            if (dayClick != 0)
                ::waitpid(dayClick, nullptr, 0); // long done
            ++clicks;
            ticksSinceClick = 0;
            dayClick =
                spawnShell("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
            return;
        }
    };
    poll.startTimer(50);

    const auto at = editor.getScreenBounds().getCentre();
    ASSERT_TRUE(xdo("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1"));
    EXPECT_TRUE(settles([&] { return dayClick != 0; })) << "no calendar menu appeared";
    EXPECT_TRUE(finished(dayClick));
    EXPECT_TRUE(menuShown);
    poll.stopTimer();
    EXPECT_TRUE(settles([&] { return !isMapped(menuWindow); })) << "the menu window stayed";

    const std::string noon = output("python3 -c 'import datetime; "
                                    "print(int(datetime.datetime(2024, 3, 12, 12, 0).timestamp() * 1000))'");
    EXPECT_EQ(value->getType(), &DateType::getInstance());
    EXPECT_EQ(std::to_string(value->getInt64()) + "\n", noon);
}

TEST_F(EditorWindowTest, EscapePutsTheValuesTextBack)
{
    StringType::Editor editor;
    core::Ref<Value> value(new Value("take one"));
    ASSERT_TRUE(editor.setObject(value));
    show(editor, 200, 24);

    ASSERT_TRUE(focus(editor));
    DoneCounter done;
    static_cast<ValueEditor&>(editor).addListener(&done);
    ASSERT_TRUE(xdo("type 'take two'"));
    EXPECT_TRUE(settles([&] { return editor.getText() == "take two"; }));
    EXPECT_EQ(value->getString(), "take one");

    ASSERT_TRUE(xdo("key Escape"));
    EXPECT_TRUE(settles([&] { return done.count >= 2; }));
    EXPECT_EQ(editor.getText(), "take one");
    EXPECT_EQ(value->getString(), "take one");
    EXPECT_FALSE(editor.hasKeyboardFocus(false));
    // Once for Escape, once for the focus loss that follows, whose commit finds the value's text.
    EXPECT_EQ(done.count, 2);
    EXPECT_EQ(editor.getCaretPosition(), 0);
}
