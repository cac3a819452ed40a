#include "plinth/widgets/SlidingPanelComponent.h"

namespace plinth
{
SlidingPanelComponent::Panel::~Panel()
{
    if (ownsComponent)
        delete component.get();
}

SlidingPanelComponent::DotButton::DotButton(SlidingPanelComponent& owner, int index)
    : juce::Button({}), panel(owner), panelIndex(index)
{
}

void SlidingPanelComponent::DotButton::clicked() { panel.showPanel(panelIndex); }

void SlidingPanelComponent::DotButton::paintButton(juce::Graphics& g, bool, bool)
{
    g.setColour(juce::Colours::white);
    const int inset = getWidth() / 4;
    const auto dot = juce::Rectangle<int>(inset, inset, juce::jmax(0, getWidth() - 2 * inset),
                                          juce::jmax(0, getHeight() - 2 * inset))
                         .toFloat();
    if (panel.getCurrentPanelIndex() == panelIndex)
        g.fillEllipse(dot);
    else
        g.drawEllipse(dot, 1.0f);
}

SlidingPanelComponent::SlidingPanelComponent(int panelStyle) : style(panelStyle)
{
    addAndMakeVisible(viewport);
    viewport.addAndMakeVisible(strip);
    nextButton = std::make_unique<juce::TextButton>();
    previousButton = std::make_unique<juce::TextButton>();
    if (style == arrowsStyle)
    {
        nextButton->setButtonText(">");
        previousButton->setButtonText("<");
        nextButton->addListener(this);
        previousButton->addListener(this);
        addAndMakeVisible(*nextButton);
        addAndMakeVisible(*previousButton);
    }
    else if (style == titleBarStyle || style == backButtonStyle)
    {
        if (style == titleBarStyle)
        {
            addAndMakeVisible(title);
            title.setJustificationType(juce::Justification::centred);
        }
        previousButton->setButtonText(style == titleBarStyle ? "<" : "BACK");
        previousButton->addListener(this);
        addAndMakeVisible(*previousButton);
    }
    updateControls();
}

SlidingPanelComponent::~SlidingPanelComponent()
{
    juce::Desktop::getInstance().getAnimator().cancelAnimation(&strip, false);
    panels.clear();
    headerComponent.reset();
    extraButton.reset();
    nextButton.reset();
    previousButton.reset();
}

int SlidingPanelComponent::indexOfPanel(const juce::String& name) const
{
    for (size_t i = 0; i < panels.size(); ++i)
        if (panels[i]->name == name)
            return static_cast<int>(i);
    return -1;
}

int SlidingPanelComponent::addPanel(const juce::String& name, juce::Component* component, bool ownsComponent,
                                    int insertIndex)
{
    if (const int existing = indexOfPanel(name); existing >= 0)
        return existing;
    const int index = insertIndex < 0 || insertIndex > getNumPanels() ? getNumPanels() : insertIndex;
    auto panel = std::make_unique<Panel>();
    panel->component = component;
    panel->name = name;
    panel->title = name;
    panel->ownsComponent = ownsComponent;
    if (component != nullptr)
    {
        // With use visibility on, the panel ends up shown below anyway, its enabled state untouched.
        if (useVisibility)
            component->setVisible(index == currentIndex);
        else
            component->setEnabled(index == currentIndex);
    }
    panel->dot = std::make_unique<DotButton>(*this, index);
    addAndMakeVisible(*panel->dot);
    panel->dot->setVisible(style == dotsStyle);
    panels.insert(panels.begin() + index, std::move(panel));
    renumberDots();
    if (component != nullptr)
        strip.addAndMakeVisible(component);
    updateControls();
    resized();
    if (getNumPanels() == 1 && currentIndex != 0)
        showPanel(0);
    return index;
}

void SlidingPanelComponent::renumberDots()
{
    for (size_t i = 0; i < panels.size(); ++i)
        panels[i]->dot->setPanelIndex(static_cast<int>(i));
}

void SlidingPanelComponent::removePanel(int index)
{
    if (index < 0 || index >= getNumPanels())
        return;
    panels.erase(panels.begin() + index);
    if (currentIndex >= getNumPanels())
        currentIndex = getNumPanels() - 1;
    renumberDots();
    updateControls();
    resized();
}

void SlidingPanelComponent::removePanel(const juce::String& name) { removePanel(indexOfPanel(name)); }

void SlidingPanelComponent::clearPanels()
{
    panels.clear();
    currentIndex = -1;
    updateControls();
    resized();
}

void SlidingPanelComponent::showPanel(int index)
{
    if (index < 0 || index >= getNumPanels())
        return;
    if (currentIndex >= 0 && currentIndex < getNumPanels())
        if (auto* leaving = panels[static_cast<size_t>(currentIndex)]->component.get())
            leaving->setEnabled(false);
    if (index != currentIndex)
    {
        const int previous = currentIndex;
        currentIndex = index;
        if (previous != -1 && panelWidth != 0)
            // Accelerates from rest and comes to rest at the new panel.
            juce::Desktop::getInstance().getAnimator().animateComponent(
                &strip, strip.getBounds().withX(-index * panelWidth), 1.0f, animationDuration, false, 0.0, 0.0);
        else
            strip.setTopLeftPosition(0, strip.getY());
        for (int i = listeners.size(); --i >= 0;)
            listeners.getUnchecked(i)->currentPanelChanged(index);
    }
    if (auto* showing = panels[static_cast<size_t>(currentIndex)]->component.get())
    {
        showing->visibilityChanged();
        showing->setEnabled(true);
    }
    updateControls();
    resized();
    repaint();
}

void SlidingPanelComponent::showNextPanel()
{
    if (currentIndex + 1 != getNumPanels())
        showPanel(currentIndex + 1);
}

void SlidingPanelComponent::showPreviousPanel()
{
    if (currentIndex != 0)
        showPanel(currentIndex - 1);
}

void SlidingPanelComponent::setPanelTitle(int index, const juce::String& newTitle)
{
    if (index < 0 || index >= getNumPanels())
        return;
    panels[static_cast<size_t>(index)]->title = newTitle;
    updateControls();
}

juce::String SlidingPanelComponent::getPanelTitle(int index) const
{
    if (index < 0 || index >= getNumPanels())
        return {};
    return panels[static_cast<size_t>(index)]->title;
}

void SlidingPanelComponent::addListener(Listener* listener)
{
    listeners.addIfNotAlreadyThere(listener);
    listener->currentPanelChanged(currentIndex);
}

void SlidingPanelComponent::removeListener(Listener* listener) { listeners.removeFirstMatchingValue(listener); }

void SlidingPanelComponent::setPreviousButton(juce::Button* button)
{
    previousButton.reset(button);
    previousButton->addListener(this);
    addAndMakeVisible(*previousButton);
    resized();
}

void SlidingPanelComponent::setNextButton(juce::Button* button)
{
    nextButton.reset(button);
    nextButton->addListener(this);
    addAndMakeVisible(*nextButton);
    resized();
}

juce::Button* SlidingPanelComponent::addExtraButton(const juce::String& text, juce::Button::Listener* listener)
{
    extraButton = std::make_unique<juce::TextButton>("extraButton");
    extraButton->setButtonText(text);
    extraButton->addListener(listener);
    addAndMakeVisible(*extraButton);
    return extraButton.get();
}

void SlidingPanelComponent::setHeaderComponent(juce::Component* component)
{
    if (headerComponent != nullptr)
        removeChildComponent(headerComponent.release());
    headerComponent.reset(component);
    if (component != nullptr)
        addAndMakeVisible(component);
}

void SlidingPanelComponent::setAlwaysShowHeader(bool always)
{
    alwaysShowHeader = always;
    resized();
}

void SlidingPanelComponent::setActive(juce::Button* button, bool active)
{
    if (useVisibility)
        button->setVisible(active);
    else
        button->setEnabled(active);
}

void SlidingPanelComponent::updateControls()
{
    const bool several = getNumPanels() >= 2;
    setActive(nextButton.get(), several && currentIndex != getNumPanels() - 1);
    setActive(previousButton.get(), several && currentIndex != 0);
    title.setText(getPanelTitle(currentIndex), juce::dontSendNotification);
    for (auto& panel : panels)
        panel->dot->repaint();
}

void SlidingPanelComponent::closeEnclosingDialog(juce::Component* component)
{
    if (component == nullptr)
        return;
    if (auto* dialog = component->findParentComponentOfClass<juce::DialogWindow>())
    {
        dialog->exitModalState(1);
        component->setVisible(false);
    }
}

void SlidingPanelComponent::resized()
{
    const int width = getWidth();
    panelWidth = style == arrowsStyle ? width - 60 : width;
    const bool canGoBack = getNumPanels() >= 2 && previousButton->isEnabled();
    int headerHeight = 0;
    if (style == titleBarStyle)
        headerHeight = canGoBack || alwaysShowHeader || headerComponent != nullptr ? 30 : 0;
    else if (style == backButtonStyle)
        headerHeight = canGoBack ? 30 : 0;
    panelHeight = getHeight() - headerHeight;

    switch (style)
    {
        case plainStyle:
        case dotsStyle: viewport.setBounds(0, 0, panelWidth, panelHeight); break;
        case arrowsStyle:
            viewport.setBounds(30, 0, panelWidth, panelHeight);
            previousButton->setBounds(0, 0, 30, panelHeight);
            nextButton->setBounds(width - 30, 0, 30, panelHeight);
            break;
        case titleBarStyle:
        {
            int x0 = 0;
            if (headerComponent != nullptr)
            {
                headerComponent->setBounds(0, 0, 30, headerHeight);
                x0 = 30;
            }
            previousButton->setBounds(x0, 0, 30, headerHeight);
            title.setBounds(x0 + 30, 0, width - x0 - 30, headerHeight);
            viewport.setBounds(0, headerHeight, panelWidth, panelHeight);
            break;
        }
        case backButtonStyle:
            previousButton->setBounds(0, 0, 60, headerHeight);
            viewport.setBounds(0, headerHeight, panelWidth, panelHeight);
            if (extraButton != nullptr)
                extraButton->setBounds(panelWidth - 60, 0, 60, headerHeight);
            break;
        default: break;
    }

    strip.setBounds(-panelWidth * currentIndex, 0, panelWidth * getNumPanels(), panelHeight);

    if (style == dotsStyle && !panels.empty())
    {
        const auto area = viewport.getBounds();
        const int band = juce::jmin(dotSize + 20, area.getHeight());
        const int dotHeight = juce::jmax(0, band - 20);
        const int margin = (area.getWidth() - getNumPanels() * dotSize) / 2;
        int x = area.getX() + margin;
        int room = juce::jmax(0, area.getWidth() - 2 * margin);
        for (auto& panel : panels)
        {
            const int dotWidth = juce::jmin(dotSize, room);
            panel->dot->setBounds(x, area.getBottom() - band + 10, dotWidth, dotHeight);
            x += dotWidth;
            room -= dotWidth;
        }
    }

    for (size_t i = 0; i < panels.size(); ++i)
        if (auto* component = panels[i]->component.get())
            component->setBounds(static_cast<int>(i) * panelWidth, 0, panelWidth, panelHeight);
}

void SlidingPanelComponent::buttonClicked(juce::Button* button)
{
    if (button == nextButton.get())
        showPanel(currentIndex + 1);
    else if (button == previousButton.get())
        showPanel(style == backButtonStyle ? 0 : currentIndex - 1);
}
} // namespace plinth
