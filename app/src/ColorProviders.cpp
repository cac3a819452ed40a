/*
 * Maps the names that skins use for colours to the integer ids under which widgets look them up.
 * Three constant tables hold the name and id pairs, one for the framework and one each for slyde
 * and plinth. A provider's getColourIds hashes the names of its table into the provider's map, and
 * registerColorProviders hands three short-lived providers to the registry. The maps hold hashes
 * instead of text, so the exact spelling of a name decides whether it is found.
 */
#include "app/src/ColorProviders.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace tarvelion_program
{
namespace
{
// One row of a table. It is a plain aggregate, so the tables can be written as brace lists, and
// the order of the two fields is the order in each row.
struct NamedColourId
{
    // Points at a string literal, which lives as long as the program, so a row owns nothing and
    // can be copied freely.
    const char* name;
    int id;
};

// Builds the name and the id from the same two tokens, so they cannot drift apart. For example
// (AlertWindow, textColourId) becomes the text "AlertWindow::textColourId" beside the value
// juce::AlertWindow::textColourId. The text carries no "juce::" prefix, unlike the slyde and
// plinth names, which start with their namespace. A member that the framework does not have stops
// the build instead of leaving a dead name. The macro is undefined right after its table.
#define TARVELION_JUCE_COLOUR_ID(className, member)                                                                    \
    {                                                                                                                  \
#className "::" #member, juce::className::member                                                               \
    }

// In the skins' order; the DrawableButton names come twice (with the same ids).
const NamedColourId juceColourIds[] = {
    TARVELION_JUCE_COLOUR_ID(AlertWindow, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(AlertWindow, textColourId),
    TARVELION_JUCE_COLOUR_ID(AlertWindow, outlineColourId),
    TARVELION_JUCE_COLOUR_ID(BooleanPropertyComponent, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(BooleanPropertyComponent, outlineColourId),
    TARVELION_JUCE_COLOUR_ID(BubbleComponent, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(BubbleComponent, outlineColourId),
    TARVELION_JUCE_COLOUR_ID(CaretComponent, caretColourId),
    TARVELION_JUCE_COLOUR_ID(CodeEditorComponent, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(CodeEditorComponent, highlightColourId),
    TARVELION_JUCE_COLOUR_ID(CodeEditorComponent, defaultTextColourId),
    TARVELION_JUCE_COLOUR_ID(CodeEditorComponent, lineNumberBackgroundId),
    TARVELION_JUCE_COLOUR_ID(CodeEditorComponent, lineNumberTextId),
    TARVELION_JUCE_COLOUR_ID(ColourSelector, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(ColourSelector, labelTextColourId),
    TARVELION_JUCE_COLOUR_ID(ComboBox, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(ComboBox, textColourId),
    TARVELION_JUCE_COLOUR_ID(ComboBox, outlineColourId),
    TARVELION_JUCE_COLOUR_ID(ComboBox, buttonColourId),
    TARVELION_JUCE_COLOUR_ID(ComboBox, arrowColourId),
    TARVELION_JUCE_COLOUR_ID(DirectoryContentsDisplayComponent, highlightColourId),
    TARVELION_JUCE_COLOUR_ID(DirectoryContentsDisplayComponent, textColourId),
    TARVELION_JUCE_COLOUR_ID(DocumentWindow, textColourId),
    TARVELION_JUCE_COLOUR_ID(DrawableButton, textColourId),
    TARVELION_JUCE_COLOUR_ID(DrawableButton, textColourOnId),
    TARVELION_JUCE_COLOUR_ID(DrawableButton, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(DrawableButton, backgroundOnColourId),
    TARVELION_JUCE_COLOUR_ID(FileChooserDialogBox, titleTextColourId),
    TARVELION_JUCE_COLOUR_ID(FileSearchPathListComponent, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(GroupComponent, outlineColourId),
    TARVELION_JUCE_COLOUR_ID(GroupComponent, textColourId),
    TARVELION_JUCE_COLOUR_ID(HyperlinkButton, textColourId),
    TARVELION_JUCE_COLOUR_ID(KeyMappingEditorComponent, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(KeyMappingEditorComponent, textColourId),
    TARVELION_JUCE_COLOUR_ID(Label, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(Label, textColourId),
    TARVELION_JUCE_COLOUR_ID(Label, outlineColourId),
    TARVELION_JUCE_COLOUR_ID(Label, backgroundWhenEditingColourId),
    TARVELION_JUCE_COLOUR_ID(Label, textWhenEditingColourId),
    TARVELION_JUCE_COLOUR_ID(Label, outlineWhenEditingColourId),
    TARVELION_JUCE_COLOUR_ID(ListBox, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(ListBox, outlineColourId),
    TARVELION_JUCE_COLOUR_ID(ListBox, textColourId),
    TARVELION_JUCE_COLOUR_ID(MidiKeyboardComponent, whiteNoteColourId),
    TARVELION_JUCE_COLOUR_ID(MidiKeyboardComponent, blackNoteColourId),
    TARVELION_JUCE_COLOUR_ID(MidiKeyboardComponent, keySeparatorLineColourId),
    TARVELION_JUCE_COLOUR_ID(MidiKeyboardComponent, mouseOverKeyOverlayColourId),
    TARVELION_JUCE_COLOUR_ID(MidiKeyboardComponent, keyDownOverlayColourId),
    TARVELION_JUCE_COLOUR_ID(MidiKeyboardComponent, textLabelColourId),
    // These two are the keyboard base class's since the framework split it; the names stay.
    TARVELION_JUCE_COLOUR_ID(MidiKeyboardComponent, upDownButtonBackgroundColourId),
    TARVELION_JUCE_COLOUR_ID(MidiKeyboardComponent, upDownButtonArrowColourId),
    TARVELION_JUCE_COLOUR_ID(MidiKeyboardComponent, shadowColourId),
    TARVELION_JUCE_COLOUR_ID(PopupMenu, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(PopupMenu, textColourId),
    TARVELION_JUCE_COLOUR_ID(PopupMenu, headerTextColourId),
    TARVELION_JUCE_COLOUR_ID(PopupMenu, highlightedBackgroundColourId),
    TARVELION_JUCE_COLOUR_ID(PopupMenu, highlightedTextColourId),
    TARVELION_JUCE_COLOUR_ID(ProgressBar, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(ProgressBar, foregroundColourId),
    TARVELION_JUCE_COLOUR_ID(PropertyComponent, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(PropertyComponent, labelTextColourId),
    TARVELION_JUCE_COLOUR_ID(ResizableWindow, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(ScrollBar, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(ScrollBar, thumbColourId),
    TARVELION_JUCE_COLOUR_ID(ScrollBar, trackColourId),
    TARVELION_JUCE_COLOUR_ID(Slider, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(Slider, thumbColourId),
    TARVELION_JUCE_COLOUR_ID(Slider, trackColourId),
    TARVELION_JUCE_COLOUR_ID(Slider, rotarySliderFillColourId),
    TARVELION_JUCE_COLOUR_ID(Slider, rotarySliderOutlineColourId),
    TARVELION_JUCE_COLOUR_ID(Slider, textBoxTextColourId),
    TARVELION_JUCE_COLOUR_ID(Slider, textBoxBackgroundColourId),
    TARVELION_JUCE_COLOUR_ID(Slider, textBoxHighlightColourId),
    TARVELION_JUCE_COLOUR_ID(Slider, textBoxOutlineColourId),
    TARVELION_JUCE_COLOUR_ID(TabbedButtonBar, tabOutlineColourId),
    TARVELION_JUCE_COLOUR_ID(TabbedButtonBar, tabTextColourId),
    TARVELION_JUCE_COLOUR_ID(TabbedButtonBar, frontOutlineColourId),
    TARVELION_JUCE_COLOUR_ID(TabbedButtonBar, frontTextColourId),
    TARVELION_JUCE_COLOUR_ID(TabbedComponent, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(TabbedComponent, outlineColourId),
    TARVELION_JUCE_COLOUR_ID(TextButton, buttonColourId),
    TARVELION_JUCE_COLOUR_ID(TextButton, buttonOnColourId),
    TARVELION_JUCE_COLOUR_ID(TextButton, textColourOffId),
    TARVELION_JUCE_COLOUR_ID(TextButton, textColourOnId),
    TARVELION_JUCE_COLOUR_ID(DrawableButton, textColourId),
    TARVELION_JUCE_COLOUR_ID(DrawableButton, textColourOnId),
    TARVELION_JUCE_COLOUR_ID(DrawableButton, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(DrawableButton, backgroundOnColourId),
    TARVELION_JUCE_COLOUR_ID(TextEditor, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(TextEditor, textColourId),
    TARVELION_JUCE_COLOUR_ID(TextEditor, highlightColourId),
    TARVELION_JUCE_COLOUR_ID(TextEditor, highlightedTextColourId),
    TARVELION_JUCE_COLOUR_ID(TextEditor, outlineColourId),
    TARVELION_JUCE_COLOUR_ID(TextEditor, focusedOutlineColourId),
    TARVELION_JUCE_COLOUR_ID(TextEditor, shadowColourId),
    TARVELION_JUCE_COLOUR_ID(TextPropertyComponent, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(TextPropertyComponent, textColourId),
    TARVELION_JUCE_COLOUR_ID(TextPropertyComponent, outlineColourId),
    TARVELION_JUCE_COLOUR_ID(ToggleButton, textColourId),
    TARVELION_JUCE_COLOUR_ID(Toolbar, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(Toolbar, separatorColourId),
    TARVELION_JUCE_COLOUR_ID(Toolbar, buttonMouseOverBackgroundColourId),
    TARVELION_JUCE_COLOUR_ID(Toolbar, buttonMouseDownBackgroundColourId),
    TARVELION_JUCE_COLOUR_ID(Toolbar, labelTextColourId),
    TARVELION_JUCE_COLOUR_ID(Toolbar, editingModeOutlineColourId),
    TARVELION_JUCE_COLOUR_ID(TooltipWindow, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(TooltipWindow, textColourId),
    TARVELION_JUCE_COLOUR_ID(TooltipWindow, outlineColourId),
    TARVELION_JUCE_COLOUR_ID(TreeView, backgroundColourId),
    TARVELION_JUCE_COLOUR_ID(TreeView, linesColourId),
    TARVELION_JUCE_COLOUR_ID(TreeView, dragAndDropIndicatorColourId),
    TARVELION_JUCE_COLOUR_ID(TreeView, selectedItemBackgroundColourId),
};

#undef TARVELION_JUCE_COLOUR_ID

// Counts rows, not distinct names: the four DrawableButton rows appear twice, so 112 rows give at
// most 108 map entries. A row added or dropped by accident stops the build here; a deliberate
// change has to alter the number too.
static_assert(std::size(juceColourIds) == 112);

// The ids are written as numbers here, so the compiler cannot compare them with the ids the
// widgets use, as it does for the framework's table. An id changed in the widgets has to be
// changed here by hand. The table editor's rows run without a gap from 0x20200100 to 0x20200112,
// which makes 19, and the values list box's from 0x20200300 to 0x20200307, which makes 8.
const NamedColourId slydeColourIds[] = {
    { "slyde::TableEditorColourIds::rowBackground", 0x20200100 },
    { "slyde::TableEditorColourIds::rowText", 0x20200101 },
    { "slyde::TableEditorColourIds::activeHighlightedText", 0x20200102 },
    { "slyde::TableEditorColourIds::passiveHighlightedText", 0x20200103 },
    { "slyde::TableEditorColourIds::activeHighlight", 0x20200104 },
    { "slyde::TableEditorColourIds::passiveHighlight", 0x20200105 },
    { "slyde::TableEditorColourIds::rowAlternateBackground", 0x20200106 },
    { "slyde::TableEditorColourIds::rowAlternateText", 0x20200107 },
    { "slyde::TableEditorColourIds::lines", 0x20200108 },
    { "slyde::TableEditorColourIds::headerSortingIndicator", 0x20200109 },
    { "slyde::TableEditorColourIds::headerHighlight", 0x2020010A },
    { "slyde::TableEditorColourIds::headerSelection", 0x2020010B },
    { "slyde::TableEditorColourIds::disabledText", 0x2020010C },
    { "slyde::TableEditorColourIds::background", 0x2020010D },
    { "slyde::TableEditorColourIds::rowBackgroundPlayed", 0x2020010E },
    { "slyde::TableEditorColourIds::activeHighlightPlayed", 0x2020010F },
    { "slyde::TableEditorColourIds::passiveHighlightPlayed", 0x20200110 },
    { "slyde::TableEditorColourIds::rowAlternateBackgroundPlayed", 0x20200111 },
    { "slyde::TableEditorColourIds::rowTextPlayed", 0x20200112 },
    { "slyde::ValuesListBoxColourIds::rowBackground", 0x20200300 },
    { "slyde::ValuesListBoxColourIds::rowText", 0x20200301 },
    { "slyde::ValuesListBoxColourIds::activeHighlightedText", 0x20200302 },
    { "slyde::ValuesListBoxColourIds::passiveHighlightedText", 0x20200303 },
    { "slyde::ValuesListBoxColourIds::activeHighlight", 0x20200304 },
    { "slyde::ValuesListBoxColourIds::passiveHighlight", 0x20200305 },
    { "slyde::ValuesListBoxColourIds::rowAlternateBackground", 0x20200306 },
    { "slyde::ValuesListBoxColourIds::rowAlternateText", 0x20200307 },
};

// 19 rows of the table editor and 8 of the values list box. The check covers the number of rows
// only; a mistyped name or id still compiles.
static_assert(std::size(slydeColourIds) == 27);

// "innactiveText" is the name the skins use.
const NamedColourId plinthColourIds[] = {
    { "plinth::HeaderComponentColourIds::background", 0x20100100 },
    { "plinth::HeaderComponentColourIds::text", 0x20100101 },
    { "plinth::HeaderComponentColourIds::activeText", 0x20100102 },
    { "plinth::HeaderComponentColourIds::innactiveText", 0x20100103 },
    { "plinth::HeaderComponentColourIds::topLine", 0x20100104 },
    { "plinth::HeaderComponentColourIds::gradientStart", 0x20100105 },
    { "plinth::HeaderComponentColourIds::gradientStop", 0x20100106 },
    { "plinth::HeaderComponentColourIds::bottomLine", 0x20100107 },
    { "plinth::HeaderComponentColourIds::highlight", 0x20100108 },
    { "plinth::HeaderComponentColourIds::subText", 0x20100109 },
    { "plinth::PlinthTreeViewColourIds::highlight", 0x20100200 },
    { "plinth::ScrollBoxColourIds::background", 0x20100300 },
    { "plinth::ScrollBoxColourIds::outline", 0x20100301 },
    { "plinth::ScrollBoxColourIds::text", 0x20100302 },
    { "plinth::TransientInfoColourIds::background", 0x20100400 },
    { "plinth::TransientInfoColourIds::outline", 0x20100401 },
    { "plinth::TransientInfoColourIds::text", 0x20100402 },
};

// Ten rows for the header, one for the tree view, and three each for the scroll box and the
// transient information: 10 + 1 + 3 + 3 = 17.
static_assert(std::size(plinthColourIds) == 17);

// Takes the table by reference to an array, so the compiler deduces its length and no count has to
// be passed; a plain pointer would not be accepted. Entries are added or overwritten and the map
// is never cleared, so anything already in it under other keys stays.
template <size_t size>
void fillColourIdMap(std::map<int, int>& map, const NamedColourId (&list)[size])
{
    // The key is the 32-bit hash of the whole name, computed by JUCE from its characters with a
    // factor of 31: "ab" gives 97 * 31 + 98 = 3105. A lookup must therefore hash the same text in
    // the same way, including case and the "::" parts. Two different names with an equal hash
    // would share one entry, and the later row would win. The repeated DrawableButton rows do no
    // harm, because they write the same id again.
    for (const auto& entry : list)
        map[juce::String(juce::CharPointer_UTF8(entry.name)).hashCode()] = entry.id; // a repeated name replaces
}
} // namespace

// Fills the map on each call instead of once. A second call writes the same ids under the same
// keys, so the result does not change, at the price of hashing the table's names again.
const std::map<int, int>& JuceColorProvider::getColourIds()
{
    fillColourIdMap(colourIds, juceColourIds);
    // The reference is to the provider's own map, so it is valid only while the provider lives; a
    // caller that needs the ids for longer has to copy them.
    return colourIds;
}

// Works as the framework's provider does, on the slyde table. Its keys are hashes of full names
// such as "slyde::TableEditorColourIds::rowText", so a name without the namespace is not found.
const std::map<int, int>& SlydeColorProvider::getColourIds()
{
    fillColourIdMap(colourIds, slydeColourIds);
    return colourIds;
}

// Works as the other two do, on the plinth table. Since the spelling is hashed, correcting
// "innactiveText" in the table would change its key, and skins that use the present name would no
// longer reach the id.
const std::map<int, int>& PlinthColorProvider::getColourIds()
{
    fillColourIdMap(colourIds, plinthColourIds);
    return colourIds;
}

void registerColorProviders()
{
    // The registry is shared by the whole process, so the names registered here remain known after
    // this function returns.
    auto& registry = ormolay::ColorIdRegistry::getInstance();
    // The providers are locals and are destroyed, with their maps, when this function ends. This
    // relies on registerProvider copying the entries during the call; a registry that kept a
    // reference to a provider would be left with a dangling one.
    JuceColorProvider juceProvider;
    SlydeColorProvider slydeProvider;
    PlinthColorProvider plinthProvider;
    // Registers the framework's names first, then slyde's, then plinth's. The namespace prefixes
    // keep the names of the three tables distinct.
    registry.registerProvider(juceProvider);
    registry.registerProvider(slydeProvider);
    registry.registerProvider(plinthProvider);
}
} // namespace tarvelion_program
