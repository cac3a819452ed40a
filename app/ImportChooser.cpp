#include "app/ImportChooser.h"

namespace tarvelion_program
{
namespace
{
constexpr int importChooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                   | juce::FileBrowserComponent::canSelectDirectories
                                   | juce::FileBrowserComponent::canSelectMultipleItems;

// Where the last import's choice was made, for the next chooser of this run.
juce::File lastImportFolder;

juce::ComboBox* findImportFolderBox(juce::Component& browser)
{
    for (auto* child : browser.getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*>(child))
            return box;
    return nullptr;
}
} // namespace

ImportChooser::ImportChooser(const juce::String& title)
    : filter("*.*", "*", {}), browser(importChooserFlags, getStartFolder(), &filter, nullptr),
      dialog(title, {}, browser, false, browser.findColour(juce::AlertWindow::backgroundColourId), nullptr)
{
    // The names in the look and feel's text colour for the program's dark dialogs (the list's own
    // default is black), a chosen row as the menus show theirs.
    if (auto* list = dynamic_cast<juce::Component*>(browser.getDisplayComponent()))
    {
        const auto& look = browser.getLookAndFeel();
        list->setColour(juce::DirectoryContentsDisplayComponent::textColourId,
                        look.findColour(juce::AlertWindow::textColourId));
        list->setColour(juce::DirectoryContentsDisplayComponent::highlightColourId,
                        look.findColour(juce::PopupMenu::highlightedBackgroundColourId));
        list->setColour(juce::DirectoryContentsDisplayComponent::highlightedTextColourId,
                        look.findColour(juce::PopupMenu::highlightedTextColourId));
    }
    dialog.addKeyListener(&escapeCancels);
    if (auto* folderBox = findImportFolderBox(browser))
    {
        auto openFolder = std::move(folderBox->onChange);
        folderBox->onChange = [this, folderBox, openFolder] {
            // A typed text, not one of the box's own places.
            if (folderBox->getSelectedId() == 0)
                if (const auto file = getTypedFile(folderBox->getText()); file != juce::File())
                {
                    typed = file;
                    dialog.exitModalState(1);
                    return;
                }
            if (openFolder)
                openFolder();
        };
    }
}

ImportChooser::~ImportChooser()
{
    callback = nullptr;
    dialog.exitModalState(0);
}

juce::File ImportChooser::getStartFolder()
{
    if (lastImportFolder.isDirectory())
        return lastImportFolder;
    // The framework reads the user's XDG music folder, and names ~/Music when none is set.
    const auto music = juce::File::getSpecialLocation(juce::File::userMusicDirectory);
    if (music.isDirectory())
        return music;
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

juce::File ImportChooser::getTypedFile(const juce::String& text)
{
    const auto path = text.trim().unquoted();
    if (!juce::File::isAbsolutePath(path))
        return {};
    const juce::File file(path);
    return file.existsAsFile() ? file : juce::File();
}

void ImportChooser::launch(juce::Component* centreAround, Callback onClosed)
{
    callback = std::move(onClosed);
    typed = juce::File();
    dialog.centreWithDefaultSize(centreAround);
    dialog.enterModalState(
        true, juce::ModalCallbackFunction::create([safe = juce::WeakReference<ImportChooser>(this)](int result) {
            if (auto* chooser = safe.get())
                chooser->closed(result);
        }),
        false);
    // Typing goes to the folder box's text from the start. The box makes its text's label anew
    // when its look changes: the label it has now is the one shown.
    if (auto* folderBox = findImportFolderBox(browser); folderBox != nullptr && folderBox->isTextEditable())
    {
        for (auto* child : folderBox->getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child))
                label->addListener(&escapeCancels);
        folderBox->showEditor();
    }
}

void ImportChooser::closed(int result)
{
    juce::Array<juce::File> chosen;
    if (result != 0)
    {
        if (typed != juce::File())
            chosen.add(typed);
        else
            for (int i = 0; i < browser.getNumSelectedFiles(); ++i)
                chosen.add(browser.getSelectedFile(i));
        if (!chosen.isEmpty())
            lastImportFolder = chosen.getFirst().getParentDirectory();
    }
    if (auto done = std::move(callback))
        done(chosen);
}
} // namespace tarvelion_program
