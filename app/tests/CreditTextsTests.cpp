#include "app/ProductResources.h"
#include "app/src/CreditTexts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using tarvelion_program::getCreditText;
using tarvelion_program::getProductResource;

TEST(CreditTexts, TheSixAreFoundByNameWithTheirSizesAndMarks)
{
    // Name, size in bytes, whether it starts with a UTF-8 byte-order mark.
    const std::vector<std::tuple<const char*, int, bool>> texts {
        { "CreditsAudioDriver.txt", 331, true }, { "CreditsAudio.txt", 266, true },
        { "CreditsVideo.txt", 266, false },      { "CreditsVideoDriver.txt", 331, false },
        { "CreditsWebsite.txt", 140, true },     { "CreditsAuthors.txt", 96, true },
    };
    for (const auto& [name, expectedSize, marked] : texts)
    {
        int size = -1;
        const char* data = getProductResource(name, size);
        ASSERT_NE(data, nullptr) << name;
        EXPECT_EQ(size, expectedSize) << name;
        EXPECT_EQ(juce::CharPointer_UTF8::isByteOrderMark(data), marked) << name;
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(data, size)) << name;
        const auto text = getCreditText(name);
        EXPECT_FALSE(text.isEmpty()) << name;
        EXPECT_NE(text[0], juce::juce_wchar(0xfeff)) << name << ": the mark is not part of the text";
    }
    // Each edition's acknowledgements name the icon set the skin's pictures are drawn from.
    for (const char* name :
         { "CreditsAudioDriver.txt", "CreditsAudio.txt", "CreditsVideo.txt", "CreditsVideoDriver.txt" })
        EXPECT_TRUE(getCreditText(name).contains("Icons from Tabler Icons, under the MIT licence.")) << name;
    // The driver variants are the plain ones with one line more in front.
    EXPECT_TRUE(getCreditText("CreditsAudioDriver.txt").endsWith(getCreditText("CreditsAudio.txt")));
    EXPECT_TRUE(getCreditText("CreditsVideoDriver.txt").endsWith(getCreditText("CreditsVideo.txt")));
}

TEST(CreditTexts, OtherNamesFindNothing)
{
    for (const char* name : { "", "creditsaudio.txt", "CreditsAudio", "CreditsAudio.txt ", "Missing.txt" })
    {
        int size = 7;
        EXPECT_EQ(getProductResource(name, size), nullptr) << name;
        EXPECT_EQ(size, 0) << name;
        EXPECT_TRUE(getCreditText(name).isEmpty()) << name;
    }
}

TEST(CreditTexts, TheSplashIsACompositeDrawableOf400By304)
{
    juce::ScopedJuceInitialiser_GUI gui;
    int size = 0;
    const char* data = getProductResource("Splash.svg", size);
    ASSERT_NE(data, nullptr);
    const auto drawable = juce::Drawable::createFromImageData(data, static_cast<size_t>(size));
    const auto* composite = dynamic_cast<const juce::DrawableComposite*>(drawable.get());
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->getContentArea(), juce::Rectangle<float>(0, 0, 400, 304));
}
