/*
 * Shows a data source through a JUCE table that this component both owns and serves as model.
 * initialise resolves the header and cell styles and builds the table; dataSourceChanged then
 * derives the columns from the first item. From there the table pulls what it needs through
 * getNumRows and paintCell, which read the source afresh on each call. The source is not owned, so
 * its pointer has to be cleared before the source goes away.
 */
#include "ormolay/components/StylableTableComponent.h"

#include "ormolay/components/TimedRepainter.h"
#include "ormolay/layout/LayoutManager.h"

namespace ormolay
{
StylableTableComponent::StylableTableComponent() { setPaintingIsUnclipped(true); }

StylableTableComponent::~StylableTableComponent()
{
    // The table keeps a plain pointer to its model, so it is detached and destroyed while this
    // object is still whole.
    if (table != nullptr)
        table->setModel(nullptr);
    table.reset();
}

void StylableTableComponent::initialise(const LayoutComponentStyle& style, const juce::String&, SkinSource* skinSource,
                                        const juce::XmlElement* element)
{
    if (element != nullptr)
        for (const auto* param : element->getChildWithTagNameIterator("param"))
        {
            if (!param->hasAttribute("name") || !param->hasAttribute("value"))
                continue;
            const auto name = param->getStringAttribute("name");
            auto* target = name == "headerClass" ? &headerStyle : name == "cellClass" ? &cellStyle : nullptr;
            if (target != nullptr)
                if (auto* manager = LayoutManager::getInstanceWithoutCreating())
                    manager->resolveStyle(*target, param->getStringAttribute("value"));
        }
    // Calling initialise again refreshes the styles and the cell painter, but an existing table
    // keeps the row and header heights it was built with.
    applyStyle(style, skinSource, false);
    if (table != nullptr)
        return;
    table = std::make_unique<juce::TableListBox>(juce::String(), nullptr);
    table->setHeaderHeight(headerStyle.height.getValue());
    table->setRowHeight(cellStyle.height.getValue());
    table->setModel(this);
    addAndMakeVisible(*table);
    // Bounds may have been set before the table existed, so it is fitted to them now.
    resized();
}

void StylableTableComponent::applyStyle(const LayoutComponentStyle&, SkinSource*, bool)
{
    cellTextPainter.applyStyle(cellStyle);
}

void StylableTableComponent::dataSourceChanged(DataSourceBase* newSource)
{
    source = newSource;
    if (table == nullptr)
        return;
    // The columns follow item 0's keys: rebuilt when the names or their order differ. A source
    // that became empty keeps the columns it had.
    if (source != nullptr && source->getNumItems() > 0)
    {
        // Column ids are key positions plus one, because JUCE does not allow an id of 0: keys "a"
        // and "b" get ids 1 and 2. Hidden columns are included in the count.
        const auto keys = source->getItem(0).getAllProperties().getAllKeys();
        auto& header = table->getHeader();
        bool same = header.getNumColumns(false) == keys.size();
        for (int index = 0; same && index < keys.size(); ++index)
            same = header.getColumnName(index + 1) == keys[index];
        if (!same)
        {
            header.removeAllColumns();
            for (int index = 0; index < keys.size(); ++index)
                header.addColumn(keys[index], index + 1, 100, 30, -1);
        }
    }
    // updateContent asks for the row count again; the repaint is for cells whose values changed
    // while the count did not.
    table->updateContent();
    table->repaint();
}

void StylableTableComponent::dataSourceIsBeingDeleted(DataSourceBase* deleted)
{
    if (deleted != source)
        return;
    // Cleared before updateContent, which calls getNumRows and must not reach the source being
    // deleted.
    source = nullptr;
    if (table != nullptr)
        table->updateContent();
}

int StylableTableComponent::getNumRows() { return source != nullptr ? source->getNumItems() : 0; }

void StylableTableComponent::paintRowBackground(juce::Graphics& g, int, int width, int height, bool selected)
{
    g.setColour(selected ? juce::Colours::black : juce::Colours::white);
    g.fillRect(0, 0, width, height);
}

void StylableTableComponent::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    juce::String text;
    if (source != nullptr && row >= 0 && row < source->getNumItems())
    {
        const auto values = source->getItem(row).getAllProperties().getAllValues();
        // Column id 2 reads values[1]. Values are matched by position and not by key, and an item
        // with fewer values than the first draws an empty cell, since StringArray returns an empty
        // string out of range.
        text = values[columnId - 1];
    }
    // One painter serves all cells, so text and size must be set again before each paint.
    cellTextPainter.setText(text, false);
    cellTextPainter.setSize(width, height);
    cellTextPainter.paint(g, true, true);
}

void StylableTableComponent::resized()
{
    if (table != nullptr)
        table->setBounds(getLocalBounds());
}
} // namespace ormolay
