/*
 * Arranges child components in nested boxes along a switchable axis and builds such trees step by
 * step. A resize, a change of children or a new setting leads to the virtual layOut, which sets
 * the children's bounds; nested boxes resized by it lay themselves out in turn. The axis follows
 * from a state that a box derives from its shape or receives from its parent box. Boxes delete
 * their children, so a component belongs to its box until it is taken out. LayoutBuilder calls
 * nest: open a box, fill it, close it with end.
 */
#include "foundation/slyde/ComponentBoxes.h"

#include "foundation/slyde/Layers.h"

#include <cmath>
#include <limits>

namespace slyde
{
namespace
{
// Rounding to the nearest integer, ties to even, from single precision widened to double.
int rounded(float value) { return juce::roundToInt(static_cast<double>(value)); }
} // namespace

// The cast runs once and its answer is kept, even a null one. The destructors of Rocking and
// Orientable rely on this: by then a fresh dynamic_cast could no longer reach the component, but
// the pointer was stored when the listener was attached. For the same reason the first call must
// not come from a mixin's constructor.
juce::Component* ComponentMixin::getOwnComponent()
{
    if (resolve)
    {
        component = dynamic_cast<juce::Component*>(this);
        resolve = false;
    }
    return component;
}

// Rocking

Rocking::~Rocking()
{
    if (enabled)
        if (auto* own = getOwnComponent())
            own->removeComponentListener(this);
}

void Rocking::setRockingEnabled(bool shouldBeEnabled)
{
    if (shouldBeEnabled == enabled)
        return;
    enabled = shouldBeEnabled;
    auto* own = getOwnComponent();
    if (enabled)
    {
        // The state is brought up to date before listening starts. Disabling keeps the last
        // computed state.
        setState(computeState());
        if (own != nullptr)
            own->addComponentListener(this);
    }
    else if (own != nullptr)
        own->removeComponentListener(this);
}

// Sets the flag without computing the state again or laying out, so it belongs before the first
// layout.
void Rocking::setInverted() { inverted = true; }

void Rocking::setState(int newState)
{
    if (newState != state)
    {
        state = newState;
        // The state is stored before this call because overrides read it through getState and
        // getAxis.
        rockingChanged();
    }
}

void Rocking::setOppositeState(Rocking& other) { other.setState(state == 0 ? 1 : 0); }

// A state other than 0 or 1 gives axis 0, inverted or not.
int Rocking::getAxis() const noexcept { return state == 0 || state == 1 ? state ^ (inverted ? 1 : 0) : 0; }

int Rocking::computeState()
{
    auto* own = getOwnComponent();
    if (own == nullptr)
        return state;
    // A 300 x 200 component gives 1.5 and so 0; a square gives 1 and counts as portrait. Inversion
    // is applied here and again in getAxis, so for a computed state the two cancel: the same
    // component inverted gets state 1 but still axis 0. A state handed in from outside is turned
    // once.
    const float ratio = static_cast<float>(own->getWidth()) / static_cast<float>(own->getHeight());
    const int portrait = ratio > 1.0f ? 0 : 1; // a division giving no number counts as portrait
    return portrait ^ (inverted ? 1 : 0);
}

void Rocking::rockingChanged()
{
    if (auto* own = getOwnComponent())
        own->resized();
}

void Rocking::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    if (enabled && wasResized && &component == getOwnComponent())
        setState(computeState());
}

// Orientable

Orientable::~Orientable() { setTarget(nullptr); }

void Orientable::setTarget(juce::Component* newTarget)
{
    if (newTarget == target)
        return;
    // Fetched before anything is attached, so the pointer is already cached when ~Orientable comes
    // back here with null.
    auto* own = getOwnComponent();
    if (target != nullptr)
        target->removeComponentListener(this);
    target = newTarget;
    if (target == nullptr)
    {
        // Detaching leaves the side as it was last computed.
        if (own != nullptr)
            own->removeComponentListener(this);
        return;
    }
    if (own != nullptr)
        own->addComponentListener(this);
    // Needs the new target in place, since computeSide returns the old side without one.
    setSide(computeSide());
    target->addComponentListener(this);
}

void Orientable::setSide(int newSide)
{
    if (newSide != side)
    {
        side = newSide;
        sideChanged();
    }
}

void Orientable::sideChanged()
{
    // With a target, the computed side wins over one set by hand. If setSide(0) is called while
    // the target gives 1, this stores 1 and enters sideChanged again; the second computation
    // agrees, which ends the recursion. Both levels then call resized.
    if (target != nullptr)
        setSide(computeSide());
    if (auto* own = getOwnComponent())
        own->resized();
}

// A deleted target is forgotten, so that detaching later does not reach it.
void Orientable::componentBeingDeleted(juce::Component& component)
{
    if (&component != target)
        return;
    // The target is going away, so its listener list needs no removal; the side stays as it is.
    target = nullptr;
    if (auto* own = getOwnComponent())
        own->removeComponentListener(this);
}

int Orientable::computeSide()
{
    auto* own = getOwnComponent();
    if (own == nullptr || target == nullptr)
        return side;
    // Screen coordinates make the two comparable even under different parents. With an own centre
    // of 125 and a target centre of 250 the side is 1; equal centres give 0.
    const int ownCentre = own->getScreenX() + own->getWidth() / 2;
    const int targetCentre = target->getScreenX() + target->getWidth() / 2;
    return ownCentre < targetCentre ? 1 : 0;
}

// ComponentBox

ComponentBox::ComponentBox(float ratio) : marginRatio(ratio) { setInterceptsMouseClicks(false, true); }

ComponentBox::~ComponentBox()
{
    // juce::Component does not delete its children, so the box does. Going from the last down
    // keeps the remaining indices valid. Each removal triggers childrenChanged, but during this
    // destructor virtual calls stop at ComponentBox, whose layOut is empty, so no subclass layout
    // runs on a half-emptied box.
    for (int i = getNumChildComponents(); --i >= 0;)
    {
        auto* child = getChildComponent(i);
        removeChildComponent(i);
        delete child;
    }
    // ~Orientable then detaches from the target.
}

int ComponentBox::getMaxNumChildren() const { return std::numeric_limits<int>::max(); }

void ComponentBox::rockingChanged()
{
    // Nested boxes get the state before layOut resizes them, so they already lay out along the new
    // axis. The state is handed down only when it changes: a box added later keeps its own state
    // until then.
    for (auto* child : getChildren())
        if (auto* nested = dynamic_cast<Rocking*>(child))
            nested->setState(getState());
    layOut();
}

void ComponentBox::setMarginRatio(float ratio)
{
    if (ratio != marginRatio)
    {
        marginRatio = ratio;
        layOut();
    }
}

int ComponentBox::getMargin() const
{
    if (getWidth() == 0 || getHeight() == 0)
        return 0;
    // The shorter side counts, so the margin stays the same when the axis turns: 200 x 100 with
    // ratio 0.05 gives 5 either way.
    return rounded(static_cast<float>(juce::jmin(getWidth(), getHeight())) * marginRatio);
}

void ComponentBox::childrenChanged()
{
    // A tree is usually filled before it has a size; layout then waits for the first resize.
    if (getWidth() > 0 && getHeight() > 0)
        layOut();
}

void ComponentBox::resized() { layOut(); }

void ComponentBox::place(juce::Component* child, int mainPosition, int mainExtent, int sidePosition, int sideExtent)
{
    if (getAxis() == 0)
        child->setBounds(mainPosition, sidePosition, mainExtent, sideExtent);
    else
        child->setBounds(sidePosition, mainPosition, sideExtent, mainExtent);
}

// ComponentSlot

ComponentSlot::ComponentSlot(const juce::String& slotName) : ComponentBox(0.0f) { setName(slotName); }

void ComponentSlot::setContent(juce::Component* content)
{
    auto* current = getContent();
    // Without this check, setting the same content again would delete it and then add a dangling
    // pointer.
    if (current == content)
        return;
    if (current != nullptr)
    {
        removeChildComponent(current);
        delete current;
    }
    if (content != nullptr)
        addAndMakeVisible(content);
}

juce::Component* ComponentSlot::releaseContent()
{
    auto* content = getContent();
    if (content != nullptr)
        removeChildComponent(content);
    return content;
}

ComponentSlot* ComponentSlot::find(juce::Component& root, const juce::String& name)
{
    // Direct children are checked before any descent, so a slot near the root wins over a deeper
    // one of the same name. The root itself is not a candidate. The descent enters boxes only,
    // including a box held as a slot's content, but not plain components.
    for (auto* child : root.getChildren())
        if (auto* slot = dynamic_cast<ComponentSlot*>(child); slot != nullptr && slot->getName() == name)
            return slot;
    for (auto* child : root.getChildren())
        if (dynamic_cast<ComponentBox*>(child) != nullptr)
            if (auto* slot = find(*child, name))
                return slot;
    return nullptr;
}

bool ComponentSlot::fill(juce::Component& root, juce::Component* content, const juce::String& name)
{
    auto* slot = find(root, name);
    if (slot == nullptr)
    {
        // The content is consumed either way, so a caller must not touch it after false. Null
        // content with an existing slot empties that slot.
        delete content;
        return false;
    }
    slot->setContent(content);
    return true;
}

juce::Component* ComponentSlot::getContent(juce::Component& root, const juce::String& name)
{
    auto* slot = find(root, name);
    return slot != nullptr ? slot->getContent() : nullptr;
}

juce::Component* ComponentSlot::release(juce::Component& root, const juce::String& name)
{
    auto* slot = find(root, name);
    return slot != nullptr ? slot->releaseContent() : nullptr;
}

void ComponentSlot::swap(juce::Component& root, const juce::String& firstName, const juce::String& secondName)
{
    // Both contents are taken out before either is put back, because setContent deletes what the
    // slot still holds. With the same name twice, the second release gives null and the last fill
    // puts the first content back.
    auto* first = release(root, firstName);
    auto* second = release(root, secondName);
    fill(root, second, firstName);
    fill(root, first, secondName);
}

juce::StringArray ComponentSlot::getNames(juce::Component& root)
{
    juce::StringArray names;
    for (auto* child : root.getChildren())
    {
        if (dynamic_cast<ComponentBox*>(child) == nullptr)
            continue;
        // The first child alone decides: if it is a box, the names inside are collected in place
        // of this box's own name. A slot holding a box is therefore listed by that box's inner
        // names. An empty box counts as a leaf.
        if (dynamic_cast<ComponentBox*>(child->getChildComponent(0)) != nullptr)
            names.addArray(getNames(*child));
        else if (child->getName().isNotEmpty())
            names.add(child->getName());
    }
    return names;
}

void ComponentSlot::layOut()
{
    if (auto* content = getContent())
        content->setBounds(getLocalBounds());
}

void ComponentSlot::paintPlaceholder(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xffd3d3d3));
    const auto font = g.getCurrentFont();
    juce::GlyphArrangement text;
    text.addLineOfText(font, getName(), 0.0f, 0.0f);
    // In radians: 9 degrees for the horizontal axis, and 279, a quarter turn back from that, for
    // the vertical one.
    const float angle = getAxis() == 0 ? 0.15707964f : 4.8694687f;
    // The text is first centred on the origin, so that it turns about its own middle, and then
    // moved to the middle of the slot.
    text.draw(g,
              juce::AffineTransform::translation(-font.getStringWidthFloat(getName()) / 2.0f, font.getHeight() / 2.0f)
                  .rotated(angle)
                  .translated(static_cast<float>(getWidth()) / 2.0f, static_cast<float>(getHeight()) / 2.0f));
    g.drawRect(getLocalBounds(), 1);
}

void ComponentSlot::paint(juce::Graphics& g)
{
    if (getContent() == nullptr)
        paintPlaceholder(g);
}

// StackBox, FlatBox, DualBox, ButterflyBox

void StackBox::layOut()
{
    for (auto* child : getChildren())
        child->setBounds(getLocalBounds());
}

void FlatBox::layOut()
{
    const int n = getNumChildComponents();
    if (n == 0)
        return;
    const int m = getMargin();
    // n children need n + 1 margins. For a length of 320, a margin of 10 and three children, size
    // is (320 - 40) / 3 = 93, at positions 10, 113 and 216. The pixel lost in the division stays
    // at the far end.
    const int size = (getMainLength() - (n * m + m)) / n;
    for (int i = 0; i < n; ++i)
        place(getChildComponent(i), m + i * (size + m), size, m, getBreadth() - 2 * m);
}

void FlatBox::paintPlaceholder(juce::Graphics& g) { g.fillAll(juce::Colour(0xffff0000).withAlpha(0.2f)); }

void DualBox::setShare(float newShare)
{
    if (newShare != share)
    {
        share = newShare;
        layOut();
    }
}

juce::Rectangle<int> DualBox::bounds(int mainPosition, int mainExtent, int sidePosition, int sideExtent) const
{
    return getAxis() == 0 ? juce::Rectangle<int>(mainPosition, sidePosition, mainExtent, sideExtent)
                          : juce::Rectangle<int>(sidePosition, mainPosition, sideExtent, mainExtent);
}

void DualBox::getChildBounds(juce::Rectangle<int>& first, juce::Rectangle<int>& second) const
{
    const int m = getMargin();
    // Three margins: before, between and after the children. With no margin and a length of 301, a
    // share of 0.25 gives the first child 75 and the second 226; a share of -80 gives 80 and 221.
    // The second takes the whole remainder, so no pixel is lost. A share of 0 leaves the first
    // child empty.
    const int avail = getMainLength() - 3 * m;
    // Above 0 a fraction (rounded down); otherwise minus the share is a number of pixels.
    const int extent = share > 0.0f ? rounded(std::floor(share * static_cast<float>(avail))) : rounded(-share);
    const int breadth = getBreadth() - 2 * m;
    first = bounds(m, extent, m, breadth);
    second = bounds(2 * m + extent, avail - extent, m, breadth);
}

void DualBox::layOut()
{
    if (getNumChildComponents() != 2)
    {
        FlatBox::layOut();
        return;
    }
    juce::Rectangle<int> first, second;
    getChildBounds(first, second);
    getChildComponent(0)->setBounds(first);
    getChildComponent(1)->setBounds(second);
}

void DualBox::paintPlaceholder(juce::Graphics& g) { g.fillAll(juce::Colour(0xff008000).withAlpha(0.2f)); }

void ButterflyBox::setShare(float newShare)
{
    if (newShare != share)
    {
        share = newShare;
        layOut();
    }
}

void ButterflyBox::layOut()
{
    const int m = getMargin();
    const int avail = getMainLength() - 4 * m;
    // Rounded to nearest, unlike DualBox, which rounds down. With no margin, a length of 401 and a
    // share of 0.5, the centre gets 200 (the tie goes to even) and each wing 100, leaving one
    // pixel at the end.
    const int centre = share > 0.0f ? rounded(share * static_cast<float>(avail)) : rounded(-share);
    const int wing = (avail - centre) / 2;
    const int breadth = getBreadth() - 2 * m;
    // Mirroring swaps children 0 and 2 between the outer places; child 1 stays in the centre.
    const int firstWing = isMirrored() ? 2 : 0;
    const struct
    {
        int child, position, extent;
    } parts[] = { { firstWing, m, wing }, { 1, 2 * m + wing, centre }, { 2 - firstWing, 3 * m + wing + centre, wing } };
    for (const auto& part : parts)
        if (auto* child = getChildComponent(part.child))
            place(child, part.position, part.extent, m, breadth);
}

void ButterflyBox::paintPlaceholder(juce::Graphics& g) { g.fillAll(juce::Colour(0xff0000ff).withAlpha(0.2f)); }

// PositioningBox, ConstrainingBox

void PositioningBox::addBounds(const plinth::RelativeBounds& bounds)
{
    boundsList.push_back(bounds);
    layOut();
}

void PositioningBox::clearBounds()
{
    if (!boundsList.empty())
    {
        boundsList.clear();
        layOut();
    }
}

void PositioningBox::layOut()
{
    // Bounds and children pair up by index. Bounds without a child wait for one, and children
    // beyond the list, or after clearBounds, keep the bounds they have.
    const int n = juce::jmin(getNumBounds(), getNumChildComponents());
    for (int i = 0; i < n; ++i)
        boundsList[static_cast<size_t>(i)].applyTo(*getChildComponent(i));
}

void ConstrainingBox::setLimits(int minWidth, int minHeight, int maxWidth, int maxHeight, bool centreHorizontally,
                                bool centreVertically)
{
    constrainer.setSizeLimits(minWidth, minHeight, maxWidth, maxHeight);
    centreH = centreHorizontally;
    centreV = centreVertically;
    layOut();
}

void ConstrainingBox::layOut()
{
    auto* child = getChildComponent(0);
    if (child == nullptr)
        return;
    // The flags mark the bottom and right edges as the ones being dragged, so the limits change
    // the size and not the top left corner. The position is set separately below.
    constrainer.setBoundsForComponent(child, getLocalBounds(), false, false, true, true);
    // In a box 401 wide, a child 100 wide starts at 200 - 50 = 150. A child held wider than the
    // box by its minimum gets a negative start and overhangs both sides equally.
    const int x = centreH ? static_cast<int>(static_cast<float>(getWidth()) * 0.5f) - child->getWidth() / 2 : 0;
    const int y = centreV ? static_cast<int>(static_cast<float>(getHeight()) * 0.5f) - child->getHeight() / 2 : 0;
    child->setTopLeftPosition(x, y);
}

// LayoutBuilder

ComponentBox* LayoutBuilder::createBox(int kind, float ratio)
{
    switch (kind)
    {
        case flat: return new FlatBox(ratio);
        case stack: return new StackBox();
        case dual: return new DualBox(ratio);
        case butterfly: return new ButterflyBox(ratio);
        case positioning: return new PositioningBox();
        case constraining: return new ConstrainingBox();
        default: return nullptr;
    }
}

ComponentBox* LayoutBuilder::createBox(int kind, const juce::String& name, float ratio)
{
    auto* box = createBox(kind, ratio);
    if (box != nullptr && name.isNotEmpty())
        box->setName(name);
    return box;
}

void LayoutBuilder::beginRoot(int kind, const juce::String& name, float ratio)
{
    // The root is not added to a box that may already be open, and the builder does not delete it,
    // so it must be fetched with end. An unknown kind opens nothing.
    if (auto* box = createBox(kind, name, ratio))
        openBoxes.push_back(box);
}

void LayoutBuilder::begin(int kind, const juce::String& name, float ratio)
{
    if (top() == nullptr)
        return;
    if (auto* box = createBox(kind, name, ratio))
    {
        // Added before it is pushed, because add puts its component into the top box. When nothing
        // was opened, for an unknown kind or without an open box, a matching end would close an
        // outer box or return null.
        add(box);
        openBoxes.push_back(box);
    }
}

void LayoutBuilder::beginPositioned(const juce::String& boundsText, int kind, const juce::String& name, float ratio)
{
    auto* positioning = dynamic_cast<PositioningBox*>(top());
    if (positioning == nullptr)
        return;
    // The box first: an unknown kind must not leave a bounds entry without its child.
    auto* box = createBox(kind, name, ratio);
    if (box == nullptr)
        return;
    // Bounds and child are added together to keep their indices equal. A child put into a
    // positioning box through begin or addSlot has no bounds entry and shifts the pairing of those
    // after it.
    positioning->addBounds(plinth::RelativeBounds(boundsText));
    add(box);
    openBoxes.push_back(box);
}

void LayoutBuilder::addPositionedSlot(const juce::String& boundsText, const juce::String& slotName)
{
    if (auto* positioning = dynamic_cast<PositioningBox*>(top()))
    {
        // The bounds go first, so the layout triggered by adding the slot already finds them.
        positioning->addBounds(plinth::RelativeBounds(boundsText));
        add(new ComponentSlot(slotName));
    }
}

void LayoutBuilder::addSlot(const juce::String& slotName)
{
    if (top() != nullptr)
        add(new ComponentSlot(slotName));
}

void LayoutBuilder::addScaledImage(const void* data, size_t size)
{
    if (top() != nullptr)
        add(new ScaledImageLayer(data, size));
}

void LayoutBuilder::addSlicedImage(const void* data, size_t size, int stretchRow, int stretchColumn)
{
    if (top() != nullptr)
        add(new SlicedImageLayer(juce::ImageCache::getFromMemory(data, static_cast<int>(size)), stretchRow,
                                 stretchColumn));
}

void LayoutBuilder::addOpaqueSlicedImage(const void* data, size_t size, int stretchRow, int stretchColumn)
{
    if (top() == nullptr)
        return;
    auto* layer =
        new SlicedImageLayer(juce::ImageCache::getFromMemory(data, static_cast<int>(size)), stretchRow, stretchColumn);
    layer->setOpaque(true);
    add(layer);
}

void LayoutBuilder::addColour(juce::Colour colour)
{
    if (top() != nullptr)
        add(new ColorLayer(colour));
}

void LayoutBuilder::addCheckerBoard(juce::Colour first, juce::Colour second)
{
    if (top() != nullptr)
        add(new CheckerBoardLayer(first, second, 8));
}

void LayoutBuilder::setLimits(int minWidth, int minHeight, int maxWidth, int maxHeight, bool centreHorizontally,
                              bool centreVertically)
{
    if (auto* box = dynamic_cast<ConstrainingBox*>(top()))
        box->setLimits(minWidth, minHeight, maxWidth, maxHeight, centreHorizontally, centreVertically);
}

void LayoutBuilder::setInverted()
{
    if (auto* box = top())
        box->setInverted();
}

void LayoutBuilder::setLookAndFeel(juce::LookAndFeel* lookAndFeel)
{
    // JUCE stores only the pointer: the look and feel must outlive the box. Components below
    // without one of their own inherit it.
    if (auto* box = top())
        box->setLookAndFeel(lookAndFeel);
}

ComponentBox* LayoutBuilder::top() const { return openBoxes.empty() ? nullptr : openBoxes.back(); }

ComponentBox* LayoutBuilder::end()
{
    // Read before pop removes it. A nested box already belongs to its parent, so its returned
    // pointer is only for further settings; a root belongs to the caller from here on. With
    // nothing open the result is null.
    auto* box = top();
    pop();
    return box;
}

void LayoutBuilder::pop()
{
    if (!openBoxes.empty())
        openBoxes.pop_back();
}

// Requires an open box; the callers check top() first. The box owns the component from now on.
void LayoutBuilder::add(juce::Component* component) { top()->addAndMakeVisible(component); }
} // namespace slyde
