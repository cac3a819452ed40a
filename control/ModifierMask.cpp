/*
 * Packs conditions on modifiers into a 12-bit value and converts them to and from text. Where a
 * field lies is not stored in the mask but worked out on each access from the shared table of
 * kinds. The kinds must therefore be set before masks are made: changing one moves the fields of
 * the modifiers above it, and masks made earlier would then read differently.
 */
#include "control/ModifierMask.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace control
{
namespace
{
// Written during start-up, read from every thread that stamps or prints masks.
std::array<std::atomic<ModifierKind>, ModifierMask::lastModifier + 1> kinds {};

// Must agree with ModifierMask::fullMask, which is 4095, or 2^12 - 1.
constexpr int fieldBits = 12;

bool isModifierNumber(int n) { return n >= ModifierMask::firstModifier && n <= ModifierMask::lastModifier; }

// Relaxed order is enough because each slot is a value of its own and publishes no other data. The
// caller checks the range first; slot 0 is unused.
ModifierKind kindOf(int n) { return kinds[static_cast<size_t>(n)].load(std::memory_order_relaxed); }

/** A latch takes one bit; a selector, and a modifier of no kind below a defined one, three. */
int offsetOf(int n)
{
    // With 1 a latch, 2 a selector and 3 a latch, the offsets are 0, 1 and 4.
    int offset = 0;
    for (int m = ModifierMask::firstModifier; m < n; ++m)
        offset += kindOf(m) == ModifierKind::Latch ? 1 : 3;
    return offset;
}

int widthOf(ModifierKind kind) { return kind == ModifierKind::Latch ? 1 : (kind == ModifierKind::Selector ? 3 : 0); }

/** Every defined field lies within the 12 bits. Modifiers of no kind count 3 bits in the offsets
    above them, so adding up the widths alone would let a field reach past bit 11. */
bool fieldsFit()
{
    int total = 0;
    for (int n = ModifierMask::firstModifier; n <= ModifierMask::lastModifier; ++n)
    {
        const int width = widthOf(kindOf(n));
        total += width;
        // With modifiers 1 to 4 of no kind, modifier 5 would start at bit 12, so even a latch is
        // refused there. Giving the lower modifiers their kinds first, as latches, makes room.
        if (width > 0 && offsetOf(n) + width > fieldBits)
            return false;
    }
    return total <= fieldBits;
}

/** The number made by the leading decimal digits of text, saturated; 0 without digits. */
int leadingNumber(const juce::String& text)
{
    int64_t n = 0;
    for (auto c : text)
    {
        if (c < '0' || c > '9')
            break;
        // The cap keeps a long run of digits from overflowing and is still far outside the
        // modifier range, so such a number is rejected later.
        n = std::min<int64_t>(n * 10 + (c - '0'), 1000000);
    }
    return static_cast<int>(n);
}
} // namespace

ModifierKind ModifierMask::getModifierKind(int modifier) noexcept
{
    return isModifierNumber(modifier) ? kindOf(modifier) : ModifierKind::None;
}

bool ModifierMask::setModifierKind(int modifier, ModifierKind kind) noexcept
{
    if (!isModifierNumber(modifier))
        return false;
    auto& slot = kinds[static_cast<size_t>(modifier)];
    // The new kind goes in before the check because fieldsFit reads the table itself; a refused
    // kind is then rolled back.
    const auto previous = slot.exchange(kind, std::memory_order_relaxed);
    if (fieldsFit())
        return true;
    slot.store(previous, std::memory_order_relaxed);
    return false;
}

bool ModifierMask::getLatch(int modifier) const noexcept
{
    if (!isModifierNumber(modifier))
        return false;
    return ((value >> offsetOf(modifier)) & 1u) != 0;
}

void ModifierMask::setLatch(int modifier, bool on) noexcept
{
    if (!isModifierNumber(modifier))
        return;
    const uint32_t bitAt = 1u << offsetOf(modifier);
    // The final mask drops a bit that lands at 12 or above, so setting a modifier whose field
    // starts there leaves the value without it.
    value = ((value & ~bitAt) | (on ? bitAt : 0u)) & fullMask;
}

int ModifierMask::getSelector(int modifier) const noexcept
{
    if (!isModifierNumber(modifier))
        return 0;
    return static_cast<int>((value >> offsetOf(modifier)) & 7u);
}

void ModifierMask::setSelector(int modifier, int selectorValue) noexcept
{
    if (!isModifierNumber(modifier))
        return;
    const int offset = offsetOf(modifier);
    // Only the low three bits of the selector count, so 9 is stored as 1. At offset 1, a selector
    // of 3 clears bits 1 to 3 and then sets bits 1 and 2.
    value = ((value & ~(7u << offset)) | ((static_cast<uint32_t>(selectorValue) & 7u) << offset)) & fullMask;
}

juce::String ModifierMask::toString() const
{
    juce::StringArray pieces;
    for (int n = firstModifier; n <= lastModifier; ++n)
    {
        const auto kind = kindOf(n);
        if (kind == ModifierKind::Latch && getLatch(n))
            pieces.add("ML" + juce::String(n));
        else if (kind == ModifierKind::Selector && getSelector(n) != 0)
            pieces.add("MS" + juce::String(n) + "=" + juce::String(getSelector(n)));
    }
    return pieces.joinIntoString(", ");
}

bool ModifierMask::fromString(const juce::String& text)
{
    clear();
    auto rest = text;
    if (rest.isEmpty())
        return true;

    for (;;)
    {
        const int comma = rest.indexOfChar(',');
        const auto token = (comma < 0 ? rest : rest.substring(0, comma)).trim();
        // An empty item fails here too, so "ML1,,ML2" stops after ML1.
        if (token.length() < 3 || token[0] != 'M')
            return false;

        const int equals = token.indexOfChar('=');
        const int n = leadingNumber(token.substring(2, equals < 0 ? token.length() : equals));
        if (!isModifierNumber(n))
            return false;

        if (token[1] == 'L')
        {
            // Comparing with the text rebuilt from the number rejects what leadingNumber lets
            // through, such as "ML01" or "ML1x".
            if (token != "ML" + juce::String(n))
                return false;
            setLatch(n, true);
        }
        else if (token[1] == 'S')
        {
            const auto digit = token.getLastCharacter();
            // The last character is taken as the value, and the rebuilt text shows whether it was
            // the only one: "MS2=13" gives "MS2=3", which differs, so it fails.
            if (token != "MS" + juce::String(n) + "=" + juce::String::charToString(digit) || digit < '0' || digit > '7')
                return false;
            setSelector(n, static_cast<int>(digit - '0'));
        }

        if (comma < 0)
            return true;
        rest = rest.substring(comma + 1).trim();
        // A comma after the last item is accepted.
        if (rest.isEmpty())
            return true;
    }
}

bool ModifierMask::readFromXml(const juce::XmlElement& element)
{
    return fromString(element.getStringAttribute("modifiers"));
}

void ModifierMask::writeToXml(juce::XmlElement& element) const
{
    const auto text = toString();
    // An empty mask leaves the element untouched, so a "modifiers" attribute already on it stays.
    if (text.isNotEmpty())
        element.setAttribute("modifiers", text);
}
} // namespace control
