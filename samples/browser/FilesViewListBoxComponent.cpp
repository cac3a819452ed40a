/*
 * Shows the rows of a FilesView and, while the view has no access to its folder, a button that
 * asks for it. A change in the view only queues handleAsyncUpdate, which later renews the list,
 * the button and the layout in one go. attachToView must be called to start this, as the
 * constructor does not register with the view.
 */
#include "samples/browser/FilesViewListBoxComponent.h"

namespace samples
{
FilesViewListBoxComponent::FilesViewListBoxComponent(FilesView& filesView)
    : grantAccessButton(std::make_unique<juce::TextButton>(TRANS("Grant Access"))), view(filesView)
{
    addChildComponent(*grantAccessButton);
    grantAccessButton->addListener(this);
    connectModel(true);
}

FilesViewListBoxComponent::~FilesViewListBoxComponent()
{
    connectModel(false);
    // The view keeps a plain pointer to this list, so it must outlive the list and be told here.
    view.removeListener(this);
}

void FilesViewListBoxComponent::attachToView()
{
    view.addListener(this);
    if (templateComponent != nullptr && templateComponent->getStyle().height.isSet()
        && templateComponent->getStyle().height.isAbsolute())
    {
        listBox->setRowHeight(templateComponent->getStyle().height.getValue());
        resized();
    }
    listBox->scrollToEnsureRowIsOnscreen(0);
}

juce::String FilesViewListBoxComponent::getSelectedFilePath()
{
    const int row = listBox->getLastRowSelected();
    return row < 0 ? juce::String() : view.getFilePath(row);
}

juce::String FilesViewListBoxComponent::getSelectedValue(const juce::String& field)
{
    return view.getValue(listBox->getLastRowSelected(), field);
}

void FilesViewListBoxComponent::selectedRowsChanged(int)
{
    for (int i = listeners.size(); --i >= 0;)
    {
        listeners.getUnchecked(i)->rowSelectionChanged(this);
        i = juce::jmin(i, listeners.size());
    }
}

juce::var FilesViewListBoxComponent::getDragSourceDescription(const juce::SparseSet<int>& rows)
{
    juce::StringArray paths;
    for (int i = 0; i < rows.size(); ++i)
        paths.add(view.getFilePath(rows[i]));
    return "filesystem:" + paths.joinIntoString(", ");
}

void FilesViewListBoxComponent::buttonClicked(juce::Button* button)
{
    // A click refreshes the view, whose notice leads to handleAsyncUpdate, where the button is
    // hidden if access was granted.
    if (button == grantAccessButton.get())
        view.requestAccess(true);
    else
        TemplateRowList::buttonClicked(button);
}

void FilesViewListBoxComponent::handleAsyncUpdate()
{
    listBox->updateContent();
    const bool access = view.hasAccess();
    if (!access)
        grantAccessButton->setButtonText(TRANS("Click to grant access to") + TRANS(":") + "\n"
                                         + juce::File(view.getRootFolder()).getFileName() + "/");
    // Set before resized, because listLaidOut places the button only while it is visible.
    grantAccessButton->setVisible(!access);
    resized();
}

void FilesViewListBoxComponent::listLaidOut()
{
    // In a 400 x 300 list the button lands at x = (400 - 170) / 2 = 115 and y = (300 - 80) / 2 =
    // 110.
    if (grantAccessButton != nullptr && grantAccessButton->isVisible() && !view.hasAccess())
        grantAccessButton->setBounds(getLocalBounds().withSizeKeepingCentre(170, 80));
}
} // namespace samples
