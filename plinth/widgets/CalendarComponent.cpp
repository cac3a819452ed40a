/*
 * Draws a month grid with navigation controls and turns mouse, wheel and typed input into changes
 * of two stored values, the month shown and the selected date. Both are kept at 12:00 local time,
 * so dates compare with a plain ==. Labels and day cells report the mouse to the calendar, which
 * asks its own listeners before the month moves, stores the new value, tells them, and then
 * refills the grid from the stored values in updateMonth(). Each cell holds the date it shows, so
 * a click needs no position arithmetic. The pop-up item waits for a selected date to trigger
 * itself.
 */
#include "plinth/widgets/CalendarComponent.h"

namespace plinth
{
namespace
{
constexpr int firstYear = 1600;
constexpr int lastYear = 3000;

// Months count from 0 and the day may lie outside the month: noon(2024, 1, 30) is 1 March 2024,
// and day 0 is the last day of the month before.
juce::Time noon(int year, int month, int day)
{
    return juce::Time(year, month, day, 12, 0, 0, 0, true); // the C library carries days over months
}

juce::Time noonOf(juce::Time t) { return noon(t.getYear(), t.getMonth(), t.getDayOfMonth()); }

// A disc with a minus or plus cut out of it, over a paler halo, in a 100 x 100 box.
std::unique_ptr<juce::Drawable> makeSignImage(bool plus, float discAlpha)
{
    auto image = std::make_unique<juce::DrawableComposite>();

    juce::Path halo;
    halo.addEllipse(-10.0f, -10.0f, 120.0f, 120.0f);
    auto haloPath = std::make_unique<juce::DrawablePath>();
    haloPath->setPath(halo);
    haloPath->setFill(juce::Colours::white.withAlpha(0.6f));
    image->addAndMakeVisible(haloPath.release());

    juce::Path disc;
    // With even-odd filling, an area covered by both the disc and a bar counts as outside, which
    // cuts the sign out of the disc.
    disc.setUsingNonZeroWinding(false);
    disc.addEllipse(0.0f, 0.0f, 100.0f, 100.0f);
    disc.addRectangle(22.0f, 43.0f, 56.0f, 14.0f);
    if (plus)
    {
        // The upright bar comes in two pieces, 22 to 43 and 57 to 78, that stop at the horizontal
        // bar. One whole bar would cover the centre a third time and fill it in again.
        disc.addRectangle(43.0f, 22.0f, 14.0f, 21.0f);
        disc.addRectangle(43.0f, 57.0f, 14.0f, 21.0f);
    }
    auto discPath = std::make_unique<juce::DrawablePath>();
    discPath->setPath(disc);
    discPath->setFill(juce::Colours::black.withAlpha(discAlpha));
    image->addAndMakeVisible(discPath.release());

    image->setContentArea({ 0.0f, 0.0f, 100.0f, 100.0f });
    return image;
}

void setSignImages(juce::DrawableButton& button, bool plus)
{
    const auto normal = makeSignImage(plus, 0.35f);
    const auto over = makeSignImage(plus, 0.8f);
    // The button keeps its own copies of the drawables, so both images may be destroyed on return.
    button.setImages(normal.get(), over.get());
}
} // namespace

CalendarStyle::CalendarStyle()
{
    weekdayColours.fill({ juce::Colours::black, juce::Colour(0x00ffffff) });
    dayNames = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    monthNames = { "January", "February", "March",     "April",   "May",      "June",
                   "July",    "August",   "September", "October", "November", "December" };
}

CalendarStyle& CalendarStyle::getDefault()
{
    // The style can be changed through this reference, but a calendar reads it only in
    // updateMonth(), so changes show after the next refresh.
    static CalendarStyle style;
    return style;
}

// ColouredTextComponent

ColouredTextComponent::ColouredTextComponent(const juce::String& componentName) : juce::Component(componentName) {}

void ColouredTextComponent::setText(const juce::String& newText)
{
    // updateMonth() sets all the cells again on each refresh. This check, repeated in the setters
    // below, limits repainting to the cells that really differ.
    if (newText != text)
    {
        text = newText;
        repaint();
    }
}

void ColouredTextComponent::setTextColour(juce::Colour colour)
{
    if (colour != textColour)
    {
        textColour = colour;
        repaint();
    }
}

void ColouredTextComponent::setBackgroundColour(juce::Colour colour)
{
    if (colour != backgroundColour)
    {
        backgroundColour = colour;
        repaint();
    }
}

void ColouredTextComponent::setHighlightColour(juce::Colour colour)
{
    if (colour != highlightColour)
    {
        highlightColour = colour;
        // The colour is used only for the frame, so without a highlight there is nothing to
        // redraw.
        if (highlighted)
            repaint();
    }
}

void ColouredTextComponent::setHighlighted(bool shouldBeHighlighted)
{
    if (shouldBeHighlighted != highlighted)
    {
        highlighted = shouldBeHighlighted;
        repaint();
    }
}

void ColouredTextComponent::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
    g.setColour(textColour);
    g.setFont(font);
    g.drawFittedText(text, getLocalBounds().reduced(3), juce::Justification::centred, 1);
    if (highlighted)
    {
        g.setColour(highlightColour);
        g.drawRect(getLocalBounds(), 1);
    }
}

// The text scales with the component: a height of 20 gives a font height of 14.
// CalendarComponent::resized() relies on this when it copies the year label's font.
void ColouredTextComponent::resized() { font.setHeight(0.7f * static_cast<float>(getHeight())); }

// A listener may remove itself (or another) from inside its callback: each is told only while registered.
template <typename Call>
void ColouredTextComponent::tell(Call call)
{
    // The loop runs over a copy because a callback may change the set, which could invalidate the
    // iterator. A listener added during the round is first told in the next one.
    const auto registered = listeners;
    for (auto* listener : registered)
        if (listeners.count(listener) != 0)
            call(*listener);
}

void ColouredTextComponent::mouseEnter(const juce::MouseEvent& e)
{
    tell([&](ColouredTextComponentListener& l) { l.colouredTextMouseEnter(*this, e); });
}

void ColouredTextComponent::mouseExit(const juce::MouseEvent& e)
{
    tell([&](ColouredTextComponentListener& l) { l.colouredTextMouseExit(*this, e); });
}

void ColouredTextComponent::mouseDown(const juce::MouseEvent& e)
{
    tell([&](ColouredTextComponentListener& l) { l.colouredTextMouseDown(*this, e); });
}

void ColouredTextComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    tell([&](ColouredTextComponentListener& l) { l.colouredTextMouseDoubleClick(*this, e); });
}

void ColouredTextComponent::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Only the two deltas are handed on. As the base class is not called, the wheel movement does
    // not travel on to the parent component.
    tell([&](ColouredTextComponentListener& l) { l.colouredTextMouseWheelMove(*this, e, wheel.deltaX, wheel.deltaY); });
}

// StaticGradientComponent

void StaticGradientComponent::setColour(juce::Colour newColour)
{
    colour = newColour;
    // The gradient holds the colour itself, so it must be rebuilt; a repaint alone would show the
    // old one.
    resized();
    repaint();
}

void StaticGradientComponent::paint(juce::Graphics& g)
{
    // There is no gradient until the first resized() or setColour(), and nothing is painted before
    // that.
    if (gradient != nullptr)
    {
        g.setGradientFill(*gradient);
        g.fillAll();
    }
}

void StaticGradientComponent::resized()
{
    // The gradient is radial, from the centre to the top left corner. For a line of 200 x 1 the
    // centre is (100, 0) and the radius 100, so both ends fade out. The outer colour differs only
    // in alpha, which keeps the hue constant.
    gradient = std::make_unique<juce::ColourGradient>(colour, static_cast<float>(getWidth() / 2),
                                                      static_cast<float>(getHeight() / 2), colour.withAlpha(0.0f), 0.0f,
                                                      0.0f, true);
}

// CalendarComponent

CalendarComponent::CalendarComponent(const juce::String& componentName, const CalendarStyle& calendarStyle)
    : juce::Component(componentName), style(&calendarStyle)
{
    setSignImages(yearMinus, false);
    setSignImages(yearPlus, true);
    setSignImages(monthMinus, false);
    setSignImages(monthPlus, true);
    // The 0 means no length limit. Only digits get in, so a typed year cannot be negative.
    yearEditor.setInputRestrictions(0, "0123456789");
    yearEditor.addListener(this);
    descriptionLabel.setTextColour(juce::Colour(128, 128, 128));

    for (juce::Button* button : { &yearMinus, &yearPlus, &monthMinus, &monthPlus })
        button->addListener(this);
    addAndMakeVisible(yearMinus);
    addAndMakeVisible(yearLabel);
    addAndMakeVisible(yearPlus);
    // Added after the year controls so that it lies over them, and left hidden until the year is
    // double-clicked.
    addChildComponent(yearEditor);
    addAndMakeVisible(monthMinus);
    addAndMakeVisible(monthLabel);
    addAndMakeVisible(monthPlus);
    addAndMakeVisible(descriptionLabel);
    for (auto& label : weekdayLabels)
    {
        label = std::make_unique<ColouredTextComponent>("DayOfWeek");
        addAndMakeVisible(*label);
    }
    for (auto& cell : dayCells)
    {
        cell = std::make_unique<ColouredTextComponent>("DayOfMonth");
        addAndMakeVisible(*cell);
        cell->addListener(this);
    }
    for (auto& separator : separators)
        addAndMakeVisible(separator);
    // These two labels report to the same handlers as the day cells, which is why the handlers
    // compare the sender with them first.
    yearLabel.addListener(this);
    monthLabel.addListener(this);

    const auto today = juce::Time::getCurrentTime();
    displayedMonth = noon(today.getYear(), today.getMonth(), 1);
    selectedDate = noonOf(today);
    // Must come last: it dereferences all the weekday labels and day cells and reads both dates.
    updateMonth();
}

CalendarComponent::~CalendarComponent() { yearEditor.removeListener(this); }

template <typename Call>
void CalendarComponent::tell(Call call)
{
    const auto registered = listeners;
    for (auto* listener : registered)
        if (listeners.count(listener) != 0)
            call(*listener);
}

// Every listener is asked, even after one has refused.
template <typename Ask>
bool CalendarComponent::allAgree(Ask ask)
{
    bool agreed = true;
    // ask(l) stands on the left because && would skip it once agreed is false. With no listeners
    // the answer is yes.
    tell([&](CalendarComponentListener& l) { agreed = ask(l) && agreed; });
    return agreed;
}

// Either the whole move happens or none of it: a refusal returns before the month or the selection
// is touched. The year is asked about first, and a refusal there means the month question is not
// put.
void CalendarComponent::setDate(juce::Time date, bool select)
{
    date = noonOf(date);
    const auto month = noon(date.getYear(), date.getMonth(), 1);
    const bool yearChanges = date.getYear() != displayedMonth.getYear();
    const bool monthChanges = date.getMonth() != displayedMonth.getMonth();
    const bool moves = month != displayedMonth;
    if (moves)
    {
        // Each question changes one part only. Going from March 2024 to January 2025 asks about 1
        // March 2025 for the year and 1 January 2024 for the month.
        const auto inYear = noon(date.getYear(), displayedMonth.getMonth(), 1);
        if (yearChanges && !allAgree([&](CalendarComponentListener& l) { return l.canChangeYear(*this, inYear); }))
            return;
        const auto inMonth = noon(displayedMonth.getYear(), date.getMonth(), 1);
        if (monthChanges && !allAgree([&](CalendarComponentListener& l) { return l.canChangeMonth(*this, inMonth); }))
            return;
        // Stored before either notification, so yearChanged() already sees the new month as well.
        displayedMonth = month;
        if (yearChanges)
            tell([this](CalendarComponentListener& l) { l.yearChanged(*this); });
        if (monthChanges)
            tell([this](CalendarComponentListener& l) { l.monthChanged(*this); });
    }
    if (select && date != selectedDate)
    {
        selectedDate = date;
        tell([this](CalendarComponentListener& l) { l.dateSelected(*this); });
        // The cells are refilled after the callbacks and from the members, so a date that a
        // listener sets meanwhile is shown too.
        updateMonth();
    }
    else if (moves)
        updateMonth();
}

// Moves the frame from one cell to the other without refilling the grid. The date must equal the
// cell's own date at 12:00, as colouredTextMouseExit() compares the two. Selecting the same date
// again tells nobody.
void CalendarComponent::selectDate(juce::Time date, ColouredTextComponent& cell)
{
    if (date == selectedDate)
        return;
    selectedDate = date;
    if (selectedCell != nullptr)
        selectedCell->setHighlighted(false);
    selectedCell = &cell;
    cell.setHighlighted(true);
    tell([this](CalendarComponentListener& l) { l.dateSelected(*this); });
}

void CalendarComponent::setMonth(int month)
{
    // Wraps inside the year shown: one step on from December is January of the same year. Values
    // further out also go to the nearest wrap, so 14 gives January, not March.
    if (month > 11)
        month = 0;
    else if (month < 0)
        month = 11;
    const auto proposed = noon(displayedMonth.getYear(), month, 1);
    // Listeners are asked even when the month turns out to be the one already shown. The selected
    // date stays as it is.
    if (!allAgree([&](CalendarComponentListener& l) { return l.canChangeMonth(*this, proposed); }))
        return;
    if (month == displayedMonth.getMonth())
        return;
    displayedMonth = proposed;
    tell([this](CalendarComponentListener& l) { l.monthChanged(*this); });
    updateMonth();
}

void CalendarComponent::setYear(int year)
{
    // A year out of range jumps to the opposite end whatever the distance: 3001 and 5000 both
    // become 1600, 1599 becomes 3000.
    if (year > lastYear)
        year = firstYear;
    else if (year < firstYear)
        year = lastYear;
    const auto proposed = noon(year, displayedMonth.getMonth(), 1);
    if (!allAgree([&](CalendarComponentListener& l) { return l.canChangeYear(*this, proposed); }))
        return;
    if (year == displayedMonth.getYear())
        return;
    displayedMonth = proposed;
    tell([this](CalendarComponentListener& l) { l.yearChanged(*this); });
    updateMonth();
}

void CalendarComponent::updateMonth()
{
    const int year = displayedMonth.getYear();
    const int month = displayedMonth.getMonth();
    yearLabel.setText(juce::String(year));
    monthLabel.setText(month >= 0 && month < 12 ? style->monthNames[static_cast<size_t>(month)] : juce::String());

    for (int i = 0; i < 7; ++i)
    {
        auto& label = *weekdayLabels[static_cast<size_t>(i)];
        // With firstDayOfWeek 1 the columns are 1 to 6 and then 0. A negative first day keeps its
        // sign under %, and such a column is left blank.
        const int day = (style->firstDayOfWeek + i) % 7;
        if (day < 0)
        {
            label.setText({});
            continue;
        }
        const auto& colours = style->weekdayColours[static_cast<size_t>(day)];
        label.setText(style->dayNames[static_cast<size_t>(day)]);
        label.setTextColour(colours.text);
        label.setBackgroundColour(colours.background);
    }

    // The grid starts on the latest first-of-week on or before the first of the month.
    const int lead = ((displayedMonth.getDayOfWeek() - style->firstDayOfWeek) % 7 + 7) % 7;
    // Stays null when the selected day is not among the 42 cells, so that selectDate() has no old
    // frame to clear.
    selectedCell = nullptr;
    for (int i = 0; i < 42; ++i)
    {
        auto& cell = *dayCells[static_cast<size_t>(i)];
        // With Monday first, September 2024 begins on a Sunday, so lead is (0 - 1 + 7) % 7 = 6 and
        // cell 0 is day -5, which is 26 August. The longest case, 6 + 31 = 37 days, fits in 42
        // cells.
        const auto date = noon(year, month, 1 - lead + i);
        const auto& colours = style->weekdayColours[static_cast<size_t>(date.getDayOfWeek())];
        const bool inMonth = date.getMonth() == month;
        cell.setText(juce::String(date.getDayOfMonth()));
        cell.setTextColour(inMonth ? colours.text : colours.text.withMultipliedAlpha(0.2f));
        cell.setBackgroundColour(inMonth ? colours.background : colours.background.withMultipliedAlpha(0.2f));
        cell.setHighlighted(date == selectedDate);
        cell.setDate(date);
        // Descriptions last until the next refresh. monthChanged() and yearChanged() run before
        // it, so a description set in them is wiped here.
        cell.setDescription({});
        if (selectedCell == nullptr && date == selectedDate)
            selectedCell = &cell;
    }
}

void CalendarComponent::setDayHighlightColour(juce::Colour colour)
{
    for (auto& cell : dayCells)
        cell->setHighlightColour(colour);
}

void CalendarComponent::setBackgroundColour(juce::Colour colour)
{
    if (colour != backgroundColour)
    {
        backgroundColour = colour;
        repaint();
    }
}

void CalendarComponent::setHeaderBandShown(bool shown)
{
    if (shown != headerBand)
    {
        headerBand = shown;
        repaint();
    }
}

void CalendarComponent::setHeaderBandColour(juce::Colour colour)
{
    if (colour != headerBandColour)
    {
        headerBandColour = colour;
        repaint();
    }
}

void CalendarComponent::setBorderShown(bool shown)
{
    if (shown != border)
    {
        border = shown;
        repaint();
    }
}

void CalendarComponent::setBorderColour(juce::Colour colour)
{
    if (colour != borderColour)
    {
        borderColour = colour;
        repaint();
    }
}

void CalendarComponent::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
    // The band height repeats the row height worked out in resized(), so a change to the layout
    // there must be made here too.
    if (headerBand)
        juce::LookAndFeel_V2::drawGlassLozenge(g, 0.0f, 0.0f, static_cast<float>(getWidth()),
                                               static_cast<float>(topMargin + (getHeight() - 2 * topMargin) / 9),
                                               headerBandColour, 0.0f, 0.0f, true, true, true, true);
    if (border)
    {
        g.setColour(borderColour);
        g.drawRect(getLocalBounds(), 1);
    }
}

void CalendarComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Nine equal rows: navigation, weekday names, six weeks and the description. At 200 x 150,
    // side is 13, top is 3, b is 16 and c is 24; the 6 pixels left over by rounding stay empty to
    // the right of the columns.
    sideMargin = static_cast<int>(w * 0.067);
    topMargin = static_cast<int>(h * 0.022);
    const int side = sideMargin;
    const int top = topMargin;
    const int b = (h - 2 * top) / 9;
    const int c = (w - 2 * side) / 7;

    yearMinus.setBounds(side, top, b, b);
    yearLabel.setBounds(side + b, top, 2 * b, b);
    yearEditor.setBounds(side, top, 4 * b, b);
    // Has to follow yearLabel.setBounds(), which updates the label's font through its resized().
    yearEditor.applyFontToAllText(yearLabel.getFont());
    yearPlus.setBounds(side + 3 * b, top, b, b);
    monthMinus.setBounds(side + 5 * b, top, b, b);
    // Fills the gap between the month buttons: at 200 x 150 it starts at 109 and is 62 wide,
    // ending at 171 where the plus button begins.
    monthLabel.setBounds(side + 6 * b, top, w - 2 * side - 7 * b, b);
    monthPlus.setBounds(w - b - side, top, b, b);

    const int separatorY[] = { top + b, top + 2 * b - 2, top + 8 * b + 1 };
    for (size_t i = 0; i < separators.size(); ++i)
        separators[i].setBounds(side / 2, separatorY[i], w - side, 1);

    for (int i = 0; i < 7; ++i)
        weekdayLabels[static_cast<size_t>(i)]->setBounds(side + i * c, top + b, c, b);
    for (int i = 0; i < 42; ++i)
        dayCells[static_cast<size_t>(i)]->setBounds(side + (i % 7) * c, top + (2 + i / 7) * b, c, b);
    descriptionLabel.setBounds(side + b, top + 8 * b, w - b - 2 * side, b);
}

void CalendarComponent::buttonClicked(juce::Button* button)
{
    if (button == &monthPlus || button == &monthMinus)
        setMonth(displayedMonth.getMonth() + (button == &monthPlus ? 1 : -1));
    else
        setYear(displayedMonth.getYear() + (button == &yearPlus ? 1 : -1));
}

void CalendarComponent::colouredTextMouseEnter(ColouredTextComponent& cell, const juce::MouseEvent& e)
{
    if (&cell == &yearLabel || &cell == &monthLabel)
        return;
    cell.setHighlighted(true);
    // The description is read before the listeners are told, so one set in mouseEnteredDay()
    // appears only when the pointer next enters the cell.
    descriptionLabel.setText(cell.getDescription());
    tell([&](CalendarComponentListener& l) { l.mouseEnteredDay(*this, cell, e); });
}

void CalendarComponent::colouredTextMouseExit(ColouredTextComponent& cell, const juce::MouseEvent& e)
{
    if (&cell == &yearLabel || &cell == &monthLabel)
        return;
    // The selected day keeps its frame after the pointer leaves.
    if (cell.getDate() != selectedDate)
        cell.setHighlighted(false);
    descriptionLabel.setText({});
    tell([&](CalendarComponentListener& l) { l.mouseExitedDay(*this, cell, e); });
}

void CalendarComponent::colouredTextMouseDown(ColouredTextComponent& cell, const juce::MouseEvent& e)
{
    if (&cell == &yearLabel || &cell == &monthLabel)
        return;
    // A day of the month shown only needs its frame moved. A dimmed day of a neighbouring month
    // goes through setDate(), which turns the page and may be refused.
    const auto date = cell.getDate();
    if (date.getMonth() == displayedMonth.getMonth() && date.getYear() == displayedMonth.getYear())
        selectDate(date, cell);
    else
        setDate(date, true);
    // After a page turn the cell holds another date: a click on 31 August in the Monday-first grid
    // of September 2024 leaves that cell showing 3 August. Listeners should read getSelectedDate()
    // for the chosen day.
    tell([&](CalendarComponentListener& l) { l.mouseDownOnDay(*this, cell, e); });
}

void CalendarComponent::colouredTextMouseWheelMove(ColouredTextComponent& cell, const juce::MouseEvent&, float deltaX,
                                                   float deltaY)
{
    // One step for each event, however large the movement. A positive delta on either axis steps
    // forward.
    const int step = deltaX > 0.0f || deltaY > 0.0f ? 1 : -1;
    if (&cell == &monthLabel)
        setMonth(displayedMonth.getMonth() + step);
    else if (&cell == &yearLabel)
        setYear(displayedMonth.getYear() + step);
}

void CalendarComponent::colouredTextMouseDoubleClick(ColouredTextComponent& cell, const juce::MouseEvent&)
{
    if (&cell != &yearLabel)
        return;
    yearEditor.setText(juce::String(displayedMonth.getYear()), false);
    // The editor must be visible before it can take the keyboard focus.
    yearEditor.setVisible(true);
    yearEditor.grabKeyboardFocus();
}

void CalendarComponent::textEditorReturnKeyPressed(juce::TextEditor&)
{
    yearEditor.setVisible(false);
    // The text is read as a number and wrapped by setYear(), so 24, or an empty field read as 0,
    // leads to 3000.
    setYear(yearEditor.getText().getIntValue());
}

void CalendarComponent::textEditorEscapeKeyPressed(juce::TextEditor&) { yearEditor.setVisible(false); }

// Losing the focus drops what was typed; the next double-click fills in the year shown.
void CalendarComponent::textEditorFocusLost(juce::TextEditor&) { yearEditor.setVisible(false); }

// PopupMenuCalendarComponent

PopupMenuCalendarComponent::PopupMenuCalendarComponent(CalendarComponent& shown)
    : juce::PopupMenu::CustomComponent(false), calendar(&shown)
{
    shown.addListener(this);
    shown.setBounds(0, 0, 200, 150);
    addAndMakeVisible(shown);
}

PopupMenuCalendarComponent::~PopupMenuCalendarComponent()
{
    // The calendar holds a raw pointer to this item, so it has to be removed. The safe pointer is
    // null if the calendar was deleted first.
    if (calendar != nullptr)
        calendar->removeListener(this);
}

void PopupMenuCalendarComponent::getIdealSize(int& idealWidth, int& idealHeight)
{
    idealWidth = 200;
    idealHeight = 150;
}

// Clicking the day that is already selected does not get here, as selectDate() returns early, and
// the menu stays open.
void PopupMenuCalendarComponent::dateSelected(CalendarComponent&) { triggerMenuItem(); }
} // namespace plinth
