/*
 * Inspects a live component tree: rows list the components, a selected one gets a red frame and
 * its bounds become editable. Selecting a row calls highlight and select on the inspector; an edit
 * reaches ComponentBoundsEditor::valueChanged, which moves the component and asks for a new frame.
 * Rows, editor and inspector refer to the inspected components weakly, since those belong to the
 * skin and may be deleted meanwhile. The frame is a child of the root component, though the
 * inspector owns it.
 */
#include "ormolay/tools/DeveloperComponents.h"

#include "ormolay/components/LayoutComponent.h"

#include <typeinfo>

namespace ormolay
{
namespace
{
juce::Component* inspectedBodyRoot()
{
    if (auto* layout = LayoutManager::getInstanceWithoutCreating())
        return layout->getBodyComponent();
    return nullptr;
}
} // namespace

// --- tree items ---------------------------------------------------------------------------------

ComponentTreeViewItem::ComponentTreeViewItem(DeveloperComponents& owner, juce::Component& shown)
    : inspector(owner), component(&shown), label(shown.getName() + "[id=" + shown.getComponentID() + "]"),
      typeName(typeid(shown).name()), childCount(shown.getNumChildComponents()), visible(shown.isVisible()),
      emptyBounds(shown.getWidth() == 0 || shown.getHeight() == 0)
{
    // Any overhang counts: in a parent 100 wide, a child at x 90 with a width of 20 ends at 110
    // and is marked. A component without a parent stays unmarked.
    if (auto* parent = shown.getParentComponent())
        outsideParent = !parent->getLocalBounds().contains(shown.getBounds());
    // Recursion builds the whole subtree at once, and each new item belongs to the item it is
    // added to.
    for (auto* child : shown.getChildren())
        addSubItem(new ComponentTreeViewItem(inspector, *child));
}

juce::String ComponentTreeViewItem::getRowText() const
{
    const auto bounds = component != nullptr ? component->getBounds().toString() : juce::String("Component Deleted");
    return typeName + " name=" + label + " bounds=" + bounds;
}

void ComponentTreeViewItem::paintItem(juce::Graphics& g, int width, int height)
{
    // Empty bounds take precedence, so a component that is also outside its parent is shown red,
    // not yellow.
    if (emptyBounds)
        g.fillAll(juce::Colours::red.withAlpha(0.5f));
    else if (outsideParent)
        g.fillAll(juce::Colour(0xffffff00).withAlpha(0.5f));
    g.setColour(visible ? juce::Colours::black : juce::Colour(0xff808080));
    g.drawText(getRowText(), 0, 0, width, height, juce::Justification::centredLeft, true);
}

void ComponentTreeViewItem::itemSelectionChanged(bool isNowSelected)
{
    if (!isNowSelected || component == nullptr)
        return;
    inspector.highlight(*component);
    inspector.select(*component);
}

// --- bounds editor ------------------------------------------------------------------------------

ComponentBoundsEditor::ComponentBoundsEditor(DeveloperComponents& owner) : inspector(owner)
{
    // The panel takes ownership of these editors. Each is bound to one of the Value members, so
    // typed text arrives in valueChanged.
    juce::Array<juce::PropertyComponent*> properties;
    properties.add(new juce::TextPropertyComponent(x, "x", 10, false));
    properties.add(new juce::TextPropertyComponent(y, "y", 10, false));
    properties.add(new juce::TextPropertyComponent(width, "w", 10, false));
    properties.add(new juce::TextPropertyComponent(height, "h", 10, false));
    panel.addProperties(properties);
    addAndMakeVisible(panel);
    for (auto* value : { &x, &y, &height, &width })
        value->addListener(this);
}

ComponentBoundsEditor::~ComponentBoundsEditor()
{
    for (auto* value : { &x, &y, &height, &width })
        value->removeListener(this);
}

void ComponentBoundsEditor::loadComponent(juce::Component* component)
{
    // Assigning the values triggers valueChanged too, but JUCE delivers that asynchronously, after
    // all four are set, so the component gets its own bounds back. With null the fields keep their
    // last numbers, and edits to them have no effect.
    edited = component;
    if (component == nullptr)
        return;
    const auto bounds = component->getBounds();
    x = bounds.getX();
    y = bounds.getY();
    width = bounds.getWidth();
    height = bounds.getHeight();
}

juce::String ComponentBoundsEditor::getBoundsText() const
{
    return x.toString() + ", " + y.toString() + ", " + width.toString() + ", " + height.toString();
}

void ComponentBoundsEditor::valueChanged(juce::Value&)
{
    auto* component = edited.getComponent();
    if (component == nullptr)
        return;
    // The values hold ints after loading and text after typing, and going through a string handles
    // both. Text without a leading number, such as "abc", counts as 0.
    const auto whole = [](const juce::Value& value) { return value.toString().getIntValue(); };
    component->setBounds(whole(x), whole(y), whole(width), whole(height));
    inspector.highlight(*component);
}

void ComponentBoundsEditor::resized() { panel.setBounds(getLocalBounds()); }

// --- highlighter --------------------------------------------------------------------------------

DeveloperComponents::Highlighter::Highlighter() { setInterceptsMouseClicks(false, false); }

void DeveloperComponents::Highlighter::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::red);
    g.drawRect(getLocalBounds(), 2);
}

// --- inspector ----------------------------------------------------------------------------------

// The inspector listens to the manager that exists; it never makes one (the console may bring the
// window up before there is any).
DeveloperComponents::DeveloperComponents() : LayoutManagerListener(false), root(inspectedBodyRoot())
{
    if (auto* layout = LayoutManager::getInstanceWithoutCreating())
        layout->addListener(this);
    setName("DeveloperComponents");
    for (auto* button : { &refreshButton, &copyBoundsButton, &hideHighlightButton })
    {
        button->setLookAndFeel(&lookAndFeel);
        button->addListener(this);
        addAndMakeVisible(button);
    }
    tree.setLookAndFeel(&lookAndFeel);
    addAndMakeVisible(tree);
    rebuildTree();
    boundsEditor = std::make_unique<ComponentBoundsEditor>(*this);
    addAndMakeVisible(*boundsEditor);
}

DeveloperComponents::~DeveloperComponents()
{
    if (auto* layout = LayoutManager::getInstanceWithoutCreating())
        layout->removeListener(this);
    // The tree view does not own its root item, so it has to let go before the item is deleted.
    // The look-and-feel is likewise detached from its users before it is destroyed.
    tree.setRootItem(nullptr);
    rootItem.reset();
    highlighter.reset();
    tree.setLookAndFeel(nullptr);
    for (auto* button : { &refreshButton, &copyBoundsButton, &hideHighlightButton })
        button->setLookAndFeel(nullptr);
}

void DeveloperComponents::rebuildTree()
{
    tree.setRootItem(nullptr);
    rootItem.reset();
    if (root == nullptr)
        return;
    rootItem = std::make_unique<ComponentTreeViewItem>(*this, *root);
    tree.setRootItem(rootItem.get());
    rootItem->setOpen(true);
}

void DeveloperComponents::highlight(juce::Component& component)
{
    // The old frame goes even when there is no root to hold a new one.
    highlighter.reset();
    if (root == nullptr)
        return;
    highlighter = std::make_unique<Highlighter>();
    // Converts through the nested parents: a component at (10, 10) in a panel at (20, 30) of the
    // root is framed at (30, 40).
    highlighter->setBounds(root->getLocalArea(&component, component.getLocalBounds()));
    root->addAndMakeVisible(*highlighter);
    highlighter->toFront(false);
}

void DeveloperComponents::select(juce::Component& component) { boundsEditor->loadComponent(&component); }

void DeveloperComponents::layoutInitializationComplete(const LayoutManager* manager)
{
    // Just the root is switched here. The tree keeps its old rows until a refresh, and rows whose
    // component is gone say so.
    root = manager != nullptr ? manager->getBodyComponent() : nullptr;
}

void DeveloperComponents::buttonClicked(juce::Button* button)
{
    if (button == &refreshButton)
    {
        // A snapshot of the skin's tree, not of whatever else the root might be.
        tree.setRootItem(nullptr);
        rootItem.reset();
        if (dynamic_cast<LayoutComponent*>(root.getComponent()) != nullptr)
            rebuildTree();
    }
    else if (button == &copyBoundsButton)
        juce::SystemClipboard::copyTextToClipboard(boundsEditor->getBoundsText());
    else if (button == &hideHighlightButton)
        highlighter.reset();
}

void DeveloperComponents::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xffd3d3d3)); }

void DeveloperComponents::resized()
{
    refreshButton.setBounds(0, 0, 100, 20);
    copyBoundsButton.setBounds(105, 0, 100, 20);
    hideHighlightButton.setBounds(210, 0, 100, 20);
    // The 130 is made up of 20 for the button row and 110 for the bounds editor: at a height of
    // 400 the tree spans 20 to 290, where the editor begins.
    tree.setBounds(0, 20, getWidth(), juce::jmax(0, getHeight() - 130));
    if (boundsEditor != nullptr)
        boundsEditor->setBounds(0, getHeight() - 110, getWidth(), 110);
}
} // namespace ormolay
