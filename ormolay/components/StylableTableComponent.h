#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "ormolay/style/TextPainter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormolay
{
/** The skin's "table": the items of its data source as rows, one column per key of the first
    item (named by the key), each cell the item's value at the column's position, drawn with the
    "cellClass" style; the header takes its height from the "headerClass" style. Selected rows are
    painted on black, the others on white; the selection is the table's own and never reaches the
    source. Message thread. */
class StylableTableComponent : public juce::Component,
                               public ComponentAdditionalBehaviour,
                               public juce::TableListBoxModel
{
public:
    static constexpr const char* typeName = "table";

    StylableTableComponent();
    ~StylableTableComponent() override;

    // ComponentAdditionalBehaviour
    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;
    void dataSourceChanged(DataSourceBase* source) override;
    void selectionChanged(DataSourceBase*) override {}
    void dataSourceIsBeingDeleted(DataSourceBase* source) override;

    // juce::TableListBoxModel
    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;

    void resized() override;

    /** Null before initialise. */
    juce::TableListBox* getTable() const noexcept { return table.get(); }

private:
    DataSourceBase* source = nullptr;
    std::unique_ptr<juce::TableListBox> table;
    TextPainter cellTextPainter;
    LayoutComponentStyle headerStyle, cellStyle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableTableComponent)
};
} // namespace ormolay
