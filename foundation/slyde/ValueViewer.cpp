/*
 * Shows values read-only, either through viewer widgets that stay attached to a value or through
 * free functions that paint or measure it once. A viewer listens to its value: a type change
 * attaches the value again, a data change refreshes what is shown. Three viewers cover the three
 * forms a type can offer: drawing, presented text and serialised text. AnyValueViewer holds one of
 * each and hands the value to the first that accepts it, and the free functions try the forms in
 * the same order.
 */
#include "foundation/slyde/ValueViewer.h"

#include "foundation/slyde/DrawnSize.h"

namespace slyde
{
ValueViewer::~ValueViewer()
{
    // The derived part is already gone here, so viewingStopped is left out and just the listener
    // is removed.
    if (value != nullptr)
        value->removeListener(this);
}

void ValueViewer::valueTypeChanged(const Value*)
{
    core::Ref<Value> same = value; // keeps the value alive while it is detached
    setObject(same);
}

bool ValueViewer::setObject(core::Ref<Value> newValue)
{
    // The old value is let go before canView is asked, so a refused value leaves the viewer empty.
    return detail::reattach(
        value, this, newValue, [this](const Value& v) { return canView(v); }, [this] { viewingStopped(); },
        [this] { viewingStarted(); });
}

bool ValueViewer::canView(const Value&) const { return false; }

PresentableValueViewer::PresentableValueViewer() : CustomValueViewer("PresentableValueViewer")
{
    // Clicks pass through to whatever lies behind, and a presentation placed inside gets none
    // either.
    setInterceptsMouseClicks(false, false);
}

PresentableValueViewer::~PresentableValueViewer() { deleteAllChildren(); }

bool PresentableValueViewer::canView(const Value& v) const { return v.getType()->isDrawable(v.getCell()); }

void PresentableValueViewer::viewingStarted()
{
    presentation = value->getType()->createViewer(value->getCell());
    // Without a viewer from the type, paintSurface draws the value itself.
    if (presentation == nullptr)
    {
        repaint();
        return;
    }
    auto* child = presentation->getComponent();
    addAndMakeVisible(child);
    child->setBoundsInset({});
}

void PresentableValueViewer::viewingStopped()
{
    // The presentation's component is a child of this one, so this deletes the presentation; the
    // pointer must be cleared afterwards or resized would use a dead object.
    deleteAllChildren();
    presentation = nullptr;
}

void PresentableValueViewer::valueDataChanged(const Value*)
{
    if (presentation == nullptr)
        repaint();
}

void PresentableValueViewer::resized()
{
    if (presentation != nullptr)
        presentation->getComponent()->setBoundsInset({});
}

// The type draws into the viewer's own area: the graphics context is in the viewer's coordinates.
void PresentableValueViewer::paintSurface(juce::Graphics& g, const Style& style)
{
    if (presentation != nullptr)
        return;
    // Asked again at each paint, because the data may have changed since canView accepted the
    // value; a detached viewer shows its name and frame.
    if (value != nullptr && value->getType()->isDrawable(value->getCell()))
    {
        Style own = style;
        own.setLookAndFeel(&getLookAndFeel());
        const auto area = getLocalBounds();
        value->getType()->draw(value->getCell(), g, area, area, own);
    }
    else
    {
        paintNameAndFrame(g, style);
    }
}

PrettyPrintableValueViewer::PrettyPrintableValueViewer() : CustomValueViewer("PrettyPrintableValueViewer")
{
    setInterceptsMouseClicks(false, false);
}

bool PrettyPrintableValueViewer::canView(const Value& v) const { return v.getType()->isPresentable(v.getCell()); }

void PrettyPrintableValueViewer::viewingStarted()
{
    // The text is kept for painting, so a data change has to come back through here to renew it.
    text = value->getType()->present(value->getCell());
    repaint();
}

void PrettyPrintableValueViewer::viewingStopped()
{
    text = {};
    repaint();
}

void PrettyPrintableValueViewer::valueDataChanged(const Value*) { viewingStarted(); }

void PrettyPrintableValueViewer::paintSurface(juce::Graphics& g, const Style& style)
{
    // Leaves 3 pixels free at the left and right and 1 at the top and bottom: a 100 by 20 viewer
    // draws its text in 94 by 18.
    style.draw(g, text, { 3, 1, getWidth() - 6, getHeight() - 2 });
}

SerializableValueViewer::SerializableValueViewer() : CustomValueViewer("SerializableValueViewer")
{
    setInterceptsMouseClicks(false, false);
}

bool SerializableValueViewer::canView(const Value& v) const { return v.getType()->isSerializable(v.getCell()); }

void SerializableValueViewer::viewingStarted()
{
    text = value->getType()->toString(value->getCell());
    repaint();
}

void SerializableValueViewer::viewingStopped()
{
    text = {};
    repaint();
}

void SerializableValueViewer::valueDataChanged(const Value*) { viewingStarted(); }

void SerializableValueViewer::paintSurface(juce::Graphics& g, const Style& style)
{
    style.draw(g, text, getLocalBounds());
}

struct AnyValueViewer::Viewers
{
    PresentableValueViewer presentable;
    PrettyPrintableValueViewer prettyPrintable;
    SerializableValueViewer serializable;
};

AnyValueViewer::AnyValueViewer() : CustomValueViewer({}), viewers(std::make_unique<Viewers>())
{
    setInterceptsMouseClicks(false, true);
}

// The children are members of viewers, so they are taken off here and not deleted.
AnyValueViewer::~AnyValueViewer() { removeAllChildren(); }

// This viewer does not attach itself; the chosen inner viewer holds the value and listens to it.
// With no taker, current stays null and nothing is shown.
bool AnyValueViewer::setObject(core::Ref<Value> newValue)
{
    removeAllChildren();
    current = nullptr;
    ValueViewer* const inOrder[] = { &viewers->presentable, &viewers->prettyPrintable, &viewers->serializable };
    for (auto* viewer : inOrder)
        viewer->clearObject();
    for (auto* viewer : inOrder)
    {
        if (viewer->setObject(newValue))
        {
            current = viewer->getComponent();
            addAndMakeVisible(current);
            current->setBoundsInset({});
            return true;
        }
    }
    return false;
}

// Nothing to do: the inner viewer hears of the change itself.
void AnyValueViewer::valueDataChanged(const Value*) {}

void AnyValueViewer::resized()
{
    if (current != nullptr)
        current->setBoundsInset({});
}

void paintValue(const Value& value, juce::Graphics& g, const juce::Rectangle<int>& area,
                const juce::Rectangle<int>& fullArea, const Style& style)
{
    const Type& type = *value.getType();
    const ValueCell& cell = value.getCell();
    if (type.isDrawable(cell))
        type.draw(cell, g, area, fullArea, style);
    else if (type.isPresentable(cell))
        style.draw(g, type.present(cell), area);
    else if (type.isSerializable(cell))
        style.draw(g, type.toString(cell), area);
}

// Must test the forms in the same order as paintValue, or the size would belong to another form
// than the one painted. A value with none of them leaves out unchanged.
void measureValue(const Value& value, DrawnSize& out, const Style& style)
{
    const Type& type = *value.getType();
    const ValueCell& cell = value.getCell();
    if (type.isDrawable(cell))
        type.getDrawnSize(cell, out, style);
    else if (type.isPresentable(cell))
        style.measure(type.present(cell), out);
    else if (type.isSerializable(cell))
        style.measure(type.toString(cell), out);
}

ValueViewer* createValueViewer(const Value& value)
{
    const Type& type = *value.getType();
    const ValueCell& cell = value.getCell();
    // A drawable type that returns no viewer falls through to the text forms, whereas
    // AnyValueViewer would let PresentableValueViewer draw it.
    if (type.isDrawable(cell))
        if (ValueViewer* own = type.createViewer(cell))
            return own;
    // The text viewers are returned without a value; they show nothing until setObject is called.
    if (type.isPresentable(cell))
        return new PrettyPrintableValueViewer();
    if (type.isSerializable(cell))
        return new SerializableValueViewer();
    return nullptr;
}
} // namespace slyde
