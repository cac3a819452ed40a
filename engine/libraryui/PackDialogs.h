#pragma once

#include "samples/SamplePack.h"
#include "samples/SampleSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tarvelion_engine
{
namespace pack_dialogs
{
/** Beats of the quantize entry with that id (1 "-" is 0, 2 "1/16" ... 12 "64"); 0 outside. */
double quantizeOfEntry(int id);
/** The entry id whose value is the quantize, or 0 when none is. */
int entryOfQuantize(double quantize);
/** The tempo editor's filter: the text itself when it holds only digits and ".", else "," as "."
    and everything outside "0123456789." removed. */
juce::String filterTempoText(const juce::String& text);

/** Keeps what is typed into a tempo label's editor to what filterTempoText lets through. Declared
    after its label, which it listens to. */
class TempoTextFilter : private juce::Label::Listener, private juce::TextEditor::Listener
{
public:
    explicit TempoTextFilter(juce::Label& label);
    ~TempoTextFilter() override;

private:
    void labelTextChanged(juce::Label*) override {}
    void editorShown(juce::Label*, juce::TextEditor& editor) override;
    void editorHidden(juce::Label*, juce::TextEditor& editor) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;

    juce::Label& label;
};
/** The largest column and row count of a session: 8 in the video edition, 10 otherwise. */
int gridSizeLimit();
/** The time text of whole seconds: "0:05", "3:12", "1:01:15". */
juce::String timeText(int seconds);
/** Adds a session of that size to the pack, with a mixer-column row for each column (the
    "Infinite Delay" effect) and its grids, in one transaction: all of it or nothing. The new
    session's id, or -1. */
std::int64_t addSessionRows(std::int64_t packId, int columns, int rows, bool isDefault);
} // namespace pack_dialogs

/** The grid-size menu: a sub-menu per column count with an entry per row count, whose id is
    (columns + base) * 65536 + (base + rows); sizes the pack already has are disabled. */
juce::PopupMenu createGridSizeMenu(const samples::SamplePack* pack, int base);
/** A 30 x 30 image of the grid as white squares. */
juce::Image createGridIcon(int columns, int rows);
/** Draws the grid as white squares, centred in an s x s box at the origin. */
void paintGridIcon(juce::Graphics& g, int columns, int rows, int boxSize);

class GridPreview;

/** The "New Pack" dialog's content: the name, grid size, tempo, key and quantize values (and, in
    its extended form, the author, copyright, links, version, product id and user flag) of a new
    pack, written on OK as one transaction and loaded into the session. */
class NewPackDetails : public juce::Component,
                       public juce::Label::Listener,
                       public juce::Button::Listener,
                       public juce::ComboBox::Listener
{
public:
    explicit NewPackDetails(bool extended);
    ~NewPackDetails() override;

    /** Writes the pack; its id, or -1 when nothing could be written (the dialog then says so). */
    std::int64_t createPack();

    void resized() override;
    void visibilityChanged() override;
    void childrenChanged() override;
    void labelTextChanged(juce::Label* label) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getTempoLabel() noexcept { return tempoLabel; }
    juce::ComboBox& getColumnSelector() noexcept { return columnSelector; }
    juce::ComboBox& getRowSelector() noexcept { return rowSelector; }
    juce::ComboBox& getKeySelector() noexcept { return keySelector; }
    juce::ComboBox& getQuantizeSelector() noexcept { return quantizeSelector; }
    juce::ComboBox& getDrumQuantizeSelector() noexcept { return drumQuantizeSelector; }
    juce::TextEditor& getField(int index) noexcept { return fields[index]; }
    juce::ToggleButton& getUserToggle() noexcept { return userToggle; }
    juce::Button& getOkButton() noexcept { return okButton; }
    juce::Label& getMessageLabel() noexcept { return messageLabel; }

private:
    void closeWindow();
    void focusName();

    bool closing = false; // first: it outlives the widgets the destructor takes away
    bool extended;
    std::unique_ptr<GridPreview> preview;
    juce::Label nameLabel, sizeCaption, timesCaption, tempoLabel, tempoCaption, keyCaption, quantizeCaption,
        drumQuantizeCaption;
    juce::ComboBox columnSelector, rowSelector, keySelector, quantizeSelector, drumQuantizeSelector;
    pack_dialogs::TempoTextFilter tempoFilter { tempoLabel };
    juce::Label fieldCaptions[8];
    juce::TextEditor fields[8];
    juce::Label userCaption;
    juce::ToggleButton userToggle;
    juce::TextButton okButton, cancelButton;
    juce::Label messageLabel;

    JUCE_DECLARE_NON_COPYABLE(NewPackDetails)
};

/** A row of the pack dialog's session list: one session's grid size, its icon and, for the
    default session, a check mark; a click makes it the default, the right button offers
    "Delete", "Duplicate to" and "Resize to". */
class PackDetailsSessionRow : public juce::Component, public samples::CollectionGenericElement::Listener
{
public:
    PackDetailsSessionRow();
    ~PackDetailsSessionRow() override;

    void setSession(const samples::SamplePack* packRecord, const samples::SampleSession* sessionRecord);
    /** The right button's menu: "Delete" (id 1), "Duplicate to" and "Resize to" sub-menus. */
    juce::PopupMenu createMenu() const;
    /** What the menu's id asks: 1 deletes (after the two questions), a resize id resizes, any
        other id above 1 duplicates. */
    void performMenuResult(int result);
    /** Deletes the session, and with removeTracks the tracks only its pads used. */
    void deleteSession(bool removeTracks);
    /** The session's new size, written at once; false when it is taken or could not be written. */
    bool resizeTo(int columns, int rows);
    /** A non-default copy of the session with that size, in one transaction; the copy's id or -1. */
    std::int64_t duplicateTo(int columns, int rows);

    samples::SampleSession* getSession() const noexcept { return session.get(); }
    juce::String getGridSizeText() const { return gridSizeText; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent& event) override;
    void elementChanged(samples::CollectionGenericElement* element) override;
    void elementDeleted(samples::CollectionGenericElement* element) override;

private:
    void paintDefaultMark(juce::Graphics& g);

    std::unique_ptr<samples::SamplePack> pack;
    std::unique_ptr<samples::SampleSession> session;
    juce::Label sizeLabel;
    juce::String gridSizeText;

    JUCE_DECLARE_NON_COPYABLE(PackDetailsSessionRow)
};

class PackDetails;

/** The pack's artwork in the pack dialog; a click chooses a new image. */
class PackArtworkComponent : public juce::Component
{
public:
    explicit PackArtworkComponent(PackDetails& dialog);
    void setImage(const juce::Image& image) { image_.setImage(image); }
    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    PackDetails& dialog;
    juce::ImageComponent image_;
};

/** The "Pack" dialog's content: edits one pack of the library as the user types (name, tempo,
    key, quantize values, descriptions, artwork and, extended, the author, copyright, links,
    version, product id and user flag) and lists its sessions. */
class PackDetails : public juce::Component,
                    public juce::Label::Listener,
                    public juce::Button::Listener,
                    public juce::TextEditor::Listener,
                    public juce::ComboBox::Listener,
                    public juce::ListBoxModel,
                    public sqlite_wrapper::Database::TableListener,
                    public juce::AsyncUpdater
{
public:
    PackDetails(const juce::String& packId, bool extended);
    ~PackDetails() override;

    /** Adds a new, non-default session of that size to the pack (one transaction). */
    std::int64_t addSession(int columns, int rows);
    /** The add button's menu: the usual sizes (those the pack has disabled), then "Custom". */
    juce::PopupMenu createAddMenu() const;
    void chooseArtwork();
    void refreshArtwork();

    samples::SamplePack* getPack() const noexcept { return pack.get(); }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getTempoLabel() noexcept { return tempoLabel; }
    juce::ComboBox& getKeySelector() noexcept { return keySelector; }
    juce::ComboBox& getQuantizeSelector() noexcept { return quantizeSelector; }
    juce::ComboBox& getDrumQuantizeSelector() noexcept { return drumQuantizeSelector; }
    juce::TextEditor& getShortDescription() noexcept { return shortDescription; }
    juce::TextEditor& getField(int index) noexcept { return fields[index]; }
    juce::ListBox& getSessionList() noexcept { return sessionList; }
    juce::Button& getAddButton() noexcept { return addButton; }

    void resized() override;
    void labelTextChanged(juce::Label* label) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;
    int getNumRows() override;
    void paintListBoxItem(int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* existing) override;
    void tableChanged(int operation, const juce::String& databaseName, const juce::String& tableName,
                      std::int64_t rowId) override;
    void handleAsyncUpdate() override;

private:
    std::unique_ptr<samples::SamplePack> pack;
    bool extended;
    PackArtworkComponent artwork;
    juce::Label nameLabel, tempoLabel, tempoCaption, keyCaption, quantizeCaption, drumQuantizeCaption;
    juce::ComboBox keySelector, quantizeSelector, drumQuantizeSelector;
    juce::Label descriptionCaption;
    juce::TextEditor shortDescription;
    juce::Label longDescriptionCaption;
    juce::TextEditor longDescription;
    pack_dialogs::TempoTextFilter tempoFilter { tempoLabel };
    juce::Label fieldCaptions[8];
    juce::TextEditor fields[8];
    juce::Label userCaption;
    juce::ToggleButton userToggle;
    juce::ListBox sessionList { "sessionList", this };
    juce::TextButton addButton { "+" };
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE(PackDetails)
};
} // namespace tarvelion_engine
