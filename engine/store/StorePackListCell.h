#pragma once

#include "engine/session/PreviewPad.h"
#include "engine/store/Inapplist.h"
#include "engine/store/MultiLineLabelLookAndFeel.h"
#include "engine/store/PriceButon.h"
#include "engine/store/Store.h"
#include "plinth/widgets/ImageURLComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace tarvelion_engine
{
/** One row of the store's pack list: artwork, title, description, tempo and key, a play button
    for the pack's preview on the session's preview pad, and the price buttons. The store's and the
    pad's news may come from any thread; the row changes its children on the message thread. */
class StorePackListCell : public juce::Component,
                          private juce::AsyncUpdater,
                          private juce::Button::Listener,
                          private Store::StoreItemListener,
                          private PreviewPad::Listener,
                          private Pad::Listener
{
public:
    StorePackListCell();
    ~StorePackListCell() override;

    /** Shows the pack; the pack the row already shows changes nothing. */
    void setItem(Inapplist::Item item);

    const juce::String& getProductId() const noexcept { return productId; }
    const juce::String& getPreviewAddress() const noexcept { return previewAddress; }
    PriceButon& getMainPriceButton() noexcept { return mainPrice; }
    PriceButon& getSecondPriceButton() noexcept { return secondPrice; }
    juce::DrawableButton& getPlayButton() noexcept { return playButton; }
    /** Whether the play button shows the stop image. */
    bool showsStopImage() const noexcept { return showingStop; }
    double getPreviewPosition() const noexcept { return previewPosition.load(); }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }

    /** The preview address of a preview and a product id. */
    static juce::String makePreviewAddress(const juce::String& preview, const juce::String& productId);

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void buttonClicked(juce::Button* button) override;
    void storeItemProgressChanged(const juce::String& id, double progress) override;
    void previewStateChanged(PreviewPad& pad, bool playing) override;
    void padPositionChanged(Pad* pad, double position) override;
    void handleAsyncUpdate() override;

    PriceButon& activeButton() { return secondPrice.isVisible() ? secondPrice : mainPrice; }
    void updatePlayImage();
    static PreviewPad* previewPad();

    juce::Font titleFont { 16.0f };
    juce::Font subtitleFont { 14.0f };
    plinth::ImageURLComponent artwork;
    juce::DrawableButton playButton { "Play", juce::DrawableButton::ImageFitted };
    std::unique_ptr<juce::Drawable> playImage, stopImage;
    juce::Label titleLabel, subtitleLabel;
    std::unique_ptr<juce::Drawable> tempoIcon;
    juce::Label tempoLabel;
    std::unique_ptr<juce::Drawable> keyIcon;
    juce::Label keyLabel;
    PriceButon mainPrice, secondPrice;
    juce::String productId;
    juce::String previewAddress;
    MultiLineLabelLookAndFeel lookAndFeel;
    std::atomic<double> previewPosition { 0.0 };
    // The store's last report for this row, handed to the message thread (NaN: none pending).
    juce::CriticalSection pendingLock;
    double pendingProgress = std::numeric_limits<double>::quiet_NaN();
    bool showingStop = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StorePackListCell)
};
} // namespace tarvelion_engine
