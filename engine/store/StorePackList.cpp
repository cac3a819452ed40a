/*
 * Shows the catalogue's packs as a list under a header picture, with a spinner while the catalogue
 * loads and an error with a retry button after repeated failures. The catalogue's reports are
 * noted under newsLock and carried to the message thread by an async update, where
 * handleAsyncUpdate() starts or stops two timers; whether these run then decides what paint()
 * draws and whether the list is visible. StorePackList supplies titles, footer and rows, and
 * ListFooter passes its date text along in the same way.
 */
#include "engine/store/StorePackList.h"

#include "engine/store/Store.h"
#include "engine/store/StoreImages.h"
#include "engine/store/StorePackListCell.h"

namespace tarvelion_engine
{
namespace
{
const juce::Colour storeListGrey(0xff555555u);
constexpr int storeListGiveUpAfter = 4; // more failures in a row than this show the error
} // namespace

void StoreGenericButton::paintButton(juce::Graphics& g, bool mouseOver, bool buttonDown)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    juce::Colour outline = storeListGrey;
    if ((mouseOver || buttonDown) && isEnabled())
        outline = juce::Colours::white;
    g.setColour(storeListGrey);
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 5.0f);
    g.setColour(outline);
    // Inset by 1 so that the 1.5 wide line, which reaches 0.75 to either side, stays inside the
    // button and is not clipped.
    g.drawRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 2.0f, 5.0f, 1.5f);
    g.setColour(isEnabled() ? juce::Colours::white : juce::Colours::white.darker(0.6f));
    // Draws the component's name, not its button text, so setButtonText() alone does not change
    // the caption.
    g.drawText(getName(), getLocalBounds(), juce::Justification::centred, true);
}

StoreListComponent::StoreListComponent(juce::Component&)
{
    titleLabel.setFont(titleFont);
    titleLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    titleLabel.setJustificationType(juce::Justification::centredBottom);
    subtitleLabel.setFont(subtitleFont);
    subtitleLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    subtitleLabel.setJustificationType(juce::Justification::centredTop);
    errorLabel.setText(juce::translate("Oops, something went wrong"), juce::dontSendNotification);
    errorLabel.setFont(juce::Font(40.0f));
    errorLabel.setJustificationType(juce::Justification::centredTop);
    retryButton = std::make_unique<StoreGenericButton>(juce::translate("Retry"));
    retryButton->setButtonText(juce::translate("Retry"));
    retryButton->addListener(this);

    Store::getInstance().getInapplist().addListener(&catalogueListener);
    listBox.setRowHeight(80);
    addAndMakeVisible(titleLabel);
    addAndMakeVisible(subtitleLabel);
    addAndMakeVisible(listBox);
    addChildComponent(errorLabel);
    addChildComponent(*retryButton);
}

StoreListComponent::~StoreListComponent()
{
    // First: after this the catalogue's thread no longer calls in.
    if (auto* store = Store::getInstanceWithoutCreating())
        store->getInapplist().removeListener(&catalogueListener);
    // Only after the listener is gone, or a late report could post another update to an object
    // being destroyed.
    cancelPendingUpdate();
    stopTimer(countdownTimer);
    stopTimer(loadingTimer);
    listBox.setModel(nullptr);
    header.reset();
    retryButton.reset();
    footer.reset();
}

void StoreListComponent::setTitles(const juce::String& title, const juce::String& subtitle)
{
    titleLabel.setText(title, juce::sendNotification);
    subtitleLabel.setText(subtitle, juce::sendNotification);
}

void StoreListComponent::setHeaderDrawable(std::unique_ptr<juce::Drawable> drawable)
{
    if (header != nullptr)
        removeChildComponent(header.get());
    header = std::move(drawable);
    if (header == nullptr)
        return;
    // A new child lands in front of its siblings, so the titles are raised again, without taking
    // the focus, or the picture would cover them.
    addAndMakeVisible(*header);
    titleLabel.toFront(false);
    subtitleLabel.toFront(false);
}

void StoreListComponent::setFooter(std::unique_ptr<juce::Component> component)
{
    // The old footer is deleted here and leaves the parent in its own destructor. The new one gets
    // its place at the next resized().
    footer = std::move(component);
    if (footer != nullptr)
        addAndMakeVisible(*footer);
}

int StoreListComponent::getRetryCount() const
{
    const juce::ScopedLock sl(newsLock);
    return retryCount;
}

int StoreListComponent::getCountdown() const
{
    const juce::ScopedLock sl(newsLock);
    return countdown;
}

// The reports can come on the catalogue's thread, so they touch no component or timer. Only the
// latest is kept: a start and a failure that arrive before the message thread runs are handled as
// a failure alone.
void StoreListComponent::inapplistUpdateStarted(Inapplist*)
{
    {
        const juce::ScopedLock sl(newsLock);
        news = News::started;
    }
    triggerAsyncUpdate();
}

void StoreListComponent::inapplistUpdated(Inapplist*)
{
    {
        const juce::ScopedLock sl(newsLock);
        retryCount = 0;
        news = News::updated;
    }
    triggerAsyncUpdate();
}

void StoreListComponent::inapplistUpdateFailed(Inapplist*)
{
    {
        const juce::ScopedLock sl(newsLock);
        ++retryCount;
        countdown = 5;
        news = News::failed;
    }
    triggerAsyncUpdate();
}

void StoreListComponent::handleAsyncUpdate()
{
    News latest = News::none;
    int retries = 0;
    {
        const juce::ScopedLock sl(newsLock);
        std::swap(latest, news);
        retries = retryCount;
    }
    // The timers follow the catalogue's news here, on the message thread.
    if (latest == News::started)
    {
        startTimer(loadingTimer, 30);
    }
    else if (latest == News::updated)
    {
        stopTimer(loadingTimer);
        stopTimer(countdownTimer);
    }
    else if (latest == News::failed)
    {
        // The first four failures in a row count down to another attempt while the loading timer,
        // if running, is left to keep the spinner turning; the fifth stops both timers and brings
        // up the error.
        stopTimer(countdownTimer);
        if (retries > storeListGiveUpAfter)
            stopTimer(loadingTimer);
        else
            startTimer(countdownTimer, 1000);
    }

    const bool showError = retries > storeListGiveUpAfter;
    // Visibility is set before resized() is called below, as that places the error and the button
    // only while the error shows.
    errorLabel.setVisible(showError);
    retryButton->setVisible(showError);
    const bool showList = !retryButton->isVisible() && !isTimerRunning(countdownTimer) && !isTimerRunning(loadingTimer);
    listBox.setVisible(showList);
    if (footer != nullptr)
        footer->setVisible(showList);
    listBox.updateContent();
    resized();
    repaint();
}

void StoreListComponent::timerCallback(int timerId)
{
    if (timerId == loadingTimer)
    {
        errorLabel.setVisible(false);
        retryButton->setVisible(false);
    }
    else if (timerId == countdownTimer)
    {
        bool reachedZero = false;
        {
            const juce::ScopedLock sl(newsLock);
            // Compares the value before the decrement: from 5 the ticks see 5, 4, 3, 2, 1, so the
            // fifth, about five seconds after the countdown began, asks for the catalogue again.
            reachedZero = countdown-- == 1;
        }
        if (reachedZero)
        {
            stopTimer(countdownTimer);
            Store::getInstance().refreshCatalogue();
        }
    }
    repaint();
}

void StoreListComponent::buttonClicked(juce::Button* button)
{
    if (button != retryButton.get())
        return;
    {
        // A press grants a fresh run of five failures before the error returns; without this the
        // next failure would show it at once.
        const juce::ScopedLock sl(newsLock);
        retryCount = 0;
    }
    Store::getInstance().refreshCatalogue();
}

void StoreListComponent::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const bool counting = isTimerRunning(countdownTimer);
    if (!counting && !isTimerRunning(loadingTimer))
        return;
    // The spinner takes the middle third each way, and the remainder of the division goes to it:
    // 600 x 640 gives x3 200, y3 213 and a spinner of 200 x 214. The countdown text then starts at
    // 320 + 80 + 8 = 408.
    const int x3 = w / 3;
    const int y3 = h / 3;
    const int spinnerWidth = juce::jmax(0, w - 2 * x3);
    const int spinnerHeight = juce::jmax(0, h - 2 * y3);
    getLookAndFeel().drawSpinningWaitAnimation(g, storeListGrey, x3, y3, spinnerWidth, spinnerHeight);
    if (counting)
    {
        // Beneath the spinner, whose spokes reach 0.4 of its smaller side from its middle: across
        // them the words could not be read.
        const int below = h / 2 + juce::roundToInt(juce::jmin(spinnerWidth, spinnerHeight) * 0.4f) + 8;
        g.setColour(storeListGrey);
        g.drawText(juce::translate("Retrying in ") + juce::String(getCountdown()) + "s", 0, below, w, 20,
                   juce::Justification::centred, true);
    }
}

void StoreListComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    int b = 0;
    if (header != nullptr)
    {
        const auto own = header->getDrawableBounds();
        // Full width at the picture's own proportions: 1136 x 176 in a list 600 wide gives a
        // height of 93. A picture with no width gives 0 rather than a division by zero.
        b = own.getWidth() > 0.0f ? juce::roundToInt(w * (own.getHeight() / own.getWidth())) : 0;
        header->setTransformToFit(juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(b)),
                                  juce::RectanglePlacement(juce::RectanglePlacement::centred));
        const int t = juce::roundToInt(b / 2.0);
        titleLabel.setBounds(0, 0, w, t);
        subtitleLabel.setBounds(0, t, w, t);
    }
    const int f = footer != nullptr ? footer->getHeight() : 0;
    listBox.setBounds(0, b, w, h - b - f);
    if (footer != nullptr)
        footer->setBounds(0, h - f, w, f);
    if (errorLabel.isVisible())
    {
        errorLabel.setBounds(0, b, w, 200);
        retryButton->setBounds((w - 100) / 2, (h - 100) / 2, 100, 100);
    }
}

StorePackList::StorePackList(juce::Component& owner) : StoreListComponent(owner)
{
    setTitles(juce::translate("SAMPLE PACKS"), juce::translate("Play with more music"));
    setHeaderDrawable(store_images::create("store_soundpack_header"));
    auto footer = std::make_unique<ListFooter>();
    // Only the height matters here: resized() keeps it and stretches the footer to the list's
    // width.
    footer->setSize(40, 40);
    setFooter(std::move(footer));
    attachListModel();
}

int StorePackList::getNumRows() { return Store::getInstance().getInapplist().getNumPacks(); }

juce::Component* StorePackList::refreshComponentForRow(int row, bool, juce::Component* existing)
{
    if (row >= getNumRows())
        return nullptr;
    StorePackListCell* cell = nullptr;
    if (existing != nullptr)
    {
        cell = dynamic_cast<StorePackListCell*>(existing);
        if (cell == nullptr)
            return nullptr;
    }
    else
    {
        cell = new StorePackListCell();
    }
    // A recycled cell may have shown another pack, so it is filled anew each time; resized() is
    // called by hand because the framework calls it only when the size changes.
    cell->setItem(Store::getInstance().getInapplist().getPack(row));
    cell->resized();
    return cell;
}

ListFooter::ListFooter()
{
    label.setColour(juce::Label::textColourId, storeListGrey);
    // Hidden until the first reported update brings a date.
    addChildComponent(label);
    Store::getInstance().getInapplist().addListener(this);
}

ListFooter::~ListFooter()
{
    if (auto* store = Store::getInstanceWithoutCreating())
        store->getInapplist().removeListener(this);
    cancelPendingUpdate();
}

void ListFooter::inapplistUpdated(Inapplist* catalogue)
{
    {
        // The text is built on the reporting thread and handed over under the lock; the label is
        // changed only in handleAsyncUpdate().
        const juce::ScopedLock sl(pendingLock);
        pendingText = juce::translate("Last store update: ") + catalogue->getLastDateUpdated();
    }
    triggerAsyncUpdate();
}

void ListFooter::handleAsyncUpdate()
{
    juce::String text;
    {
        const juce::ScopedLock sl(pendingLock);
        text = pendingText;
    }
    label.setText(text, juce::sendNotification);
    label.setVisible(true);
    repaint();
}
} // namespace tarvelion_engine
