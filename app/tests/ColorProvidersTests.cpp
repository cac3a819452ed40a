/*
 * Checks that colour names resolve to the right ids once the three providers are registered. The
 * registry is one shared instance that looks ids up by the hash of the name, so the tests hash a
 * name first and then ask for its id. Deleting the instance before and after each test keeps
 * registrations from carrying over.
 */
#include "app/src/ColorProviders.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace
{
// Returns no value for an unknown name instead of the initial 0, so a miss cannot be mistaken for
// a colour id.
std::optional<int> resolveColourName(const char* name)
{
    int id = 0;
    if (!ormolay::ColorIdRegistry::getInstance().findColourId(juce::String(name).hashCode(), id))
        return std::nullopt;
    return id;
}

// Collects the hashes in a set, so a name listed twice counts once.
std::set<int> providerKeys(ormolay::ColorIdProvider& provider)
{
    std::set<int> keys;
    for (const auto& entry : provider.getColourIds())
        keys.insert(entry.first);
    return keys;
}

class ColorProviders : public ::testing::Test
{
protected:
    void SetUp() override { ormolay::ColorIdRegistry::deleteInstance(); }
    void TearDown() override { ormolay::ColorIdRegistry::deleteInstance(); }
};
TEST_F(ColorProviders, NamesResolveOnlyExactlyAsWrittenWithTheirPrefix)
{
    tarvelion_program::registerColorProviders();
    // The rows without an id differ from real names by letter case, a missing prefix or an added
    // one. "innactiveText" is the registered spelling; the one with a single n must not resolve.
    const struct
    {
        const char* name;
        std::optional<int> id;
    } cases[] = {
        { "AlertWindow::backgroundColourId", 0x1001800 },
        { "ToggleButton::textColourId", 0x1006501 },
        { "TreeView::selectedItemBackgroundColourId", 0x1000503 },
        { "DrawableButton::backgroundOnColourId", juce::DrawableButton::backgroundOnColourId },
        { "MidiKeyboardComponent::upDownButtonArrowColourId", 0x1004001 },
        { "Toolbar::editingModeOutlineColourId", juce::Toolbar::editingModeOutlineColourId },
        { "slyde::TableEditorColourIds::rowTextPlayed", 0x20200112 },
        { "slyde::ValuesListBoxColourIds::rowAlternateText", 0x20200307 },
        { "plinth::HeaderComponentColourIds::innactiveText", 0x20100103 },
        { "plinth::TransientInfoColourIds::text", 0x20100402 },
        { "alertwindow::backgroundcolourid", std::nullopt },
        { "AlertWindow::BackgroundColourId", std::nullopt },
        { "backgroundColourId", std::nullopt },
        { "juce::AlertWindow::backgroundColourId", std::nullopt },
        { "TableEditorColourIds::rowText", std::nullopt },
        { "HeaderComponentColourIds::text", std::nullopt },
        { "plinth::HeaderComponentColourIds::inactiveText", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveColourName(c.name), c.id) << c.name;
}

TEST_F(ColorProviders, TheThreeListsShareNoHashAndRegisteringAgainChangesNothing)
{
    tarvelion_program::JuceColorProvider juceIds;
    tarvelion_program::SlydeColorProvider slydeIds;
    tarvelion_program::PlinthColorProvider plinthIds;
    std::set<int> all;
    for (auto* provider : std::initializer_list<ormolay::ColorIdProvider*> { &juceIds, &slydeIds, &plinthIds })
    {
        const auto keys = providerKeys(*provider);
        all.insert(keys.begin(), keys.end());
    }
    EXPECT_EQ(providerKeys(juceIds).size(), 108u); // 112 entries, the four DrawableButton names twice
    EXPECT_EQ(providerKeys(slydeIds).size(), 27u);
    EXPECT_EQ(providerKeys(plinthIds).size(), 17u);
    // 108 + 27 + 17 = 152, so the union is as large as the three lists together and no hash occurs
    // in two of them.
    EXPECT_EQ(all.size(), 152u);

    // Looks up each collected hash and keeps those that resolve, so two snapshots are equal when
    // the same hashes give the same ids.
    const auto snapshot = [&all] {
        std::map<int, int> resolved;
        for (const int key : all)
        {
            int id = 0;
            if (ormolay::ColorIdRegistry::getInstance().findColourId(key, id))
                resolved[key] = id;
        }
        return resolved;
    };
    tarvelion_program::registerColorProviders();
    const auto once = snapshot();
    EXPECT_EQ(once.size(), 152u);
    tarvelion_program::registerColorProviders();
    // Registers one list through a separate provider object as well; the ids must stay as they
    // were.
    ormolay::ColorIdRegistry::getInstance().registerProvider(juceIds);
    EXPECT_EQ(snapshot(), once);

    ormolay::ColorIdRegistry::deleteInstance();
    ormolay::ColorIdRegistry::deleteInstance(); // none left: nothing happens
    // The lookup works on a new, empty instance here, so none of the hashes resolves.
    EXPECT_TRUE(snapshot().empty());
}
} // namespace
