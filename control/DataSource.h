#pragma once

#include "foundation/core/Notifier.h"

#include <juce_events/juce_events.h>

#include <set>
#include <vector>

namespace ormolay
{
class DataSourceBase;

/** Follows one data source. Every callback but the immediate dataSourceChanged of addListener and
    dataSourceIsBeingDeleted arrives through a posted message on the message thread. The destructor
    does not detach: the owner removes the listener from its source first. */
class DataSourceListener
{
public:
    virtual ~DataSourceListener() = default;

    virtual void dataSourceChanged(DataSourceBase*) {}
    virtual void selectionChanged(DataSourceBase*) {}
    virtual void enablementChanged(DataSourceBase*) {}
    virtual void elementHasBeenDeleted(DataSourceBase*, int) {}
    /** The registry replaced the placeholder this listener followed by a registered source. */
    virtual void dataSourceReplaced(DataSourceBase*, DataSourceBase*) {}
    /** Called synchronously from the source's destructor; the source must not be used afterwards. */
    virtual void dataSourceIsBeingDeleted(DataSourceBase*) {}

    DataSourceBase* getDataSource() const noexcept { return source; }

private:
    friend class DataSourceBase;
    DataSourceBase* source = nullptr;
};

/** A posted notification: 0 data source changed, 1 selection changed, 2 enablement changed,
    3 element deleted (with its position). */
class DataSourceMessage : public juce::Message
{
public:
    enum Kind
    {
        dataSourceChangedKind = 0,
        selectionChangedKind = 1,
        enablementChangedKind = 2,
        elementDeletedKind = 3
    };

    DataSourceMessage(int messageKind, int messagePosition) : kind(messageKind), position(messagePosition) {}

    const int kind;
    const int position;
};

/** Sorted positions with their own recursive lock; holders of a reference lock it to read. */
struct DataSourceSelection
{
    std::set<int> positions;
    juce::CriticalSection lock;
};

/** A named list of items (text key to text value) with a selection and an availability state,
    addressed by a URI such as "data://system/fonts". */
class DataSourceBase : public core::Notifier<DataSourceBase, DataSourceListener>, public juce::MessageListener
{
public:
    explicit DataSourceBase(const juce::String& uri);
    ~DataSourceBase() override;

    /** Adds the listener once and makes this its source; with notifyNow its dataSourceChanged runs
        at once on the calling thread. */
    void addListener(DataSourceListener* listener, bool notifyNow = false);
    void removeListener(DataSourceListener* listener);

    void postDataSourceChanged() { post(DataSourceMessage::dataSourceChangedKind, 0); }
    void postSelectionChanged() { post(DataSourceMessage::selectionChangedKind, 0); }
    void postEnablementChanged() { post(DataSourceMessage::enablementChangedKind, 0); }
    void postElementHasBeenDeleted(int position) { post(DataSourceMessage::elementDeletedKind, position); }

    void handleMessage(const juce::Message& message) override;
    virtual juce::String getUri() const { return uri; }
    virtual void setHeaderText(const juce::String& text) = 0;
    virtual juce::PropertySet& getHeaderItem() = 0;
    /** Removes every item and the selection, without notification. */
    virtual void clear() = 0;
    virtual int getNumItems() const = 0;
    virtual juce::PropertySet getItem(int position) const = 0;
    virtual const juce::PropertySet& getItemProperties(int position) const = 0;
    virtual juce::String getItemText(int position, const juce::String& key = {}) const = 0;
    virtual juce::PropertySet& getMutableItemProperties(int position) = 0;
    virtual bool containsText(const juce::String& text) const = 0;
    virtual int indexOfText(const juce::String& text) const = 0;
    virtual bool isMultiSelection() const = 0;
    virtual bool setSelected(int position, bool select, bool notify) = 0;
    virtual bool isSelected(int position) const = 0;
    virtual int getFirstSelectedIndex() const = 0;
    virtual const DataSourceSelection& getSelection() = 0;
    virtual bool selectItemWithValue(const juce::String& key, const juce::String& value, bool select, bool notify) = 0;
    virtual int indexOfItemWithValue(const juce::String& key, const juce::String& value) const = 0;
    virtual void enableAllItems() = 0;
    virtual void setItemEnabled(int position, bool enabled) = 0;
    virtual bool isItemAvailable(int position) const = 0;
    /** Whether the registry saves and restores this source's state. */
    virtual void setPersistent(bool shouldBePersistent) = 0;
    virtual bool isPersistent() const = 0;
    virtual void restoreState(const juce::String& state) = 0;
    virtual juce::String createStateXml(bool onlyUserEditable, bool useCData) = 0;

protected:
    /** Tells every listener that the source goes and detaches it; the destructors call it first. */
    void detachAllListeners();

private:
    void post(int kind, int position) { postMessage(new DataSourceMessage(kind, position)); }

    const juce::String uri;
};

/** The list itself. Selection behaviour: 0 single, 1 multiple, 2 marking (selected positions mark
    items as used; isSelected is false and changes are announced as enablement). Availability: 0
    always, 1 when not selected, 2 when position 0 or not selected, 3 when not disabled. */
class DataSource : public DataSourceBase
{
public:
    DataSource(const juce::String& uri, int selectionBehaviour, int availabilityBehaviour);
    /** Copies the other's persistent flag, behaviours and items (not its selection, header or disabled set). */
    DataSource(const juce::String& uri, const DataSource& other);
    ~DataSource() override;

    /** The header's text becomes ">>>" and the text (a titled section in combined lists). */
    void setHeaderText(const juce::String& text) override;
    juce::PropertySet& getHeaderItem() override { return header; }
    void clear() override;
    int getNumItems() const override { return static_cast<int>(items.size()); }
    juce::PropertySet getItem(int position) const override { return *items[static_cast<size_t>(position)]; }
    const juce::PropertySet& getItemProperties(int position) const override
    {
        return *items[static_cast<size_t>(position)];
    }
    /** An empty key means "default"; the empty text outside the list or for an absent key. */
    juce::String getItemText(int position, const juce::String& key = {}) const override;
    juce::PropertySet& getMutableItemProperties(int position) override { return *items[static_cast<size_t>(position)]; }
    bool containsText(const juce::String& text) const override { return indexOfText(text) >= 0; }
    int indexOfText(const juce::String& text) const override;
    bool isMultiSelection() const override { return selectionBehaviour == 1; }
    bool setSelected(int position, bool select, bool notify) override;
    bool isSelected(int position) const override;
    int getFirstSelectedIndex() const override;
    const DataSourceSelection& getSelection() override { return selection; }
    bool selectItemWithValue(const juce::String& key, const juce::String& value, bool select, bool notify) override;
    int indexOfItemWithValue(const juce::String& key, const juce::String& value) const override;
    void enableAllItems() override;
    void setItemEnabled(int position, bool enabled) override;
    bool isItemAvailable(int position) const override;
    void setPersistent(bool shouldBePersistent) override { persistent = shouldBePersistent; }
    bool isPersistent() const override { return persistent; }
    /** Reads the behaviours, appends the saved items not already present, then selects. */
    void restoreState(const juce::String& state) override;
    /** The state as an XML fragment built element by element; item texts are escaped text (the
        CDATA flag is kept for callers and no longer wraps them). Valid until the next call. */
    juce::String createStateXml(bool onlyUserEditable, bool useCData) override;

    /** Returns the new item's position. */
    virtual int addItem(const juce::PropertySet& item, bool notify);
    /** Appends when the position is negative or not below the count; moves later selected positions up. */
    virtual int insertItem(const juce::PropertySet& item, int position, bool notify);
    /** Selected positions above the removed one move down with their items. */
    virtual void removeItem(int position, bool notify);
    virtual void clearItems(bool notify);

    int getSelectionBehaviour() const noexcept { return selectionBehaviour; }
    int getAvailabilityBehaviour() const noexcept { return availabilityBehaviour; }

private:
    /** In the selection whatever the behaviour (isSelected hides marks). */
    bool isSelectedPosition(int position) const;

    bool persistent = false;
    std::vector<std::unique_ptr<juce::PropertySet>> items;
    int selectionBehaviour;
    DataSourceSelection selection;
    int availabilityBehaviour;
    std::set<int> disabled;
    juce::PropertySet header;
    juce::String stateText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DataSource)
};
} // namespace ormolay
