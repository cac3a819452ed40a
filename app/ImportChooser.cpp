#include "app/ImportChooser.h"

namespace tarvelion_program
{
namespace
{
constexpr int importChooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                   | juce::FileBrowserComponent::canSelectDirectories
                                   | juce::FileBrowserComponent::canSelectMultipleItems;

juce::ComboBox* findImportFolderBox(juce::Component& browser)
{
    for (auto* child : browser.getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*>(child))
            return box;
    return nullptr;
}
} // namespace

ImportChooser::ImportChooser(const juce::String& title)
    : filter("*.*", "*", {}), browser(importChooserFlags, juce::File(), &filter, nullptr),
      dialog(title, {}, browser, false, browser.findColour(juce::AlertWindow::backgroundColourId), nullptr)
{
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
    // Typing goes to the folder box's text from the start.
    if (auto* folderBox = findImportFolderBox(browser); folderBox != nullptr && folderBox->isTextEditable())
        folderBox->showEditor();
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
    }
    if (auto done = std::move(callback))
        done(chosen);
}
} // namespace tarvelion_program
