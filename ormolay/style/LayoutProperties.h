#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
class SkinSource;

/** The base of the typed style values: whether a style gave the value (its set mark). Merging
    styles copies only values whose mark is raised. Message thread. */
class LayoutSettableProperty
{
public:
    virtual ~LayoutSettableProperty() = default;
    bool isSet() const noexcept { return set; }
    void setSet(bool isNowSet) noexcept { set = isNowSet; }

protected:
    bool set = false;
};

/** A flag; a text ending in "!" overrides, so that a later style without "!" cannot change it. */
class LayoutBool : public LayoutSettableProperty
{
public:
    explicit LayoutBool(bool initial = false) : value(initial) {}
    /** "true", "false" (a trailing "!" overrides, and the flag then holds the value given), or a key
        condition ("shift + cmd + A", "!" in front negating): whether that key is down now. */
    LayoutBool& operator=(const juce::String& text);
    /** Sets the value only; an override in force stays in force. */
    LayoutBool& operator=(bool newValue);
    /** The merge of another style's flag (the mark is raised): an overriding flag is not changed
        by one that does not override. Plain copies of styles copy everything. */
    void mergeFrom(const LayoutBool& other);
    LayoutBool(const LayoutBool&) = default;
    LayoutBool& operator=(const LayoutBool&) = default;

    bool getValue() const noexcept { return overridden ? alternative : value; }
    bool isOverridden() const noexcept { return overridden; }
    bool operator==(const LayoutBool& other) const noexcept { return value == other.value; }
    bool operator!=(const LayoutBool& other) const noexcept { return !operator==(other); }

private:
    bool value = false;
    bool overridden = false;
    bool alternative = false;
};

/** A 32-bit ARGB colour. */
class LayoutColor : public LayoutSettableProperty
{
public:
    explicit LayoutColor(juce::Colour initial = juce::Colour()) : colour(initial) {}
    LayoutColor& operator=(const juce::String& text);
    LayoutColor& operator=(juce::Colour newColour);
    LayoutColor(const LayoutColor&) = default;
    LayoutColor& operator=(const LayoutColor&) = default;

    juce::Colour getColour() const noexcept { return colour; }
    /** AARRGGBB, upper case. */
    juce::String toString() const { return colour.toDisplayString(true); }
    bool operator==(const LayoutColor& other) const noexcept { return colour == other.colour; }
    bool operator!=(const LayoutColor& other) const noexcept { return !operator==(other); }

    /** The colour a skin text describes: AARRGGBB or RRGGBB hexadecimal, "0x" + eight digits, "#"
        with one to six digits, rgb(r, g, b) or rgb(r%, g%, b%), a colour name, each possibly
        wrapped in darker(), brighter(), contrasting(), withHue() and the other colour functions
        with a number after the last comma. Unreadable texts give opaque white. */
    static juce::Colour parseColour(const juce::String& text);

private:
    juce::Colour colour;
};

/** A standard mouse cursor (juce::MouseCursor::StandardCursorType numbering), an image of the
    skin, or the parent's cursor. */
class LayoutCursor : public LayoutSettableProperty
{
public:
    explicit LayoutCursor(int standard = juce::MouseCursor::NormalCursor) : standardCursor(standard) {}
    LayoutCursor& operator=(const juce::String& text);
    LayoutCursor(const LayoutCursor&) = default;
    LayoutCursor& operator=(const LayoutCursor&) = default;

    int getStandardCursor() const noexcept { return standardCursor; }
    bool isFromParent() const noexcept { return fromParent; }
    /** The image name, or the standard cursor's name ("NormalCursor" for the parent's and unknown codes). */
    juce::String toString() const;
    /** The image of the source as a cursor with its hot spot at the corner when there is one,
        else the standard cursor. */
    juce::MouseCursor getMouseCursor(SkinSource* source) const;
    bool operator==(const LayoutCursor& other) const noexcept { return standardCursor == other.standardCursor; }
    bool operator!=(const LayoutCursor& other) const noexcept { return !operator==(other); }

    /** The names of codes 1 to 19. */
    static const juce::StringArray& getCursorNames();

private:
    int standardCursor;
    juce::String customImage;
    bool fromParent = false;
};

class LayoutFloat : public LayoutSettableProperty
{
public:
    explicit LayoutFloat(float initial = 0.0f) : value(initial) {}
    /** A number, or "pi", "2*pi", "3*pi/2", "pi/2"; another text with "pi" keeps the value. */
    LayoutFloat& operator=(const juce::String& text);
    LayoutFloat& operator=(float newValue);
    LayoutFloat(const LayoutFloat&) = default;
    LayoutFloat& operator=(const LayoutFloat&) = default;

    float getValue() const noexcept { return value; }
    bool operator==(const LayoutFloat& other) const noexcept { return value == other.value; }
    bool operator!=(const LayoutFloat& other) const noexcept { return !operator==(other); }

private:
    float value;
};

class LayoutInt : public LayoutSettableProperty
{
public:
    /** A default that no style gave: the mark stays down. */
    explicit LayoutInt(int initial = 0) : value(initial) {}
    /** The leading integer (blanks and a sign allowed; 0 without digits). */
    LayoutInt& operator=(const juce::String& text);
    LayoutInt& operator=(int newValue);
    LayoutInt(const LayoutInt&) = default;
    LayoutInt& operator=(const LayoutInt&) = default;

    int getValue() const noexcept { return value; }
    bool operator==(const LayoutInt& other) const noexcept { return value == other.value; }
    bool operator!=(const LayoutInt& other) const noexcept { return !operator==(other); }

private:
    int value;
};

/** Integers separated by white space (a slice map). */
class LayoutIntArray : public LayoutSettableProperty
{
public:
    LayoutIntArray() = default;
    LayoutIntArray& operator=(const juce::String& text);
    LayoutIntArray(const LayoutIntArray&) = default;
    LayoutIntArray& operator=(const LayoutIntArray&) = default;

    int size() const noexcept { return values.size(); }
    /** 0 outside the array. */
    int get(int index) const { return values[index]; }
    void clear() { values.clear(); }
    /** "1, 2, 3". */
    juce::String toString() const;
    bool operator==(const LayoutIntArray& other) const { return values == other.values; }
    bool operator!=(const LayoutIntArray& other) const { return !operator==(other); }

private:
    juce::Array<int> values;
};

/** Where a text or picture sits in its box: codes 0 to 9 of "left top" ... "fill". */
class LayoutPlacement : public LayoutSettableProperty
{
public:
    enum Code
    {
        leftTop,
        leftCenter,
        leftBottom,
        rightTop,
        rightCenter,
        rightBottom,
        centerTop,
        centerCenter,
        centerBottom,
        fill
    };

    explicit LayoutPlacement(int code = leftTop) : placement(code) {}
    /** One of the ten texts ("center" too); another text keeps the code. */
    LayoutPlacement& operator=(const juce::String& text);
    LayoutPlacement(const LayoutPlacement&) = default;
    LayoutPlacement& operator=(const LayoutPlacement&) = default;

    int getValue() const noexcept { return placement; }
    juce::Justification getJustification() const;
    juce::RectanglePlacement getRectanglePlacement() const;
    /** The code's text; "none" outside 0 to 9. */
    juce::String toString() const;
    bool operator==(const LayoutPlacement& other) const noexcept { return placement == other.placement; }
    bool operator!=(const LayoutPlacement& other) const noexcept { return !operator==(other); }

private:
    int placement;
};

/** A position or size: pixels, a percentage of the parent, a ratio of the other dimension, a
    percentage of the window, or one of the automatic sizes ("auto" -1, "text" -2, "children" -3). */
class LayoutPosition : public LayoutSettableProperty
{
public:
    enum Unit
    {
        px,
        percent,
        children,
        text,
        ratio,
        viewportWidth,
        viewportHeight
    };

    /** An empty text leaves the position unset at 0 px; another is parsed and sets it. */
    explicit LayoutPosition(const juce::String& initial = {});
    /** An empty text changes nothing. */
    LayoutPosition& operator=(const juce::String& text);
    /** The number only; the unit stays. */
    LayoutPosition& operator=(int newValue);
    LayoutPosition(const LayoutPosition&) = default;
    LayoutPosition& operator=(const LayoutPosition&) = default;

    int getUnit() const noexcept { return unit; }
    int getValue() const noexcept { return value; }
    int getRawValue() const noexcept { return value; }
    bool isAbsolute() const noexcept { return unit == px; }
    bool isRelative() const noexcept { return unit != px; }
    bool isAuto() const noexcept { return unit == percent && value == -1; }
    bool isRatioOfHeight() const noexcept { return ratioOfHeight; }
    /** The layout pass that last cached a computed length here (-1: none). */
    int getLayoutPass() const noexcept { return layoutPass; }
    void setLayoutPass(int pass) noexcept { layoutPass = pass; }
    /** Compares the numbers only ("50%" equals "50px"). */
    bool operator==(const LayoutPosition& other) const noexcept { return value == other.value; }
    bool operator!=(const LayoutPosition& other) const noexcept { return !operator==(other); }

private:
    int unit = px;
    bool ratioOfHeight = false;
    int value = 0;
    int layoutPass = -1;
};

/** How a component is placed along one axis of its parent: 0 "absolute", 1 "top", 2 "bottom",
    3 "left", 4 "right", 5 "center". */
class LayoutRelativeTo : public LayoutSettableProperty
{
public:
    explicit LayoutRelativeTo(int code = 0) : relativeTo(code) {}
    /** Another text gives "absolute". */
    LayoutRelativeTo& operator=(const juce::String& text);
    LayoutRelativeTo(const LayoutRelativeTo&) = default;
    LayoutRelativeTo& operator=(const LayoutRelativeTo&) = default;

    int getValue() const noexcept { return relativeTo; }
    /** "nothing" outside 0 to 5. */
    juce::String toString() const;
    bool operator==(const LayoutRelativeTo& other) const noexcept { return relativeTo == other.relativeTo; }
    bool operator!=(const LayoutRelativeTo& other) const noexcept { return !operator==(other); }

private:
    int relativeTo;
};

/** Background repetition: 0 "no-repeat", 1 "repeat", 2 "repeat-x", 3 "repeat-y", 4 "sliced-x",
    5 "sliced-y". */
class LayoutRepeatType : public LayoutSettableProperty
{
public:
    explicit LayoutRepeatType(int code = 0) : repeat(code) {}
    /** Another text gives "no-repeat". */
    LayoutRepeatType& operator=(const juce::String& text);
    LayoutRepeatType(const LayoutRepeatType&) = default;
    LayoutRepeatType& operator=(const LayoutRepeatType&) = default;

    int getValue() const noexcept { return repeat; }
    juce::String toString() const;
    bool operator==(const LayoutRepeatType& other) const noexcept { return repeat == other.repeat; }
    bool operator!=(const LayoutRepeatType& other) const noexcept { return !operator==(other); }

private:
    int repeat;
};

class LayoutString : public LayoutSettableProperty
{
public:
    explicit LayoutString(const juce::String& initial = {}) : text(initial) {}
    LayoutString& operator=(const juce::String& newText);
    LayoutString(const LayoutString&) = default;
    LayoutString& operator=(const LayoutString&) = default;

    juce::String getValue() const { return text; }
    bool operator==(const LayoutString& other) const { return text == other.text; }
    bool operator!=(const LayoutString& other) const { return !operator==(other); }

private:
    juce::String text;
};

/** Texts separated by "," (kept as they are, empty ones too). */
class LayoutStringArray : public LayoutSettableProperty
{
public:
    LayoutStringArray() = default;
    LayoutStringArray& operator=(const juce::String& text);
    LayoutStringArray(const LayoutStringArray&) = default;
    LayoutStringArray& operator=(const LayoutStringArray&) = default;

    int size() const noexcept { return items.size(); }
    /** Empty outside the array. */
    juce::String get(int index) const { return items[index]; }
    void clear() { items.clear(); }
    juce::String toString() const { return items.joinIntoString(","); }
    bool operator==(const LayoutStringArray& other) const { return items == other.items; }
    bool operator!=(const LayoutStringArray& other) const { return !operator==(other); }

private:
    juce::StringArray items;
};
} // namespace ormolay
