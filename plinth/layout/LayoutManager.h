#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace plinth
{
/** A box layout used from a component's resized(): an ordered row or column of components,
    nested managers and numbered empty cells, laid out in whole pixels. Message thread only. */
class LayoutManager
{
public:
    /** One entry of the row or column. */
    struct Item
    {
        enum Kind
        {
            layoutManagerItem = 0,
            componentItem = 1,
            emptyCellItem = 2,
            noItem = 3
        };

        int kind = noItem;
        LayoutManager* manager = nullptr;     // layoutManagerItem: owned by the manager holding the item
        juce::Component* component = nullptr; // componentItem: not owned
        int cell = 0;                         // emptyCellItem: the cell's number
        bool hasFixedExtent = false;
        int extent = -1;             // pixels along the layout's axis; -1 when flexible
        juce::Rectangle<int> bounds; // from the last layOut; empty until then
    };

    LayoutManager() = default;
    virtual ~LayoutManager();

    void setMargins(int x, int y);
    void setGaps(int x, int y);

    /** Appends a nested manager and takes ownership of it; an extent of -1 makes it flexible. */
    void addLayoutManager(LayoutManager* manager, int extent = -1);
    /** Appends a component (not owned); an extent of -1 makes it flexible. */
    void addComponent(juce::Component* component, int extent = -1);
    /** Appends an empty cell whose bounds the owner asks for after layOut. */
    void addEmptyCell(int cellNumber, int extent = -1);

    /** Inserts before the item at index (0 ... getNumItems()); takes ownership of the manager. */
    void insertLayoutManager(LayoutManager* manager, int index, int extent = -1);
    void insertComponent(juce::Component* component, int index, int extent = -1);
    void insertEmptyCell(int cellNumber, int index, int extent = -1);

    /** Removes the first matching item; nothing is deleted (a removed manager goes back to the caller). */
    void removeLayoutManager(LayoutManager* manager);
    void removeComponent(juce::Component* component);
    void removeEmptyCell(int cellNumber);

    int getNumItems() const noexcept { return static_cast<int>(items.size()); }
    int getNumFlexibleItems() const noexcept;

    /** Pixels taken along one axis by the margins, the gaps between all items and the fixed items. */
    int getFixedExtent(bool horizontal) const noexcept;
    void getFixedSize(int& width, int& height) const noexcept;

    /** Bounds stored by the last layOut for the item at index (0 ... getNumItems() - 1). */
    const juce::Rectangle<int>& getItemBounds(int index) const;

    /** The first item holding that manager or component, or the shared item of kind noItem. */
    const Item& findItem(const LayoutManager* manager) const noexcept;
    const Item& findItem(const juce::Component* component) const noexcept;
    const juce::Rectangle<int>& getBoundsOf(const LayoutManager* manager) const noexcept;
    const juce::Rectangle<int>& getBoundsOf(const juce::Component* component) const noexcept;

    /** The first empty cell with that number at this level, else (with searchNested) in the nested
        managers depth first in item order, else the shared item of kind noItem. */
    const Item& findCell(int cellNumber, bool searchNested) const noexcept;
    const juce::Rectangle<int>& getBoundsOfCell(int cellNumber, bool searchNested) const noexcept;

    /** Deletes the owned nested managers, leaves the components alone and empties the list. */
    void clear();
    /** Deletes every nested manager (after its own deleteAllItems) and every component, then empties the list. */
    void deleteAllItems();

    /** Computes every item's bounds inside area and applies them. */
    virtual void layOut(juce::Rectangle<int> area) = 0;

    /** The item that look-ups return when nothing matches. */
    static const Item& notFound() noexcept;

protected:
    /** Stores the bounds in the item, then applies them: setBounds for a component, layOut for a nested manager. */
    static void placeItem(Item& item, juce::Rectangle<int> bounds);

    int marginX = 0;
    int marginY = 0;
    int gapX = 0;
    int gapY = 0;
    std::vector<Item> items;

private:
    void insertItem(Item item, int index, int extent);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LayoutManager)
};

/** Left to right; the leftover pixels go one each to the first flexible items. */
class HorizontalLayoutManager : public LayoutManager
{
public:
    void layOut(juce::Rectangle<int> area) override;

private:
    JUCE_LEAK_DETECTOR(HorizontalLayoutManager)
};

/** Top to bottom; the leftover pixels go one each to the first flexible items. */
class VerticalLayoutManager : public LayoutManager
{
public:
    void layOut(juce::Rectangle<int> area) override;

private:
    JUCE_LEAK_DETECTOR(VerticalLayoutManager)
};

/** A row of fixed-width items centred horizontally; a flexible item gets no width here. */
class HorizontallyCentredLayoutManager : public LayoutManager
{
public:
    void layOut(juce::Rectangle<int> area) override;

private:
    JUCE_LEAK_DETECTOR(HorizontallyCentredLayoutManager)
};
} // namespace plinth
