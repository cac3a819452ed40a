/*
 * Turns the text values of a skin or style into typed values, and turns some of them back into
 * text, cursors or JUCE placement flags. The helpers in the unnamed namespace do the reading:
 * leading integers, hexadecimal digits, colours, and lookups in name tables whose order defines
 * the stored codes. Each assignment operator reads its argument, stores the result and raises the
 * inherited set mark; the one exception is an empty text given to a LayoutPosition, which returns
 * early. The mark therefore says that a value was given, not that it could be read. Unknown text
 * is handled per type: some keep the former value, others fall back to a default.
 */
#include "ormolay/style/LayoutProperties.h"

#include "ormolay/layout/SkinSource.h"

#include <cmath>

namespace ormolay
{
namespace
{
/** The C library's atoi reading of the text's start. */
int propertyLeadingInteger(const juce::String& text) { return std::atoi(text.toRawUTF8()); }

// The characters are a set, not a suffix: trimming with "px" removes any run of p and x at the
// end, in either order. Text without them comes back unchanged.
juce::String propertyTrimEnd(const juce::String& text, const char* characters)
{
    return text.trimCharactersAtEnd(characters);
}

/** The hexadecimal digits of the text, others skipped, as a 32-bit number. */
juce::uint32 propertyHexDigits(const juce::String& text)
{
    // Each digit moves the earlier ones up by four bits, so only the last eight digits of a longer
    // text would remain. The callers pass at most eight.
    juce::uint32 value = 0;
    for (auto c : text)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue(c);
        if (digit >= 0)
            value = (value << 4) | static_cast<juce::uint32>(digit);
    }
    return value;
}

// Reads up to six digits after the "#", stopping at the first character that is not hexadecimal,
// and picks the layout by how many were found. The result is opaque, and a "#" without digits
// gives opaque black.
juce::Colour propertyHashColour(const juce::String& text)
{
    int digits[6] = {};
    int count = 0;
    for (int i = 1; i < text.length() && count < 6; ++i)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue(text[i]);
        if (digit < 0)
            break;
        digits[count++] = digit;
    }
    auto pair = [&digits](int first) { return static_cast<juce::uint8>(digits[first] * 16 + digits[first + 1]); };
    // Factor 17 doubles a digit, so "#f80" becomes ff, 88, 00. Factor 16 takes the digit as the
    // high half only: "#12345" gives red 0x12, green 0x34 and blue 0x50.
    auto single = [&digits](int index, int factor) { return static_cast<juce::uint8>(digits[index] * factor); };
    switch (count)
    {
        case 1: return juce::Colour(single(0, 17), 0, 0);
        case 2: return juce::Colour(single(0, 17), single(1, 17), 0);
        case 3: return juce::Colour(single(0, 17), single(1, 17), single(2, 17));
        case 4: return juce::Colour(pair(0), pair(2), 0);
        case 5: return juce::Colour(pair(0), pair(2), single(4, 16));
        case 6: return juce::Colour(pair(0), pair(2), pair(4));
        default: return juce::Colour(0xff000000);
    }
}

// Returns false and leaves the colour untouched unless the text starts with "rgb" and has a closed
// pair of brackets after it. Components that are not given stay 0, and those after the third are
// ignored, so "rgba(" is accepted too and its alpha has no effect.
bool propertyRgbColour(const juce::String& text, juce::Colour& colour)
{
    if (!text.startsWith("rgb"))
        return false;
    const int open = text.indexOfChar('(');
    if (open <= 2)
        return false;
    const int close = text.indexOfChar(open, ')');
    if (close < 0)
        return false;
    juce::StringArray parts;
    parts.addTokens(text.substring(open + 1, close), ",", "");
    parts.trim();
    // Empty components are dropped rather than read as 0, so the ones behind them move forward.
    parts.removeEmptyStrings();
    // The first component decides for all three: with a "%" there, every number is scaled by 2.55,
    // so "20%" becomes 51 and "100%" becomes 255.
    const bool percentages = parts.size() > 0 && parts[0].contains("%");
    int components[3] = {};
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        components[i] =
            percentages ? juce::roundToInt(parts[i].getFloatValue() * 2.55f) : propertyLeadingInteger(parts[i]);
    // Only the low eight bits are kept, so a component outside 0 to 255 wraps instead of being
    // clamped: 300 becomes 44.
    colour =
        juce::Colour(static_cast<juce::uint8>(components[0] & 0xff), static_cast<juce::uint8>(components[1] & 0xff),
                     static_cast<juce::uint8>(components[2] & 0xff));
    return true;
}

// Tries the plain hexadecimal forms, then "#", then rgb(), then the colour names. A text made only
// of hexadecimal characters but of another length returns from none of the first tests and goes on
// to the later ones.
juce::Colour propertyBaseColour(const juce::String& text)
{
    if (text.isNotEmpty() && text.containsOnly("0123456789ABCDEFabcdefxX"))
    {
        if (text.length() == 8)
            return juce::Colour(propertyHexDigits(text));
        // Six digits carry no alpha, so "ff" is put in front to make the colour opaque: "102030"
        // is read as ff102030.
        if (text.length() == 6)
            return juce::Colour(propertyHexDigits("ff" + text));
        if (text.startsWith("0x") && text.length() == 10)
            return juce::Colour(propertyHexDigits(text.fromLastOccurrenceOf("0x", false, false)));
    }
    else if (text.startsWithChar('#'))
    {
        return propertyHashColour(text);
    }
    juce::Colour colour;
    if (propertyRgbColour(text, colour))
        return colour;
    return juce::Colours::findColourForName(text, juce::Colours::white);
}

// The index in this table is the function number in applyColourFunction and the bound of the
// search loop in parseColour, so the three must change together. The opening bracket belongs to
// each name, so that cutting off the name's length leaves the text at the first argument.
const char* const colourFunctionNames[] = { "darker(",
                                            "brighter(",
                                            "contrasting(",
                                            "withHue(",
                                            "withSaturation(",
                                            "withBrightness(",
                                            "withRotatedHue(",
                                            "withMultipliedSaturation(",
                                            "withMultipliedBrightness(" };

juce::Colour applyColourFunction(int function, float argument, juce::Colour colour)
{
    switch (function)
    {
        case 0: return colour.darker(argument);
        case 1: return colour.brighter(argument);
        case 2: return colour.contrasting(argument);
        case 3: return colour.withHue(argument);
        case 4: return colour.withSaturation(argument);
        case 5: return colour.withBrightness(argument);
        case 6: return colour.withRotatedHue(argument);
        case 7: return colour.withMultipliedSaturation(argument);
        // Stands for index 8, the last name of the table.
        default: return colour.withMultipliedBrightness(argument);
    }
}

// The order is that of LayoutPlacement::Code and of the flag tables in getJustification and
// getRectanglePlacement. Moving or inserting a name changes the meaning of the stored codes.
const char* const placementNames[] = { "left top",     "left center", "left bottom",   "right top",     "right center",
                                       "right bottom", "center top",  "center center", "center bottom", "fill" };
const char* const relativeToNames[] = { "absolute", "top", "bottom", "left", "right", "center" };
const char* const repeatNames[] = { "no-repeat", "repeat", "repeat-x", "repeat-y", "sliced-x", "sliced-y" };

// Returns the position of an exact, case-sensitive match, or -1. The table's size is deduced, so
// the search covers an extended table without a change here, but the range checks in the toString
// methods use fixed limits.
template <size_t N>
int propertyCodeOf(const char* const (&names)[N], const juce::String& text)
{
    for (size_t i = 0; i < N; ++i)
        if (text == names[i])
            return static_cast<int>(i);
    return -1;
}
} // namespace

LayoutBool& LayoutBool::operator=(const juce::String& source)
{
    juce::String text = source;
    const bool overriding = text.endsWithChar('!');
    text = text.trimCharactersAtEnd("!");
    bool parsed;
    if (text == "true")
        parsed = true;
    else if (text == "false")
        parsed = false;
    else
    {
        // Only a "!" in front gets here, since the trailing ones are already gone. The key is
        // sampled once, at this assignment; the stored flag does not follow it later. With "!shift
        // + A" the flag is true while that key is up.
        const bool negated = text.startsWithChar('!');
        const auto key = juce::KeyPress::createFromDescription(text.trimCharactersAtStart("!"));
        parsed = key.isCurrentlyDown() != negated;
    }
    value = parsed;
    // A text without the trailing "!" leaves an earlier override standing. After "true!" and then
    // "false", value is false but alternative is still true, and getValue() returns true.
    if (overriding)
    {
        // The overriding flag takes the value given: its effective value is the alternative.
        overridden = true;
        alternative = parsed;
    }
    set = true;
    return *this;
}

LayoutBool& LayoutBool::operator=(bool newValue)
{
    value = newValue;
    set = true;
    return *this;
}

void LayoutBool::mergeFrom(const LayoutBool& other)
{
    // The mark is raised before the early return, so it goes up even when the other flag is turned
    // away.
    set = true;
    if (overridden && !other.overridden)
        return;
    // Past the return above, either this flag had no override or the other one has its own, so an
    // override is never lost here; between two overriding flags the other one wins.
    overridden = other.overridden;
    if (other.overridden)
        alternative = other.alternative;
    value = other.value;
}

LayoutColor& LayoutColor::operator=(const juce::String& text)
{
    colour = parseColour(text);
    set = true;
    return *this;
}

LayoutColor& LayoutColor::operator=(juce::Colour newColour)
{
    colour = newColour;
    set = true;
    return *this;
}

// Peels the functions off from the outside in, then applies them from the inside out to the base
// colour. For "darker(brighter(red, 0.2), 0.5)" the first pass notes darker with 0.5 and leaves
// "brighter(red, 0.2)", the second notes brighter with 0.2 and leaves "red"; red is then
// brightened first and darkened last.
juce::Colour LayoutColor::parseColour(const juce::String& source)
{
    juce::String text = source;
    juce::Array<std::pair<int, float>> functions;
    for (bool found = true; found;)
    {
        found = false;
        for (int f = 0; f < 9; ++f)
        {
            if (!text.startsWith(colourFunctionNames[f]))
                continue;
            text = text.substring(static_cast<int>(std::strlen(colourFunctionNames[f])));
            // The last bracket is the one that closes the outermost function; searching for the
            // first would cut a nested call short. A missing bracket is tolerated.
            const int close = text.lastIndexOfChar(')');
            if (close >= 0)
                text = text.substring(0, close);
            float argument;
            // The last comma separates this function's own number, as commas further left may
            // belong to a nested call or to rgb().
            const int comma = text.lastIndexOfChar(',');
            if (comma >= 0)
            {
                argument = text.substring(comma + 1).trim().getFloatValue();
                text = text.substring(0, comma).trim();
            }
            else
            {
                argument = text.trim().getFloatValue();
            }
            functions.add({ f, argument });
            found = true;
            break;
        }
    }
    juce::Colour colour = propertyBaseColour(text);
    // The list holds the outermost function first, hence the walk from its end.
    for (int i = functions.size(); --i >= 0;)
        colour = applyColourFunction(functions[i].first, functions[i].second, colour);
    return colour;
}

// The order follows JUCE's StandardCursorType from NoCursor, which is 1, so code and index differ
// by one. Code 0, the parent cursor, has no entry.
const juce::StringArray& LayoutCursor::getCursorNames()
{
    static const juce::StringArray names { "NoCursor",
                                           "NormalCursor",
                                           "WaitCursor",
                                           "IBeamCursor",
                                           "CrosshairCursor",
                                           "CopyingCursor",
                                           "PointingHandCursor",
                                           "DraggingHandCursor",
                                           "LeftRightResizeCursor",
                                           "UpDownResizeCursor",
                                           "UpDownLeftRightResizeCursor",
                                           "TopEdgeResizeCursor",
                                           "BottomEdgeResizeCursor",
                                           "LeftEdgeResizeCursor",
                                           "RightEdgeResizeCursor",
                                           "TopLeftCornerResizeCursor",
                                           "TopRightCornerResizeCursor",
                                           "BottomLeftCornerResizeCursor",
                                           "BottomRightCornerResizeCursor" };
    return names;
}

LayoutCursor& LayoutCursor::operator=(const juce::String& text)
{
    // An earlier image has to go first, because toString and getMouseCursor prefer an image to the
    // standard code and would hide the new cursor.
    customImage = {};
    const int index = getCursorNames().indexOf(text, false);
    if (index >= 0)
        standardCursor = index + 1;
    else if (text == "FromParent")
        fromParent = true;
    else
        customImage = text;
    set = true;
    return *this;
}

juce::String LayoutCursor::toString() const
{
    if (customImage.isNotEmpty())
        return customImage;
    if (standardCursor < 1 || standardCursor > 19)
        return "NormalCursor";
    return getCursorNames()[standardCursor - 1];
}

juce::MouseCursor LayoutCursor::getMouseCursor(SkinSource* source) const
{
    if (source != nullptr && customImage.isNotEmpty())
    {
        const auto image = source->getImage(customImage, -1);
        if (image.isValid())
            return juce::MouseCursor(image, 0, 0);
    }
    // Accepts 0 for the parent cursor, which toString does not. The check comes before the cast
    // because the constructor takes any integer.
    const bool known = standardCursor >= juce::MouseCursor::ParentCursor
                       && standardCursor <= juce::MouseCursor::BottomRightCornerResizeCursor;
    return juce::MouseCursor(known ? static_cast<juce::MouseCursor::StandardCursorType>(standardCursor)
                                   : juce::MouseCursor::NormalCursor);
}

LayoutFloat& LayoutFloat::operator=(const juce::String& text)
{
    // Only the four exact spellings are understood, without blanks; "3*pi/2" gives about 4.712.
    // Other text is read as a plain number.
    if (text.contains("pi"))
    {
        const float pi = juce::MathConstants<float>::pi;
        if (text == "pi")
            value = pi;
        else if (text == "2*pi")
            value = 2.0f * pi;
        else if (text == "3*pi/2")
            value = 3.0f * pi / 2.0f;
        else if (text == "pi/2")
            value = pi / 2.0f;
    }
    else
    {
        value = text.getFloatValue();
    }
    set = true;
    return *this;
}

LayoutFloat& LayoutFloat::operator=(float newValue)
{
    value = newValue;
    set = true;
    return *this;
}

LayoutInt& LayoutInt::operator=(const juce::String& text)
{
    // Reading stops at the first character that is not part of the number, so "12px" gives 12.
    value = propertyLeadingInteger(text);
    set = true;
    return *this;
}

LayoutInt& LayoutInt::operator=(int newValue)
{
    value = newValue;
    set = true;
    return *this;
}

LayoutIntArray& LayoutIntArray::operator=(const juce::String& text)
{
    values.clear();
    juce::StringArray tokens;
    // Commas are no separators here, but the text from toString can still be read back: "1, 2"
    // splits into "1," and "2", and the integer reading stops at the comma.
    tokens.addTokens(text, " \t\r\n", "\"");
    for (const auto& token : tokens)
        values.add(propertyLeadingInteger(token));
    set = true;
    return *this;
}

juce::String LayoutIntArray::toString() const
{
    juce::StringArray texts;
    for (int v : values)
        texts.add(juce::String(v));
    return texts.joinIntoString(", ");
}

LayoutPlacement& LayoutPlacement::operator=(const juce::String& text)
{
    // The single word "center" is not in the table, so it is mapped here to the code of "center
    // center".
    const int code = text == "center" ? centerCenter : propertyCodeOf(placementNames, text);
    if (code >= 0)
        placement = code;
    set = true;
    return *this;
}

juce::Justification LayoutPlacement::getJustification() const
{
    // Indexed by code; each entry is the sum of a horizontal and a vertical JUCE flag. "left top"
    // is 1 + 8 = 9 and "right bottom" is 2 + 16 = 18. A justification cannot fill, so "fill" gives
    // 36, centred both ways.
    static const int flags[] = { 9, 33, 17, 10, 34, 18, 12, 36, 20, 36 };
    return juce::Justification(placement >= 0 && placement <= 9 ? flags[placement] : 9);
}

juce::RectanglePlacement LayoutPlacement::getRectanglePlacement() const
{
    // The first nine entries are the justification flags plus 768, JUCE's doNotResize, so the
    // content keeps its size: 9 + 768 = 777. "fill" is fillDestination, 128, which scales the
    // content to cover the whole area.
    static const int flags[] = { 777, 801, 785, 778, 802, 786, 780, 804, 788, 128 };
    return juce::RectanglePlacement(placement >= 0 && placement <= 9 ? flags[placement] : 777);
}

juce::String LayoutPlacement::toString() const
{
    return placement >= 0 && placement <= 9 ? juce::String(placementNames[placement]) : juce::String("none");
}

LayoutPosition::LayoutPosition(const juce::String& initial)
{
    if (initial.isNotEmpty())
        operator=(initial);
}

// The form is chosen by the end of the text, and the order of the tests matters: "VW" and "VH"
// must come before "W" and "H", which would otherwise claim them. Numbers are whole, so "12.7px"
// gives 12, and text that fits no form and has no leading digits becomes 0 px.
LayoutPosition& LayoutPosition::operator=(const juce::String& source)
{
    if (source.isEmpty())
        return *this;
    const auto text = source.trim();
    if (text.endsWithChar('%'))
    {
        unit = percent;
        value = propertyLeadingInteger(propertyTrimEnd(text, "%"));
    }
    else if (text == "auto")
    {
        // isAuto looks for exactly this pair of percent and -1, so both must be set together.
        unit = percent;
        value = -1;
    }
    else if (text == "children")
    {
        unit = children;
        value = -3;
    }
    else if (text.endsWith("VW") || text.endsWith("VH"))
    {
        unit = text.endsWith("VW") ? viewportWidth : viewportHeight;
        // The "%" is trimmed last because it stands before the letters: "50%VW" becomes "50%" and
        // then "50".
        value = propertyLeadingInteger(propertyTrimEnd(propertyTrimEnd(propertyTrimEnd(text, "VW"), "VH"), "%"));
    }
    else if (text.endsWithChar('W') || text.endsWithChar('H'))
    {
        unit = ratio;
        // Written only in this branch, so it has a meaning only while the unit is ratio. "150%H"
        // gives 150 with the height as reference, "150%W" the same number with the width.
        ratioOfHeight = text.endsWithChar('H');
        value = propertyLeadingInteger(propertyTrimEnd(propertyTrimEnd(propertyTrimEnd(text, "W"), "H"), "%"));
    }
    else if (text == "text")
    {
        // The qualifier is needed because the local variable named text hides the enumerator.
        unit = LayoutPosition::text;
        value = -2;
    }
    else
    {
        unit = px;
        value = propertyLeadingInteger(propertyTrimEnd(text, "px"));
    }
    set = true;
    return *this;
}

LayoutPosition& LayoutPosition::operator=(int newValue)
{
    // A position that was "auto" keeps the unit percent, so assigning 100 turns it into 100% and
    // isAuto() becomes false.
    value = newValue;
    set = true;
    return *this;
}

LayoutRelativeTo& LayoutRelativeTo::operator=(const juce::String& text)
{
    // An unknown text gives -1 from the lookup, which is raised to 0. Unlike LayoutPlacement, the
    // former code is not kept.
    relativeTo = juce::jmax(0, propertyCodeOf(relativeToNames, text));
    set = true;
    return *this;
}

juce::String LayoutRelativeTo::toString() const
{
    return relativeTo >= 0 && relativeTo <= 5 ? juce::String(relativeToNames[relativeTo]) : juce::String("nothing");
}

LayoutRepeatType& LayoutRepeatType::operator=(const juce::String& text)
{
    repeat = juce::jmax(0, propertyCodeOf(repeatNames, text));
    set = true;
    return *this;
}

juce::String LayoutRepeatType::toString() const
{
    // The constructor takes any code, so one outside the table is shown as the first name instead
    // of being used as an index.
    return juce::String(repeatNames[repeat >= 0 && repeat <= 5 ? repeat : 0]);
}

LayoutString& LayoutString::operator=(const juce::String& newText)
{
    // An empty text is a value like any other here and raises the mark as well.
    text = newText;
    set = true;
    return *this;
}

LayoutStringArray& LayoutStringArray::operator=(const juce::String& text)
{
    // The new list replaces the old one, and an empty text leaves it empty but set. Blanks around
    // the commas stay in the items: "a, b" gives "a" and " b".
    items.clear();
    if (text.isNotEmpty())
        items.addTokens(text, ",", "");
    set = true;
    return *this;
}
} // namespace ormolay
