/*
 * Keeps an editor attached to one value at a time: setObject lets the old value go and takes the
 * new one if canEdit accepts it, and a type change sends the same value through that step again.
 */
#include "foundation/slyde/ValueEditor.h"

#include "foundation/slyde/Values.h"

#include <cstdlib>
#include <new>

namespace slyde
{
void* CHeapAllocated::operator new(std::size_t size)
{
    if (void* block = std::malloc(size))
        return block;
    throw std::bad_alloc();
}

void CHeapAllocated::operator delete(void* block) noexcept { std::free(block); }

ValueEditor::~ValueEditor()
{
    // editingStopped is not called, since a call from here could no longer reach a derived class.
    if (value != nullptr)
        value->removeListener(this);
}

void ValueEditor::valueTypeChanged(const Value*)
{
    core::Ref<Value> same = value; // keeps the value alive while it is detached
    setObject(same);
}

bool ValueEditor::setObject(core::Ref<Value> newValue)
{
    return detail::reattach(
        value, this, newValue, [this](const Value& v) { return canEdit(v); }, [this] { editingStopped(); },
        [this] { editingStarted(); });
}

bool ValueEditor::canEdit(const Value&) const { return false; }

const Value& ValueEditor::getValue() const { return value != nullptr ? *value : Values::getUndefined(); }

void ValueEditor::notifyEditingDone()
{
    // A detached editor sends nothing.
    if (value != nullptr)
        notify(this,
               core::NullaryNotification<ValueEditor, ValueEditorListener, &ValueEditorListener::valueEditingDone>());
}
} // namespace slyde
