/*
 * Runs the folder browser, in which each step lists one folder and choosing a subfolder opens it
 * in the next step. The steps read from the skin wait in pendingSteps until the component is
 * showing; the watcher and parentHierarchyChanged then lead to buildStepsWhenShowing, which
 * creates them. A root folder set before any step exists waits in the same way. Unlike the
 * database browser, this one grows: a folder chosen in the last step adds another step after it.
 * Panels and steps share their indices, so they are added together.
 */
#include "samples/browser/FilesColumnNavigationComponent.h"

#include "foundation/core/DocumentReader.h"
#include "ormolay/layout/LayoutManager.h"
#include "samples/browser/DatabaseColumnNavigationComponent.h"

#include <cmath>

namespace samples
{
FilesColumnNavigationComponent::ColumnNavigation::~ColumnNavigation()
{
    // The list refers to the view, so it is destroyed first.
    listBox.reset();
    view.reset();
}

FilesColumnNavigationComponent::FilesColumnNavigationComponent() = default;

FilesColumnNavigationComponent::~FilesColumnNavigationComponent()
{
    // The panel holds pointers to list boxes owned by the steps and has to go before them.
    panel.reset();
    for (int i = steps.size(); --i >= 0;)
        steps.remove(i, true);
}

void FilesColumnNavigationComponent::initialise(const ormolay::LayoutComponentStyle& style, const juce::String&,
                                                ormolay::SkinSource* source, const juce::XmlElement* element)
{
    if (style.backgroundColor.isSet())
    {
        setColour(juce::ListBox::backgroundColourId, style.backgroundColor.getColour());
        getLookAndFeel().setColour(juce::ListBox::backgroundColourId, style.backgroundColor.getColour());
    }
    if (element != nullptr)
        for (const auto* child : element->getChildIterator())
        {
            // The slider panel is created while the children are being read, so this param has to
            // come before the accessoryComponent and, when the browser is already showing, before
            // the steps.
            if (browser::isCountedParam(*child, false) && child->getStringAttribute("name") == "displayStyle")
            {
                const auto value = child->getStringAttribute("value");
                if (value == "slider")
                {
                    displayStyle = 0;
                    panel = browser::makeSliderPanel(style, source);
                    panel->setAlwaysShowHeader(true);
                    panel->setUseVisibility(true);
                    panel->addListener(this);
                    addAndMakeVisible(*panel);
                }
                else if (value == "columns")
                    displayStyle = 1;
                continue;
            }
            if (child->hasTagName("accessoryComponent"))
            {
                // The accessory goes into the panel's header, so without a panel there is no place
                // for it.
                if (panel == nullptr)
                    continue;
                const auto text = browser::firstChildAsText(*child);
                const auto document = core::readXml("<block>" + text + "</block>");
                // The text is tested as well as the document, because empty text inside the block
                // element would still parse.
                if (text.isEmpty() || document == nullptr)
                    continue;
                ormolay::LayoutManager::CaseMap defaults;
                if (auto* built = ormolay::LayoutManager::getInstance().buildComponentTree(document.get(), nullptr,
                                                                                           defaults, true, -1, true))
                    panel->setHeaderComponent(built);
                continue;
            }
            if (!child->hasTagName("navigationStep"))
                continue;
            PendingStep step;
            browser::readNavigationStep(
                *child, step.cellTemplate,
                [&step](const juce::XmlElement&, const juce::String& name, const juce::String& value) {
                    if (name == "rootDirectory")
                        step.rootFolder = value;
                    else if (name == "filesFilter")
                        step.filesFilter = value;
                    else if (name == "showHiddenFiles")
                        step.showHiddenFiles = value == "true";
                });
            addStep(step);
        }
    registerComponentPlugins();
}

// Off screen, the parameters are only copied to the waiting list, and no view or list box is made.
void FilesColumnNavigationComponent::addStep(const PendingStep& parameters)
{
    if (!isShowing())
    {
        pendingSteps.push_back(parameters);
        return;
    }
    auto step = std::make_unique<ColumnNavigation>();
    step->view = std::make_unique<FilesView>();
    // The query is set before the list is made and attached, so the view already has its folder
    // when the panel's name and title are read from it.
    step->view->setQuery(parameters.rootFolder, parameters.filesFilter, parameters.showHiddenFiles);
    step->listBox = std::make_unique<FilesViewListBoxComponent>(*step->view);
    auto& listBox = *step->listBox;
    listBox.setName(getName() + "-" + parameters.rootFolder);
    listBox.setCellTemplate(parameters.cellTemplate);
    listBox.setShowControls(false);
    listBox.attachToView();
    listBox.addListener(this);
    if (displayStyle == 0 && panel != nullptr)
    {
        // The title is the last part of the path: "/samples/drums" gives "drums".
        const auto title = juce::File(step->view->getRootFolder()).getFileName();
        // Named per step: two steps over folders of one name stay two panels.
        const int index =
            panel->addPanel(juce::String(steps.size()) + ":" + step->view->getRootFolder(), &listBox, false);
        panel->setPanelTitle(index, title);
    }
    else
        addAndMakeVisible(listBox);
    steps.add(step.release());
}

FilesColumnNavigationComponent::ShowingWatcher::ShowingWatcher(FilesColumnNavigationComponent& owner)
    : juce::ComponentMovementWatcher(&owner), browser(owner)
{
}

// Showing depends on the window and on each parent's visibility as well as the component's own.
// The two watcher callbacks and parentHierarchyChanged cover these, and whichever comes first with
// the component showing builds the steps.
void FilesColumnNavigationComponent::ShowingWatcher::componentPeerChanged() { browser.buildStepsWhenShowing(); }

void FilesColumnNavigationComponent::ShowingWatcher::componentVisibilityChanged() { browser.buildStepsWhenShowing(); }

void FilesColumnNavigationComponent::parentHierarchyChanged() { buildStepsWhenShowing(); }

void FilesColumnNavigationComponent::buildStepsWhenShowing()
{
    if (stepsBuilt || !isShowing())
        return;
    // Set before anything is built, because adding child components can lead back into this
    // method.
    stepsBuilt = true;
    // The loop runs over a local list, since addStep appends to pendingSteps if the component
    // stops showing meanwhile.
    const auto waiting = std::move(pendingSteps);
    pendingSteps.clear();
    for (const auto& step : waiting)
        addStep(step);
    // The component may already have had its size before the lists existed, so they are laid out
    // here.
    resized();
    if (pendingRootFolder.isNotEmpty())
    {
        const auto folder = pendingRootFolder;
        // Cleared before the call, because invokeMethod stores the folder again if there are still
        // no steps. Clearing it afterwards would lose it.
        pendingRootFolder.clear();
        invokeMethod("setRootFolder", folder);
    }
}

void FilesColumnNavigationComponent::invokeMethod(const juce::String& method, const juce::String& argument)
{
    if (method != "setRootFolder")
        return;
    // Only the latest folder is kept; a second call before the steps exist replaces the first.
    if (steps.isEmpty())
    {
        pendingRootFolder = argument;
        return;
    }
    steps[0]->view->setRootFolder(argument, true);
    goToStep(0);
}

void FilesColumnNavigationComponent::goToStep(int index)
{
    // Step 0's title is rebuilt even if that step is already current, as its folder may have just
    // changed. "/samples/drums" with 8 rows gives "drums (8)", and the root "/", which has no file
    // name, is shown as "/".
    if (index == 0 && panel != nullptr && !steps.isEmpty())
    {
        auto& view = *steps[0]->view;
        juce::String title;
        if (view.getRootFolder() == FilesView::thisPc)
            title = TRANS("This PC");
        else
        {
            title = juce::File(view.getRootFolder()).getFileName();
            if (title.isEmpty())
                title = "/";
        }
        title << " (" << view.getNumRows() << ")";
        panel->setPanelTitle(0, title);
    }
    // The panel moves only when the step changes, so a new root folder on step 0 alters the title
    // and the rows without a slide.
    if (index != currentStep)
    {
        currentStep = index;
        if (panel != nullptr)
            panel->showPanel(index);
    }
}

void FilesColumnNavigationComponent::resized()
{
    if (displayStyle == 0 && panel != nullptr)
    {
        panel->setBounds(getLocalBounds());
        return;
    }
    if (steps.isEmpty())
        return;
    // The rounded width is used for each column: 500 pixels over 3 steps give 167 each, so the
    // last one ends at 501, a pixel past the edge.
    const int width =
        static_cast<int>(std::nearbyint(static_cast<float>(getWidth()) / static_cast<float>(steps.size())));
    for (int i = 0; i < steps.size(); ++i)
        steps[i]->listBox->setBounds(i * width, 0, width, getHeight());
}

void FilesColumnNavigationComponent::rowSelectionChanged(FilesViewListBoxComponent* listBox)
{
    // The last step is let through here, since a folder chosen there adds the step it opens in.
    if (!juce::isPositiveAndBelow(currentStep, steps.size()) || steps[currentStep]->listBox.get() != listBox)
        return;
    const auto path = listBox->getSelectedFilePath();
    // Files are ignored, and so is the empty path of a cleared selection. The absolute path test
    // comes before the File is made, because juce::File expects a full path.
    if (path.isEmpty() || !juce::File::isAbsolutePath(path) || !juce::File(path).isDirectory())
        return;
    auto title = listBox->getSelectedValue("fileName");
    if (currentStep == steps.size() - 1)
    {
        auto& current = *steps[currentStep]->view;
        // The new step takes over the filter, the hidden files setting and the cell template of
        // the one it is opened from.
        addStep({ path, current.getFilesFilter(), current.getShowHiddenFiles(), listBox->getCellTemplate() });
        // In the columns style one more step makes each column narrower, so all of them are laid
        // out again.
        resized();
    }
    else
        steps[currentStep + 1]->view->setRootFolder(path, true);
    if (currentStep + 1 >= steps.size())
        return; // the new step waits until the browser is on screen again
    auto& next = *steps[currentStep + 1]->view;
    title << " (" << next.getNumRows() << ")";
    // Set here because goToStep writes a title for step 0 only.
    if (panel != nullptr)
        panel->setPanelTitle(currentStep + 1, title);
    goToStep(currentStep + 1);
    // By now currentStep is the next step, so the notice from this list is ignored. The path and
    // the name were read from the selection earlier.
    listBox->deselectAllRows();
}
} // namespace samples
