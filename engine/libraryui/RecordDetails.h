#pragma once

#include "engine/session/PreviewPad.h"
#include "ormolay/components/MovieComponent.h"
#include "samples/SessionRecording.h"
#include "sharing/ServiceRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tarvelion_engine
{
class RecordDetails;

/** The recording's artwork in its dialog; a click chooses a new image. */
class RecordArtworkComponent : public juce::Component
{
public:
    explicit RecordArtworkComponent(RecordDetails& dialog);
    void setImage(const juce::Image& image) { image_.setImage(image); }
    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    RecordDetails& dialog;
    juce::ImageComponent image_;
};

/** What an upload of a recording sends: the title, the description with the signature line, the
    artwork, the tags, the track list ("Youtube") and the file, the recording's own when the
    service takes its format, else a new name in a private temporary folder with the first
    extension the transcode manager can write. */
remote_media::UploadDetails makeUploadDetails(const samples::SessionRecording& recording,
                                              const juce::String& serviceName, const juce::String& filePatterns);

/** The "Record" dialog's content: one recording's artwork, name, tempo, duration, date, size and
    description, its preview through the preview pad (or, in the video edition, the movie), and
    the buttons that reveal, upload and (video edition) replace its sound. */
class RecordDetails : public juce::Component,
                      public juce::Label::Listener,
                      public juce::Button::Listener,
                      public juce::Slider::Listener,
                      public juce::TextEditor::Listener,
                      public ormolay::MovieComponent::Listener,
                      public PreviewPad::Listener
{
public:
    explicit RecordDetails(const juce::String& recordingId);
    ~RecordDetails() override;

    /** Hands the recording to the service of that name (nothing when it is not enabled, the
        dialog has no recording or its file is missing). */
    void uploadTo(const juce::String& serviceName);
    /** Replaces the video's sound with the audio file, in a modal progress window. False when
        the video file could not be replaced (an alert says so). */
    bool replaceAudio(const juce::File& videoFile, const juce::File& audioFile);
    void chooseArtwork();
    void updateArtwork();

    samples::SessionRecording* getRecording() const noexcept { return recording.get(); }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getInfoLabel(int index) noexcept { return infoLabels[index]; }
    juce::TextEditor& getDescriptionEditor() noexcept { return descriptionEditor; }
    juce::Button& getButton(int index) noexcept { return buttons[index]; }
    ormolay::MovieComponent* getMovie() const noexcept { return movie.get(); }

    enum ButtonIndex
    {
        replaceButton,
        openButton,
        soundCloudButton,
        dailymotionButton,
        youtubeButton
    };

    void paint(juce::Graphics&) override {}
    void resized() override;
    void labelTextChanged(juce::Label* label) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void moviePositionChanged(ormolay::MovieComponent* component, double positionSeconds) override;
    void moviePlayStateChanged(ormolay::MovieComponent* component, int state) override;
    void previewStateChanged(PreviewPad& pad, bool playing) override;

private:
    void loadPreview();

    std::unique_ptr<samples::SessionRecording> recording;
    RecordArtworkComponent artwork;
    std::unique_ptr<ormolay::MovieComponent> movie;
    juce::Label nameLabel;
    juce::Label infoLabels[4];
    juce::TextEditor descriptionEditor;
    juce::TextButton buttons[5];
    juce::Slider positionSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::TextButton playPauseButton;
    juce::Label durationText, positionText;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE(RecordDetails)
};
} // namespace tarvelion_engine
