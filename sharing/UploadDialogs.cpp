#include "sharing/UploadDialogs.h"

#include "sharing/Service.h"

namespace remote_media
{
//==================================================================================================
ResultDialogWindow::ResultDialogWindow(const juce::String& title, juce::Component* content,
                                       juce::Component* centreAround, juce::Colour background, bool escapeKeyCloses,
                                       bool resizable, bool cornerResizer)
    : juce::DialogWindow(title, background, escapeKeyCloses, false)
{
    // The true makes the window take its size from the content, so this has to come before the
    // centring, which reads that size.
    setContentNonOwned(content, true);
    centreAroundComponent(centreAround, getWidth(), getHeight());
    setResizable(resizable, cornerResizer);
}

//==================================================================================================
UploadResultDialog::UploadResultDialog(const core::Ref<Service>& owner, const ServiceInfos& infos,
                                       UploadResult& uploadResult)
    : serviceName(infos.name), logo(new ImageURLComponent("logo")), service(owner), result(&uploadResult)
{
    logo->setImagePlacement(juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    // The service's logo is set before the thumbnail is requested, so there is a picture to show
    // while the download runs.
    logo->setImage(infos.logo);
    reloadThumbnail();

    const juce::String message =
        result->summary.isNotEmpty() ? result->summary : TRANS("Your file is available") + TRANS(":");
    messageLabel = std::make_unique<juce::Label>(message, message);
    // Each key of the links becomes a button's text and its value the address the button opens.
    for (const auto& label : result->links.getAllKeys())
    {
        auto* button = linkButtons.add(new juce::HyperlinkButton(label, juce::URL(result->links[label])));
        button->setJustificationType(juce::Justification::centredLeft);
    }
    addAndMakeVisible(*logo);
    addAndMakeVisible(*messageLabel);
    if (result->image.isValid())
    {
        artworkView.setImage(result->image);
        addAndMakeVisible(artworkView);
    }
    for (auto* button : linkButtons)
        addAndMakeVisible(button);
    // The buttons of a failed upload are hidden, not removed, so createLinkButtons() skips them
    // while the height below still counts them. With message "Quota full" and code "403" the line
    // reads "Completed with error: Quota full (code:403)."; without a code it ends in a plain full
    // stop.
    if (result->failed)
    {
        for (auto* button : linkButtons)
            button->setVisible(false);
        messageLabel->setText(TRANS("Completed with error") + TRANS(":") + " " + result->message
                                  + (result->code.isNotEmpty() ? " (code:" + result->code + ")." : juce::String(".")),
                              juce::dontSendNotification);
    }
    // Must agree with resized(). An image 100 high and two links give 80 + 310 = 390, and the last
    // button ends at 370. setSize() calls resized() at once, so the label and buttons have to
    // exist by now.
    const int imageHeight = result->image.isValid() ? result->image.getHeight() + 210 : 200;
    setSize(300, 40 * linkButtons.size() + imageHeight);
    if (result->thumbnailUrl.isNotEmpty())
        startTimer(0, 5000);
}

// The window is emptied first because it holds a plain pointer to this component. The children go
// before the look and feel is reset, and the service reference is dropped last.
UploadResultDialog::~UploadResultDialog()
{
    stopTimer(0);
    if (window != nullptr)
    {
        window->setVisible(false);
        window->clearContentComponent();
    }
    // The logo is reference-counted and may have other holders, so it leaves the child list before
    // this reference is given up.
    removeChildComponent(logo.get());
    logo = nullptr;
    messageLabel.reset();
    linkButtons.clear();
    // The look and feel may be the service's, and this may be the service's last holder.
    setLookAndFeel(nullptr);
    service = nullptr;
}

void UploadResultDialog::reloadThumbnail()
{
    if (logo != nullptr && result->thumbnailUrl.isNotEmpty())
        logo->setURL(getThumbnailURL(), {});
}

juce::URL UploadResultDialog::getThumbnailURL() const
{
    return result->thumbnailUrl.isNotEmpty() ? juce::URL(result->thumbnailUrl) : juce::URL();
}

juce::String UploadResultDialog::getMessage() const
{
    return messageLabel != nullptr ? messageLabel->getText() : juce::String();
}

// Read from the service at the time of the call, not from the result this dialog shows.
juce::String UploadResultDialog::getUploadTitle() const
{
    return service != nullptr ? service->getLastUploadDetails().title : juce::String();
}

// The caller owns the copies, and the dialog keeps its own buttons. After a failure the array is
// empty, since the constructor hid every link.
juce::OwnedArray<juce::HyperlinkButton> UploadResultDialog::createLinkButtons() const
{
    juce::OwnedArray<juce::HyperlinkButton> buttons;
    for (auto* button : linkButtons)
        if (button->isVisible())
            buttons.add(new juce::HyperlinkButton(button->getButtonText(), button->getURL()));
    return buttons;
}

void UploadResultDialog::timerCallback(int timerId)
{
    if (timerId != 0 || logo == nullptr)
        return;
    // The logo's spinner stops when the thumbnail has come, and a closed window waits for nothing:
    // either ends the asking.
    if (!logo->isTimerRunning() || (window != nullptr && !window->isVisible()))
    {
        stopTimer(0);
        return;
    }
    // The timer already runs from the constructor on, but nothing is requested here until a window
    // exists. A hidden logo skips this round without ending the timer.
    if (window != nullptr && logo->isVisible())
        reloadThumbnail();
}

void UploadResultDialog::resized()
{
    const int w = getWidth();
    logo->setBounds(0, 20, w, 120);
    // The label sits at 150 without artwork. With artwork 100 high, the picture fills 155 to 255
    // and the label moves to 260.
    int labelY = 150;
    if (result->image.isValid())
    {
        artworkView.setBounds(10, 155, w - 20, result->image.getHeight());
        labelY = result->image.getHeight() + 160;
    }
    messageLabel->setBounds(10, labelY, w - 20, 30);
    for (int i = 0; i < linkButtons.size(); ++i)
        linkButtons[i]->setBounds(10, labelY + 40 + 40 * i, w - 20, 30);
}

// The modal component is this dialog, not the window around it. Without this exception JUCE would
// block the window's own title bar and close button, which lie outside the dialog.
bool UploadResultDialog::canModalEventBeSentToComponent(const juce::Component* target)
{
    return target != nullptr
           && (dynamic_cast<const ResultDialogWindow*>(target) != nullptr
               || target->findParentComponentOfClass<ResultDialogWindow>() != nullptr);
}

bool UploadResultDialog::isShowing() const { return window != nullptr && window->isVisible(); }

void UploadResultDialog::show()
{
    if (window != nullptr)
    {
        if (window->isVisible())
            window->exitModalState(0);
        // Deleting the old window leaves this component alive, because the window holds it as
        // non-owned content.
        delete window;
        window = nullptr;
    }
    // Looked up before the new window exists, as that window may take the focus. It serves both
    // centring calls.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    window = new ResultDialogWindow(serviceName, this, focused != nullptr ? focused->getTopLevelComponent() : nullptr,
                                    getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId), true, false,
                                    false);
    const auto size = getBounds();
    window->setUsingNativeTitleBar(true);
    // The frame changed with the title bar: the content keeps its own size.
    window->setContentComponentSize(size.getWidth(), size.getHeight());
    // The constructor centred the window with its earlier frame; the outer size has changed since.
    window->centreAroundComponent(focused != nullptr ? focused->getTopLevelComponent() : nullptr, window->getWidth(),
                                  window->getHeight());
    window->setAlwaysOnTop(true);
    // On the desktop once all is set: on X11 each change of the title bar or the floating flag of a
    // window there makes a new native window, and the title bar's change shows its own at once.
    window->addToDesktop();
    window->setVisible(true);
    // An earlier window's closing may have stopped the timer while the thumbnail was still
    // loading, so it is started again. A timer already running is left alone to keep its rhythm.
    if (result->thumbnailUrl.isNotEmpty() && logo->isTimerRunning() && !isTimerRunning(0))
        startTimer(0, 5000);
    runModalLoop();
}

//==================================================================================================
bool TraversableTextEditor::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::tabKey)
        return juce::TextEditor::keyPressed(key);
    if (auto* parent = getParentComponent())
    {
        const int count = parent->getNumChildComponents();
        const int step = key.getModifiers().isShiftDown() ? -1 : 1;
        const int here = parent->getIndexOfChildComponent(this);
        for (int i = 1; i < count; ++i)
        {
            // The remainder of a negative number is negative in C++, hence the second modulo. With
            // four children, Shift+Tab from child 0 gives -1 % 4 = -1, then (-1 + 4) % 4 = 3. The
            // loop tries each sibling once, in child order, and never comes back to this field.
            auto* next = parent->getChildComponent(((here + step * i) % count + count) % count);
            if (next->getWantsKeyboardFocus() && next->isShowing() && next->isEnabled())
            {
                next->grabKeyboardFocus();
                break;
            }
        }
    }
    // Tab counts as used even when no sibling can take the focus, so it never reaches the text.
    return true;
}

bool TraversableTextButton::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey && isEnabled())
    {
        // The click is posted as a message, so listeners run after this method has returned. A
        // disabled button returns false and leaves the key to its parents.
        triggerClick();
        return true;
    }
    return false;
}

//==================================================================================================
namespace
{
juce::Image drawDefaultArtwork(int side)
{
    juce::Image image(juce::Image::ARGB, side, side, true);
    juce::Graphics g(image);
    const auto area = image.getBounds().toFloat();
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2b2d42), 0, 0, juce::Colour(0xffef6f3c), area.getRight(),
                                           area.getBottom(), false));
    g.fillRect(area);
    g.setColour(juce::Colours::white.withAlpha(0.85f));
    // All measures scale with the side: at 500 the ring is 320 across with a line of 20, and the
    // dot is 80 across.
    const float r = static_cast<float>(side) * 0.32f;
    g.drawEllipse(area.withSizeKeepingCentre(2 * r, 2 * r), static_cast<float>(side) * 0.04f);
    g.fillEllipse(area.withSizeKeepingCentre(r * 0.5f, r * 0.5f));
    return image;
}
} // namespace

juce::Image getDefaultArtwork(bool small)
{
    // Drawn once and kept in the framework's image cache under a key of its own.
    const juce::int64 key = small ? 0x7a72766c00000060LL : 0x7a72766c00000500LL;
    // The cache may release an image nobody uses, so a miss can happen again later and the artwork
    // is then redrawn.
    auto image = juce::ImageCache::getFromHashCode(key);
    if (!image.isValid())
    {
        image = drawDefaultArtwork(small ? 60 : 500);
        juce::ImageCache::addImageToCache(image, key);
    }
    return image;
}
} // namespace remote_media
