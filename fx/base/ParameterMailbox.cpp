/*
 * Replaces the mailbox's slots and starts each at one value; count stays zero until the new array
 * exists.
 */
#include "fx/base/ParameterMailbox.h"

namespace fx
{
void ParameterMailbox::allocate(int newCount, double initial)
{
    count = 0;
    slots.reset(newCount > 0 ? new Slot[static_cast<size_t>(newCount)] : nullptr);
    count = newCount > 0 ? newCount : 0;
    for (int i = 0; i < count; ++i)
        slots[i].value.store(initial, std::memory_order_relaxed);
}
} // namespace fx
