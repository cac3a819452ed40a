#pragma once

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <set>

namespace plinth
{
/** The names, the first column and the per-weekday colours that calendars share. A calendar keeps
    a pointer to its style, so changing the style changes every calendar that uses it. */
struct CalendarStyle
{
    struct DayColours
    {
        juce::Colour text;
        juce::Colour background;
    };

    /** Sunday first, black text on transparent white for every weekday, English names. */
    CalendarStyle();

    int firstDayOfWeek = 0;                   // 0 = Sunday ... 6 = Saturday: the grid's first column
    std::array<DayColours, 7> weekdayColours; // by day of week, Sunday first
    std::array<juce::String, 7> dayNames;     // by day of week, Sunday first
    std::array<juce::String, 12> monthNames;  // January first

    /** The process-wide style (message thread). */
    static CalendarStyle& getDefault();
};

class ColouredTextComponent;

/** Mouse activity over a ColouredTextComponent. */
class ColouredTextComponentListener
{
public:
    virtual ~ColouredTextComponentListener() = default;
    virtual void colouredTextMouseEnter(ColouredTextComponent&, const juce::MouseEvent&) {}
    virtual void colouredTextMouseExit(ColouredTextComponent&, const juce::MouseEvent&) {}
    virtual void colouredTextMouseDown(ColouredTextComponent&, const juce::MouseEvent&) {}
    virtual void colouredTextMouseWheelMove(ColouredTextComponent&, const juce::MouseEvent&, float deltaX, float deltaY)
    {
        juce::ignoreUnused(deltaX, deltaY);
    }
    virtual void colouredTextMouseDoubleClick(ColouredTextComponent&, const juce::MouseEvent&) {}
};

/** A text centred on a coloured background, optionally framed in its highlight colour, that tells
    its listeners (in address order) of the mouse. It can carry a date and a description. */
class ColouredTextComponent : public juce::Component
{
public:
    explicit ColouredTextComponent(const juce::String& componentName = {});

    void setText(const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    void setTextColour(juce::Colour colour);
    juce::Colour getTextColour() const noexcept { return textColour; }
    void setBackgroundColour(juce::Colour colour);
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    void setHighlightColour(juce::Colour colour);
    juce::Colour getHighlightColour() const noexcept { return highlightColour; }
    void setHighlighted(bool shouldBeHighlighted);
    bool isHighlighted() const noexcept { return highlighted; }
    const juce::Font& getFont() const noexcept { return font; }

    void setDate(juce::Time newDate) noexcept { date = newDate; }
    juce::Time getDate() const noexcept { return date; }
    void setDescription(const juce::String& newDescription) { description = newDescription; }
    const juce::String& getDescription() const noexcept { return description; }

    void addListener(ColouredTextComponentListener* listener) { listeners.insert(listener); }
    void removeListener(ColouredTextComponentListener* listener) { listeners.erase(listener); }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    template <typename Call>
    void tell(Call call);

    juce::String text;
    juce::Colour textColour { juce::Colours::black };
    juce::Colour backgroundColour { 0x00ffffff };
    juce::Colour highlightColour { juce::Colours::black.withAlpha(0.4f) };
    bool highlighted = false;
    juce::Font font { juce::Font().boldened() };
    juce::Time date;
    juce::String description;
    std::set<ColouredTextComponentListener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ColouredTextComponent)
};

/** A thin line that fades from its colour at the centre to nothing at its ends. */
class StaticGradientComponent : public juce::Component
{
public:
    void setColour(juce::Colour newColour);
    juce::Colour getColour() const noexcept { return colour; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<juce::ColourGradient> gradient;
    juce::Colour colour { juce::Colours::black };

    JUCE_LEAK_DETECTOR(StaticGradientComponent)
};

class CalendarComponent;

/** What a calendar tells: the pointer over its days, the chosen date, and changes of the month
    shown, which a listener may refuse. */
class CalendarComponentListener
{
public:
    virtual ~CalendarComponentListener() = default;
    virtual void mouseEnteredDay(CalendarComponent&, ColouredTextComponent&, const juce::MouseEvent&) {}
    virtual void mouseExitedDay(CalendarComponent&, ColouredTextComponent&, const juce::MouseEvent&) {}
    virtual void mouseDownOnDay(CalendarComponent&, ColouredTextComponent&, const juce::MouseEvent&) {}
    virtual void dateSelected(CalendarComponent&) {}
    /** Asked with the first day of the proposed month; false keeps the month shown. */
    virtual bool canChangeMonth(CalendarComponent&, juce::Time) { return true; }
    virtual void monthChanged(CalendarComponent&) {}
    /** Asked with the first day of the month in the proposed year; false keeps the year shown. */
    virtual bool canChangeYear(CalendarComponent&, juce::Time) { return true; }
    virtual void yearChanged(CalendarComponent&) {}
};

/** A month calendar: year and month between minus and plus buttons (the mouse wheel over them does
    the same, a double-click on the year lets the user type one), the weekday names, 6 x 7 days and
    a line describing the day under the pointer. Every date it holds is a day at 12:00 local time;
    years run from 1600 to 3000 and wrap. Listeners are told in address order; they are not owned
    and must be removed before they go. Message thread only. */
class CalendarComponent : public juce::Component,
                          private juce::Button::Listener,
                          private ColouredTextComponentListener,
                          private juce::TextEditor::Listener
{
public:
    /** Today selected and its month shown. The style is shared, not owned. */
    explicit CalendarComponent(const juce::String& componentName = {},
                               const CalendarStyle& style = CalendarStyle::getDefault());
    ~CalendarComponent() override;

    /** Shows the date's month (when every listener agrees) and, with select, makes the date's day
        the selected date. */
    void setDate(juce::Time date, bool select);
    /** Makes the date, shown by the cell, the selected date. */
    void selectDate(juce::Time date, ColouredTextComponent& cell);
    /** Shows month m (0-11, wrapping) of the year shown. */
    void setMonth(int month);
    /** Shows year y (wrapping between 1600 and 3000) in the month shown. */
    void setYear(int year);
    /** Refills the texts and the grid from the month shown and the selected date. */
    void updateMonth();

    juce::Time getSelectedDate() const noexcept { return selectedDate; }
    /** The first day of the month shown. */
    juce::Time getDisplayedMonth() const noexcept { return displayedMonth; }

    /** The frame drawn around the day under the pointer and the selected day. */
    void setDayHighlightColour(juce::Colour colour);
    void setBackgroundColour(juce::Colour colour);
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    /** A shaded band behind the navigation row. */
    void setHeaderBandShown(bool shown);
    bool isHeaderBandShown() const noexcept { return headerBand; }
    void setHeaderBandColour(juce::Colour colour);
    juce::Colour getHeaderBandColour() const noexcept { return headerBandColour; }
    /** A one-pixel frame around the calendar. */
    void setBorderShown(bool shown);
    bool isBorderShown() const noexcept { return border; }
    void setBorderColour(juce::Colour colour);
    juce::Colour getBorderColour() const noexcept { return borderColour; }

    void addListener(CalendarComponentListener* listener) { listeners.insert(listener); }
    void removeListener(CalendarComponentListener* listener) { listeners.erase(listener); }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void buttonClicked(juce::Button* button) override;
    void colouredTextMouseEnter(ColouredTextComponent& cell, const juce::MouseEvent& e) override;
    void colouredTextMouseExit(ColouredTextComponent& cell, const juce::MouseEvent& e) override;
    void colouredTextMouseDown(ColouredTextComponent& cell, const juce::MouseEvent& e) override;
    void colouredTextMouseWheelMove(ColouredTextComponent& cell, const juce::MouseEvent& e, float deltaX,
                                    float deltaY) override;
    void colouredTextMouseDoubleClick(ColouredTextComponent& cell, const juce::MouseEvent& e) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

    template <typename Call>
    void tell(Call call);
    template <typename Ask>
    bool allAgree(Ask ask);

    const CalendarStyle* style;
    std::set<CalendarComponentListener*> listeners;

    juce::DrawableButton yearMinus { "tabs", juce::DrawableButton::ImageFitted };
    ColouredTextComponent yearLabel { "Year" };
    juce::DrawableButton yearPlus { "tabs", juce::DrawableButton::ImageFitted };
    juce::TextEditor yearEditor;
    juce::DrawableButton monthMinus { "tabs", juce::DrawableButton::ImageFitted };
    ColouredTextComponent monthLabel { "Month" };
    juce::DrawableButton monthPlus { "tabs", juce::DrawableButton::ImageFitted };
    ColouredTextComponent descriptionLabel { "Description" };
    std::array<std::unique_ptr<ColouredTextComponent>, 7> weekdayLabels;
    std::array<std::unique_ptr<ColouredTextComponent>, 42> dayCells;
    std::array<StaticGradientComponent, 3> separators;

    juce::Colour backgroundColour { juce::Colours::white };
    int topMargin = 5;
    int sideMargin = 15;
    juce::Time displayedMonth;
    juce::Time selectedDate;
    ColouredTextComponent* selectedCell = nullptr;
    bool headerBand = false;
    juce::Colour headerBandColour { 211, 211, 211 };
    bool border = false;
    juce::Colour borderColour { 211, 211, 211 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CalendarComponent)
};

/** A pop-up menu item showing a calendar (not owned) at 200 x 150 pixels; choosing a day triggers
    the item and so closes the menu. */
class PopupMenuCalendarComponent : public juce::PopupMenu::CustomComponent, private CalendarComponentListener
{
public:
    explicit PopupMenuCalendarComponent(CalendarComponent& calendar);
    ~PopupMenuCalendarComponent() override;

    void getIdealSize(int& idealWidth, int& idealHeight) override;

private:
    void dateSelected(CalendarComponent&) override;

    juce::Component::SafePointer<CalendarComponent> calendar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PopupMenuCalendarComponent)
};
} // namespace plinth
