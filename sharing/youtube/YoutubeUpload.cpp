/*
 * Publishes a video through the resumable YouTube upload: a modal form collects title, tags,
 * description and privacy, then a background task sends the metadata and the file.
 * YoutubeService::upload signs in, shows the form and stores the details; startUpload creates the
 * task object, performTask runs it, and handleAsyncUpdate retires it and presents the result.
 * uploadTask doubles as the busy flag: while it is set, no other upload starts. taskLock guards
 * the handover of uploadTask and uploadDetails between these steps.
 */
#include "foundation/core/DocumentReader.h"
#include "sharing/AccentLookAndFeel.h"
#include "sharing/RemoteSettings.h"
#include "sharing/ServiceManager.h"
#include "sharing/WebRequests.h"
#include "sharing/youtube/YoutubeService.h"

namespace remote_media
{
namespace
{
// Progress callback that request() hands to sendRequest. self must be the YoutubeUploadTask
// pointer passed there, because the cast from void* is unchecked. The return value turns false
// once the task is cancelled.
bool reportVideoSend(void* self, int sent, int total)
{
    auto& upload = *static_cast<YoutubeUploadTask*>(self);
    // The cast avoids integer division: 50 of 200 bytes gives 0.25, not 0. An unknown or zero
    // total reports 0.
    upload.setProgress(total > 0 ? static_cast<double>(sent) / total : 0.0);
    upload.setStatus(TRANS("Uploading"));
    return !upload.isCancelled();
}

juce::String jsonText(const juce::String& text) { return "\"" + juce::JSON::escapeString(text) + "\""; }
} // namespace

void YoutubeUploadResult::parse(const juce::String& reply)
{
    juce::var json;
    // Unreadable JSON becomes a void var, whose getProperty calls yield their defaults, so such a
    // reply ends in the empty identifier branch below.
    if (core::readJson(reply, json).failed())
        json = juce::var();
    const auto error = json.getProperty("error", {});
    if (error.isObject())
    {
        failed = true;
        message = error.getProperty("message", {}).toString();
        code = error.getProperty("code", {}).toString();
        return;
    }
    identifier = json.getProperty("id", {}).toString();
    // A reply without the video's identifier names no video: nothing was uploaded.
    if (identifier.isEmpty())
    {
        failed = true;
        message = TRANS("Upload has been cancelled.");
        return;
    }
    failed = false;
    // webHost must be set before parse runs. The identifier is escaped as a query parameter, so
    // characters such as & cannot split the link.
    links.set("Watch",
              makeHostURL(webHost, "/watch").toString(false) + "?v=" + juce::URL::addEscapeChars(identifier, true));
    thumbnailUrl = json.getProperty("snippet", {})
                       .getProperty("thumbnails", {})
                       .getProperty("default", {})
                       .getProperty("url", {})
                       .toString();
}

//==================================================================================================
YoutubeUploadTask::YoutubeUploadTask(GoogleAuthToken& signInToken, const juce::String& googleApiHost,
                                     const juce::String& webHost)
    : token(signInToken), apiHost(googleApiHost)
{
    // Kept inside the result because YoutubeUploadResult::parse builds the watch link from it.
    result.webHost = webHost;
}

// Builds the JSON body by hand. Text goes through jsonText, which escapes and quotes it, while
// categoryId is inserted as a bare number.
juce::String YoutubeUploadTask::makeMetadata(const YoutubeUploadDetails& details)
{
    juce::StringArray tags;
    for (const auto* list : { &details.tags, &details.extraTags })
    {
        // An empty list contributes one empty string: tags {a, b} with no extra tags give
        // "a","b","".
        if (list->isEmpty())
            tags.add(jsonText({}));
        for (const auto& tag : *list)
            tags.add(jsonText(tag));
    }
    return "{\"snippet\": {\"title\": " + jsonText(details.title) + ",\"description\": " + jsonText(details.description)
           + ",\"tags\": [" + tags.joinIntoString(",") + "],\"categoryId\": " + juce::String(details.categoryId)
           + "},\"status\": {\"privacyStatus\": " + jsonText(details.privacyStatus) + "}}";
}

juce::String YoutubeUploadTask::request(const juce::URL& url, const juce::String& method,
                                        const juce::String& contentType, const juce::Array<FileToUpload>& files,
                                        juce::StringPairArray* responseHeaders)
{
    // Both the metadata POST and the file PUT come through here, so each asks for the access token
    // anew and reports progress to the same callback.
    return sendRequest(url, &reportVideoSend, this, "Authorization: Bearer " + token.getAccessToken(true),
                       contentType.isNotEmpty() ? contentType : juce::String("application/x-www-form-urlencoded"),
                       method, false, false, responseHeaders, files);
}

// Runs convert, announce, send and parse in that order. The returned reference points at the
// member result, so it lasts only as long as this task object and the next call overwrites it.
const YoutubeUploadResult& YoutubeUploadTask::upload(task::Task& serviceTask, const YoutubeUploadDetails& details)
{
    setTask(&serviceTask);
    // The reset on the next line would also wipe the host, so it is carried across.
    const juce::String webHost = result.webHost;
    result = {};
    result.webHost = webHost;
    // True only when the upload file is a separate product of the source. When both paths are
    // equal, the deletion at the end would remove the user's own video.
    const bool converting = details.sourceFile != details.uploadFile && details.uploadFile.isNotEmpty();
    convertForUpload(details, TRANS("Transcoding"), 1.0, details.getTrackList());

    juce::String reply;
    // Cleared only when the announcement yields no Location. A cancel before the POST leaves it
    // true, so that case gets the cancelled message below.
    bool announced = true;
    if (!isCancelled())
    {
        const auto announce = makeHostURL(apiHost, "/upload/youtube/v3/videos")
                                  .withParameter("uploadType", "resumable")
                                  .withParameter("part", "snippet,status")
                                  .withPOSTData(makeMetadata(details));
        // true makes key lookup ignore case, so a header sent as "location" is found too.
        juce::StringPairArray headers(true);
        request(announce, "POST", "application/json", {}, &headers);
        // The metadata POST answers with the address that takes the video bytes; a missing header
        // reads as an empty string.
        const juce::String location = headers["Location"];
        if (location.isEmpty())
        {
            announced = false;
            result.failed = true;
            result.message = TRANS("Informations upload failled.") + "\n" + headers["message"];
        }
        else
        {
            juce::Array<FileToUpload> files;
            files.add({ "file", juce::File(details.uploadFile), {}, "video/*", {} });
            reply = request(juce::URL(location), "PUT", "application/octet-stream", files, nullptr);
        }
    }
    if (announced)
    {
        // A cancel during the PUT wins even if a reply arrived, and an empty reply counts as
        // cancelled.
        if (reply.isNotEmpty() && !isCancelled())
        {
            result.parse(reply);
        }
        else
        {
            result.failed = true;
            result.message = TRANS("Upload has been cancelled.");
        }
    }
    // Reached on success, failure and cancel alike, so the converted file never outlives the
    // attempt.
    if (converting)
        juce::File(details.uploadFile).deleteFile();
    return result;
}

//==================================================================================================
YoutubeUploadDetailsForm::YoutubeUploadDetailsForm(YoutubeUploadDetails& editedDetails, ServiceInfos& serviceInfos,
                                                   AuthInfo& signInToken, const juce::URL& sharingPage)
    : details(editedDetails), infos(serviceInfos), token(signInToken), userImage(new ImageURLComponent("userImage")),
      link(TRANS("Enable Facebook and Twitter"), sharingPage)
{
    setLookAndFeel(infos.accentLookAndFeel.get());
    logo.setImage(infos.logo, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    addAndMakeVisible(logo);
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
    privacy.addItem(TRANS("Unlisted"), 2);
    privacy.addItem(TRANS("Private"), 3);
    privacy.addListener(this);
    addAndMakeVisible(privacy);
    link.setFont(juce::Font(11.0f), false, juce::Justification::centred);
    addAndMakeVisible(link);

    // false suppresses change messages, so filling the boxes does not write back into details
    // through textEditorTextChanged.
    titleBox.setText(details.title, false);
    tagsBox.setText(details.tags.joinIntoString(","), false);
    descriptionBox.setText(details.description, false);
    // The notification arrives later through the message loop, so privacyStatus is also set
    // directly. Whatever status the caller passed is replaced by "public".
    privacy.setSelectedId(1, juce::sendNotificationAsync);
    details.privacyStatus = "public";
    token.addListener(this);
    setSize(298, 572);
}

YoutubeUploadDetailsForm::~YoutubeUploadDetailsForm()
{
    token.removeListener(this);
    // The look-and-feel objects are held by infos, not by the form, so the components let go of
    // them before they are destroyed.
    for (juce::Component* child : getChildren())
        child->setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

// Blocks until the dialog ends and returns the value given to close(): 1 for OK, -1 for cancel, -2
// for logout. Closing the window another way gives 0. The dialog does not own the form.
int YoutubeUploadDetailsForm::show()
{
    const auto background = getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    return juce::DialogWindow::showModalDialog(infos.name, this, nullptr, background, true, false, false);
}

// The lower rows hang from the bottom edge and the description takes the spare height. At 298 x
// 572 it is 162 high, and the two buttons are 119 wide with a gap of 20.
void YoutubeUploadDetailsForm::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int c = w - 40;
    logo.setBounds(60, 30, 180, 104);
    userImage->setBounds(20, 174, 30, 30);
    userName.setBounds(55, 174, w - 140, 30);
    logoutButton.setBounds(w - 80, 174, 60, 20);
    titleBox.setBounds(20, 214, c, 20);
    tagsBox.setBounds(20, 240, c, 34);
    descriptionBox.setBounds(20, 286, c, h - 410);
    privacy.setBounds(20, h - 112, c, 20);
    link.setBounds(20, h - 72, c, 14);
    const int b = (w - 60) / 2;
    okButton.setBounds(20, h - 42, b, 30);
    cancelButton.setBounds(b + 40, h - 42, b, 30);
}

void YoutubeUploadDetailsForm::textEditorTextChanged(juce::TextEditor& editor)
{
    if (&editor == &titleBox)
    {
        details.title = titleBox.getText();
    }
    else if (&editor == &descriptionBox)
    {
        details.description = descriptionBox.getText();
    }
    else if (&editor == &tagsBox)
    {
        juce::StringArray tags;
        tags.addTokens(tagsBox.getText(), ",", "");
        // A negative maxTags means no limit. Extra tags use up part of the allowance: with maxTags
        // 5 and two extra tags, "a,b,c,d" is cut to "a,b,c". jmax keeps the allowance from going
        // negative.
        if (details.maxTags >= 0)
        {
            const int allowed = juce::jmax(0, details.maxTags - details.extraTags.size());
            if (tags.size() > allowed)
            {
                tags.removeRange(allowed, tags.size() - allowed);
                // Rewritten only when something was cut, and without a change message, which would
                // call this method again.
                tagsBox.setText(tags.joinIntoString(","), false);
            }
        }
        details.tags = tags;
    }
}

void YoutubeUploadDetailsForm::comboBoxChanged(juce::ComboBox* box)
{
    if (box != &privacy)
        return;
    const int id = privacy.getSelectedId();
    // Any id other than 1 or 2, including 0 for no selection, falls to "private".
    details.privacyStatus = id == 1 ? "public" : id == 2 ? "unlisted" : "private";
}

void YoutubeUploadDetailsForm::close(int result)
{
    // The result passed here becomes the return value of show().
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
    setVisible(false);
}

void YoutubeUploadDetailsForm::buttonClicked(juce::Button* button)
{
    if (button == &okButton)
        close(1);
    else if (button == &cancelButton)
        close(-1);
    else if (button == &logoutButton)
        close(-2);
}

void YoutubeUploadDetailsForm::authInfoChanged(AuthInfo* changed)
{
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
UploadResult YoutubeService::upload(const UploadDetails& given)
{
    {
        // Held only for this early check, not while the sign-in and the form wait for the user;
        // startUpload therefore checks again.
        const juce::ScopedLock held(taskLock);
        // The running upload is neither replaced nor lost.
        if (uploadTask != nullptr)
            return UploadResult::failedResult;
    }
    YoutubeUploadDetails details(given);
    details.categoryId = 10;
    // Logging out signs the token out and loops back to authenticate. details lives outside the
    // loop, so text already typed appears in the next form.
    while (authenticate(true, false))
    {
        storeToken();
        YoutubeUploadDetailsForm form(details, infos, *token, makeHostURL(infos.webHost, "/account_sharing"));
        const int chosen = form.show();
        if (chosen == -2)
        {
            token->signOut();
            storeToken();
            continue;
        }
        if (chosen <= 0)
            return UploadResult::failedResult;
        {
            const juce::ScopedLock held(taskLock);
            uploadDetails = details;
        }
        // Success here means only that the upload was started; its outcome arrives through
        // handleAsyncUpdate.
        return startUpload() ? UploadResult(true) : UploadResult::failedResult;
    }
    return UploadResult::failedResult;
}

bool YoutubeService::startUpload()
{
    {
        // Check and creation share one lock, so two callers cannot both install a task.
        const juce::ScopedLock held(taskLock);
        if (uploadTask != nullptr)
            return false;
        uploadTask = std::make_unique<YoutubeUploadTask>(*token, infos.apiHost, infos.webHost);
    }
    // Comes after the creation because performTask returns at once when uploadTask is null.
    startTask();
    return true;
}

void YoutubeService::performTask(ServiceTask& task)
{
    YoutubeUploadTask* running = nullptr;
    YoutubeUploadDetails details;
    {
        // Only the pointer and a copy of the details are taken under the lock; the long upload
        // runs without it, so upload() can still answer that one is running.
        const juce::ScopedLock held(taskLock);
        running = uploadTask.get();
        details = uploadDetails;
    }
    if (running == nullptr)
        return;
    const auto& outcome = running->upload(task, details);
    {
        const juce::ScopedLock held(taskLock);
        // Copied because outcome refers into the task object, which handleAsyncUpdate destroys.
        lastResult = outcome;
    }
    // Moves the rest to the message thread, where the dialog may be created.
    triggerAsyncUpdate();
}

void YoutubeService::handleAsyncUpdate()
{
    std::unique_ptr<YoutubeUploadTask> ended;
    bool showResult = false;
    {
        const juce::ScopedLock held(taskLock);
        // Emptying uploadTask lets the next upload start. ended keeps the old object alive until
        // this method returns, as getTask is still needed below.
        ended = std::move(uploadTask);
        showResult = uploadDetails.showResult;
    }
    auto dialog = std::make_unique<UploadResultDialog>(core::Ref<Service>(this), infos, lastResult);
    // Taken before release(), which leaves the unique_ptr empty once the manager receives the
    // dialog.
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
