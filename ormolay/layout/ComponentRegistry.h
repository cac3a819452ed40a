#pragma once

#include "control/AliasTranslator.h"
#include "foundation/core/TextOrder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ormolay
{
class ComponentRegistry;

/** The control-address texts a skin element binds its component to (canonical texts begin with
    "@", others are aliases; the drag text is one ";"-separated list). */
struct ComponentAddresses
{
    juce::StringArray inputs;
    juce::String click;
    juce::String doubleClick;
    juce::StringArray valueChanged;
    juce::String leftDown;
    juce::String leftUp;
    juce::String rightDown;
    juce::String rightUp;
    juce::String drag;
};

/** What the registry reads of a layout component. A component leaves every table it was entered
    in when it is destroyed, under whatever keys it was entered with (its id may have changed
    since), so no index ever refers to a dead component. Message thread. */
class RegisteredComponent
{
public:
    RegisteredComponent() = default;
    RegisteredComponent(const RegisteredComponent&) = delete;
    RegisteredComponent& operator=(const RegisteredComponent&) = delete;
    virtual ~RegisteredComponent();

    /** The name of the inner stylable component when there is one, else the component id. */
    virtual juce::String getRegistryId() const = 0;
    virtual juce::String getRegistryComponentId() const = 0;
    /** The inner widget carrying the stylable-component mixin, and its tag; none and empty without one. */
    virtual juce::Component* getRegistryStylable() const { return nullptr; }
    virtual juce::String getRegistryTypeName() const { return {}; }
    /** "persistantState" set and true. */
    virtual bool isRegistryPersistent() const { return false; }
    virtual juce::String getSwitchId() const { return {}; }
    virtual juce::String getSwitchCaseId() const { return {}; }
    virtual juce::Array<RegisteredComponent*> getLayoutChildren() const { return {}; }

    ComponentAddresses addresses;

protected:
    /** The registry the component is entered in, none when it is in none. */
    ComponentRegistry* getRegistry() const noexcept { return registry; }

private:
    friend class ComponentRegistry;
    ComponentRegistry* registry = nullptr;
};

/** The indexes over the current skin's layout components: by id, component id, widget tag and
    bound control address (a canonical and an alias table per address attribute), and the list of
    components whose geometry is saved. Plain references; nothing is owned. resolveReferences
    moves alias entries to the canonical tables once the translator knows them; an alias that
    does not resolve yet waits for a later pass. Message thread only. */
class ComponentRegistry
{
public:
    /** The address attributes, in index order. */
    enum Attribute
    {
        inputAttribute,
        clickAttribute,
        doubleClickAttribute,
        valueChangedAttribute,
        leftDownAttribute,
        leftUpAttribute,
        rightDownAttribute,
        rightUpAttribute,
        dragAttribute,
        numAttributes
    };

    ComponentRegistry() = default;
    ~ComponentRegistry();
    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;

    /** Sets the translator (none allowed) and runs the resolution pass. */
    void setAliasTranslator(const control::AliasTranslator* translator);
    /** The body: the root findCaseComponent searches by default. */
    void setRootComponent(juce::Component* root) noexcept { rootComponent = root; }

    /** Enters the component under its current texts (empty ones and ones holding "{{" are left
        out); a component registered twice is listed twice. */
    void registerComponent(RegisteredComponent& component, bool resolveReferences);
    /** Removes every occurrence of the component (its children first when recursive). */
    void unregisterComponent(RegisteredComponent& component, bool recursive);
    /** Empties every index without touching the components. */
    void clear();

    /** Rewrites alias texts the translator knows to canonical ones, in the components and tables. */
    void resolveReferences();

    juce::Array<RegisteredComponent*> getComponentsById(const juce::String& id) const;
    /** The first listed; with requireNamed the first whose id is not empty now. */
    RegisteredComponent* getComponentById(const juce::String& id, bool requireNamed) const;
    juce::Array<RegisteredComponent*> getComponentsByComponentID(const juce::String& componentId) const;
    juce::Array<juce::Component*> getStylableComponentsByType(const juce::String& typeName) const;
    /** The components displaying the control with that canonical address. */
    juce::Array<RegisteredComponent*> getComponentsByControlAddress(const juce::String& canonicalText) const;
    /** Depth first from the last child of the root (the body when none is given). */
    RegisteredComponent* findCaseComponent(const juce::String& switchId, const juce::String& caseId,
                                           juce::Component* root = nullptr) const;
    juce::Array<RegisteredComponent*> getPersistentComponents() const { return persistent; }

    /** Changes whenever any index may have changed (a component entered or gone, an alias
        resolved, the indexes emptied), to a number no registry has had before: what was read
        from the indexes at one version holds while the version does. */
    juce::uint64 getVersion() const noexcept { return version; }

    /** The keys of one address table (tests and the developer tools). */
    juce::StringArray getAddressKeys(Attribute attribute, bool canonical) const;
    juce::Array<RegisteredComponent*> getAddressEntry(Attribute attribute, bool canonical,
                                                      const juce::String& key) const;

private:
    friend class RegisteredComponent;
    // A state's look-up compares a few of the texts: in their bytes' order.
    using Table = std::map<juce::String, juce::Array<RegisteredComponent*>, core::TextOrder>;
    enum TableIndex
    {
        idTable,
        componentIdTable,
        firstAddressTable // then canonical, alias for each attribute
    };
    static constexpr int numTables = firstAddressTable + 2 * numAttributes;
    static int addressTable(int attribute, bool canonical)
    {
        return firstAddressTable + 2 * attribute + (canonical ? 0 : 1);
    }

    struct Record
    {
        std::vector<std::pair<int, juce::String>> keys; // table, key
        std::vector<std::pair<juce::String, juce::Component*>> types;
    };

    void enter(int table, const juce::String& key, RegisteredComponent& component);
    void enterAddress(int attribute, const juce::String& text, RegisteredComponent& component);
    void forget(RegisteredComponent& component);
    void resolveAttribute(int attribute);
    void resolveDrag();
    static bool isCanonical(int attribute, const juce::String& text);
    juce::String canonicalTextOf(const juce::String& alias) const;

    std::array<Table, numTables> tables;
    std::map<juce::String, juce::Array<juce::Component*>, core::TextOrder> types;
    juce::Array<RegisteredComponent*> persistent;
    std::unordered_map<RegisteredComponent*, Record> records;
    const control::AliasTranslator* aliasTranslator = nullptr;
    juce::Component* rootComponent = nullptr;
    juce::uint64 version = nextVersion();

    static juce::uint64 nextVersion() noexcept;
};
} // namespace ormolay
