/*
 * Treats a truth value as a choice of two items, as the words true and false, as a drawn box, or
 * as Yes and No. Apart from compare(), which looks at the stored byte, the value is read and
 * written through get() and set(). Parsing accepts the scanner's two word tokens, and the two
 * pretty types pair their own editors with matching class checks.
 */
#include "foundation/slyde/BoolType.h"

#include "foundation/slyde/DrawnSize.h"
#include "foundation/slyde/Style.h"
#include "foundation/slyde/TextValueEditor.h"
#include "foundation/slyde/TokenStream.h"
#include "foundation/slyde/ValueScanner.h"

#include <algorithm>

namespace slyde
{
const BoolType& BoolType::getInstance() { return typeInstance<BoolType>(); }

int BoolType::compare(const ValueCell& a, const ValueCell& b) const
{
    // Widening to int before subtracting keeps the sign: 0 against 1 gives -1, where an unsigned
    // byte would wrap to 255.
    return static_cast<int>(a.getUint8()) - static_cast<int>(b.getUint8());
}

Index BoolType::getNumItems(const ValueCell&) const { return Index(2); }

Index BoolType::getItemIndex(const ValueCell& cell) const { return Index(get(cell) ? 1 : 0); }

// Any index other than 0 means true, so 0 and 1 round-trip with getItemIndex().
void BoolType::setItemIndex(ValueCell& cell, Index index) const { set(cell, index.getValue() != 0); }

bool BoolType::getLogic(const ValueCell& cell) const { return get(cell); }

void BoolType::setLogic(ValueCell& cell, bool logic) const { set(cell, logic); }

juce::String BoolType::present(const ValueCell& cell) const { return toString(cell); }

juce::String BoolType::toString(const ValueCell& cell) const { return get(cell) ? "true" : "false"; }

bool BoolType::parse(ValueCell& cell, TokenStream& stream) const
{
    // The token is only peeked at first, so on failure neither the stream nor the cell has changed
    // and the caller can try something else.
    const int32_t next = stream.peekToken(1);
    if (next != ValueScanner::trueWord && next != ValueScanner::falseWord)
        return false;
    stream.nextToken();
    set(cell, next == ValueScanner::trueWord);
    return true;
}

const PrettyBoolType& PrettyBoolType::getInstance() { return typeInstance<PrettyBoolType>(); }

ValueEditor* PrettyBoolType::createEditor(const ValueCell&) const { return new Editor(); }

// Must name the same class that createEditor() makes, otherwise the type would not recognise its
// own editor.
bool PrettyBoolType::isOwnEditor(const ValueCell&, const ValueEditor* editor) const
{
    return isEditorOfClass<Editor>(editor);
}

void PrettyBoolType::getDrawnSize(const ValueCell& cell, DrawnSize& out, const Style& style) const
{
    // The size is that of the word, not of the box that draw() paints.
    style.measure(toString(cell), out);
}

void PrettyBoolType::draw(const ValueCell& cell, juce::Graphics& g, const juce::Rectangle<int>& area,
                          const juce::Rectangle<int>&, const Style&) const
{
    // Placed at the context's origin, not at the area's: only the area's height counts.
    const int h = area.getHeight();
    // The box is inset by 4 pixels and its size stops growing at a height of 24. A height of 20
    // gives s = 20, c = 16 and top = 2; a height of 40 gives s = 24, c = 20 and top = 10.
    const int s = std::min(h, 24);
    const int c = s - 4;
    const int top = (h - c) / 2;

    g.setColour(juce::Colour::fromRGBA(255, 255, 255, 0x22));
    g.drawRect(4, top, c, c, 1);
    if (get(cell))
    {
        g.setColour(juce::Colour::fromRGB(230, 230, 230));
        // The side s - 12 equals c - 8, which leaves 4 pixels between the mark and each outer edge
        // of the frame. At height 20 it is an 8 pixel square at (8, 6).
        g.fillRect(8, top + 4, s - 12, s - 12);
    }
}

const PrettyBoolSelectorType& PrettyBoolSelectorType::getInstance() { return typeInstance<PrettyBoolSelectorType>(); }

ValueEditor* PrettyBoolSelectorType::createEditor(const ValueCell&) const { return new PrettyBoolSelectorEditor(); }

bool PrettyBoolSelectorType::isOwnEditor(const ValueCell&, const ValueEditor* editor) const
{
    return isEditorOfClass<PrettyBoolSelectorEditor>(editor);
}

// These words are for display; BoolType::parse() goes by the trueWord and falseWord tokens.
juce::String PrettyBoolSelectorType::present(const ValueCell& cell) const { return get(cell) ? "Yes" : "No"; }
} // namespace slyde
