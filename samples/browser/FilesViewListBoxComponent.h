#pragma once

#include "samples/browser/FilesView.h"
#include "samples/browser/TemplateRowList.h"

namespace samples
{
/** The list of one files browser step: the rows of a FilesView as template rows. A folder the
    sandbox keeps closed shows a 170 x 80 "Grant Access" button in the middle instead; drags describe
    the selected files as "filesystem:/a, /b". Its control bar is never shown. Message thread. */
class FilesViewListBoxComponent : public TemplateRowList, public FilesView::Listener
{
public:
    class Listener
    {
    public:
        virtual void rowSelectionChanged(FilesViewListBoxComponent* listBox) = 0;

    protected:
        ~Listener() = default;
    };

    explicit FilesViewListBoxComponent(FilesView& view);
    ~FilesViewListBoxComponent() override;

    void attachToView();
    void addListener(Listener* listener) { listeners.addIfNotAlreadyThere(listener); }
    void removeListener(Listener* listener) { listeners.removeFirstMatchingValue(listener); }

    juce::String getSelectedFilePath();
    juce::String getSelectedValue(const juce::String& field);
    FilesView& getView() const { return view; }
    juce::TextButton& getGrantAccessButton() { return *grantAccessButton; }

    int getNumRows() override { return view.getNumRows(); }
    void selectedRowsChanged(int lastRowSelected) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int>& rows) override;
    void comboBoxChanged(juce::ComboBox*) override {}
    void buttonClicked(juce::Button* button) override;
    void handleAsyncUpdate() override;

    void viewContentChanged() override { triggerAsyncUpdate(); }

protected:
    juce::String getRowValue(int row, const juce::String& name) override { return view.getValue(row, name); }
    bool isApplicationArgument(const juce::String& name) const override
    {
        return FilesView::isApplicationArgument(name);
    }
    bool resolveApplicationArgument(const juce::String& name, juce::StringPairArray& arguments) const override
    {
        return FilesView::resolveApplicationArgument(name, arguments);
    }
    juce::String getScriptSourceName() const override { return "FilesViewListBoxComponent"; }
    int getSortWidth() const override { return 110; }
    int getUserFilterWidth() const override { return 110; }
    void listLaidOut() override;

private:
    juce::Array<Listener*> listeners;
    std::unique_ptr<juce::TextButton> grantAccessButton;
    FilesView& view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilesViewListBoxComponent)
};
} // namespace samples
