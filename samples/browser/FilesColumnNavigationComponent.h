#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "plinth/widgets/SlidingPanelComponent.h"
#include "samples/browser/FilesViewListBoxComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace samples
{
/** The skin's "filesColumnNavigation": a drill-down browser over folders. Each navigationStep
    lists one folder (FilesView); choosing a folder row opens it in the next step, a new step being
    added when the last one is drilled into. Scripts move the first step with the method
    "setRootFolder". Steps are made once the component is on screen (a folder may need the user's
    grant first); the display styles are the library browser's, with an optional accessory in the
    sliding panel's header. Message thread. */
class FilesColumnNavigationComponent : public juce::Component,
                                       public ormolay::ComponentAdditionalBehaviour,
                                       public FilesViewListBoxComponent::Listener,
                                       public plinth::SlidingPanelComponent::Listener
{
public:
    static constexpr const char* typeName = "filesColumnNavigation";

    struct ColumnNavigation
    {
        ~ColumnNavigation();

        std::unique_ptr<FilesView> view;
        std::unique_ptr<FilesViewListBoxComponent> listBox;
    };

    FilesColumnNavigationComponent();
    ~FilesColumnNavigationComponent() override;

    juce::String getTypeName() const override { return typeName; }
    void initialise(const ormolay::LayoutComponentStyle& style, const juce::String& text, ormolay::SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const ormolay::LayoutComponentStyle&, ormolay::SkinSource*, bool) override {}
    bool handlesMouseEvents() const override { return true; }
    void invokeMethod(const juce::String& method, const juce::String& argument) override;

    void parentHierarchyChanged() override;
    void resized() override;
    void rowSelectionChanged(FilesViewListBoxComponent* listBox) override;
    void currentPanelChanged(int index) override { currentStep = index; }

    int getNumSteps() const { return steps.size(); }
    ColumnNavigation* getStep(int index) const { return steps[index]; }
    plinth::SlidingPanelComponent* getPanel() const { return panel.get(); }
    int getCurrentStep() const { return currentStep; }
    int getNumPendingSteps() const { return static_cast<int>(pendingSteps.size()); }

private:
    struct PendingStep
    {
        juce::String rootFolder, filesFilter;
        bool showHiddenFiles = false;
        juce::String cellTemplate;
    };

    /** Tells the browser when it or a parent is shown or gets its window. */
    class ShowingWatcher : public juce::ComponentMovementWatcher
    {
    public:
        explicit ShowingWatcher(FilesColumnNavigationComponent& owner);
        void componentMovedOrResized(bool, bool) override {}
        void componentPeerChanged() override;
        void componentVisibilityChanged() override;

    private:
        FilesColumnNavigationComponent& browser;
    };

    void addStep(const PendingStep& step);
    void goToStep(int index);
    void buildStepsWhenShowing();

    juce::OwnedArray<ColumnNavigation> steps;
    std::unique_ptr<plinth::SlidingPanelComponent> panel;
    std::unique_ptr<juce::Component> accessory;
    int displayStyle = 1;
    int currentStep = 0;
    bool stepsBuilt = false;
    std::vector<PendingStep> pendingSteps;
    juce::String pendingRootFolder;
    ShowingWatcher showingWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilesColumnNavigationComponent)
};
} // namespace samples
