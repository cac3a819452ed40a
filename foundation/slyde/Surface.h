#pragma once

#include "foundation/core/Notifier.h"
#include "foundation/slyde/Style.h"

#include <cstdint>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>

namespace slyde
{
/** Something with a name and a description that draws itself into a rectangle in one of four
    states (0 to 3). */
class Anchorable
{
public:
    virtual ~Anchorable() = default;
    virtual juce::String getAnchorName() const = 0;
    virtual juce::String getDescription() const = 0;
    virtual void drawAnchor(juce::Graphics& g, const juce::Rectangle<int>& area, int32_t state) = 0;
};

/** Up to four images, one per anchor state. */
class ImageList
{
public:
    ImageList() = default;
    ImageList(const juce::Image& a) : images { a } {}
    ImageList(const juce::Image& a, const juce::Image& b) : images { a, b } {}
    ImageList(const juce::Image& a, const juce::Image& b, const juce::Image& c) : images { a, b, c } {}
    ImageList(const juce::Image& a, const juce::Image& b, const juce::Image& c, const juce::Image& d)
        : images { a, b, c, d }
    {
    }
    /** The list then holds exactly that image. */
    ImageList& operator=(const juce::Image& image)
    {
        images = { image };
        return *this;
    }

    int size() const noexcept { return static_cast<int>(images.size()); }
    const juce::Image& operator[](int index) const { return images[static_cast<size_t>(index)]; }
    /** Those of the first image; 0 for an empty list. */
    int getWidth() const { return images.empty() ? 0 : images.front().getWidth(); }
    int getHeight() const { return images.empty() ? 0 : images.front().getHeight(); }
    /** Whether every image has the first one's size (true for zero or one image). */
    bool haveSameSize() const;

private:
    std::vector<juce::Image> images;

    JUCE_LEAK_DETECTOR(ImageList)
};

/** An anchor drawn as the image of its state. Name and description are the subclass's. */
class ImageAnchorable : public virtual Anchorable
{
public:
    /** Takes the list (null for none), deleting the previous one. */
    void setImages(ImageList* newImages) { images.reset(newImages); }

    /** The state's image scaled to fit the area and centred; nothing without one. */
    void drawAnchor(juce::Graphics& g, const juce::Rectangle<int>& area, int32_t state) override;

private:
    std::unique_ptr<ImageList> images;
};

/** The direction in which a surface lays out or fills: top to bottom (0), bottom to top (1, the
    default), left to right (2) or right to left (3). */
class Orientation
{
public:
    enum Kind : int32_t
    {
        topToBottom = 0,
        bottomToTop = 1,
        leftToRight = 2,
        rightToLeft = 3
    };

    Orientation(Kind k = bottomToTop) noexcept : kind(k) {}

    Kind getKind() const noexcept { return kind; }
    bool operator==(Orientation other) const noexcept { return kind == other.kind; }
    bool operator!=(Orientation other) const noexcept { return kind != other.kind; }

    bool isVertical() const noexcept { return kind == topToBottom || kind == bottomToTop; }
    bool isHorizontal() const noexcept { return !isVertical(); }
    /** Upwards or rightwards. */
    bool isForward() const noexcept { return kind == bottomToTop || kind == leftToRight; }
    /** Downwards or leftwards. */
    bool isReverse() const noexcept { return !isForward(); }

    /** 0 -> 1 -> 2 -> 3 -> 0. */
    Orientation next() const noexcept { return Orientation(static_cast<Kind>((kind + 1) % 4)); }
    /** Moves (x, y) one step along the direction: by dy vertically, by dx horizontally. */
    void step(int& x, int& y, int dx, int dy) const noexcept;
    /** A one-pixel line across the direction at the position: vertical from 0 to height for the
        vertical kinds, else horizontal from 0 to width. */
    void drawLine(juce::Graphics& g, int width, int height, int position) const;

private:
    Kind kind;
};

class Surface;

/** Told when a surface's style or orientation changed. */
class SurfaceListener
{
public:
    virtual ~SurfaceListener() = default;
    virtual void surfaceStyleChanged(const Surface* surface, const Style& style) = 0;
    virtual void surfaceOrientationChanged(const Surface* surface, Orientation orientation) = 0;
};

/** The presentation side shared by value editors, value viewers and any component that asks for
    one: a named object bound to one component, with an orientation, a mode and a text style that it
    holds itself or inherits from the surfaces above it. A component's class may be a surface
    itself (CustomSurface); any other component gets a ComponentSurface on demand (of), which lives
    and dies with it. Message thread only. */
class Surface : public virtual Anchorable
{
public:
    Surface();
    ~Surface() override;

    /** getName (). */
    juce::String getAnchorName() const override { return getName(); }
    /** The anchor name followed by "'s description". */
    juce::String getDescription() const override { return getAnchorName() + "'s description"; }
    /** A snapshot of the component scaled to fit the area and centred; the state is not used. */
    void drawAnchor(juce::Graphics& g, const juce::Rectangle<int>& area, int32_t state) override;

    virtual Orientation getOrientation() const { return orientation; }
    /** When it differs: stores it, orientationChanged, then tells the listeners. */
    virtual void setOrientation(Orientation newOrientation);
    /** Moves to the next orientation, orientationChanged, then tells the listeners. */
    virtual void cycleOrientation();

    /** A presentation setting of the owner's; 1 by default. */
    virtual int getMode() const { return mode; }
    /** When it differs: stores it, then the component is laid out and repainted. */
    virtual void setMode(int newMode);

    virtual juce::String getName() const = 0;
    virtual juce::Component* getComponent() const = 0;
    /** Null. */
    virtual void* getExtra() const { return nullptr; }
    /** Paints the surface in the style; nothing here. */
    virtual void paintSurface(juce::Graphics& g, const Style& style);
    /** Lays the component out again. */
    virtual void orientationChanged();
    /** The effective style changed (see notifyStyleChanged). */
    virtual void styleChanged() = 0;
    virtual int getWidth() const { return getComponent()->getWidth(); }
    virtual int getHeight() const { return getComponent()->getHeight(); }

    /** Null for null; the component itself when its class is a surface; else its ComponentSurface,
        created on first use. */
    static Surface* of(juce::Component* component);
    /** The surface of the component's parent; null without one. */
    Surface* getParentSurface() const;

    /** The own style of the first surface from this one up the parents that has one, else the
        process-wide default. */
    const Style& getStyle() const;
    /** Takes a copy of the effective style first when there is no own one; when the own style
        then differs from the given one, stores it, tells the component's subtree (styleChanged),
        repaints and tells the listeners. */
    void setStyle(const Style& newStyle);
    /** Drops the own style (the surface inherits again), repaints and tells the listeners. */
    void resetStyle();

    /** Adds the other surface's component as the last visible child of this one's. */
    void addSurface(Surface& other);
    void removeSurface(Surface& other);

    /** (0, 0, width, height) of the component. */
    juce::Rectangle<int> getLocalBounds() const;
    /** The anchor name in the style over the whole area, framed by a one-pixel outline. */
    void paintNameAndFrame(juce::Graphics& g, const Style& style);

    /** styleChanged for every component of the subtree whose class is a surface, children before
        their parent, siblings in order. */
    static void notifyStyleChanged(juce::Component* component);

    void addSurfaceListener(SurfaceListener* listener) { listeners.addListener(listener); }
    void removeSurfaceListener(SurfaceListener* listener) { listeners.removeListener(listener); }

protected:
    /** "surface" and a process-wide count of the surfaces made before. */
    const juce::String& getOwnName() const noexcept { return name; }

private:
    juce::String name;
    int mode = 1;
    Orientation orientation;
    std::unique_ptr<Style> style;
    core::Notifier<Surface, SurfaceListener> listeners;

    JUCE_LEAK_DETECTOR(Surface)
};

/** The surface of a component whose class is not one. It listens to the component and is deleted
    when the component is; deleting it directly deletes the component too. */
class ComponentSurface : public virtual Surface, private juce::ComponentListener
{
public:
    /** Becomes the component's surface. */
    explicit ComponentSurface(juce::Component& component);
    /** Leaves the component; deletes it unless the component is the one going away. */
    ~ComponentSurface() override;

    /** The surface of the component, or null. */
    static ComponentSurface* find(const juce::Component* component);

    /** The component's name, else the surface's own. */
    juce::String getName() const override;
    juce::Component* getComponent() const override { return component; }
    /** The component's own paint, the graphics state kept. */
    void paintSurface(juce::Graphics& g, const Style& style) override;
    void styleChanged() override {}

private:
    void componentBeingDeleted(juce::Component& component) override;

    bool ownsComponent = true;
    juce::Component* component;

    JUCE_LEAK_DETECTOR(ComponentSurface)
};
} // namespace slyde
