/*
 * Connects JUCE widgets to setting values in both directions. A change of the value arrives
 * through propertyValueChangedAsync and is shown by updateFromValue; a user's action arrives
 * through the widget's own callback, which checks isEditable before it writes. Showing must not
 * come back as an edit, so widgets are set without notification, except the colour selector, whose
 * late announcement is compared with the colour last shown. Constructors set up the widget first,
 * then show the value, then take over the edit permission.
 */
#include "settings/PropertyEditorComponents.h"

#include "settings/ColourPropertyValue.h"

namespace settings
{
namespace
{
// An int value as a real, otherwise the double.
double editorNumberOf(const PropertyValue& value)
{
    return value.isInt() ? static_cast<double>(value.getIntValue()) : value.getDoubleValue();
}

// The framework's rounding to int, ties to even.
void editorAssignNumber(PropertyValue& value, double number)
{
    // Keeps the value's own type, which a plain assignment of the double would not. For an int
    // value 2.5 is stored as 2 and 3.5 as 4; a double value takes the number unrounded.
    if (value.isInt())
        value = juce::roundToInt(number);
    else
        value = number;
}
} // namespace

//==============================================================================
BoolPropertyEditorComponent::BoolPropertyEditorComponent(PropertyValue& valueToEdit, juce::Button* ownedButton,
                                                         bool invert)
    : PropertyComponent(valueToEdit), button(ownedButton), inverted(invert)
{
    // A text button does not toggle on a click by default, and buttonClicked reads the toggle
    // state, so toggling is switched on for whichever kind of button was passed in.
    button->addListener(this);
    button->setClickingTogglesState(true);
    addAndMakeVisible(*button);
    updateFromValue();
    // setSize calls resized, which places the button, so the button must already exist here.
    if (button->getName().isEmpty())
        setSize(30, 30);
    // Gives the button its first translated caption; the argument is not used.
    localisationChanged(nullptr);
    setEnabled(value->isEditable());
}

// The listener is removed while the button still exists; the button itself is deleted after this
// body, with the members.
BoolPropertyEditorComponent::~BoolPropertyEditorComponent() { button->removeListener(this); }

void BoolPropertyEditorComponent::propertyValueChangedAsync(const PropertyValue*, int) { updateFromValue(); }

void BoolPropertyEditorComponent::propertyEditionPermissionChanged(const PropertyValue*)
{
    setEnabled(value->isEditable());
}

void BoolPropertyEditorComponent::buttonClicked(juce::Button*)
{
    // Comparing with inverted flips the state only when inverted is set: a button switched on
    // stores true normally and false when inverted.
    if (value->isEditable())
        *value = button->getToggleState() != inverted;
}

void BoolPropertyEditorComponent::updateFromValue()
{
    // The same comparison as in buttonClicked, so the two undo each other: a true value with
    // inverted set shows the button off. Sending a notification here would turn showing into a
    // click and write the value.
    button->setToggleState(value->getBoolValue() != inverted, juce::dontSendNotification);
}

void BoolPropertyEditorComponent::localisationChanged(const lexarium::Localisation*)
{
    // Translates from the name, which stays the untranslated text, and not from the current
    // caption. A second change of language would otherwise look up an already translated word.
    button->setButtonText(juce::translate(button->getName()));
}

void BoolPropertyEditorComponent::resized() { button->setBounds(getLocalBounds()); }

//==============================================================================
IntPropertyEditorComponent::IntPropertyEditorComponent(int sliderStyle, PropertyValue& valueToEdit, int minimum,
                                                       int maximum, int doubleClickValue, double displayFactor)
    : PropertyComponent(valueToEdit), factor(displayFactor)
{
    // Minimum, maximum and the double-click value are in slider units, that is, after multiplying
    // by the factor. With a factor of 100 and a range of 0 to 100, a stored double of 0.25 shows
    // as 25. The factor must not be 0, since an edit divides by it.
    setSliderStyle(static_cast<juce::Slider::SliderStyle>(sliderStyle));
    if (sliderStyle == juce::Slider::RotaryVerticalDrag)
        setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    // The range comes before the value because the slider limits what it is given to its current
    // range. A stored number outside the range shows as the nearest end and stays stored as it is.
    setRange(minimum, maximum, 1.0);
    if (minimum <= doubleClickValue && doubleClickValue <= maximum)
        setDoubleClickReturnValue(true, doubleClickValue);
    updateFromValue();
    setEnabled(value->isEditable());
}

IntPropertyEditorComponent::~IntPropertyEditorComponent() = default;

void IntPropertyEditorComponent::propertyValueChangedAsync(const PropertyValue*, int) { updateFromValue(); }

void IntPropertyEditorComponent::propertyEditionPermissionChanged(const PropertyValue*)
{
    setEnabled(value->isEditable());
}

void IntPropertyEditorComponent::updateFromValue()
{
    // Slider calls belong on the message thread. The posted message carries no number:
    // handleMessage comes back here on the right thread and reads the value as it is then, so a
    // late message cannot show an outdated one.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        postMessage(new juce::Message());
        return;
    }
    setValue(editorNumberOf(*value) * factor, juce::dontSendNotification);
}

// Runs on the message thread, so updateFromValue takes its direct path and does not post again.
void IntPropertyEditorComponent::handleMessage(const juce::Message&) { updateFromValue(); }

void IntPropertyEditorComponent::valueChanged()
{
    // Undoes the factor before storing. With a factor of 2 and an int value, moving the slider to
    // 7 gives 3.5, stored as 4, which is shown as 8. setValue without notification does not lead
    // here.
    if (value->isEditable())
        editorAssignNumber(*value, getValue() / factor);
}

//==============================================================================
DoublePropertyEditorComponent::DoublePropertyEditorComponent(PropertyValue& valueToEdit, int sliderStyle,
                                                             int textBoxPosition, double minimum, double maximum,
                                                             double interval)
    : PropertyComponent(valueToEdit), juce::Slider(static_cast<juce::Slider::SliderStyle>(sliderStyle),
                                                   static_cast<juce::Slider::TextEntryBoxPosition>(textBoxPosition))
{
    // The range and step must be in place before updateFromValue, since the slider limits and
    // snaps the number it is given.
    setRange(minimum, maximum, interval);
    // The midpoint of the range: −10 to 30 gives −10 + 40 × 0.5 = 10.
    setDoubleClickReturnValue(true, minimum + (maximum - minimum) * 0.5);
    setSize(100, 20);
    updateFromValue();
    setEnabled(value->isEditable());
}

DoublePropertyEditorComponent::~DoublePropertyEditorComponent() = default;

void DoublePropertyEditorComponent::propertyValueChangedAsync(const PropertyValue*, int) { updateFromValue(); }

void DoublePropertyEditorComponent::propertyEditionPermissionChanged(const PropertyValue*)
{
    setEnabled(value->isEditable());
}

void DoublePropertyEditorComponent::updateFromValue() { setValue(editorNumberOf(*value), juce::dontSendNotification); }

void DoublePropertyEditorComponent::valueChanged()
{
    // An int value edited with this slider stays an int, so fractional slider positions are
    // rounded on storing.
    if (value->isEditable())
        editorAssignNumber(*value, getValue());
}

//==============================================================================
FilePropertyEditorComponent::FilePropertyEditorComponent(PropertyValue& valueToEdit,
                                                         const juce::String& browseButtonText, bool directory,
                                                         const juce::String&, const juce::String& wildcard)
    : PropertyComponent(valueToEdit), isDirectory(directory),
      chooser("peakDirectory", juce::File(), true, directory, false, wildcard, juce::String(), juce::String())
{
    // The chooser was built with an editable name field and for opening, not saving. It gets its
    // path before the listener is attached.
    updateFromValue();
    setEnabled(value->isEditable());
    addAndMakeVisible(chooser);
    chooser.setBrowseButtonText(browseButtonText);
    chooser.addListener(this);
    chooser.setTooltip(juce::String());
}

FilePropertyEditorComponent::~FilePropertyEditorComponent() { chooser.removeListener(this); }

void FilePropertyEditorComponent::propertyValueChangedAsync(const PropertyValue*, int) { updateFromValue(); }

void FilePropertyEditorComponent::propertyEditionPermissionChanged(const PropertyValue*)
{
    setEnabled(value->isEditable());
}

void FilePropertyEditorComponent::updateFromValue()
{
    // Kept exactly as stored: a relative or missing path is shown, not checked.
    currentFile = juce::File::createFileWithoutCheckingPath(value->getStringValue());
    // Browsing starts from the stored path. The true in the next call also puts the path in the
    // chooser's list of recent files.
    chooser.setDefaultBrowseTarget(currentFile);
    chooser.setCurrentFile(currentFile, true, juce::dontSendNotification);
}

void FilePropertyEditorComponent::filenameComponentChanged(juce::FilenameComponent*)
{
    // The chooser holds the user's new path by now, but without edit permission it is not stored.
    if (!value->isEditable())
        return;
    *value = chooser.getCurrentFile().getFullPathName();
    // Reads the stored path back so that currentFile and the browse target follow the edit at
    // once, without waiting for the change message.
    updateFromValue();
}

void FilePropertyEditorComponent::resized()
{
    // Up to 25 pixels the chooser fills the component; above that it keeps a height of 25 and is
    // centred. A height of 45 puts it at y = 10.
    if (getHeight() <= 25)
        chooser.setBounds(getLocalBounds());
    else
        chooser.setBounds(0, (getHeight() - 25) / 2, getWidth(), 25);
}

void FilePropertyEditorComponent::setTooltip(const juce::String& newTooltip) { chooser.setTooltip(newTooltip); }

//==============================================================================
ColourPropertyEditorComponent::ColourPropertyEditorComponent(PropertyValue& valueToEdit, bool opaque)
    : PropertyComponent(valueToEdit), selector(std::make_unique<plinth::PopupColourSelector>(opaque, getValueColour()))
{
    // The selector could already take the value's colour in the initialiser list because the base
    // class, which sets the value pointer, is constructed first. updateFromValue then records
    // shownColour before the listener is attached, so the first callback has a colour to compare
    // with.
    addAndMakeVisible(*selector);
    updateFromValue();
    setEnabled(value->isEditable());
    selector->addChangeListener(this);
}

ColourPropertyEditorComponent::~ColourPropertyEditorComponent() { selector->removeChangeListener(this); }

juce::Colour ColourPropertyEditorComponent::getValueColour() const
{
    // The pointer form of the cast gives null for a custom value of another class, which is then
    // shown as opaque black.
    const auto* colour = dynamic_cast<const ColourPropertyValue*>(&value->getCustomValue());
    jassert(colour != nullptr); // the colour editors are only paired with colour values
    return colour != nullptr ? colour->getColour() : juce::Colour(0xff000000);
}

void ColourPropertyEditorComponent::propertyValueChangedAsync(const PropertyValue*, int) { updateFromValue(); }

void ColourPropertyEditorComponent::propertyEditionPermissionChanged(const PropertyValue*)
{
    setEnabled(value->isEditable());
}

void ColourPropertyEditorComponent::updateFromValue()
{
    // The colour is read back from the selector and not copied from the value, because
    // changeListenerCallback compares against the selector's colour. If the selector adjusts what
    // it is given, the two still match.
    selector->setColour(getValueColour(), true);
    shownColour = selector->getColour();
}

void ColourPropertyEditorComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    const juce::Colour chosen = selector->getColour();
    // An announcement of the colour already shown is dropped; without this, merely showing a value
    // would write it.
    if (chosen == shownColour || !value->isEditable())
        return;
    // Recorded before the write, so a repeated announcement of the same choice does not store it
    // again.
    shownColour = chosen;
    *value = ColourPropertyValue(chosen);
}

// Leaves a 4-pixel margin on each side: 100 × 24 gives the selector 92 × 16.
void ColourPropertyEditorComponent::resized() { selector->setBounds(getLocalBounds().reduced(4)); }

//==============================================================================
ListPropertyEditorComponent::ListPropertyEditorComponent(PropertyValue& valueToEdit, const juce::StringArray& items)
    : PropertyComponent(valueToEdit), comboBox("ListPropertyEditorComponent:comboBox"),
      matchesText(valueToEdit.isString())
{
    // Whether the value is matched by text or by index was settled from its type just before and
    // stays so for the component's lifetime.
    addAndMakeVisible(comboBox);
    // JUCE reserves item id 0 for no selection, so ids are index + 1. Empty entries are left out
    // but still use up their number: with "A", "" and "C" the ids are 1 and 3, and "C" still
    // stands for index 2.
    for (int k = 0; k < items.size(); ++k)
        if (items[k].isNotEmpty())
            comboBox.addItem(juce::translate(items[k]), k + 1);
    comboBox.addListener(this);
    updateFromValue();
    setEnabled(value->isEditable());
}

ListPropertyEditorComponent::~ListPropertyEditorComponent() { comboBox.removeListener(this); }

void ListPropertyEditorComponent::propertyValueChangedAsync(const PropertyValue*, int) { updateFromValue(); }

void ListPropertyEditorComponent::propertyEditionPermissionChanged(const PropertyValue*)
{
    setEnabled(value->isEditable());
}

void ListPropertyEditorComponent::updateFromValue()
{
    if (!matchesText)
    {
        // Index 2 selects id 3. An index of −1, or one whose entry was left out, leaves nothing
        // selected.
        comboBox.setSelectedId(value->getIntValue() + 1, juce::dontSendNotification);
        return;
    }
    const juce::String text = value->getStringValue();
    // The first entry with the stored text wins; if none has it, the selection stays as it was.
    // The id is asked for by position, not worked out as i + 1, because left-out entries make the
    // two differ.
    for (int i = 0; i < comboBox.getNumItems(); ++i)
    {
        if (comboBox.getItemText(i) == text)
        {
            comboBox.setSelectedId(comboBox.getItemId(i), juce::dontSendNotification);
            return;
        }
    }
}

void ListPropertyEditorComponent::comboBoxChanged(juce::ComboBox*)
{
    // Reading back after the write puts the box on what is really stored, so a choice that was not
    // allowed is replaced by the current entry.
    updateValue();
    updateFromValue();
}

void ListPropertyEditorComponent::updateValue()
{
    // A change that leaves nothing selected (the items were replaced, say) is no choice of the user's.
    if (!value->isEditable() || comboBox.getSelectedId() == 0)
        return;
    // Stores the entry's shown text, or the id turned back into an index: id 3 becomes 2.
    if (matchesText)
        *value = comboBox.getText();
    else
        *value = comboBox.getSelectedId() - 1;
}

void ListPropertyEditorComponent::resized() { comboBox.setBounds(getLocalBounds()); }

void ListPropertyEditorComponent::setTooltip(const juce::String& newTooltip) { comboBox.setTooltip(newTooltip); }

//==============================================================================
EnumerablePropertyEditorComponent::EnumerablePropertyEditorComponent(PropertyValue& valueToEdit,
                                                                     const juce::StringArray& items,
                                                                     const juce::StringArray& tooltips,
                                                                     bool stackVertically)
    : PropertyComponent(valueToEdit), matchesText(valueToEdit.isString()), vertical(stackVertically)
{
    // Unlike the drop-down list, an empty item gets a button too, so a button's position is always
    // its index.
    for (int i = 0; i < items.size(); ++i)
    {
        auto* button = new lexarium::LocalisedToggleButton(items[i]);
        // JUCE applies a radio group among the children of one parent, so the same number in
        // several of these components does not link them.
        button->setRadioGroupId(1);
        button->addListener(this);
        if (tooltips.size() == items.size())
            button->setTooltip(tooltips[i]);
        addAndMakeVisible(button);
        // The array takes ownership of the button here.
        buttons.add(button);
    }
    updateFromValue();
    setEnabled(value->isEditable());
}

EnumerablePropertyEditorComponent::~EnumerablePropertyEditorComponent()
{
    // The array deletes the buttons after this body, so they are still valid here.
    for (auto* button : buttons)
        button->removeListener(this);
}

void EnumerablePropertyEditorComponent::propertyValueChangedAsync(const PropertyValue*, int) { updateFromValue(); }

void EnumerablePropertyEditorComponent::propertyEditionPermissionChanged(const PropertyValue*)
{
    setEnabled(value->isEditable());
}

void EnumerablePropertyEditorComponent::updateFromValue()
{
    if (matchesText)
    {
        const juce::String text = value->getStringValue();
        // Turning one button on turns the rest of the group off, without a click. A text that no
        // button shows changes nothing; if several show it, the last one ends up on.
        for (auto* button : buttons)
            if (button->getButtonText() == text)
                button->setToggleState(true, juce::dontSendNotification);
        return;
    }
    if (buttons.isEmpty())
        return;
    // An index the buttons do not have (negative or too large) shows the first button; the stored
    // index stays as it is until the user clicks.
    const int index = value->getIntValue();
    buttons[juce::isPositiveAndBelow(index, buttons.size()) ? index : 0]->setToggleState(true,
                                                                                         juce::dontSendNotification);
}

void EnumerablePropertyEditorComponent::buttonClicked(juce::Button* button)
{
    // Turning a button on turns the others of the group off first, each with a click of its own;
    // only the button turned on writes.
    if (!button->getToggleState())
        return;
    // As with the drop-down list, the buttons are set back to the stored value if the write was
    // not allowed.
    updateValue();
    updateFromValue();
}

void EnumerablePropertyEditorComponent::updateValue()
{
    if (!value->isEditable())
        return;
    // Finds the first button that is on; −1 means none, which an int value would store as 0.
    int on = -1;
    for (int i = 0; i < buttons.size() && on < 0; ++i)
        if (buttons[i]->getToggleState())
            on = i;
    if (matchesText)
        *value = on >= 0 ? buttons[on]->getButtonText() : juce::String();
    else
        *value = juce::jmax(0, on);
}

void EnumerablePropertyEditorComponent::resized()
{
    // Whole-number division leaves the remainder empty at the end: three buttons in a width of 100
    // get 33 pixels each and one pixel stays free. The early return for no buttons also prevents a
    // division by zero.
    const int n = buttons.size();
    if (n == 0)
        return;
    const int w = getWidth();
    const int h = getHeight();
    for (int k = 0; k < n; ++k)
    {
        if (vertical)
            buttons[k]->setBounds(0, k * (h / n), w, h / n);
        else
            buttons[k]->setBounds(k * (w / n), 0, w / n, h);
    }
}
} // namespace settings
