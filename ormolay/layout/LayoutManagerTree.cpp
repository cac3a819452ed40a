// The component tree: building it from skin elements, includes, switches.
#include "ormolay/layout/LayoutManager.h"

#include "control/ControlCenter.h"
#include "foundation/core/DocumentReader.h"

#include "ormolay/components/StylableEditComponent.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/layout/SkinElements.h"
#include "ormolay/scripting/GuiActionManager.h"

namespace ormolay
{
namespace
{
// An include chain deeper than this is refused (a cycle through many documents, or a runaway).
constexpr int maximumIncludeDepth = 16;

struct IncludeChainEntry
{
    IncludeChainEntry(juce::StringArray& chainToGrow, const juce::String& url) : chain(chainToGrow) { chain.add(url); }
    ~IncludeChainEntry() { chain.remove(chain.size() - 1); }
    IncludeChainEntry(const IncludeChainEntry&) = delete;
    IncludeChainEntry& operator=(const IncludeChainEntry&) = delete;
    juce::StringArray& chain;
};

void collectLayoutComponents(LayoutComponent& root, const juce::String& skipOtherSwitchesThan,
                             juce::Array<LayoutComponent*>& found)
{
    for (int index = root.getNumChildComponents(); --index >= 0;)
    {
        auto* child = dynamic_cast<LayoutComponent*>(root.getChildComponent(index));
        if (child == nullptr)
            continue;
        if (skipOtherSwitchesThan.isNotEmpty() && child->getSwitchId().isNotEmpty()
            && child->getSwitchId() != skipOtherSwitchesThan)
            continue;
        found.add(child);
        collectLayoutComponents(*child, skipOtherSwitchesThan, found);
    }
}
} // namespace

bool LayoutManager::includeDocument(const juce::XmlElement& element, LayoutComponent* parent, CaseMap& defaults)
{
    if (currentSource == nullptr)
        return false;
    const auto url = element.getStringAttribute("source");
    // A module included with values (each pad's) is read once and copied; any other is read here.
    std::unique_ptr<juce::XmlElement> copied;
    juce::int64 bytes = 0;
    juce::String text;
    if (!currentSource->getEvaluatedElement(url, copied, bytes))
    {
        text = currentSource->getEvaluatedDocument(url);
        if (text.isEmpty())
            return false;
        bytes = static_cast<juce::int64>(text.getNumBytesAsUTF8());
    }
    if (!takeFromBuildBudget(bytes))
        return true;
    if (includeChain.contains(url) || includeChain.size() >= maximumIncludeDepth)
    {
        DeveloperConsole::getInstance().log(url
                                                + ", refused: the document is already being included or the "
                                                  "includes are nested too deeply",
                                            4);
        return true;
    }
    includedDocuments.add(url);
    juce::String parseError;
    const auto document = copied != nullptr ? std::move(copied) : core::readXml(text, &parseError);
    if (document == nullptr)
    {
        DeveloperConsole::getInstance().log(url + ", " + parseError, 4);
        // A damaged document is not built as it stands: it fails the load.
        const bool damaged = core::isRefusal(parseError);
        damagedDocumentRead = damagedDocumentRead || damaged;
        return damaged;
    }
    const IncludeChainEntry entry(includeChain, url);
    if (const auto* head = getChildElementByPath(document.get(), "head"))
        readHead(*head, url, true, true);
    if (const auto* includedBody = getChildElementByPath(document.get(), "body"))
    {
        // Without a parent nothing holds the included components: built, they are deleted again.
        if (parent != nullptr)
            buildComponentTree(includedBody, parent, defaults, true, -1, true);
        else
            delete buildComponentTree(includedBody, nullptr, defaults, true, -1, true);
    }
    return true;
}

LayoutComponent* LayoutManager::buildComponentTree(const juce::XmlElement* element, LayoutComponent* parent,
                                                   CaseMap& defaults, bool visible, int zOrder, bool registerComponents)
{
    if (element == nullptr)
        return parent;
    if (buildDepth == 0)
    {
        builtInBuild = 0;
        includedBytesInBuild = 0;
    }
    ++buildDepth;
    const juce::ScopeGuard leave { [this] { --buildDepth; } };
    LayoutComponent* result = parent;
    for (const auto* child : element->getChildIterator())
    {
        if (builtInBuild > buildBudget)
            break;
        if (skinElements::isDataElement(*child))
            continue;
        if (child->hasAttribute("disabled") && child->getBoolAttribute("disabled"))
            continue;
        if (!isElementEnabled(*child))
            continue;
        if (child->hasAttribute("source") && includeDocument(*child, parent, defaults))
            continue;

        const auto id = child->getStringAttribute("id");
        juce::String text;
        if (const auto* first = child->getFirstChildElement(); first != nullptr && first->isTextElement())
            text = SkinSource::withPlusSigns(trimWhitespace(first->getText())); // read with "+" escaped
        LayoutComponentStyle style;
        if (child->hasAttribute("class"))
            resolveStyle(style, child->getStringAttribute("class"));

        bool childVisible = visible;
        juce::String switchId, caseId;
        if (child->hasAttribute("switchId"))
        {
            switchId = child->getStringAttribute("switchId");
            caseId = child->getStringAttribute("switchCaseId");
            if (switches.find(switchId) == switches.end())
                switches[switchId] = caseId;
            if (child->hasAttribute("defaultCase") && child->getBoolAttribute("defaultCase"))
                defaults[switchId] = caseId;
            if (switches[switchId] != caseId)
            {
                style.visible = false;
                childVisible = false;
            }
        }

        if (!takeFromBuildBudget())
            break;
        auto made = getComponentFactory().createLayoutComponent(child->getTagName(), id, text, style, currentSource,
                                                                child, childVisible);
        if (made == nullptr)
            continue;
        // Held here until a parent takes it; a component with no parent that is not the result
        // is deleted when this scope ends.
        std::unique_ptr<LayoutComponent> owned(made.release());
        auto* component = owned.get();
        setUpComponent(*component, *child, switchId, caseId);
        if (parent != nullptr)
        {
            parent->addChildComponent(component, zOrder);
            owned.release();
        }
        if (auto* behaviour = component->getBehaviour())
            behaviour->componentPlaced();
        if (registerComponents)
            registry.registerComponent(*component, false);

        buildComponentTree(child, component, defaults, childVisible, -1, registerComponents);
        runOnLoad(*child);
        if (result == nullptr)
        {
            result = component;
            owned.release();
        }
    }
    return result;
}

bool LayoutManager::takeFromBuildBudget(juce::int64 includedBytes)
{
    if (builtInBuild > buildBudget)
        return false;
    includedBytesInBuild += includedBytes;
    if (++builtInBuild <= buildBudget && includedBytesInBuild <= includedBytesBudget)
        return true;
    builtInBuild = buildBudget + 1; // spent: the rest of the build makes nothing
    DeveloperConsole::getInstance().log(
        includedBytesInBuild > includedBytesBudget
            ? "Skin body, refused: its includes read more than " + juce::String(includedBytesBudget) + " bytes"
            : "Skin body, refused: it makes more than " + juce::String(buildBudget) + " components and includes",
        4);
    damagedDocumentRead = true;
    return false;
}

void LayoutManager::setUpComponent(LayoutComponent& component, const juce::XmlElement& element,
                                   const juce::String& switchId, const juce::String& caseId)
{
    component.setSwitchIds(switchId, caseId);
    component.setName(element.getStringAttribute("id"));
    if (component.getStyle().persistantState.isSet() && component.getStyle().persistantState.getValue())
        if (const auto saved = internalSettings.getXml(element.getStringAttribute("id")))
            component.restoreState(saved.get());
    elementAttributes::apply(component, element);
    // The widget starts from the controls' current values rather than waiting for their next change.
    readOwnControlInputs(component, true);
    // The sheet's highlight classes (the attribute's spelling "dragHighlighClass" is the skins').
    if (element.hasAttribute("dropHighlightClass"))
        setDropHighlightClass(component, element.getStringAttribute("dropHighlightClass"));
    if (element.hasAttribute("dragHighlighClass"))
        setDragHighlightClass(component, element.getStringAttribute("dragHighlighClass"));
    if (guiActionManager != nullptr)
    {
        component.addListener(guiActionManager);
        // The widget's own events: clicks, selections, moves and edits.
        auto* widget = component.getStylableComponent();
        if (auto* imageButton = dynamic_cast<StylableImageButtonComponent*>(widget))
            imageButton->addListener(static_cast<StylableImageButtonComponent::Listener*>(guiActionManager));
        if (auto* button = dynamic_cast<juce::Button*>(widget))
            button->addListener(static_cast<juce::Button::Listener*>(guiActionManager));
        else if (auto* slider = dynamic_cast<juce::Slider*>(widget))
            slider->addListener(guiActionManager);
        else if (auto* editor = dynamic_cast<juce::TextEditor*>(widget))
            editor->addListener(guiActionManager);
        else if (auto* edit = dynamic_cast<StylableEditComponent*>(widget))
            edit->addListener(guiActionManager);
        const auto& bindings = component.getEventBindings();
        if (bindings.onResized.isNotEmpty() || bindings.onVisibilityChanged.isNotEmpty())
            component.addComponentListener(guiActionManager);
    }
}

void LayoutManager::runOnLoad(const juce::XmlElement& element)
{
    if (guiActionManager == nullptr || !element.hasAttribute("onLoad"))
        return;
    juce::String result;
    guiActionManager->runScript(SkinSource::withPlusSigns(element.getStringAttribute("onLoad")), result, "onLoad", 0,
                                true);
}

void LayoutManager::switchCase(const juce::String& switchId, const juce::String& caseId)
{
    auto* oldCase = dynamic_cast<LayoutComponent*>(registry.findCaseComponent(switchId, getCurrentCase(switchId)));
    auto* newCase = dynamic_cast<LayoutComponent*>(registry.findCaseComponent(switchId, caseId));
    if (oldCase == nullptr || newCase == nullptr)
        return;

    juce::Array<LayoutComponent*> newComponents, oldComponents;
    collectLayoutComponents(*newCase, switchId, newComponents);
    collectLayoutComponents(*oldCase, {}, oldComponents);
    juce::StringArray placeholders;
    for (auto* component : newComponents)
        if (component->getStylableComponent() == nullptr)
            placeholders.add(component->getComponentID());

    std::map<juce::String, juce::Component*> widgets;
    auto takeWidget = [&widgets, &placeholders](LayoutComponent& from, const juce::String& id) {
        auto* widget = from.getStylableComponent();
        if (widget == nullptr)
            return;
        widget->removeMouseListener(&from);
        from.removeChildComponent(widget);
        from.setStylableComponent(nullptr);
        widgets[id] = widget;
        placeholders.removeString(id);
    };
    for (auto* component : oldComponents)
        if (placeholders.contains(component->getComponentID()))
            takeWidget(*component, component->getComponentID());
    for (const auto& id : juce::StringArray(placeholders))
        if (auto* found = dynamic_cast<LayoutComponent*>(registry.getComponentById(id, true)))
            takeWidget(*found, id);

    for (auto* component : newComponents)
    {
        const auto entry = widgets.find(component->getComponentID());
        if (entry != widgets.end())
        {
            component->setStylableComponent(entry->second);
            widgets.erase(entry);
        }
        registry.registerComponent(*component, false);
    }
    registry.resolveReferences();
    switches[switchId] = caseId;
    oldCase->getStyle().visible = false;
    newCase->getStyle().visible = true;
    // During a load (the defaults of the new tree) layout updates are held back; the switched
    // cases are laid out all the same.
    updateLayout(getParentLayoutComponent(oldCase), false, false, loading, juce::Time::getMillisecondCounter());
}

void LayoutManager::readOwnControlInputs(LayoutComponent& component, bool reportUnknown) const
{
    auto* behaviour = component.getBehaviour();
    if (behaviour == nullptr || aliasTranslator == nullptr)
        return;
    for (const auto& text : component.addresses.inputs)
    {
        control::ControlAddress address;
        if (!aliasTranslator->translate(text, address)
            || address.getSpace() == control::ControlAddress::applicationSpace)
        {
            if (reportUnknown)
                DeveloperConsole::getInstance().log("Using unregistered control: " + text, 3);
            continue;
        }
        control::ControlValue value;
        if (auto* centre = control::ControlCenter::getProgramControlCenter();
            centre != nullptr && centre->getControlValue(address, value))
            behaviour->setControlValue(address, value);
    }
}

void LayoutManager::readControlInputs(LayoutComponent& root) const
{
    // Reported once, when the tree was built.
    readOwnControlInputs(root, false);
    for (auto* child : root.getLayoutChildren())
        if (auto* layout = dynamic_cast<LayoutComponent*>(child))
            readControlInputs(*layout);
}

} // namespace ormolay
