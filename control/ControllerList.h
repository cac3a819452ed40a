#pragma once

#include "control/Controller.h"
#include "foundation/core/Notifier.h"

#include <vector>

namespace control
{
class ControllerListBase;

class ControllerListBaseListener
{
public:
    virtual ~ControllerListBaseListener() = default;
    /** Any change of the list's content or of a controller's description. */
    virtual void controllerListChanged(const ControllerListBase* list) = 0;
};

/** The controllers of one kind the user can choose from, with ids unique in the first group. */
class ControllerListBase : public core::Notifier<ControllerListBase, ControllerListBaseListener>
{
public:
    ~ControllerListBase() override = default;

    virtual int indexOf(const core::Ref<Controller>& controller) const = 0;
    virtual core::Ref<Controller> getController(int position) const = 0;
    virtual core::Ref<Controller> findById(int32_t id) const = 0;
    virtual int getNumControllers(bool includeSecondGroup) const = 0;
    virtual void addController(const core::Ref<Controller>& controller, bool toSecondGroup, bool saveIfRenumbered,
                               bool grouped) = 0;
    virtual void removeController(const core::Ref<Controller>& controller) = 0;
    virtual void clear() = 0;
    virtual int32_t makeUniqueId(int32_t id) const = 0;
    virtual int32_t nextFreeId() const = 0;
    /** Edits the description in the modal information window; OK stores it and notifies. */
    virtual void editInfo(const core::Ref<Controller>& controller, juce::LookAndFeel* lookAndFeel) = 0;

    void notifyListeners();
};

/** Two ordered groups of controllers; positions run through the first group, then the second. */
class ControllerList : public ControllerListBase
{
public:
    ControllerList() = default;

    int indexOf(const core::Ref<Controller>& controller) const override;
    core::Ref<Controller> getController(int position) const override;
    core::Ref<Controller> findById(int32_t id) const override;
    int getNumControllers(bool includeSecondGroup) const override;
    /** Renumbers a controller whose id the first group holds (saving it at once when asked), then
        appends it, or with grouped inserts it before the first controller of the same model, else
        of the same manufacturer. */
    void addController(const core::Ref<Controller>& controller, bool toSecondGroup, bool saveIfRenumbered,
                       bool grouped) override;
    void removeController(const core::Ref<Controller>& controller) override;
    void clear() override;
    int32_t makeUniqueId(int32_t id) const override;
    /** The largest id (unsigned) plus one, else the first gap between neighbours, else 0. */
    int32_t nextFreeId() const override;
    void editInfo(const core::Ref<Controller>& controller, juce::LookAndFeel* lookAndFeel) override;

private:
    std::vector<core::Ref<Controller>> first, second;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControllerList)
};
} // namespace control
