#pragma once

#include "foundation/core/Editor.h"
#include "foundation/slyde/ValueEditor.h"

#include <memory>

namespace slyde
{
class DrawnSize;

/** The read-only face of one value at a time: attached, it listens to the value, holds a reference
    to it and shows it. Message thread only. */
class ValueViewer : public core::Viewer<Value, ValueListener>, public virtual Surface, public CHeapAllocated
{
public:
    /** Leaves the value without viewingStopped. */
    ~ValueViewer() override;

    /** Attaches the same value again: the viewer ends attached when it can show the new type. */
    void valueTypeChanged(const Value* value) override;
    /** Detaches the attached value (viewingStopped), then attaches the given one when canView
        accepts it (viewingStarted); false for null or a refused value. */
    bool setObject(core::Ref<Value> newValue) override;

    /** Whether the viewer can show the value with its current type; false here. */
    virtual bool canView(const Value& value) const;
    virtual void viewingStarted() {}
    virtual void viewingStopped() {}

    bool hasValue() const noexcept { return value != nullptr; }

protected:
    core::Ref<Value> value;
};

/** A widget T that is a value viewer. */
template <typename T>
class CustomValueViewer : public CustomSurface<T>, public ValueViewer
{
public:
    explicit CustomValueViewer(const juce::String& name) : CustomSurface<T>(name) {}
};

/** Values of a drawable type: the type's own viewer as the only child, filling this one, or, when
    the type has none, the type's drawing; the viewer's name in a frame for a value it cannot draw. */
class PresentableValueViewer : public CustomValueViewer<juce::Component>
{
public:
    PresentableValueViewer();
    ~PresentableValueViewer() override;

    bool canView(const Value& value) const override;
    void viewingStarted() override;
    void viewingStopped() override;
    void valueDataChanged(const Value* value) override;
    void paintSurface(juce::Graphics& g, const Style& style) override;
    void resized() override;

private:
    ValueViewer* presentation = nullptr; // a child, deleted with the children

    JUCE_LEAK_DETECTOR(PresentableValueViewer)
};

/** Values of a presentable type: their presentation text. */
class PrettyPrintableValueViewer : public CustomValueViewer<juce::Component>
{
public:
    PrettyPrintableValueViewer();

    bool canView(const Value& value) const override;
    void viewingStarted() override;
    void viewingStopped() override;
    void valueDataChanged(const Value* value) override;
    void paintSurface(juce::Graphics& g, const Style& style) override;

private:
    juce::String text;

    JUCE_LEAK_DETECTOR(PrettyPrintableValueViewer)
};

/** Values of a serialisable type: their text form. */
class SerializableValueViewer : public CustomValueViewer<juce::Component>
{
public:
    SerializableValueViewer();

    bool canView(const Value& value) const override;
    void viewingStarted() override;
    void viewingStopped() override;
    void valueDataChanged(const Value* value) override;
    void paintSurface(juce::Graphics& g, const Style& style) override;

private:
    juce::String text;

    JUCE_LEAK_DETECTOR(SerializableValueViewer)
};

/** Shows a value through the first of the presentable, pretty-printable and serialisable viewers
    that accepts it, as its only child. It keeps no value of its own: the chosen viewer listens. */
class AnyValueViewer : public CustomValueViewer<juce::Component>
{
public:
    AnyValueViewer();
    ~AnyValueViewer() override;

    /** Chooses anew; false (nothing shown) when no viewer accepts the value. */
    bool setObject(core::Ref<Value> newValue) override;
    void valueDataChanged(const Value* value) override;
    void resized() override;

private:
    struct Viewers;
    std::unique_ptr<Viewers> viewers;
    juce::Component* current = nullptr;

    JUCE_LEAK_DETECTOR(AnyValueViewer)
};

/** Paints the value into the area (within the full area) by its type's first capability: its own
    drawing, else its presentation text, else its text form, else nothing. */
void paintValue(const Value& value, juce::Graphics& g, const juce::Rectangle<int>& area,
                const juce::Rectangle<int>& fullArea, const Style& style);
/** Measures the value by the same order; out stays as it was for a value of none of them. */
void measureValue(const Value& value, DrawnSize& out, const Style& style);
/** A new, unattached viewer for the value: the type's own viewer, else one for its presentation
    text, else for its text form; null when it has none of them. */
ValueViewer* createValueViewer(const Value& value);
} // namespace slyde
