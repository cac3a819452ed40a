#include "control/ModifierMask.h"

#include <gtest/gtest.h>

using control::ModifierKind;
using control::ModifierMask;

namespace
{
/** Every modifier back to no kind after each test: the kinds are one process-wide table. */
class ModifierMaskTest : public ::testing::Test
{
protected:
    void TearDown() override { clearKinds(); }

    static void clearKinds()
    {
        for (int n = 10; n >= 1; --n)
            ModifierMask::setModifierKind(n, ModifierKind::None);
    }
    static void latchAndSelector()
    {
        ModifierMask::setModifierKind(1, ModifierKind::Latch);
        ModifierMask::setModifierKind(2, ModifierKind::Selector);
    }
};
} // namespace

TEST_F(ModifierMaskTest, LatchesAndSelectorsShareTwelveBits)
{
    latchAndSelector();
    ModifierMask mask;
    EXPECT_TRUE(mask.isEmpty());
    mask.setLatch(1, true);
    EXPECT_EQ(mask.getValue(), 1u);
    mask.setSelector(2, 5);
    EXPECT_EQ(mask.getValue(), 1u + (5u << 1));
    EXPECT_EQ(mask.toString(), "ML1, MS2=5");
    EXPECT_TRUE(mask.getLatch(1));
    EXPECT_EQ(mask.getSelector(2), 5);
    mask.setSelector(2, 9); // only three bits: a neighbour is never touched
    EXPECT_EQ(mask.getSelector(2), 1);
    EXPECT_TRUE(mask.getLatch(1));
    mask.setLatch(1, false);
    EXPECT_EQ(mask.toString(), "MS2=1");

    // Numbers without a field.
    EXPECT_FALSE(mask.getLatch(11));
    EXPECT_EQ(mask.getSelector(0), 0);
    const auto before = mask.getValue();
    mask.setLatch(11, true);
    mask.setSelector(-1, 3);
    EXPECT_EQ(mask.getValue(), before);
    EXPECT_EQ(ModifierMask::getModifierKind(11), ModifierKind::None);
    EXPECT_FALSE(ModifierMask::setModifierKind(11, ModifierKind::Latch));
    EXPECT_EQ(ModifierMask::getFullMask(), 4095u);
}

TEST_F(ModifierMaskTest, KindsThatWouldSpillPastBitElevenAreRefused)
{
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(ModifierMask::setModifierKind(n, ModifierKind::Selector));
    EXPECT_FALSE(ModifierMask::setModifierKind(5, ModifierKind::Selector)); // a fifth selector
    EXPECT_EQ(ModifierMask::getModifierKind(5), ModifierKind::None);
    EXPECT_FALSE(ModifierMask::setModifierKind(5, ModifierKind::Latch));

    // Undefined modifiers below a defined one take three bits each in the offsets.
    clearKinds();
    EXPECT_TRUE(ModifierMask::setModifierKind(4, ModifierKind::Selector)); // bits 9 to 11
    EXPECT_FALSE(ModifierMask::setModifierKind(5, ModifierKind::Latch));   // would be bit 12
    EXPECT_FALSE(ModifierMask::setModifierKind(5, ModifierKind::Selector));
    EXPECT_EQ(ModifierMask::getModifierKind(5), ModifierKind::None);
    // A lower modifier that grows pushes a higher one out: refused as well.
    clearKinds();
    EXPECT_TRUE(ModifierMask::setModifierKind(1, ModifierKind::Latch));
    EXPECT_TRUE(ModifierMask::setModifierKind(2, ModifierKind::Latch));
    EXPECT_TRUE(ModifierMask::setModifierKind(5, ModifierKind::Selector));  // bits 8 to 10 (3 and 4 count 3 each)
    EXPECT_FALSE(ModifierMask::setModifierKind(1, ModifierKind::Selector)); // would move 5 to bits 10 to 12
    EXPECT_EQ(ModifierMask::getModifierKind(1), ModifierKind::Latch);

    ModifierMask mask;
    mask.setSelector(5, 7);
    EXPECT_EQ(mask.getSelector(5), 7);
    EXPECT_EQ(mask.getValue(), 7u << 8);
}

TEST_F(ModifierMaskTest, ModifierTenHasAFieldWhenTheBitsAllow)
{
    for (int n = 1; n <= 10; ++n)
        ModifierMask::setModifierKind(n, ModifierKind::Latch);
    ModifierMask mask;
    EXPECT_TRUE(mask.fromString("ML10"));
    EXPECT_EQ(mask.getValue(), 1u << 9);
    EXPECT_EQ(mask.toString(), "ML10");

    ModifierMask::setModifierKind(10, ModifierKind::Selector); // bits 9 to 11
    EXPECT_TRUE(mask.fromString("MS10=7"));
    EXPECT_EQ(mask.getValue(), 7u << 9);
    EXPECT_EQ(mask.toString(), "MS10=7");

    // Undefining modifier 9 would give it three bits (8 to 10) and push selector 10 to bit 13.
    EXPECT_FALSE(ModifierMask::setModifierKind(9, ModifierKind::None));
    EXPECT_EQ(ModifierMask::getModifierKind(9), ModifierKind::Latch);
}

TEST_F(ModifierMaskTest, Reading)
{
    latchAndSelector();
    struct Case
    {
        const char* text;
        bool reads;
        uint32_t value;
    };
    const Case cases[] = {
        { "", true, 0 },
        { "ML1", true, 1 },
        { "ML1, MS2=5", true, 11 },
        { " MS2=5 ,ML1 ", true, 11 },
        { "ML1,", true, 1 },
        { "MX1", true, 0 },      // other kinds of item are skipped
        { "ML1, XY", false, 1 }, // what was read before the failure stays
        { "MS2=8", false, 0 },
        { "MS2=", false, 0 },
        { "MS2", false, 0 },
        { "ML11", false, 0 },
        { "ML0", false, 0 },
        { "ML01", false, 0 },
        { "ML1x", false, 0 },
        { "ML99999999999999999999", false, 0 },
        { "M", false, 0 },
        { "ML1,,ML3", false, 1 },
        { "xML1", false, 0 },
    };
    for (const auto& c : cases)
    {
        ModifierMask mask(0x800);
        EXPECT_EQ(mask.fromString(c.text), c.reads) << c.text;
        EXPECT_EQ(mask.getValue(), c.value) << c.text;
    }
}

TEST_F(ModifierMaskTest, Xml)
{
    latchAndSelector();
    juce::XmlElement element("control");
    ModifierMask mask;
    mask.writeToXml(element);
    EXPECT_FALSE(element.hasAttribute("modifiers"));
    mask.setSelector(2, 3);
    mask.writeToXml(element);
    EXPECT_EQ(element.getStringAttribute("modifiers"), "MS2=3");

    ModifierMask read;
    EXPECT_TRUE(read.readFromXml(element));
    EXPECT_EQ(read, mask);
    element.setAttribute("modifiers", "MS2=9");
    EXPECT_FALSE(read.readFromXml(element));
    EXPECT_TRUE(read.readFromXml(juce::XmlElement("empty")));
    EXPECT_TRUE(read.isEmpty());
}
