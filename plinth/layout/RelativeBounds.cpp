#include "plinth/layout/RelativeBounds.h"

#include <cmath>
#include <limits>

// Text form, one token per number (x, y, width, height), letters case-sensitive and anywhere in a token:
//   position: "%" proportional (the number is a percentage), "R" from the end, "C" from the centre,
//             then "r" end-aligned or "c" centre-aligned; no letter: from the start, start-aligned.
//   size:     "%" a percentage of the parent, "M" the parent minus the number; no letter: pixels.
// Numbers are read as juce::String::getDoubleValue does: a leading number, the rest ignored.

namespace plinth
{
namespace
{
// The parent's coordinates are taken as whole numbers with the fraction cut off.
int toWhole(double d) noexcept
{
    if (!(d == d))
        return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<int>::max());
    return static_cast<int>(juce::jlimit(lo, hi, d));
}

// Nearest whole number, halves to the even neighbour (the framework's rounding).
int roundEven(double d) noexcept { return juce::roundToInt(d); }

juce::String numberText(double value, bool percentage)
{
    // A percentage keeps three decimals, pixels two; "+ 0.0" turns -0 into 0.
    const double rounded =
        percentage ? std::nearbyint(value * 100000.0) / 1000.0 : std::nearbyint(value * 100.0) / 100.0;
    return juce::String(rounded + 0.0);
}

void parsePosition(const juce::String& token, double& value, uint8_t& mode)
{
    int alignment = RelativeBounds::alignStart;
    if (token.containsChar('r'))
        alignment = RelativeBounds::alignEnd;
    else if (token.containsChar('c'))
        alignment = RelativeBounds::alignCentre;

    int anchor = RelativeBounds::fromStart;
    if (token.containsChar('%'))
    {
        anchor = RelativeBounds::proportional;
        value = token.removeCharacters("%rcRC").getDoubleValue() / 100.0;
    }
    else
    {
        if (token.containsChar('R'))
            anchor = RelativeBounds::fromEnd;
        else if (token.containsChar('C'))
            anchor = RelativeBounds::fromCentre;
        value = token.removeCharacters("rcRC").getDoubleValue();
    }
    mode = static_cast<uint8_t>(alignment | anchor);
}

void parseSize(const juce::String& token, double& value, uint8_t& type)
{
    if (token.containsChar('%'))
    {
        type = RelativeBounds::proportionalSize;
        value = token.upToFirstOccurrenceOf("%", false, false).getDoubleValue() / 100.0;
    }
    else
    {
        type = token.containsChar('M') ? RelativeBounds::parentMinus : RelativeBounds::absoluteSize;
        value = token.getDoubleValue();
    }
}

juce::String positionText(double value, uint8_t mode)
{
    const int anchor = mode & 120;
    const int alignment = mode & 7;
    juce::String s = numberText(value, anchor == RelativeBounds::proportional);
    if (anchor == RelativeBounds::proportional)
        s << "%";
    else if (anchor == RelativeBounds::fromEnd)
        s << "R";
    else if (anchor == RelativeBounds::fromCentre)
        s << "C";
    if (alignment == RelativeBounds::alignEnd)
        s << "r";
    else if (alignment == RelativeBounds::alignCentre)
        s << "c";
    return s;
}

juce::String sizeText(double value, uint8_t type)
{
    juce::String s = numberText(value, type == RelativeBounds::proportionalSize);
    if (type == RelativeBounds::proportionalSize)
        s << "%";
    else if (type == RelativeBounds::parentMinus)
        s << "M";
    return s;
}
} // namespace

RelativeBounds::RelativeBounds(const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens(text, " \t\r\n", "");
    auto token = [&tokens](int i) { return i < tokens.size() ? tokens[i] : juce::String(); };
    parsePosition(token(0), x, xMode);
    parsePosition(token(1), y, yMode);
    parseSize(token(2), width, widthType);
    parseSize(token(3), height, heightType);
}

bool RelativeBounds::operator==(const RelativeBounds& other) const noexcept
{
    return x == other.x && y == other.y && width == other.width && height == other.height && xMode == other.xMode
           && yMode == other.yMode && widthType == other.widthType && heightType == other.heightType;
}

juce::String RelativeBounds::toString() const
{
    return positionText(x, xMode) + " " + positionText(y, yMode) + " " + sizeText(width, widthType) + " "
           + sizeText(height, heightType);
}

void RelativeBounds::resolveAxis(int mode, int sizeType, int parentStart, double positionValue, double sizeValue,
                                 int parentExtent, double& outPosition, double& outSize)
{
    int size = 0;
    if (sizeType == parentMinus)
        size = juce::jmax(0, parentExtent - roundEven(sizeValue));
    else if (sizeType == proportionalSize)
        size = roundEven(sizeValue * parentExtent);
    else
        size = roundEven(sizeValue);

    double position = 0.0;
    switch (mode & 120)
    {
        case fromEnd: position = static_cast<double>(parentStart) + parentExtent - positionValue; break;
        case fromCentre: position = static_cast<double>(parentStart + parentExtent / 2) + positionValue; break;
        case proportional: position = parentStart + positionValue * parentExtent; break;
        default: position = parentStart + positionValue; break;
    }

    if ((mode & alignEnd) != 0)
        position -= size;
    else if ((mode & alignCentre) != 0)
        position -= size / 2.0;

    outPosition = position;
    outSize = size;
}

void RelativeBounds::resolveUnrounded(juce::Rectangle<double> parent, double& outX, double& outY, double& outW,
                                      double& outH) const
{
    resolveAxis(xMode, widthType, toWhole(parent.getX()), x, width, toWhole(parent.getWidth()), outX, outW);
    resolveAxis(yMode, heightType, toWhole(parent.getY()), y, height, toWhole(parent.getHeight()), outY, outH);
}

juce::Rectangle<double> RelativeBounds::resolve(juce::Rectangle<double> parent) const
{
    double rx, ry, rw, rh;
    resolveUnrounded(parent, rx, ry, rw, rh);
    return { static_cast<double>(roundEven(rx)), static_cast<double>(roundEven(ry)), rw, rh };
}

void RelativeBounds::applyTo(juce::Component& component) const
{
    const auto r = resolve({ 0.0, 0.0, static_cast<double>(component.getParentWidth()),
                             static_cast<double>(component.getParentHeight()) });
    component.setBounds(roundEven(r.getX()), roundEven(r.getY()), roundEven(r.getWidth()), roundEven(r.getHeight()));
}

void RelativeBounds::setFromBoundsAxis(double& positionValue, double& sizeValue, int mode, int sizeType,
                                       int parentStart, double position, double size, int parentExtent)
{
    if (sizeType == parentMinus)
        sizeValue = parentExtent - size;
    else if (sizeType == proportionalSize)
    {
        if (parentExtent > 0)
            sizeValue = size / parentExtent;
    }
    else
        sizeValue = size;

    double anchorPoint = position;
    if ((mode & alignEnd) != 0)
        anchorPoint += size;
    else if ((mode & alignCentre) != 0)
        anchorPoint += size / 2.0;

    switch (mode & 120)
    {
        case proportional:
            if (parentExtent > 0)
                positionValue = (anchorPoint - parentStart) / parentExtent;
            break;
        case fromEnd: positionValue = (static_cast<double>(parentStart) + parentExtent) - anchorPoint; break;
        case fromCentre: positionValue = anchorPoint - static_cast<double>(parentStart + parentExtent / 2); break;
        default: positionValue = anchorPoint - parentStart; break;
    }
}

void RelativeBounds::setFromBounds(juce::Rectangle<double> parent, double bx, double by, double bw, double bh)
{
    setFromBoundsAxis(x, width, xMode, widthType, toWhole(parent.getX()), bx, bw, toWhole(parent.getWidth()));
    setFromBoundsAxis(y, height, yMode, heightType, toWhole(parent.getY()), by, bh, toWhole(parent.getHeight()));
}

void RelativeBounds::setFromBounds(juce::Rectangle<double> bounds, juce::Rectangle<double> parent)
{
    setFromBounds(parent, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
}

void RelativeBounds::setFromComponent(juce::Component& component)
{
    juce::Rectangle<double> parent;
    if (component.getParentComponent() != nullptr || component.isOnDesktop())
        parent = { 0.0, 0.0, static_cast<double>(component.getParentWidth()),
                   static_cast<double>(component.getParentHeight()) };
    setFromBounds(component.getBounds().toDouble(), parent);
}

void RelativeBounds::setModes(int xAlignment, int xAnchor, int newWidthType, int yAlignment, int yAnchor,
                              int newHeightType, juce::Rectangle<double> parent)
{
    auto convert = [](double& position, double& size, uint8_t& mode, uint8_t& type, int newMode, int newType,
                      int parentStart, int parentExtent) {
        if (newMode == mode && newType == type)
            return;
        double p, s;
        resolveAxis(mode, type, parentStart, position, size, parentExtent, p, s);
        mode = static_cast<uint8_t>(newMode);
        type = static_cast<uint8_t>(newType);
        setFromBoundsAxis(position, size, mode, type, parentStart, p, s, parentExtent);
    };
    convert(x, width, xMode, widthType, xAlignment | xAnchor, newWidthType, toWhole(parent.getX()),
            toWhole(parent.getWidth()));
    convert(y, height, yMode, heightType, yAlignment | yAnchor, newHeightType, toWhole(parent.getY()),
            toWhole(parent.getHeight()));
}

bool RelativeBounds::isPlainAbsolute() const noexcept
{
    return xMode == fromStart && yMode == fromStart && widthType == absoluteSize && heightType == absoluteSize;
}
} // namespace plinth
