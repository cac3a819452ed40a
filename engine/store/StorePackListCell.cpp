/*
 * Shows one catalogue pack in a row and ties it to the store and to the session's preview pad.
 * Data comes in through setItem, which fills the children at once and works out the preview
 * address by which the row later recognises its own preview on the shared pad. Reports from the
 * store and the pad touch no child: they leave a value in a locked or atomic field and trigger an
 * async update, and handleAsyncUpdate applies it on the message thread. Clicks go the other way,
 * to the pad for the play button and to the store for the price buttons.
 */
#include "engine/store/StorePackListCell.h"

#include "engine/session/Session.h"
#include "engine/store/StoreImages.h"

#include <cmath>

namespace tarvelion_engine
{
StorePackListCell::StorePackListCell()
    : playImage(store_images::create("store_play")), stopImage(store_images::create("store_stop")),
      tempoIcon(store_images::create("bpm_grey")), keyIcon(store_images::create("samplename_treblekey_off"))
{
    lookAndFeel.setColour(juce::Label::textColourId, juce::Colours::white);
    setLookAndFeel(&lookAndFeel);
    // The title keeps the white set on the look and feel; these three labels override it with
    // light grey.
    for (auto* label : { &subtitleLabel, &tempoLabel, &keyLabel })
        label->setColour(juce::Label::textColourId, juce::Colour(0xffd3d3d3u));
    titleLabel.setFont(titleFont);
    subtitleLabel.setFont(subtitleFont);
    playButton.setImages(playImage.get());

    Store::getInstance().addItemListener(this);
    if (auto* pad = previewPad())
    {
        // The base class is named because the pad keeps two listener lists, one for positions and
        // one for the play state. The casts pick which of the row's two listener bases goes into
        // each.
        pad->Pad::addListener(static_cast<Pad::Listener*>(this));
        pad->addListener(static_cast<PreviewPad::Listener*>(this));
    }
    addAndMakeVisible(artwork);
    addAndMakeVisible(titleLabel);
    addAndMakeVisible(subtitleLabel);
    addAndMakeVisible(tempoLabel);
    addAndMakeVisible(*tempoIcon);
    addAndMakeVisible(keyLabel);
    addAndMakeVisible(*keyIcon);
    addAndMakeVisible(playButton);
    addAndMakeVisible(mainPrice);
    addAndMakeVisible(secondPrice);
    // The list's type is spelled out because the buttons are of different classes and no common
    // pointer type could be deduced.
    for (auto* button : std::initializer_list<juce::Button*> { &mainPrice, &secondPrice, &playButton })
        button->addListener(this);
}

StorePackListCell::~StorePackListCell()
{
    if (auto* pad = previewPad())
    {
        // The pad is shared, so it is stopped only while it holds this row's preview; a preview
        // started from another row plays on.
        if (previewAddress.isNotEmpty() && pad->getPlaybackMediaPath() == previewAddress)
            pad->setPreviewPlaying(false);
        pad->removeListener(static_cast<PreviewPad::Listener*>(this));
        pad->Pad::removeListener(static_cast<Pad::Listener*>(this));
    }
    // Asking without creating keeps a row that is destroyed late from bringing a new store to
    // life.
    if (auto* store = Store::getInstanceWithoutCreating())
        store->removeItemListener(this);
    // This comes after the listeners are removed, so that they can't post another update to a row
    // that is going away.
    cancelPendingUpdate();
    // The look and feel is a member and dies before the component base, which must not point to it
    // by then.
    setLookAndFeel(nullptr);
}

PreviewPad* StorePackListCell::previewPad()
{
    auto* session = Session::getInstance();
    return session != nullptr ? session->getPreviewPad() : nullptr;
}

juce::String StorePackListCell::makePreviewAddress(const juce::String& preview, const juce::String& id)
{
    // A preview "a.mp3" with the id "x" gives "a.mp3?productID=x", and "a.mp3?v=2" gives
    // "a.mp3?v=2&productID=x". The id keeps the addresses of two packs apart even when they share
    // a preview, and the row compares whole addresses.
    return preview + (preview.containsChar('?') ? "&productID=" : "?productID=") + id;
}

void StorePackListCell::setItem(Inapplist::Item item)
{
    if (item.productId == productId)
        return;
    productId = item.productId;
    previewAddress = makePreviewAddress(item.preview, productId);
    artwork.setURL(juce::URL(item.artwork272));
    titleLabel.setText(item.title, juce::sendNotification);
    subtitleLabel.setText(item.shortDescription, juce::sendNotification);
    tempoLabel.setText(PriceButon::formatNumber(item.bpm), juce::sendNotification);
    keyLabel.setText(item.key, juce::sendNotification);
    // The pad may already hold this pack's preview, for instance when the row scrolls back into
    // view, so its state is asked for now instead of waiting for its next report.
    if (auto* pad = previewPad())
    {
        previewStateChanged(*pad, pad->isPreviewPlaying());
        padPositionChanged(pad, pad->getMediaProgress());
    }
    mainPrice.resetState();
    secondPrice.resetState();
    if (item.priceLabel.isNotEmpty())
    {
        mainPrice.setPriceText(item.priceLabel);
        secondPrice.setVisible(false);
    }
    else
    {
        mainPrice.setPrice(juce::String::fromUTF8("\xe2\x82\xac"), item.normalPrice);
        // A price of 10 with a discount of 25 gives 10 - 10 * 25 / 100 = 7.5 on the second button,
        // under the struck-out 10. The button shows only for a discount strictly between 0 and
        // 100.
        secondPrice.setPrice(juce::String::fromUTF8("\xe2\x82\xac"),
                             item.normalPrice - item.normalPrice * item.discount / 100.0);
        secondPrice.setVisible(item.discount > 0.0 && item.discount < 100.0);
    }
    // One button takes the clicks: the second when it is visible, else the main one.
    // activeButton() chooses by the same visibility, so the progress has to be set after it.
    mainPrice.setStrikethrough(secondPrice.isVisible());
    mainPrice.setClickable(!secondPrice.isVisible());
    // Straight from the message thread: the state is known now.
    activeButton().setProgress(Store::getInstance().getItemState(productId));
    // The row's size has not changed, so nothing else would lay it out again, yet the price
    // buttons' widths and places depend on the new texts and on the second button's visibility.
    resized();
    repaint();
}

void StorePackListCell::buttonClicked(juce::Button* button)
{
    if (button == &playButton)
    {
        auto* pad = previewPad();
        if (pad == nullptr || previewAddress.isEmpty())
            return;
        bool playing = true;
        // The same address means a toggle between play and stop. With another address the old
        // media is unloaded first, and the new preview starts playing.
        if (pad->getPlaybackMediaPath() == previewAddress)
        {
            playing = !pad->isPreviewPlaying();
        }
        else
        {
            pad->unloadKeepingCell();
            pad->loadMedia(previewAddress);
        }
        pad->setPreviewPlaying(playing);
        return;
    }
    if ((button == &mainPrice || button == &secondPrice) && button->isEnabled() && productId.isNotEmpty())
        Store::getInstance().requestItem(productId);
}

void StorePackListCell::storeItemProgressChanged(const juce::String& id, double progress)
{
    if (id != productId || id.isEmpty())
        return;
    {
        // A newer report overwrites one not yet shown: if 0.1, 0.2 and 0.3 arrive before the
        // message thread runs, the button gets 0.3 alone.
        const juce::ScopedLock sl(pendingLock);
        pendingProgress = progress;
    }
    triggerAsyncUpdate();
}

// May come from any thread: the image changes on the message thread (taking the message-manager
// lock here could deadlock against a lock the caller holds).
void StorePackListCell::previewStateChanged(PreviewPad&, bool) { triggerAsyncUpdate(); }

void StorePackListCell::padPositionChanged(Pad* pad, double position)
{
    // While the pad plays another row's preview, the first report sets this row's position back to
    // 0 and repaints it. Later ones find 0 and return, so idle rows don't repaint on every
    // position.
    if (pad != nullptr && previewAddress.isNotEmpty() && pad->getPlaybackMediaPath() == previewAddress)
        previewPosition.store(position);
    else if (previewPosition.load() != 0.0)
        previewPosition.store(0.0);
    else
        return;
    triggerAsyncUpdate();
}

void StorePackListCell::updatePlayImage()
{
    auto* pad = previewPad();
    const bool stop = pad != nullptr && previewAddress.isNotEmpty() && pad->getPlaybackMediaPath() == previewAddress
                      && pad->isPreviewPlaying();
    // The images are swapped only when the state flips, since this runs on each update, including
    // those for a mere change of position.
    if (stop != showingStop)
    {
        showingStop = stop;
        playButton.setImages(stop ? stopImage.get() : playImage.get());
        playButton.repaint();
    }
    if (pad == nullptr || pad->getPlaybackMediaPath() != previewAddress)
        previewPosition.store(0.0);
}

void StorePackListCell::handleAsyncUpdate()
{
    double progress = std::numeric_limits<double>::quiet_NaN();
    {
        const juce::ScopedLock sl(pendingLock);
        // The swap takes the report and leaves NaN behind in one step under the lock, so no report
        // is applied twice. NaN marks "none" because 0.0 is a real progress value.
        std::swap(progress, pendingProgress);
    }
    if (!std::isnan(progress))
        activeButton().setProgress(progress);
    updatePlayImage();
    repaint();
}

void StorePackListCell::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const double position = previewPosition.load();
    if (position > 0.0)
    {
        g.setColour(juce::Colours::white);
        // The position is a fraction of the row's width: 0.5 in a row 400 wide draws a line to
        // 200, just above the separator.
        g.drawLine(0.0f, h - 2.0f, w * static_cast<float>(position), h - 2.0f);
    }
    g.setColour(juce::Colour(0xff555555u).withAlpha(0.3f));
    g.drawLine(0.0f, h - 1.0f, w, h - 1.0f);
}

void StorePackListCell::resized()
{
    const int w = getWidth();
    // Everything is derived from the height less a margin of 15 above and below. A row of 630 by
    // 120 gives H = 90, d = 45, x = 170, t = 340 and L = 30: the title is 230 wide, the tempo icon
    // starts at 400 and the key label ends at 510, left of the price buttons.
    const int H = getHeight() - 30;
    const int d = juce::roundToInt(H / 2.0);
    playButton.setBounds(15, 15, d, H);
    artwork.setBounds(d + 25, 15, H, H);
    const int x = H + d + 35;
    const int t = (w - 30) - x - H;
    const int L = juce::roundToInt(H / 3.0);
    titleLabel.setBounds(x, 15, t - 110, L);
    const int iconHeight = juce::roundToInt(9.0 * L / 10.0);
    const auto fit = juce::RectanglePlacement(juce::RectanglePlacement::centred);
    if (tempoIcon != nullptr)
    {
        tempoIcon->setBounds(0, 0, w - 30, H);
        tempoIcon->setTransformToFit(
            juce::Rectangle<float>(static_cast<float>(x + t - 110), 15.0f, 20.0f, static_cast<float>(iconHeight)), fit);
    }
    tempoLabel.setBounds(x + t - 90, 15, 35, L);
    if (keyIcon != nullptr)
    {
        keyIcon->setBounds(0, 0, w - 30, H);
        keyIcon->setTransformToFit(
            juce::Rectangle<float>(static_cast<float>(x + t - 55), 15.0f, 20.0f, static_cast<float>(iconHeight)), fit);
    }
    keyLabel.setBounds(x + t - 35, 15, 35, L);
    subtitleLabel.setBounds(x, L + 15, t, juce::roundToInt(2.0 * H / 3.0));

    // Two buttons with a gap of 10 fill the height: for H = 90 each is 40 high, at 15 and at 65. A
    // single one is centred, at 15 + 25 = 40.
    const int B = juce::roundToInt((H - 10) / 2.0);
    const int mainWidth = juce::jmax(mainPrice.getBestWidth(), H);
    const int secondWidth = juce::jmax(secondPrice.getBestWidth(), H);
    if (secondPrice.isVisible())
    {
        mainPrice.setBounds(w - 20 - mainWidth, 15, mainWidth, B);
        secondPrice.setBounds(w - 20 - secondWidth, B + 25, secondWidth, B);
    }
    else
    {
        mainPrice.setBounds(w - 20 - mainWidth, 15 + juce::roundToInt((B + 10) / 2.0), mainWidth, B);
    }
}
} // namespace tarvelion_engine
