#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::touchbar
{
/** A colour of the touch strip; empty where the system would have none (nil). */
using Colour = std::optional<juce::Colour>;

/** A picture with its size in points; null pixels stand for no image. */
struct Image
{
    juce::Image pixels;
    float width = 0.0f, height = 0.0f;

    bool isNull() const noexcept { return !pixels.isValid(); }
    /** The pixels at scale 1: one point per pixel. */
    static Image fromPixels(const juce::Image& pixels);
};

/** A rectangular element of the strip: a frame in points, its subviews (owned) and the edge
    constraints that place them, and a redraw count (every setNeedsDisplay). Message thread. */
class View
{
public:
    View() = default;
    virtual ~View();

    void setFrame(juce::Rectangle<float> newFrame);
    juce::Rectangle<float> getFrame() const noexcept { return frame; }
    juce::Rectangle<float> getBounds() const noexcept { return frame.withZeroOrigin(); }

    /** With posting on, every frame change calls the observers, in the order added. */
    void setPostsFrameChangedNotifications(bool posts) noexcept { postsFrameChanges = posts; }
    bool postsFrameChangedNotifications() const noexcept { return postsFrameChanges; }
    void addFrameObserver(std::function<void()> observer) { frameObservers.push_back(std::move(observer)); }
    void removeFrameObservers() { frameObservers.clear(); }

    void setNeedsDisplay() noexcept { ++displayRequests; }
    int getDisplayRequests() const noexcept { return displayRequests; }
    /** Paints the view's content; nothing by default. */
    virtual void drawRect(juce::Graphics&, juce::Rectangle<float> /*dirty*/) {}
    /** The view and its subviews drawn into an image at scale points per pixel. */
    juce::Image render(float scale = 1.0f);

    void setHidden(bool shouldHide) noexcept { hidden = shouldHide; }
    bool isHidden() const noexcept { return hidden; }
    void setAllowedTouchTypes(int mask) noexcept { allowedTouchTypes = mask; }
    int getAllowedTouchTypes() const noexcept { return allowedTouchTypes; }
    void setAppearanceName(const juce::String& name) { appearanceName = name; }
    const juce::String& getAppearanceName() const noexcept { return appearanceName; }
    virtual bool acceptsFirstResponder() const { return false; }

    /** Takes the subview over; it keeps its frame until layout places it. */
    View* addSubview(std::unique_ptr<View> subview);
    int getNumSubviews() const noexcept { return static_cast<int>(subviews.size()); }
    View* getSubview(int index) const;
    View* getSuperview() const noexcept { return superview; }

    enum class Edge
    {
        leading,
        trailing,
        top,
        bottom
    };
    /** The subview's edge equals this view's edge times the multiplier plus the constant. */
    struct Constraint
    {
        View* subview = nullptr;
        Edge edge = Edge::leading;
        double multiplier = 1.0, constant = 0.0;
    };
    void addConstraint(const Constraint& constraint) { constraints.push_back(constraint); }
    const std::vector<Constraint>& getConstraints() const noexcept { return constraints; }
    /** Places the constrained subviews from this view's bounds (the edges not named stay). */
    void layout();

    static constexpr int touchTypeDirect = 1, touchTypeIndirect = 2;

private:
    juce::Rectangle<float> frame;
    bool postsFrameChanges = false;
    std::vector<std::function<void()>> frameObservers;
    int displayRequests = 0;
    bool hidden = false;
    int allowedTouchTypes = touchTypeDirect | touchTypeIndirect;
    juce::String appearanceName;
    std::vector<std::unique_ptr<View>> subviews;
    View* superview = nullptr;
    std::vector<Constraint> constraints;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(View)
};

/** A push button of the strip: title with its colour, image and its place, bezel colour, an on
    or off state, a highlighted cell, and the action sent on a touch (on release unless asked
    for on touch-down). */
class Button : public View
{
public:
    enum class ImagePosition
    {
        noImage,
        imageOnly,
        imageLeft,
        imageRight
    };
    static constexpr int leftMouseDownMask = 1 << 1, leftMouseUpMask = 1 << 2;

    Button() = default;
    explicit Button(const juce::String& initialTitle) : title(initialTitle) {}
    ~Button() override;

    void setTitle(const juce::String& newTitle);
    const juce::String& getTitle() const noexcept { return title; }
    /** The colour of the whole title (a copy of the attributed title with that foreground). */
    void setTitleTextColour(const Colour& colour);
    const Colour& getTitleTextColour() const noexcept { return titleColour; }
    void setBezelColour(const Colour& colour);
    const Colour& getBezelColour() const noexcept { return bezelColour; }
    void setImage(const Image& newImage);
    const Image& getImage() const noexcept { return image; }
    void setImagePosition(ImagePosition position) noexcept { imagePosition = position; }
    ImagePosition getImagePosition() const noexcept { return imagePosition; }
    void setState(bool on);
    bool getState() const noexcept { return stateOn; }
    void setHighlighted(bool shouldHighlight) noexcept { highlighted = shouldHighlight; }
    bool isHighlighted() const noexcept { return highlighted; }

    void setAction(std::function<void()> newAction) { action = std::move(newAction); }
    void sendActionOn(int mask) noexcept { actionMask = mask; }
    int getActionMask() const noexcept { return actionMask; }

    /** A finger going down on the button and lifting again: the action at the moment the mask names. */
    void touchDown();
    void touchUp();

    void drawRect(juce::Graphics& g, juce::Rectangle<float> dirty) override;

private:
    void sendAction();

    juce::String title;
    Colour titleColour, bezelColour;
    Image image;
    ImagePosition imagePosition = ImagePosition::noImage;
    bool stateOn = false, highlighted = false;
    std::function<void()> action;
    int actionMask = leftMouseUpMask;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Button)
};

/** A line of text that is shown, not edited (a label). */
class TextField : public View
{
public:
    explicit TextField(const juce::String& initialText = {}) : stringValue(initialText) {}
    ~TextField() override;

    void setStringValue(const juce::String& text);
    const juce::String& getStringValue() const noexcept { return stringValue; }

private:
    juce::String stringValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextField)
};

/** A determinate (or indeterminate) progress bar from minimum to maximum. */
class ProgressIndicator : public View
{
public:
    ProgressIndicator() = default;
    ~ProgressIndicator() override;

    void setMinValue(double value) noexcept { minValue = value; }
    void setMaxValue(double value) noexcept { maxValue = value; }
    double getMinValue() const noexcept { return minValue; }
    double getMaxValue() const noexcept { return maxValue; }
    /** Redraws. */
    void setDoubleValue(double value);
    double getDoubleValue() const noexcept { return doubleValue; }
    void setIndeterminate(bool shouldBeIndeterminate) noexcept { indeterminate = shouldBeIndeterminate; }
    bool isIndeterminate() const noexcept { return indeterminate; }
    void setSmallControlSize(bool small) noexcept { smallControlSize = small; }
    bool hasSmallControlSize() const noexcept { return smallControlSize; }
    void startAnimation() noexcept { animating = true; }
    bool isAnimating() const noexcept { return animating; }

    /** The filled fraction, 0 to 1. */
    double getFraction() const noexcept;

private:
    double minValue = 0.0, maxValue = 100.0, doubleValue = 0.0;
    bool indeterminate = true, smallControlSize = false, animating = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProgressIndicator)
};

/** A progress bar drawn flat: the filled part in the progress colour, the rest in the empty one. */
class FlatProgressBar : public ProgressIndicator
{
public:
    FlatProgressBar() = default;
    ~FlatProgressBar() override;

    void setProgressColour(const Colour& colour);
    void setEmptyColour(const Colour& colour);
    const Colour& getProgressColour() const noexcept { return progressColour; }
    const Colour& getEmptyColour() const noexcept { return emptyColour; }

    void drawRect(juce::Graphics& g, juce::Rectangle<float> dirty) override;

private:
    Colour progressColour, emptyColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FlatProgressBar)
};

/** A strip of items chosen by a touch; the items' count and texts come from the data source
    (the subclass), selection goes to didSelectItem. */
class Scrubber : public View
{
public:
    enum class Mode
    {
        fixed,
        free
    };
    enum class SelectionStyle
    {
        none,
        outlineOverlay,
        roundedBackground
    };

    Scrubber() = default;
    ~Scrubber() override;

    virtual int numberOfItems() const { return 0; }
    /** The text of the item view at the index (a text item view). */
    virtual juce::String textForItem(int /*index*/) const { return {}; }
    virtual void didSelectItem(int /*index*/) {}

    void setMode(Mode newMode) noexcept { mode = newMode; }
    Mode getMode() const noexcept { return mode; }
    void setItemSize(juce::Point<float> size) noexcept { itemSize = size; }
    juce::Point<float> getItemSize() const noexcept { return itemSize; }
    void setSelectionBackgroundStyle(SelectionStyle style) noexcept { selectionBackground = style; }
    void setSelectionOverlayStyle(SelectionStyle style) noexcept { selectionOverlay = style; }
    SelectionStyle getSelectionBackgroundStyle() const noexcept { return selectionBackground; }
    SelectionStyle getSelectionOverlayStyle() const noexcept { return selectionOverlay; }
    /** A fixed width in points (a width constraint); 0: none. */
    void setWidthConstraint(float width) noexcept { widthConstraint = width; }
    float getWidthConstraint() const noexcept { return widthConstraint; }
    /** Sets the selection without telling anyone (as a program does). */
    void setSelectedIndex(int index) noexcept { selectedIndex = index; }
    int getSelectedIndex() const noexcept { return selectedIndex; }

    /** A finger choosing an item: ignored out of range; else selected and didSelectItem. */
    void touchItem(int index);

private:
    Mode mode = Mode::fixed;
    juce::Point<float> itemSize { 50.0f, 30.0f };
    SelectionStyle selectionBackground = SelectionStyle::none, selectionOverlay = SelectionStyle::none;
    float widthConstraint = 0.0f;
    int selectedIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Scrubber)
};

/** One entry of a touch bar, found by its identifier. */
class Item
{
public:
    explicit Item(const juce::String& itemIdentifier) : identifier(itemIdentifier) {}
    virtual ~Item();

    const juce::String& getIdentifier() const noexcept { return identifier; }
    void setCustomizationLabel(const juce::String& label) { customizationLabel = label; }
    const juce::String& getCustomizationLabel() const noexcept { return customizationLabel; }
    /** The view that shows the item; none for an item without one. */
    virtual View* getView() const { return nullptr; }

private:
    const juce::String identifier;
    juce::String customizationLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Item)
};

/** An item around a view of any kind (owned). */
class CustomItem : public Item
{
public:
    CustomItem(const juce::String& itemIdentifier, std::unique_ptr<View> itemView);
    ~CustomItem() override;

    View* getView() const override { return view.get(); }

private:
    std::unique_ptr<View> view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomItem)
};

/** A slider item: its slider's value (0 to 1 unless changed), a label, and the action a move sends. */
class SliderItem : public Item
{
public:
    explicit SliderItem(const juce::String& itemIdentifier) : Item(itemIdentifier) {}
    ~SliderItem() override;

    void setLabel(const juce::String& text) { label = text; }
    const juce::String& getLabel() const noexcept { return label; }
    /** Clamped to the range; sends nothing. */
    void setDoubleValue(double value);
    double getDoubleValue() const noexcept { return value; }
    double getMinValue() const noexcept { return minValue; }
    double getMaxValue() const noexcept { return maxValue; }
    void setAction(std::function<void()> newAction) { action = std::move(newAction); }

    /** A finger moving the knob there: the value, then the action once. */
    void slideTo(double newValue);

private:
    juce::String label;
    double value = 0.0, minValue = 0.0, maxValue = 1.0;
    std::function<void()> action;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SliderItem)
};

class TouchBar;

/** An item that opens a touch bar of its own: a collapsed representation (a view, owned, and a
    label) shown in the strip, and the popover touch bar (not owned) shown when it opens. */
class PopoverItem : public Item
{
public:
    explicit PopoverItem(const juce::String& itemIdentifier) : Item(itemIdentifier) {}
    ~PopoverItem() override;

    void setCollapsedRepresentationLabel(const juce::String& label) { collapsedLabel = label; }
    const juce::String& getCollapsedRepresentationLabel() const noexcept { return collapsedLabel; }
    void setCollapsedRepresentation(std::unique_ptr<View> view) { collapsed = std::move(view); }
    View* getCollapsedRepresentation() const noexcept { return collapsed.get(); }
    View* getView() const override { return collapsed.get(); }
    void setPopoverTouchBar(TouchBar* touchBar) noexcept { popoverTouchBar = touchBar; }
    TouchBar* getPopoverTouchBar() const noexcept { return popoverTouchBar; }

    void showPopover() noexcept { shown = true; }
    void dismissPopover() noexcept { shown = false; }
    bool isPopoverShown() const noexcept { return shown; }

private:
    juce::String collapsedLabel;
    std::unique_ptr<View> collapsed;
    TouchBar* popoverTouchBar = nullptr;
    bool shown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PopoverItem)
};
} // namespace platform::touchbar
