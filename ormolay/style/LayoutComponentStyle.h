#pragma once

#include "ormolay/style/LayoutProperties.h"
#include "ormolay/style/TemplatedString.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ormolay
{
class StyleClassTable;

/** The style of one skin element: its 93 typed properties, unset until a style class or attribute
    gives them, and the names of the classes it was built from (which may hold {{name}}
    placeholders or a condition and a colon in front). Copied by value. Message thread. */
class LayoutComponentStyle
{
public:
    LayoutComponentStyle() = default;
    LayoutComponentStyle(const LayoutComponentStyle&) = default;
    LayoutComponentStyle& operator=(const LayoutComponentStyle&) = default;
    virtual ~LayoutComponentStyle() = default;

    /** Same class texts in the same order and equal property values; set marks are not compared. */
    bool operator==(const LayoutComponentStyle& other) const;
    bool operator!=(const LayoutComponentStyle& other) const { return !operator==(other); }

    /** Marks every property unset (the values stay); with clearClasses the class list empties too. */
    void reset(bool clearClasses);
    /** Moves the other style's classes in front of className (appends them when it is empty or
        absent) and copies its set properties over this style's. */
    void mergeFrom(const LayoutComponentStyle& other, const juce::String& className);
    /** Copies the other style's set properties over this style's (the class list stays). */
    void mergeProperties(const LayoutComponentStyle& other);

    /** One property from its text (read as Windows-1252 when it is not UTF-8); false (and a
        console warning) for a name it does not know. "border", "border-radius", "padding" and
        "margin" set their four sides; names starting or ending with "_" and the drawable names
        are accepted and ignored. */
    bool setProperty(const juce::String& name, const juce::String& value);
    /** Every property from the element's attributes, in document order; the tag is the class name. */
    void readStyleClass(const juce::XmlElement& element);
    /** With add, appends the names of the text (blank-separated, double quotes grouping; read as
        Windows-1252 when it is not UTF-8); then applies the class list. */
    void setClassNames(const juce::String& text, const StyleClassTable& table, bool add);
    void addClassNames(const TemplatedStringArray& names, const StyleClassTable& table, bool add);
    /** Merges each resolved class of the list that the table holds, in order; a condition in
        front ("feature=Drumming:big") is tested first and dropped once it holds. */
    void applyClasses(const StyleClassTable& table);

    /** "osx..." (the OS policy), "plugin-video", "feature=<name>", "!feature=<name>"; else false. */
    static bool isConditionTrue(const juce::String& condition);
    /** The property names setProperty takes besides the shorthands, in the style's order. */
    static const juce::StringArray& getPropertyNames();
    /** The four shorthand names. */
    static const juce::StringArray& getShorthandNames();

    TemplatedStringArray classes;

    LayoutBool debug;
    LayoutBool persistantState;
    LayoutInt isOnDesktop;
    LayoutInt desktopFlags;
    LayoutBool forceOpaque;
    LayoutBool forceHandleMouseEvents;
    LayoutString inheritFrom;
    LayoutBool visible { true };
    LayoutFloat opacity { 1.0f };
    LayoutBool overflow;
    LayoutBool overflowVisible;
    LayoutPlacement overflowAlign { LayoutPlacement::rightTop };
    LayoutPosition x;
    LayoutPosition minX;
    LayoutPosition maxX;
    LayoutPosition y;
    LayoutPosition minY;
    LayoutPosition maxY;
    LayoutPosition width;
    LayoutPosition minWidth;
    LayoutPosition maxWidth;
    LayoutPosition height;
    LayoutPosition minHeight;
    LayoutPosition maxHeight;
    LayoutRelativeTo xPositionning;
    LayoutRelativeTo yPositionning;
    LayoutString fontFamily;
    LayoutPosition fontHeight;
    LayoutInt fontStyle;
    LayoutColor color;
    LayoutColor colorOver;
    LayoutColor colorDisabled;
    LayoutColor colorActive;
    LayoutColor colorActiveOver;
    LayoutColor colorActiveDisabled;
    LayoutPlacement textAlign;
    LayoutInt textElipsis { 1 };
    LayoutInt textTransform;
    LayoutColor borderColor;
    LayoutColor borderColorDisabled;
    LayoutColor borderColorActive;
    LayoutColor borderColorOver;
    LayoutColor borderColorActiveOver;
    LayoutInt borderType;
    LayoutInt borderTop;
    LayoutInt borderBottom;
    LayoutInt borderLeft;
    LayoutInt borderRight;
    LayoutInt borderRadiusTopLeft;
    LayoutInt borderRadiusBottomLeft;
    LayoutInt borderRadiusTopRight;
    LayoutInt borderRadiusBottomRight;
    LayoutInt marginTop;
    LayoutInt marginBottom;
    LayoutInt marginLeft;
    LayoutInt marginRight;
    LayoutInt paddingTop;
    LayoutInt paddingBottom;
    LayoutInt paddingLeft;
    LayoutInt paddingRight;
    LayoutColor backgroundColor;
    LayoutColor backgroundColorActive;
    LayoutColor backgroundColorOver;
    LayoutColor backgroundColorActiveOver;
    LayoutColor backgroundColorGradient;
    LayoutColor backgroundColorGradientActive;
    LayoutBool backgroundColorGradientIsRadial;
    LayoutColor backgroundOverlayColor;
    LayoutColor backgroundOverlayColorActive;
    LayoutString backgroundImage;
    LayoutString backgroundImageOver;
    LayoutString backgroundImageActive;
    LayoutString backgroundImageActiveOver;
    LayoutIntArray backgroundImageMap;
    LayoutPlacement backgroundAlign { LayoutPlacement::centerCenter };
    LayoutRepeatType backgroundRepeat;
    LayoutBool backgroundStretchImage;
    LayoutBool buttonStretchImage;
    LayoutIntArray buttonMap;
    LayoutString buttonNormal;
    LayoutString buttonOver;
    LayoutString buttonDown;
    LayoutString buttonDownOver;
    LayoutPlacement buttonAlign { LayoutPlacement::centerCenter };
    LayoutString buttonGhost;
    LayoutString buttonMask;
    LayoutInt buttonSliceCount;
    LayoutFloat buttonAngleOrigin;
    LayoutFloat buttonAngleStart;
    LayoutFloat buttonAngleEnd;
    LayoutBool buttonSliceHorizontal { true };
    LayoutStringArray effect;
    LayoutCursor cursor;

    /** visit(name, member pointer) for each of the 93 properties, in order. */
    template <typename Visitor>
    static void visitProperties(Visitor&& visit)
    {
        visit("debug", &LayoutComponentStyle::debug);
        visit("persistantState", &LayoutComponentStyle::persistantState);
        visit("isOnDesktop", &LayoutComponentStyle::isOnDesktop);
        visit("desktopFlags", &LayoutComponentStyle::desktopFlags);
        visit("forceOpaque", &LayoutComponentStyle::forceOpaque);
        visit("forceHandleMouseEvents", &LayoutComponentStyle::forceHandleMouseEvents);
        visit("inherit-from", &LayoutComponentStyle::inheritFrom);
        visit("visible", &LayoutComponentStyle::visible);
        visit("opacity", &LayoutComponentStyle::opacity);
        visit("overflow", &LayoutComponentStyle::overflow);
        visit("overflow-visible", &LayoutComponentStyle::overflowVisible);
        visit("overflow-align", &LayoutComponentStyle::overflowAlign);
        visit("x", &LayoutComponentStyle::x);
        visit("min-x", &LayoutComponentStyle::minX);
        visit("max-x", &LayoutComponentStyle::maxX);
        visit("y", &LayoutComponentStyle::y);
        visit("min-y", &LayoutComponentStyle::minY);
        visit("max-y", &LayoutComponentStyle::maxY);
        visit("width", &LayoutComponentStyle::width);
        visit("min-width", &LayoutComponentStyle::minWidth);
        visit("max-width", &LayoutComponentStyle::maxWidth);
        visit("height", &LayoutComponentStyle::height);
        visit("min-height", &LayoutComponentStyle::minHeight);
        visit("max-height", &LayoutComponentStyle::maxHeight);
        visit("xPositionning", &LayoutComponentStyle::xPositionning);
        visit("yPositionning", &LayoutComponentStyle::yPositionning);
        visit("font-family", &LayoutComponentStyle::fontFamily);
        visit("font-height", &LayoutComponentStyle::fontHeight);
        visit("font-style", &LayoutComponentStyle::fontStyle);
        visit("color", &LayoutComponentStyle::color);
        visit("color-over", &LayoutComponentStyle::colorOver);
        visit("color-disabled", &LayoutComponentStyle::colorDisabled);
        visit("color-active", &LayoutComponentStyle::colorActive);
        visit("color-active-over", &LayoutComponentStyle::colorActiveOver);
        visit("color-active-disabled", &LayoutComponentStyle::colorActiveDisabled);
        visit("text-align", &LayoutComponentStyle::textAlign);
        visit("text-elipsis", &LayoutComponentStyle::textElipsis);
        visit("text-transform", &LayoutComponentStyle::textTransform);
        visit("border-color", &LayoutComponentStyle::borderColor);
        visit("border-color-disabled", &LayoutComponentStyle::borderColorDisabled);
        visit("border-color-active", &LayoutComponentStyle::borderColorActive);
        visit("border-color-over", &LayoutComponentStyle::borderColorOver);
        visit("border-color-active-over", &LayoutComponentStyle::borderColorActiveOver);
        visit("border-type", &LayoutComponentStyle::borderType);
        visit("border-top", &LayoutComponentStyle::borderTop);
        visit("border-bottom", &LayoutComponentStyle::borderBottom);
        visit("border-left", &LayoutComponentStyle::borderLeft);
        visit("border-right", &LayoutComponentStyle::borderRight);
        visit("border-radius-top-left", &LayoutComponentStyle::borderRadiusTopLeft);
        visit("border-radius-bottom-left", &LayoutComponentStyle::borderRadiusBottomLeft);
        visit("border-radius-top-right", &LayoutComponentStyle::borderRadiusTopRight);
        visit("border-radius-bottom-right", &LayoutComponentStyle::borderRadiusBottomRight);
        visit("margin-top", &LayoutComponentStyle::marginTop);
        visit("margin-bottom", &LayoutComponentStyle::marginBottom);
        visit("margin-left", &LayoutComponentStyle::marginLeft);
        visit("margin-right", &LayoutComponentStyle::marginRight);
        visit("padding-top", &LayoutComponentStyle::paddingTop);
        visit("padding-bottom", &LayoutComponentStyle::paddingBottom);
        visit("padding-left", &LayoutComponentStyle::paddingLeft);
        visit("padding-right", &LayoutComponentStyle::paddingRight);
        visit("background-color", &LayoutComponentStyle::backgroundColor);
        visit("background-color-active", &LayoutComponentStyle::backgroundColorActive);
        visit("background-color-over", &LayoutComponentStyle::backgroundColorOver);
        visit("background-color-active-over", &LayoutComponentStyle::backgroundColorActiveOver);
        visit("background-color-gradient", &LayoutComponentStyle::backgroundColorGradient);
        visit("background-color-gradient-active", &LayoutComponentStyle::backgroundColorGradientActive);
        visit("background-color-gradient-is-radial", &LayoutComponentStyle::backgroundColorGradientIsRadial);
        visit("background-overlay-color", &LayoutComponentStyle::backgroundOverlayColor);
        visit("background-overlay-color-active", &LayoutComponentStyle::backgroundOverlayColorActive);
        visit("background-image", &LayoutComponentStyle::backgroundImage);
        visit("background-image-over", &LayoutComponentStyle::backgroundImageOver);
        visit("background-image-active", &LayoutComponentStyle::backgroundImageActive);
        visit("background-image-active-over", &LayoutComponentStyle::backgroundImageActiveOver);
        visit("background-image-map", &LayoutComponentStyle::backgroundImageMap);
        visit("background-align", &LayoutComponentStyle::backgroundAlign);
        visit("background-repeat", &LayoutComponentStyle::backgroundRepeat);
        visit("background-stretch-image", &LayoutComponentStyle::backgroundStretchImage);
        visit("button-stretch-image", &LayoutComponentStyle::buttonStretchImage);
        visit("button-map", &LayoutComponentStyle::buttonMap);
        visit("button-normal", &LayoutComponentStyle::buttonNormal);
        visit("button-over", &LayoutComponentStyle::buttonOver);
        visit("button-down", &LayoutComponentStyle::buttonDown);
        visit("button-down-over", &LayoutComponentStyle::buttonDownOver);
        visit("button-align", &LayoutComponentStyle::buttonAlign);
        visit("button-ghost", &LayoutComponentStyle::buttonGhost);
        visit("button-mask", &LayoutComponentStyle::buttonMask);
        visit("button-slice-count", &LayoutComponentStyle::buttonSliceCount);
        visit("button-angle-origin", &LayoutComponentStyle::buttonAngleOrigin);
        visit("button-angle-start", &LayoutComponentStyle::buttonAngleStart);
        visit("button-angle-end", &LayoutComponentStyle::buttonAngleEnd);
        visit("button-slice-horizontal", &LayoutComponentStyle::buttonSliceHorizontal);
        visit("effect", &LayoutComponentStyle::effect);
        visit("cursor", &LayoutComponentStyle::cursor);
    }
};

/** What the layout pass last applied to a component. */
class LayoutComponentDisplayedStyle
{
public:
    virtual ~LayoutComponentDisplayedStyle() = default;

    LayoutBool visible { true };
    LayoutPosition x, y, width, height;
    LayoutInt isOnDesktop;
};

/** The style classes by name, in the order they were first read. */
class StyleClassTable
{
public:
    /** Null when no class has the name. */
    const LayoutComponentStyle* find(const juce::String& name) const;
    /** Replaces a class of the name or adds it at the end. */
    void set(const juce::String& name, const LayoutComponentStyle& style);
    const juce::StringArray& getNames() const noexcept { return names; }
    int size() const noexcept { return names.size(); }
    void clear();

    /** Reads a skin's style sheet, a style container (one child element per class): each class is
        set and its name added to the order (the skin's classes in the order read so far), then the
        classes of the whole order that inherit are rebuilt (rebuildInheritingClasses). */
    void readStyleSheet(const juce::XmlElement& container, juce::StringArray& order);

    /** Rebuilds each class named in the order (a name may come more than once) that inherits: the
        classes of its "inherit-from" applied as they stand, then its own properties over them, its
        own class list kept. A class is skipped when neither it nor any class its last rebuild looked
        up has been set since that rebuild, and that rebuild missed no class and tested no
        condition: from the same entries the rebuild gives the style it already has. So a skin's
        style sheets, each followed by this over every class read so far, rebuild only what a
        sheet changed instead of every inheriting class of the skin after each sheet. */
    void rebuildInheritingClasses(const juce::StringArray& order);
    /** Called by a class list's walk when it tests a condition ("feature=..."): the rebuild under
        way depends on more than the table. */
    void noteConditionTested() const noexcept { lookupsLeaveTheTable = true; }

private:
    struct NameHash
    {
        size_t operator()(const juce::String& name) const noexcept { return static_cast<size_t>(name.hash()); }
    };
    struct Entry
    {
        LayoutComponentStyle style;
        uint64_t setAt = 0;                 // the table's count of sets when this one was set
        uint64_t rebuiltAt = 0;             // setAt of the last rebuild, 0 before the first
        std::vector<juce::String> lookedUp; // the names the last rebuild looked up
        bool rebuildAlways = true;          // the last rebuild missed a class or tested a condition
    };
    bool isRebuilt(const Entry& entry) const;

    // Looked up for every class of every element a skin builds; the order lives in names.
    std::unordered_map<juce::String, Entry, NameHash> styles;
    juce::StringArray names;
    uint64_t sets = 0;
    // While a rebuild resolves a class: the names it looks up, and whether it missed one or
    // tested a condition.
    mutable std::vector<juce::String>* lookups = nullptr;
    mutable bool lookupsLeaveTheTable = false;
};

/** False when the element's "feature" names a feature that is off, or its "notFeature" one that is on. */
bool isElementEnabled(const juce::XmlElement& element);
} // namespace ormolay
