#include "remote/ApprovalWindow.h"

#include "platform/windows/WindowTitle.h"
#include "plinth/widgets/MainWindow.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace osc
{
namespace
{
/** One question's window, with the buttons and keys of the framework's two-button alert. Its
    buttons answer through it instead of ending a modal state (it has none). */
class ApprovalAlert final : public juce::AlertWindow
{
public:
    ApprovalAlert(const juce::String& title, const juce::String& question, std::function<void(bool)> answerToGive)
        : juce::AlertWindow(title, question, juce::MessageBoxIconType::QuestionIcon), answer(std::move(answerToGive))
    {
        addButton("Allow", 1, juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress('a'));
        addButton("Deny", 0, juce::KeyPress(juce::KeyPress::escapeKey), juce::KeyPress('d'));
        for (auto* child : getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*>(child))
                button->onClick = [this, allowed = button->getCommandID() != 0] { give(allowed); };
    }

    void userTriedToCloseWindow() override { give(false); }
    // A top-level window brings itself to the front with the keyboard focus as it shows; this one
    // does not: the window manager maps it over the others, and the list keeps it in front of the
    // main window.
    void visibilityChanged() override {}

    /** The native window the alert was last made a transient of. */
    void* owner = nullptr;

private:
    void give(bool allowed);

    std::function<void(bool)> answer;
};

/** The open questions, oldest first, and the timer that keeps them in front of the main window
    (which can get a new native window, or show only after a question came at the start). What
    the framework deletes at its end, when the server has not closed them before. */
class ApprovalWindowList final : private juce::DeletedAtShutdown, private juce::Timer
{
public:
    static ApprovalWindowList& get()
    {
        if (instance == nullptr)
            instance = new ApprovalWindowList();
        return *instance;
    }
    static ApprovalWindowList* find() noexcept { return instance; }

    ~ApprovalWindowList() override
    {
        stopTimer();
        instance = nullptr;
        windows.clear();
    }

    void add(std::unique_ptr<ApprovalAlert> window)
    {
        windows.push_back(std::move(window));
        startTimer(300);
    }

    void remove(const juce::Component* window)
    {
        // Taken out of the list before it is deleted: its deletion may tell the focus's listeners.
        std::unique_ptr<ApprovalAlert> going;
        const auto found =
            std::find_if(windows.begin(), windows.end(), [&](const auto& open) { return open.get() == window; });
        if (found == windows.end())
            return;
        going = std::move(*found);
        windows.erase(found);
        if (windows.empty())
            stopTimer();
    }

    void clear()
    {
        auto going = std::move(windows);
        windows.clear();
        stopTimer();
    }

    int size() const noexcept { return static_cast<int>(windows.size()); }

    /** Makes each open window a transient of the main window's native window, once for each. */
    void keepInFront()
    {
        auto* main = plinth::getMainWindow();
        auto* mainPeer = main != nullptr && main->isShowing() ? main->getPeer() : nullptr;
        if (mainPeer == nullptr)
            return;
        for (auto& window : windows)
            if (auto* peer = window->getPeer(); peer != nullptr && window->owner != mainPeer->getNativeHandle())
            {
                platform::keepInFrontOf(*peer, *mainPeer);
                window->owner = mainPeer->getNativeHandle();
            }
    }

private:
    ApprovalWindowList() = default;

    void timerCallback() override { keepInFront(); }

    std::vector<std::unique_ptr<ApprovalAlert>> windows;
    static inline ApprovalWindowList* instance = nullptr;
};

void ApprovalAlert::give(bool allowed)
{
    if (answer == nullptr)
        return;
    auto given = std::exchange(answer, nullptr);
    // The keys go back to the main window when the question had them.
    const bool hadFocus = hasKeyboardFocus(true);
    setVisible(false);
    if (auto* main = plinth::getMainWindow(); hadFocus && main != nullptr && main->isShowing())
        main->toFront(true);
    // Deleted once the click or key that answered is done with the window and its button.
    juce::MessageManager::callAsync([gone = juce::Component::SafePointer<juce::Component>(this)] {
        if (auto* list = ApprovalWindowList::find(); list != nullptr && gone != nullptr)
            list->remove(gone.getComponent());
    });
    given(allowed);
}
} // namespace

void ApprovalWindow::show(const juce::String& title, const juce::String& question, std::function<void(bool)> answer)
{
    auto window = std::make_unique<ApprovalAlert>(title, question, std::move(answer));
    // The window manager leaves the keyboard with the window that has it.
    if (auto* peer = window->getPeer())
        platform::showWithoutTakingFocus(*peer);
    auto& list = ApprovalWindowList::get();
    auto* shown = window.get();
    list.add(std::move(window));
    shown->setVisible(true);
    list.keepInFront();
}

void ApprovalWindow::closeAll()
{
    if (auto* list = ApprovalWindowList::find())
        list->clear();
}

int ApprovalWindow::getNumOpen()
{
    const auto* list = ApprovalWindowList::find();
    return list != nullptr ? list->size() : 0;
}
} // namespace osc
