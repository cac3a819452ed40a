/*
 * Builds an inspector whose rows are tied to one layout component by small closures that read a
 * value from it or write one back. Setting a component runs the fill closure of each row. A user's
 * edit marks its row as edited and sends a change message, which arrives later on the message
 * thread; the callback then finds the row by its broadcaster, writes that one value and restyles
 * the component. The edited flag links the two halves, because filling a row clears it and so
 * cancels a message still under way.
 */
#include "ormolay/tools/LayoutComponentPropertyPanel.h"

#include "ormolay/components/LayoutComponent.h"
#include "ormolay/layout/LayoutManager.h"

namespace ormolay
{
namespace
{
// These names are both the headings on screen and the section keys that findRow compares, so
// callers depend on their exact spelling.
const char* const propertyPanelGeneral = "general";
const char* const propertyPanelAction = "action";
const char* const propertyPanelDescribed = "described style";
const char* const propertyPanelDisplayed = "displayed style";

/** The text of a typed style property as the inspector shows it. */
juce::String propertyPanelShown(const LayoutPosition& p) { return juce::String(p.getValue()); }
// The overload is chosen by the type of the style member handed to addTyped, so a new property
// type needs a fitting one here before it can have a row.
juce::String propertyPanelShown(const LayoutInt& p) { return juce::String(p.getValue()); }
// A boolean is edited as text too: the row shows 1 or 0, and what the user types goes to the
// property as a string.
juce::String propertyPanelShown(const LayoutBool& p) { return p.getValue() ? "1" : "0"; }
juce::String propertyPanelShown(const LayoutString& p) { return p.getValue(); }
juce::String propertyPanelShown(const LayoutRelativeTo& p) { return p.toString(); }
juce::String propertyPanelShown(const LayoutPlacement& p) { return p.toString(); }
juce::String propertyPanelShown(const LayoutIntArray& p) { return p.toString(); }
juce::String propertyPanelShown(const LayoutRepeatType& p) { return p.toString(); }
} // namespace

ComponentTextProperty::ComponentTextProperty(const juce::String& name, int maxLength)
    : juce::TextPropertyComponent(name, maxLength, false)
{
}

void ComponentTextProperty::setText(const juce::String& newText)
{
    // Unchanged text is neither marked nor announced, which spares the component a needless write,
    // restyle and layout.
    if (newText == text)
        return;
    text = newText;
    // Set before the message goes out, because the panel checks the flag when the message arrives.
    edited = true;
    refresh();
    sendChangeMessage();
}

void ComponentTextProperty::showText(const juce::String& newText)
{
    text = newText;
    // The row now mirrors the component, so a change message still queued from an earlier edit
    // finds nothing to write.
    edited = false;
    refresh();
}

// The slider moves in whole steps, and the skew of 0.3 gives small sizes most of its travel:
// halfway along, the value is -1 + 251 * 0.5^(1/0.3), about 23.9, which snaps to 24.
ComponentFontSizeProperty::ComponentFontSizeProperty(const juce::String& name)
    : juce::SliderPropertyComponent(name, -1.0, 250.0, 1.0, 0.3, false)
{
}

void ComponentFontSizeProperty::setValue(double newValue)
{
    // Stored first, because refresh reads the value back through getValue. Unlike the text row,
    // this method does not compare with the old value, so each call marks and announces an edit.
    value = newValue;
    edited = true;
    refresh();
    sendChangeMessage();
}

void ComponentFontSizeProperty::showValue(double newValue)
{
    value = newValue;
    edited = false;
    refresh();
}

// Collects the property components in one array per section while addText and its siblings record
// a matching entry in rows. The arrays reach the panel only at the end, through addSection, and
// their order there is the order on screen.
LayoutComponentPropertyPanel::LayoutComponentPropertyPanel()
{
    juce::Array<juce::PropertyComponent*> general, action, described, displayed;

    addText(
        general, propertyPanelGeneral, "ID", 100, [](const LayoutComponent& c) { return c.getId(); },
        [](LayoutComponent& c, const juce::String& t) { c.setName(t); });
    addText(
        general, propertyPanelGeneral, "text", 100, [](const LayoutComponent& c) { return c.getText(); },
        [](LayoutComponent& c, const juce::String& t) { c.setText(t); });

    addText(
        action, propertyPanelAction, "dataSource", 1000,
        [](const LayoutComponent& c) { return c.getEventBindings().dataSourceUri; },
        [](LayoutComponent& c, const juce::String& t) {
            // The stored text only: the component stays bound to the source it has.
            c.getEventBindings().dataSourceUri = t;
            c.setDataSourceUri(t);
        });
    addText(
        action, propertyPanelAction, "onClick", 1000,
        [](const LayoutComponent& c) { return c.getEventBindings().onClick.toString(); },
        [](LayoutComponent& c, const juce::String& t) { c.getEventBindings().onClick = t; });
    using Handler = juce::String ComponentEventBindings::*;
    // These handlers are plain strings, so one pair of closures over a member pointer serves them
    // all; onClick has its own row above because it is read through toString. The title is what
    // findRow matches and need not equal the member's name, as with "onValueChanges" and
    // onValueChanged.
    const std::pair<const char*, Handler> handlers[] = {
        { "onDblClick", &ComponentEventBindings::onDblClick },
        { "onMouseEnter", &ComponentEventBindings::onMouseEnter },
        { "onMouseExit", &ComponentEventBindings::onMouseExit },
        { "onMouseDrag", &ComponentEventBindings::onMouseDrag },
        { "onItemDragEnter", &ComponentEventBindings::onItemDragEnter },
        { "onItemDragExit", &ComponentEventBindings::onItemDragExit },
        { "onValueChanges", &ComponentEventBindings::onValueChanged },
        { "onSubmit", &ComponentEventBindings::onSubmit },
        { "onDropped", &ComponentEventBindings::onDropped },
        { "onFileDropped", &ComponentEventBindings::onFileDropped },
    };
    // The member pointer is copied into each closure by an init capture, since a structured
    // binding cannot be captured by its plain name before C++20.
    for (const auto& [title, member] : handlers)
        addText(
            action, propertyPanelAction, title, 1000,
            [m = member](const LayoutComponent& c) { return c.getEventBindings().*m; },
            [m = member](LayoutComponent& c, const juce::String& t) { c.getEventBindings().*m = t; });

    addDescribedStyleRows(described);

    using Displayed = LayoutPosition LayoutComponentDisplayedStyle::*;
    // These four titles also occur in the described style section, so only the section name tells
    // the two sets apart. Here the closures work on the displayed style, turning the position into
    // text and parsing the edited text into a new position.
    const std::pair<const char*, Displayed> geometry[] = {
        { "X", &LayoutComponentDisplayedStyle::x },
        { "Y", &LayoutComponentDisplayedStyle::y },
        { "Width", &LayoutComponentDisplayedStyle::width },
        { "Height", &LayoutComponentDisplayedStyle::height },
    };
    for (const auto& [title, member] : geometry)
        addText(
            displayed, propertyPanelDisplayed, title, 100,
            [m = member](const LayoutComponent& c) { return juce::String((c.getDisplayedStyle().*m).getValue()); },
            [m = member](LayoutComponent& c, const juce::String& t) { c.getDisplayedStyle().*m = LayoutPosition(t); });

    // From here the panel's sections own the property components, while rows keeps bare pointers
    // to them. Clearing the sections at any other time would leave those pointers dangling.
    addSection(propertyPanelGeneral, general, true);
    addSection(propertyPanelAction, action, true);
    addSection(propertyPanelDescribed, described, true);
    addSection(propertyPanelDisplayed, displayed, true);
}

LayoutComponentPropertyPanel::~LayoutComponentPropertyPanel()
{
    // Must run before clear, which deletes the property components that these broadcaster pointers
    // refer to.
    for (auto& row : rows)
        row.broadcaster->removeChangeListener(this);
    clear(); // the rows go with the panel's sections
}

// Makes a text row and the closures that bind it. The write closure reads the row's text when it
// runs, not when the edit was made, so several quick edits that merge into one change message
// store the latest text.
ComponentTextProperty& LayoutComponentPropertyPanel::addText(juce::Array<juce::PropertyComponent*>& section,
                                                             const juce::String& sectionName, const juce::String& title,
                                                             int maxLength, TextGetter get, TextSetter set)
{
    auto* property = new ComponentTextProperty(title, maxLength);
    property->addChangeListener(this);
    section.add(property);
    // The same object is stored twice, once as a property component and once as a broadcaster,
    // because the two base classes are unrelated: the first serves lookup, the second identifies
    // the sender of a change.
    rows.push_back({ sectionName, property, property,
                     [property, get](LayoutComponent& c) { property->showText(get(c)); },
                     [property, set](LayoutComponent& c) { set(c, property->getText()); },
                     [property] { return property->isEdited(); } });
    return *property;
}

void LayoutComponentPropertyPanel::addFontSize(juce::Array<juce::PropertyComponent*>& section,
                                               const juce::String& sectionName, const juce::String& title)
{
    auto* property = new ComponentFontSizeProperty(title);
    property->addChangeListener(this);
    section.add(property);
    rows.push_back({ sectionName, property, property,
                     [property](LayoutComponent& c) { property->showValue(c.getStyle().fontHeight.getValue()); },
                     [property](LayoutComponent& c) {
                         // The slider's number takes the same route as typed text: 14.0 becomes
                         // 14, then "14", then a position. The cast drops any fraction, which the
                         // slider's step of 1 does not produce.
                         c.getStyle().fontHeight = LayoutPosition(juce::String(static_cast<int>(property->getValue())));
                     },
                     [property] { return property->isEdited(); } });
}

namespace
{
/** A colour row that shows a component's colour without announcing it. */
class PropertyPanelColourRow : public ColourPropertyComponent
{
public:
    PropertyPanelColourRow(const juce::String& title, bool resetButton)
        : ColourPropertyComponent(title, resetButton, "000000", "000000")
    {
    }
    /** The user's colour (the editor's pick or its reset): kept and announced. */
    void setColour(juce::Colour newColour) override
    {
        colour = newColour;
        // As with the other rows, the mark comes before the message. There is no comparison with
        // the old colour, so picking the same one again is still announced.
        edited = true;
        refresh();
        sendChangeMessage();
    }
    juce::Colour getColour() const override { return colour; }
    void showColour(juce::Colour newColour)
    {
        colour = newColour;
        edited = false;
        refresh();
    }
    bool isEdited() const noexcept { return edited; }

private:
    // Opaque black until the first component fills the row.
    juce::Colour colour { 0xff000000 };
    bool edited = false;
};
} // namespace

// The member pointer selects which colour of the style the row reads and assigns, so one helper
// serves text, background and border colours alike.
void LayoutComponentPropertyPanel::addColour(juce::Array<juce::PropertyComponent*>& section,
                                             const juce::String& sectionName, const juce::String& title,
                                             bool resetButton, LayoutColor LayoutComponentStyle::*property)
{
    auto* row = new PropertyPanelColourRow(title, resetButton);
    row->addChangeListener(this);
    section.add(row);
    rows.push_back({ sectionName, row, row,
                     [row, property](LayoutComponent& c) { row->showColour((c.getStyle().*property).getColour()); },
                     [row, property](LayoutComponent& c) { c.getStyle().*property = row->getColour(); },
                     [row] { return row->isEdited(); } });
}

// Adds a row for each listed style property, in the order of the calls below, which is the order
// on screen. Font height and the colours have their own kinds of row; the others are edited as
// text.
void LayoutComponentPropertyPanel::addDescribedStyleRows(juce::Array<juce::PropertyComponent*>& section)
{
    const auto* const name = propertyPanelDescribed;
    // Each row shows its property as text and writes the edit back through the property's own parser.
    const auto addTyped = [this, &section, name](const juce::String& title, auto LayoutComponentStyle::*member) {
        // The closures outlive this call, so they copy the member pointer and capture neither the
        // section array nor the title.
        addText(
            section, name, title, 100,
            [member](const LayoutComponent& c) { return propertyPanelShown(c.getStyle().*member); },
            [member](LayoutComponent& c, const juce::String& t) {
                using Property = std::remove_reference_t<decltype(c.getStyle().*member)>;
                // A position is built from the text explicitly; the other types take the string by
                // assignment. A property type that does not accept a string assignment fails to
                // compile here.
                if constexpr (std::is_same_v<Property, LayoutPosition>)
                    c.getStyle().*member = LayoutPosition(t);
                else
                    c.getStyle().*member = t;
            });
    };
    using S = LayoutComponentStyle;
    addTyped("X", &S::x);
    addTyped("Y", &S::y);
    addTyped("Width", &S::width);
    addTyped("Height", &S::height);
    addTyped("X positioning", &S::xPositionning);
    addTyped("Y positioning", &S::yPositionning);
    addTyped("font family", &S::fontFamily);
    addFontSize(section, name, "font height");
    addTyped("font style", &S::fontStyle);
    addColour(section, name, "text color", false, &S::color);
    addColour(section, name, "text color (active)", false, &S::colorActive);
    addColour(section, name, "text color (disabled)", false, &S::colorDisabled);
    addTyped("text align", &S::textAlign);
    addTyped("text elipsis", &S::textElipsis);
    // Only the four background colours get a reset button; text and border colours are added
    // without one.
    addColour(section, name, "background color", true, &S::backgroundColor);
    addColour(section, name, "background color active", true, &S::backgroundColorActive);
    addColour(section, name, "background color gradient", true, &S::backgroundColorGradient);
    addColour(section, name, "background color gradient active", true, &S::backgroundColorGradientActive);
    addTyped("background image", &S::backgroundImage);
    addTyped("background image active", &S::backgroundImageActive);
    addTyped("background image map", &S::backgroundImageMap);
    addTyped("background image align", &S::backgroundAlign);
    addTyped("background image repeat", &S::backgroundRepeat);
    addColour(section, name, "border color", false, &S::borderColor);
    addTyped("border top", &S::borderTop);
    addTyped("border bottom", &S::borderBottom);
    addTyped("border left", &S::borderLeft);
    addTyped("border right", &S::borderRight);
    addTyped("margin top", &S::marginTop);
    addTyped("margin bottom", &S::marginBottom);
    addTyped("margin left", &S::marginLeft);
    addTyped("margin right", &S::marginRight);
    addTyped("padding top", &S::paddingTop);
    addTyped("padding bottom", &S::paddingBottom);
    addTyped("padding left", &S::paddingLeft);
    addTyped("padding right", &S::paddingRight);
    addTyped("stretch button image", &S::buttonStretchImage);
    addTyped("button image map", &S::buttonMap);
    addTyped("button slice count", &S::buttonSliceCount);
    addTyped("button normal image", &S::buttonNormal);
    addTyped("button mask image", &S::buttonMask);
    addTyped("stretch over image", &S::buttonOver);
    addTyped("stretch down image", &S::buttonDown);
    addTyped("stretch down/over image", &S::buttonDownOver);
}

// Filling the rows clears their edited flags, so an edit not yet delivered for the previous
// component is dropped. With null the rows keep their old texts, but later edits go nowhere. The
// pointer is not owned: whoever destroys the component must first call clearComponent or set
// another one.
void LayoutComponentPropertyPanel::setComponent(LayoutComponent* component)
{
    shown = component;
    if (component == nullptr)
        return;
    for (auto& row : rows)
        row.fill(*component);
}

void LayoutComponentPropertyPanel::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // Rows stay editable when no component is shown; their changes end here.
    if (shown == nullptr)
        return;
    for (auto& row : rows)
        if (row.broadcaster == source)
        {
            // Suppose a text is typed for one component and another is set before the message
            // arrives: fill has replaced the text and cleared the flag, so nothing is written into
            // the new component.
            if (!row.edited())
                return;
            // The value has to be in the component before refreshStyle reads the style again. The
            // flag stays set after the write, until the row is next filled.
            row.write(*shown);
            refreshStyle(*shown);
            return;
        }
}

// Brings the component in line with its edited style in three steps: reapply the style, settle
// visibility, then lay out again. It is static and uses no row, so it also serves callers outside
// the panel.
void LayoutComponentPropertyPanel::refreshStyle(LayoutComponent& component)
{
    component.reapplyStyle();
    auto* widget = component.getStylableComponent();
    const auto& visible = component.getStyle().visible;
    // A visibility stated by the style is imposed on both the widget and the layout component.
    // When none is stated the widget leads: a hidden widget makes its layout component hidden too.
    // With neither a stated value nor a widget, visibility is left alone.
    if (visible.isSet())
    {
        if (widget != nullptr)
            widget->setVisible(visible.getValue());
        component.setVisible(visible.getValue());
    }
    else if (widget != nullptr)
        component.setVisible(widget->isVisible());
    // Without a host the style is still applied, but no layout takes place.
    if (auto* host = LayoutComponent::getHost())
    {
        // A component with no parent, such as the root, is laid out from itself.
        auto* parent = LayoutManager::getParentLayoutComponent(&component);
        host->updateLayout(parent != nullptr ? *parent : component, false);
    }
}

juce::PropertyComponent* LayoutComponentPropertyPanel::findRow(const juce::String& section,
                                                               const juce::String& title) const
{
    // Both keys are needed, since "X" in the described style and "X" in the displayed style are
    // different rows. A property component's name is the title it was built with, so the titles
    // passed above are the lookup keys.
    for (const auto& row : rows)
        if (row.section == section && row.component->getName() == title)
            return row.component;
    return nullptr;
}

juce::String LayoutComponentPropertyPanel::getRowText(const juce::PropertyComponent& row) const
{
    if (const auto* text = dynamic_cast<const ComponentTextProperty*>(&row))
        return text->getText();
    if (const auto* font = dynamic_cast<const ComponentFontSizeProperty*>(&row))
        return juce::String(static_cast<int>(font->getValue()));
    // Tested against the base class, which is enough to read the colour. Opaque black gives
    // "FF000000", with the alpha digits first.
    if (const auto* colour = dynamic_cast<const ColourPropertyComponent*>(&row))
        return colour->getColour().toDisplayString(true);
    // A row of another kind has no text form and gives an empty string.
    return {};
}
} // namespace ormolay
