/*
 * Indexes layout components by id, component id, widget tag and bound address; findCaseComponent
 * alone walks the component tree instead. registerComponent files a component under its texts of
 * that moment and records each key, and forget later removes it by that record. Addresses written
 * as aliases wait in alias tables until resolveReferences moves them to the canonical tables and
 * rewrites the components' own texts. That pass runs when the translator is set, and after a
 * registration that asks for it. Changes to the indexes take a fresh version number, by which
 * readers can tell that what they read is out of date.
 */
#include "ormolay/layout/ComponentRegistry.h"

#include "control/ControlAddress.h"

#include <atomic>

namespace ormolay
{
namespace
{
const juce::String registryNilText("@nil");

// Looking up an empty text therefore finds nothing, since no entry is ever made under one.
bool isRegistryKey(const juce::String& text) { return text.isNotEmpty() && !text.contains("{{"); }

// Gives a writable pointer into the component's own texts for an attribute holding one text, and
// null for the list attributes, for which resolveAttribute then tries listAddressField.
juce::String* singleAddressField(ComponentAddresses& addresses, int attribute)
{
    switch (attribute)
    {
        case ComponentRegistry::clickAttribute: return &addresses.click;
        case ComponentRegistry::doubleClickAttribute: return &addresses.doubleClick;
        case ComponentRegistry::leftDownAttribute: return &addresses.leftDown;
        case ComponentRegistry::leftUpAttribute: return &addresses.leftUp;
        case ComponentRegistry::rightDownAttribute: return &addresses.rightDown;
        case ComponentRegistry::rightUpAttribute: return &addresses.rightUp;
        case ComponentRegistry::dragAttribute: return &addresses.drag;
        default: return nullptr;
    }
}

juce::StringArray* listAddressField(ComponentAddresses& addresses, int attribute)
{
    if (attribute == ComponentRegistry::inputAttribute)
        return &addresses.inputs;
    if (attribute == ComponentRegistry::valueChangedAttribute)
        return &addresses.valueChanged;
    return nullptr;
}
} // namespace

RegisteredComponent::~RegisteredComponent()
{
    // The derived part is already gone here, so forget must not call the virtual getters; it works
    // from the keys recorded on entry. A component that outlives its registry has a null pointer
    // by now and skips this.
    if (registry != nullptr)
        registry->forget(*this);
}

ComponentRegistry::~ComponentRegistry() { clear(); }

juce::uint64 ComponentRegistry::nextVersion() noexcept
{
    // Registries come and go (a skin's reload makes a new one, maybe at the same address): a
    // version is never given twice, whichever registry takes it.
    static std::atomic<juce::uint64> last { 0 };
    // The atomic increment gives each caller its own number; the first one is 1.
    return ++last;
}

void ComponentRegistry::clear()
{
    version = nextVersion();
    // Without this, a component destroyed later would call forget on a registry that may no longer
    // exist, as the registry's destructor comes through here too.
    for (auto& [component, record] : records)
        component->registry = nullptr;
    records.clear();
    for (auto& table : tables)
        table.clear();
    types.clear();
    persistent.clear();
}

void ComponentRegistry::setAliasTranslator(const control::AliasTranslator* translator)
{
    aliasTranslator = translator;
    // Texts that waited under the previous translator are tried at once. With a null translator
    // the pass does nothing, and texts already rewritten stay canonical.
    resolveReferences();
}

// For a drag list, "@a;@b" is canonical and "@a;b" is not; empty parts, as in "@a;;@b", do not
// count against it.
bool ComponentRegistry::isCanonical(int attribute, const juce::String& text)
{
    if (attribute != dragAttribute)
        return text.startsWithChar('@');
    // A drag list is canonical only when each of its addresses is.
    for (const auto& part : juce::StringArray::fromTokens(text, ";", ""))
        if (part.isNotEmpty() && !part.startsWithChar('@'))
            return false;
    return true;
}

void ComponentRegistry::enter(int table, const juce::String& key, RegisteredComponent& component)
{
    if (!isRegistryKey(key))
        return;
    version = nextVersion();
    tables[static_cast<size_t>(table)][key].add(&component);
    auto& record = records[&component];
    // forget goes by this record, so a table entry made without it would outlive the component.
    record.keys.emplace_back(table, key);
}

void ComponentRegistry::enterAddress(int attribute, const juce::String& text, RegisteredComponent& component)
{
    // Each attribute has two neighbouring tables after the two id tables: click, attribute 1, gets
    // 2 + 2 * 1 = 4 for canonical texts and 5 for aliases.
    enter(addressTable(attribute, isCanonical(attribute, text)), text, component);
}

void ComponentRegistry::registerComponent(RegisteredComponent& component, bool resolve)
{
    version = nextVersion();
    component.registry = this;
    records[&component]; // a component with no key is still known, so that it leaves cleanly
    enter(idTable, component.getRegistryId(), component);
    enter(componentIdTable, component.getRegistryComponentId(), component);
    if (auto* stylable = component.getRegistryStylable())
    {
        // The type index holds the inner widget, not the registered component. The record keeps
        // that widget pointer too, because forget can run when getRegistryStylable can no longer
        // be asked.
        const auto typeName = component.getRegistryTypeName();
        if (isRegistryKey(typeName))
        {
            types[typeName].add(stylable);
            records[&component].types.emplace_back(typeName, stylable);
        }
    }
    const auto& addresses = component.addresses;
    for (const auto& input : addresses.inputs)
        enterAddress(inputAttribute, input, component);
    enterAddress(clickAttribute, addresses.click, component);
    enterAddress(doubleClickAttribute, addresses.doubleClick, component);
    for (const auto& output : addresses.valueChanged)
        enterAddress(valueChangedAttribute, output, component);
    enterAddress(leftDownAttribute, addresses.leftDown, component);
    enterAddress(leftUpAttribute, addresses.leftUp, component);
    enterAddress(rightDownAttribute, addresses.rightDown, component);
    enterAddress(rightUpAttribute, addresses.rightUp, component);
    enterAddress(dragAttribute, addresses.drag, component);
    if (component.isRegistryPersistent())
        persistent.add(&component);
    // Passing false lets a caller enter many components and run one resolution pass afterwards.
    if (resolve)
        resolveReferences();
}

void ComponentRegistry::unregisterComponent(RegisteredComponent& component, bool recursive)
{
    // Children are visited even when this component is not entered here; the check below skips
    // those that belong to another registry or to none.
    if (recursive)
        for (auto* child : component.getLayoutChildren())
            if (child != nullptr)
                unregisterComponent(*child, true);
    if (component.registry == this)
        forget(component);
}

// Copes with recorded keys that no longer lead anywhere. For a component registered twice, the
// first key removes all its instances and the repeated one finds the entry gone or without it; an
// alias key whose entry was resolved and erased is passed over in the same way.
void ComponentRegistry::forget(RegisteredComponent& component)
{
    version = nextVersion();
    const auto found = records.find(&component);
    if (found != records.end())
    {
        // Every key the component was entered or moved under, whatever its texts say now.
        for (const auto& [table, key] : found->second.keys)
        {
            auto& index = tables[static_cast<size_t>(table)];
            const auto entry = index.find(key);
            if (entry == index.end())
                continue;
            entry->second.removeAllInstancesOf(&component);
            // Dropping emptied entries keeps getAddressKeys to texts that still have a component.
            if (entry->second.isEmpty())
                index.erase(entry);
        }
        for (const auto& [typeName, stylable] : found->second.types)
        {
            const auto entry = types.find(typeName);
            if (entry == types.end())
                continue;
            entry->second.removeAllInstancesOf(stylable);
            if (entry->second.isEmpty())
                types.erase(entry);
        }
        records.erase(found);
    }
    persistent.removeAllInstancesOf(&component);
    component.registry = nullptr;
}

// Gives "@nil" when there is no translator or it does not know the alias; callers take that as
// "not resolved yet".
juce::String ComponentRegistry::canonicalTextOf(const juce::String& alias) const
{
    control::ControlAddress address;
    if (aliasTranslator == nullptr || !aliasTranslator->translate(alias, address))
        return registryNilText;
    return address.toString();
}

void ComponentRegistry::resolveReferences()
{
    if (aliasTranslator == nullptr)
        return;
    // The version moves even if no alias turns out to resolve, so a reader may read again for
    // nothing but never misses a change.
    version = nextVersion();
    for (int attribute : { inputAttribute, clickAttribute, doubleClickAttribute, leftDownAttribute, leftUpAttribute,
                           rightUpAttribute, rightDownAttribute, valueChangedAttribute })
        resolveAttribute(attribute);
    resolveDrag();
}

// Moves each alias entry the translator knows to the canonical table. Say "play" translates to
// "@1", A is bound to "play" and B to "@1": the entry "@1" becomes B, A, the text in A is
// rewritten to "@1", and the "play" entry is erased. A look-up of "@1" then finds both.
void ComponentRegistry::resolveAttribute(int attribute)
{
    auto& aliases = tables[static_cast<size_t>(addressTable(attribute, false))];
    auto& canonicals = tables[static_cast<size_t>(addressTable(attribute, true))];
    for (auto entry = aliases.begin(); entry != aliases.end();)
    {
        const auto alias = entry->first;
        const auto canonical = canonicalTextOf(alias);
        if (canonical == registryNilText)
        {
            ++entry; // waits for a later pass
            continue;
        }
        auto& combined = canonicals[canonical];
        for (auto* component : entry->second)
        {
            combined.add(component);
            // The old alias key stays in the record as well, which does no harm because forget
            // skips keys without an entry.
            records[component].keys.emplace_back(addressTable(attribute, true), canonical);
        }
        // Covers the components that were already listed under the canonical text too, so that
        // afterwards each one listed carries that text.
        for (auto* component : combined)
        {
            if (auto* field = singleAddressField(component->addresses, attribute))
                *field = canonical;
            else if (auto* list = listAddressField(component->addresses, attribute))
            {
                bool present = false;
                for (auto& element : *list)
                    if (element == alias)
                        element = canonical, present = true;
                    else if (element == canonical)
                        present = true;
                // Neither text is in the list if it was changed after the component was entered;
                // adding the address makes the list agree with the index again.
                if (!present)
                    list->add(canonical);
            }
        }
        // erase gives the iterator to go on from, as the erased one must not be advanced.
        entry = aliases.erase(entry);
    }
}

void ComponentRegistry::resolveDrag()
{
    auto& aliases = tables[static_cast<size_t>(addressTable(dragAttribute, false))];
    auto& canonicals = tables[static_cast<size_t>(addressTable(dragAttribute, true))];
    // Partly resolved lists get new keys; adding those to the map being walked could bring them up
    // again in the same pass.
    Table waiting;
    for (auto& [text, components] : aliases)
    {
        auto parts = juce::StringArray::fromTokens(text, ";", "");
        bool resolved = true;
        for (auto& part : parts)
        {
            if (part.isEmpty() || part.startsWithChar('@'))
                continue;
            const auto canonical = canonicalTextOf(part);
            if (canonical == registryNilText)
                resolved = false; // kept as written and tried again at the next pass
            else
                part = canonical;
        }
        // With "a" known as "@1" and "b" unknown, "a;b" becomes "@1;b" and waits under that text.
        // Once "b" gives "@2", a later pass moves it to the canonical table as "@1;@2".
        const auto joined = parts.joinIntoString(";");
        const int table = addressTable(dragAttribute, resolved);
        auto& target = resolved ? canonicals[joined] : waiting[joined];
        for (auto* component : components)
        {
            component->addresses.drag = joined;
            target.add(component);
            records[component].keys.emplace_back(table, joined);
        }
    }
    // Replacing the whole table drops the old keys, both those now canonical and those waiting
    // under a new text.
    aliases = std::move(waiting);
}

juce::Array<RegisteredComponent*> ComponentRegistry::getComponentsById(const juce::String& id) const
{
    const auto& table = tables[idTable];
    const auto entry = table.find(id);
    return entry != table.end() ? entry->second : juce::Array<RegisteredComponent*>();
}

RegisteredComponent* ComponentRegistry::getComponentById(const juce::String& id, bool requireNamed) const
{
    // The entry is found by the id at registration, while getRegistryId gives the present one,
    // which may have become empty since.
    for (auto* component : getComponentsById(id))
        if (!requireNamed || component->getRegistryId().isNotEmpty())
            return component;
    return nullptr;
}

juce::Array<RegisteredComponent*> ComponentRegistry::getComponentsByComponentID(const juce::String& componentId) const
{
    const auto& table = tables[componentIdTable];
    const auto entry = table.find(componentId);
    return entry != table.end() ? entry->second : juce::Array<RegisteredComponent*>();
}

juce::Array<juce::Component*> ComponentRegistry::getStylableComponentsByType(const juce::String& typeName) const
{
    const auto entry = types.find(typeName);
    return entry != types.end() ? entry->second : juce::Array<juce::Component*>();
}

juce::Array<RegisteredComponent*>
ComponentRegistry::getComponentsByControlAddress(const juce::String& canonicalText) const
{
    // Input addresses only: a component still bound through an unresolved alias is not found here.
    return getAddressEntry(inputAttribute, true, canonicalText);
}

juce::StringArray ComponentRegistry::getAddressKeys(Attribute attribute, bool canonical) const
{
    juce::StringArray keys;
    for (const auto& [key, components] : tables[static_cast<size_t>(addressTable(attribute, canonical))])
        keys.add(key);
    return keys;
}

juce::Array<RegisteredComponent*> ComponentRegistry::getAddressEntry(Attribute attribute, bool canonical,
                                                                     const juce::String& key) const
{
    const auto& table = tables[static_cast<size_t>(addressTable(attribute, canonical))];
    const auto entry = table.find(key);
    return entry != table.end() ? entry->second : juce::Array<RegisteredComponent*>();
}

namespace
{
// A child is tested before its descendants, and its whole subtree before the next sibling. The
// parent itself is not tested, and children that are no layout components are still searched
// through.
RegisteredComponent* findCaseBelow(juce::Component& parent, const juce::String& switchId, const juce::String& caseId)
{
    for (int index = parent.getNumChildComponents(); --index >= 0;)
    {
        auto* child = parent.getChildComponent(index);
        if (auto* layout = dynamic_cast<RegisteredComponent*>(child))
            if (layout->getSwitchId() == switchId && layout->getSwitchCaseId() == caseId)
                return layout;
        if (auto* found = findCaseBelow(*child, switchId, caseId))
            return found;
    }
    return nullptr;
}
} // namespace

RegisteredComponent* ComponentRegistry::findCaseComponent(const juce::String& switchId, const juce::String& caseId,
                                                          juce::Component* root) const
{
    // Components that do not override the switch getters give empty ids, so empty arguments would
    // match the first of them.
    if (switchId.isEmpty() || caseId.isEmpty())
        return nullptr;
    if (root == nullptr)
        root = rootComponent;
    return root != nullptr ? findCaseBelow(*root, switchId, caseId) : nullptr;
}
} // namespace ormolay
