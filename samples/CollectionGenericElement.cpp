/*
 * Keeps an in-memory copy of single table rows and writes changed fields back after a pause. A
 * record attaches itself to its row's item at the end of its class's constructor; the item answers
 * at once with itemChanged, which loads the fields through readFromItem, and later changes of the
 * row come in the same way. Setters go through assignField, which starts the timer when a save is
 * asked for, and the timer ends in writeToDatabase. DBInfo and Author add their table's SQL and
 * their own mapping between columns and fields.
 */
#include "samples/CollectionGenericElement.h"

#include "settings/ProgramServices.h"

#include <algorithm>
#include <limits>

namespace samples
{
CollectionGenericElement::CollectionGenericElement(const Database::DatabaseItem::Ptr& rowItem) : item(rowItem) {}

CollectionGenericElement::~CollectionGenericElement()
{
    stopTimer();
    // The item is reference counted and can outlive this record, so the raw pointer it holds must
    // be taken out before the record is gone.
    if (item != nullptr)
        item->removeListener(this);
}

// The base constructor must not do this itself: the immediate itemChanged calls readFromItem,
// which would still resolve to the empty base version there.
void CollectionGenericElement::attachToItem()
{
    if (item == nullptr)
        return;
    // addListener calls itemChanged at once: the id and the fields are loaded here.
    item->addListener(this);
}

const juce::NamedValueSet& CollectionGenericElement::getRowValues() const
{
    // Static because a reference is returned: the empty set has to outlive the call.
    static const juce::NamedValueSet none;
    return item != nullptr ? item->getValues() : none;
}

bool CollectionGenericElement::updateOwnRow(const juce::String& table, const juce::NamedValueSet& values)
{
    if (item == nullptr)
        return false;
    juce::NamedValueSet condition;
    // juce::var takes juce::int64, which is a different type from std::int64_t on some platforms;
    // without the cast the conversion would be ambiguous there.
    condition.set("id", static_cast<juce::int64>(id));
    return item->getDatabase().update(table, values, condition);
}

std::int64_t CollectionGenericElement::insertWithOverrides(const juce::String& table, juce::NamedValueSet values,
                                                           const juce::NamedValueSet& overrides)
{
    if (item == nullptr)
        return -1;
    // values is this call's own copy, and set replaces a name already there or adds a new one:
    // {name: Kick, packId: 3} with the override {packId: 7} inserts Kick with packId 7.
    for (const auto& value : overrides)
        values.set(value.name, value.value);
    return item->getDatabase().insertOrFail(table, values);
}

namespace
{
/** From the last listener to the first; one removing itself or others skips nobody. */
template <typename Call>
void walkElementListeners(std::vector<CollectionGenericElement::Listener*>& listeners, Call call)
{
    // Signed, so that an empty list starts at -1 and the loop does not run. With three listeners,
    // the one at 2 removing itself leaves two, and min(1, 1) goes on at 1; if it clears the list,
    // min(1, -1) ends the walk.
    auto position = static_cast<std::ptrdiff_t>(listeners.size()) - 1;
    while (position >= 0 && !listeners.empty())
    {
        call(listeners[static_cast<size_t>(position)]);
        position = std::min(position - 1, static_cast<std::ptrdiff_t>(listeners.size()) - 1);
    }
}
} // namespace

void CollectionGenericElement::itemChanged(const Database::DatabaseItem::Ptr& changed)
{
    id = changed->getRowId();
    // The id is set before this and the listeners are called after it, so a listener sees the new
    // id and the new field values together.
    readFromItem();
    walkElementListeners(listeners, [this](Listener* listener) { listener->elementChanged(this); });
}

// The fields, the id and the item stay as they were, so listeners can still ask which row went.
void CollectionGenericElement::itemDeleted(const Database::DatabaseItem::Ptr&)
{
    walkElementListeners(listeners, [this](Listener* listener) { listener->elementDeleted(this); });
}

void CollectionGenericElement::timerCallback()
{
    // A juce::Timer repeats until stopped. Stopping it before the write also keeps a countdown
    // that the write itself may start.
    stopTimer();
    writeToDatabase();
}

juce::String CollectionGenericElement::getIdentifier() const
{
    if (item == nullptr)
        return {};
    return item->getTableName() + Database::getDatabaseSeparator() + juce::String(item->getRowId());
}

void CollectionGenericElement::removeFromDatabase()
{
    if (item == nullptr)
        return;
    juce::NamedValueSet condition;
    condition.set("id", static_cast<juce::int64>(item->getRowId()));
    item->getDatabase().deleteRows(item->getTableName(), condition);
}

std::int64_t CollectionGenericElement::duplicate(const juce::NamedValueSet&) { return -1; }

void CollectionGenericElement::addListener(Listener* listener)
{
    // A listener added twice is still told once per event. Unlike the item's addListener, this one
    // makes no first call.
    if (listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void CollectionGenericElement::removeListener(Listener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

// startTimer begins again when already running: with the 5000 ms pause, changes at 0, 3 and 6 s
// are written once at 11 s.
void CollectionGenericElement::scheduleSave(int delayMs) { startTimer(delayMs < 0 ? saveDelayMs : delayMs); }

void CollectionGenericElement::saveNow()
{
    stopTimer();
    writeToDatabase();
}

void CollectionGenericElement::flushPendingSave()
{
    if (isTimerRunning())
        timerCallback();
}

bool CollectionGenericElement::sameDouble(double a, double b)
{
    // The tolerance is absolute, about 2.2e-16: neighbouring doubles just above 1.0 count as
    // equal, while near 1000 the smallest step is already a change. NaN equals nothing here, not
    // even itself.
    return std::abs(a - b) <= std::numeric_limits<double>::epsilon();
}

// Doubles come here and not to the header's template, since a plain function wins over a template
// on an equal match. A value within the tolerance leaves the field untouched and starts no save.
bool CollectionGenericElement::assignField(double& field, double value, bool save)
{
    if (sameDouble(field, value))
        return false;
    field = value;
    if (save)
        scheduleSave();
    return true;
}

// The text it's becomes 'it''s'.
juce::String sqlTextLiteral(const juce::String& text) { return "'" + text.replace("'", "''") + "'"; }

// DBInfo ------------------------------------------------------------------------------------------

const juce::String DBInfo::tableName { "DBInfo" };

// The first row of a new table gets id 1, on which the upgrade's WHERE id=1 relies.
juce::String DBInfo::getCreateTableStatement()
{
    static const juce::String statement = "CREATE TABLE " + tableName
                                          + " (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                                            "appVersion text NOT NULL,"
                                            "schemaVersion integer NOT NULL,"
                                            "creationTime integer NOT NULL,"
                                            "lastLoadedPackId integer);";
    return statement;
}

juce::StringArray DBInfo::getDefaultRows()
{
    const auto version = tarvelion_program::getProgramServices().getVersionText(false, false, true);
    // Whole seconds, still counted in milliseconds: 1700000000987 becomes 1700000000000.
    const auto nowMs = (juce::Time::currentTimeMillis() / 1000) * 1000;
    return { "insert into " + tableName + " (appVersion, schemaVersion, creationTime, lastLoadedPackId) VALUES ("
             + sqlTextLiteral(version) + ", " + juce::String(currentSchemaVersion) + ", " + juce::String(nowMs)
             + ", -1)" };
}

juce::StringArray DBInfo::getUpgradeStatementsBefore(int storedVersion)
{
    // A stored 16 yields one statement that sets 17; a stored 17 yields none.
    if (storedVersion == currentSchemaVersion)
        return {};
    return { "UPDATE DBInfo SET schemaVersion = " + juce::String(currentSchemaVersion) + " WHERE id=1" };
}

juce::StringArray DBInfo::getUpgradeStatementsAfter(int) { return {}; }

DBInfo::DBInfo(const Database::DatabaseItem::Ptr& rowItem) : CollectionGenericElement(rowItem) { attachToItem(); }

// Has to happen in this destructor: once the base's runs, the virtual writeToDatabase no longer
// reaches this class.
DBInfo::~DBInfo() { flushPendingSave(); }

void DBInfo::readFromItem()
{
    const auto& values = getRowValues();
    appVersion = values["appVersion"].toString();
    schemaVersion = static_cast<int>(values["schemaVersion"]);
    creationTime = juce::Time(static_cast<juce::int64>(values["creationTime"]));
    lastLoadedPackId = static_cast<juce::int64>(values["lastLoadedPackId"]);
}

bool DBInfo::writeToDatabase()
{
    auto row = getItem();
    if (row == nullptr)
        return false;
    juce::NamedValueSet values, condition;
    values.set("appVersion", appVersion);
    values.set("schemaVersion", schemaVersion);
    values.set("creationTime", creationTime.toMilliseconds());
    values.set("lastLoadedPackId", static_cast<juce::int64>(lastLoadedPackId));
    condition.set("id", static_cast<juce::int64>(getId()));
    return row->getDatabase().update(tableName, values, condition);
}

// Author ------------------------------------------------------------------------------------------

const juce::String Author::tableName { "authors" };

juce::String Author::getCreateTableStatement()
{
    static const juce::String statement = "CREATE TABLE " + tableName
                                          + " (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                                            "name text NOT NULL UNIQUE,"
                                            "url text);";
    return statement;
}

// Row 0 is inserted with an explicit id; ids that SQLite hands out afterwards start at 1. As name
// is UNIQUE, no second author can have the empty name.
juce::StringArray Author::getDefaultRows() { return { "insert into " + tableName + " (id,name) VALUES (0, '')" }; }

Author::Author(const Database::DatabaseItem::Ptr& rowItem) : CollectionGenericElement(rowItem) { attachToItem(); }

// Nothing flows back: the class has no setters and keeps the base's writeToDatabase, so it needs
// no flushing destructor.
void Author::readFromItem() { name = getRowValues()["name"].toString(); }
} // namespace samples
