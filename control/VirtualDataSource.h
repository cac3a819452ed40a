#pragma once

#include "control/DataSource.h"

#include <vector>

namespace ormolay
{
/** Several data sources shown as one list: each member gives its header row, then its items.
    Selection and availability go to the member owning a row; the members' notifications are
    relayed. Members are not owned; a member that goes is replaced by its URI's placeholder, or
    dropped when it was the registry's own source. */
class VirtualDataSource : public DataSourceBase, public DataSourceListener
{
public:
    explicit VirtualDataSource(const juce::String& uri);
    ~VirtualDataSource() override;

    void addDataSource(DataSourceBase* source, bool notify);
    void removeDataSource(const juce::String& uri);
    void removeAllDataSources();
    int getNumDataSources() const noexcept { return static_cast<int>(members.size()); }
    DataSourceBase* getDataSource(int index) const { return members[static_cast<size_t>(index)]; }

    void setHeaderText(const juce::String&) override {}
    juce::PropertySet& getHeaderItem() override;
    void clear() override;
    int getNumItems() const override;
    juce::PropertySet getItem(int position) const override;
    const juce::PropertySet& getItemProperties(int position) const override;
    juce::String getItemText(int position, const juce::String& key = {}) const override;
    juce::PropertySet& getMutableItemProperties(int position) override;
    bool containsText(const juce::String& text) const override { return indexOfText(text) >= 0; }
    int indexOfText(const juce::String& text) const override;
    bool isMultiSelection() const override;
    bool setSelected(int position, bool select, bool notify) override;
    bool isSelected(int position) const override;
    int getFirstSelectedIndex() const override;
    const DataSourceSelection& getSelection() override;
    bool selectItemWithValue(const juce::String& key, const juce::String& value, bool select, bool notify) override;
    int indexOfItemWithValue(const juce::String& key, const juce::String& value) const override;
    void enableAllItems() override;
    void setItemEnabled(int position, bool enabled) override;
    bool isItemAvailable(int position) const override;
    void setPersistent(bool) override {}
    bool isPersistent() const override { return false; }
    void restoreState(const juce::String&) override {}
    juce::String createStateXml(bool, bool) override { return {}; }

    void dataSourceChanged(DataSourceBase*) override { postDataSourceChanged(); }
    void selectionChanged(DataSourceBase*) override { postSelectionChanged(); }
    void enablementChanged(DataSourceBase*) override { postEnablementChanged(); }
    void dataSourceIsBeingDeleted(DataSourceBase* old) override { dataSourceReplaced(old, nullptr); }
    void dataSourceReplaced(DataSourceBase* old, DataSourceBase* replacement) override;

private:
    /** The member of a combined position and the local position there (-1 for its header). */
    struct Row
    {
        DataSourceBase* member = nullptr;
        int local = -1;
    };
    Row locate(int position) const;
    /** The combined position of a member's local position. */
    int combinedPosition(size_t memberIndex, int local) const;

    std::vector<DataSourceBase*> members;
    DataSourceSelection combinedSelection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VirtualDataSource)
};
} // namespace ormolay
