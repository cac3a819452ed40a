/*
 * Editors for durations, dates and byte counts. The duration and byte editors work as a pair of
 * steps: reload turns the value into field texts, and commit works out those texts again and
 * writes only if the fields differ from them. The date editor instead collects the choice in a
 * separate Value while its menu is open and assigns it when the menu closes. reload and painting
 * go through getValue, which is also used with no value attached, whereas writing needs a non-null
 * value.
 */
#include "foundation/slyde/TimeEditors.h"

#include "foundation/slyde/BytesType.h"
#include "foundation/slyde/RelativeTimeType.h"
#include "foundation/slyde/ValueViewer.h"
#include "plinth/text/FileUtilities.h"

#include <array>

namespace slyde
{
namespace
{
const juce::Colour calendarText { 230, 230, 230 };

/** The seconds of a duration value; 0 for a value of another type. */
double durationOf(const Value& value)
{
    const Type* type = value.getType();
    if (type != &RelativeTimeType::getInstance() && type != &RelativeTimeMsecType::getInstance())
        return 0.0;
    return value.getDouble();
}

/** What the hours, minutes and seconds fields show for the duration. */
std::array<juce::String, 3> durationTexts(double seconds)
{
    // Only minutes and seconds wrap at 60; hours keep growing. 90061 seconds gives 25, 1 and 1,
    // since 90061 / 60 is 1501 whole minutes and 1501 % 60 is 1.
    return { juce::String(truncateToInteger<int32_t>(seconds / 3600)),
             juce::String(truncateToInteger<int32_t>(seconds / 60) % 60),
             juce::String(truncateToInteger<int32_t>(seconds) % 60) };
}

juce::int64 bytesOf(const Value& value) { return value.getType() == &BytesType::getInstance() ? value.getInt64() : 0; }
} // namespace

RelativeTimeEditor::RelativeTimeEditor() : CustomValueEditor<juce::Component>({})
{
    const char* const names[] = { "H", "M", "S" };
    for (int i = 0; i < 3; ++i)
    {
        fields[i].setIndents(2, 0);
        fields[i].addListener(this);
        addAndMakeVisible(fields[i]);
        labels[i].setText(names[i], juce::dontSendNotification);
        labels[i].setFont(juce::Font(12.0f, juce::Font::plain));
        labels[i].setJustificationType(juce::Justification::centred);
        addAndMakeVisible(labels[i]);
        // The order of adding is the order across the row: each label, 16 wide, stands before its
        // field.
        layout.addComponent(&labels[i], 16);
        layout.addComponent(&fields[i]);
    }
    reload();
}

void RelativeTimeEditor::resized() { layout.layOut({ 0, 0, juce::jmin(getWidth(), 248), getHeight() }); }

// The fields take the colours of the window they are shown in.
void RelativeTimeEditor::parentHierarchyChanged()
{
    // Skipped while hidden, when there is no window on screen to take colours from.
    if (isShowing())
        sendLookAndFeelChange();
}

void RelativeTimeEditor::reload()
{
    const auto texts = durationTexts(durationOf(getValue()));
    for (int i = 0; i < 3; ++i)
        fields[i].setText(texts[static_cast<size_t>(i)], false);
}

void RelativeTimeEditor::commit()
{
    if (value == nullptr)
        return;
    // Compares with the texts reload would show. A value of 61.5 shows 0, 1, 1; writing those
    // unchanged fields back would cut it to 61.
    const auto shown = durationTexts(durationOf(*value));
    if (fields[0].getText() == shown[0] && fields[1].getText() == shown[1] && fields[2].getText() == shown[2])
        return;
    // 64-bit, so that no field's number can overflow the sum.
    const juce::int64 seconds = fields[2].getText().getIntValue() + 60 * juce::int64(fields[1].getText().getIntValue())
                                + 3600 * juce::int64(fields[0].getText().getIntValue());
    const Type& type = value->getType() == &RelativeTimeMsecType::getInstance()
                           ? static_cast<const Type&>(RelativeTimeMsecType::getInstance())
                           : RelativeTimeType::getInstance();
    // Fields may hold more than 59: 0, 90, 0 is stored as 5400 seconds, which reload shows as 1,
    // 30, 0.
    value->setData(type, ValueCell(static_cast<double>(seconds)));
}

DateEditor::DateEditor(const TimeType& storedType) : CustomValueEditor<juce::Component>({}), type(storedType)
{
    setWantsKeyboardFocus(true);
    setRepaintsOnMouseActivity(true);
    // As a child, look takes on this editor's look-and-feel; addChildComponent does not make it
    // visible.
    addChildComponent(look);
}

void DateEditor::paintSurface(juce::Graphics& g, const Style& style)
{
    const int w = getWidth();
    const int h = getHeight();
    auto& lookAndFeel = getLookAndFeel();
    // The button starts where the value's area ends. With w = 100 and h = 20 it is 16 wide from x
    // = 84, and the value is painted from 1 to 84.
    lookAndFeel.drawComboBox(g, w, h, isMouseButtonDown(), w - h + 4, 0, h - 4, h, look);
    if (hasKeyboardFocus(false) && isEnabled())
    {
        g.setColour(lookAndFeel.findColour(juce::TextButton::buttonColourId));
        g.drawRect(getLocalBounds(), 2);
    }
    paintValue(getValue(), g, { 1, 1, w - h + 3, h - 2 }, { 0, 0, w, h }, style);
}

bool DateEditor::keyPressed(const juce::KeyPress& key)
{
    if (key != juce::KeyPress::returnKey && key != juce::KeyPress::upKey && key != juce::KeyPress::downKey)
        return false;
    chooseDate();
    return true;
}

// The menu runs a modal loop; the editor may be deleted meanwhile and then writes nothing back.
void DateEditor::chooseDate()
{
    // Starting from the current value means that closing the menu without a choice assigns the
    // same value back.
    chosen = getValue();
    const juce::int64 start = chosen.getType()->isNumeric(chosen.getCell()) ? chosen.getInt64() : 0;

    // The style is shared by every calendar: set before the calendar fills its days from it.
    for (auto& colours : plinth::CalendarStyle::getDefault().weekdayColours)
        colours = { calendarText, juce::Colours::transparentBlack };
    plinth::CalendarComponent calendar;
    // A start of 0 stands for no time, so the calendar opens on the current date and not in 1970.
    calendar.setDate(start != 0 ? juce::Time(start) : juce::Time::getCurrentTime(), true);
    calendar.setDayHighlightColour(calendarText);
    calendar.setBackgroundColour(juce::Colour(0xff151515));
    calendar.setHeaderBandShown(true);
    calendar.setHeaderBandColour(juce::Colour(0xff555555));
    calendar.setBorderShown(false);
    calendar.addListener(this);

    // Declared after calendar, so the menu is destroyed before the calendar its item was made
    // from.
    juce::PopupMenu menu;
    menu.addCustomItem(1, std::make_unique<plinth::PopupMenuCalendarComponent>(calendar));
    const juce::Component::SafePointer<DateEditor> alive(this);
    menu.showMenu(juce::PopupMenu::Options().withTargetComponent(this));
    // alive is a local, so this test touches no member of a deleted editor; everything below does
    // use members or this.
    if (alive == nullptr)
        return;
    calendar.removeListener(this);
    // value may have become null while the menu was open; the choice is then dropped.
    if (value != nullptr)
        *value = chosen;
}

void DateEditor::dateSelected(plinth::CalendarComponent& calendar)
{
    // Only chosen changes here; chooseDate assigns it to the value once the menu has closed. type
    // decides whether a date or a date and time is stored.
    chosen.setData(type, ValueCell(static_cast<int64_t>(calendar.getSelectedDate().toMilliseconds())));
    repaint();
}

DateAndTimeEditor::DateAndTimeEditor() : DateEditor(DateAndTimeType::getInstance()) {}

BytesEditor::BytesEditor() : CustomValueEditor<juce::Component>({})
{
    number.setIndents(2, 0);
    number.addListener(this);
    unit.addItemList({ "Bytes", "KB", "MB", "GB" }, 1);
    unit.setSelectedId(3, juce::dontSendNotification);
    unit.addListener(this);
    addAndMakeVisible(number);
    addAndMakeVisible(unit);
}

void BytesEditor::resized()
{
    // The unit box takes the last 60 pixels after a gap of 5: at width 200 the number ends at 135
    // and the unit starts at 140.
    number.setBounds(0, 0, getWidth() - 65, getHeight());
    unit.setBounds(getWidth() - 60, 0, 60, getHeight());
}

void BytesEditor::reload()
{
    int n = 0;
    int u = 0;
    plinth::getSizeInUnits(bytesOf(getValue()), n, u);
    number.setText(juce::String(n), false);
    // Units count from 0 but combo box ids from 1, as id 0 means no selection in JUCE.
    unit.setSelectedId(u + 1, juce::dontSendNotification);
}

void BytesEditor::commit()
{
    if (value == nullptr)
        return;
    int n = 0;
    int u = 0;
    plinth::getSizeInUnits(bytesOf(*value), n, u);
    if (number.getText() == juce::String(n) && unit.getSelectedId() == u + 1)
        return;
    // Each unit is 1024 times the one before: MB has id 3, so the shift is 20 and 5 MB becomes 5 x
    // 1048576 = 5242880 bytes. The product is formed in double because a large typed number could
    // overflow a 64-bit multiplication.
    const double factor = static_cast<double>(juce::int64(1) << (10 * (unit.getSelectedId() - 1)));
    const auto bytes = truncateToInteger<int64_t>(static_cast<double>(number.getText().getLargeIntValue()) * factor);
    value->setData(BytesType::getInstance(), ValueCell(bytes));
}
} // namespace slyde
