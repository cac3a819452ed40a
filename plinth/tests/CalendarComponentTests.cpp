/*
 * Checks the calendar widget through its child components and through a listener that logs each
 * question and notification in the order they arrive. Most tests set a date, press a navigation
 * button or call a cell's mouse handler, then compare the log, the displayed month and the
 * selected date. Dates are built with juce::Time's months from 0, while the log prints months from
 * 1. The last test shows the calendar in a pop-up menu, which needs a native window with the
 * keyboard focus and so runs on a private display.
 */
#include "plinth/tests/MessageLoopSupport.h"
#include "plinth/widgets/CalendarComponent.h"
#include "tests/PrivateDisplay.h"

#include <gtest/gtest.h>
#include <vector>

using plinth::CalendarComponent;
using plinth::CalendarStyle;
using plinth::ColouredTextComponent;
using plinth::test::pump;
using plinth::test::pumpUntil;

namespace
{
// Months count from 0: noon(2025, 0, 15) is 15 January 2025, local time. The tests compare at
// 12:00 because the calendar gives its cells, its displayed month and its selection that time of
// day.
juce::Time noon(int year, int month, int day) { return juce::Time(year, month, day, 12, 0, 0, 0, true); }

juce::String monthOf(juce::Time t) { return t.formatted("%Y-%m"); }

// Writes every notification into a log; can refuse changes of month or year.
class LoggingListener : public plinth::CalendarComponentListener
{
public:
    // Logs the hour as well, so a test sees that the selection is already at 12:00 when the
    // listener is told.
    void dateSelected(CalendarComponent& c) override
    {
        log.add("selected " + c.getSelectedDate().formatted("%Y-%m-%d %H:%M"));
    }
    // The question is logged before it is answered, so a refused change leaves a trace too. The
    // time passed in is the proposed month, not the displayed one.
    bool canChangeMonth(CalendarComponent&, juce::Time t) override
    {
        log.add("canChangeMonth " + monthOf(t));
        return allowMonth;
    }
    void monthChanged(CalendarComponent& c) override { log.add("monthChanged " + monthOf(c.getDisplayedMonth())); }
    bool canChangeYear(CalendarComponent&, juce::Time t) override
    {
        log.add("canChangeYear " + monthOf(t));
        return allowYear;
    }
    void yearChanged(CalendarComponent& c) override { log.add("yearChanged " + monthOf(c.getDisplayedMonth())); }
    void mouseDownOnDay(CalendarComponent&, ColouredTextComponent& cell, const juce::MouseEvent&) override
    {
        log.add("down " + cell.getText());
    }

    juce::StringArray log;
    bool allowMonth = true;
    bool allowYear = true;
};

// Keeps the order of the parent's child list; cell and click index into it, so they depend on the
// order in which the calendar holds its cells and buttons.
std::vector<juce::Component*> childrenNamed(juce::Component& parent, const juce::String& name)
{
    std::vector<juce::Component*> found;
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            found.push_back(child);
    return found;
}

// Index 0 is the first day shown and 41 the last, whichever month they belong to. An index past
// the cells found throws from at().
ColouredTextComponent& cell(CalendarComponent& calendar, int index)
{
    return *dynamic_cast<ColouredTextComponent*>(childrenNamed(calendar, "DayOfMonth").at(static_cast<size_t>(index)));
}

// Makes an event to pass straight to a component's mouse handlers, with no native window involved.
// It is a single click at (1, 1) of c that has not dragged, and it carries no button or modifier
// flags.
juce::MouseEvent mouseOn(juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), { 1.0f, 1.0f }, {},
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                            { 1.0f, 1.0f }, now, 1, false);
}

class CalendarComponentTest : public ::testing::Test
{
protected:
    CalendarComponentTest()
    {
        // The pop-up test expects to find this same size again once the calendar sits in the menu.
        calendar.setBounds(0, 0, 200, 150);
        calendar.addListener(&listener);
    }
    // The listener is declared after the calendar and so destroyed before it; leaving here keeps
    // the calendar from holding a pointer to a dead listener.
    ~CalendarComponentTest() override { calendar.removeListener(&listener); }

    // The navigation buttons in their order: year minus, year plus, month minus, month plus.
    void click(int button)
    {
        dynamic_cast<juce::Button*>(childrenNamed(calendar, "tabs").at(static_cast<size_t>(button)))->triggerClick();
        // triggerClick only posts the click, so the message loop has to run before its effect can
        // be checked.
        pump(20);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    // Declared before the calendar, which goes on reading it: a test changes the style and then
    // calls updateMonth to show the change.
    CalendarStyle style;
    CalendarComponent calendar { "", style };
    LoggingListener listener;
};
} // namespace

TEST_F(CalendarComponentTest, StartsOnTodayAtNoon)
{
    const auto now = juce::Time::getCurrentTime();
    EXPECT_EQ(calendar.getSelectedDate(), noon(now.getYear(), now.getMonth(), now.getDayOfMonth()));
    // A displayed month is given as its first day at noon, whatever day is selected.
    EXPECT_EQ(calendar.getDisplayedMonth(), noon(now.getYear(), now.getMonth(), 1));
}

TEST_F(CalendarComponentTest, GridStartsOnTheFirstWeekdayAndDimsTheDaysOfOtherMonths)
{
    // Both colours are opaque, so the alpha checked below comes from the dimming alone: 255 for a
    // day of the month, 51 (a fifth of it) for a day of another month.
    style.weekdayColours.fill({ juce::Colours::black, juce::Colours::white });
    struct Case
    {
        // firstDayOfWeek is 0 for Sunday and 1 for Monday. leadingDays counts the cells before the
        // 1st, so it is also the index of the 1st.
        int year, month, firstDayOfWeek;
        juce::Time firstCell;
        int leadingDays;
        const char* firstColumnName;
    };
    // With Sunday first, Wednesday 1 January follows three cells, so cell 0 is 29 December. With
    // Monday first only two precede it, and cell 0 is 30 December. Sunday 1 June then falls in the
    // last column, after six cells starting on 26 May.
    const Case cases[] = {
        { 2025, 0, 0, noon(2024, 11, 29), 3, "Sun" }, // 1 January 2025 is a Wednesday
        { 2025, 5, 0, noon(2025, 5, 1), 0, "Sun" },   // 1 June 2025 is a Sunday
        { 2025, 0, 1, noon(2024, 11, 30), 2, "Mon" },
        { 2025, 5, 1, noon(2025, 4, 26), 6, "Mon" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.year) + "-" + juce::String(c.month + 1) + " first day "
                     + juce::String(c.firstDayOfWeek));
        style.firstDayOfWeek = c.firstDayOfWeek;
        calendar.setDate(noon(c.year, c.month, 15), false);
        calendar.updateMonth(); // the style changed
        EXPECT_EQ(dynamic_cast<ColouredTextComponent*>(childrenNamed(calendar, "DayOfWeek")[0])->getText(),
                  c.firstColumnName);
        EXPECT_EQ(cell(calendar, 0).getDate(), c.firstCell);
        EXPECT_EQ(cell(calendar, c.leadingDays).getText(), "1");
        for (int i = 0; i < 42; ++i)
        {
            auto& day = cell(calendar, i);
            // The day number may run past the end of the month and is carried over: in the first
            // case cell 41 is day 29 + 41 = 70 of December, which is 8 February.
            EXPECT_EQ(day.getDate(),
                      noon(c.firstCell.getYear(), c.firstCell.getMonth(), c.firstCell.getDayOfMonth() + i));
            const bool inMonth = day.getDate().getMonth() == c.month;
            EXPECT_EQ(day.getTextColour().getAlpha(), inMonth ? 255 : 51) << i;
            EXPECT_EQ(day.getBackgroundColour().getAlpha(), inMonth ? 255 : 51) << i;
        }
    }
    // The log is not cleared between the cases, so these two checks cover all four of them.
    EXPECT_TRUE(listener.log.contains("monthChanged 2025-06"));
    EXPECT_FALSE(listener.log.joinIntoString(" ").contains("selected")) << "setDate without select selects nothing";
}

TEST_F(CalendarComponentTest, SetDateAsksThenMovesThenSelectsNoonOfTheDay)
{
    calendar.setDate(juce::Time(2025, 0, 15, 18, 30, 0, 0, true), true);
    EXPECT_EQ(calendar.getSelectedDate(), noon(2025, 0, 15)) << "any time of the day selects the day at 12:00";
    int highlighted = 0;
    for (int i = 0; i < 42; ++i)
        highlighted += cell(calendar, i).isHighlighted() ? 1 : 0;
    EXPECT_EQ(highlighted, 1);
    // Three December cells come before the 1st, and the 15th lies 14 cells after it: cell 17.
    EXPECT_TRUE(cell(calendar, 3 + 14).isHighlighted());

    listener.log.clear();
    calendar.setDate(noon(2026, 2, 10), true);
    // Each question changes one part of the old date: the new year with the old month (2026-01),
    // then the old year with the new month (2025-03). Both are asked before anything changes, and
    // the selection is told last.
    EXPECT_EQ(listener.log.joinIntoString(", "), "canChangeYear 2026-01, canChangeMonth 2025-03, yearChanged 2026-03, "
                                                 "monthChanged 2026-03, selected 2026-03-10 12:00");

    listener.log.clear();
    calendar.setDate(noon(2026, 2, 10), true);
    EXPECT_TRUE(listener.log.isEmpty()) << "the same day again tells nothing";
}

TEST_F(CalendarComponentTest, ButtonsWrapMonthsWithinTheYearAndYearsBetween1600And3000)
{
    calendar.setDate(noon(2024, 11, 24), false);
    listener.log.clear();
    click(3);
    EXPECT_EQ(calendar.getDisplayedMonth(), noon(2024, 0, 1)) << "December + 1 is January of the same year";
    EXPECT_EQ(listener.log.joinIntoString(", "), "canChangeMonth 2024-01, monthChanged 2024-01");
    click(2);
    EXPECT_EQ(calendar.getDisplayedMonth(), noon(2024, 11, 1));

    // setYear keeps the month, so the calendar shows December 3000 and the log below speaks of
    // 1600-12.
    calendar.setYear(3000);
    listener.log.clear();
    // The years form a ring: one past 3000 is 1600, and one before 1600 is 3000 again.
    click(1);
    EXPECT_EQ(calendar.getDisplayedMonth(), noon(1600, 11, 1));
    EXPECT_EQ(listener.log.joinIntoString(", "), "canChangeYear 1600-12, yearChanged 1600-12");
    click(0);
    EXPECT_EQ(calendar.getDisplayedMonth().getYear(), 3000);
    // Cell 0 of a December grid is 1 December or a day of late November, so its year is the
    // displayed one.
    EXPECT_EQ(cell(calendar, 0).getDate().getYear(), 3000) << "the grid follows";

    // Moves away from 3000 first, so that finding 3000 at the end can only come from the typed
    // year.
    calendar.setYear(2000);
    // The editor is found by its place among the children, so this index depends on the order in
    // which the calendar holds them; the assertion stops the test if another kind of component is
    // there.
    auto* editor = dynamic_cast<juce::TextEditor*>(calendar.getChildComponent(3));
    ASSERT_NE(editor, nullptr);
    editor->setVisible(true);
    editor->setText("1500");
    editor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    // The editor hiding itself is the sign that the typed year was taken in.
    pumpUntil([&] { return !editor->isVisible(); }, 1000);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(calendar.getDisplayedMonth().getYear(), 3000) << "a typed year below 1600 wraps to 3000";
}

TEST_F(CalendarComponentTest, RefusedChangesChangeNothing)
{
    calendar.setDate(noon(2025, 4, 20), true);
    listener.allowMonth = false;
    listener.log.clear();
    // Month 5 is June; month 4 is May, which is displayed already.
    calendar.setMonth(5);
    calendar.setMonth(4);
    EXPECT_EQ(listener.log.joinIntoString(", "), "canChangeMonth 2025-06, canChangeMonth 2025-05")
        << "asked even when the month would not change; nothing sent after a refusal";
    // Only the month differs (August of the same year), so the refusal comes from the month
    // question.
    calendar.setDate(noon(2025, 7, 1), true);
    EXPECT_EQ(calendar.getDisplayedMonth(), noon(2025, 4, 1));
    EXPECT_EQ(calendar.getSelectedDate(), noon(2025, 4, 20)) << "a refused move selects nothing either";

    listener.allowYear = false;
    listener.log.clear();
    calendar.setYear(2030);
    EXPECT_EQ(listener.log.joinIntoString(", "), "canChangeYear 2030-05");
    EXPECT_EQ(calendar.getDisplayedMonth(), noon(2025, 4, 1));

    // The same day in another year: the year question alone is enough to refuse it.
    listener.log.clear();
    calendar.setDate(noon(2026, 4, 20), true);
    EXPECT_EQ(listener.log.joinIntoString(", "), "canChangeYear 2026-05");
}

TEST_F(CalendarComponentTest, MouseOnDaysHighlightsAndSelects)
{
    calendar.setDate(noon(2025, 0, 15), true); // grid from 29 December 2024
    // Cell 3 is 1 January, so cell 17 is the 15th and cell 10 the 8th.
    auto& selected = cell(calendar, 17);
    auto& other = cell(calendar, 10);
    other.mouseEnter(mouseOn(other));
    EXPECT_TRUE(other.isHighlighted());
    other.mouseExit(mouseOn(other));
    EXPECT_FALSE(other.isHighlighted());
    selected.mouseEnter(mouseOn(selected));
    selected.mouseExit(mouseOn(selected));
    EXPECT_TRUE(selected.isHighlighted()) << "the selected day keeps its frame";

    listener.log.clear();
    // The selection is made before the press is reported, so in mouseDownOnDay a listener already
    // finds the new date selected.
    other.mouseDown(mouseOn(other));
    EXPECT_EQ(calendar.getSelectedDate(), noon(2025, 0, 8));
    EXPECT_TRUE(other.isHighlighted());
    EXPECT_FALSE(selected.isHighlighted());
    EXPECT_EQ(listener.log.joinIntoString(", "), "selected 2025-01-08 12:00, down 8");

    // 3 leading cells and 31 January days put 1 February in cell 34. Cell 35 reads 2 in the
    // January grid (2 February) and in the February one (2 March), so "down 2" fits both.
    auto& nextMonth = cell(calendar, 35); // 2 February
    listener.log.clear();
    nextMonth.mouseDown(mouseOn(nextMonth));
    EXPECT_EQ(calendar.getDisplayedMonth(), noon(2025, 1, 1));
    EXPECT_EQ(calendar.getSelectedDate(), noon(2025, 1, 2));
    EXPECT_EQ(listener.log.joinIntoString(", "),
              "canChangeMonth 2025-02, monthChanged 2025-02, selected 2025-02-02 12:00, down 2");
    EXPECT_TRUE(cell(calendar, 7).isHighlighted()) << "February 2025 starts on a Saturday: its 2nd is cell 7";
}

namespace
{
// A pop-up menu stays open only while a window of the process has the keyboard focus.
class CalendarPopupTest : public CalendarComponentTest
{
protected:
    // Runs before the suite's first fixture is built, and so before that fixture's JUCE
    // initialiser.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }
};
} // namespace

TEST_F(CalendarPopupTest, PopupMenuClosesWhenADayIsChosenOnly)
{
    juce::Component window;
    window.setWantsKeyboardFocus(true);
    window.setBounds(20, 20, 100, 40);
    window.addToDesktop(0);
    window.setVisible(true);
    // The focus is asked for again on each pass, since the system may take a while to show the
    // window and let it have the focus.
    ASSERT_TRUE(pumpUntil([&] {
        window.grabKeyboardFocus();
        return window.hasKeyboardFocus(false);
    }));

    calendar.setDate(noon(2025, 0, 15), true);
    juce::PopupMenu menu;
    // The menu owns the wrapper only; the calendar stays the fixture's and can be examined after
    // the menu has closed.
    menu.addCustomItem(1, std::make_unique<plinth::PopupMenuCalendarComponent>(calendar), nullptr, "calendar");
    // A menu reports 0 when dismissed and the item's id when one is chosen, so -1 means it has not
    // closed yet.
    int result = -1;
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&window),
                       [&result](int chosen) { result = chosen; });
    ASSERT_TRUE(pumpUntil([&] { return calendar.isShowing(); }));
    EXPECT_EQ(calendar.getBounds(), juce::Rectangle<int>(0, 0, 200, 150));

    // One month on and one year on: January 2025 becomes February 2025, then February 2026.
    click(3);
    click(1);
    // Gives an unwanted closing the time to happen before the checks.
    pump(100);
    EXPECT_EQ(calendar.getDisplayedMonth(), noon(2026, 1, 1));
    EXPECT_TRUE(calendar.isShowing()) << "changing the month or the year keeps the menu open";
    EXPECT_EQ(result, -1);

    // A real click on the 10th, through the menu window.
    auto& day = cell(calendar, 9 + 0); // February 2026 starts on a Sunday
    ASSERT_EQ(day.getText(), "10");
    auto* peer = day.getPeer();
    ASSERT_NE(peer, nullptr);
    // The window takes mouse positions in its own coordinates, so the cell's centre on the screen
    // is converted first.
    const auto where = peer->globalToLocal(day.getScreenBounds().getCentre().toFloat());
    const auto now = juce::Time::currentTimeMillis();
    // The first event has no button down and only brings the mouse over the cell; the second
    // presses the left button there 10 ms later. No release is sent.
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, where, juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, where,
                           juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, now + 10);
    ASSERT_TRUE(pumpUntil([&] { return result != -1; }));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(calendar.getSelectedDate(), noon(2026, 1, 10));
}
