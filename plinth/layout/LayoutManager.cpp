/*
 * Keeps an ordered list of items (nested managers, components or numbered empty cells) and divides
 * a rectangle among them in a row, a column or a centred row. Each insertion ends in insertItem,
 * which only records the item; positions appear when layOut runs. The layOut variants size the
 * items from getFixedExtent and hand each rectangle to placeItem, which stores it and lays out
 * nested managers in turn. The bounds queries read those stored rectangles, so they reflect the
 * last layOut. Nested managers in the list are owned, while components are deleted only by
 * deleteAllItems.
 */
#include "plinth/layout/LayoutManager.h"

namespace plinth
{
namespace
{
// Floor of n / 2, so that a negative slack moves the centred row left by the larger half.
int floorHalf(int n) noexcept { return n >= 0 ? n / 2 : -((-n + 1) / 2); }
} // namespace

LayoutManager::~LayoutManager()
{
    // Components are left alive here. A nested manager must be listed only once, in one parent, or
    // it would be deleted twice.
    for (auto& item : items)
        if (item.kind == Item::layoutManagerItem)
            delete item.manager;
}

// One shared constant item stands for every failed search, so lookups can return a reference
// without a null case; findCell recognises it by its kind, noItem.
const LayoutManager::Item& LayoutManager::notFound() noexcept
{
    static const Item none;
    return none;
}

// Margins and gaps are read during layOut, so a change moves nothing until the next one.
void LayoutManager::setMargins(int x, int y)
{
    marginX = x;
    marginY = y;
}

void LayoutManager::setGaps(int x, int y)
{
    gapX = x;
    gapY = y;
}

// An extent of -1 marks a flexible item that shares the leftover space; 0 is a fixed extent and
// still takes a gap. The index is clamped, so a negative one inserts at the front and one past the
// end appends. Inserting can move the list's storage, which invalidates item and bounds references
// handed out earlier.
void LayoutManager::insertItem(Item item, int index, int extent)
{
    item.hasFixedExtent = extent != -1;
    item.extent = item.hasFixedExtent ? extent : -1;
    index = juce::jlimit(0, getNumItems(), index);
    items.insert(items.begin() + index, item);
}

void LayoutManager::addLayoutManager(LayoutManager* manager, int extent)
{
    insertLayoutManager(manager, getNumItems(), extent);
}

void LayoutManager::addComponent(juce::Component* component, int extent)
{
    insertComponent(component, getNumItems(), extent);
}

void LayoutManager::addEmptyCell(int cellNumber, int extent) { insertEmptyCell(cellNumber, getNumItems(), extent); }

void LayoutManager::insertLayoutManager(LayoutManager* manager, int index, int extent)
{
    Item item;
    item.kind = Item::layoutManagerItem;
    item.manager = manager;
    insertItem(item, index, extent);
}

void LayoutManager::insertComponent(juce::Component* component, int index, int extent)
{
    Item item;
    item.kind = Item::componentItem;
    item.component = component;
    insertItem(item, index, extent);
}

void LayoutManager::insertEmptyCell(int cellNumber, int index, int extent)
{
    Item item;
    item.kind = Item::emptyCellItem;
    item.cell = cellNumber;
    insertItem(item, index, extent);
}

// Takes out the first match without deleting it: ownership passes back to the caller, since the
// destructor no longer finds it.
void LayoutManager::removeLayoutManager(LayoutManager* manager)
{
    auto it = std::find_if(items.begin(), items.end(), [manager](const Item& i) {
        return i.kind == Item::layoutManagerItem && i.manager == manager;
    });
    if (it != items.end())
        items.erase(it);
}

void LayoutManager::removeComponent(juce::Component* component)
{
    auto it = std::find_if(items.begin(), items.end(), [component](const Item& i) {
        return i.kind == Item::componentItem && i.component == component;
    });
    if (it != items.end())
        items.erase(it);
}

void LayoutManager::removeEmptyCell(int cellNumber)
{
    auto it = std::find_if(items.begin(), items.end(), [cellNumber](const Item& i) {
        return i.kind == Item::emptyCellItem && i.cell == cellNumber;
    });
    if (it != items.end())
        items.erase(it);
}

int LayoutManager::getNumFlexibleItems() const noexcept
{
    int n = 0;
    for (const auto& item : items)
        if (!item.hasFixedExtent)
            ++n;
    return n;
}

int LayoutManager::getFixedExtent(bool horizontal) const noexcept
{
    int extent = 2 * (horizontal ? marginX : marginY);
    for (const auto& item : items)
        if (item.hasFixedExtent)
            extent += item.extent;
    // Gaps lie between neighbours, flexible ones included. With margins of 10, a gap of 5 and
    // items of 50, flexible and 30, the result is 20 + 80 + 10 = 110.
    if (items.size() >= 2)
        extent += (getNumItems() - 1) * (horizontal ? gapX : gapY);
    return extent;
}

void LayoutManager::getFixedSize(int& width, int& height) const noexcept
{
    width = getFixedExtent(true);
    height = getFixedExtent(false);
}

const juce::Rectangle<int>& LayoutManager::getItemBounds(int index) const
{
    jassert(juce::isPositiveAndBelow(index, getNumItems()));
    if (!juce::isPositiveAndBelow(index, getNumItems()))
        return notFound().bounds;
    return items[static_cast<size_t>(index)].bounds;
}

// Looks at this manager's own items and does not descend into nested ones.
const LayoutManager::Item& LayoutManager::findItem(const LayoutManager* manager) const noexcept
{
    for (const auto& item : items)
        if (item.kind == Item::layoutManagerItem && item.manager == manager)
            return item;
    return notFound();
}

const LayoutManager::Item& LayoutManager::findItem(const juce::Component* component) const noexcept
{
    for (const auto& item : items)
        if (item.kind == Item::componentItem && item.component == component)
            return item;
    return notFound();
}

const juce::Rectangle<int>& LayoutManager::getBoundsOf(const LayoutManager* manager) const noexcept
{
    return findItem(manager).bounds;
}

const juce::Rectangle<int>& LayoutManager::getBoundsOf(const juce::Component* component) const noexcept
{
    return findItem(component).bounds;
}

const LayoutManager::Item& LayoutManager::findCell(int cellNumber, bool searchNested) const noexcept
{
    for (const auto& item : items)
        if (item.kind == Item::emptyCellItem && item.cell == cellNumber)
            return item;

    if (!searchNested)
        return notFound();

    // Own cells were tried first, so a direct cell wins over a nested one with the same number
    // even if it comes later in the list. Nested managers are then searched depth first, in item
    // order.
    for (const auto& item : items)
    {
        if (item.kind != Item::layoutManagerItem || item.manager == nullptr)
            continue;
        const Item& found = item.manager->findCell(cellNumber, true);
        if (found.kind != Item::noItem)
            return found;
    }
    return notFound();
}

const juce::Rectangle<int>& LayoutManager::getBoundsOfCell(int cellNumber, bool searchNested) const noexcept
{
    return findCell(cellNumber, searchNested).bounds;
}

void LayoutManager::clear()
{
    // Take the list first: a nested manager's destructor must not see a half-emptied parent.
    auto old = std::move(items);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    items.clear();
    for (auto& item : old)
        if (item.kind == Item::layoutManagerItem)
            delete item.manager;
}

void LayoutManager::deleteAllItems()
{
    auto old = std::move(items);
    items.clear();
    for (auto& item : old)
    {
        if (item.kind == Item::layoutManagerItem && item.manager != nullptr)
        {
            // Must come before the delete: the nested destructor alone would leave the components
            // below it alive.
            item.manager->deleteAllItems();
            delete item.manager;
        }
        else if (item.kind == Item::componentItem)
        {
            delete item.component;
        }
    }
}

void LayoutManager::placeItem(Item& item, juce::Rectangle<int> bounds)
{
    // Stored for every kind, because an empty cell has no object to carry its position and is read
    // back through getBoundsOfCell.
    item.bounds = bounds;
    if (item.kind == Item::componentItem && item.component != nullptr)
        item.component->setBounds(bounds);
    else if (item.kind == Item::layoutManagerItem && item.manager != nullptr)
        item.manager->layOut(bounds);
}

void HorizontalLayoutManager::layOut(juce::Rectangle<int> area)
{
    const int flexible = getNumFlexibleItems();
    const int space = area.getWidth() - getFixedExtent(true);
    // The share is rounded down and the leftover pixels go one each to the first flexible items,
    // so the row fills the area exactly. For a width of 320, margins of 10, gaps of 5, one fixed
    // item of 100 and three flexible ones, space is 320 - 135 = 185, share 61 and rest 2, giving
    // widths 62, 62 and 61. Without flexible items the test avoids a division by zero and the
    // spare space stays at the right.
    const int share = flexible > 0 ? space / flexible : 0;
    int rest = space - flexible * share;
    if (items.empty())
        return;

    int x = area.getX() + marginX;
    const int top = area.getY() + marginY;
    const int height = area.getHeight() - 2 * marginY;
    for (auto& item : items)
    {
        int width = item.extent;
        if (!item.hasFixedExtent)
        {
            width = rest > 0 ? share + 1 : share;
            --rest;
        }
        placeItem(item, { x, top, width, height });
        x += width + gapX;
    }
}

void VerticalLayoutManager::layOut(juce::Rectangle<int> area)
{
    const int flexible = getNumFlexibleItems();
    const int space = area.getHeight() - getFixedExtent(false);
    const int share = flexible > 0 ? space / flexible : 0;
    // Same distribution as in the horizontal case: three flexible items in 100 free pixels get
    // heights 34, 33 and 33.
    int rest = space - flexible * share;
    if (items.empty())
        return;

    int y = area.getY() + marginY;
    const int left = area.getX() + marginX;
    const int width = area.getWidth() - 2 * marginX;
    for (auto& item : items)
    {
        int height = item.extent;
        if (!item.hasFixedExtent)
        {
            height = rest > 0 ? share + 1 : share;
            --rest;
        }
        placeItem(item, { left, y, width, height });
        y += height + gapY;
    }
}

void HorizontallyCentredLayoutManager::layOut(juce::Rectangle<int> area)
{
    if (items.empty())
        return;
    const int fixed = getFixedExtent(true);
    // The fixed extent already contains both margins, so the left one is added back. In a width of
    // 200 with margins of 10, a gap of 20 and items of 40 and 60, the slack is 60 and the row
    // starts at 10 + 30 = 40, ending at 160. In a width of 135 the slack is -5, halved to -3, and
    // the row starts at 7.
    int x = area.getX() + marginX + floorHalf(area.getWidth() - fixed);
    const int top = area.getY() + marginY;
    const int height = area.getHeight() - 2 * marginY;
    for (auto& item : items)
    {
        // Only fixed items have a width here; a flexible one is placed with none rather than -1.
        const int width = item.hasFixedExtent ? item.extent : 0;
        placeItem(item, { x, top, width, height });
        x += width + gapX;
    }
}
} // namespace plinth
