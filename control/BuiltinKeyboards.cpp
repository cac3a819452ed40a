/*
 * Generates the built-in keyboard mappings as XML text and turns two of them into controllers. One
 * table of rows is the source for all four layouts: makeBuiltinKeyboardDocument picks the QWERTY
 * or AZERTY key of each row, rewrites it for a PC where needed, and writes one mapping element per
 * row. createBuiltinKeyboards feeds the Mac documents to the controller factory, and
 * chooseKeyboardController selects an entry from a controller list by stored id or by language.
 */
#include "control/ControllerFactory.h"
#include "control/DefaultControllerIcon.h"
#include "control/KeyboardControllerMapping.h"

#include <vector>

// The two built-in keyboard documents, written out from one table: each row names a control, its key
// on the QWERTY and on the AZERTY layout (the same physical key), the preset and its parameters.

namespace control
{
namespace
{
// One mapping in the making. Both key texts are in Mac form; the PC form is derived only when the
// document is written.
struct BuiltinKeyRow
{
    juce::String control;
    juce::String qwerty;
    juce::String azerty;
    const char* preset;
    std::vector<std::array<const char*, 3>> parameters; // object, key, value
};

const std::vector<std::array<const char*, 3>> builtinNotInverted { { "invert", "on", "off" } };
// "Repeat Time" 0: these keys do not repeat while held.
const std::array<const char*, 3> builtinNoRepeat[] = { { "metronom", "Repeat Acceleration", "0.1" },
                                                       { "metronom", "Repeat Time", "0" },
                                                       { "metronom", "Start Time", "500" } };

// Takes the caller's parameters by value and appends the three "metronom" entries, so the caller's
// own entries come first in the document. An empty argument yields just those three.
std::vector<std::array<const char*, 3>> builtinRepeating(std::vector<std::array<const char*, 3>> more)
{
    more.insert(more.end(), std::begin(builtinNoRepeat), std::end(builtinNoRepeat));
    return more;
}

// Builds the whole table afresh on each call. The order of the rows is the order of the mapping
// elements in the document.
std::vector<BuiltinKeyRow> builtinKeyTable()
{
    // Pad rows 1..4 of columns 1..8, and the shifted key of each for the drumming pads.
    const juce::StringArray qwertyPads[] = { { "1", "2", "3", "4", "5", "6", "7", "8" },
                                             { "Q", "W", "E", "R", "T", "Y", "U", "I" },
                                             { "A", "S", "D", "F", "G", "H", "J", "K" },
                                             { "Z", "X", "C", "V", "B", "N", "M", "," } };
    // Must keep the same shape as the QWERTY table, four rows of eight, because both are read with
    // the same indices.
    const juce::StringArray azertyPads[] = { { "&", "#e9", "\"", "'", "(", juce::String::charToString(0xa7), "#e8",
                                               "!" },
                                             { "A", "Z", "E", "R", "T", "Y", "U", "I" },
                                             { "Q", "S", "D", "F", "G", "H", "J", "K" },
                                             { "W", "X", "C", "V", "B", "N", ",", ";" } };
    const juce::StringArray qwertyShiftedRow1 { "!", "@", "#", "$", "%", "^", "&", "*" };

    std::vector<BuiltinKeyRow> rows;
    // The column is part of the family name and the row is the device number. Column 1, row 2
    // becomes fam(PadColumn1)[0x2].State, on "Q" for QWERTY and "A" for AZERTY.
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 4; ++r)
            rows.push_back({ "fam(PadColumn" + juce::String(c) + ")[0x" + juce::String(r) + "].State",
                             qwertyPads[r - 1][c - 1], azertyPads[r - 1][c - 1], "Holder Button", builtinNotInverted });
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 4; ++r)
        {
            // The top row names the character that the shifted key types, which differs from the
            // plain one: column 3 gives "shift + #" on QWERTY and "shift + 3" on AZERTY. The
            // letter rows keep their plain names.
            juce::String qwerty = r == 1 ? qwertyShiftedRow1[c - 1] : qwertyPads[r - 1][c - 1];
            juce::String azerty = r == 1 ? juce::String(c) : azertyPads[r - 1][c - 1];
            // The punctuation keys at the end of the bottom row also change character with shift:
            // "," becomes "<" on QWERTY, and on AZERTY "," becomes "?" and ";" becomes ".".
            if (r == 4 && c == 8)
                qwerty = "<";
            if (r == 4 && c == 7)
                azerty = "?";
            if (r == 4 && c == 8)
                azerty = ".";
            rows.push_back({ "fam(DrummingPadColumn" + juce::String(c) + ")[0x" + juce::String(r) + "].State",
                             "shift + " + qwerty, "shift + " + azerty, "Holder Button", builtinNotInverted });
        }

    const juce::StringArray qwertyMutes { "9", "O", "L", ".", "0", "P", ";", "/" };
    const juce::StringArray azertyMutes { "#e7", "O", "L", ":", "#e0", "P", "M", "=" };
    // Here the column is the device number instead of part of the family name. Printing it in
    // decimal after 0x is right because it stays below 10.
    for (int c = 1; c <= 8; ++c)
        rows.push_back({ "fam(Column)[0x" + juce::String(c) + "].ColumnMute", qwertyMutes[c - 1], azertyMutes[c - 1],
                         "Toggler Button", builtinNotInverted });

    rows.push_back({ "fam(BeatClock)[0x1].StartStop", "spacebar", "spacebar", "Toggler Button", builtinNotInverted });
    rows.push_back({ "fam(Session)[0x1].GridViewIndex", juce::String::charToString(0xa7), "@", "Inc.-Dec. Button",
                     builtinRepeating({ { "action", "integer", "1" } }) });
    const char* const focus[][3] = { { "FocusRow", "cursor up", "-1" },
                                     { "FocusRow", "cursor down", "1" },
                                     { "FocusColumn", "cursor left", "-1" },
                                     { "FocusColumn", "cursor right", "1" } };
    // These keys have the same name on both layouts, so one text fills both. The step is the
    // integer given to the action: -1 for up and left, 1 for down and right.
    for (const auto& [control, key, step] : focus)
        rows.push_back({ juce::String("fam(FocusedPad)[@].") + control, key, key, "Inc.-Dec. Button",
                         builtinRepeating({ { "action", "integer", step } }) });
    const char* const rolls[][2] = { { "Onesixteenth", "numpad 8" }, { "Oneeighth", "numpad 5" },
                                     { "Onequarter", "numpad 2" },   { "Onehalf", "numpad 3" },
                                     { "One", "numpad 6" },          { "Two", "numpad 9" } };
    for (const auto& [roll, key] : rolls)
        rows.push_back(
            { juce::String("fam(FocusedFx)[0x1].ToggleRoll") + roll, key, key, "Holder Button", builtinNotInverted });
    // The "command + " prefix is the exact text that builtinPcKey looks for, so the PC documents
    // get "ctrl + ,".
    rows.push_back({ "app(Preferences)", "command + ,", "command + ,", "Trigger Button", builtinRepeating({}) });
    return rows;
}

// The PC layouts are the Mac table with Ctrl for Command and the key left of "1" as a PC prints it.
juce::String builtinPcKey(const juce::String& macKey, bool azerty)
{
    // The Mac QWERTY's "§" and the Mac AZERTY's "@" are that key; the AZERTY's other "§" is a key of its own.
    if (azerty ? macKey == "@" : macKey == juce::String::charToString(0xa7))
        return azerty ? "#b2" : "`";
    // Keys without that prefix, such as "shift + 3" or "spacebar", pass through unchanged.
    return macKey.replace("command + ", "ctrl + ");
}

// Indexed by layout, in step with the id array below: odd entries are AZERTY, and entries from 2
// on are PC. makeBuiltinKeyboardDocument derives its two flags from that same order.
const char* const builtinKeyboardModels[] = { "Mac QWERTY", "Mac AZERTY", "PC QWERTY", "PC AZERTY" };
const int32_t builtinKeyboardIds[] = { macQwertyKeyboardId, macAzertyKeyboardId, pcQwertyKeyboardId,
                                       pcAzertyKeyboardId };
} // namespace

juce::String makeBuiltinKeyboardDocument(int layout)
{
    jassert(layout >= 0 && layout < 4);
    // Where assertions are compiled out, an index outside the range falls to the nearest layout,
    // so 7 is treated as 3, PC AZERTY.
    layout = juce::jlimit(0, 3, layout);
    const bool azerty = layout % 2 == 1;
    const bool pc = layout >= 2;
    juce::XmlElement main("main");
    auto* version = main.createNewChildElement("version");
    version->setAttribute("major", 1);
    version->setAttribute("minor", 0);
    auto* controller = main.createNewChildElement("controller");
    controller->setAttribute("kind", "keyboard");
    controller->createNewChildElement("id")->setAttribute("ID", juce::String(builtinKeyboardIds[layout]));
    auto* properties = controller->createNewChildElement("properties");
    properties->setAttribute("Model", builtinKeyboardModels[layout]);
    properties->setAttribute("Manufacturer", "Generic");
    properties->setAttribute("Version", "1.0");
    properties->setAttribute("Publisher", "Brennock");
    properties->setAttribute("PCDevice", "");
    properties->setAttribute("MacDevice", "");
    properties->setAttribute("HiRes", "off");
    controller->createNewChildElement("icon")->setAttribute(
        "Data", juce::MemoryBlock(defaultControllerIconPng, defaultControllerIconPngSize).toBase64Encoding());
    auto* mappings = controller->createNewChildElement("mappings");
    auto* input = mappings->createNewChildElement("input-mappings");
    // Stays empty: every row of the table is an input mapping.
    mappings->createNewChildElement("output-mappings");

    for (const auto& row : builtinKeyTable())
    {
        auto* mapping = input->createNewChildElement("mapping");
        mapping->setAttribute("control", row.control);
        const auto& key = azerty ? row.azerty : row.qwerty;
        // The layout's key is chosen first, since builtinPcKey compares against the Mac text of
        // that same layout.
        mapping->createNewChildElement("keyboard")->setAttribute("keys", pc ? builtinPcKey(key, azerty) : key);
        auto* preset = mapping->createNewChildElement("preset");
        preset->setAttribute("name", row.preset);
        auto* parameters = preset->createNewChildElement("parameters");
        for (const auto& [object, key, value] : row.parameters)
        {
            auto* parameter = parameters->createNewChildElement("parameter");
            parameter->setAttribute("object", object);
            parameter->setAttribute("key", key);
            parameter->setAttribute("value", value);
        }
    }
    return main.toString();
}

// The result holds QWERTY first and AZERTY second.
std::vector<core::Ref<Controller>> createBuiltinKeyboards()
{
    std::vector<core::Ref<Controller>> keyboards;
    for (int layout = 0; layout < 2; ++layout)
    {
        // The text is held in a local so that the pointer and byte count stay valid during the
        // factory call.
        const auto text = makeBuiltinKeyboardDocument(layout).toStdString();
        keyboards.push_back(ControllerFactory::getInstance().createBuiltinController(text.data(), text.size()));
    }
    return keyboards;
}

core::Ref<Controller> chooseKeyboardController(const ControllerListBase& list, bool hasStoredId, int32_t storedId,
                                               const juce::String& languageCode)
{
    // A stored id decides alone: whatever findById returns is handed back, without falling back to
    // the language.
    if (hasStoredId)
        return list.findById(storedId);
    const int count = list.getNumControllers(true);
    if (count == 0)
        return nullptr;
    // Index 1 is used only for "fr" and only when a second entry exists; a list with one entry
    // gives that entry for every language.
    return list.getController(languageCode == "fr" && count > 1 ? 1 : 0);
}
} // namespace control
