/*
 * Checks the controller info with its icon and editor window, the channel chooser, and the
 * painting of the mapping buttons. The image tests draw into a transparent picture or hand over a
 * plain red one, then read the alpha of single pixels to see what was covered. The editor and
 * chooser tests run the message loop for a moment, because text and selection changes are
 * announced by message and not at once.
 */
#include "control/ChannelChooser.h"
#include "control/ControllerInfo.h"
#include "control/MappingButtonPainting.h"

#include <gtest/gtest.h>

namespace control
{
namespace
{
// Starts transparent and is then filled with opaque red, so the alpha of a fitted icon shows which
// part the source covers.
juce::Image controllerInfoTestImage(int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), juce::Colours::red);
    return image;
}

float controllerInfoTestAlpha(const juce::Image& image, int x, int y) { return image.getPixelAt(x, y).getFloatAlpha(); }
} // namespace

TEST(ControllerInfoTest, IconsAreFittedTo64By64)
{
    juce::ScopedJuceInitialiser_GUI juce;
    struct Case
    {
        int w, h;
        juce::Rectangle<int> covered; // the opaque part of the result
    };
    // Each side is held to 64 on its own and the result is centred. An image of 100 by 40 becomes
    // 64 by 40 with (64 - 40) / 2 = 12 empty rows above and below. One of 32 by 32 is not enlarged
    // and gets a margin of 16.
    for (const Case& c : { Case { 100, 40, { 0, 12, 64, 40 } }, Case { 32, 32, { 16, 16, 32, 32 } },
                           Case { 200, 100, { 0, 0, 64, 64 } }, Case { 40, 100, { 12, 0, 40, 64 } },
                           Case { 64, 64, { 0, 0, 64, 64 } } })
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        ControllerInfo info;
        info.setIcon(controllerInfoTestImage(c.w, c.h));
        const juce::Image icon = info.getIcon();
        ASSERT_EQ(icon.getBounds(), juce::Rectangle<int>(0, 0, 64, 64));
        // Goes through every pixel, so a shift by a single row or column is caught.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(controllerInfoTestAlpha(icon, x, y) > 0.5f, c.covered.contains(x, y)) << x << "," << y;
    }
    ControllerInfo info;
    info.setIcon(controllerInfoTestImage(10, 10));
    // An invalid image must not leave the info without a usable icon.
    info.setIcon(juce::Image());
    EXPECT_TRUE(info.getIcon().isValid());
}

TEST(ControllerInfoTest, DefaultsFillOnlyWhatIsEmpty)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ControllerInfo info;
    info.setProperty(ControllerInfo::model, "Mine");
    info.fillDefaults();
    // Listed in the order of the property indexes. The model was set beforehand and is kept, and
    // the two empty texts belong to properties that have no default.
    const char* expected[] = { "Mine", "Manufacturer", "0.0", "Publisher", "", "", "off" };
    for (int i = 0; i < ControllerInfo::getNumProperties(false); ++i)
        EXPECT_EQ(info.getProperty(i), expected[i]) << ControllerInfo::getPropertyKey(i);
    ASSERT_TRUE(info.getIcon().isValid());
    EXPECT_EQ(info.getIcon().getWidth(), 64);

    ControllerInfo own;
    // Already 64 by 64, so it is taken over without a margin and the pixel at 5,5 stays red unless
    // the defaults replace the icon.
    own.setIcon(controllerInfoTestImage(64, 64));
    own.fillDefaults();
    EXPECT_EQ(own.getIcon().getPixelAt(5, 5), juce::Colours::red);
    const ControllerInfo copy(&own);
    EXPECT_EQ(copy.getIcon().getPixelAt(5, 5), juce::Colours::red);
    EXPECT_EQ(copy.getProperty(ControllerInfo::hiRes), "off");
}

TEST(ControllerInfoTest, WindowEditsACopyAndTheIconEditorTakesOneImageFile)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ControllerInfo original;
    original.setProperty(ControllerInfo::model, "Before");
    ControllerInfoWindow window(original, nullptr);
    auto* model = window.getEditor().getPropertyEditor(ControllerInfo::model);
    ASSERT_NE(model, nullptr);
    model->getTextEditor().setText("After", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50); // text changes are announced by message
    EXPECT_EQ(window.getInfo().getProperty(ControllerInfo::model), "After");
    EXPECT_EQ(original.getProperty(ControllerInfo::model), "Before");

    auto& icons = window.getEditor().getIconEditor();
    // The ending is compared without regard to case, so PNG passes. An unsupported ending or more
    // than one file is refused.
    EXPECT_TRUE(icons.isInterestedInFileDrag({ "/x/logo.PNG" }));
    EXPECT_FALSE(icons.isInterestedInFileDrag({ "/x/logo.bmp" }));
    EXPECT_FALSE(icons.isInterestedInFileDrag({ "/x/a.png", "/x/b.png" }));
}

TEST(ChannelChooserTest, ShowsTheListWithItsSelectionWithoutAChangeMessage)
{
    juce::ScopedJuceInitialiser_GUI juce;
    struct Counter : juce::ComboBox::Listener
    {
        void comboBoxChanged(juce::ComboBox*) override { ++changes; }
        int changes = 0;
    } counter;
    ChannelChooser chooser;
    EXPECT_EQ(chooser.getName(), "ChannelChooser");
    // Attached before the channels are set, so a message from either call of setChannels would be
    // counted.
    chooser.addListener(&counter);
    ChannelList old;
    old.add(9, "Old");
    // Gives the chooser a list to replace. If the old entry stayed, there would be four items
    // below.
    chooser.setChannels(old);
    ChannelList list;
    for (const int device : { 1, 2, 3 })
        list.add(device * 10, "Deck " + juce::String(device));
    list.setSelectedIndex(2);
    chooser.setChannels(list);
    EXPECT_EQ(chooser.getNumItems(), 3);
    EXPECT_EQ(chooser.getText(), "Deck 3");
    EXPECT_EQ(chooser.getSelectedChannel(), 30);
    // Item ids count rows from 1 and are not channel numbers: row 1 stands for channel 10.
    chooser.setSelectedId(1, juce::dontSendNotification);
    EXPECT_EQ(chooser.getSelectedChannel(), 10);
    // A combo box announces changes later by message, so the loop has to run before the count of
    // zero means anything.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(counter.changes, 0);
    chooser.removeListener(&counter);
}

TEST(MappingButtonPaintingTest, DiscAlphaFollowsTheStateAndTheSignIsCutOut)
{
    juce::ScopedJuceInitialiser_GUI juce;
    struct Case
    {
        const char* name;
        MappingGlyph glyph;
        bool over, down, enabled;
        float alpha;
    };
    // Pressed outranks the mouse being over the button. Of the two disabled cases, edit fades to
    // 0.1 even under the mouse, while plus keeps its idle 0.3.
    const Case cases[] = {
        { "idle", MappingGlyph::plus, false, false, true, 0.3f },
        { "over", MappingGlyph::minus, true, false, true, 0.5f },
        { "pressed", MappingGlyph::plus, true, true, true, 0.7f },
        { "disabled edit under the mouse", MappingGlyph::edit, true, false, false, 0.1f },
        { "disabled plus", MappingGlyph::plus, false, false, false, 0.3f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::Image image(juce::Image::ARGB, 104, 104, true);
        {
            // The graphics object lives in a scope of its own, so the drawing is finished before
            // the pixels are read.
            juce::Graphics g(image);
            drawGlyphButton(g, image.getBounds(), juce::Colours::white, c.glyph, MappingVariant::simple, c.over, c.down,
                            c.enabled);
        }
        EXPECT_NEAR(controllerInfoTestAlpha(image, 52, 12), c.alpha, 0.01f); // the disc above the sign
        EXPECT_NEAR(controllerInfoTestAlpha(image, 52, 52), 0.0f, 0.01f);    // the sign's centre is a hole
        EXPECT_NEAR(controllerInfoTestAlpha(image, 1, 1), 0.0f, 0.01f);      // outside the inset bounds
    }

    // Pressed and focused: the glyph at 0.7, the outline at 0.4.
    juce::Image image(juce::Image::ARGB, 104, 104, true);
    {
        juce::Graphics g(image);
        drawGlyphButton(g, image.getBounds(), juce::Colours::white, MappingGlyph::plus, MappingVariant::simple, true,
                        true);
        drawHighlight(g, image.getBounds(), juce::Colours::white, true);
    }
    EXPECT_NEAR(controllerInfoTestAlpha(image, 52, 12), 0.7f, 0.01f);
    // Row 0 lies outside the inset disc, so the alpha there comes from the outline alone.
    EXPECT_NEAR(controllerInfoTestAlpha(image, 52, 0), 0.4f, 0.01f);
}
} // namespace control
