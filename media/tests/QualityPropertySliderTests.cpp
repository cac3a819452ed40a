/*
 * Shows a QualityPropertySlider in a real window and checks that it follows a property editor's
 * slider and names its positions after the recorder's current format. Values go both ways between
 * the two sliders. The names depend on the format given to the RecorderThread singleton, so that
 * is set before they are checked. The screenshot needs a running X display.
 */
#include "media/recorder/Recorder.h"
#include "media/recorder/UMCWriter.h"
#include "media/tests/MediaTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

namespace qorv
{
namespace
{
/** An opaque window for the slider, so that a screenshot shows it. */
struct QualitySliderWindow final : juce::Component
{
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkslategrey); }
};

TEST(QualityPropertySlider, ShowsTheFormatsQualityNames)
{
    auto* thread = rec::RecorderThread::getInstance();
    auto* editorSlider = new juce::Slider(juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    editorSlider->setRange(0.0, 8.0, 1.0);
    QualityPropertySlider slider(editorSlider);
    EXPECT_EQ(slider.getName(), "QualityPropertySlider");
    EXPECT_EQ(slider.getTextFromValue(3), "3"); // no format yet: the number

    thread->setFormat(new media::AACWriterUMCAudioFormat());
    slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 100, 24);
    QualitySliderWindow window;
    window.setOpaque(true);
    window.setBounds(40, 40, 320, 32);
    window.addAndMakeVisible(slider);
    slider.setBounds(window.getLocalBounds());
    window.addToDesktop(0);
    window.setVisible(true);

    struct Case
    {
        double position;
        const char* shown;
    };
    // Each position differs from the one before, since a JUCE slider sends no change message for a
    // value it already has.
    const Case cases[] = { { 2.0, "96 kbps" }, { 0.0, "64 kbps" }, { 8.0, "320 kbps" } };
    for (const auto& c : cases)
    {
        slider.setValue(c.position, juce::sendNotificationSync);
        tarvelion::test::pumpUntil([&] { return editorSlider->getValue() == c.position; }, 2000);
        EXPECT_EQ(editorSlider->getValue(), c.position); // the editor's own slider follows
        juce::Label* box = nullptr;
        // JUCE keeps a slider's text box as a child Label, so it is searched for among the
        // children.
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child))
                box = label;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getText(), c.shown);
    }
    slider.setValue(2.0, juce::sendNotificationSync);
    // The process id keeps test runs on one machine from overwriting each other's picture.
    const auto shot = media::test::scratchFolder().getParentDirectory().getChildFile(
        "tarvelion-media-quality-slider-" + juce::String((int) getpid()) + ".png");
    // Until the window is on the screen and painted (a busy machine maps it late).
    const bool painted = tarvelion::test::pumpUntil(
        [&] {
            // Output without a leading number reads as 0.0, so the attempt is repeated. The grey
            // background alone lifts the mean above 0: this proves painting, not the right text.
            tarvelion::test::runXTool({ "import", "-window", tarvelion::test::xId(tarvelion::test::xWindowOf(window)),
                                        shot.getFullPathName() });
            return tarvelion::test::runXTool({ "convert", shot.getFullPathName(), "-format", "%[mean]", "info:" })
                       .getDoubleValue()
                   > 0.0;
        },
        30000);
    EXPECT_TRUE(painted) << "the screenshot shows nothing";
    shot.deleteFile();

    editorSlider->setValue(5.0, juce::sendNotificationSync); // and the other way
    EXPECT_EQ(slider.getValue(), 5.0);
    window.removeFromDesktop();
    rec::RecorderThread::deleteInstance();
}
} // namespace
} // namespace qorv
