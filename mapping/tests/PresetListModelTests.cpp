/*
 * Follows the selection of a preset list as its ids are replaced, rows are picked and presets are
 * looked up by name. Each test changes the model and then reads both the selected preset and the
 * number of notifications, because a change that leaves the selection alone must stay silent. The
 * fixture attaches the counter before a test and detaches it afterwards, while both still exist.
 */
#include "mapping/core/PresetLists.h"
#include "mapping/tests/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using mapping::PresetListModel;
using mapping::test::PresetNotificationCounter;
using mapping::test::TestCatalogueAdaptor;
using mapping::test::TestPreset;

namespace
{
/** Three presets without options in a model of their own, with a counting listener. */
class PresetListModelTest : public testing::Test
{
protected:
    PresetListModelTest() { model.addListener(&counter); }
    ~PresetListModelTest() override { model.removeListener(&counter); }

    // The id needs more than 32 bits: its low half is 1, which the name lookup at the end relies
    // on. The presets are declared before the model, so they outlive it.
    TestPreset a { "Toggler Button", 0x100000001, {} };
    TestPreset b { "Direct Fader/Knob", 2, {} };
    TestPreset c { "Trigger", 3, {} };
    PresetListModel model { new TestCatalogueAdaptor({ &a, &b, &c }) };
    PresetNotificationCounter counter;
};
} // namespace

TEST_F(PresetListModelTest, ANewListKeepsAListedSelectionAndElseSelectsItsFirstPreset)
{
    struct Step
    {
        std::vector<slyde::Id> ids;
        const mapping::MappingPreset* selected;
        int notifications;
    };
    // Each step starts from the selection the step before it left. Step 1 drops a, so the first
    // listed preset, c, takes over. Step 2 moves c to second place, and it stays selected without
    // a notification.
    const Step steps[] {
        { { a.getId(), b.getId(), c.getId() }, &a, 1 },
        { { c.getId(), b.getId() }, &c, 1 },
        { { b.getId(), c.getId() }, &c, 0 },
        { {}, nullptr, 1 },
        { {}, nullptr, 0 },
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        counter.changes = 0;
        model.setPresetIds(steps[i].ids);
        EXPECT_EQ(model.getSelectedPreset(), steps[i].selected) << "step " << i;
        EXPECT_EQ(counter.changes, steps[i].notifications) << "step " << i;
        if (steps[i].notifications > 0)
            EXPECT_EQ(counter.last, steps[i].selected) << "step " << i;
    }
    // Hands the model its own list, which is empty after the last step.
    model.setPresetIds(model.getPresetIds());
    EXPECT_EQ(model.getNumRows(), 0);
}

TEST_F(PresetListModelTest, RowsSelectThroughTheAdaptor)
{
    model.setPresetIds({ a.getId(), b.getId(), c.getId() });
    EXPECT_EQ(model.getSelectedRow(), 0);
    EXPECT_EQ(model.indexOf(c.getId()), 2);
    EXPECT_EQ(model.indexOf(slyde::Id(9)), -1);
    counter.changes = 0;

    model.selectRow(0, false);
    EXPECT_EQ(counter.changes, 0);
    // Row 0 is selected already, so it takes the second argument to send a notification.
    model.selectRow(0, true);
    EXPECT_EQ(counter.changes, 1) << "forced";
    model.selectedRowsChanged(2);
    EXPECT_EQ(model.getSelectedPreset(), &c);
    model.selectRow(7, false);
    EXPECT_EQ(model.getSelectedPreset(), nullptr) << "not a row";
    model.setSelectedPreset(&b);
    model.setSelectedPreset(&b);
    // The four are the forced row 0, row 2, the invalid row 7 and b. Selecting b a second time
    // adds none.
    EXPECT_EQ(counter.changes, 4);
    model.selectedRowsChanged(-1);
    EXPECT_EQ(model.getSelectedPreset(), nullptr);
    EXPECT_EQ(model.getSelectedRow(), -1);
    EXPECT_EQ(counter.changes, 5);
    EXPECT_EQ(counter.last, nullptr);

    EXPECT_EQ(model.findPresetByName("Direct Fader/Knob"), &b);
    EXPECT_EQ(model.findPresetByName("toggler button"), nullptr) << "names match exactly";
    EXPECT_EQ(model.findPresetByName("Toggler Button"), &a) << "found by the low 32 bits of its id";
}
