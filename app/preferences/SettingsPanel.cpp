#include "app/preferences/SettingsPanel.h"

#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"

#include <array>

namespace tarvelion_engine
{
namespace
{
struct PageRow
{
    const char* name;
    const void* iconData;
    int iconSize;
};

std::array<PageRow, 7>& pageTable()
{
    static std::array<PageRow, 7> table { { { "General", nullptr, 0 },
                                            { "Audio", nullptr, 0 },
                                            { "Autopilot", nullptr, 0 },
                                            { "Recording", nullptr, 0 },
                                            { "Keyboard", nullptr, 0 },
                                            { "Midi", nullptr, 0 },
                                            { "Video", nullptr, 0 } } };
    return table;
}

const PageRow* findRow(const juce::String& name)
{
    for (const auto& row : pageTable())
        if (name == row.name)
            return &row;
    return nullptr;
}

constexpr int radioGroup = 0x7e5e;
/** The colour of the program's page drawings. */
const juce::Colour iconColour(0xff4e5053);
} // namespace

const juce::Colour SettingsPanel::selectedButtonColour = juce::Colour::fromRGB(81, 81, 81);

juce::StringArray SettingsPanel::getPageNames()
{
    juce::StringArray names;
    for (const auto& row : pageTable())
        names.add(row.name);
    return names;
}

void SettingsPanel::setPageIcon(const juce::String& pageName, const void* data, int size)
{
    for (auto& row : pageTable())
        if (pageName == row.name)
        {
            row.iconData = data;
            row.iconSize = size;
        }
}

SettingsPanel::SettingsPanel(settings::SettingsManager& settingsManager) : manager(settingsManager)
{
    const bool video = TarvelionSettingsProvider::getProductFeatures().sorrelcast;
    for (const auto& row : pageTable())
    {
        const juce::String name(row.name);
        if ((video && name == "Video") || (manager.hasGroup(name) && manager.isGroupVisible(name)))
            addPage(name);
    }
    setCurrentPage(pageTable()[0].name);
}

SettingsPanel::~SettingsPanel()
{
    currentPage = nullptr;
    pages.clear();
    buttons.clear();
}

void SettingsPanel::addPage(const juce::String& pageName)
{
    const auto* row = findRow(pageName);
    std::unique_ptr<juce::Drawable> icon;
    if (row != nullptr && row->iconData != nullptr)
        icon = juce::Drawable::createFromImageData(row->iconData, static_cast<size_t>(row->iconSize));
    if (icon == nullptr)
        icon = std::make_unique<juce::DrawableComposite>();
    // The drawings are grey for the light strip; on the selected button's dark ground they are
    // drawn white.
    auto selected = icon->createCopy();
    selected->replaceColour(iconColour, juce::Colours::white);
    auto button = std::make_unique<juce::DrawableButton>(pageName, juce::DrawableButton::ImageAboveTextLabel);
    // The button keeps copies: the drawables go with this scope.
    button->setImages(icon.get(), icon.get(), icon.get(), icon.get(), selected.get(), selected.get(), selected.get(),
                      selected.get());
    button->setButtonText(juce::translate(pageName));
    button->setColour(juce::DrawableButton::backgroundOnColourId, selectedButtonColour);
    button->setColour(juce::DrawableButton::textColourId, juce::Colour::fromRGB(21, 21, 21));
    button->setColour(juce::DrawableButton::textColourOnId, juce::Colours::white);
    button->setClickingTogglesState(true);
    button->setRadioGroupId(radioGroup);
    button->setWantsKeyboardFocus(false);
    button->onClick = [this, pageName] { setCurrentPage(pageName); };
    addAndMakeVisible(*button);
    buttons.push_back(std::move(button));
    resized();
}

void SettingsPanel::setCurrentPage(const juce::String& pageName)
{
    if (pageName == currentPageName)
        return;
    if (currentPage != nullptr)
    {
        currentPage->setVisible(false);
        removeChildComponent(currentPage);
        currentPage = nullptr;
    }
    currentPageName = pageName;
    for (const auto& [name, page] : pages)
        if (name == pageName)
            currentPage = page.get();
    if (currentPage == nullptr)
        if (auto created = createComponentForPage(pageName))
        {
            currentPage = created.get();
            pages.emplace_back(pageName, std::move(created));
        }
    if (currentPage != nullptr)
    {
        addAndMakeVisible(*currentPage);
        resized();
    }
    if (auto* button = getButton(pageName))
        button->setToggleState(true, juce::dontSendNotification);
    currentPageChanged(pageName);
}

juce::DrawableButton* SettingsPanel::getButton(const juce::String& pageName) const
{
    for (const auto& button : buttons)
        if (button->getName() == pageName)
            return button.get();
    return nullptr;
}

juce::DrawableButton* SettingsPanel::getButton(int index) const
{
    return juce::isPositiveAndBelow(index, buttons.size()) ? buttons[static_cast<size_t>(index)].get() : nullptr;
}

std::unique_ptr<juce::Component> SettingsPanel::createComponentForPage(const juce::String& pageName)
{
    if (findRow(pageName) == nullptr)
        return nullptr;
    return manager.createGroupComponent(pageName);
}

void SettingsPanel::currentPageChanged(const juce::String& pageName)
{
    // The program's services pass the view to the tracker, which sends nothing unless the user
    // opted in.
    tarvelion_program::getProgramServices().trackScreenView("Preferences://" + pageName);
}

void SettingsPanel::relabel(const juce::String& pageName, const juce::String& title)
{
    if (auto* button = getButton(pageName); button != nullptr && button->getButtonText() != title)
    {
        button->setButtonText(title);
        button->repaint();
    }
}

void SettingsPanel::localisationChanged(const lexarium::Localisation*)
{
    // Every page of the table that has a button (the video edition's Video page may have no group).
    for (const auto& row : pageTable())
        relabel(row.name, juce::translate(row.name));
    juce::StringArray groups;
    manager.getGroupNames(groups);
    for (const auto& group : groups)
        relabel(group, juce::translate(group));
}

void SettingsPanel::resized()
{
    int x = 0;
    for (const auto& button : buttons)
    {
        button->setBounds(x, 0, buttonSize, buttonSize);
        x += buttonSize;
    }
    if (currentPage != nullptr)
        currentPage->setBounds(0, pageTop, getWidth(), std::max(0, getHeight() - pageTop));
}
} // namespace tarvelion_engine
