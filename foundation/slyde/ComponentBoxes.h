#pragma once

#include "plinth/layout/RelativeBounds.h"

#include <deque>
#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

namespace slyde
{
/** Gives a mixin the component it is part of (found at run time on first use). */
class ComponentMixin
{
public:
    virtual ~ComponentMixin() = default;

protected:
    juce::Component* getOwnComponent();

private:
    bool resolve = true;
    juce::Component* component = nullptr;
};

/** Switches between a horizontal (state 0) and a vertical (state 1) arrangement: when enabled,
    from its component's shape (not wider than high is vertical); otherwise as set from outside.
    The inverted flag turns the axis. */
class Rocking : public virtual ComponentMixin, public juce::ComponentListener
{
public:
    ~Rocking() override;

    /** Enabling computes the state at once and follows the component's resizes. (Not called
        setEnabled: a box is a juce::Component, whose setEnabled means something else.) */
    void setRockingEnabled(bool shouldBeEnabled);
    /** Turns the axis for good. */
    void setInverted();
    bool isInverted() const noexcept { return inverted; }
    int getState() const noexcept { return state; }
    /** Stores a different state and tells rockingChanged. */
    void setState(int newState);
    /** Gives the other the opposite of this state. */
    void setOppositeState(Rocking& other);
    /** 0: children along the width; 1: along the height. */
    int getAxis() const noexcept;
    /** Vertical without inversion: the last child comes first where the layout cares. */
    bool isMirrored() const noexcept { return state == 1 && !inverted; }

    virtual int computeState();
    /** Lays the component out again (resized). */
    virtual void rockingChanged();

    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

private:
    bool enabled = false;
    bool inverted = false;
    int state = 0;
};

/** Which side of a target component its component lies on: 1 left of the target's centre, 0 right. */
class Orientable : public virtual ComponentMixin, public juce::ComponentListener
{
public:
    ~Orientable() override;

    /** Null detaches. */
    void setTarget(juce::Component* newTarget);
    int getSide() const noexcept { return side; }
    void setSide(int newSide);
    bool isOnRight() const noexcept { return side == 0; }
    bool isOnLeft() const noexcept { return side == 1; }

    /** Recomputes the side from the target, then lays the component out again. */
    virtual void sideChanged();

    void componentBeingDeleted(juce::Component& component) override;

private:
    int computeSide();

    int side = 1;
    juce::Component* target = nullptr;
};

/** A layout container: it owns its children and places them whenever it is resized or (once it has
    a size) its children change. Clicks go to the children, never to the box. */
class ComponentBox : public juce::Component, public Rocking, public Orientable
{
public:
    explicit ComponentBox(float marginRatio);
    /** Deletes the children, last first. */
    ~ComponentBox() override;

    virtual void paintPlaceholder(juce::Graphics& g) = 0;
    virtual void layOut() {}
    virtual int getMaxNumChildren() const;
    /** Hands the state down to the nested boxes, then lays out. */
    void rockingChanged() override;

    void setMarginRatio(float ratio);
    /** min(width, height) x the margin ratio, rounded; 0 for an empty box. */
    int getMargin() const;

    void childrenChanged() override;
    void resized() override;

protected:
    /** Sets bounds given along the box's axis: main position and extent, side position and extent. */
    void place(juce::Component* child, int mainPosition, int mainExtent, int sidePosition, int sideExtent);
    int getMainLength() const { return getAxis() == 0 ? getWidth() : getHeight(); }
    int getBreadth() const { return getAxis() == 0 ? getHeight() : getWidth(); }

private:
    float marginRatio;

    JUCE_LEAK_DETECTOR(ComponentBox)
};

/** A named leaf of a layout into which content is put later, by name. Its one child fills it;
    without one it shows its name. */
class ComponentSlot : public ComponentBox
{
public:
    explicit ComponentSlot(const juce::String& slotName);

    /** Replaces the content, deleting the old one (nothing when it already is the content). */
    void setContent(juce::Component* content);
    juce::Component* getContent() const { return getChildComponent(0); }
    /** Takes the content out without deleting it. */
    juce::Component* releaseContent();

    /** The first slot of that name among the root's children, else in each child box, depth first. */
    static ComponentSlot* find(juce::Component& root, const juce::String& name);
    /** Puts the content (owned from now on) into the slot; false, and the content deleted, without one. */
    static bool fill(juce::Component& root, juce::Component* content, const juce::String& name);
    static juce::Component* getContent(juce::Component& root, const juce::String& name);
    static juce::Component* release(juce::Component& root, const juce::String& name);
    /** Exchanges two slots' contents; a content whose new slot is missing is deleted. */
    static void swap(juce::Component& root, const juce::String& firstName, const juce::String& secondName);
    /** The names of the slots (and named leaf boxes) under the root, in layout order. */
    static juce::StringArray getNames(juce::Component& root);

    void layOut() override;
    int getMaxNumChildren() const override { return 1; }
    void paintPlaceholder(juce::Graphics& g) override;
    void paint(juce::Graphics& g) override;

private:
    JUCE_LEAK_DETECTOR(ComponentSlot)
};

/** Every child fills the box. */
class StackBox : public ComponentBox
{
public:
    StackBox() : ComponentBox(0.0f) {}
    void layOut() override;
    void paintPlaceholder(juce::Graphics&) override {}

private:
    JUCE_LEAK_DETECTOR(StackBox)
};

/** The children in one row or column of equal extents, with the margin around and between them. */
class FlatBox : public ComponentBox
{
public:
    explicit FlatBox(float marginRatio) : ComponentBox(marginRatio) {}
    void layOut() override;
    void paintPlaceholder(juce::Graphics& g) override;

private:
    JUCE_LEAK_DETECTOR(FlatBox)
};

/** Two children split by a share: above 0 the first child's fraction (rounded down), else minus
    the share is the first child's extent in pixels. Other numbers of children lie as in a FlatBox. */
class DualBox : public FlatBox
{
public:
    explicit DualBox(float firstShare) : FlatBox(0.0f), share(firstShare) {}

    void setShare(float newShare);
    /** The second child's fraction. */
    void setSecondShare(float secondShare) { setShare(1.0f - secondShare); }
    float getShare() const noexcept { return share; }
    /** The two children's bounds as layOut gives them. */
    void getChildBounds(juce::Rectangle<int>& first, juce::Rectangle<int>& second) const;

    void layOut() override;
    int getMaxNumChildren() const override { return 2; }
    void paintPlaceholder(juce::Graphics& g) override;

private:
    juce::Rectangle<int> bounds(int mainPosition, int mainExtent, int sidePosition, int sideExtent) const;

    float share;

    JUCE_LEAK_DETECTOR(DualBox)
};

/** A centre child (child 1) between two equal wings; a mirrored box puts child 2 first. */
class ButterflyBox : public ComponentBox
{
public:
    explicit ButterflyBox(float centreShare) : ComponentBox(0.0f), share(centreShare) {}

    void setShare(float newShare);
    float getShare() const noexcept { return share; }

    void layOut() override;
    int getMaxNumChildren() const override { return 3; }
    void paintPlaceholder(juce::Graphics& g) override;

private:
    float share;

    JUCE_LEAK_DETECTOR(ButterflyBox)
};

/** Child i at relative bounds i. */
class PositioningBox : public ComponentBox
{
public:
    PositioningBox() : ComponentBox(0.0f) {}

    void addBounds(const plinth::RelativeBounds& bounds);
    void clearBounds();
    int getNumBounds() const noexcept { return static_cast<int>(boundsList.size()); }

    void layOut() override;
    int getMaxNumChildren() const override { return getNumBounds(); }
    void paintPlaceholder(juce::Graphics&) override {}

private:
    std::vector<plinth::RelativeBounds> boundsList;

    JUCE_LEAK_DETECTOR(PositioningBox)
};

/** Its first child sized within limits, at the top left or centred. */
class ConstrainingBox : public ComponentBox
{
public:
    ConstrainingBox() : ComponentBox(0.0f) {}

    void setLimits(int minWidth, int minHeight, int maxWidth, int maxHeight, bool centreHorizontally,
                   bool centreVertically);

    void layOut() override;
    int getMaxNumChildren() const override { return 1; }
    void paintPlaceholder(juce::Graphics&) override {}

private:
    juce::ComponentBoundsConstrainer constrainer;
    bool centreH = false;
    bool centreV = false;

    JUCE_LEAK_DETECTOR(ConstrainingBox)
};

/** Builds a tree of boxes: a stack of open boxes whose top receives what is added. It owns
    nothing; a finished root is taken with end. */
class LayoutBuilder
{
public:
    enum Kind
    {
        flat = 0,        // ratio: margin ratio
        stack = 1,       // ratio unused
        dual = 2,        // ratio: share
        butterfly = 3,   // ratio: share
        positioning = 4, // ratio unused
        constraining = 5 // ratio unused
    };

    /** A new box of the kind (owned by the caller), or null for an unknown kind. */
    static ComponentBox* createBox(int kind, float ratio);
    /** The same, named unless the name is empty. */
    static ComponentBox* createBox(int kind, const juce::String& name, float ratio);

    /** Opens a box without a parent. */
    void beginRoot(int kind, const juce::String& name, float ratio);
    /** Opens a box inside the top box. */
    void begin(int kind, const juce::String& name, float ratio);
    /** Opens a box inside the top box, which must be a positioning box, at the bounds text. */
    void beginPositioned(const juce::String& boundsText, int kind, const juce::String& name, float ratio);
    void addPositionedSlot(const juce::String& boundsText, const juce::String& slotName);
    void addSlot(const juce::String& slotName);

    void addScaledImage(const void* data, size_t size);
    void addSlicedImage(const void* data, size_t size, int stretchRow, int stretchColumn);
    /** As addSlicedImage, red where the image is transparent. */
    void addOpaqueSlicedImage(const void* data, size_t size, int stretchRow, int stretchColumn);
    void addColour(juce::Colour colour);
    void addCheckerBoard(juce::Colour first, juce::Colour second);

    /** The top box must be a constraining box. */
    void setLimits(int minWidth, int minHeight, int maxWidth, int maxHeight, bool centreHorizontally,
                   bool centreVertically);
    void setInverted();
    void setLookAndFeel(juce::LookAndFeel* lookAndFeel);

    /** The box receiving additions, or null. */
    ComponentBox* top() const;
    /** Closes the top box and returns it. */
    ComponentBox* end();
    void pop();

private:
    void add(juce::Component* component);

    std::deque<ComponentBox*> openBoxes;

    JUCE_LEAK_DETECTOR(LayoutBuilder)
};
} // namespace slyde
