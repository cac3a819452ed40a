#include "samples/browser/TemplateRowList.h"

#include "foundation/core/DocumentReader.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/style/TemplatedString.h"
#include "samples/browser/RowScripts.h"

namespace samples
{
namespace
{
constexpr int rowListSearchDelayMs = 200;
constexpr int rowListBarHeight = 30;

void rowListColourCombo(juce::ComboBox& combo)
{
    const juce::Colour base(0xff323232);
    combo.setColour(juce::ComboBox::backgroundColourId, base);
    combo.setColour(juce::ComboBox::textColourId, juce::Colours::white);
    combo.setColour(juce::ComboBox::outlineColourId, base.brighter(0.1f));
    combo.setColour(juce::ComboBox::buttonColourId, base.brighter(0.1f));
    combo.setColour(juce::ComboBox::arrowColourId, juce::Colours::white);
}
} // namespace

TemplateRowList::TemplateRowList()
    : listBox(std::make_unique<juce::ListBox>(juce::String(), nullptr)),
      clearButton(std::make_unique<juce::TextButton>("x")), sortCombo(std::make_unique<juce::ComboBox>(juce::String())),
      userFilterCombo(std::make_unique<juce::ComboBox>(juce::String()))
{
    for (juce::Component* child : std::initializer_list<juce::Component*> { listBox.get(), clearButton.get(),
                                                                            sortCombo.get(), userFilterCombo.get() })
        addAndMakeVisible(child);

    rowListColourCombo(*sortCombo);
    rowListColourCombo(*userFilterCombo);

    sortCombo->addListener(this);
    userFilterCombo->addListener(this);
    clearButton->addListener(this);
    userFilterCombo->setVisible(false);
}

juce::TextEditor& TemplateRowList::getSearchBox()
{
    if (searchBox != nullptr)
        return *searchBox;
    searchBox = std::make_unique<juce::TextEditor>(juce::String());
    const juce::Colour base(0xff323232);
    searchBox->setColour(juce::TextEditor::backgroundColourId, base);
    searchBox->setColour(juce::TextEditor::textColourId, juce::Colours::white);
    searchBox->setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
    searchBox->setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    searchBox->setColour(juce::TextEditor::highlightColourId, juce::Colour(0xff146fe1));
    searchBox->setColour(juce::TextEditor::outlineColourId, base.brighter(0.1f));
    searchBox->setColour(juce::TextEditor::focusedOutlineColourId, base.brighter(0.2f));
    searchBox->setTextToShowWhenEmpty(TRANS("Search"), juce::Colour(0xffd3d3d3));
    searchBox->addListener(this);
    // Under the clear button, which sits at its right end.
    addAndMakeVisible(searchBox.get(), getIndexOfChildComponent(clearButton.get()));
    layOutSearchBox();
    return *searchBox;
}

void TemplateRowList::makeSearchBoxWhenShown()
{
    if (showControls && searchBox == nullptr && isShowing())
        getSearchBox();
}

TemplateRowList::~TemplateRowList()
{
    stopTimer();
    cancelPendingUpdate();
    // The rows (the list's components) go before the prototype, then the children.
    listBox->setModel(nullptr);
    listBox.reset();
    templateComponent.reset();
}

std::unique_ptr<ormolay::LayoutComponent> TemplateRowList::buildRowComponent(bool registerComponents) const
{
    if (cellTemplate.isEmpty())
        return nullptr;
    const auto document = core::readXml("<block>" + cellTemplate + "</block>");
    if (document == nullptr)
        return nullptr;
    ormolay::LayoutManager::CaseMap defaults;
    std::unique_ptr<ormolay::LayoutComponent> built(ormolay::LayoutManager::getInstance().buildComponentTree(
        document.get(), nullptr, defaults, true, -1, registerComponents));
    return built;
}

void TemplateRowList::setListBackground(juce::Colour colour)
{
    listBox->setColour(juce::ListBox::backgroundColourId, colour);
}

void TemplateRowList::setCellTemplate(const juce::String& text)
{
    cellTemplate = text;
    templateComponent.reset();
    templateArgumentNames.clear();
    templateComponent = buildRowComponent(true);
    if (templateComponent != nullptr)
    {
        templateComponent->setValueWatcherOfTree(this);
        templateStyle = templateComponent->getStyle();
        templateComponent->getTemplateArgumentNames(templateArgumentNames);
        for (const char* attribute : { "onClick", "onDblClick", "onLeftMouseUp", "onRightMouseUp" })
            ormolay::TemplatedString::extractTemplateArgumentNames(templateComponent->getHandlerName(attribute),
                                                                   templateArgumentNames);
        templateArgumentNames.removeDuplicates(false);
    }
    triggerAsyncUpdate();
}

void TemplateRowList::setShowControls(bool show)
{
    showControls = show;
    resized();
}

bool TemplateRowList::buildRowArguments(int row, juce::StringPairArray& arguments)
{
    if (!beginRowReads())
        return false;
    for (const auto& name : templateArgumentNames)
        if (!isApplicationArgument(name))
            arguments.set(name, getRowValue(row, name));
    for (const auto& name : templateArgumentNames)
        resolveApplicationArgument(name, arguments);
    endRowReads();
    return true;
}

void TemplateRowList::fitRow(ormolay::LayoutComponent& rowComponent, bool argumentsChanged)
{
    templateStyle.width = juce::String(rowComponent.getWidth()) + "px";
    templateStyle.height = juce::String(rowComponent.getHeight()) + "px";
    bool styleCopied = false;
    if (rowComponent.getStyle() != templateStyle)
    {
        rowComponent.getStyle() = templateStyle;
        styleCopied = true;
    }
    if (argumentsChanged || styleCopied)
        ormolay::LayoutManager::getInstance().layoutComponent(juce::Time::getMillisecondCounter(), &rowComponent, false,
                                                              nullptr, true, true);
}

ormolay::LayoutComponent* TemplateRowList::makeRowComponent()
{
    auto made = buildRowComponent(false);
    if (made == nullptr)
        return nullptr;
    made->setInterceptsMouseClicks(false, false);
    // A row's parts show as its values' classes say (no script shows or hides them).
    made->letTemplatedClassesGiveVisibility();
    made->addComponentListener(this);
    rows.add(made.get());
    return made.release();
}

void TemplateRowList::setSelectionMarked(bool marked)
{
    if (marked == selectionMarked)
        return;
    selectionMarked = marked;
    listBox->updateContent();
    listBox->repaint();
}

juce::Component* TemplateRowList::refreshComponentForRow(int row, bool selected, juce::Component* existing)
{
    if (row >= getNumRows())
    {
        if (existing != nullptr)
            return existing;
        return makeRowComponent();
    }

    auto* rowComponent = dynamic_cast<ormolay::LayoutComponent*>(existing);
    if (rowComponent == nullptr)
    {
        delete existing;
        rowComponent = makeRowComponent();
        if (rowComponent == nullptr)
            return nullptr;
    }

    juce::StringPairArray arguments(true);
    if (!buildRowArguments(row, arguments))
    {
        // Busy: the row keeps the values it shows until the retry.
        rowReadsDeferred();
        return rowComponent;
    }
    fitRow(*rowComponent, false);
    // The row hears no control change of its own (it is not registered): it shows the controls'
    // values as they are now, before its arguments pick among them (a marker of the loaded pack).
    ormolay::LayoutManager::getInstance().readControlInputs(*rowComponent);
    const bool changed = rowComponent->setTemplateArguments(arguments);
    if (changed)
        fitRow(*rowComponent, true);
    // A marked selection lights its rows; a row lit before goes dark again, and the others are
    // left as their template has them.
    static const juce::Identifier litProperty("selectionLit");
    const bool lit = selectionMarked && selected;
    if (lit || rowComponent->getProperties().getWithDefault(litProperty, false))
    {
        rowComponent->setComponentValue(control::ControlAddress(), control::ControlValue::logic(lit));
        rowComponent->getProperties().set(litProperty, lit);
    }
    return rowComponent;
}

void TemplateRowList::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    if (!wasResized)
        return;
    if (auto* rowComponent = dynamic_cast<ormolay::LayoutComponent*>(&component))
        fitRow(*rowComponent, false);
}

void TemplateRowList::componentBeingDeleted(juce::Component& component)
{
    rows.removeFirstMatchingValue(dynamic_cast<ormolay::LayoutComponent*>(&component));
}

namespace
{
// The rows are built from the template's text as the registered template is, so a component of the
// template and its counterpart in a row sit at the same layout child indices. The addresses do not
// tell them apart: registration puts the translated addresses in place of the template's aliases.
bool findLayoutPath(ormolay::LayoutComponent& root, const ormolay::LayoutComponent& component, juce::Array<int>& path)
{
    if (&root == &component)
        return true;
    for (int index = 0; index < root.getNumLayoutChildComponents(); ++index)
        if (auto* child = dynamic_cast<ormolay::LayoutComponent*>(root.getLayoutChildComponent(index)))
        {
            path.add(index);
            if (findLayoutPath(*child, component, path))
                return true;
            path.removeLast();
        }
    return false;
}

ormolay::LayoutComponent* followLayoutPath(ormolay::LayoutComponent& root, const juce::Array<int>& path)
{
    auto* at = &root;
    for (const int index : path)
    {
        if (!juce::isPositiveAndBelow(index, at->getNumLayoutChildComponents()))
            return nullptr;
        at = dynamic_cast<ormolay::LayoutComponent*>(at->getLayoutChildComponent(index));
        if (at == nullptr)
            return nullptr;
    }
    return at;
}
} // namespace

void TemplateRowList::componentValueSet(ormolay::LayoutComponent& component, const control::ControlAddress& address,
                                        const control::ControlValue& value)
{
    if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // The rows read the values again when the list refreshes them.
        triggerAsyncUpdate();
        return;
    }
    juce::Array<int> path;
    if (templateComponent == nullptr || !findLayoutPath(*templateComponent, component, path))
        return;
    for (auto* row : juce::Array<ormolay::LayoutComponent*>(rows))
        if (auto* counterpart = followLayoutPath(*row, path))
            counterpart->setComponentValue(address, value);
}

void TemplateRowList::runScript(int row, const juce::String& attribute)
{
    if (templateComponent == nullptr)
        return;
    const auto script = templateComponent->getHandlerName(attribute);
    if (script.isEmpty())
        return;
    juce::StringPairArray arguments(true);
    if (!buildRowArguments(row, arguments))
        return;
    // On the skin's own script engine: nothing runs while the skin has none.
    ormolay::LayoutManager::getInstance().runScript(substituteRowScript(script, arguments, getScriptSourceName()),
                                                    getScriptSourceName(), 0);
}

namespace
{
/** The component as a shown, enabled button with menu entries (itself, or the button a layout
    holds); null otherwise. */
ormolay::StylableImageButtonComponent* asMenuButton(juce::Component& component)
{
    auto* button = dynamic_cast<ormolay::StylableImageButtonComponent*>(&component);
    if (button == nullptr)
        if (auto* layout = dynamic_cast<ormolay::LayoutComponent*>(&component))
            button = dynamic_cast<ormolay::StylableImageButtonComponent*>(layout->getStylableComponent());
    return button != nullptr && button->isShowing() && button->isEnabled() && button->getNumEntries() > 0 ? button
                                                                                                          : nullptr;
}

/** The innermost shown button with menu entries under the point (in the component's
    coordinates), looked for whatever the components' mouse flags say: a row takes no clicks. */
ormolay::StylableImageButtonComponent* menuButtonAt(juce::Component& component, juce::Point<int> point)
{
    for (int i = component.getNumChildComponents(); --i >= 0;)
    {
        auto& child = *component.getChildComponent(i);
        if (!child.isVisible() || !child.getBounds().contains(point))
            continue;
        if (auto* inner = menuButtonAt(child, point - child.getPosition()))
            return inner;
        if (auto* button = asMenuButton(child))
            return button;
    }
    return nullptr;
}

/** The first shown button with menu entries anywhere in the component. */
ormolay::StylableImageButtonComponent* firstMenuButtonIn(juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        if (!child->isVisible())
            continue;
        if (auto* button = asMenuButton(*child))
            return button;
        if (auto* inner = firstMenuButtonIn(*child))
            return inner;
    }
    return nullptr;
}
} // namespace

void TemplateRowList::listBoxItemClicked(int row, const juce::MouseEvent& event)
{
    setSelectionMarked(false);
    // A right click anywhere on a row opens the row's menu, which is what the rows' right-click
    // scripts ask for: they name the menu button by an id, and a row's parts, drawn from the
    // template, are registered under none.
    if (event.mods.isPopupMenu())
    {
        if (auto* rowComponent = listBox->getComponentForRowNumber(row))
            if (auto* menuButton = firstMenuButtonIn(*rowComponent))
            {
                menuButton->showEntryMenu();
                return;
            }
        runScript(row, "onRightMouseUp");
        return;
    }
    // A click on a row's menu button (a "..." with its entries) opens that menu, as it would if
    // the row took clicks; the row's own scripts do not run.
    if (auto* rowComponent = listBox->getComponentForRowNumber(row))
        if (auto* menuButton = menuButtonAt(*rowComponent, event.getEventRelativeTo(rowComponent).getPosition()))
        {
            menuButton->showEntryMenu();
            return;
        }
    runScript(row, "onClick");
    // The rows take no mouse events of their own (the list selects and drags them), so the list
    // runs the left mouse-up script too, as the click ends. A click may drill into the next step,
    // which disables this list before the button is released.
    if (event.mods.isLeftButtonDown())
        runScript(row, "onLeftMouseUp");
}

void TemplateRowList::listBoxItemDoubleClicked(int row, const juce::MouseEvent&) { runScript(row, "onDblClick"); }

void TemplateRowList::buttonClicked(juce::Button* button)
{
    if (button == clearButton.get() && searchBox != nullptr)
        searchBox->setText({}, true);
}

void TemplateRowList::textEditorTextChanged(juce::TextEditor&)
{
    if (searchBox->getText().isEmpty())
        timerCallback();
    else
        startTimer(rowListSearchDelayMs);
}

void TemplateRowList::timerCallback()
{
    stopTimer();
    searchTextChanged(searchBox != nullptr ? searchBox->getText() : juce::String());
}

void TemplateRowList::handleAsyncUpdate() { listBox->updateContent(); }

void TemplateRowList::visibilityChanged()
{
    makeSearchBoxWhenShown();
    if (isShowing())
        triggerAsyncUpdate();
}

void TemplateRowList::parentHierarchyChanged()
{
    makeSearchBoxWhenShown();
    if (isShowing())
        triggerAsyncUpdate();
}

void TemplateRowList::paint(juce::Graphics&) { makeSearchBoxWhenShown(); }

void TemplateRowList::layOutSearchBox()
{
    if (searchBox == nullptr || !showControls)
        return;
    int c = getWidth();
    if (userFilterCombo->isVisible())
        c -= getUserFilterWidth();
    if (sortCombo->isVisible())
        c -= getSortWidth();
    searchBox->setBounds(0, 0, c, rowListBarHeight);
}

void TemplateRowList::resized()
{
    if (showControls)
    {
        int c = getWidth();
        if (userFilterCombo->isVisible())
            c -= getUserFilterWidth();
        if (sortCombo->isVisible())
            c -= getSortWidth();
        makeSearchBoxWhenShown();
        layOutSearchBox();
        clearButton->setBounds(c - 25, 5, 20, 20);
        if (sortCombo->isVisible())
        {
            sortCombo->setBounds(c, 0, getSortWidth(), rowListBarHeight);
            c += getSortWidth();
        }
        if (userFilterCombo->isVisible())
            userFilterCombo->setBounds(c, 0, getUserFilterWidth(), rowListBarHeight);
        listBox->setBounds(0, rowListBarHeight, getWidth(), getHeight() - rowListBarHeight);
    }
    else
    {
        listBox->setBounds(getLocalBounds());
    }
    listLaidOut();
}
} // namespace samples
