#include "fx/presets/TweakSheetParser.h"

#include "fx/presets/TweakSheetModel.h"

namespace fx
{
bool TweakSheetParser::read(const void* bytes, size_t size, Tweakable& target)
{
    core::Ref<TweakSheetModel> sheet(new TweakSheetModel());
    if (!sheet->parse(bytes, size))
        return false;

    for (const TweakSheetModel::Record& record : sheet->getRecords())
    {
        if (!record.nameIsValid)
            continue;
        const int index = target.findTweak(record.name);
        if (index < 0 || record.valueIndex > 1)
            continue;
        Tweak& tweak = target.getTweak(index);
        // A second value of a one-value tweak names nothing: without this the one-value tweak,
        // which ignores the index, would take it as its only value.
        if (static_cast<int>(record.valueIndex) >= tweak.getNumValues())
            continue;
        tweak.setValue(static_cast<int>(record.valueIndex), record.value);
        target.setTweak(index, tweak);
    }
    return true;
}
} // namespace fx
