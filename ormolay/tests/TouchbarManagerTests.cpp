#include "ormolay/components/StylableGenericComponent.h"
#include "ormolay/components/StylableImageButtonComponent.h"
#include "ormolay/tests/TouchbarSupport.h"
#include "settings/TarvelionSettingsProvider.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
const char* const touchbarApplication = R"(<application><head>
    <style><tb background-color="ff102030"/></style>
    <touchbar source="info.xml"/>
    <touchbar source="play.xml"/>
    <touchbar source="tune_audio.xml"/>
    <touchbar source="tune_video.xml"/>
    <touchbar source="broken.xml"/>
  </head><body><block id="bodyBlock"/></body></application>)";

// A page selector holding only a popover (so no text), a button with options and a popover, options alone.
const char* const touchbarPlay = R"xml(<touchbar id="play" default="true">
    <button id="pageSelector"><popover id="pages">
        <block id="menuLabel">menu</block>
        <button id="toInfo" onClick="setActiveTouchbar('info')">Info</button>
        <button id="playMode">inside</button>
      </popover></button>
    <button id="playMode" class="tb">
      Mode
    </button>
    <button id="mixed"><option value="1">One</option><popover id="mixedPage"><block id="m">m</block></popover></button>
    <button id="quantise"><option value="1">1</option><option value="2">2</option></button>
    <progress id="recordLength">Length</progress>
    <slider-horizontal id="gain">Gain</slider-horizontal>
    <componentImage id="snapshot" componentId="bodyBlock"/>
    <waveform id="wave" componentId="noSuchTimeline"/>
    <edit id="editor"/>
    <block id="videoOnlyItem" feature="Sorrelcast">video</block>
    <block id="audioOnlyItem" notFeature="Sorrelcast">audio</block>
  </touchbar>)xml";

/** Sorrelcast switched off (the audio edition) for the test's duration. */
struct AudioEdition
{
    AudioEdition() : previous(tarvelion_engine::TarvelionSettingsProvider::getProductFeatures())
    {
        auto features = previous;
        features.sorrelcast = false;
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features);
    }
    ~AudioEdition() { tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(previous); }
    const decltype(tarvelion_engine::TarvelionSettingsProvider::getProductFeatures()) previous;
};

class TouchbarManagerTest : public test::TouchbarFixture
{
protected:
    bool loadStrip()
    {
        return loadSkin({
            { "application.xml", touchbarApplication },
            { "info.xml", R"(<touchbar id="info"><block id="infoLabel">Info</block></touchbar>)" },
            { "play.xml", touchbarPlay },
            { "tune_audio.xml", R"(<touchbar id="tune" notFeature="Sorrelcast"><block id="tuneAudio"/></touchbar>)" },
            { "tune_video.xml", R"(<touchbar id="tune" feature="Sorrelcast"><block id="tuneVideo"/></touchbar>)" },
            { "broken.xml", R"(<touchbar id="broken"><block id="unclosed"></touchbar>)" },
        });
    }

    std::string touchbarNames() const
    {
        juce::StringArray names;
        for (auto* touchbar : touchbars().getTouchbars())
            names.add(touchbar->getName());
        return names.joinIntoString(" ").toStdString();
    }

    AudioEdition edition;
};
} // namespace

TEST_F(TouchbarManagerTest, DocumentsWaitForThePeerAndAreThenBuiltInOrderAndLaterOnesAtOnce)
{
    ASSERT_TRUE(loadStrip());
    EXPECT_FALSE(touchbars().hasPeer());
    EXPECT_EQ(touchbars().getPendingDocuments().size(), 5);
    EXPECT_TRUE(touchbars().getTouchbars().isEmpty());
    EXPECT_EQ(holder("infoLabel"), nullptr);

    show();
    ASSERT_TRUE(touchbars().hasPeer());
    EXPECT_TRUE(touchbars().getPendingDocuments().isEmpty());
    // The broken document is dropped, and of the pair split by the edition only the audio one is built.
    EXPECT_EQ(touchbarNames(), "info play tune");
    EXPECT_NE(holder("tuneAudio"), nullptr);
    EXPECT_EQ(holder("tuneVideo"), nullptr);
    // Holders are registered, each in its touch bar's hidden container, named by the touch bar.
    auto* label = holder("infoLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getParentComponent(), touchbarNamed("info")->getContainer());
    EXPECT_EQ(touchbarNamed("info")->getContainer()->getComponentID(), "info");
    EXPECT_FALSE(label->isVisible());

    // The default page is attached and shown by the window.
    EXPECT_TRUE(touchbarNamed("play")->isAttached());
    EXPECT_FALSE(touchbarNamed("info")->isAttached());
    EXPECT_EQ(touchbars().getActiveTouchbar(), "play");
    ASSERT_NE(stripWindow(), nullptr);
    EXPECT_EQ(stripWindow()->getTouchBar(), touchbarNamed("play")->getNativeTouchBar());
    EXPECT_TRUE(platform::touchbar::isAutomaticCustomizeTouchBarMenuItemEnabled());

    touchbars().addDocument(R"(<touchbar id="late"><block id="lateLabel">late</block></touchbar>)");
    EXPECT_EQ(touchbarNames(), "info play tune late");
    EXPECT_NE(holder("lateLabel"), nullptr);

    // A reload starts again: the touch bars and their holders go.
    touchbars().clear();
    EXPECT_TRUE(touchbars().getTouchbars().isEmpty());
    EXPECT_EQ(holder("infoLabel"), nullptr);
    EXPECT_EQ(stripWindow()->getTouchBar(), nullptr);
}

TEST_F(TouchbarManagerTest, SwitchingShowsOnlyTheNamedPagesAndAnUnknownNameChangesNothing)
{
    ASSERT_TRUE(loadStrip());
    show();
    touchbars().addDocument(R"(<touchbar id="tune"><block id="secondTune"/></touchbar>)");
    touchbars().addDocument(R"(<touchbar id="c"><block id="cLabel"/></touchbar>)");
    auto* window = stripWindow();
    ASSERT_NE(window, nullptr);

    // Two documents of one id switch together; the default page leaves the window.
    touchbars().setActiveTouchbar("tune");
    auto* firstTune = touchbarNamed("tune", 0);
    auto* secondTune = touchbarNamed("tune", 1);
    ASSERT_NE(secondTune, nullptr);
    EXPECT_TRUE(firstTune->isAttached());
    EXPECT_TRUE(secondTune->isAttached());
    EXPECT_FALSE(touchbarNamed("play")->isAttached());
    EXPECT_TRUE(window->isInResponderChain(*firstTune->getDelegate()));
    EXPECT_TRUE(window->isInResponderChain(*secondTune->getDelegate()));
    EXPECT_FALSE(window->isInResponderChain(*touchbarNamed("play")->getDelegate()));
    EXPECT_EQ(touchbars().getActiveTouchbar(), "tune");

    // Page after page: only the last one named stays attached and in the chain.
    touchbars().setActiveTouchbar("info");
    touchbars().setActiveTouchbar("c");
    EXPECT_EQ(touchbars().getActiveTouchbar(), "c");
    for (auto* touchbar : touchbars().getTouchbars())
    {
        EXPECT_EQ(touchbar->isAttached(), touchbar->getName() == "c") << touchbar->getName();
        EXPECT_EQ(window->isInResponderChain(*touchbar->getDelegate()), touchbar->getName() == "c")
            << touchbar->getName();
    }
    EXPECT_EQ(window->getTouchBar(), touchbarNamed("c")->getNativeTouchBar());

    touchbars().setActiveTouchbar("nothing by that name");
    touchbars().setActiveTouchbar("C"); // names compare exactly
    EXPECT_EQ(touchbars().getActiveTouchbar(), "c");
    EXPECT_EQ(window->getTouchBar(), touchbarNamed("c")->getNativeTouchBar());

    // Switching to the page already shown keeps it shown, linked once.
    touchbars().setActiveTouchbar("c");
    touchbars().setActiveTouchbar("c");
    EXPECT_EQ(window->getNextResponder(), touchbarNamed("c")->getDelegate());
    EXPECT_EQ(window->getNextResponder()->getNextResponder(), nullptr);

    // The window going first: the pages forget it, and switching does nothing more.
    window = nullptr;
    this->window.reset();
    EXPECT_EQ(touchbars().getActiveTouchbar(), "");
    touchbars().setActiveTouchbar("info");
    EXPECT_FALSE(touchbarNamed("info")->isAttached());
}

TEST_F(TouchbarManagerTest, EachTagBecomesItsKindOfItemAndPopoverPagesResolveThroughTheParent)
{
    ASSERT_TRUE(loadStrip());
    show();
    auto* play = touchbarNamed("play");
    ASSERT_NE(play, nullptr);
    play->makeTouchBar();
    EXPECT_EQ(play->getNativeTouchBar()->getDefaultItemIdentifiers(),
              juce::StringArray({ "pageSelector", "playMode", "mixed", "quantise", "recordLength", "gain", "snapshot",
                                  "wave", "audioOnlyItem", platform::touchbar::TouchBar::otherItemsProxyIdentifier }));

    // A page selector holding only its popover has no text; the popover shows the sub page.
    auto* selector = dynamic_cast<TouchbarPopover*>(itemOf(*play, "pageSelector"));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getCollapsedRepresentationLabel(), "");
    ASSERT_EQ(play->getSubTouchbars().size(), 2);
    auto* pages = play->getSubTouchbars()[0];
    EXPECT_EQ(pages->getName(), "pages");
    EXPECT_EQ(selector->getPopoverTouchBar(), pages->getNativeTouchBar());
    EXPECT_EQ(pages->getNativeTouchBar()->getDelegate(), play->getDelegate());
    EXPECT_EQ(pages->getContainer()->getParentComponent(), play->getContainer());
    // Its items come from the parent's delegate; an identifier of both is the parent's own item.
    EXPECT_NE(viewOf<TouchbarLabel>(*play, "menuLabel"), nullptr);
    EXPECT_NE(viewOf<TouchbarButton>(*play, "toInfo"), nullptr);
    EXPECT_EQ(viewOf<TouchbarButton>(*play, "playMode")->getTitle(), "Mode");
    EXPECT_EQ(viewOf<TouchbarButton>(*play, "playMode")->getLayoutComponent()->getParentComponent(),
              play->getContainer());
    auto* inside = pages->getNativeTouchBar()->itemForIdentifier("playMode");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(dynamic_cast<TouchbarButton*>(inside->getView())->getTitle(), "Mode");

    // Options with a popover still make a popover; options alone a scrubber of ten items.
    EXPECT_NE(dynamic_cast<TouchbarPopover*>(itemOf(*play, "mixed")), nullptr);
    auto* scrubber = viewOf<TouchbarScrubber>(*play, "quantise");
    ASSERT_NE(scrubber, nullptr);
    EXPECT_EQ(itemOf(*play, "quantise")->getCustomizationLabel(), "Scrubber");
    EXPECT_EQ(scrubber->numberOfItems(), 10);
    EXPECT_EQ(scrubber->textForItem(9), "9");
    EXPECT_EQ(scrubber->getSelectedIndex(), 0);

    auto* progress = viewOf<TouchbarProgress>(*play, "recordLength");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->getTitle(), "Length");
    auto* slider = dynamic_cast<TouchbarSlider*>(itemOf(*play, "gain"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getLabel(), "Gain");
    EXPECT_EQ(slider->getCustomizationLabel(), "Gain");
    auto* snapshot = viewOf<TouchbarComponentImage>(*play, "snapshot");
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->getProxy().getLayoutComponent(), holder("bodyBlock"));
    EXPECT_EQ(snapshot->getAllowedTouchTypes(), platform::touchbar::View::touchTypeDirect);
    // No component under the id: the waveform stays unbound and empty.
    auto* wave = viewOf<TouchbarWaveform>(*play, "wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->getProxy().getLayoutComponent(), nullptr);
    EXPECT_TRUE(wave->getImage().isNull());
    // Another tag gets its holder only; items whose feature test fails get nothing.
    EXPECT_EQ(itemOf(*play, "editor"), nullptr);
    EXPECT_NE(holder("editor"), nullptr);
    EXPECT_EQ(holder("videoOnlyItem"), nullptr);
    EXPECT_NE(holder("audioOnlyItem"), nullptr);
    EXPECT_EQ(itemOf(*play, "nowhere"), nullptr);

    // Attached, the page takes no more items but popovers.
    const auto count = play->getNativeItems()->size();
    play->addButton("later", "Later", nullptr);
    EXPECT_EQ(play->getNativeItems()->size(), count);
    play->addPopover("laterPopover", "More", nullptr, nullptr);
    EXPECT_EQ(play->getNativeItems()->size(), count + 1);
}
} // namespace ormolay
