#pragma once

#include "foundation/core/RefCounted.h"
#include "sharing/ImageURLComponent.h"
#include "sharing/ServiceRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace remote_media
{
class Service;

/** The window of an upload's result: shows its content without owning it; its close button hides
    it. Deleted at shut-down when still there. */
class ResultDialogWindow : public juce::DialogWindow, public juce::DeletedAtShutdown
{
public:
    ResultDialogWindow(const juce::String& title, juce::Component* content, juce::Component* centreAround,
                       juce::Colour background, bool escapeKeyCloses, bool resizable, bool cornerResizer);
    void closeButtonPressed() override { setVisible(false); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ResultDialogWindow)
};

/** What an upload gave: the item's picture (the service's logo until the thumbnail comes), the
    outcome line and the links the service returned; a failure shows its message and code and no
    links. */
class UploadResultDialog : public juce::Component, private juce::MultiTimer
{
public:
    UploadResultDialog(const core::Ref<Service>& service, const ServiceInfos& infos, UploadResult& result);
    ~UploadResultDialog() override;

    /** Opens the result window (a new one) and runs it modally until it is hidden. */
    void show();
    bool isShowing() const;

    ImageURLComponent* getLogo() const noexcept { return logo.get(); }
    juce::URL getThumbnailURL() const;
    juce::String getMessage() const;
    const juce::String& getServiceName() const noexcept { return serviceName; }
    juce::String getUploadTitle() const;
    /** New buttons for the links that show. */
    juce::OwnedArray<juce::HyperlinkButton> createLinkButtons() const;
    ResultDialogWindow* getWindow() const noexcept { return window; }
    /** True while the thumbnail is asked for again every 5 s. */
    bool isReloadingThumbnail() const { return isTimerRunning(0); }

    void resized() override;
    bool canModalEventBeSentToComponent(const juce::Component* target) override;

private:
    void reloadThumbnail();
    void timerCallback(int timerId) override;

    juce::String serviceName;
    core::Ref<ImageURLComponent> logo;
    juce::OwnedArray<juce::HyperlinkButton> linkButtons;
    juce::ImageComponent artworkView;
    std::unique_ptr<juce::Label> messageLabel;
    core::Ref<Service> service;
    UploadResult* result;
    ResultDialogWindow* window = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UploadResultDialog)
};

/** A text field whose Tab moves the focus to the next sibling (Shift+Tab: the previous one). */
class TraversableTextEditor : public juce::TextEditor
{
public:
    TraversableTextEditor(const juce::String& name, juce::juce_wchar passwordCharacter = 0)
        : juce::TextEditor(name, passwordCharacter)
    {
    }
    bool keyPressed(const juce::KeyPress& key) override;
};

/** A button that Return clicks while it is enabled. */
class TraversableTextButton : public juce::TextButton
{
public:
    TraversableTextButton(const juce::String& name, const juce::String& tooltip) : juce::TextButton(name, tooltip) {}
    bool keyPressed(const juce::KeyPress& key) override;
};

/** The built-in artwork: 60 × 60 when small, else 500 × 500. */
juce::Image getDefaultArtwork(bool small);
} // namespace remote_media
