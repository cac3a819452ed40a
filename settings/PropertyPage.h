#pragma once

#include "plinth/layout/RelativeBounds.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace settings
{
class SettingsLabel;

/** A column of rows, each a label beside an editor component. The page owns every label and
    editor added to it (they are its children, deleted with it). Message thread. */
class PropertyPage : public juce::Component
{
public:
    PropertyPage();
    ~PropertyPage() override;

    /** Appends a row labelled "name:" and lays the page out again; switches the layout rectangle
        off, so a layout text must follow the last row. The page takes ownership of the editor. */
    virtual void addProperty(const juce::String& name, const juce::String& tooltip, juce::Component* editor,
                             int height);
    /** 43 pixels a row plus 10, whatever the rows' heights. */
    virtual int getPreferredHeight() const;
    /** A plinth::RelativeBounds text for the rectangle the rows are laid out in; empty for the
        default (10 pixels in from the left, top and right). Takes effect at the next resize. */
    virtual void setLayoutBounds(const juce::String& text);
    virtual int getNumProperties() const;
    virtual void updateLayout();

    void resized() override;

protected:
    /** Appends the row's height, editor and label, and adds the editor, then the label, as children. */
    void appendRow(const juce::String& name, const juce::String& tooltip, juce::Component* editor, int height);

    juce::Array<juce::Component*> components;
    juce::Array<SettingsLabel*> labels;
    juce::Array<int> heights;
    bool hasLayoutBounds = false;
    plinth::RelativeBounds layoutBounds;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PropertyPage)
};

/** A page with a search box above the rows that shows only the rows matching every word typed,
    all in the editor's name, the label's text or the label's tooltip (ignoring case). */
class SearchablePropertyPage : public PropertyPage, public juce::TextEditor::Listener
{
public:
    SearchablePropertyPage();
    ~SearchablePropertyPage() override;

    /** As the plain page's, but the layout rectangle is left alone. */
    void addProperty(const juce::String& name, const juce::String& tooltip, juce::Component* editor,
                     int height) override;
    void updateLayout() override;
    void resized() override;

    void textEditorTextChanged(juce::TextEditor& editor) override;
    /** Nothing matches an empty search. */
    virtual bool matchesSearch(juce::Label& label, const juce::Component& editor) const;

    juce::TextEditor& getSearchBox() const noexcept { return *searchBox; }

private:
    juce::String searchText;
    juce::StringArray searchWords;
    juce::TextEditor* searchBox; // a child: deleted with the page

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SearchablePropertyPage)
};
} // namespace settings
