/*
 * Checks the buttons of a mapping row: which ones fit, what removing does, how wide a change
 * button gets and what the icon buttons paint. RowWorld supplies an editor bound to a custom
 * controller, and each test builds rows or single buttons on it directly, without opening the
 * tree. Clicks go through the buttons themselves, while ModalAnswers records the menus that come
 * up and picks an item.
 */
#include "controlui/tests/ControlUiTestSupport.h"

namespace control::test
{
namespace
{
using Editor = EventMappingEditor;

/** Rows over the keyboard mapping of a custom controller. */
struct RowWorld : ControlUiWorld
{
    RowWorld()
    {
        ControllerToolbarAddButton::createController(list, *mapping);
        editor.setControllerMapping(mapping);
    }

    void addMappings(const ControlAddress& address, const std::vector<char>& keys)
    {
        // Keys are added in order to a pad without mappings, so index i belongs to keys[i].
        for (const char key : keys)
            mapping->getInputMappings()->addMapping(address, keyboardPress(key),
                                                    KeyboardWorld::preset("Trigger Button"), -1);
    }

    Editor editor;
};
} // namespace

TEST_F(RowWorld, OneMappingIsRemovedAtOnceAndANarrowRowLeadsToTheHiddenOnesThroughItsMenu)
{
    const auto pad = padAddress(2, 1);
    addMappings(pad, { 'A' });
    {
        Editor::SimpleMappingRow row(editor, pad);
        ModalAnswers answers;
        // A row holds one change button per mapping, then menu, remove and add, so with one
        // mapping remove is child 2. triggerClick posts the click, hence the wait.
        dynamic_cast<Editor::MappingButton*>(row.getChildComponent(2))->triggerClick();
        ASSERT_TRUE(pumpUntil([&] { return mapping->getInputMappings()->getNumMappings(pad) == 0; }));
        EXPECT_TRUE(answers.seen.empty()) << "no confirmation, no menu";
    }

    addMappings(pad, { 'A', 'B', 'C' });
    Editor::SimpleMappingRow row(editor, pad);
    ASSERT_EQ(row.getNumChildComponents(), 6);
    const auto visibleChangeButtons = [&] {
        std::string shown;
        for (int i = 0; i < 3; ++i)
            shown += row.getChildComponent(i)->isVisible() ? '1' : '0';
        return shown;
    };
    auto* menuButton = row.getChildComponent(3);
    // Each change button is 4 heights (72 px) wide at least, the three icon buttons 18 px each, with
    // a pixel between buttons; the name keeps 44 px.
    struct Case
    {
        int width;
        const char* shown;
    };
    // Name and icon buttons take 44 + 3 × 18 = 98 px, and each change button at least 73 with its
    // gap, a few single pixels aside. Three need 317 and fit into 400; two need 244 and fit into
    // 250 but not 200; one needs 171 and fits into 200 but not 100. The earliest mappings are
    // hidden first.
    for (const auto& c : { Case { 400, "111" }, Case { 250, "011" }, Case { 200, "001" }, Case { 100, "000" } })
    {
        row.setBounds(0, 0, c.width, 20);
        EXPECT_EQ(visibleChangeButtons(), c.shown) << c.width;
        // The menu is there to reach hidden mappings, so it is enabled only while a change button
        // is missing.
        EXPECT_EQ(menuButton->isEnabled(), std::string(c.shown) != "111") << c.width;
    }
    // The menu lists every mapping: its last item is the third mapping.
    row.setBounds(0, 0, 200, 20);
    ModalAnswers answers([](juce::Component&) { return 3; });
    dynamic_cast<Editor::MappingButton*>(row.getChildComponent(4))->triggerClick(); // remove
    ASSERT_TRUE(pumpUntil([&] { return mapping->getInputMappings()->getNumMappings(pad) == 2; }));
    EXPECT_EQ(answers.seen.size(), 1u);
    EventMapping kept;
    // Removing the third of A, B, C leaves B at index 1; had the first or second gone, C would be
    // there.
    mapping->getInputMappings()->getMapping(pad, 1, kept);
    EXPECT_EQ(kept.getFirstEvent().toString(), keyboardPress('B').toString());
}

TEST_F(RowWorld, AChangeButtonIsFourToEightHeightsWideWhateverItsLabel)
{
    const auto pad = padAddress(1, 1);
    struct Case
    {
        juce::String label;
        int height;
    };
    // At height 18 the bounds are 72 and 144 px, at 40 they are 160 and 320. The single letter
    // tries the lower bound, the 60 letters the upper one.
    for (const auto& c : { Case { "A", 18 }, Case { "A", 40 }, Case { "Shift + Ctrl + Page Down", 18 },
                           Case { juce::String::repeatedString("W", 60), 18 }, Case { "Q", 0 } })
    {
        Editor::SimpleMappingChangeButton button(editor, pad, c.label, 0);
        const int width = button.getPreferredWidth(c.height);
        if (c.height == 0)
            EXPECT_EQ(width, 0);
        else
        {
            EXPECT_GE(width, 4 * c.height) << c.label;
            EXPECT_LE(width, 8 * c.height) << c.label;
        }
    }
    // Between the bounds the label's width decides.
    Editor::SimpleMappingChangeButton shortOne(editor, pad, "Shift + A", 0),
        longOne(editor, pad, "Shift + Ctrl + A", 0);
    // The strict comparison would fail if both labels were clamped to the same bound.
    EXPECT_LT(shortOne.getPreferredWidth(18), longOne.getPreferredWidth(18));
}

TEST_F(RowWorld, TheSixGlyphButtonsPaintTheGlyphOfTheirClass)
{
    const auto pad = padAddress(1, 1);
    Editor::SimpleMappingCreateButton simpleCreate(editor, pad);
    Editor::SimpleMappingRemoveButton simpleRemove(editor, pad);
    Editor::SimpleMappingEditButton simpleEdit(editor, pad);
    Editor::ComplexMappingCreateButton complexCreate(editor, pad);
    Editor::ComplexMappingRemoveButton complexRemove(editor, pad);
    Editor::ComplexMappingEditButton complexEdit(editor, pad, 1, "Pads");
    struct Case
    {
        juce::Button* button;
        MappingGlyph glyph;
        MappingVariant variant;
        juce::Colour colour;
    };
    const Case cases[] = {
        { &simpleCreate, MappingGlyph::plus, MappingVariant::simple, editor.getAddColour() },
        { &simpleRemove, MappingGlyph::minus, MappingVariant::simple, editor.getRemoveColour() },
        { &simpleEdit, MappingGlyph::edit, MappingVariant::simple, editor.getEditColour() },
        { &complexCreate, MappingGlyph::plus, MappingVariant::complex, editor.getAddColour() },
        { &complexRemove, MappingGlyph::minus, MappingVariant::complex, editor.getRemoveColour() },
        { &complexEdit, MappingGlyph::edit, MappingVariant::complex, editor.getEditColour() },
    };
    const auto pixels = [](const juce::Image& image) {
        juce::MemoryBlock bytes;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Read pixel by pixel, so neither the image format nor padding at the end of a
                // line affects the comparison.
                const auto argb = image.getPixelAt(x, y).getARGB();
                bytes.append(&argb, sizeof(argb));
            }
        return bytes;
    };
    std::vector<juce::MemoryBlock> painted;
    for (const auto& c : cases)
    {
        c.button->setSize(27, 18);
        juce::Image expected(juce::Image::ARGB, 27, 18, true);
        {
            // The inner block ends the Graphics object, and with it the drawing, before the pixels
            // are read.
            juce::Graphics g(expected);
            drawGlyphButton(g, { 0, 0, 27, 18 }, c.colour, c.glyph, c.variant, false, false, true);
        }
        const auto image = c.button->createComponentSnapshot(c.button->getLocalBounds());
        EXPECT_EQ(pixels(image), pixels(expected)) << c.button->getTooltip();
        painted.push_back(pixels(image));
    }
    // If drawGlyphButton ignored the glyph or the variant, the comparison above could still pass.
    // Comparing all 15 pairs shows that the six buttons really differ.
    for (size_t i = 0; i < painted.size(); ++i)
        for (size_t j = i + 1; j < painted.size(); ++j)
            EXPECT_NE(painted[i], painted[j]) << i << " and " << j << " look alike";
}
} // namespace control::test
