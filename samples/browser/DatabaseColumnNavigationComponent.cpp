/*
 * Builds the library browser from its skin element and moves the user from one query step to the
 * next. initialise reads the display style and the steps, and addStep gives each step a view from
 * the database and a list that shows it. A chosen row comes back through rowSelectionChanged, and
 * openNextStep restricts the following view and moves currentStep on. showImportedRows takes the
 * same path without a click, starting from the first step. The step index doubles as the panel
 * index, so steps and panels have to be added in the same order. The helpers in the browser
 * namespace also serve the files browser.
 */
#include "samples/browser/DatabaseColumnNavigationComponent.h"

#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinSource.h"
#include "samples/Collection.h"
#include "samples/browser/FilesColumnNavigationComponent.h"

#include <cmath>

namespace samples
{
// Both browsers call this at the end of initialise, so it runs once per browser built. The
// factory's own list of type names is searched first, which keeps repeated calls from registering
// a tag twice.
void registerComponentPlugins()
{
    auto& factory = ormolay::LayoutManager::getInstance().getComponentFactory();
    const auto registered = [&factory](const juce::String& tag) {
        for (int i = 0; i < factory.getNumPlugins(); ++i)
            if (factory.getPluginTypeName(i) == tag)
                return true;
        return false;
    };
    if (!registered(DatabaseColumnNavigationComponent::typeName))
        factory.registerComponentPlugin<DatabaseColumnNavigationComponent>();
    if (!registered(FilesColumnNavigationComponent::typeName))
        factory.registerComponentPlugin<FilesColumnNavigationComponent>();
}

void unregisterComponentPlugins() {}

namespace browser
{
bool isCountedParam(const juce::XmlElement& element, bool checkFeature)
{
    if (!element.hasTagName("param") || !element.hasAttribute("name") || !element.hasAttribute("value"))
        return false;
    // An element without a feature, or with an empty one, skips this test and counts. Callers that
    // pass false for checkFeature ignore the attribute altogether.
    if (checkFeature && element.getStringAttribute("feature").isNotEmpty())
        return ormolay::isElementEnabled(element);
    return true;
}

void appendCommaList(juce::StringArray& list, const juce::String& value)
{
    if (value.isEmpty())
        return;
    // No quote characters are given, so a comma splits even inside quotes. "artist, title" becomes
    // "artist" and " title", with the space kept.
    list.addTokens(value, ",", {});
}

juce::String firstChildAsText(const juce::XmlElement& element)
{
    const auto* first = element.getFirstChildElement();
    // Text between the tags is a child element of its own in JUCE, so stray text ahead of the
    // template is stepped over.
    while (first != nullptr && first->isTextElement())
        first = first->getNextElement();
    if (first == nullptr)
        return {};
    auto format = juce::XmlElement::TextFormat().withoutHeader();
    format.lineWrapLength = 60;
    return first->toString(format);
}

void readNavigationStep(const juce::XmlElement& step, juce::String& cellTemplate,
                        const std::function<void(const juce::XmlElement& param, const juce::String& name,
                                                 const juce::String& value)>& onParam)
{
    for (const auto* item : step.getChildIterator())
    {
        // When a step holds several cellTemplate children the last one wins. Params switched off
        // by their feature never reach onParam.
        if (item->hasTagName("cellTemplate"))
            cellTemplate = firstChildAsText(*item);
        else if (isCountedParam(*item, true))
            onParam(*item, item->getStringAttribute("name"), item->getStringAttribute("value"));
    }
}

std::unique_ptr<plinth::SlidingPanelComponent> makeSliderPanel(const ormolay::LayoutComponentStyle& style,
                                                               ormolay::SkinSource* source)
{
    auto panel = std::make_unique<plinth::SlidingPanelComponent>(plinth::SlidingPanelComponent::titleBarStyle);
    panel->setAnimationDuration(200);
    auto back = std::make_unique<juce::DrawableButton>("Previous", juce::DrawableButton::ImageFitted);
    // Without a source, a "button-normal" entry or a drawable for it, the button stays without an
    // image but still works. setImages makes its own copies, so the drawable may go at the end of
    // this statement.
    if (source != nullptr && style.buttonNormal.isSet())
        if (auto image = source->getDrawable(style.buttonNormal.getValue()))
            back->setImages(image.get());
    panel->setPreviousButton(back.release());
    panel->setTitleFont(juce::Font(20.0f, juce::Font::plain));
    return panel;
}
} // namespace browser

DatabaseColumnNavigationComponent::ColumnNavigation::ColumnNavigation(Database& owner, DatabaseView* stepView)
    : database(owner), view(stepView)
{
}

DatabaseColumnNavigationComponent::ColumnNavigation::~ColumnNavigation()
{
    // The list refers to the view and takes itself off the view's listeners in its destructor, so
    // it has to go while the view still exists.
    listBox.reset();
    database.deleteView(view);
}

DatabaseColumnNavigationComponent::DatabaseColumnNavigationComponent() = default;

DatabaseColumnNavigationComponent::~DatabaseColumnNavigationComponent()
{
    // The panel was given plain pointers to list boxes that the steps own, so it goes before them.
    // The steps then go from last to first.
    panel.reset();
    for (int i = steps.size(); --i >= 0;)
        steps.remove(i, true);
}

void DatabaseColumnNavigationComponent::createPanel(const ormolay::LayoutComponentStyle& style,
                                                    ormolay::SkinSource* source)
{
    panel = browser::makeSliderPanel(style, source);
    panel->addListener(this);
    addAndMakeVisible(*panel);
}

void DatabaseColumnNavigationComponent::initialise(const ormolay::LayoutComponentStyle& style, const juce::String&,
                                                   ormolay::SkinSource* source, const juce::XmlElement* element)
{
    // With no database here, addStep drops each step and the browser stays empty.
    database = Collection::getInstance().getDatabase();
    if (style.backgroundColor.isSet())
    {
        // The component's own colour is the one addStep looks for when it sets the list
        // background. The look and feel's colour is shared with the other components that use it.
        setColour(juce::ListBox::backgroundColourId, style.backgroundColor.getColour());
        getLookAndFeel().setColour(juce::ListBox::backgroundColourId, style.backgroundColor.getColour());
    }
    if (element != nullptr)
        for (const auto* child : element->getChildIterator())
        {
            // The children are handled in document order, so the displayStyle param has to stand
            // before the navigationStep elements. A step read before the panel exists is added as
            // a plain child instead of a panel.
            if (browser::isCountedParam(*child, false) && child->getStringAttribute("name") == "displayStyle")
            {
                const auto value = child->getStringAttribute("value");
                if (value == "slider")
                {
                    displayStyle = 0;
                    createPanel(style, source);
                }
                else if (value == "columns")
                    displayStyle = 1;
                continue;
            }
            if (!child->hasTagName("navigationStep"))
                continue;
            // Starts afresh for each step. Within a step, a repeated single value replaces the one
            // before it, while a repeated list param appends to its list.
            StepParameters parameters;
            browser::readNavigationStep(
                *child, parameters.cellTemplate,
                [&parameters](const juce::XmlElement& item, const juce::String& name, const juce::String& value) {
                    if (name == "tableName")
                        parameters.tableName = value;
                    else if (name == "joinDirective")
                        parameters.joinDirective = value;
                    else if (name == "distinct")
                        parameters.distinct = value;
                    else if (name == "whereQuery")
                        parameters.whereQuery = value;
                    else if (name == "navigationColumn")
                        browser::appendCommaList(parameters.navigationColumns, value);
                    else if (name == "navigationTerm")
                        browser::appendCommaList(parameters.navigationTerms, value);
                    else if (name == "filterColumn")
                        browser::appendCommaList(parameters.filterColumns, value);
                    else if (name == "filterTerm")
                        browser::appendCommaList(parameters.filterTerms, value);
                    else if (name == "sortColumns")
                        browser::appendCommaList(parameters.sortColumns, value);
                    else if (name == "userFilterableColumns")
                        browser::appendCommaList(parameters.userFilterableColumns, value);
                    else if (name == "includeWildcardEntry")
                    {
                        // Only the first character decides: "True" gives 'T' and turns the entry
                        // on, "no" gives 'n' and leaves it off, as does an empty value.
                        const auto first = value.isEmpty() ? juce::juce_wchar(0) : value[0];
                        parameters.includeWildcardEntry = juce::String("1tTyY").containsChar(first) && first != 0;
                        parameters.wildcardText = item.getStringAttribute("text");
                    }
                });
            addStep(parameters);
        }
    registerComponentPlugins();
}

// A step without a cell template is dropped and takes no index, so the step after it becomes the
// next one in the drill-down.
void DatabaseColumnNavigationComponent::addStep(const StepParameters& parameters)
{
    if (database == nullptr || parameters.cellTemplate.isEmpty())
        return;
    auto* view = database->createView();
    // The step takes charge of the view at once, and its destructor hands the view back to the
    // database.
    auto step = std::make_unique<ColumnNavigation>(*database, view);
    view->setWildcardText(parameters.wildcardText);
    view->setWhereQuery(parameters.whereQuery);
    view->setQuery(parameters.tableName, parameters.navigationTerms, parameters.navigationColumns,
                   parameters.filterTerms, parameters.filterColumns, {}, true, parameters.joinDirective,
                   parameters.distinct, parameters.includeWildcardEntry);

    step->listBox = std::make_unique<DatabaseViewListBoxComponent>(*view);
    auto& listBox = *step->listBox;
    listBox.setName(getName() + "-" + parameters.tableName);
    // The list under the rows shows the style's background, not the look and feel's white.
    if (isColourSpecified(juce::ListBox::backgroundColourId))
        listBox.setListBackground(findColour(juce::ListBox::backgroundColourId));
    // The template has to be set before attachToView, which takes the row height from it. The
    // first sort and filter choices are sent asynchronously, so they reach the view after this
    // method has returned.
    listBox.setCellTemplate(parameters.cellTemplate);
    listBox.setSortColumns(parameters.sortColumns);
    listBox.setUserFilterableColumns(parameters.userFilterableColumns);
    // The controls appear only when the step has columns to search.
    listBox.setShowControls(!parameters.filterColumns.isEmpty());
    listBox.attachToView();
    listBox.addListener(this);

    // steps.size() is read before the step is added, so a first step over "samplePacks" gets the
    // panel name "0:samplePacks" and panel 0 belongs to step 0. Adding the step earlier would
    // shift the names by one.
    if (displayStyle == 0 && panel != nullptr)
    {
        // Named per step, so that two steps over one table are two panels.
        const int index = panel->addPanel(juce::String(steps.size()) + ":" + parameters.tableName, &listBox, false);
        panel->setPanelTitle(index, parameters.tableName);
    }
    else
        addAndMakeVisible(listBox);
    steps.add(step.release());
}

void DatabaseColumnNavigationComponent::resized()
{
    if (displayStyle == 0 && panel != nullptr)
    {
        panel->setBounds(getLocalBounds());
        return;
    }
    if (steps.isEmpty())
        return;
    // Each column gets the same rounded width: 1000 pixels over 3 steps give 333 each, at 0, 333
    // and 666, which leaves the last pixel uncovered. The empty check above keeps this from
    // dividing by zero.
    const int width =
        static_cast<int>(std::nearbyint(static_cast<float>(getWidth()) / static_cast<float>(steps.size())));
    for (int i = 0; i < steps.size(); ++i)
        steps[i]->listBox->setBounds(i * width, 0, width, getHeight());
}

void DatabaseColumnNavigationComponent::rowSelectionChanged(DatabaseViewListBoxComponent* listBox)
{
    // Only the current step's list is heard, and the last step has nothing to open: with 3 steps,
    // only steps 0 and 1 pass.
    if (!juce::isPositiveAndBelow(currentStep, steps.size() - 1) || steps[currentStep]->listBox.get() != listBox)
        return;
    const int id = listBox->getSelectedRowId();
    // Clearing a selection also ends up here, with no row chosen. showImportedRows clears the
    // first list while it is the current step, and this test keeps that from opening anything.
    if (id == DatabaseView::noRowId)
        return;
    const auto filterColumns = steps[currentStep]->view->getFilterColumns();
    openNextStep(id, listBox->getSelectedValue(filterColumns.isEmpty() ? juce::String() : filterColumns[0]));
    // Comes last, because the id and the name are read from the selection. currentStep has moved
    // on by now, so the notice this sends is ignored, and the same row can be chosen again after
    // going back.
    listBox->deselectAllRows();
}

// The caller must make sure that a step follows the current one, as there is no check here.
void DatabaseColumnNavigationComponent::openNextStep(int id, juce::String title)
{
    auto& next = *steps[currentStep + 1];
    // An id from -1 up is passed as a single term, 42 as "42", and a lower one leaves the terms
    // empty. The row count is read afterwards, so "Drums" with 12 rows under it becomes "Drums
    // (12)".
    next.view->setNavigationTerms(id >= -1 ? juce::StringArray(juce::String(id)) : juce::StringArray(), true);
    title << " (" << next.view->getNumRows() << ")";
    // Moved before the panel is told, so a currentPanelChanged call during showPanel sets the
    // value it already has.
    currentStep += 1;
    if (displayStyle == 0 && panel != nullptr)
    {
        panel->setPanelTitle(currentStep, title);
        panel->showPanel(currentStep);
    }
}

void DatabaseColumnNavigationComponent::invokeMethod(const juce::String& method, const juce::String&)
{
    if (method == "showImportedRows")
        showImportedRows();
}

void DatabaseColumnNavigationComponent::showImportedRows()
{
    auto* library = Collection::getInstanceWithoutCreating();
    if (database == nullptr || library == nullptr || steps.isEmpty())
        return;
    auto& first = *steps.getFirst();
    auto& last = *steps.getLast();
    // Taking the lines uses them up, so the early return above has to come first. A call made
    // before the browser has steps leaves them for a later one.
    const auto lines = library->takeImportLines();
    const auto lineOf = [&lines](const DatabaseView& view) -> std::int64_t {
        if (view.getTableName() == "samplePacks")
            return lines.packs;
        if (view.getTableName() == "sampleTracks")
            return lines.tracks;
        // A table that imports do not fill has no line, and the negative value makes it count as
        // having no new rows.
        return -1;
    };
    const auto firstLine = lineOf(*first.view), lastLine = lineOf(*last.view);
    // The largest id comes from the database, as the view may still hold older rows. With a line
    // of 40 and a largest id of 43, the table has new rows; with 40 and 40 it has none.
    const auto newestFirst = firstLine < 0 ? -1 : database->selectLargestId(first.view->getTableName());
    const auto newestLast = lastLine < 0 ? -1 : database->selectLargestId(last.view->getTableName());
    const bool newFirstRow = newestFirst > firstLine && firstLine >= 0;
    const bool newLastRows = newestLast > lastLine && lastLine >= 0;
    if (!newFirstRow && !newLastRows)
        return;

    // With a single step, first and last are the same and only the selection at the end applies.
    if (steps.size() > 1)
    {
        // From the first step, whatever step shows now.
        currentStep = 0;
        int id = DatabaseView::wildcardRowId;
        juce::String title;
        // The first step's rows of now, the new one among them (its table's change may not have
        // reached the view yet).
        first.view->refresh(false, true, true);
        const auto filterColumns = first.view->getFilterColumns();
        const auto nameColumn = filterColumns.isEmpty() ? juce::String() : filterColumns[0];
        if (newFirstRow)
        {
            id = static_cast<int>(newestFirst);
            // The search is only for the title. If the row is not in the view, the title stays
            // empty and the panel shows the count alone.
            for (int row = 0; row < first.view->getNumRows(); ++row)
                if (first.view->getRowId(row) == id)
                {
                    title = first.view->getValue(row, nameColumn);
                    break;
                }
        }
        else
        {
            // The wildcard row, when the step has one, stands for every row of the next step.
            for (int row = 0; row < first.view->getNumRows(); ++row)
                if (first.view->getRowId(row) == DatabaseView::wildcardRowId)
                {
                    title = first.view->getValue(row, nameColumn);
                    break;
                }
        }
        first.listBox->deselectAllRows();
        openNextStep(id, title);
    }
    // Follows openNextStep, which may have just changed this list's rows. The list keeps the
    // request while its view is busy.
    if (newLastRows)
        last.listBox->selectRowsAfterId(lastLine);
}

// With the title "Drums (12)" and two rows selected in the last step, the result is "Drums (12):
// Kick, Snare". The columns style has no title, so there the text starts at the colon.
juce::String DatabaseColumnNavigationComponent::getText() const
{
    juce::String text;
    if (displayStyle == 0 && panel != nullptr && juce::isPositiveAndBelow(currentStep, steps.size()))
        text = panel->getPanelTitle(currentStep);
    if (!steps.isEmpty())
    {
        const auto& last = *steps.getLast();
        const auto filterColumns = last.view->getFilterColumns();
        const auto names = last.listBox->getSelectedValues(filterColumns.isEmpty() ? juce::String() : filterColumns[0]);
        if (!names.isEmpty())
            text << ": " << names.joinIntoString(", ");
    }
    return text;
}
} // namespace samples
