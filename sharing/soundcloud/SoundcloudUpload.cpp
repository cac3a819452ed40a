/*
 * Uploads a recording to SoundCloud, from the form where the user edits its details to the dialog
 * that shows the outcome. SoundcloudService::upload signs in, runs the form on a local copy of the
 * details, then stores that copy and starts the task. performTask converts and sends the file,
 * posts the track list as comments and records the result, after which handleAsyncUpdate presents
 * it on the message thread. A non-null uploadTask marks an upload as running from startUpload
 * until handleAsyncUpdate takes it away; taskLock guards that pointer and the stored details.
 */
#include "sharing/soundcloud/SoundcloudUpload.h"

#include "foundation/core/DocumentReader.h"
#include "platform/files/ExclusiveFiles.h"
#include "sharing/AccentLookAndFeel.h"
#include "sharing/RemoteSettings.h"
#include "sharing/ServiceManager.h"
#include "sharing/WebRequests.h"
#include "sharing/soundcloud/SoundcloudService.h"

namespace remote_media
{
namespace
{
// The self pointer is the task that upload passes to sendRequest. Sending 512 of 2048 bytes sets
// the progress to 0.25, and a total of zero gives 0 instead of a division by zero. Returning false
// once the task is cancelled asks the sender to stop.
bool reportSend(void* self, int sent, int total)
{
    auto& upload = *static_cast<SoundcloudUploadTask*>(self);
    upload.setProgress(total > 0 ? static_cast<double>(sent) / total : 0.0);
    upload.setStatus("Uploading");
    return !upload.isCancelled();
}
} // namespace

SoundcloudUploadDetails::SoundcloudUploadDetails(const UploadDetails& other) : UploadDetails(other)
{
    // The base copy carries the common fields only. Details that came from another service keep
    // the default tags, sharing and track list choice.
    if (const auto* soundcloud = dynamic_cast<const SoundcloudUploadDetails*>(&other))
    {
        soundcloudTags = soundcloud->soundcloudTags;
        sharing = soundcloud->sharing;
        postTrackList = soundcloud->postTrackList;
    }
}

void SoundcloudUploadResult::parse(const juce::String& reply)
{
    juce::var json;
    // A reply that is not JSON becomes a void value whose properties all read as empty, so it ends
    // in the missing permalink case below.
    if (core::readJson(reply, json).failed())
        json = juce::var();
    const auto error = json.getProperty("error", {});
    if (error.isObject())
    {
        failed = true;
        message = error.getProperty("message", {}).toString();
        code = error.getProperty("code", {}).toString();
        // Returning here leaves links, thumbnailUrl and trackId untouched, so they are meaningful
        // only when no error object came back.
        return;
    }
    failed = false;
    const juce::String permalink = json.getProperty("permalink_url", {}).toString();
    links.set("View", permalink);
    thumbnailUrl = json.getProperty("artwork_url", {}).toString();
    trackId = json.getProperty("id", {}).toString();
    // The permalink decides success: a reply without one counts as failed even if it has an id.
    if (permalink.isEmpty())
    {
        failed = true;
        message = TRANS("Upload failled");
    }
}

//==================================================================================================
SoundcloudUploadTask::SoundcloudUploadTask(SoundcloudAuthToken& signInToken, const juce::String& host)
    : token(signInToken), apiHost(host)
{
}

juce::Image SoundcloudUploadTask::scaleArtwork(const juce::Image& artwork)
{
    int width = artwork.getWidth();
    int height = artwork.getHeight();
    // Both sides are halved together, which keeps the proportions, and halving stops as soon as
    // one side is within the limit. The longer side may therefore still exceed it. Integer
    // division drops a half pixel, so 3001 becomes 1500.
    while (width > artworkLimit && height > artworkLimit)
    {
        width /= 2;
        height /= 2;
    }
    // Unchanged dimensions mean the picture already fits, so it is returned without resampling.
    if (width == artwork.getWidth() && height == artwork.getHeight())
        return artwork;
    return artwork.rescaled(width, height, juce::Graphics::mediumResamplingQuality);
}

// Runs the whole upload on the calling thread. The returned reference points to this object's own
// result, so the caller must copy it before the task is destroyed or used again.
const SoundcloudUploadResult& SoundcloudUploadTask::upload(task::Task& serviceTask,
                                                           const SoundcloudUploadDetails& details)
{
    setTask(&serviceTask);
    result = {};
    // A non-empty upload file that differs from the source is treated as a temporary product of
    // the conversion, and it is deleted at the end. When both names are equal the file is the
    // user's own recording and must stay.
    const bool converting = details.sourceFile != details.uploadFile && details.uploadFile.isNotEmpty();
    convertForUpload(details, TRANS("Transcoding"));

    juce::File artworkFile;
    const juce::String accessToken = token.getAccessToken(true);
    juce::String reply;
    if (!isCancelled())
    {
        juce::StringArray tagList;
        // The user's tags and the extra tags become one list separated by spaces: "a" and "b" with
        // the extra tag "x" are sent as "a b x".
        tagList.add(details.soundcloudTags.joinIntoString(" "));
        tagList.add(details.extraTags.joinIntoString(" "));
        const auto url = makeHostURL(apiHost, "/tracks.json")
                             .withParameter("oauth_token", accessToken)
                             .withParameter("track[title]", details.title)
                             .withParameter("track[description]", details.description)
                             .withParameter("track[sharing]", details.sharing)
                             .withParameter("track[tag_list]", tagList.joinIntoString(" "))
                             .withParameter("track[genre]", "mix")
                             .withParameter("track[track_type]", "recording");
        juce::Array<FileToUpload> files;
        files.add({ "track[asset_data]", juce::File(details.uploadFile), {}, "audio/*", {} });
        if (details.artwork.isValid() || details.useDefaultArtwork)
        {
            // The default picture wins when useDefaultArtwork is set, even if the details also
            // carry an image.
            const auto image = scaleArtwork(details.useDefaultArtwork ? getDefaultArtwork(false) : details.artwork);
            artworkFile = platform::createPrivateTemporaryFile(".temp_", "artwork.png");
            juce::PNGImageFormat png;
            bool written = false;
            // Artwork is optional. If the temporary file cannot be made or written, the recording
            // is still sent without a picture.
            if (artworkFile != juce::File())
            {
                juce::FileOutputStream out(artworkFile);
                // JUCE opens an existing file for appending, so the position is set to the start
                // and the rest is cut off before the PNG is written. The stream closes with this
                // block, which puts the whole picture on disk before sendRequest reads it.
                written = out.openedOk() && out.setPosition(0) && out.truncate().wasOk()
                          && png.writeImageToStream(image, out);
            }
            if (written)
                files.add({ "track[artwork_data]", artworkFile, {}, "image/png", {} });
        }
        reply = sendRequest(url, &reportSend, this, {}, "application/x-www-form-urlencoded", "POST", true, false,
                            nullptr, files);
    }

    // A cancel wins over a reply that has already arrived, so the result then reads as cancelled.
    if (reply.isNotEmpty() && !isCancelled())
    {
        result.parse(reply);
    }
    else
    {
        result.failed = true;
        result.message = TRANS("Upload has been cancelled.");
    }

    // The comments need the trackId that parse has just read, so they are posted only after a
    // successful upload. Each entry becomes one comment, such as "Artist - Title" at its start
    // time, and a comment that fails does not change the result.
    if (details.postTrackList && !result.failed)
        for (const auto& entry : details.trackList)
        {
            const auto comment = makeHostURL(apiHost, "/tracks/" + result.trackId + "/comments")
                                     .withParameter("oauth_token", accessToken)
                                     .withParameter("comment[body]", entry.artist + " - " + entry.title)
                                     .withParameter("comment[timestamp]", juce::String(entry.startTime));
            postURL(comment, {}, {}, true, true);
        }

    // Both temporary files are removed after success, failure and cancel alike, and not before,
    // because the request reads them.
    if (converting)
        juce::File(details.uploadFile).deleteFile();
    if (artworkFile != juce::File())
        artworkFile.deleteFile();
    return result;
}

//==================================================================================================
SoundcloudUploadDetailsForm::SoundcloudUploadDetailsForm(SoundcloudUploadDetails& editedDetails,
                                                         ServiceInfos& serviceInfos, AuthInfo& signInToken,
                                                         const juce::URL& connectionsPage)
    : details(editedDetails), infos(serviceInfos), token(signInToken),
      artworkButtons(trackImage, details, infos.accentColour, juce::DrawableButton::ImageFitted,
                     infos.accentLookAndFeel.get()),
      userImage(new ImageURLComponent("userImage")), link(TRANS("Enable Facebook and Twitter"), connectionsPage)
{
    setLookAndFeel(infos.accentLookAndFeel.get());
    logo.setImage(infos.logo, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    addAndMakeVisible(logo);
    addAndMakeVisible(trackImage);
    addAndMakeVisible(userImage.get());
    addAndMakeVisible(userName);
    for (auto* button : { &logoutButton, &okButton, &cancelButton })
    {
        button->addListener(this);
        addAndMakeVisible(button);
    }
    logoutButton.setLookAndFeel(infos.accentLookAndFeel.get());
    cancelButton.setLookAndFeel(infos.accentLookAndFeel.get());
    okButton.setLookAndFeel(infos.strongAccentLookAndFeel.get());
    const juce::Colour hint(0xff878787);
    titleBox.setTextToShowWhenEmpty(TRANS("Title"), hint);
    tagsBox.setTextToShowWhenEmpty(TRANS("Tags (comma separated)"), hint);
    descriptionBox.setTextToShowWhenEmpty(TRANS("Description"), hint);
    descriptionBox.setMultiLine(true, true);
    for (auto* box : { &titleBox, &tagsBox, &descriptionBox })
    {
        box->setFont(juce::Font(15.0f));
        box->addListener(this);
        addAndMakeVisible(box);
    }
    privacy.addItem(TRANS("Public"), 1);
    privacy.addItem(TRANS("Private"), 2);
    privacy.addListener(this);
    addAndMakeVisible(privacy);
    trackListSwitch.addListener(this);
    addAndMakeVisible(trackListSwitch);
    artworkButtons.addToParent();
    link.setFont(juce::Font(11.0f), false, juce::Justification::centred);
    addAndMakeVisible(link);

    // Passing false fills the boxes without a change message, so textEditorTextChanged does not
    // write back into the details.
    titleBox.setText(details.title, false);
    tagsBox.setText(details.soundcloudTags.joinIntoString(","), false);
    descriptionBox.setText(details.description, false);
    privacy.setSelectedId(1, juce::sendNotificationAsync);
    // The combo box reports its selection asynchronously, so the value is set here directly to
    // match from the start. The form opens with Public whatever the details held before.
    details.sharing = "public";
    trackListSwitch.setToggleState(details.postTrackList, juce::dontSendNotification);
    updateTitleOutline();
    artworkButtons.update();
    token.addListener(this);
    // Setting the size calls resized, so it comes last, when the children have been added.
    setSize(298, 572);
}

SoundcloudUploadDetailsForm::~SoundcloudUploadDetailsForm()
{
    // The token and the look and feel objects in infos outlive the form. Removing the listener
    // stops the token from calling a destroyed form, and the loop drops each child's look and feel
    // pointer.
    token.removeListener(this);
    for (juce::Component* child : getChildren())
        child->setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

// Blocks until the window closes and returns the value given to close: 1 for OK, -1 for Cancel, -2
// for a logout. Closing the window in another way gives 0.
int SoundcloudUploadDetailsForm::show()
{
    const auto background = getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    return juce::DialogWindow::showModalDialog(infos.name, this, nullptr, background, true, false, false);
}

void SoundcloudUploadDetailsForm::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    logo.setBounds(60, 30, 180, 104);
    userImage->setBounds(20, 174, 30, 30);
    userName.setBounds(55, 174, w - 140, 30);
    logoutButton.setBounds(w - 80, 174, 60, 20);
    trackImage.setBounds(20, 214, 60, 60);
    titleBox.setBounds(90, 214, w - 110, 20);
    tagsBox.setBounds(90, 240, w - 110, 34);
    artworkButtons.placeOnPicture();
    descriptionBox.setBounds(20, 286, w - 40, h - 400);
    // Of the width left after two margins and a gap of 20 each, about two thirds go to the switch.
    // At a width of 298, c is 158, so the privacy box starts at 198, is 80 wide and ends at 278,
    // 20 short of the edge.
    const int c = (2 * w - 120) / 3;
    trackListSwitch.setBounds(20, h - 102, c, 14);
    privacy.setBounds(c + 40, h - 102, w - c - 60, 14);
    link.setBounds(20, h - 68, w - 40, 10);
    // The two buttons share the width equally: at 298 each is 119 wide, and Cancel runs from 159
    // to 278.
    const int b = (w - 60) / 2;
    okButton.setBounds(20, h - 38, b, 30);
    cancelButton.setBounds(b + 40, h - 38, b, 30);
}

void SoundcloudUploadDetailsForm::paint(juce::Graphics& g)
{
    g.setColour(userName.findColour(juce::TextEditor::outlineColourId));
    // The frame lies one pixel outside the picture, so the child component does not cover it.
    g.drawRect(trackImage.getBounds().expanded(1), 1);
}

void SoundcloudUploadDetailsForm::updateTitleOutline()
{
    if (details.title.isEmpty())
    {
        titleBox.setColour(juce::TextEditor::outlineColourId, juce::Colour(0xffff0000));
        titleBox.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xffff0000));
    }
    else
    {
        // Removing the colours lets the look and feel's own outline show again, instead of fixing
        // a copy of it here.
        titleBox.removeColour(juce::TextEditor::outlineColourId);
        titleBox.removeColour(juce::TextEditor::focusedOutlineColourId);
    }
}

// Splits the text at commas and keeps the first tags that fit. The extra tags, including the
// source tag that upload adds before the form opens, use up part of maxTags; a negative maxTags
// means no limit.
void SoundcloudUploadDetailsForm::applyTags(const juce::String& text)
{
    juce::StringArray tags;
    tags.addTokens(text, ",", "");
    if (details.maxTags >= 0)
    {
        // With maxTags 5 and one extra tag, 4 are allowed, so six typed tags lose the last two.
        // More extra tags than maxTags gives 0, not a negative count.
        const int allowed = juce::jmax(0, details.maxTags - details.extraTags.size());
        if (tags.size() > allowed)
        {
            tags.removeRange(allowed, tags.size() - allowed);
            // The box is rewritten without a change message, as that would call this method again.
            tagsBox.setText(tags.joinIntoString(","), false);
        }
    }
    details.soundcloudTags = tags;
}

void SoundcloudUploadDetailsForm::textEditorTextChanged(juce::TextEditor& editor)
{
    if (&editor == &titleBox)
    {
        details.title = titleBox.getText();
        updateTitleOutline();
    }
    else if (&editor == &descriptionBox)
    {
        details.description = descriptionBox.getText();
    }
    else if (&editor == &tagsBox)
    {
        applyTags(tagsBox.getText());
    }
}

void SoundcloudUploadDetailsForm::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &privacy)
        details.sharing = privacy.getSelectedId() == 1 ? "public" : "private";
}

void SoundcloudUploadDetailsForm::close(int result)
{
    // The value must reach the enclosing dialog, since that is what show returns. Without such a
    // window the form is merely hidden.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
    setVisible(false);
}

void SoundcloudUploadDetailsForm::buttonClicked(juce::Button* button)
{
    if (button == &okButton)
    {
        // An empty title keeps the form open; the red outline from updateTitleOutline shows why.
        if (details.title.isNotEmpty())
            close(1);
    }
    else if (button == &cancelButton)
    {
        close(-1);
    }
    else if (button == &logoutButton)
    {
        close(-2);
    }
    else if (button == &trackListSwitch)
    {
        details.postTrackList = trackListSwitch.getToggleState();
    }
}

void SoundcloudUploadDetailsForm::authInfoChanged(AuthInfo* changed)
{
    // Signing out clears the picture and the name, so the previous user does not stay on display.
    if (changed == nullptr || changed->isEmpty())
    {
        userImage->setURL(juce::URL(), {});
        userName.setText({}, juce::dontSendNotification);
        return;
    }
    userImage->setURL(juce::URL(changed->getUserPictureURL()), {});
    userName.setText(changed->getUserName(), juce::dontSendNotification);
}

//==================================================================================================
UploadResult SoundcloudService::upload(const UploadDetails& given)
{
    {
        // The lock is held for this test alone, because the dialogs below may stay open for long.
        // startUpload tests again for an upload that began in the meantime.
        const juce::ScopedLock held(taskLock);
        // The running upload is neither replaced nor lost: a second waits until it has ended.
        if (uploadTask != nullptr)
            return UploadResult::failedResult;
    }
    // The form edits this copy, which lives outside the loop, so the title, description and tags
    // typed so far survive a logout and a new sign-in.
    SoundcloudUploadDetails details(given);
    details.extraTags.add("soundcloud:source=brennock");
    for (;;)
    {
        if (!authenticate(true, false))
            return UploadResult::failedResult;
        storeToken();
        SoundcloudUploadDetailsForm form(details, infos, *token, makeHostURL(infos.webHost, "/settings/connections"));
        const int chosen = form.show();
        // Logout has to be tested before the general case, as -2 is also below zero. It empties
        // the token, so the next round's authenticate shows the login form.
        if (chosen == -2)
        {
            signOut();
            continue;
        }
        if (chosen <= 0)
            return UploadResult::failedResult;
        break;
    }
    {
        const juce::ScopedLock held(taskLock);
        uploadDetails = details;
    }
    if (!startUpload())
        return UploadResult::failedResult;
    // This reports that the upload has started, not that it has finished; the outcome arrives
    // later in lastResult.
    return UploadResult(true);
}

bool SoundcloudService::startUpload()
{
    {
        const juce::ScopedLock held(taskLock);
        if (uploadTask != nullptr)
            return false;
        // The task has to be in place before startTask, because performTask returns at once when
        // it finds none.
        uploadTask = std::make_unique<SoundcloudUploadTask>(*token, infos.apiHost);
    }
    startTask();
    return true;
}

void SoundcloudService::performTask(ServiceTask& task)
{
    // The plain pointer stays valid without the lock: startUpload does not replace an existing
    // task, and handleAsyncUpdate, which removes it, is triggered only after the upload has
    // returned.
    SoundcloudUploadTask* running = nullptr;
    SoundcloudUploadDetails details;
    {
        const juce::ScopedLock held(taskLock);
        running = uploadTask.get();
        details = uploadDetails;
    }
    if (running == nullptr)
        return;
    const auto& outcome = running->upload(task, details);
    {
        const juce::ScopedLock held(taskLock);
        // The outcome is a reference into the task, so it is copied before the update that leads
        // to the task's destruction is triggered.
        lastResult = outcome;
    }
    triggerAsyncUpdate();
}

void SoundcloudService::handleAsyncUpdate()
{
    std::unique_ptr<SoundcloudUploadTask> ended;
    bool showResult = false;
    {
        const juce::ScopedLock held(taskLock);
        // Moving the task out allows the next upload to start, while ended keeps the old one alive
        // until this method returns, as its getTask is still needed below.
        ended = std::move(uploadTask);
        showResult = uploadDetails.showResult;
    }
    auto dialog = std::make_unique<UploadResultDialog>(core::Ref<Service>(this), infos, lastResult);
    // The plain pointer is taken before release may empty the unique_ptr, so the dialog can still
    // be shown once the manager has been given it.
    auto* shown = dialog.get();
    auto* manager = ServiceManager::getInstanceWithoutCreating();
    if (manager != nullptr && ended != nullptr && ended->getTask() != nullptr)
        manager->attachToEndedTask(ended->getTask(), dialog.release());
    if (showResult)
    {
        shown->setLookAndFeel(infos.accentLookAndFeel.get());
        shown->show();
    }
}
} // namespace remote_media
