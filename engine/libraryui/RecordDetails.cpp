/*
 * Shows one saved session recording in a dialog where its name, description and artwork can be
 * edited, its file played, shared or revealed, and a video's sound replaced. The constructor reads
 * the recording by its id and, when it finds none, still builds the controls, so later code tests
 * the pointer before using it. A product flag picks between two variants: with a movie component,
 * which then owns play state and position, or without one, where the session's preview pad plays
 * the file. Button clicks lead to the upload path, which builds the upload details and hands them
 * to a service, or to the replacement path, which closes the players, runs the muxer on its own
 * thread and loads the file again.
 */
#include "engine/libraryui/RecordDetails.h"

#include "engine/libraryui/PackDialogs.h"
#include "engine/session/Session.h"
#include "engine/session/Video.h"
#include "media/transcode/Manager.h"
#include "media/transcode/Muxer.h"
#include "media/transcode/MuxerOwner.h"
#include "platform/files/ExclusiveFiles.h"
#include "samples/Collection.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"
#include "sharing/Service.h"
#include "sharing/ServiceManager.h"

#include <cmath>

namespace tarvelion_engine
{
namespace
{
bool videoEdition() { return TarvelionSettingsProvider::getProductFeatures().sorrelcast; }

// Null while there is no session, so callers test the result each time and do not keep it.
PreviewPad* previewPad()
{
    auto* session = Session::getInstance();
    return session != nullptr ? session->getPreviewPad() : nullptr;
}

// Goes by the extension alone and ignores case: "take.MP4" counts as a movie, whatever the file
// holds.
bool isMovieFile(const juce::String& path)
{
    return path.endsWithIgnoreCase(".mov") || path.endsWithIgnoreCase(".mp4");
}

/** The muxer's progress window: the replacement on its own thread, the progress in its bar. */
class MuxerWindow : public juce::ThreadWithProgressWindow, public transcode::MuxerOwner
{
public:
    MuxerWindow(const juce::String& video, const juce::String& audio)
        // A cancel waits for the muxer however long it takes (-1): the framework ends a thread
        // that outlasts the wait by force, which could cut the video file's replacement short.
        : juce::ThreadWithProgressWindow(juce::translate("Replacing Audio..."), true, true, -1, {}, nullptr),
          videoPath(video), audioPath(audio)
    {
        // Every 50 ms, about 20 times a second, the relay copies the latest figure to the bar. The
        // relay is a member and so already built when this body runs.
        relay.startTimer(50);
    }

    // Runs on the window's own thread. When no muxer can be made it returns early and replaced
    // stays false, which the caller reports as a failure.
    void run() override
    {
        auto muxer = transcode::Manager::createMuxer(this);
        if (muxer == nullptr)
            return;
        muxer->setDurationMode(2);
        // The sound comes first here and the video second, the reverse of this class's
        // constructor. Both are plain strings, so the compiler would not notice a swap.
        replaced = muxer->mux(audioPath, videoPath);
    }

    // The window's bar reads its progress on the message thread: the muxer's thread leaves its
    // figure here, and a timer on the message thread hands it on.
    void setMuxProgress(double progress) override { muxProgress = progress; }
    bool keepsAudioFile() override { return true; }
    // Answers false when there is no session or no video to ask.
    bool usesSystemMuxer() override
    {
        auto* session = Session::getInstance();
        auto* video = session != nullptr ? session->getVideo() : nullptr;
        return video != nullptr && video->prefersAVFoundationExport();
    }

    // Written by the muxer's thread and read by replaceAudio() once that thread has ended. It
    // tells whether the replacement succeeded, separately from whether the window was cancelled.
    std::atomic<bool> replaced { false };

private:
    struct ProgressRelay : juce::Timer
    {
        explicit ProgressRelay(MuxerWindow& owner) : window(owner) {}
        void timerCallback() override { window.setProgress(window.muxProgress.load()); }
        MuxerWindow& window;
    };

    juce::String videoPath, audioPath;
    std::atomic<double> muxProgress { 0.0 };
    // Declared last, so it is built after muxProgress and destroyed before it: the timer has
    // stopped by the time the figure it reads goes away.
    ProgressRelay relay { *this };
};
} // namespace

// --- Upload -----------------------------------------------------------------------------------

remote_media::UploadDetails makeUploadDetails(const samples::SessionRecording& recording,
                                              const juce::String& serviceName, const juce::String& filePatterns)
{
    // Two paths leave this function. sourceFile is the recording itself; uploadFile equals it when
    // the service takes the format as it is, and otherwise names a file in the private folder that
    // does not exist yet.
    remote_media::UploadDetails details;
    const auto path = recording.getFilePath();
    const juce::File file(path);
    auto& services = tarvelion_program::getProgramServices();
    const auto signature = "Performed with " + services.getCompanyName() + " " + services.getProgramName() + "\n";
    details.sourceFile = path;
    details.title = recording.getName();
    details.description = recording.getDescription() + "\n" + signature;
    details.artwork = juce::ImageFileFormat::loadFrom(recording.getArtworkFile(false));
    // A missing or unreadable artwork file gives a null image, and this flag then asks for the
    // default artwork instead.
    details.useDefaultArtwork = details.artwork.isNull();
    details.showProgress = true;
    details.showResult = true;
    details.quality = 0;
    details.extraTags.add("Brennock");
    details.extraTags.add(videoEdition() ? "Sorrelcast" : "Tarvelion");
    details.maxTags = -1;
    if (serviceName == "Youtube")
    {
        remote_media::TrackListEntry first;
        first.image = details.artwork;
        details.trackList.add(first);
        // The duration is in milliseconds and is rounded to whole seconds. 3400 ms gives 3, so
        // entries at 0, 1000 and 2000 ms follow the first one added above; a recording of 400 ms
        // adds none. All entries carry the same artwork.
        const int n = static_cast<int>(std::nearbyint(recording.getDuration() / 1000.0));
        for (int i = 0; i < n; ++i)
        {
            remote_media::TrackListEntry entry;
            entry.startTime = i * 1000;
            entry.image = details.artwork;
            details.trackList.add(entry);
        }
    }

    const auto ext = path.fromLastOccurrenceOf(".", true, false);
    // ext keeps its dot, and the star and semicolon around it make the match cover a whole
    // pattern: ".mp" is not found in "*.mp4;". The last pattern in the list needs its semicolon
    // too, or it is not recognised here.
    if (ext.isNotEmpty() && filePatterns.containsIgnoreCase("*" + ext + ";"))
    {
        details.uploadFile = path;
        return details;
    }
    // Stays the recording's own extension when the loop finds no format that can be converted to.
    auto target = ext;
    auto* transcoder = transcode::Manager::getInstance();
    // The first pattern the transcoder can produce wins, so the order of the service's list is its
    // order of preference. For a .flac file and "*.mp3;*.wav;", ".mp3" is tried before ".wav".
    for (const auto& pattern : juce::StringArray::fromTokens(filePatterns, ";", {}))
    {
        // Cuts "*.mp3" down to ".mp3". A pattern without a star, or with nothing after it, comes
        // out empty and is skipped.
        const auto candidate = pattern.fromFirstOccurrenceOf("*", false, false).trim();
        if (candidate.isNotEmpty() && transcoder != nullptr
            && transcoder->canTranscode(path, file.withFileExtension(candidate).getFullPathName()))
        {
            target = candidate;
            break;
        }
    }
    // The private folder the upload task removes its converted copy from once the upload ends.
    const auto folder = platform::getPrivateTemporaryFolder();
    // Draws random names until one is free, for example ".temp_4711take.mp3" for a recording
    // called "take.flac"; target brings its own dot.
    juce::File upload;
    do
        upload = folder.getChildFile(".temp_" + juce::String(juce::Random::getSystemRandom().nextInt(1 << 30))
                                     + file.getFileNameWithoutExtension() + target);
    while (upload.exists());
    details.uploadFile = upload.getFullPathName();
    return details;
}

void RecordDetails::uploadTo(const juce::String& serviceName)
{
    // Each return here ends the upload silently: no service manager, no recording, an unknown
    // service, or a file that has gone from the disk since the recording was read.
    auto* manager = remote_media::ServiceManager::getInstance();
    if (manager == nullptr || recording == nullptr)
        return;
    const auto service = manager->getService(serviceName, true);
    if (service == nullptr)
        return;
    if (!juce::File(recording->getFilePath()).existsAsFile())
        return;
    service->uploadWithProgress(makeUploadDetails(*recording, serviceName, service->getFileWildcard()));
}

// --- Replacing the sound ----------------------------------------------------------------------

bool RecordDetails::replaceAudio(const juce::File& videoFile, const juce::File& audioFile)
{
    // The muxer replaces the video file, so the pad and the movie both let go of it first. Keep
    // this ahead of the window below.
    if (auto* pad = previewPad())
        pad->unloadKeepingCell();
    if (movie != nullptr)
        movie->closeMovie();
    bool replaced = false;
    {
        MuxerWindow window(videoFile.getFullPathName(), audioFile.getFullPathName());
        // Blocks in a modal loop while the window is up. Its result is ignored, because a cancel
        // that arrives after the muxer has finished must still count as a replacement; replaced
        // holds the real outcome.
        window.runThread(juce::Thread::Priority::normal);
        // The thread uses members of the window, so it has to be over before the flag is read and
        // the window leaves this scope.
        window.waitForThreadToExit(-1);
        replaced = window.replaced.load();
    }
    // Runs after a failure as well, since both players were emptied above and would otherwise stay
    // empty.
    if (recording != nullptr)
    {
        loadPreview();
        if (movie != nullptr)
            movie->loadMovie(recording->getFilePath(), 0);
    }
    if (!replaced)
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, juce::translate("Replace Audio"),
                                               juce::translate("The recording's sound could not be replaced."));
    return replaced;
}

// --- The dialog -------------------------------------------------------------------------------

RecordArtworkComponent::RecordArtworkComponent(RecordDetails& owner) : dialog(owner)
{
    // Large artwork is shrunk to fit, while small artwork keeps its size in the middle of the
    // black background.
    image_.setImagePlacement(juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    // Lets clicks pass through the image to this component, whose mouseUp() opens the chooser.
    // Without it the image, which covers the whole area, would take them.
    image_.setInterceptsMouseClicks(false, false);
    image_.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible(image_);
}

void RecordArtworkComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colours::black); }
void RecordArtworkComponent::resized() { image_.setBounds(getLocalBounds()); }
void RecordArtworkComponent::mouseUp(const juce::MouseEvent&) { dialog.chooseArtwork(); }

RecordDetails::RecordDetails(const juce::String& recordingId) : artwork(*this)
{
    // The id arrives as text and is read as a 64-bit number. With no database or no matching row,
    // recording stays null and the dialog opens with its fields empty.
    if (auto* database = samples::Collection::getInstance().getDatabase())
        if (auto row = database->getSessionRecording(recordingId.getLargeIntValue()))
            recording = std::make_unique<samples::SessionRecording>(row);
    const bool video = videoEdition();
    if (video)
    {
        // Made in the video edition only; elsewhere in this class a non-null movie is the test for
        // that edition.
        movie = std::make_unique<ormolay::MovieComponent>();
        movie->addListener(this);
        addAndMakeVisible(*movie);
    }
    if (recording != nullptr)
    {
        nameLabel.setText(recording->getName(), juce::dontSendNotification);
        nameLabel.setMouseCursor(juce::MouseCursor::PointingHandCursor);
        // A single click starts editing, and leaving the field keeps the new text instead of
        // discarding it.
        nameLabel.setEditable(true, false, false);
        nameLabel.addListener(this);
        const double seconds = recording->getDuration() / 1000.0;
        infoLabels[0].setText(juce::String(recording->getBpm()), juce::dontSendNotification);
        // Zero gets its own text because the description of an empty time span would be a bare "0"
        // without a unit.
        infoLabels[1].setText(seconds == 0.0 ? juce::translate("0 secs")
                                             : juce::RelativeTime::seconds(seconds).getDescription(),
                              juce::dontSendNotification);
        infoLabels[2].setText(recording->getDateAdded().toString(true, true, true, false), juce::dontSendNotification);
        infoLabels[3].setText(juce::File::descriptionOfSizeInBytes(recording->getSize()), juce::dontSendNotification);
        descriptionEditor.setText(recording->getDescription(), false);
    }
    nameLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    for (auto& label : infoLabels)
        label.setColour(juce::Label::textColourId, juce::Colour(0xff7c7e80));
    descriptionEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff323232));
    descriptionEditor.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    descriptionEditor.setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
    descriptionEditor.setColour(juce::TextEditor::highlightColourId, juce::Colour(0xff146fe1));
    descriptionEditor.setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    descriptionEditor.setMultiLine(true, true);
    descriptionEditor.setReturnKeyStartsNewLine(true);
    descriptionEditor.setTextToShowWhenEmpty(juce::translate("Description"), juce::Colours::white.withAlpha(0.6f));
    descriptionEditor.addListener(this);

    // The preview: the preview pad's play state, or in the video edition the movie's.
    playPauseButton.setButtonText(juce::String::fromUTF8("\xe2\x96\xb6"));
    // A click does not flip the button by itself. Its state and sign are set in the callbacks of
    // whichever player is in use, so they show what is really playing.
    playPauseButton.setClickingTogglesState(false);
    playPauseButton.addListener(this);
    // The slider holds a fraction of the duration, not seconds.
    positionSlider.setRange(0.0, 1.0);
    positionSlider.addListener(this);
    positionText.setText("0:00", juce::dontSendNotification);
    durationText.setText(recording != nullptr
                             ? pack_dialogs::timeText(static_cast<int>(recording->getDuration() / 1000.0))
                             : juce::String(),
                         juce::dontSendNotification);
    for (auto* label : { &positionText, &durationText })
        label->setColour(juce::Label::textColourId, juce::Colours::white);
    if (!video)
        if (auto* pad = previewPad())
            pad->addListener(this);

    // texts[i] goes to buttons[i], so this order must match the values of the button constants
    // used as indices elsewhere.
    const char* texts[] = { "Replace Audio With...", "Open file", "SoundCloud", "Dailymotion", "Youtube" };
    for (int i = 0; i < 5; ++i)
        buttons[i].setButtonText(juce::translate(texts[i]));
    const std::pair<int, juce::uint32> colours[] = { { soundCloudButton, 0xffff5200 },
                                                     { dailymotionButton, 0xff0066dc },
                                                     { youtubeButton, 0xffe62117 } };
    // Off, a button has white text on its colour; on, the two are swapped.
    for (const auto& [index, colour] : colours)
    {
        buttons[index].setColour(juce::TextButton::buttonColourId, juce::Colour(colour));
        buttons[index].setColour(juce::TextButton::textColourOnId, juce::Colour(colour));
        buttons[index].setColour(juce::TextButton::buttonOnColourId, juce::Colours::white);
        buttons[index].setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    }
    addAndMakeVisible(positionSlider);
    addAndMakeVisible(positionText);
    addAndMakeVisible(durationText);
    addAndMakeVisible(playPauseButton);
    addAndMakeVisible(artwork);
    addAndMakeVisible(nameLabel);
    for (auto& label : infoLabels)
        addAndMakeVisible(label);
    addAndMakeVisible(descriptionEditor);
    // Buttons left out here get no listener and stay hidden. resized() reads their visibility to
    // choose its layout, so this has to come before setSize() below.
    const juce::Array<int> shown =
        video ? juce::Array<int> { openButton, dailymotionButton, replaceButton, youtubeButton }
              : juce::Array<int> { openButton, soundCloudButton, youtubeButton };
    for (const auto index : shown)
    {
        buttons[index].addListener(this);
        addAndMakeVisible(buttons[index]);
    }
    updateArtwork();
    setSize(640, 480);
    if (recording != nullptr)
        loadPreview();
}

RecordDetails::~RecordDetails()
{
    // Dropped first: label or editor callbacks that still arrive during the teardown find no
    // recording and store nothing.
    recording.reset();
    if (movie != nullptr)
        movie->removeListener(this);
    movie.reset();
    if (auto* pad = previewPad())
    {
        // The pad is reached through the session and is not owned here, so it must forget this
        // listener and the loaded file before the dialog is gone.
        pad->removeListener(this);
        pad->unloadKeepingCell();
    }
}

// Needs a recording: it is not tested here, and both callers do so beforehand.
void RecordDetails::loadPreview()
{
    if (auto* pad = previewPad())
        pad->loadMedia(recording->getFilePath());
}

// Also runs after a new artwork is picked, so in the video edition a movie file is loaded again at
// that point.
void RecordDetails::updateArtwork()
{
    if (recording == nullptr)
        return;
    artwork.setImage(juce::ImageFileFormat::loadFrom(recording->getArtworkFile(true)));
    if (isMovieFile(recording->getFilePath()) && movie != nullptr)
    {
        movie->setLooping(false);
        movie->loadMovie(recording->getFilePath(), 0);
        resized();
    }
}

void RecordDetails::chooseArtwork()
{
    // Kept in a member because the chooser has to live until its asynchronous callback has run.
    chooser = std::make_unique<juce::FileChooser>(juce::translate("Please select a new recording artwork"),
                                                  juce::File::getSpecialLocation(juce::File::userPicturesDirectory),
                                                  "*.png;*.jpg");
    // The dialog may be closed while the chooser is open. The callback then finds a null pointer
    // and does nothing, as it also does after a cancel, which yields an empty file.
    juce::Component::SafePointer<RecordDetails> self(this);
    chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [self](const juce::FileChooser& fc) {
                             if (self == nullptr || self->recording == nullptr || fc.getResult() == juce::File())
                                 return;
                             self->recording->setArtworkFromImage(fc.getResult());
                             self->updateArtwork();
                         });
}

void RecordDetails::resized()
{
    // The numbers in the comments below are for the initial size of 640 by 480.
    const int W = getWidth(), H = getHeight();
    artwork.setBounds(20, 20, 100, 100);
    nameLabel.setFont(juce::Font(25.0f));
    nameLabel.setBounds(140, 20, W - 160, 25);
    // The first label is twice as wide as its text and the second takes the rest of the row: with
    // c = 60 it starts at 220 and is 400 wide, ending 20 short of the right edge.
    const int c = juce::roundToInt(2.0f * infoLabels[0].getFont().getStringWidthFloat(infoLabels[0].getText()));
    infoLabels[0].setBounds(140, 45, c, 25);
    infoLabels[1].setBounds(c + 160, 45, W - c - 180, 25);
    infoLabels[2].setBounds(140, 70, W - 160, 25);
    infoLabels[3].setBounds(140, 95, W - 160, 25);
    if (movie != nullptr)
    {
        // Two equal columns with gaps of 20: d = 290, so the movie spans 20 to 310 and the
        // description 330 to 620, both 200 high.
        const int d = (W - 60) / 2;
        movie->setBounds(20, 140, d, H - 280);
        descriptionEditor.setBounds(d + 40, 140, d, H - 280);
    }
    else
        descriptionEditor.setBounds(20, 140, W - 40, H - 280);
    const int y = H - 120;
    playPauseButton.setBounds(20, y, 30, 30);
    positionText.setBounds(70, y, 45, 30);
    if (buttons[replaceButton].isVisible())
    {
        // The replace button takes a quarter of what the fixed parts leave: l = 95 and s = 285.
        // The slider then runs from 135 to 420, the duration from 440 to 485 and the button from
        // 505 to 600.
        const int l = (W - 260) / 4, s = W - l - 260;
        positionSlider.setBounds(135, y, s, 30);
        durationText.setBounds(s + 155, y, 45, 30);
        buttons[replaceButton].setBounds(s + 220, y, l, 30);
    }
    else
    {
        positionSlider.setBounds(135, y, W - 220, 30);
        durationText.setBounds(W - 65, y, 45, 30);
    }
    const int by = H - 70;
    // Three columns: o = 207 and w = 187, so the buttons start at 20, 227 and 434.
    const int o = juce::roundToInt((W - 20) / 3.0), w = o - 20;
    buttons[openButton].setBounds(20, by, w, 50);
    // SoundCloud and Dailymotion share the middle column, as the constructor shows just one of
    // them. Should neither be visible, Youtube moves up into their place.
    auto* second = buttons[soundCloudButton].isVisible()    ? &buttons[soundCloudButton]
                   : buttons[dailymotionButton].isVisible() ? &buttons[dailymotionButton]
                                                            : nullptr;
    if (second != nullptr)
        second->setBounds(o + 20, by, w, 50);
    buttons[youtubeButton].setBounds(second != nullptr ? 2 * o + 20 : o + 20, by, w, 50);
}

// Reached by the user's edits; the constructor fills the label without a notification, so opening
// the dialog does not write the name back.
void RecordDetails::labelTextChanged(juce::Label* label)
{
    if (label == &nameLabel && recording != nullptr)
        recording->setName(nameLabel.getText(), true);
}

// The description is stored when the editor loses the focus, not with every key.
void RecordDetails::textEditorFocusLost(juce::TextEditor& editor)
{
    if (&editor == &descriptionEditor && recording != nullptr)
        recording->setDescription(editor.getText(), true);
}

void RecordDetails::buttonClicked(juce::Button* button)
{
    if (button == &buttons[openButton])
    {
        if (recording != nullptr)
            juce::File(recording->getFilePath()).revealToUser();
    }
    else if (button == &buttons[soundCloudButton] || button == &buttons[dailymotionButton]
             || button == &buttons[youtubeButton])
        uploadTo(button->getButtonText());
    else if (button == &buttons[replaceButton])
    {
        // Shares its member with the artwork chooser, so opening one destroys the other.
        chooser = std::make_unique<juce::FileChooser>(
            juce::translate("Please select an audio file..."),
            juce::File::getSpecialLocation(juce::File::userMusicDirectory),
            "*.wav;*.aif;*.aiff;*.mp3;*.m4a;*.aac;*.flac;*.ogg;*.mp4;*.wma;*.mid;*.midi;", true);
        juce::Component::SafePointer<RecordDetails> self(this);
        chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [self](const juce::FileChooser& fc) {
                                 const auto chosen = fc.getResult();
                                 // The existence test also covers a cancelled chooser, whose empty
                                 // result is not a file.
                                 if (self == nullptr || self->recording == nullptr || !chosen.existsAsFile())
                                     return;
                                 self->replaceAudio(juce::File(self->recording->getFilePath()), chosen);
                             });
    }
    else if (button == &playPauseButton)
    {
        // With a movie the button is play and stop: stopping goes back to the start, so the next
        // click plays from the beginning.
        if (movie != nullptr)
        {
            if (movie->isPlaying())
            {
                movie->stop();
                movie->setPosition(0.0);
            }
            else
                movie->play();
        }
        else if (auto* pad = previewPad())
            pad->setPreviewPlaying(!pad->isPreviewPlaying());
    }
}

void RecordDetails::sliderValueChanged(juce::Slider* slider)
{
    // Playback moves the slider too, and that change arrives here as well. The mouse button test
    // tells a drag from such an update; without it, the movie would be sent back to its own
    // reported position again and again.
    if (slider != &positionSlider || movie == nullptr || !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;
    // Turns the fraction into seconds: 0.25 of a 120 second movie seeks to 30.
    movie->setPosition(positionSlider.getValue() * static_cast<float>(movie->getDuration()));
}

void RecordDetails::moviePositionChanged(ormolay::MovieComponent* component, double positionSeconds)
{
    if (component != movie.get())
        return;
    const auto duration = static_cast<float>(movie->getDuration());
    // Both times are cut down to whole seconds, so 59.9 still shows as 59.
    positionText.setText(pack_dialogs::timeText(static_cast<int>(positionSeconds)), juce::dontSendNotification);
    durationText.setText(pack_dialogs::timeText(static_cast<int>(duration)), juce::dontSendNotification);
    // Guards the division while the movie reports no length. At 30 of 120 seconds the slider goes
    // to 0.25.
    if (duration > 0.0f)
        positionSlider.setValue(positionSeconds / duration, juce::sendNotificationAsync);
}

void RecordDetails::moviePlayStateChanged(ormolay::MovieComponent* component, int state)
{
    if (component != movie.get())
        return;
    // State 1 counts as playing; any other value brings back the play sign.
    playPauseButton.setToggleState(state == 1, juce::dontSendNotification);
    playPauseButton.setButtonText(state == 1 ? juce::String("||") : juce::String::fromUTF8("\xe2\x96\xb6"));
    resized();
}

// Serves the edition without a movie, where the constructor registers with the pad. There is a
// single preview pad, so the one passed in needs no check.
void RecordDetails::previewStateChanged(PreviewPad&, bool playing)
{
    playPauseButton.setToggleState(playing, juce::dontSendNotification);
    playPauseButton.setButtonText(playing ? juce::String("||") : juce::String::fromUTF8("\xe2\x96\xb6"));
}
} // namespace tarvelion_engine
