#pragma once

#include "sharing/AuthInfo.h"
#include "sharing/ImageURLComponent.h"
#include "sharing/ServiceRecords.h"
#include "sharing/UploadDialogs.h"
#include "sharing/UploadTask.h"
#include "sharing/core/ArtworkButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace remote_media
{
class ServiceTask;
class SoundcloudAuthToken;

/** The details of a SoundCloud upload: its own tags (the base tags are not used), the sharing word
    and whether the track list goes out as timed comments. */
class SoundcloudUploadDetails : public UploadDetails
{
public:
    SoundcloudUploadDetails() = default;
    /** The base part; the three fields too when the source is SoundCloud's. */
    explicit SoundcloudUploadDetails(const UploadDetails& other);
    SoundcloudUploadDetails(const SoundcloudUploadDetails&) = default;
    SoundcloudUploadDetails& operator=(const SoundcloudUploadDetails&) = default;

    juce::StringArray soundcloudTags;
    juce::String sharing;
    bool postTrackList = true;
};

class SoundcloudUploadResult : public UploadResult
{
public:
    SoundcloudUploadResult() = default;
    void parse(const juce::String& reply) override;

    juce::String trackId;
};

/** The upload's work on the service task's thread: conversion, the track with its details and
    artwork, then one timed comment per track-list entry. */
class SoundcloudUploadTask : public UploadTask
{
public:
    static constexpr int artworkLimit = 1000;

    /** apiHost is where the track goes; the token is the service's. */
    SoundcloudUploadTask(SoundcloudAuthToken& token, const juce::String& apiHost);

    const SoundcloudUploadResult& upload(task::Task& serviceTask, const SoundcloudUploadDetails& details);
    const SoundcloudUploadResult& getResult() const noexcept { return result; }

    /** Halved in both sides while both exceed the limit. */
    static juce::Image scaleArtwork(const juce::Image& artwork);

private:
    SoundcloudUploadResult result;
    SoundcloudAuthToken& token;
    juce::String apiHost;
};

/** The dialog of the track's details: title, tags, description, sharing, track-list comments and
    artwork, with the signed-in user and a Logout button. */
class SoundcloudUploadDetailsForm : public juce::Component,
                                    public juce::Button::Listener,
                                    public juce::TextEditor::Listener,
                                    public juce::ComboBox::Listener,
                                    public AuthInfo::Listener
{
public:
    SoundcloudUploadDetailsForm(SoundcloudUploadDetails& details, ServiceInfos& infos, AuthInfo& token,
                                const juce::URL& connectionsPage);
    ~SoundcloudUploadDetailsForm() override;

    /** Modal: 1 (Ok), -1 (Cancel), -2 (Logout), 0 (Escape). */
    int show();

    void resized() override;
    void paint(juce::Graphics& g) override;
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void authInfoChanged(AuthInfo* token) override;

    /** The user's tags after the limit of the details; the box shows them. */
    void applyTags(const juce::String& text);

    juce::TextButton okButton { "Ok", TRANS("Ok") };
    juce::TextButton cancelButton { "Cancel", TRANS("Cancel") };
    juce::TextButton logoutButton { "Logout", TRANS("Logout") };
    TraversableTextEditor titleBox { "title" };
    TraversableTextEditor tagsBox { "tags" };
    TraversableTextEditor descriptionBox { "description" };
    juce::ComboBox privacy { "privacy" };
    juce::ToggleButton trackListSwitch { "Post Tracklist as comments" };

private:
    void close(int result);
    void updateTitleOutline();

    SoundcloudUploadDetails& details;
    ServiceInfos& infos;
    AuthInfo& token;
    juce::ImageComponent logo { "soundcloudLogo" };
    juce::ImageComponent trackImage { "trackImage" };

public:
    ArtworkButtons artworkButtons;

private:
    core::Ref<ImageURLComponent> userImage;
    juce::Label userName { "username" };
    juce::HyperlinkButton link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SoundcloudUploadDetailsForm)
};
} // namespace remote_media
