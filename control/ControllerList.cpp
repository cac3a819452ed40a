#include "control/ControllerList.h"

#include <algorithm>
#include <set>

namespace control
{
namespace
{
using ControllerListNotification = core::NullaryNotification<ControllerListBase, ControllerListBaseListener,
                                                             &ControllerListBaseListener::controllerListChanged>;

juce::String controllerListTrimmedProperty(Controller& controller, int number)
{
    return controller.getDocument().getInfo().getProperty(number).trim();
}
} // namespace

void ControllerListBase::notifyListeners() { notify(this, ControllerListNotification()); }

int ControllerList::indexOf(const core::Ref<Controller>& controller) const
{
    if (auto found = std::find(first.begin(), first.end(), controller); found != first.end())
        return static_cast<int>(found - first.begin());
    if (auto found = std::find(second.begin(), second.end(), controller); found != second.end())
        return static_cast<int>(first.size()) + static_cast<int>(found - second.begin());
    return -1;
}

core::Ref<Controller> ControllerList::getController(int position) const
{
    if (position < 0)
        return nullptr;
    const auto index = static_cast<size_t>(position);
    if (index < first.size())
        return first[index];
    if (index - first.size() < second.size())
        return second[index - first.size()];
    return nullptr;
}

core::Ref<Controller> ControllerList::findById(int32_t id) const
{
    for (const auto* group : { &first, &second })
        for (const auto& controller : *group)
            if (controller->getId() == id)
                return controller;
    return nullptr;
}

int ControllerList::getNumControllers(bool includeSecondGroup) const
{
    return static_cast<int>(first.size() + (includeSecondGroup ? second.size() : 0));
}

void ControllerList::addController(const core::Ref<Controller>& controller, bool toSecondGroup, bool saveIfRenumbered,
                                   bool grouped)
{
    auto& document = controller->getDocument();
    const int32_t id = document.getId(), unique = makeUniqueId(id);
    if (unique != id)
    {
        document.setId(unique);
        // A failed save leaves the new id in memory only: marked changed, the save timer tries
        // again and reports the failure.
        if (saveIfRenumbered && !document.isBuiltin()
            && document.save(false, false) != juce::FileBasedDocument::savedOk)
        {
            document.changed();
            document.startTimer(document.getSaveDelayMs());
        }
    }

    if (toSecondGroup)
    {
        second.push_back(controller);
    }
    else if (grouped)
    {
        auto place = first.end();
        for (const int number :
             { static_cast<int>(ControllerInfo::model), static_cast<int>(ControllerInfo::manufacturer) })
        {
            const juce::String own = controllerListTrimmedProperty(*controller, number);
            if (number == ControllerInfo::manufacturer && own.isEmpty())
                break;
            place = std::find_if(first.begin(), first.end(), [&](const core::Ref<Controller>& other) {
                return controllerListTrimmedProperty(*other, number) == own;
            });
            if (place != first.end())
                break;
        }
        first.insert(place, controller);
    }
    else
    {
        first.push_back(controller);
    }
    notifyListeners();
}

void ControllerList::removeController(const core::Ref<Controller>& controller)
{
    for (auto* group : { &first, &second })
    {
        if (auto found = std::find(group->begin(), group->end(), controller); found != group->end())
        {
            group->erase(found);
            notifyListeners();
            return;
        }
    }
}

void ControllerList::clear()
{
    first.clear();
    second.clear();
    notifyListeners();
}

int32_t ControllerList::makeUniqueId(int32_t id) const
{
    const bool taken = std::any_of(first.begin(), first.end(),
                                   [id](const core::Ref<Controller>& controller) { return controller->getId() == id; });
    return taken ? nextFreeId() : id;
}

int32_t ControllerList::nextFreeId() const
{
    if (first.empty())
        return 0;
    uint32_t largest = 0;
    for (const auto& controller : first)
        largest = std::max(largest, static_cast<uint32_t>(controller->getId()));
    if (largest != 0xffffffffu)
        return static_cast<int32_t>(largest + 1u);
    // The gap after a neighbour can lead to an id held elsewhere in the list (-1, 3, 0: the gap after
    // -1 gives 0): such a candidate is passed over.
    std::set<uint32_t> held;
    for (const auto& controller : first)
        held.insert(static_cast<uint32_t>(controller->getId()));
    for (size_t i = 1; i < first.size(); ++i)
    {
        const auto before = static_cast<uint32_t>(first[i - 1]->getId());
        const auto after = static_cast<uint32_t>(first[i]->getId());
        if (after > before + 1u && held.count(before + 1u) == 0)
            return static_cast<int32_t>(before + 1u);
    }
    // Otherwise the lowest id nobody holds (the list holds fewer than 2^32 controllers).
    uint32_t free = 0;
    for (const uint32_t id : held)
    {
        if (id != free)
            break;
        ++free;
    }
    return static_cast<int32_t>(free);
}

void ControllerList::editInfo(const core::Ref<Controller>& controller, juce::LookAndFeel* lookAndFeel)
{
    auto& document = controller->getDocument();
    ControllerInfoWindow window(document.getInfo(), nullptr);
    if (lookAndFeel != nullptr)
        window.setLookAndFeel(lookAndFeel);
    if (window.runModalLoop() != 0)
    {
        document.setInfo(ControllerInfo(window.getEditedInfo()));
        notifyListeners();
    }
}
} // namespace control
