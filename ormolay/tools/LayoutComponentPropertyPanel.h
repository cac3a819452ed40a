#pragma once

#include "ormolay/style/LayoutComponentStyle.h"
#include "ormolay/tools/SkinParameterRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace ormolay
{
class LayoutComponent;

/** A one-line text row keeping its own copy of the text; a user's edit announces a change. */
class ComponentTextProperty : public juce::TextPropertyComponent, public juce::ChangeBroadcaster
{
public:
    ComponentTextProperty(const juce::String& name, int maxLength);

    /** The user's text: stored, shown and announced when it differs from the stored copy. */
    void setText(const juce::String& newText) override;
    juce::String getText() const override { return text; }
    /** Shows a component's value without announcing it (filling the rows is not an edit). */
    void showText(const juce::String& newText);
    /** Whether the text shown is the user's rather than the component's. */
    bool isEdited() const noexcept { return edited; }

private:
    juce::String text;
    bool edited = false;

    JUCE_LEAK_DETECTOR(ComponentTextProperty)
};

/** The font-size row: a slider from -1 to 250 keeping its own value; a user's move announces it. */
class ComponentFontSizeProperty : public juce::SliderPropertyComponent, public juce::ChangeBroadcaster
{
public:
    explicit ComponentFontSizeProperty(const juce::String& name);

    void setValue(double newValue) override;
    double getValue() const override { return value; }
    /** Shows a component's value without announcing it. */
    void showValue(double newValue);
    bool isEdited() const noexcept { return edited; }

private:
    double value = 0.0;
    bool edited = false;

    JUCE_LEAK_DETECTOR(ComponentFontSizeProperty)
};

/** The inspector of the debug window: the attributes, the described style and the displayed
    geometry of one layout component, every user edit written straight back into it. Message
    thread. */
class LayoutComponentPropertyPanel : public juce::PropertyPanel, public juce::ChangeListener
{
public:
    LayoutComponentPropertyPanel();
    ~LayoutComponentPropertyPanel() override;

    /** Shows the component (not owned) in every row. */
    void setComponent(LayoutComponent* component);
    /** Forgets the component; the rows keep their texts. */
    void clearComponent() noexcept { shown = nullptr; }
    LayoutComponent* getComponent() const noexcept { return shown; }

    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    int getNumRows() const noexcept { return static_cast<int>(rows.size()); }
    /** The row of that title in a section ("general", "action", "described style", "displayed
        style"); null when there is none. */
    juce::PropertyComponent* findRow(const juce::String& section, const juce::String& title) const;
    /** A row's value as text: the text, the slider value or the colour (AARRGGBB). */
    juce::String getRowText(const juce::PropertyComponent& row) const;

    /** Applies an edited component's style again and lays it out from its parent. */
    static void refreshStyle(LayoutComponent& component);

private:
    struct Row
    {
        juce::String section;
        juce::PropertyComponent* component = nullptr;
        juce::ChangeBroadcaster* broadcaster = nullptr;
        std::function<void(LayoutComponent&)> fill, write;
        // False while the row shows what the component holds: a change message still on its way
        // from an edit of the component shown before is not written into this one.
        std::function<bool()> edited;
    };

    using TextGetter = std::function<juce::String(const LayoutComponent&)>;
    using TextSetter = std::function<void(LayoutComponent&, const juce::String&)>;

    ComponentTextProperty& addText(juce::Array<juce::PropertyComponent*>& section, const juce::String& sectionName,
                                   const juce::String& title, int maxLength, TextGetter get, TextSetter set);
    void addFontSize(juce::Array<juce::PropertyComponent*>& section, const juce::String& sectionName,
                     const juce::String& title);
    void addColour(juce::Array<juce::PropertyComponent*>& section, const juce::String& sectionName,
                   const juce::String& title, bool resetButton, LayoutColor LayoutComponentStyle::*property);
    void addDescribedStyleRows(juce::Array<juce::PropertyComponent*>& section);

    LayoutComponent* shown = nullptr;
    std::vector<Row> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LayoutComponentPropertyPanel)
};
} // namespace ormolay
