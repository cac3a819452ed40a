#include "midi/MidiSetupComponent.h"

#include "control/ControlCenter.h"
#include "midi/MidiSetup.h"

#include <algorithm>

namespace midi
{
namespace
{
/** The current tab's name when the last panel closed. */
juce::String& setupPanelLastTabName()
{
    static juce::String name;
    return name;
}

const juce::String setupPanelRemoteDevice("YKM");
} // namespace

const juce::Colour MidiSetupComponent::pluggedColour(237, 237, 237);
const juce::Colour MidiSetupComponent::unpluggedColour(200, 200, 200);
const juce::Colour MidiSetupComponent::activityColour(0, 128, 0);

MidiSetupComponent::TabBlinker::TabBlinker(juce::TabbedComponent& tabs, int index, juce::Colour blink,
                                           juce::Colour rest)
    : tabbedComponent(tabs), tabIndex(index), blinkColour(blink), restColour(rest)
{
}

MidiSetupComponent::TabBlinker::~TabBlinker()
{
    cancelPendingUpdate();
    stopTimer();
}

void MidiSetupComponent::TabBlinker::handleAsyncUpdate()
{
    if (!isTimerRunning())
        tabbedComponent.setTabBackgroundColour(tabIndex, blinkColour);
    startTimer(blinkMs);
}

void MidiSetupComponent::TabBlinker::timerCallback()
{
    tabbedComponent.setTabBackgroundColour(tabIndex, restColour);
    stopTimer();
}

//==============================================================================
MidiSetupComponent::MidiSetupComponent()
    : ExtendableTabbedComponent(juce::TabbedButtonBar::TabsAtTop),
      changePin(mapping::addInput<mapping::TriggerPin>(*this, "changePin", {}))
{
    setOutline(0);
    getTabbedComponent().setColour(juce::TabbedComponent::outlineColourId, juce::Colours::transparentBlack);
    auto& setup = MidiSetup::getInstance();
    setup.getChangeTrigger()->connect(changePin);
    if (auto* centre = setup.getControlCenter())
        centre->enableTakeOver();
    link = std::make_unique<juce::HyperlinkButton>(linkText, linkUrl);
    addChildComponent(*link);
    rebuildTabs(true);
    const auto& last = setupPanelLastTabName();
    if (last.isNotEmpty())
    {
        const auto names = getTabbedComponent().getTabNames();
        if (const int index = names.indexOf(last); index >= 0)
            getTabbedComponent().setCurrentTabIndex(index, true);
    }
    getRemoveButton().setTooltip("Remove this disconnected MIDI device.");
}

MidiSetupComponent::~MidiSetupComponent()
{
    setupPanelLastTabName() = getTabbedComponent().getCurrentTabName();
    if (auto* setup = MidiSetup::getInstanceWithoutCreating())
        setup->getChangeTrigger()->disconnect(changePin);
    for (const auto& mapping : listened)
        mapping->getEventOutputPin()->removeListener(this);
    listened.clear();
    {
        const std::lock_guard<std::mutex> lock(tabPinsLock);
        closing = true;
        tabPins.clear();
    }
    blinkers.clear();
    removeChildComponent(link.get());
    link.reset();
}

void MidiSetupComponent::setLink(const juce::String& text, const juce::URL& url)
{
    linkText = text;
    linkUrl = juce::URL(url); // moved in: copy-assigning an empty URL trips the sanitizer in the framework
    updateLink();
}

void MidiSetupComponent::updateLink()
{
    juce::Rectangle<int> bounds;
    bool visible = false;
    if (link != nullptr)
    {
        bounds = link->getBounds();
        visible = link->isVisible();
        removeChildComponent(link.get());
    }
    link = std::make_unique<juce::HyperlinkButton>(linkText, linkUrl);
    link->changeWidthToFitText();
    addChildComponent(*link);
    link->setBounds(bounds);
    link->setVisible(visible);
}

MidiControllerMappingEditor* MidiSetupComponent::getEditor(int index)
{
    auto& tabs = getTabbedComponent();
    if (!juce::isPositiveAndBelow(index, tabs.getNumTabs()))
        return nullptr;
    return dynamic_cast<MidiControllerMappingEditor*>(tabs.getTabContentComponent(index));
}

void MidiSetupComponent::rebuildTabs(bool selectPlugged)
{
    auto& tabs = getTabbedComponent();
    while (tabs.getNumTabs() > 0)
        removeCurrentTab(false);
    std::vector<const mapping::ChipPin*> pins;
    std::vector<core::Ref<MidiControllerMapping>> shown;
    auto& setup = MidiSetup::getInstance();
    for (int i = 0; i < setup.getNumMappings(); ++i)
    {
        const auto mapping = setup.getControllerMapping(i);
        if (mapping == nullptr || mapping->getMidiInputPin()->getValue() == setupPanelRemoteDevice)
            continue;
        const bool plugged = mapping->isInputPlugged();
        auto editor = std::make_unique<MidiControllerMappingEditor>();
        editor->setObject(mapping);
        TabInfo info;
        info.content = editor.release();
        info.deleteAtTabRemoval = true;
        info.fillContentBackground = false;
        info.insertIndex = -1;
        info.colour = plugged ? pluggedColour : unpluggedColour;
        mapping->getEventOutputPin()->addListener(this);
        pins.push_back(mapping->getEventOutputPin());
        shown.push_back(mapping);
        addTab(info, false);
        if (selectPlugged && plugged)
        {
            tabs.getTabbedButtonBar().setCurrentTabIndex(tabs.getNumTabs() - 1, true);
            selectPlugged = false;
        }
    }
    {
        const std::lock_guard<std::mutex> lock(tabPinsLock);
        tabPins = std::move(pins);
    }
    // A mapping that left the set-up is not heard any more (it may outlive the panel).
    for (const auto& mapping : listened)
        if (std::find(shown.begin(), shown.end(), mapping) == shown.end())
            mapping->getEventOutputPin()->removeListener(this);
    listened = std::move(shown);
    link->setVisible(tabs.getNumTabs() == 0);
}

void MidiSetupComponent::inputChanged(mapping::ChipPin* pin)
{
    if (pin == changePin)
        rebuildTabs(false);
}

void MidiSetupComponent::pinTraversed(const mapping::ChipPin* pin)
{
    TabBlinker* blinker = nullptr;
    {
        const std::lock_guard<std::mutex> lock(tabPinsLock);
        if (closing)
            return;
        const auto found = std::find(tabPins.begin(), tabPins.end(), pin);
        if (found == tabPins.end())
            return;
        const auto index = static_cast<size_t>(found - tabPins.begin());
        while (blinkers.size() <= index)
            blinkers.push_back(std::make_unique<TabBlinker>(getTabbedComponent(), static_cast<int>(blinkers.size()),
                                                            activityColour, pluggedColour));
        blinker = blinkers[index].get();
        if (!juce::MessageManager::existsAndIsCurrentThread())
        {
            blinker->triggerAsyncUpdate();
            return;
        }
    }
    blinker->handleAsyncUpdate();
}

void MidiSetupComponent::getTabName(int index, juce::String& name)
{
    if (auto* editor = getEditor(index); editor != nullptr && editor->getMapping() != nullptr)
        name = editor->getMapping()->getMidiInputPin()->getValue();
}

void MidiSetupComponent::tabRemoved(MidiControllerMappingEditor* editor)
{
    if (editor != nullptr && editor->getMapping() != nullptr)
    {
        const auto mapping = editor->getMapping();
        if (auto* setup = MidiSetup::getInstanceWithoutCreating())
            setup->unregisterControllerMapping(mapping);
        mapping->getEventOutputPin()->removeListener(this);
        listened.erase(std::remove(listened.begin(), listened.end(), mapping), listened.end());
    }
    link->setVisible(getTabbedComponent().getNumTabs() == 0);
}

void MidiSetupComponent::currentTabChanged(int index, const juce::String&)
{
    auto& add = getAddButton();
    auto& remove = getRemoveButton();
    add.setEnabled(false);
    add.setVisible(false);
    if (index < 0)
    {
        remove.setVisible(false);
        return;
    }
    auto* editor = getEditor(index);
    const bool unplugged =
        editor != nullptr && editor->getMapping() != nullptr && !editor->getMapping()->isInputPlugged();
    remove.setEnabled(unplugged);
    remove.setVisible(unplugged);
}

void MidiSetupComponent::paint(juce::Graphics& g)
{
    if (getTabbedComponent().getNumTabs() == 0)
    {
        const int w = getWidth(), half = getHeight() / 2;
        g.drawText(TRANS("No MIDI device available"), 0, half, w, 20, juce::Justification::centred, false);
        g.drawText(TRANS("Please connect your MIDI device"), 0, half + 20, w, 20, juce::Justification::centred, false);
    }
    Component::paint(g);
}

void MidiSetupComponent::resized()
{
    if (link != nullptr)
    {
        // The link's font follows its height: fitted at the height it is shown at, not at 0.
        link->setSize(link->getWidth(), 20);
        link->changeWidthToFitText();
        const int width = link->getWidth();
        link->setBounds(getWidth() / 2 - width / 2, getHeight() / 2 + 45, width, 20);
    }
    ExtendableTabbedComponent::resized();
}
} // namespace midi
