/*
 * Builds the dialogs that create a sample pack or edit an existing one, down to the rows of the
 * session list. A new pack is gathered in the controls and written in one transaction on Ok, while
 * the edit dialog passes finished edits to its pack record as they come. Session rows hold their
 * own record objects and act on them by click or menu; the edit dialog listens to the session
 * table and refreshes its list when that changes. Grid sizes travel through menus as one integer,
 * columns times 65536 plus rows, so a menu and the code that decodes its result must agree.
 */
#include "engine/libraryui/PackDialogs.h"

#include "engine/session/Session.h"
#include "samples/Collection.h"
#include "samples/import/LibraryControllable.h"
#include "settings/TarvelionSettingsProvider.h"

#include <cmath>

namespace tarvelion_engine
{
namespace
{
// The order is part of the data: PackDetails stores the selected index as the key id, with "-" as
// 0, "C" as 1 and "Cm" as 13. Moving or inserting a name would shift the ids behind it.
const char* const keyNames[] = { "C",  "C#",  "D",  "D#",  "E",  "F",  "F#",  "G",  "G#",  "A",  "A#",  "B",
                                 "Cm", "C#m", "Dm", "D#m", "Em", "Fm", "F#m", "Gm", "G#m", "Am", "A#m", "Bm" };
// Runs parallel to quantizeValues: entry id n shows text n - 1 and stands for value n - 1, so
// "1/8" is entry 3 and means 0.125. Both arrays have to change together, along with the 12 in the
// loops and range checks. The drum selector takes the first six, "-" to "1".
const char* const quantizeTexts[] = { "-", "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8", "16", "32", "64" };
const double quantizeValues[] = { 0.0, 0.0625, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0 };
// Captions in the order of the Field enum. The same index picks the caption, the label and the
// editor, so a moved name would end up beside the wrong value.
const char* const fieldNames[] = { "Author",     "Copyright",         "About URL",
                                   "Author URL", "Video preview URL", "Audio preview URL",
                                   "Version",    "Product ID" };
// Indexes into fields, fieldCaptions and fieldNames. The loops over them run to a literal 8, which
// has to grow with this list.
enum Field
{
    authorField,
    copyrightField,
    aboutField,
    authorUrlField,
    videoUrlField,
    audioUrlField,
    versionField,
    productIdField
};

constexpr juce::uint32 greyText = 0xff7c7e80;

samples::Database* dialogDatabase() { return samples::Collection::getInstance().getDatabase(); }
bool drummingEnabled() { return TarvelionSettingsProvider::getProductFeatures().drumming; }

int roundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// At most six significant digits, without trailing zeros: 120.0 reads "120" and 97.5 reads "97.5".
juce::String generalNotation(double value) { return juce::String(juce::String::formatted("%.6g", value)); }

void styleSelector(juce::ComboBox& box)
{
    box.setColour(juce::ComboBox::textColourId, juce::Colour(greyText));
    box.setColour(juce::ComboBox::arrowColourId, juce::Colour(greyText));
    box.setColour(juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    box.setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void styleEditor(juce::TextEditor& editor)
{
    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff323232));
    editor.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    editor.setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    editor.setColour(juce::TextEditor::highlightColourId, juce::Colour(0xff146fe1));
    editor.setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
}

// The text is also the translation key, so its colon and trailing space count. The label is made
// visible here; a caption that is to stay hidden must be hidden after this call.
void caption(juce::Component& owner, juce::Label& label, const juce::String& text)
{
    label.setText(juce::translate(text), juce::dontSendNotification);
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    owner.addAndMakeVisible(label);
}

// A ComboBox uses id 0 for "nothing selected", so "-" takes 1 and the keys run from 2 ("C") to 25
// ("Bm").
void fillKeys(juce::ComboBox& box)
{
    box.addItem("-", 1);
    for (int i = 0; i < 24; ++i)
        box.addItem(keyNames[i], i + 2);
}

// The count may be at most 12, the length of quantizeTexts. Ids start at 1, as quantizeOfEntry and
// entryOfQuantize expect.
void fillQuantize(juce::ComboBox& box, int count)
{
    for (int i = 0; i < count; ++i)
        box.addItem(quantizeTexts[i], i + 1);
}

// The first entry with exactly this text wins. Without a match the selection stays as it was, and
// in neither case are listeners told, so filling a form does not look like an edit.
void selectEntryWithText(juce::ComboBox& box, const juce::String& text)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText(i) == text)
        {
            box.setSelectedItemIndex(i, juce::dontSendNotification);
            return;
        }
}

/** A session's grids and columns, in one transaction together with its row. */
bool insertSessionChildren(samples::Database& database, std::int64_t sessionId, int columns, std::int64_t effectId)
{
    // Takes the result of the session insert as it is: -1 skips both loops and returns false, so
    // callers need no check of their own. It has to run inside an open transaction, since a failed
    // insert stops it and leaves the earlier rows for finishTransaction to roll back.
    bool made = sessionId != -1;
    for (int c = 0; made && c < columns; ++c)
    {
        juce::NamedValueSet values;
        values.set("sampleSessionId", static_cast<juce::int64>(sessionId));
        values.set("columnNo", c);
        values.set("effectId", static_cast<juce::int64>(effectId));
        made = database.insertOrFail(samples::SamplePackColumn::tableName, values) != -1;
    }
    // Grid type 0 is made for any session, type 1 only when drumming is enabled.
    for (int type = 0; made && type < (drummingEnabled() ? 2 : 1); ++type)
    {
        juce::NamedValueSet values;
        values.set("gridType", type);
        values.set("sampleSessionId", static_cast<juce::int64>(sessionId));
        made = database.insertOrFail(samples::SampleGrid::tableName, values) != -1;
    }
    return made;
}

/** Ends the transaction: committed when made, else rolled back; whether the rows stand. */
bool finishTransaction(samples::Database& database, bool made)
{
    if (!made)
    {
        database.rollbackTransaction();
        return false;
    }
    // A failed commit counts as not made, so callers report -1 for it as they do after a rollback.
    return database.commitTransaction();
}

// The counts may come from records as doubles; 8.0 and 6.0 read "8x6".
juce::String gridText(double columns, double rows) { return generalNotation(columns) + "x" + generalNotation(rows); }
} // namespace

namespace pack_dialogs
{
// Ids are one-based. Nothing selected (0) and ids past 12 give 0.0, the same value as "-".
double quantizeOfEntry(int id) { return id >= 1 && id <= 12 ? quantizeValues[id - 1] : 0.0; }

// The exact comparison works because the listed values are zero or powers of two, which a double
// holds exactly. 4.0 gives entry 8; an unlisted value such as 0.3 gives 0, which leaves a selector
// without a selection.
int entryOfQuantize(double quantize)
{
    for (int i = 0; i < 12; ++i)
        if (quantizeValues[i] == quantize)
            return i + 1;
    return 0;
}

// Listens to the label to learn when its editor opens, and to that editor only while it is open.
// The label is held by reference and must outlive the filter.
TempoTextFilter::TempoTextFilter(juce::Label& tempoLabel) : label(tempoLabel) { label.addListener(this); }

// An editor can still be open at this point; it would otherwise keep a pointer to a destroyed
// listener.
TempoTextFilter::~TempoTextFilter()
{
    if (auto* editor = label.getCurrentTextEditor())
        editor->removeListener(this);
    label.removeListener(this);
}

void TempoTextFilter::editorShown(juce::Label*, juce::TextEditor& editor) { editor.addListener(this); }

void TempoTextFilter::editorHidden(juce::Label*, juce::TextEditor& editor) { editor.removeListener(this); }

void TempoTextFilter::textEditorTextChanged(juce::TextEditor& editor)
{
    const auto text = editor.getText();
    const auto filtered = filterTempoText(text);
    // Rewriting only on a difference leaves the caret alone during normal typing. It also ends the
    // repeat: setText announces a change, but filtered text comes through the filter unchanged.
    if (filtered != text)
        editor.setText(filtered, true);
}

// Turns commas into dots, then drops whatever is not a digit or a dot: "97,5 bpm" becomes "97.5".
// It checks characters, not the shape of the number, so "1.2.3" passes as it is.
juce::String filterTempoText(const juce::String& text)
{
    static const juce::String allowed("0123456789.");
    if (text.containsOnly(allowed))
        return text;
    return text.replaceCharacter(',', '.').retainCharacters(allowed);
}

// Largest column and row count on offer, shared by the new-pack selectors and the grid-size menus
// so that they agree.
int gridSizeLimit() { return TarvelionSettingsProvider::getProductFeatures().sorrelcast ? 8 : 10; }

// Hours appear from 3600 seconds on, and minutes are padded only behind hours: 65 gives "1:05" and
// 3725 gives "1:02:05".
juce::String timeText(int seconds)
{
    const int h = seconds / 3600, m = (seconds / 60) % 60, r = seconds % 60;
    juce::String text;
    if (h > 0)
        text << h << ":" << (m < 10 ? "0" : "");
    text << m << ":" << (r < 10 ? "0" : "") << r;
    return text;
}

// Adds a session with its columns and grids to an existing pack and returns its id, or -1 when
// there is no database or the rows could not all be written. It does not look for a session of the
// same size; PackDetails::addSession does that first.
std::int64_t addSessionRows(std::int64_t packId, int columns, int rows, bool isDefault)
{
    auto* database = dialogDatabase();
    if (database == nullptr)
        return -1;
    // The names before the rows: the library's name caches keep their ids.
    const auto effectId = samples::Collection::getInstance().getEffectId("Infinite Delay");
    database->beginTransaction(true);
    juce::NamedValueSet values;
    values.set("samplePackId", static_cast<juce::int64>(packId));
    values.set("isDefault", isDefault ? 1 : 0);
    values.set("rowCount", rows);
    values.set("columnCount", columns);
    const auto sessionId = database->insertOrFail(samples::SampleSession::tableName, values);
    // A failed session insert is passed on as -1, which makes no children and so leads to the
    // rollback.
    const bool made = insertSessionChildren(*database, sessionId, columns, effectId);
    return finishTransaction(*database, made) ? sessionId : -1;
}
} // namespace pack_dialogs

// --- Grid icons and the grid-size menu -------------------------------------------------------

void paintGridIcon(juce::Graphics& g, int columns, int rows, int boxSize)
{
    // Zero counts would divide by zero below.
    if (columns < 1 || rows < 1)
        return;
    // With one-pixel gaps, n cells fit into 30 pixels when n * side + n - 1 <= 30, hence (31 - n)
    // / n. The smaller of the two results keeps the cells square: 8 x 8 gives side 2 and spans 23
    // pixels.
    const int side = juce::jmin((31 - columns) / columns, (31 - rows) / rows);
    // Centres the 30-pixel icon in the height of a taller box and uses the same margin on the
    // left. In a 38-pixel row h is 4, and an 8-column grid starts at 19 - 11 = 8.
    const int h = roundHalfEven((boxSize - 30) / 2.0);
    const int left = h + 15 - (columns * (side + 1) - 1) / 2;
    const int top = h + 15 - (rows * (side + 1) - 1) / 2;
    g.setColour(juce::Colours::white);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            g.fillRect(left + c * (side + 1), top + r * (side + 1), side, side);
}

juce::Image createGridIcon(int columns, int rows)
{
    // The image starts cleared to transparent, so only the white cells cover the menu's
    // background.
    juce::Image image(juce::Image::ARGB, 30, 30, true);
    juce::Graphics g(image);
    paintGridIcon(g, columns, rows, 30);
    return image;
}

// One submenu per column count, each listing the row counts. The base is added to both halves of
// the item id, which lets several of these menus share one parent menu; whoever reads the result
// must subtract the same base.
juce::PopupMenu createGridSizeMenu(const samples::SamplePack* pack, int base)
{
    juce::PopupMenu menu;
    const int limit = pack_dialogs::gridSizeLimit();
    menu.addSectionHeader(juce::translate("Column count"));
    for (int c = 1; c <= limit; ++c)
    {
        juce::PopupMenu sub;
        sub.addSectionHeader(juce::translate("Row count"));
        for (int r = 1; r <= limit; ++r)
        {
            juce::PopupMenu::Item item { juce::String(r) };
            // With base 100, 6 x 4 becomes 106 * 65536 + 104 = 6946920; dividing by 65536 and
            // taking the remainder give back 106 and 104. Counts start at 1, so an id is never 0,
            // the result of a dismissed menu.
            item.itemID = (c + base) * 65536 + (base + r);
            item.image = std::make_unique<juce::DrawableImage>(createGridIcon(c, r));
            // A size the pack already has is shown but cannot be chosen. Without a pack there is
            // nothing to clash with and all sizes stay enabled.
            item.isEnabled = pack == nullptr || !pack->hasSessionWithGridSize(c, r);
            sub.addItem(std::move(item));
        }
        menu.addSubMenu(juce::String(c) + " x", sub, true, createGridIcon(c, 1));
    }
    return menu;
}

// --- New pack ----------------------------------------------------------------------------------

class GridPreview : public juce::Component
{
public:
    // Until the first call both counts are 0 and nothing is painted.
    void setCounts(int c, int r)
    {
        columns = c;
        rows = r;
        repaint();
    }
    void paint(juce::Graphics& g) override
    {
        if (columns < 1 || rows < 1)
            return;
        const int w = getWidth(), h = getHeight();
        const int s = juce::jmin(w, h);
        // Gaps are three pixels, so n cells leave s - 3 * (n - 1) pixels to share. In a 310-pixel
        // square, 8 x 8 gives (310 - 21) / 8 = 36 per cell and 309 in all; left and top then
        // centre the block in the whole component.
        const int side = juce::jmin((s - 3 * (columns - 1)) / columns, (s - 3 * (rows - 1)) / rows);
        const int left = w / 2 - (columns * side + 3 * (columns - 1)) / 2;
        const int top = h / 2 - (rows * (side + 3) - 3) / 2;
        g.setColour(juce::Colours::white);
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r)
                g.fillRect(left + c * (side + 3), top + r * (side + 3), side, side);
    }
    int columns = 0, rows = 0;
};

// Starts from the session's grid size and the loaded pack's tempo, key and quantize, or from 8 x
// 8, 120 BPM and quantize 4 when there are none. Session, pack and database may each be null.
// Values go in without notification and before this dialog listens, so filling the form runs none
// of its handlers.
NewPackDetails::NewPackDetails(bool extendedForm) : extended(extendedForm), preview(std::make_unique<GridPreview>())
{
    auto* session = Session::getInstance();
    const auto* loaded = session != nullptr ? session->getSamplePack() : nullptr;
    auto& collection = samples::Collection::getInstance();
    auto* database = dialogDatabase();

    const int columns = session != nullptr && session->getColumnCount() > 0 ? session->getColumnCount() : 8;
    const int rows = session != nullptr && session->getRowCount() > 0 ? session->getRowCount() : 8;
    const int limit = pack_dialogs::gridSizeLimit();
    for (int i = 1; i <= limit; ++i)
    {
        columnSelector.addItem(juce::String(i), i);
        rowSelector.addItem(juce::String(i), i);
    }
    columnSelector.setSelectedId(columns, juce::dontSendNotification);
    rowSelector.setSelectedId(rows, juce::dontSendNotification);
    // Set directly, because the selectors were filled without telling anyone.
    preview->setCounts(columns, rows);

    // A stored tempo of 0 counts as unset.
    const double bpm = loaded != nullptr && loaded->getBpm() != 0.0 ? loaded->getBpm() : 120.0;
    tempoLabel.setText(generalNotation(bpm), juce::dontSendNotification);

    fillKeys(keySelector);
    if (loaded != nullptr)
        selectEntryWithText(keySelector, collection.getSampleKeyName(loaded->getKeyId()));

    fillQuantize(quantizeSelector, 12);
    quantizeSelector.setSelectedId(pack_dialogs::entryOfQuantize(loaded != nullptr ? loaded->getQuantize() : 4.0),
                                   juce::dontSendNotification);
    // Without drumming the selector stays empty, has no selection and is not shown; createPack
    // then stores its fallback of 0.125.
    if (drummingEnabled())
    {
        fillQuantize(drumQuantizeSelector, 6);
        drumQuantizeSelector.setSelectedId(
            pack_dialogs::entryOfQuantize(loaded != nullptr ? loaded->getDrumQuantize() : 0.125),
            juce::dontSendNotification);
    }

    const auto authorId = collection.getAuthorId(juce::SystemStats::getFullUserName());
    const auto name = database != nullptr ? database->getUniqueValue(samples::SamplePack::tableName, "name",
                                                                     juce::translate("New pack"))
                                          : juce::translate("New pack");
    nameLabel.setText(name, juce::dontSendNotification);
    // Built from the name above, so it has to follow the step that makes the name unique.
    const auto productId = makeProductId(name, getUserPackProductIdPrefix());
    if (extended)
    {
        fields[authorField].setText(collection.getAuthorName(authorId), false);
        fields[versionField].setText("1", false);
        fields[productIdField].setText(productId, false);
        userToggle.setToggleState(true, juce::dontSendNotification);
    }

    addAndMakeVisible(*preview);
    nameLabel.setEditable(true, true, false);
    nameLabel.setFont(juce::Font(40.0f));
    nameLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    nameLabel.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    nameLabel.addListener(this);
    addAndMakeVisible(nameLabel);
    for (auto* box : { &columnSelector, &rowSelector, &keySelector, &quantizeSelector, &drumQuantizeSelector })
        styleSelector(*box);
    columnSelector.addListener(this);
    rowSelector.addListener(this);
    addAndMakeVisible(columnSelector);
    addAndMakeVisible(rowSelector);
    caption(*this, sizeCaption, "Size: ");
    caption(*this, timesCaption, "X");
    timesCaption.setJustificationType(juce::Justification::centred);
    tempoLabel.setEditable(true, true, false);
    tempoLabel.setColour(juce::Label::textColourId, juce::Colour(greyText));
    tempoLabel.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    tempoLabel.addListener(this);
    addAndMakeVisible(tempoLabel);
    caption(*this, tempoCaption, "BPM: ");
    addAndMakeVisible(keySelector);
    caption(*this, keyCaption, "Key: ");
    addAndMakeVisible(quantizeSelector);
    caption(*this, quantizeCaption, "Quantize: ");
    if (drummingEnabled())
    {
        addAndMakeVisible(drumQuantizeSelector);
        caption(*this, drumQuantizeCaption, "Drum quantize: ");
    }
    if (extended)
    {
        for (int i = 0; i < 8; ++i)
        {
            caption(*this, fieldCaptions[i], fieldNames[i]);
            styleEditor(fields[i]);
            addAndMakeVisible(fields[i]);
        }
        caption(*this, userCaption, "User pack");
        addAndMakeVisible(userToggle);
    }
    okButton.setButtonText(juce::translate("Ok"));
    cancelButton.setButtonText(juce::translate("Cancel"));
    okButton.addListener(this);
    cancelButton.addListener(this);
    userToggle.addListener(this);
    addAndMakeVisible(okButton);
    addAndMakeVisible(cancelButton);
    messageLabel.setColour(juce::Label::textColourId, juce::Colour(0xffff5050));
    // Added but hidden until creating the pack fails.
    addChildComponent(messageLabel);
    // Comes last because a size change calls resized at once, which places the children set up
    // above.
    setSize(extended ? 1000 : 700, 480);
}

NewPackDetails::~NewPackDetails()
{
    // Removing children, here and when the members are destroyed, calls childrenChanged. The flag
    // has to be set first so that focusName does not reach for nameLabel while the dialog is being
    // taken down.
    closing = true;
    preview.reset();
}

// X is the width of the part that both forms have, split into values on the left and the preview
// on the right. The plain form at 700 has X = 660, P = 330 and R = 370, which gives the preview
// 310 pixels and a right margin of 20. The extended form keeps 390 pixels aside for its extra
// fields.
void NewPackDetails::resized()
{
    const int W = getWidth(), H = getHeight();
    const int X = extended ? W - 390 : W - 40;
    const int P = roundHalfEven(X / 2.0);
    const int L = X - P - 20;
    // B takes the rest instead of being rounded itself, so odd widths lose no pixel: 285 splits
    // into 142 and 143.
    const int A = roundHalfEven(L / 2.0);
    const int B = L - A;
    const int R = X - P + 40;
    // The size row above the preview: a short caption and "X", the two boxes wide enough for the
    // largest count beside their arrows.
    const int S = P - 20, T = S / 4, Q = 24, C = (S - T - Q) / 2;
    preview->setBounds(R, 20, S, H - 40);
    nameLabel.setBounds(20, 20, L, 40);
    sizeCaption.setBounds(R, 20, T, 40);
    columnSelector.setBounds(R + T, 20, C, 40);
    timesCaption.setBounds(R + T + C, 20, Q, 40);
    rowSelector.setBounds(R + T + C + Q, 20, C, 40);
    tempoCaption.setBounds(20, 60, A, 40);
    tempoLabel.setBounds(A + 40, 60, B, 40);
    keyCaption.setBounds(20, 100, A, 40);
    keySelector.setBounds(A + 40, 102, B, 36);
    quantizeCaption.setBounds(20, 140, A, 40);
    quantizeSelector.setBounds(A + 40, 142, B, 36);
    drumQuantizeCaption.setBounds(20, 180, A, 40);
    drumQuantizeSelector.setBounds(A + 40, 182, B, 36);
    if (extended)
    {
        // E is X + 60, so the editors at X + O + 80 start 20 pixels after their captions. At width
        // 1000, captions cover 670 to 802 and editors 822 to 980.
        const int E = W - 330, D = W - E, O = 2 * (D / 5);
        userCaption.setBounds(E, 20, O, 40);
        userToggle.setBounds(X + O + 80, 22, D - O - 40, 36);
        for (int i = 0; i < 8; ++i)
        {
            fieldCaptions[i].setBounds(E, 60 + 40 * i, O, 40);
            fields[i].setBounds(X + O + 80, 62 + 40 * i, D - O - 40, 36);
        }
    }
    okButton.setBounds(W - 340, H - 60, 150, 40);
    cancelButton.setBounds(W - 170, H - 60, 150, 40);
    messageLabel.setBounds(20, H - 60, W - 380, 40);
}

// Runs on visibility and child changes. isShowing is true only when the parents are visible too,
// so the calls made while the constructor adds children do nothing.
void NewPackDetails::focusName()
{
    if (!closing && isShowing())
        nameLabel.grabKeyboardFocus();
}

void NewPackDetails::visibilityChanged() { focusName(); }
void NewPackDetails::childrenChanged() { focusName(); }

void NewPackDetails::labelTextChanged(juce::Label* label)
{
    // The tempo label reports here as well, but its text is only read when the pack is created.
    if (label != &nameLabel)
        return;
    // Replaces a name already in use with a free one at once, so the user sees it before pressing
    // Ok. Setting it without notification keeps this handler from calling itself.
    if (auto* database = dialogDatabase())
        nameLabel.setText(database->getUniqueValue(samples::SamplePack::tableName, "name", nameLabel.getText()),
                          juce::dontSendNotification);
}

void NewPackDetails::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &columnSelector || box == &rowSelector)
        preview->setCounts(columnSelector.getSelectedId(), rowSelector.getSelectedId());
}

void NewPackDetails::buttonClicked(juce::Button* button)
{
    if (button == &okButton)
    {
        // On failure the window stays open with its entries intact, so the user can try again.
        if (createPack() != -1)
            closeWindow();
        else
        {
            messageLabel.setText(juce::translate("The pack could not be created."), juce::dontSendNotification);
            messageLabel.setVisible(true);
        }
    }
    else if (button == &cancelButton)
        closeWindow();
}

void NewPackDetails::closeWindow()
{
    // Does nothing when the form is not inside a DialogWindow. The window is hidden first and then
    // leaves its modal state with result 0.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
    {
        window->setVisible(false);
        window->exitModalState(0);
    }
}

// Writes the pack, its default session and that session's columns and grids, then loads the pack
// into the running session. Returns the new pack's id, or -1 when there is no database or the
// transaction fails. Author, key and effect ids are fetched before the transaction starts, so a
// rollback does not take back names the collection has just handed out.
std::int64_t NewPackDetails::createPack()
{
    auto* database = dialogDatabase();
    if (database == nullptr)
        return -1;
    auto& collection = samples::Collection::getInstance();
    const int columns = columnSelector.getSelectedId();
    const int rows = rowSelector.getSelectedId();
    // Checked again here, since another pack may have taken the name after the label was last
    // edited.
    const auto name = database->getUniqueValue(samples::SamplePack::tableName, "name", nameLabel.getText());
    nameLabel.setText(name, juce::dontSendNotification);
    const auto authorId = collection.getAuthorId(fields[authorField].getText());
    const auto keyId = collection.getSampleKeyId(keySelector.getText());
    const auto effectId = collection.getEffectId("Infinite Delay");

    juce::NamedValueSet values;
    values.set("name", name);
    // Reads the number at the start of the text; text without one gives 0.
    values.set("bpm", tempoLabel.getText().getDoubleValue());
    values.set("keyId", static_cast<juce::int64>(keyId));
    values.set("quantize", pack_dialogs::quantizeOfEntry(quantizeSelector.getSelectedId()));
    // No entry (a value outside the list, or no drum grid): the quantize's own default.
    values.set("drumQuantize", drumQuantizeSelector.getSelectedId() > 0
                                   ? pack_dialogs::quantizeOfEntry(drumQuantizeSelector.getSelectedId())
                                   : 0.125);
    values.set("authorId", static_cast<juce::int64>(authorId));
    values.set("copyright", fields[copyrightField].getText());
    values.set("aboutUrl", fields[aboutField].getText());
    values.set("authorUrl", fields[authorUrlField].getText());
    values.set("videoPreviewUrl", fields[videoUrlField].getText());
    values.set("audioPreviewUrl", fields[audioUrlField].getText());
    values.set("version", fields[versionField].getText().getIntValue());
    values.set("isUser", userToggle.getToggleState() ? 1 : 0);
    values.set("productId", fields[productIdField].getText());

    // One transaction: a pack is made whole or not at all.
    database->beginTransaction(true);
    const auto packId = database->insertOrFail(samples::SamplePack::tableName, values);
    bool made = packId != -1;
    std::int64_t sessionId = -1;
    if (made)
    {
        juce::NamedValueSet session;
        session.set("samplePackId", static_cast<juce::int64>(packId));
        session.set("isDefault", 1);
        session.set("rowCount", rows);
        session.set("columnCount", columns);
        sessionId = database->insertOrFail(samples::SampleSession::tableName, session);
        made = insertSessionChildren(*database, sessionId, columns, effectId);
    }
    if (!finishTransaction(*database, made))
        return -1;
    // Loaded only after the commit, so the session never gets the id of a pack that was rolled
    // back.
    if (auto* session = Session::getInstance())
        session->loadSamplePack(packId);
    return packId;
}

// --- Session rows ----------------------------------------------------------------------------

PackDetailsSessionRow::PackDetailsSessionRow()
{
    sizeLabel.setJustificationType(juce::Justification::centred);
    // Together with the setting on the row itself, this sends clicks on the label, which covers
    // the whole row, to the row's mouseUp.
    sizeLabel.setInterceptsMouseClicks(false, false);
    sizeLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    sizeLabel.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff323232));
    sizeLabel.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    addAndMakeVisible(sizeLabel);
    setInterceptsMouseClicks(true, false);
}

// The listener is removed while the record still exists, before the record is released.
PackDetailsSessionRow::~PackDetailsSessionRow()
{
    if (session != nullptr)
        session->removeListener(this);
    session.reset();
    pack.reset();
}

// Shows another session, or an empty row when a record or its item is null. The row builds its own
// record objects from the items and does not keep the pointers passed in. The list reuses rows, so
// the old record must lose its listener before it is replaced.
void PackDetailsSessionRow::setSession(const samples::SamplePack* packRecord,
                                       const samples::SampleSession* sessionRecord)
{
    pack.reset();
    if (packRecord != nullptr && packRecord->getItem() != nullptr)
        pack = std::make_unique<samples::SamplePack>(packRecord->getItem());
    if (session != nullptr)
        session->removeListener(this);
    session.reset();
    gridSizeText = {};
    if (sessionRecord != nullptr && sessionRecord->getItem() != nullptr)
    {
        session = std::make_unique<samples::SampleSession>(sessionRecord->getItem());
        session->addListener(this);
        gridSizeText = gridText(session->getColumnCount(), session->getRowCount());
    }
    sizeLabel.setText(gridSizeText, juce::dontSendNotification);
    repaint();
}

void PackDetailsSessionRow::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff323232));
    // The row height is the box size, which centres the icon vertically and gives it an equal
    // margin on the left.
    if (session != nullptr)
        paintGridIcon(g, static_cast<int>(session->getColumnCount()), static_cast<int>(session->getRowCount()),
                      getHeight());
    paintDefaultMark(g);
}

void PackDetailsSessionRow::paintDefaultMark(juce::Graphics& g)
{
    if (session == nullptr || !session->isDefault())
        return;
    const int w = getWidth(), h = getHeight();
    // The tick is drawn in units of a ninth of half the row height and placed a quarter of the
    // height from the top. In a 38-pixel row b is 19 and c is 9, so its box starts 28 pixels
    // before the right edge.
    const int b = h / 2, c = h / 4;
    juce::Path mark;
    mark.startNewSubPath(1.5f, 3.0f);
    mark.lineTo(3.0f, 6.0f);
    mark.lineTo(8.0f, 0.0f);
    mark.applyTransform(
        juce::AffineTransform::scale(b / 9.0f).translated(static_cast<float>(w - b - c), static_cast<float>(c)));
    g.setColour(juce::Colours::white);
    g.strokePath(mark, juce::PathStrokeType(2.5f));
}

void PackDetailsSessionRow::resized() { sizeLabel.setBounds(getLocalBounds()); }

// A right click opens the menu; any other click makes this session the pack's default, unless it
// already is.
void PackDetailsSessionRow::mouseUp(const juce::MouseEvent& event)
{
    if (pack == nullptr || session == nullptr)
        return;
    if (event.mods.isRightButtonDown() || event.mods.isPopupMenu())
    {
        auto menu = createMenu();
        // The menu answers later, when the list may have deleted this row, so the callback checks
        // a safe pointer. Result 0 means that the menu was dismissed.
        juce::Component::SafePointer<PackDetailsSessionRow> self(this);
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this), [self](int result) {
            if (self != nullptr && result > 0)
                self->performMenuResult(result);
        });
        return;
    }
    if (session->isDefault())
        return;
    pack->setDefaultSession(session.get());
}

// Bases 100 and 300 keep the two size menus apart from each other and from Delete, which is 1.
// performMenuResult relies on these numbers.
juce::PopupMenu PackDetailsSessionRow::createMenu() const
{
    juce::PopupMenu menu;
    menu.addItem(1, juce::translate("Delete"));
    menu.addSubMenu(juce::translate("Duplicate to"), createGridSizeMenu(pack.get(), 100));
    menu.addSubMenu(juce::translate("Resize to"), createGridSizeMenu(pack.get(), 300));
    return menu;
}

void PackDetailsSessionRow::performMenuResult(int result)
{
    if (pack == nullptr || session == nullptr)
        return;
    // Duplicate ids end at 110 * 65536 + 110 and resize ids begin at 301 * 65536 + 301. The limit
    // 0xf9ffff, just below 250 * 65536, lies between them, so the larger range must be tested
    // first. 306 * 65536 + 304 decodes to a resize to 6 x 4.
    if (result == 1)
    {
        const auto message =
            juce::translate("Are you sure you want to delete the ") + gridSizeText + juce::translate(" session?");
        if (!juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::NoIcon, juce::translate("Delete session ?"),
                                                message, juce::translate("OK"), juce::translate("Cancel"), nullptr,
                                                nullptr))
            return;
        // The second question decides only about the tracks; after "Keep" the session is still
        // deleted.
        const bool removeTracks =
            juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, juce::translate("Remove tracks"),
                                               juce::translate("Remove tracks from database ?"),
                                               juce::translate("Remove"), juce::translate("Keep"), nullptr, nullptr);
        deleteSession(removeTracks);
    }
    else if (result > 0xf9ffff)
        resizeTo(result / 65536 - 300, result % 65536 - 300);
    else if (result > 1)
        duplicateTo(result / 65536 - 100, result % 65536 - 100);
}

void PackDetailsSessionRow::deleteSession(bool removeTracks)
{
    if (session == nullptr)
        return;
    // The record goes with its row: the notification empties this row.
    session->remove(removeTracks, false);
}

// Refuses a size that the pack already has, which includes this session's own. Both counts are set
// before the flush, so one call to it covers the pair.
bool PackDetailsSessionRow::resizeTo(int columns, int rows)
{
    if (session == nullptr || pack == nullptr || pack->hasSessionWithGridSize(columns, rows))
        return false;
    session->setColumnCount(columns, true);
    session->setRowCount(rows, true);
    session->flushPendingSave();
    return true;
}

// Copies the session with new counts and returns the copy's id, or -1 when the copy is not
// complete. The size is not compared with the pack's other sessions here; the menu disables the
// ones that exist.
std::int64_t PackDetailsSessionRow::duplicateTo(int columns, int rows)
{
    auto* database = dialogDatabase();
    if (session == nullptr || database == nullptr)
        return -1;
    // Counted on the original beforehand, as the measure for the copy.
    const auto grids = database->getGridsOfSession(session->getId()).size();
    const auto columnRows = database->getColumnsOfSession(session->getId()).size();
    juce::NamedValueSet overrides;
    overrides.set("columnCount", columns);
    overrides.set("rowCount", rows);
    // Keeps the copy of a default session from becoming a second default.
    overrides.set("isDefault", 0);
    // One transaction: the copy is whole (its grids, pads and columns) or not made.
    database->beginTransaction(true);
    const auto newId = session->duplicate(overrides);
    // A valid id alone is not enough: a copy with fewer grids or columns than the original is
    // rolled back.
    const bool made = newId != -1 && database->getGridsOfSession(newId).size() == grids
                      && database->getColumnsOfSession(newId).size() == columnRows;
    return finishTransaction(*database, made) ? newId : -1;
}

void PackDetailsSessionRow::elementChanged(samples::CollectionGenericElement* element)
{
    // Compared by address, so only the record object this row owns is followed.
    if (element == session.get())
    {
        gridSizeText = gridText(session->getColumnCount(), session->getRowCount());
        sizeLabel.setText(gridSizeText, juce::dontSendNotification);
        repaint();
    }
}

void PackDetailsSessionRow::elementDeleted(samples::CollectionGenericElement* element)
{
    if (element != session.get())
        return;
    // Later: the record is still telling its listeners.
    juce::Component::SafePointer<PackDetailsSessionRow> self(this);
    // By the time this runs the row may be deleted or already emptied, hence both checks. The
    // listener goes before the record is released, as elsewhere in this class.
    juce::MessageManager::callAsync([self] {
        if (self == nullptr || self->session == nullptr)
            return;
        self->session->removeListener(self.getComponent());
        self->session.reset();
        self->gridSizeText = {};
        self->sizeLabel.setText({}, juce::dontSendNotification);
        self->repaint();
    });
}

// --- Pack details ----------------------------------------------------------------------------

PackArtworkComponent::PackArtworkComponent(PackDetails& owner) : dialog(owner)
{
    // Large pictures shrink to fit and small ones keep their size, centred on the black
    // background.
    image_.setImagePlacement(juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    // Lets clicks on the picture through to this component, whose mouseUp opens the file chooser.
    image_.setInterceptsMouseClicks(false, false);
    image_.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible(image_);
}

void PackArtworkComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colours::black); }
void PackArtworkComponent::resized() { image_.setBounds(getLocalBounds()); }
void PackArtworkComponent::mouseUp(const juce::MouseEvent&) { dialog.chooseArtwork(); }

// Looks the pack up by the number in the id string. When there is no such row or no database, pack
// stays null: the form opens empty and the edit handlers return at once. Controls are filled
// without notification, so opening the dialog saves nothing.
PackDetails::PackDetails(const juce::String& packId, bool extendedForm) : extended(extendedForm), artwork(*this)
{
    auto* database = dialogDatabase();
    if (database != nullptr)
        if (auto row = database->getSamplePack(packId.getLargeIntValue()))
            pack = std::make_unique<samples::SamplePack>(row);
    auto& collection = samples::Collection::getInstance();

    fillKeys(keySelector);
    fillQuantize(quantizeSelector, 12);
    fillQuantize(drumQuantizeSelector, 6);
    for (auto* box : { &keySelector, &quantizeSelector, &drumQuantizeSelector })
        styleSelector(*box);
    for (auto* editor : { &shortDescription, &longDescription })
    {
        styleEditor(*editor);
        editor->setMultiLine(true, true);
        editor->setReturnKeyStartsNewLine(true);
        editor->addListener(this);
    }
    shortDescription.setTextToShowWhenEmpty(juce::translate("Short description"), juce::Colour(0xff555555));
    longDescription.setTextToShowWhenEmpty(juce::translate("Long description"), juce::Colour(0xff555555));
    if (pack != nullptr)
    {
        nameLabel.setText(pack->getName(), juce::dontSendNotification);
        tempoLabel.setText(generalNotation(pack->getBpm()), juce::dontSendNotification);
        const auto keyName = collection.getSampleKeyName(pack->getKeyId());
        selectEntryWithText(keySelector, keyName);
        quantizeSelector.setSelectedId(pack_dialogs::entryOfQuantize(pack->getQuantize()), juce::dontSendNotification);
        drumQuantizeSelector.setSelectedId(pack_dialogs::entryOfQuantize(pack->getDrumQuantize()),
                                           juce::dontSendNotification);
        shortDescription.setText(pack->getShortDescription(), false);
        longDescription.setText(pack->getLongDescription(), false);
        if (extended)
        {
            fields[authorField].setText(collection.getAuthorName(pack->getAuthorId()), false);
            fields[copyrightField].setText(pack->getCopyright(), false);
            fields[aboutField].setText(pack->getAboutUrl(), false);
            fields[authorUrlField].setText(pack->getAuthorUrl(), false);
            fields[videoUrlField].setText(pack->getVideoPreviewUrl(), false);
            fields[audioUrlField].setText(pack->getAudioPreviewUrl(), false);
            fields[versionField].setText(generalNotation(pack->getVersion()), false);
            fields[productIdField].setText(pack->getProductId(), false);
            userToggle.setToggleState(pack->isUser(), juce::dontSendNotification);
        }
        refreshArtwork();
    }

    sessionList.setColour(juce::ListBox::backgroundColourId, juce::Colour(0xff323232));
    sessionList.setColour(juce::ListBox::textColourId, juce::Colours::white);
    sessionList.setColour(juce::ListBox::outlineColourId, juce::Colour(0xffff0000));
    sessionList.setRowHeight(38);
    addAndMakeVisible(sessionList);
    addButton.addListener(this);
    addAndMakeVisible(addButton);
    addAndMakeVisible(artwork);
    nameLabel.setEditable(true, false, false);
    nameLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    nameLabel.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    nameLabel.addListener(this);
    addAndMakeVisible(nameLabel);
    tempoLabel.setEditable(true, false, false);
    tempoLabel.setColour(juce::Label::textColourId, juce::Colour(greyText));
    tempoLabel.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    tempoLabel.addListener(this);
    addAndMakeVisible(tempoLabel);
    caption(*this, tempoCaption, "BPM: ");
    caption(*this, keyCaption, "Key: ");
    caption(*this, quantizeCaption, "Quantize: ");
    keySelector.addListener(this);
    quantizeSelector.addListener(this);
    drumQuantizeSelector.addListener(this);
    addAndMakeVisible(keySelector);
    addAndMakeVisible(quantizeSelector);
    caption(*this, drumQuantizeCaption, "Drum quantize: ");
    // caption has just made its label visible, so both parts of the drum row are set from the
    // feature afterwards.
    addChildComponent(drumQuantizeSelector);
    drumQuantizeSelector.setVisible(drummingEnabled());
    drumQuantizeCaption.setVisible(drummingEnabled());
    caption(*this, descriptionCaption, "Description");
    addAndMakeVisible(shortDescription);
    caption(*this, longDescriptionCaption, "Long description");
    addAndMakeVisible(longDescription);
    if (extended)
    {
        for (int i = 0; i < 8; ++i)
        {
            caption(*this, fieldCaptions[i], fieldNames[i]);
            styleEditor(fields[i]);
            fields[i].addListener(this);
            addAndMakeVisible(fields[i]);
        }
        caption(*this, userCaption, "User pack");
        userToggle.addListener(this);
        addAndMakeVisible(userToggle);
    }
    // Reports changes to session rows wherever they are made, including those from this dialog's
    // own rows and menus, so the list need not be refreshed by each of them.
    if (database != nullptr)
        database->addTableListener(samples::SampleSession::tableName, this);
    setSize(extended ? 960 : 640, 480);
    sessionList.updateContent();
}

PackDetails::~PackDetails()
{
    // The database and the list both call back into this dialog, so both are detached before the
    // pack is released.
    if (auto* database = dialogDatabase())
        database->removeTableListener(samples::SampleSession::tableName, this);
    sessionList.setModel(nullptr);
    pack.reset();
}

void PackDetails::resized()
{
    const int W = getWidth(), H = getHeight();
    // The row height makes the block beside the artwork end at 160 in either case, level with the
    // artwork: five rows of 28 with the drum quantize, four of 35 without.
    const int a = drummingEnabled() ? 28 : 35;
    // The extended form gives the common part two thirds of the width, 640 of 960, which is the
    // full width of the plain form.
    const int R = extended ? W * 4 / 6 : W;
    // Measured from the longest of the captions in this column, with half as much again to spare,
    // so that all values start at the same x.
    const int f = roundHalfEven(1.5 * drumQuantizeCaption.getFont().getStringWidthFloat("Drum quantize: "));
    sessionList.setBounds(20, 20, 120, H - a - 60);
    addButton.setBounds(20, sessionList.getBottom() + 20, 120, a);
    artwork.setBounds(160, 20, 140, 140);
    const int X0 = 320;
    nameLabel.setBounds(X0, 20, R - 20 - X0, a);
    nameLabel.setFont(juce::Font(static_cast<float>(a)));
    const int right = R - 20, valueX = X0 + f + 20;
    tempoCaption.setBounds(X0, 20 + a, f, a);
    tempoLabel.setBounds(valueX, 20 + a, right - valueX, a);
    keyCaption.setBounds(X0, 20 + 2 * a, f, a);
    keySelector.setBounds(valueX, 22 + 2 * a, right - valueX, a - 4);
    quantizeCaption.setBounds(X0, 20 + 3 * a, f, a);
    quantizeSelector.setBounds(valueX, 22 + 3 * a, right - valueX, a - 4);
    drumQuantizeCaption.setBounds(X0, 20 + 4 * a, f, a);
    drumQuantizeSelector.setBounds(valueX, 22 + 4 * a, right - valueX, a - 4);
    // Shares the height below the artwork between two descriptions, each with its caption. At 480,
    // B is 130: the first ends at 310, the second starts at 330 and ends at 460, 20 above the
    // edge.
    const int B = roundHalfEven((H - 220) / 2.0);
    descriptionCaption.setBounds(160, 180, R, a);
    shortDescription.setBounds(160, 180 + a, R - 180, B - a);
    longDescriptionCaption.setBounds(160, 200 + B, R, a);
    longDescription.setBounds(160, 200 + B + a, R - 180, B - a);
    if (extended)
    {
        // The extra fields get the remaining third: 320 of 960 gives captions of 128 and editors
        // from 788 to 940.
        const int F = W - R, O = 2 * (F / 5), K = R + O + 20;
        userCaption.setBounds(R, 20, O, a);
        userToggle.setBounds(K, 22, F - O - 40, a - 4);
        for (int k = 1; k <= 8; ++k)
        {
            fieldCaptions[k - 1].setBounds(R, 20 + k * a, O, a);
            fields[k - 1].setBounds(K, 22 + k * a, F - O - 40, a - 4);
        }
    }
}

void PackDetails::labelTextChanged(juce::Label* label)
{
    // Name and tempo are saved at once, unlike the text fields, which only schedule a save.
    if (pack == nullptr)
        return;
    if (label == &nameLabel)
    {
        auto* database = dialogDatabase();
        const auto wanted = nameLabel.getText();
        // The pack's own name is no clash with itself.
        const auto name = database == nullptr || wanted == pack->getName()
                              ? wanted
                              : database->getUniqueValue(samples::SamplePack::tableName, "name", wanted);
        pack->setName(name, false);
        pack->saveNow();
        nameLabel.setText(name, juce::dontSendNotification);
    }
    else if (label == &tempoLabel)
    {
        pack->setBpm(tempoLabel.getText().getDoubleValue(), false);
        pack->saveNow();
    }
}

// Text is taken over when an editor loses the focus, not with each key. The author's name is
// turned into an id and the version is read as a number; the other fields are stored as typed. An
// editor not listed here returns before the save is scheduled.
void PackDetails::textEditorFocusLost(juce::TextEditor& editor)
{
    if (pack == nullptr)
        return;
    const auto text = editor.getText();
    if (&editor == &shortDescription)
        pack->setShortDescription(text, false);
    else if (&editor == &longDescription)
        pack->setLongDescription(text, false);
    else if (&editor == &fields[authorField])
        pack->setAuthorId(samples::Collection::getInstance().getAuthorId(text), false);
    else if (&editor == &fields[copyrightField])
        pack->setCopyright(text, false);
    else if (&editor == &fields[aboutField])
        pack->setAboutUrl(text, false);
    else if (&editor == &fields[authorUrlField])
        pack->setAuthorUrl(text, false);
    else if (&editor == &fields[videoUrlField])
        pack->setVideoPreviewUrl(text, false);
    else if (&editor == &fields[audioUrlField])
        pack->setAudioPreviewUrl(text, false);
    else if (&editor == &fields[versionField])
        pack->setVersion(text.getDoubleValue(), false);
    else if (&editor == &fields[productIdField])
        pack->setProductId(text, false);
    else
        return;
    pack->scheduleSave();
}

// Both quantize values are flushed at once, while the key only schedules a save. The listener is
// added after the constructor's fill, so the initial selection does not come through here.
void PackDetails::comboBoxChanged(juce::ComboBox* box)
{
    if (pack == nullptr)
        return;
    if (box == &quantizeSelector)
    {
        pack->setQuantize(pack_dialogs::quantizeOfEntry(quantizeSelector.getSelectedId()), true);
        pack->flushPendingSave();
    }
    else if (box == &drumQuantizeSelector)
    {
        pack->setDrumQuantize(pack_dialogs::quantizeOfEntry(drumQuantizeSelector.getSelectedId()), true);
        pack->flushPendingSave();
    }
    else if (box == &keySelector)
    {
        // The index serves as the id: "-" gives 0 and "Cm" gives 13. Without a selection the index
        // is -1, which jmax turns into 0 as well.
        pack->setKeyId(juce::jmax(0, keySelector.getSelectedItemIndex()), false);
        pack->scheduleSave();
    }
}

void PackDetails::buttonClicked(juce::Button* button)
{
    if (pack == nullptr)
        return;
    if (button == &userToggle)
    {
        pack->setUser(userToggle.getToggleState(), false);
        pack->scheduleSave();
    }
    else if (button == &addButton)
    {
        // The menu answers after this method has returned, when the dialog may be gone.
        juce::Component::SafePointer<PackDetails> self(this);
        createAddMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&addButton), [self](int result) {
            if (self != nullptr && result > 0)
            {
                // The menu uses base 0, so nothing is subtracted: 393220 decodes to 6 columns and
                // 4 rows.
                self->addSession(result / 65536, result % 65536);
                self->sessionList.updateContent();
            }
        });
    }
}

// Offers four fixed sizes and a submenu for any other. Both use plain ids of columns * 65536 +
// rows, so buttonClicked decodes them alike; 8 x 6 is 524294.
juce::PopupMenu PackDetails::createAddMenu() const
{
    struct Size
    {
        const char* text;
        int columns, rows;
    };
    static const Size sizes[] = {
        { "4 x 4", 4, 4 }, { "8 x 8", 8, 8 }, { "6 x 4 (phone app)", 6, 4 }, { "8 x 6 (tablet app)", 8, 6 }
    };
    juce::PopupMenu menu;
    for (const auto& size : sizes)
    {
        juce::PopupMenu::Item item(juce::translate(size.text));
        item.itemID = size.columns * 65536 + size.rows;
        item.image = std::make_unique<juce::DrawableImage>(createGridIcon(size.columns, size.rows));
        item.isEnabled = pack == nullptr || !pack->hasSessionWithGridSize(size.columns, size.rows);
        menu.addItem(std::move(item));
    }
    menu.addSubMenu(juce::translate("Custom"), createGridSizeMenu(pack.get(), 0));
    return menu;
}

// Returns the new session's id, or -1 without a pack, for a size the pack already has, or when the
// rows could not be written. The new session is not made the default.
std::int64_t PackDetails::addSession(int columns, int rows)
{
    if (pack == nullptr || pack->hasSessionWithGridSize(columns, rows))
        return -1;
    return pack_dialogs::addSessionRows(pack->getId(), columns, rows, false);
}

int PackDetails::getNumRows() { return pack != nullptr ? pack->getNumSessions() : 0; }

// The list hands over the old row component and takes ownership of the one returned. A component
// of another type is therefore deleted here, and a null one simply leads to a new row.
juce::Component* PackDetails::refreshComponentForRow(int row, bool, juce::Component* existing)
{
    auto* sessionRow = dynamic_cast<PackDetailsSessionRow*>(existing);
    if (sessionRow == nullptr)
    {
        delete existing;
        sessionRow = new PackDetailsSessionRow();
    }
    // Rows past the last session get null records, which setSession shows as empty.
    const bool inside = pack != nullptr && row >= 0 && row < pack->getNumSessions();
    sessionRow->setSession(inside ? pack.get() : nullptr, inside ? pack->getSession(row) : nullptr);
    return sessionRow;
}

void PackDetails::tableChanged(int, const juce::String&, const juce::String& tableName, std::int64_t)
{
    // Several changes in a row, such as those of one transaction, are merged into a single
    // refresh, which runs later on the message thread.
    if (tableName == samples::SampleSession::tableName)
        triggerAsyncUpdate();
}

void PackDetails::handleAsyncUpdate()
{
    // Asks for the row count again and passes the visible rows through refreshComponentForRow,
    // which gives them their current sessions.
    sessionList.updateContent();
    sessionList.repaint();
}

void PackDetails::refreshArtwork()
{
    if (pack == nullptr)
        return;
    artwork.setImage(juce::ImageCache::getFromFile(pack->getArtworkFile(true)));
}

void PackDetails::chooseArtwork()
{
    if (pack == nullptr)
        return;
    // Kept in a member because the chooser has to stay alive until the user has answered.
    chooser = std::make_unique<juce::FileChooser>(juce::translate("Please select a new recording artwork"),
                                                  juce::File::getSpecialLocation(juce::File::userPicturesDirectory),
                                                  "*.png;*.jpg");
    juce::Component::SafePointer<PackDetails> self(this);
    chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [self](const juce::FileChooser& fc) {
                             // Cancelling gives an empty file, and the dialog may have closed in
                             // the meantime; in both cases the artwork stays as it is.
                             if (self == nullptr || self->pack == nullptr || fc.getResult() == juce::File())
                                 return;
                             self->pack->setArtworkFromImage(fc.getResult(), true);
                             self->pack->scheduleSave(100);
                             self->refreshArtwork();
                         });
}
} // namespace tarvelion_engine
