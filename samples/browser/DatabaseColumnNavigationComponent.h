#pragma once

#include <functional>

#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "plinth/widgets/SlidingPanelComponent.h"
#include "samples/browser/DatabaseViewListBoxComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace samples
{
/** Registers the skin tags "databaseColumnNavigation" and "filesColumnNavigation" with the layout
    manager's component factory, once: a second call adds nothing. */
void registerComponentPlugins();
/** The program's counterpart at shut-down; the plug-ins go with the factory. */
void unregisterComponentPlugins();

/** The skin's "databaseColumnNavigation": a drill-down browser over the library. Each
    navigationStep of its element is a query over one table (DatabaseView) shown as a list of
    template rows; choosing a row restricts the next step to the row's id (the wildcard row, none)
    and moves on to it. Steps sit side by side ("columns", the default) or one at a time in a
    sliding panel with a back button ("slider"); each panel is named after its step's place and
    table, so two steps over one table are two panels. Message thread. */
class DatabaseColumnNavigationComponent : public juce::Component,
                                          public ormolay::ComponentAdditionalBehaviour,
                                          public DatabaseViewListBoxComponent::Listener,
                                          public plinth::SlidingPanelComponent::Listener
{
public:
    static constexpr const char* typeName = "databaseColumnNavigation";

    /** One step: its view (made and deleted by the database) and its list. */
    struct ColumnNavigation
    {
        ColumnNavigation(Database& database, DatabaseView* view);
        ~ColumnNavigation();

        Database& database;
        DatabaseView* view;
        std::unique_ptr<DatabaseViewListBoxComponent> listBox;
    };

    DatabaseColumnNavigationComponent();
    ~DatabaseColumnNavigationComponent() override;

    juce::String getTypeName() const override { return typeName; }
    /** Reads the skin element: the display style and the steps. */
    void initialise(const ormolay::LayoutComponentStyle& style, const juce::String& text, ormolay::SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const ormolay::LayoutComponentStyle&, ormolay::SkinSource*, bool) override {}
    bool handlesMouseEvents() const override { return true; }

    /** "showImportedRows": opens the browser on the rows of the imports since the last call (those
        of larger ids than the tables had before them, Collection::takeImportLines). A new row of the first
        step's table is chosen (the newest), else, when the last step's table has new rows, the
        wildcard row; the last step then selects its new rows, marked, and scrolls to the first.
        Nothing changes when the import brought no row. */
    void invokeMethod(const juce::String& method, const juce::String& argument) override;
    /** What the browser shows, for the skin's scripts: the current step's title, and after ": "
        the names (first search column) of the selected rows of the last step, ", " between them. */
    juce::String getText() const override;

    void resized() override;
    void rowSelectionChanged(DatabaseViewListBoxComponent* listBox) override;
    void currentPanelChanged(int index) override { currentStep = index; }

    int getNumSteps() const { return steps.size(); }
    ColumnNavigation* getStep(int index) const { return steps[index]; }
    plinth::SlidingPanelComponent* getPanel() const { return panel.get(); }
    int getDisplayStyle() const { return displayStyle; }
    int getCurrentStep() const { return currentStep; }

private:
    struct StepParameters
    {
        juce::String tableName, joinDirective, distinct, whereQuery, wildcardText, cellTemplate;
        juce::StringArray navigationColumns, navigationTerms, filterColumns, filterTerms, sortColumns,
            userFilterableColumns;
        bool includeWildcardEntry = false;
    };

    void addStep(const StepParameters& parameters);
    /** Moves on from the current step to the next, restricted to the row id (the wildcard's, none),
        with the title: the row's name and the next step's row count. */
    void openNextStep(int id, juce::String title);
    void showImportedRows();
    void createPanel(const ormolay::LayoutComponentStyle& style, ormolay::SkinSource* source);

    Database* database = nullptr;
    juce::OwnedArray<ColumnNavigation> steps;
    std::unique_ptr<plinth::SlidingPanelComponent> panel;
    int displayStyle = 1;
    int currentStep = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DatabaseColumnNavigationComponent)
};

namespace browser
{
/** A param child counts with both a name and a value; with a non-empty "feature" only when that
    feature is on (when features count). */
bool isCountedParam(const juce::XmlElement& element, bool checkFeature);
/** A comma list's entries appended (no trimming; an empty value adds nothing). */
void appendCommaList(juce::StringArray& list, const juce::String& value);
/** The first child element as XML text without a header, empty when there is none. */
juce::String firstChildAsText(const juce::XmlElement& element);
/** A navigationStep element read for either browser: its cellTemplate's first child as text into
    cellTemplate, and each counted param handed to onParam with its name and value. */
void readNavigationStep(const juce::XmlElement& step, juce::String& cellTemplate,
                        const std::function<void(const juce::XmlElement& param, const juce::String& name,
                                                 const juce::String& value)>& onParam);
/** The sliding panel both browsers show in the slider style: titled header, "Previous" back button
    drawn from the style's "button-normal" image. */
std::unique_ptr<plinth::SlidingPanelComponent> makeSliderPanel(const ormolay::LayoutComponentStyle& style,
                                                               ormolay::SkinSource* source);
} // namespace browser
} // namespace samples
