#pragma once

#include "settings/PropertyComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace settings
{
/** Edits a four-corner perspective mapping, "u,v;u,v;u,v;u,v" (top left, top right, bottom right,
    bottom left, each a point of the unit square), with four round handles dragged over a drawing of
    the unit square in the middle half of the editor. A handle dragged outward moves its corner
    inward by the same amount. The value is written on a drag and on the double-click reset only;
    showing it, laying out and resizing never write. Message thread. */
class PlaneTransformEditorComponent : public juce::Component, public PropertyComponent
{
public:
    /** One round handle; its position is its centre as fractions of the editor's size. */
    class CornerDragger : public juce::Component
    {
    public:
        CornerDragger(const juce::String& label, juce::Colour textColour);

        juce::Point<float> position;
        juce::Point<float> homePosition;

        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void resized() override;
        /** Only a move by the user's drag changes the position. */
        void moved() override;
        void paint(juce::Graphics& g) override;

    private:
        juce::ComponentBoundsConstrainer constrainer;
        juce::ComponentDragger dragger;
        juce::String label;
        juce::Colour textColour;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CornerDragger)
    };

    explicit PlaneTransformEditorComponent(PropertyValue& value);
    ~PlaneTransformEditorComponent() override;

    /** In the order top left, top right, bottom right, bottom left. */
    CornerDragger& getDragger(int index) const { return *draggers[index]; }

    /** A change made elsewhere is not shown until the editor is built again. */
    void propertyValueChangedAsync(const PropertyValue* value, int code) override;
    /** Puts every handle back home and writes the identity. */
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void resized() override;
    void childBoundsChanged(juce::Component* child) override;
    void paint(juce::Graphics& g) override;

private:
    void readValue();
    void writeValue();

    juce::OwnedArray<CornerDragger> draggers;
    const float referenceArea[4] = { 0.25f, 0.25f, 0.5f, 0.5f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PlaneTransformEditorComponent)
};
} // namespace settings
