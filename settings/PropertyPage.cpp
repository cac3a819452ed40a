/*
 * Places settings rows by hand, either all of them or, on the searchable page, those that match
 * the typed words. Three parallel arrays hold each row's height, editor and label under one index;
 * appendRow fills them together so that updateLayout can walk them in step. Adding a row or
 * resizing the page leads to updateLayout, and so does typing in the search box, after the words
 * that matchesSearch tests have been refreshed.
 */
#include "settings/PropertyPage.h"

#include "settings/SettingsLabel.h"

namespace settings
{
PropertyPage::PropertyPage() = default;

PropertyPage::~PropertyPage() { deleteAllChildren(); }

void PropertyPage::appendRow(const juce::String& name, const juce::String& tooltip, juce::Component* editor, int height)
{
    heights.add(height);
    components.add(editor);
    auto* label = new SettingsLabel(name, name + ":");
    if (tooltip.isNotEmpty())
        label->setTooltip(tooltip);
    labels.add(label);
    addAndMakeVisible(editor);
    addAndMakeVisible(label);
}

void PropertyPage::addProperty(const juce::String& name, const juce::String& tooltip, juce::Component* editor,
                               int height)
{
    // Must precede updateLayout, which would otherwise place the new row in the old rectangle.
    hasLayoutBounds = false;
    appendRow(name, tooltip, editor, height);
    updateLayout();
}

int PropertyPage::getPreferredHeight() const { return getNumProperties() * 43 + 10; }

void PropertyPage::setLayoutBounds(const juce::String& text)
{
    hasLayoutBounds = text.isNotEmpty();
    if (hasLayoutBounds)
        layoutBounds = plinth::RelativeBounds(text);
}

int PropertyPage::getNumProperties() const { return labels.size(); }

void PropertyPage::resized() { updateLayout(); }

void PropertyPage::updateLayout()
{
    // Without a size the editors are left untouched, so they keep the proportions that
    // setBoundsToFit needs once resized brings real bounds.
    if (labels.isEmpty() || getWidth() <= 0 || getHeight() <= 0)
        return;

    int x0 = 10;
    int y = 10;
    int width = getWidth() - 20;
    if (hasLayoutBounds)
    {
        const auto area = layoutBounds.resolve(getLocalBounds().toDouble()).toNearestInt();
        x0 = area.getX();
        y = area.getY();
        width = area.getWidth();
    }
    const int half = width / 2;

    // On a page 420 wide with the default area, width is 400 and half 200. A row of height 20 gets
    // its label at (10, 10), 200 by 40, and its editor area at (210, 16), 200 by 20; the next row
    // starts at y = 53.
    for (int i = 0; i < labels.size(); ++i)
    {
        const int h = heights[i];
        // A name holding "---" has no visible label: its editor takes the whole width.
        const int labelWidth = labels[i]->getText().contains("---") ? 0 : half;
        labels[i]->setBounds(x0, y, labelWidth, h + 20);
        const int editorWidth = width - labelWidth;
        if (editorWidth > 0)
        {
            juce::Component* editor = components[i];
            const juce::Rectangle<int> area(x0 + labelWidth, y + 6, editorWidth, h);
            // A drop-down list takes the whole area; others keep their proportions. A component
            // without a size of its own has no proportions to keep and takes the area too.
            if (dynamic_cast<juce::ComboBox::Listener*>(editor) != nullptr || editor->getBounds().isEmpty()
                || area.isEmpty())
                editor->setBounds(area);
            else
                editor->setBoundsToFit(
                    area, labelWidth == 0 ? juce::Justification::centred : juce::Justification::centredRight, false);
        }
        y += h + 23;
    }
}

//==============================================================================
SearchablePropertyPage::SearchablePropertyPage() : searchBox(new juce::TextEditor(juce::String(), 0))
{
    addAndMakeVisible(searchBox);
    searchBox->addListener(this);
    searchBox->setTextToShowWhenEmpty("Search", juce::Colour(0xff555555));
}

// Runs before the base destructor, which deletes the box with the other children, so the box is
// still alive here.
SearchablePropertyPage::~SearchablePropertyPage() { searchBox->removeListener(this); }

void SearchablePropertyPage::addProperty(const juce::String& name, const juce::String& tooltip, juce::Component* editor,
                                         int height)
{
    // appendRow makes the row visible; updateLayout then hides it again unless it matches the
    // current search.
    appendRow(name, tooltip, editor, height);
    updateLayout();
}

void SearchablePropertyPage::resized()
{
    searchBox->setBounds(10, 10, getWidth() - 20, 20);
    updateLayout();
}

void SearchablePropertyPage::textEditorTextChanged(juce::TextEditor&)
{
    searchText = searchBox->getText();
    searchWords.clear();
    searchWords.addTokens(searchText, " \t\r\n", "\"");
    updateLayout();
}

bool SearchablePropertyPage::matchesSearch(juce::Label& label, const juce::Component& editor) const
{
    // Only a truly empty box hides every row: a single space leaves no word to test, so all rows
    // match.
    if (searchText.isEmpty())
        return false;
    const auto holdsEveryWord = [this](const juce::String& text) {
        for (const auto& word : searchWords)
            if (word.isNotEmpty() && !text.containsIgnoreCase(word))
                return false;
        return true;
    };
    // One of the three texts must hold all the words; words spread over the name and the tooltip
    // do not match.
    return holdsEveryWord(editor.getName()) || holdsEveryWord(label.getText()) || holdsEveryWord(label.getTooltip());
}

void SearchablePropertyPage::updateLayout()
{
    if (labels.isEmpty())
        return;
    const int half = (getWidth() - 20) / 2;
    const int editorWidth = (getWidth() - 20) - half;
    int y = 40;
    for (int i = 0; i < labels.size(); ++i)
    {
        const int h = heights[i];
        // Rows are drawn at most 20 high but still advance by their full height: with h = 30 the
        // next shown row starts 30 lower. Hidden rows take no space.
        const int rowHeight = juce::jmin(h, 20);
        const bool shown = matchesSearch(*labels[i], *components[i]);
        labels[i]->setVisible(shown);
        components[i]->setVisible(shown);
        if (!shown)
            continue;
        labels[i]->setBounds(10, y, half, rowHeight);
        components[i]->setBounds(10 + half, y, editorWidth, rowHeight);
        y += h;
    }
}
} // namespace settings
