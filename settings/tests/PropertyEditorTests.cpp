/*
 * Checks the objects that describe how a setting is edited: which kinds of PropertyValue they
 * accept, whether clone() reproduces class and parameters, and how the int editor expresses that
 * it has no double-click value. The acceptance test holds its editors through the PropertyEditor
 * base class and compares them with a table of booleans, matched purely by position. The clone
 * test goes through cloneAs, which turns the base pointer from clone() back into the concrete
 * class so that its getters can be read. No editor component is created and no JUCE initialiser is
 * set up.
 */
#include "settings/ColourPropertyValue.h"
#include "settings/IntPairPropertyValue.h"
#include "settings/PropertyEditor.h"
#include "settings/PropertyEditors.h"
#include "settings/StringPropertyEditorComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace settings;

namespace
{
// Returns a clone under its concrete type, or nullptr after recording a failure. The check is an
// EXPECT because gtest's fatal ASSERT macros need a function returning void; callers stop on the
// null with their own ASSERT_NE.
template <typename T>
std::unique_ptr<T> cloneAs(const T& editor)
{
    std::unique_ptr<PropertyEditor> copy(editor.clone());
    auto* typed = dynamic_cast<T*>(copy.get());
    EXPECT_NE(typed, nullptr) << "a clone is of another class";
    if (typed == nullptr)
        return nullptr;
    // Ownership moves from the base pointer to the typed one. The release comes after the cast has
    // succeeded, so a clone of the wrong class is still deleted by copy on the early return.
    copy.release();
    return std::unique_ptr<T>(typed);
}
} // namespace

TEST(PropertyEditor, EachEditorAcceptsTheKindsOfValueItSuits)
{
    struct Editor
    {
        const char* name;
        std::unique_ptr<PropertyEditor> editor;
    };
    // Filled with push_back because the elements hold a unique_ptr: an initializer list would have
    // to copy them.
    std::vector<Editor> editors;
    editors.push_back({ "Default", std::make_unique<DefaultPropertyEditor>() });
    editors.push_back({ "String", std::make_unique<StringPropertyEditor>() });
    editors.push_back({ "Bool", std::make_unique<BoolPropertyEditor>("On", false, false) });
    editors.push_back({ "Int", std::make_unique<IntPropertyEditor>(0, 10) });
    editors.push_back({ "Double", std::make_unique<DoublePropertyEditor>(0, 2, 0.0, 1.0, 0.1) });
    editors.push_back({ "File", std::make_unique<FilePropertyEditor>("Browse", true, "Folder", "") });
    editors.push_back({ "OpaqueColour", std::make_unique<OpaqueColourPropertyEditor>() });
    editors.push_back({ "TransparentColour", std::make_unique<TransparentColourPropertyEditor>() });
    editors.push_back({ "List", std::make_unique<ListPropertyEditor>(juce::StringArray { "a", "b" }) });
    editors.push_back({ "Enumerable", std::make_unique<EnumerablePropertyEditor>(juce::StringArray { "a" },
                                                                                 juce::StringArray {}, false) });

    // The order here is the column order of the table below, and a failure message gives just the
    // index: "Int, value 4" means the text. The two colours differ in alpha, ff against 80, and
    // both colour editors take the first and refuse the second.
    const PropertyValue values[] = {
        PropertyValue(),
        PropertyValue(true),
        PropertyValue(3),
        PropertyValue(0.5),
        PropertyValue(juce::String("text")),
        PropertyValue(ColourPropertyValue(juce::Colour(0xff102030))),
        PropertyValue(ColourPropertyValue(juce::Colour(0x80102030))),
        PropertyValue(IntPairPropertyValue(1, 2)),
    };
    // Columns: none, bool, int, double, string, opaque colour, translucent colour, int pair.
    const std::vector<std::vector<bool>> expected = {
        { false, true, true, true, true, true, true, true },       // Default
        { false, false, false, false, true, false, false, false }, // String
        { false, true, true, true, true, true, true, true },       // Bool
        { false, false, true, true, false, false, false, false },  // Int
        { false, false, true, true, false, false, false, false },  // Double
        { false, false, false, false, true, false, false, false }, // File
        { false, false, false, false, false, true, false, false }, // OpaqueColour
        { false, false, false, false, false, true, false, false }, // TransparentColour: the same test
        { false, false, true, false, true, false, false, false },  // List
        { false, false, true, false, true, false, false, false },  // Enumerable
    };

    // Fatal, because the loop indexes expected by the editor's position: an editor added without
    // its row would read past the end.
    ASSERT_EQ(editors.size(), expected.size());
    for (size_t e = 0; e < editors.size(); ++e)
    {
        for (size_t v = 0; v < std::size(values); ++v)
            EXPECT_EQ(editors[e].editor->acceptsValue(values[v]), expected[e][v]) << editors[e].name << ", value " << v;
        EXPECT_FALSE(editors[e].editor->hasFixedHeight()) << editors[e].name;
        EXPECT_EQ(editors[e].editor->getFixedHeight(), 0) << editors[e].name;
    }
}

TEST(PropertyEditor, ClonesKeepEveryParameter)
{
    const BoolPropertyEditor boolEditor("Loop", true, true);
    auto boolClone = cloneAs(boolEditor);
    ASSERT_NE(boolClone, nullptr);
    EXPECT_EQ(boolClone->getText(), "Loop");
    EXPECT_TRUE(boolClone->isTextButton());
    EXPECT_TRUE(boolClone->isInverted());

    // Not const, because the slider style is set after construction. A new IntPropertyEditor
    // starts with style 2, as the last test shows, so reading 6 from the clone proves that the
    // current state is copied and not just the constructor's arguments.
    IntPropertyEditor intEditor(1, 100, 3, 2.5);
    intEditor.setSliderStyle(6);
    auto intClone = cloneAs(intEditor);
    ASSERT_NE(intClone, nullptr);
    EXPECT_EQ(intClone->getMinimum(), 1);
    EXPECT_EQ(intClone->getMaximum(), 100);
    EXPECT_EQ(intClone->getDoubleClickValue(), 3);
    EXPECT_TRUE(intClone->hasDoubleClickValue());
    EXPECT_EQ(intClone->getFactor(), 2.5);
    EXPECT_EQ(intClone->getSliderStyle(), 6);

    // The fractions are exact in binary, so the getters can be compared with plain equality.
    const DoublePropertyEditor doubleEditor(1, 4, -1.5, 2.5, 0.25);
    auto doubleClone = cloneAs(doubleEditor);
    ASSERT_NE(doubleClone, nullptr);
    EXPECT_EQ(doubleClone->getSliderStyle(), 1);
    EXPECT_EQ(doubleClone->getTextBoxPosition(), 4);
    EXPECT_EQ(doubleClone->getMinimum(), -1.5);
    EXPECT_EQ(doubleClone->getMaximum(), 2.5);
    EXPECT_EQ(doubleClone->getInterval(), 0.25);

    const FilePropertyEditor fileEditor("Choose...", true, "Recordings", "*.wav;*.aif");
    auto fileClone = cloneAs(fileEditor);
    ASSERT_NE(fileClone, nullptr);
    EXPECT_EQ(fileClone->getBrowseButtonText(), "Choose...");
    EXPECT_TRUE(fileClone->choosesDirectory());
    EXPECT_EQ(fileClone->getTitle(), "Recordings");
    EXPECT_EQ(fileClone->getWildcard(), "*.wav;*.aif");

    // The empty item has to survive the copy, or FLAC would move from index 2 to index 1.
    const ListPropertyEditor listEditor({ "WAV", "", "FLAC" });
    auto listClone = cloneAs(listEditor);
    ASSERT_NE(listClone, nullptr);
    EXPECT_EQ(listClone->getItems(), juce::StringArray({ "WAV", "", "FLAC" }));

    const EnumerablePropertyEditor enumerableEditor({ "Left", "Right" }, { "to the left", "to the right" }, true);
    auto enumerableClone = cloneAs(enumerableEditor);
    ASSERT_NE(enumerableClone, nullptr);
    EXPECT_EQ(enumerableClone->getItems(), juce::StringArray({ "Left", "Right" }));
    EXPECT_EQ(enumerableClone->getTooltips(), juce::StringArray({ "to the left", "to the right" }));
    EXPECT_TRUE(enumerableClone->isVertical());

    // These editors take no parameters, so a non-null result, meaning the clone has the same
    // class, is the whole check.
    EXPECT_NE(cloneAs(DefaultPropertyEditor()), nullptr);
    EXPECT_NE(cloneAs(StringPropertyEditor()), nullptr);
    EXPECT_NE(cloneAs(OpaqueColourPropertyEditor()), nullptr);
    EXPECT_NE(cloneAs(TransparentColourPropertyEditor()), nullptr);
}

TEST(PropertyEditor, IntEditorWithoutDoubleClickValue)
{
    // Without a third argument the double-click value is one below the minimum, here 5 - 1 = 4,
    // which lies outside 5..9 and so counts as absent.
    IntPropertyEditor editor(5, 9);
    EXPECT_EQ(editor.getDoubleClickValue(), 4);
    EXPECT_FALSE(editor.hasDoubleClickValue());
    EXPECT_EQ(editor.getFactor(), 1.0);
    EXPECT_EQ(editor.getSliderStyle(), 2);

    // Both ends of the range are valid double-click values: 1 and 100 count as present, 101 does
    // not.
    EXPECT_TRUE(IntPropertyEditor(1, 100, 1, 1.0).hasDoubleClickValue());
    EXPECT_TRUE(IntPropertyEditor(1, 100, 100, 1.0).hasDoubleClickValue());
    EXPECT_FALSE(IntPropertyEditor(1, 100, 101, 1.0).hasDoubleClickValue());
}
