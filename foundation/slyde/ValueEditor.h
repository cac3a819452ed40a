#pragma once

#include "foundation/core/Editor.h"
#include "foundation/slyde/Surface.h"
#include "foundation/slyde/Value.h"

#include <cstddef>
#include <typeinfo>
#include <utility>

namespace slyde
{
class ValueEditor;

/** Told when an edit is finished: the user's input has reached the value, or the value's text was
    put back. */
class ValueEditorListener
{
public:
    virtual ~ValueEditorListener() = default;
    virtual void valueEditingDone(const ValueEditor* editor) = 0;
};

using ValueEditorBroadcaster = core::Notifier<ValueEditor, ValueEditorListener>;

/** Editors and viewers live on the C heap. */
struct CHeapAllocated
{
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;
};

namespace detail
{
/** The attach step editors and viewers share: listener leaves the held value (then stopped()), and
    newValue is taken and listened to when accepts(*newValue) (then started()). False for null or a
    refused value. */
template <typename Accepts, typename Stopped, typename Started>
bool reattach(core::Ref<Value>& held, ValueListener* listener, core::Ref<Value> newValue, Accepts accepts,
              Stopped stopped, Started started)
{
    if (held != nullptr)
    {
        held->removeListener(listener);
        held = nullptr;
        stopped();
    }
    if (newValue == nullptr || !accepts(*newValue))
        return false;
    held = newValue;
    held->addListener(listener);
    started();
    return true;
}
} // namespace detail

/** The interactive face of one value at a time: attached, it listens to the value and holds a
    reference to it, shows it and writes the user's finished edits back (an edit never reaches the
    value while the user types). Detached, the widget shows a neutral state. Message thread only. */
class ValueEditor : public core::Editor<Value, ValueListener>,
                    public ValueEditorBroadcaster,
                    public virtual Surface,
                    public CHeapAllocated
{
public:
    /** Leaves the value without editingStopped. */
    ~ValueEditor() override;

    /** Attaches the same value again: the editor ends attached when it can edit the new type. */
    void valueTypeChanged(const Value* value) override;

    /** Detaches the attached value (editingStopped), then attaches the given one when canEdit
        accepts it (editingStarted); false for null or a refused value. */
    bool setObject(core::Ref<Value> newValue) override;

    /** Whether the editor can edit the value with its current type; false here. */
    virtual bool canEdit(const Value& value) const;
    /** After a value was attached. */
    virtual void editingStarted() {}
    /** After the value was detached. */
    virtual void editingStopped() {}
    /** Gives the editing widget the keyboard focus. */
    virtual void grabEditFocus() {}

    /** The attached value, or a shared undefined one. */
    const Value& getValue() const;
    bool hasValue() const noexcept { return value != nullptr; }
    /** valueEditingDone to the listeners, when a value is attached. */
    void notifyEditingDone();

protected:
    core::Ref<Value> value;
};

/** Whether the editor's class is exactly E (a type's isOwnEditor; an editor class built on E is
    another type's). */
template <typename E>
bool isEditorOfClass(const ValueEditor* editor)
{
    return editor != nullptr && typeid(*editor) == typeid(E);
}

/** Makes a widget T a surface: the widget's name, itself as the component, its own painting and
    layout; its paint goes through paintSurface with the surface's style. */
template <typename T>
class CustomSurface : public virtual Surface, public T
{
public:
    template <typename... Args>
    explicit CustomSurface(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }

    juce::String getName() const override
    {
        const juce::String componentName = T::getName();
        return componentName.isNotEmpty() ? componentName : getOwnName();
    }
    juce::Component* getComponent() const override { return const_cast<CustomSurface*>(this); }
    int getWidth() const override { return T::getWidth(); }
    int getHeight() const override { return T::getHeight(); }
    using T::getLocalBounds;

    /** The widget's own painting. */
    void paintSurface(juce::Graphics& g, const Style&) override { T::paint(g); }
    void orientationChanged() override { T::resized(); }
    void styleChanged() override {}

    /** paintSurface with a copy of the surface's style that carries the widget's look-and-feel. */
    void paint(juce::Graphics& g) override
    {
        Style style = getStyle();
        style.setLookAndFeel(&T::getLookAndFeel());
        paintSurface(g, style);
    }
};

/** A widget T that is a value editor. */
template <typename T>
class CustomValueEditor : public CustomSurface<T>, public ValueEditor
{
public:
    /** The widget's first constructor argument: its name, or a button's text. */
    explicit CustomValueEditor(const juce::String& nameOrText) : CustomSurface<T>(nameOrText) {}
};
} // namespace slyde
