#pragma once

#include "samples/Database.h"

#include <juce_events/juce_events.h>

namespace samples
{
/** The base of every library record: the in-memory copy of one row, built from the row's item and
    following it. Setters change the fields and, when asked, schedule a save: a run of changes less
    than 5 s apart (the record's pause, setSaveDelay) is written once, 5 s after the last. Every
    table class's destructor writes a save still pending (flushPendingSave), since writeToDatabase
    is its own. Message thread, or the one job thread that uses the record. */
class CollectionGenericElement : public Database::DatabaseItem::Listener, public juce::Timer
{
public:
    class Listener
    {
    public:
        virtual void elementChanged(CollectionGenericElement* element) = 0;
        virtual void elementDeleted(CollectionGenericElement* element) = 0;

    protected:
        ~Listener() = default;
    };

    static constexpr int defaultSaveDelayMs = 5000;

    /** A table class's seed and upgrade statements; these defaults (none) stand for the tables
        that have none, the others declare their own. */
    static juce::StringArray getDefaultRows() { return {}; }
    static juce::StringArray getUpgradeStatementsBefore(int) { return {}; }
    static juce::StringArray getUpgradeStatementsAfter(int) { return {}; }

    void itemChanged(const Database::DatabaseItem::Ptr& item) override;
    void itemDeleted(const Database::DatabaseItem::Ptr& item) override;
    ~CollectionGenericElement() override;
    void timerCallback() override;

    /** Table name, ":" and row id; empty without a row. */
    virtual juce::String getIdentifier() const;
    /** Deletes the row (id = the row's id). */
    virtual void removeFromDatabase();
    virtual Database::DatabaseItem::Ptr getItem() const { return item; }
    /** Writes the fields to the row; true on success. The base writes nothing. */
    virtual bool writeToDatabase() { return false; }
    /** Copies the row's values into the fields. */
    virtual void readFromItem() {}
    /** Inserts a copy with the overrides and returns its id, or -1. The base makes none. */
    virtual std::int64_t duplicate(const juce::NamedValueSet& overrides);

    std::int64_t getId() const { return id; }
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    /** (Re)starts the save countdown; -1: the record's pause (defaultSaveDelayMs unless set). */
    void scheduleSave(int delayMs = -1);
    /** The pause the setters' saves wait for; a countdown already running keeps its time. */
    void setSaveDelay(int milliseconds) noexcept { saveDelayMs = milliseconds; }
    int getSaveDelayMs() const noexcept { return saveDelayMs; }
    /** Stops a countdown and writes the fields, changed or not. */
    void saveNow();
    /** Writes a save still counting down now; nothing when none is. */
    void flushPendingSave();

    /** Two doubles closer than the double epsilon count as equal. */
    static bool sameDouble(double a, double b);

protected:
    explicit CollectionGenericElement(const Database::DatabaseItem::Ptr& item);
    /** The last step of every table class's constructor: listens to the row and loads it. */
    void attachToItem();
    /** The row's values (empty without a row). */
    const juce::NamedValueSet& getRowValues() const;
    /** Updates the own row of the table with the values (id = the row's id); false without a row. */
    bool updateOwnRow(const juce::String& table, const juce::NamedValueSet& values);
    /** Inserts the values with the overrides set over them into the table; the new id, or -1
        without a row or when the insert fails. */
    std::int64_t insertWithOverrides(const juce::String& table, juce::NamedValueSet values,
                                     const juce::NamedValueSet& overrides);

    /** A setter's rule: assigns a different value and schedules a save when asked. */
    template <typename T>
    bool assignField(T& field, const T& value, bool save)
    {
        if (field == value)
            return false;
        field = value;
        if (save)
            scheduleSave();
        return true;
    }
    bool assignField(double& field, double value, bool save);

private:
    std::int64_t id = -1;
    int saveDelayMs = defaultSaveDelayMs;
    Database::DatabaseItem::Ptr item;
    std::vector<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE(CollectionGenericElement)
};

/** The library file's version record: one row, id 1. */
class DBInfo : public CollectionGenericElement
{
public:
    static const juce::String tableName;
    static juce::String getCreateTableStatement();
    static juce::StringArray getDefaultRows();
    static juce::StringArray getUpgradeStatementsBefore(int storedVersion);
    static juce::StringArray getUpgradeStatementsAfter(int storedVersion);
    static constexpr int currentSchemaVersion = 17;

    explicit DBInfo(const Database::DatabaseItem::Ptr& item);
    ~DBInfo() override;

    juce::String getAppVersion() const { return appVersion; }
    void setAppVersion(const juce::String& value, bool save) { assignField(appVersion, value, save); }
    int getSchemaVersion() const { return schemaVersion; }
    void setSchemaVersion(int value, bool save) { assignField(schemaVersion, value, save); }
    juce::Time getCreationTime() const { return creationTime; }
    void setCreationTime(juce::Time value, bool save) { assignField(creationTime, value, save); }
    std::int64_t getLastLoadedPackId() const { return lastLoadedPackId; }
    void setLastLoadedPackId(std::int64_t value, bool save) { assignField(lastLoadedPackId, value, save); }

    void readFromItem() override;
    bool writeToDatabase() override;

private:
    juce::String appVersion;
    int schemaVersion = 0;
    juce::Time creationTime;
    std::int64_t lastLoadedPackId = -1;
};

/** A pack author: only the name is mirrored. */
class Author : public CollectionGenericElement
{
public:
    static const juce::String tableName;
    static juce::String getCreateTableStatement();
    static juce::StringArray getDefaultRows();

    explicit Author(const Database::DatabaseItem::Ptr& item);

    juce::String getName() const { return name; }
    void readFromItem() override;

private:
    juce::String name;
};

/** A text as a single-quoted SQL literal (quotes doubled), for the fixed seed and upgrade
    statements: under the engine's fallback a double-quoted text that names a column would compare
    with that column. */
juce::String sqlTextLiteral(const juce::String& text);
} // namespace samples
