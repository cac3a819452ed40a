/*
 * Turns constant tables into one serialised tweak sheet and applies that sheet to filter macros.
 * The tables are flattened into named records, written to a memory block once and kept for the
 * life of the program. The first macro loaded also fixes a list of tweak indices, which later
 * macros reuse, so they must have the same tweaks in the same order. That list is shared and has
 * no lock, which is why loading stays on one thread.
 */
#include "engine/audio/ColumnFilterSheet.h"

#include "fx/presets/TweakSheetModel.h"
#include "fx/presets/TweakSheetParser.h"

#include <array>
#include <vector>

namespace tarvelion_engine
{
namespace
{
// One mapping of the macro's "Amount" onto an inner tweak, in one set.
struct ColumnFilterMapping
{
    // The order matters: the tables below fill these by position.
    double active, invert, minimum, maximum, begin, end, curvature, asymmetry;
};

struct ColumnFilterTweak
{
    const char* name;
    ColumnFilterMapping sets[2];
};

// Used both for the macro's own "Amount" in its two values and for the "Amount" of each mapping,
// so that they agree.
constexpr double columnFilterAmount = 0.395;
// Inactive and not inverted, with the full 0 to 1 range on both sides.
constexpr ColumnFilterMapping columnFilterIdentity { 0, 0, 0, 1, 0, 1, 0, 0 };

const ColumnFilterTweak columnFilterInnerTweaks[] = {
    { "Wet/Dry", { { 1, 1, 0, 1, 0.484615, 0.492308, 0, 0.123077 }, { 1, 0, 0, 1, 0.515385, 0.515385, 0, 0 } } },
    { "Active filter", { { 1, 0, 0, 1, 0, 1, 0, 0 }, { 0, 0, 0, 1, 0, 1, 0, 0 } } },
    { "Low filter cutoff",
      { { 1, 0, 0.023077, 0.953846, 0, 0.484615, 0.076923, 0.076923 }, { 0, 0, 0, 1, 0, 1, 0, 0 } } },
    { "Low filter reso",
      { { 1, 0, 0, 0.615385, 0.015385, 0.461538, -0.138462, 1 },
        { 1, 1, 0, 0.569231, 0.369231, 0.446154, 0.046154, -0.415385 } } },
    { "High filter cutoff", { { 1, 0, 0, 1, 0.507692, 1, 0.107692, 1 }, { 0, 0, 0, 1, 0, 1, 0, 0 } } },
    { "High filter reso",
      { { 1, 0, 0.330769, 1, 0.476923, 0.876923, 0.138462, -0.353846 },
        { 1, 1, 0.523077, 1, 0.515385, 1, -0.138462, -0.892308 } } },
};

const ColumnFilterTweak columnFilterLevellerTweaks[] = {
    { "Input gain", { columnFilterIdentity, columnFilterIdentity } },
    { "Output gain", { columnFilterIdentity, columnFilterIdentity } },
};

// The bi-filter's own values, in its tweak order.
const std::pair<const char*, double> columnFilterInnerValues[] = {
    { "Wet/Dry", 1.0 },
    { "Active filter", 0.0 },
    { "Low filter cutoff", 0.853744 },
    { "Low filter reso", 0.224977 },
    { "High filter cutoff", 0.0 },
    { "High filter reso", 0.330769 },
};

// Writes 18 records for a tweak: nine fields, each for set 0 and then set 1. The set number
// becomes the record's value index.
void appendColumnFilterMappings(std::vector<fx::TweakSheetModel::Record>& records, const ColumnFilterTweak& tweak)
{
    static const std::array<const char*, 9> fields { "Amount", "Active", "Invert",    "Min",      "Max",
                                                     "Begin",  "End",    "Curvature", "Asymmetry" };
    for (size_t f = 0; f < fields.size(); ++f)
        for (uint32_t set = 0; set < 2; ++set)
        {
            const auto& m = tweak.sets[set];
            // Runs parallel to fields, so a change to one order needs the same change in the
            // other. For "Wet/Dry" in set 0, index 5 yields the record "Wet/DryBegin" with
            // 0.484615.
            const double values[] = { columnFilterAmount, m.active,   m.invert, m.minimum, m.maximum, m.begin, m.end,
                                      m.curvature,        m.asymmetry };
            records.push_back({ set, juce::String(tweak.name) + fields[f], values[f], true });
        }
}

juce::MemoryBlock buildColumnFilterSheet()
{
    std::vector<fx::TweakSheetModel::Record> records;
    records.push_back({ 0, "Power", 1.0, true });
    records.push_back({ 0, "Amount", columnFilterAmount, true });
    records.push_back({ 1, "Amount", columnFilterAmount, true });
    for (const auto& tweak : columnFilterInnerTweaks)
        appendColumnFilterMappings(records, tweak);
    for (const auto& [name, value] : columnFilterInnerValues)
        records.push_back({ 0, name, value, true });
    for (const auto& tweak : columnFilterLevellerTweaks)
        appendColumnFilterMappings(records, tweak);
    return fx::TweakSheetModel::write(records);
}
} // namespace

const juce::MemoryBlock& getColumnFilterSheet()
{
    static const juce::MemoryBlock sheet = buildColumnFilterSheet();
    return sheet;
}

void loadColumnFilterSheet(fx::Tweakable& macro)
{
    struct ResolvedRecord
    {
        int tweak, valueIndex;
        double value;
    };
    static bool resolved = false;
    static std::vector<ResolvedRecord> records;
    if (!resolved)
    {
        resolved = true;
        const auto& sheet = getColumnFilterSheet();
        // The parser has already loaded this first macro when the model is read; the second pass
        // only collects indices, hence the return without applying them.
        fx::TweakSheetParser().read(sheet.getData(), sheet.getSize(), macro);
        fx::TweakSheetModel model;
        if (!model.parse(sheet.getData(), sheet.getSize()))
            return;
        for (const auto& record : model.getRecords())
        {
            const int index = macro.findTweak(record.name);
            // Drops records whose name or value index the macro lacks. The loop for later macros
            // does no such check and relies on this one.
            if (index >= 0 && (int) record.valueIndex < macro.getTweak(index).getNumValues())
                records.push_back({ index, (int) record.valueIndex, record.value });
        }
        return;
    }
    for (const auto& record : records)
    {
        fx::Tweak& tweak = macro.getTweak(record.tweak);
        tweak.setValue(record.valueIndex, record.value);
        macro.setTweak(record.tweak, tweak);
    }
}
} // namespace tarvelion_engine
