/*
 * Checks the registry that finds components by id, component id, type, persistence and control
 * address. Each address attribute has two tables, one for canonical addresses and one for aliases
 * still unknown to the translator; a resolving pass moves entries from the second to the first and
 * rewrites the component's own address fields. Components are filed by what their fields hold at
 * registration, so the tests fill in the fields first and change them later on purpose to part a
 * component from its entries. Unregistering or destroying a component must clear it from wherever
 * it was filed or moved to.
 */
#include "ormolay/layout/ComponentRegistry.h"

#include "control/AliasTable.h"
#include "control/ControlAddress.h"
#include "ormolay/tests/OrmolayTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace ormolay
{
namespace
{
/** A component with the fields the registry reads, set directly by the tests. */
class RegistryTestComponent : public juce::Component, public RegisteredComponent
{
public:
    explicit RegistryTestComponent(const juce::String& id, const juce::String& componentId = {})
        : id(id), componentID(componentId)
    {
    }

    // The getters return the current fields. A test that changes one after registering makes the
    // component disagree with the key it is filed under.
    juce::String getRegistryId() const override { return id; }
    juce::String getRegistryComponentId() const override { return componentID; }
    // The pointer stays owned by this component; the registry's lookup by type hands out the same
    // pointer.
    juce::Component* getRegistryStylable() const override { return stylable.get(); }
    juce::String getRegistryTypeName() const override { return typeName; }
    bool isRegistryPersistent() const override { return persistentState; }
    juce::String getSwitchId() const override { return switchId; }
    juce::String getSwitchCaseId() const override { return caseId; }
    // Passes over children that are not registered components. Recursive unregistration goes down
    // through this list.
    juce::Array<RegisteredComponent*> getLayoutChildren() const override
    {
        juce::Array<RegisteredComponent*> children;
        for (auto* child : getChildren())
            if (auto* layout = dynamic_cast<RegisteredComponent*>(child))
                children.add(layout);
        return children;
    }

    juce::String id, componentID, typeName, switchId, caseId;
    std::unique_ptr<juce::Component> stylable;
    bool persistentState = false;
};

// Equal numbers give equal addresses, so a test can use canonicalOf(7) both as a field's value and
// as the key to look it up by.
control::ControlAddress addressOf(int command)
{
    return control::ControlAddress(control::Channel<control::App>(command));
}

juce::String canonicalOf(int command) { return addressOf(command).toString(); }

using ComponentRegistryTest = test::ConsoleFixture;
} // namespace

TEST_F(ComponentRegistryTest, ComponentsAreListedPerRegistrationAndLeaveInOneUnregistration)
{
    ComponentRegistry registry;
    RegistryTestComponent first("knob", "c1");
    first.typeName = "button";
    first.stylable = std::make_unique<juce::Component>();
    first.persistentState = true;
    RegistryTestComponent unnamed("", "c2");
    registry.registerComponent(first, false);
    // Registering again adds a second entry and does not replace the first, so the lists below
    // have size 2. A single unregisterComponent must then remove both.
    registry.registerComponent(first, false);
    registry.registerComponent(unnamed, false);

    EXPECT_EQ(registry.getComponentsById("knob").size(), 2);
    // An empty id is no key: the unnamed component is missing here but is still found by its
    // component id.
    EXPECT_TRUE(registry.getComponentsById("").isEmpty());
    EXPECT_EQ(registry.getComponentsByComponentID("c2").getFirst(), &unnamed);
    EXPECT_EQ(registry.getStylableComponentsByType("button").size(), 2);
    EXPECT_EQ(registry.getStylableComponentsByType("button").getFirst(), first.stylable.get());
    EXPECT_EQ(registry.getPersistentComponents().size(), 2);

    const auto copy = registry.getComponentsById("knob");
    registry.unregisterComponent(first, false);
    EXPECT_EQ(copy.size(), 2); // a handed-out list is independent
    EXPECT_TRUE(registry.getComponentsById("knob").isEmpty());
    EXPECT_TRUE(registry.getComponentsByComponentID("c1").isEmpty());
    EXPECT_TRUE(registry.getStylableComponentsByType("button").isEmpty());
    EXPECT_TRUE(registry.getPersistentComponents().isEmpty());
}

TEST_F(ComponentRegistryTest, RequireNamedPassesOverAComponentWhoseIdWasCleared)
{
    ComponentRegistry registry;
    RegistryTestComponent cleared("pad");
    RegistryTestComponent named("pad");
    registry.registerComponent(cleared, false);
    registry.registerComponent(named, false);
    cleared.id.clear(); // changed without unregistering: still listed under "pad"
    // Without the flag the first entry filed under the key wins, even though this component's id
    // is now empty. With it, the search goes on to the next entry whose id is still set.
    EXPECT_EQ(registry.getComponentById("pad", false), &cleared);
    EXPECT_EQ(registry.getComponentById("pad", true), &named);
    EXPECT_EQ(registry.getComponentById("other", false), nullptr);
}

// Puts a component under keys its fields no longer show, then destroys it. Cleaning up by its
// current id "new" would leave the entry under "old" behind, and cleaning up by the addresses it
// registered with would miss the table it was moved to.
TEST_F(ComponentRegistryTest, ADestroyedComponentIsInNoLookupEvenAfterAnIdChange)
{
    control::AliasTable aliases;
    ComponentRegistry registry;
    // The translator is in place but does not know the alias yet, so the input starts in the alias
    // table while the click address is canonical from the start.
    registry.setAliasTranslator(&aliases);
    auto doomed = std::make_unique<RegistryTestComponent>("old", "cid");
    doomed->typeName = "empty";
    doomed->stylable = std::make_unique<juce::Component>();
    doomed->addresses.inputs.add("fam(Late)[0x1].State");
    doomed->addresses.click = canonicalOf(3);
    // A list with two aliases, of which just the first becomes known before the component dies.
    // The drag entry is therefore still waiting in the alias table at that moment.
    doomed->addresses.drag = "fam(Late)[0x1].State;later";
    registry.registerComponent(*doomed, false);
    doomed->id = "new"; // the id index still holds it under "old"
    EXPECT_EQ(registry.getComponentById("old", false), doomed.get());

    aliases.addAlias("fam(Late)[0x1].State", addressOf(5));
    registry.resolveReferences(); // moves it to canonical tables it was never registered under
    EXPECT_EQ(registry.getComponentsByControlAddress(canonicalOf(5)).getFirst(), doomed.get());

    // The checks after this cover each index by its own lookup, then the canonical and the alias
    // table of each attribute.
    doomed.reset(); // destroyed without unregistering
    EXPECT_TRUE(registry.getComponentsById("old").isEmpty());
    EXPECT_TRUE(registry.getComponentsById("new").isEmpty());
    EXPECT_TRUE(registry.getComponentsByComponentID("cid").isEmpty());
    EXPECT_TRUE(registry.getStylableComponentsByType("empty").isEmpty());
    EXPECT_TRUE(registry.getComponentsByControlAddress(canonicalOf(5)).isEmpty());
    for (int attribute = 0; attribute < ComponentRegistry::numAttributes; ++attribute)
        for (bool canonical : { true, false })
            EXPECT_TRUE(
                registry.getAddressKeys(static_cast<ComponentRegistry::Attribute>(attribute), canonical).isEmpty())
                << attribute << canonical;
    // Makes the last alias of the dead component's drag list known. An entry left behind would be
    // picked up by this pass and written to through a dangling pointer, so getting through the
    // call is the test.
    aliases.addAlias("later", addressOf(6));
    registry.resolveReferences(); // reaches nothing dead
}

// An address with a "{{...}}" placeholder, whether it is the whole text or just an index inside
// it, is filed in neither table. It would otherwise wait as an alias that can never be resolved.
TEST_F(ComponentRegistryTest, TemplatedAddressesWaitUntilTheComponentRegistersAgain)
{
    ComponentRegistry registry;
    RegistryTestComponent component("x");
    component.addresses.inputs.add("{{address}}");
    component.addresses.valueChanged.add("fam(A)[{{n}}].Value");
    registry.registerComponent(component, false);
    EXPECT_TRUE(registry.getAddressKeys(ComponentRegistry::inputAttribute, true).isEmpty());
    EXPECT_TRUE(registry.getAddressKeys(ComponentRegistry::inputAttribute, false).isEmpty());
    EXPECT_TRUE(registry.getAddressKeys(ComponentRegistry::valueChangedAttribute, false).isEmpty());

    registry.unregisterComponent(component, false);
    // Changing the field files nothing by itself. The component is unregistered before it
    // registers again, since a second registration would add to its entries.
    component.addresses.inputs = juce::StringArray(canonicalOf(2));
    registry.registerComponent(component, false);
    EXPECT_EQ(registry.getComponentsByControlAddress(canonicalOf(2)).getFirst(), &component);
}

TEST_F(ComponentRegistryTest, ResolvingMovesAliasEntriesAfterTheCanonicalOnesAndRewritesTheFields)
{
    control::AliasTable aliases;
    ComponentRegistry registry;
    RegistryTestComponent canonical("a");
    canonical.addresses.inputs.add(canonicalOf(7));
    RegistryTestComponent aliased("b");
    // The same alias twice, to show that duplicates survive resolving as separate entries.
    aliased.addresses.inputs.addArray({ "fam(X)[0x1].Gain", "fam(X)[0x1].Gain" });
    aliased.addresses.click = "fam(X)[0x1].Gain";
    RegistryTestComponent unknown("c");
    unknown.addresses.inputs.add("fam(Y)[0x1].Gain");
    // Registered ahead of the canonical component on purpose. The order found later, canonical
    // first, comes from resolved entries being appended and not from the order of registration.
    registry.registerComponent(aliased, false);
    registry.registerComponent(canonical, false);
    registry.registerComponent(unknown, false);

    // Without a translator nothing changes.
    registry.resolveReferences();
    EXPECT_EQ(aliased.addresses.click, "fam(X)[0x1].Gain");
    // Two keys for three entries: the doubled alias shares one key, and the unknown component's
    // alias is the other.
    EXPECT_EQ(registry.getAddressKeys(ComponentRegistry::inputAttribute, false).size(), 2);

    aliases.addAlias("fam(X)[0x1].Gain", addressOf(7));
    // Setting the translator runs a resolving pass by itself; no call to resolveReferences stands
    // between this and the checks.
    registry.setAliasTranslator(&aliases);
    EXPECT_EQ(registry.getComponentsByControlAddress(canonicalOf(7)),
              juce::Array<RegisteredComponent*>({ &canonical, &aliased, &aliased }));
    // Both duplicates are rewritten in the component, so its fields agree with the two entries in
    // the table.
    EXPECT_EQ(aliased.addresses.inputs, juce::StringArray(canonicalOf(7), canonicalOf(7)));
    EXPECT_EQ(aliased.addresses.click, canonicalOf(7));
    EXPECT_EQ(registry.getAddressEntry(ComponentRegistry::clickAttribute, true, canonicalOf(7)).getFirst(), &aliased);
    EXPECT_TRUE(registry.getAddressKeys(ComponentRegistry::clickAttribute, false).isEmpty());
    // An alias the translator does not know waits in its table.
    EXPECT_EQ(registry.getAddressKeys(ComponentRegistry::inputAttribute, false), juce::StringArray("fam(Y)[0x1].Gain"));
    EXPECT_EQ(unknown.addresses.inputs, juce::StringArray("fam(Y)[0x1].Gain"));

    // Unregistering takes it out of the alias table, so a later pass does not reach it.
    registry.unregisterComponent(unknown, false);
    EXPECT_TRUE(registry.getAddressKeys(ComponentRegistry::inputAttribute, false).isEmpty());
    // The alias becomes known after its component has left. Nothing may be filed under address 8.
    aliases.addAlias("fam(Y)[0x1].Gain", addressOf(8));
    registry.resolveReferences();
    EXPECT_TRUE(registry.getComponentsByControlAddress(canonicalOf(8)).isEmpty());
}

TEST_F(ComponentRegistryTest, AnUnresolvedDragAddressIsRetriedUntilTheWholeListIsCanonical)
{
    control::AliasTable aliases;
    aliases.addAlias("first", addressOf(1));
    ComponentRegistry registry;
    registry.setAliasTranslator(&aliases);
    RegistryTestComponent dragged("d");
    dragged.addresses.drag = "first;second";
    // The translator is already set, so the list is resolved as far as possible during
    // registration, with no separate pass.
    registry.registerComponent(dragged, true);

    const auto partial = canonicalOf(1) + ";second";
    EXPECT_EQ(dragged.addresses.drag, partial);
    // The whole list is one key. Once "first" is translated the entry has to be filed under the
    // half-translated text, still among the aliases, or the key would no longer match the
    // component's field.
    EXPECT_EQ(registry.getAddressKeys(ComponentRegistry::dragAttribute, false), juce::StringArray(partial));
    EXPECT_TRUE(registry.getAddressKeys(ComponentRegistry::dragAttribute, true).isEmpty());

    // The list goes from "first;second" through the partial text to two canonical addresses. With
    // the last alias known, the entry moves to the canonical table and the alias table is left
    // empty.
    aliases.addAlias("second", addressOf(2));
    registry.resolveReferences();
    const auto whole = canonicalOf(1) + ";" + canonicalOf(2);
    EXPECT_EQ(dragged.addresses.drag, whole);
    EXPECT_EQ(registry.getAddressEntry(ComponentRegistry::dragAttribute, true, whole).getFirst(), &dragged);
    EXPECT_TRUE(registry.getAddressKeys(ComponentRegistry::dragAttribute, false).isEmpty());
}

TEST_F(ComponentRegistryTest, FindCaseComponentTakesTheLaterBranch)
{
    ComponentRegistry registry;
    juce::Component body;
    RegistryTestComponent early("early"), late("late"), nested("nested"), plain("plain");
    // Three components share the switch, and two of those also share the case "grid", one at the
    // top level and one a level deeper. The order in which they are added to the body decides
    // which is found.
    early.switchId = late.switchId = nested.switchId = "view";
    early.caseId = nested.caseId = "grid";
    late.caseId = "list";
    body.addAndMakeVisible(early);
    body.addAndMakeVisible(plain);
    plain.addAndMakeVisible(nested);
    body.addAndMakeVisible(late);
    // The root may be a plain juce::Component. It is where the search starts when no other root is
    // passed.
    registry.setRootComponent(&body);

    EXPECT_EQ(registry.findCaseComponent("view", "grid"), &nested); // plain's branch comes after early
    EXPECT_EQ(registry.findCaseComponent("view", "list"), &late);
    EXPECT_EQ(registry.findCaseComponent("view", "grid", &early), nullptr); // the root itself is not tested
    // An empty switch id matches nothing, and ids are compared with their case, so "View" is not
    // "view".
    EXPECT_EQ(registry.findCaseComponent("", "grid"), nullptr);
    EXPECT_EQ(registry.findCaseComponent("View", "grid"), nullptr);

    // Recursive unregistration reaches the layout children.
    registry.registerComponent(plain, false);
    // Nested is registered on its own so that it has an entry to lose. Unregistering plain with
    // the recursive flag must reach it through plain's layout children.
    registry.registerComponent(nested, false);
    registry.unregisterComponent(plain, true);
    EXPECT_TRUE(registry.getComponentsById("nested").isEmpty());
}
} // namespace ormolay
