/*
 * Signs the user in, asks for the video's details and uploads it. On the message thread, upload
 * loops over the sign-in and details forms, keeps a copy of the details and starts the task.
 * performTask then lets DailymotionUploadTask make its chain of requests, each needing a value
 * from the reply before it, and hands the result back through handleAsyncUpdate, which builds the
 * result dialog. The token is shared by the forms, the requests and the stored settings, and is
 * written back after a sign-in or sign-out.
 */
#include "sharing/dailymotion/DailymotionService.h"

#include "sharing/AccentLookAndFeel.h"
#include "sharing/RemoteSettings.h"
#include "sharing/ServiceManager.h"
#include "sharing/WebRequests.h"
#include "sharing/core/PendingSignIn.h"

namespace remote_media
{
namespace
{
void setUpEditor(juce::TextEditor& editor, const juce::String& text, const juce::String& placeholder)
{
    // The font applies to text added afterwards, so it comes before setText. The false keeps the
    // filling from being reported as an edit.
    editor.setFont(juce::Font(15.0f));
    editor.setText(text, false);
    editor.setTextToShowWhenEmpty(placeholder, juce::Colour(0xff878787));
}
} // namespace

//==================================================================================================
void DailymotionUploadResult::parse(const juce::String& reply)
{
    const auto parsed = parseJsonReply(reply);
    const auto error = parsed["error"];
    // Only an error that is an object has a message and code to show. Otherwise the id decides: a
    // reply without one, an empty reply included, ends in the general failure text below.
    if (error.isObject())
    {
        failed = true;
        message = error["message"].toString();
        code = error["code"].toString();
        return;
    }
    const juce::String id = parsed["id"].toString();
    if (id.isNotEmpty())
    {
        failed = false;
        identifier = id;
        links.set("View", parsed["url"].toString());
        thumbnailUrl = parsed["thumbnail_url"].toString();
        return;
    }
    failed = true;
    message = TRANS("Upload failled");
}

//==================================================================================================
DailymotionUploadDetailsForm::DailymotionUploadDetailsForm(ServiceInfos& serviceInfos,
                                                           DailymotionUploadDetails& uploadDetails, AuthInfo& token)
    : infos(serviceInfos), details(uploadDetails)
{
    setLookAndFeel(infos.accentLookAndFeel.get());
    logo.setImage(infos.logo, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    logoutButton.setButtonText("Logout");
    okButton.setButtonText("Ok");
    cancelButton.setButtonText("Cancel");
    okButton.setLookAndFeel(infos.strongAccentLookAndFeel.get());
    userName.setText(token.getUserName(), juce::dontSendNotification);
    setUpEditor(titleEditor, details.title, TRANS("Title"));
    setUpEditor(tagsEditor, details.tags.joinIntoString(","), TRANS("Tags (comma separated)"));
    // Multi-line before its text: the recordings' descriptions hold line breaks.
    descriptionEditor.setMultiLine(true, true);
    setUpEditor(descriptionEditor, details.description, TRANS("Description"));
    privacyBox.addItem(TRANS("Public"), 1);
    privacyBox.addItem(TRANS("Private"), 2);
    for (juce::Component* child :
         std::initializer_list<juce::Component*> { &logo, &logoutButton, &okButton, &cancelButton, &userName,
                                                   &titleEditor, &tagsEditor, &descriptionEditor, &privacyBox })
        addAndMakeVisible(child);
    for (auto* button : { &logoutButton, &okButton, &cancelButton })
        button->addListener(this);
    for (auto* editor : { &titleEditor, &tagsEditor, &descriptionEditor })
        editor->addListener(this);
    privacyBox.addListener(this);
    setWantsKeyboardFocus(false);
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    setSize(298, 572);
    // The box starts at "Public" whatever details.privacy held. The notification is asynchronous,
    // so comboBoxChanged writes the choice into the details once the message loop runs.
    privacyBox.setSelectedId(1, juce::sendNotificationAsync);
}

DailymotionUploadDetailsForm::~DailymotionUploadDetailsForm()
{
    // The looks belong to the service's infos and are only borrowed, so both are detached before
    // the components go.
    okButton.setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

int DailymotionUploadDetailsForm::show()
{
    const auto background = getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    // Blocks until close ends the modal state and returns its number, or 0 after Escape. The
    // window does not own its content, which lets upload keep the form on the stack.
    return juce::DialogWindow::showModalDialog(infos.name, this, nullptr, background, true, false, false);
}

void DailymotionUploadDetailsForm::close(int result)
{
    // Outside a dialog there is no modal state to end, so nothing happens.
    auto* window = findParentComponentOfClass<juce::DialogWindow>();
    if (window == nullptr)
        return;
    window->exitModalState(result);
    setVisible(false);
}

void DailymotionUploadDetailsForm::resized()
{
    // At the initial 298 by 572, each lower button is (298 - 60) / 2 = 119 wide: Ok spans 20 to
    // 139 and Cancel 159 to 278, leaving 20 at the sides and between them. The description takes
    // up the spare height, here 572 - 390 = 182, and ends at 468, just above the privacy box at
    // 480.
    const int w = getWidth();
    const int h = getHeight();
    logo.setBounds(60, 30, 180, 104);
    logoutButton.setBounds(w - 80, 174, 60, 20);
    okButton.setBounds(20, h - 58, (w - 60) / 2, 30);
    cancelButton.setBounds((w - 60) / 2 + 40, h - 58, (w - 60) / 2, 30);
    userName.setBounds(20, 174, w - 100, 30);
    titleEditor.setBounds(20, 214, w - 50, 20);
    tagsEditor.setBounds(20, 240, w - 50, 34);
    descriptionEditor.setBounds(20, 286, w - 40, h - 390);
    privacyBox.setBounds(20, h - 92, w - 40, 14);
}

// The numbers are what upload acts on: 1 goes on, -1 gives up, and -2 signs out and asks again.
void DailymotionUploadDetailsForm::buttonClicked(juce::Button* button)
{
    if (button == &okButton)
        close(1);
    else if (button == &cancelButton)
        close(-1);
    else if (button == &logoutButton)
        close(-2);
}

// Writes each edit straight into the caller's details, so nothing is left to collect on Ok, and
// text typed before a logout is there when the form opens again. The editors are told apart by
// their component names.
void DailymotionUploadDetailsForm::textEditorTextChanged(juce::TextEditor& editor)
{
    const juce::String name = editor.getName();
    if (name == "title")
        details.title = editor.getText();
    else if (name == "description")
        details.description = editor.getText();
    else if (name == "tags")
    {
        juce::StringArray tokens;
        // Tokens are not trimmed, and a trailing comma adds an empty one: "a," counts as two tags.
        tokens.addTokens(editor.getText(), ",", "");
        if (details.maxTags >= 0)
        {
            // The extra tags use up part of the limit: with maxTags 10 and 3 extra tags there is
            // room for 7, so the last 2 of 9 typed tags are dropped. A negative maxTags means no
            // limit.
            const int room = juce::jmax(0, details.maxTags - details.extraTags.size());
            if (room < tokens.size())
            {
                tokens.removeRange(room, tokens.size() - room);
                // Shows the shortened list without a notification, which would call this method
                // again.
                editor.setText(tokens.joinIntoString(","), false);
            }
        }
        details.tags = tokens;
    }
}

void DailymotionUploadDetailsForm::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &privacyBox)
        details.privacy = privacyText(privacyBox.getSelectedId());
}

//==================================================================================================
DailymotionUploadTask::DailymotionUploadTask(DailymotionServiceInfos& serviceInfos, DailymotionAuthToken& signInToken)
    : infos(serviceInfos), token(signInToken)
{
}

juce::String DailymotionUploadTask::joinTags(const UploadDetails& details)
{
    juce::String tags = details.tags.joinIntoString(",");
    // The comma is added only after tags of the user's own, so the list never starts with one:
    // "a,b" and the extra tag "c" give "a,b,c", and "c" alone stays "c".
    if (!details.tags.isEmpty())
        tags << ",";
    return tags + details.extraTags.joinIntoString(",");
}

// A plain function for sendRequest, with the task passed as its context. The answer turns false
// once the task is cancelled. A total of 0 counts as no progress, which avoids dividing by it.
bool DailymotionUploadTask::reportProgress(void* context, int sent, int total)
{
    auto& self = *static_cast<DailymotionUploadTask*>(context);
    self.setProgress(total > 0 ? static_cast<double>(sent) / static_cast<double>(total) : 0.0);
    self.setStatus({});
    return !self.isCancelled();
}

// Hands back the parsed reply for the next step and leaves the raw text in reply, since fail needs
// it to find the service's error message. The header member must be set before the first call.
juce::var DailymotionUploadTask::send(const juce::URL& url, const juce::String& method, const juce::String& contentType,
                                      const juce::Array<FileToUpload>& files, juce::String& reply)
{
    reply =
        sendRequest(url, reportProgress, this, header, contentType, method, false, !files.isEmpty(), nullptr, files);
    return parseJsonReply(reply);
}

DailymotionUploadResult& DailymotionUploadTask::fail(const juce::String& reply)
{
    result.links.clear();
    // An empty reply is reported as a cancellation too, as it holds no message from the service.
    // This is also how run ends a conversion that did not succeed, by passing empty text.
    if (isCancelled() || reply.isEmpty())
    {
        result.failed = true;
        result.message = TRANS("Upload has been cancelled.");
        return result;
    }
    result.parse(reply);
    if (!result.failed)
    {
        // A step answered without what the next one needs.
        result.failed = true;
        result.message = TRANS("Upload failled");
    }
    return result;
}

DailymotionUploadResult& DailymotionUploadTask::run(const DailymotionUploadDetails& details, task::Task& serviceTask)
{
    setTask(&serviceTask);
    // Clears what an earlier run left, because parse sets only the fields its own case needs.
    result = DailymotionUploadResult();
    if (!convertForUpload(details, TRANS("transcoding"), 1.0, details.getTrackList()) || isCancelled())
        return fail({});

    // Asked for after the conversion, which can take long enough for a token to expire; true
    // refreshes it when needed.
    header = "Authorization: OAuth " + token.getAccessToken(true);
    juce::String reply;
    // The service first names the address that takes the file. Here and after the next two steps,
    // a missing value or a cancellation ends the run, since the following request could not be
    // built or is no longer wanted.
    const juce::String uploadAddress =
        send(juce::URL(infos.getApiAddress("/file/upload")), "GET", {}, {}, reply)["upload_url"].toString();
    if (uploadAddress.isEmpty() || isCancelled())
        return fail(reply);

    FileToUpload file;
    file.parameterName = "file";
    file.file = juce::File(details.uploadFile);
    file.mimeType = "video/*";
    const juce::String uploadedAddress = send(juce::URL(uploadAddress), "POST", {}, { file }, reply)["url"].toString();
    if (uploadedAddress.isEmpty() || isCancelled())
        return fail(reply);

    // The uploaded file becomes a video only here, from the address that the upload returned; the
    // id names it in the last request.
    const juce::String videoId = send(juce::URL(infos.getApiAddress("/videos")).withParameter("url", uploadedAddress),
                                      "POST", "application/octet-stream", {}, reply)["id"]
                                     .toString();
    if (videoId.isEmpty() || isCancelled())
        return fail(reply);

    // The id becomes part of the path and is escaped for that. Title, privacy and publication go
    // in one request, so the video is not published before its privacy is set.
    const juce::URL properties = juce::URL(infos.getApiAddress("/video/" + juce::URL::addEscapeChars(videoId, true)))
                                     .withParameter("title", details.title)
                                     .withParameter("description", details.description)
                                     .withParameter("tags", joinTags(details))
                                     .withParameter("private", details.privacy == "private" ? "true" : "false")
                                     .withParameter("channel", details.channel)
                                     .withParameter("published", "true")
                                     .withParameter("fields", "url,thumbnail_url");
    send(properties, "POST", "application/octet-stream", {}, reply);
    if (reply.isEmpty() || isCancelled())
        return fail(reply);
    result.parse(reply);
    return result;
}

//==================================================================================================
DailymotionService::DailymotionService(const juce::StringPairArray& configuration) : infos(configuration)
{
    juce::String stored;
    if (auto* settings = RemoteSettings::getInstance())
        stored = settings->getValue(DailymotionAuthToken::settingId);
    // The token keeps a pointer to infos, which therefore has to exist first. Restoring a stored
    // token that has expired asks the service for a new one right here.
    authInfo = std::make_unique<DailymotionAuthToken>(&infos, stored);
    supportedExtensions = { "vob",    "mov",  "m4v", "mp4", "mpeg4", "avi", "wmv",
                            "mpegps", "mpeg", "mpg", "flv", "3gpp",  "3gp", "webm" };
}

DailymotionService::~DailymotionService()
{
    // A pending update would run handleAsyncUpdate on a service that is gone. The upload task goes
    // before the token because it holds a reference to it.
    cancelPendingUpdate();
    uploadTask.reset();
    // The token's thread reads the description: it goes before it.
    authInfo.reset();
}

void DailymotionService::storeToken()
{
    if (auto* settings = RemoteSettings::getInstance())
        settings->setValue(DailymotionAuthToken::settingId, getToken().toText());
}

// Returns at once when a token is there; otherwise shows the form until there is one or the user
// leaves it. Ok alone is not enough: if the exchange brought no token, isEmpty is still true and
// the form opens again. Cancel and Escape give 0 or less and end the loop with false.
bool DailymotionService::authenticate(bool storeTokenText, bool openLoginPageFirst)
{
    auto& token = getToken();
    while (token.isEmpty())
    {
        DailymotionLoginForm form(infos, token);
        if (form.show(openLoginPageFirst) <= 0)
            return false;
        token.getAccessToken(true);
    }
    if (storeTokenText)
        storeToken();
    return true;
}

bool DailymotionService::handleRedirect(const juce::URL& url)
{
    // Taking the code ends the attempt, so the same redirect arriving twice is handled once and
    // gives false the second time.
    const juce::String code = takeRedirectCode(url, infos.name, "dailymotion/");
    if (code.isEmpty())
        return false;
    // With the form open, the code goes through it, so that its modal loop ends and authenticate
    // carries on and stores the token. Without it, the exchange and the storing are done here. The
    // typed lookup passes over the form of another service.
    if (auto* form = CodeLoginForm::findOpen<DailymotionLoginForm>())
    {
        form->setCodeAndConfirm(code);
        return true;
    }
    getToken().requestToken(code);
    storeToken();
    return true;
}

UploadResult DailymotionService::upload(const UploadDetails& details)
{
    // One copy serves all rounds of the loop, so what the user typed outlives a change of account.
    DailymotionUploadDetails edited(details);
    edited.channel = "music";
    for (;;)
    {
        if (!authenticate(true, false))
            return UploadResult::failedResult;
        storeToken();
        int answer = 0;
        {
            DailymotionUploadDetailsForm form(infos, edited, getToken());
            answer = form.show();
        }
        if (answer == -2)
        {
            // Signing out empties the token, so authenticate shows the login form in the next
            // round. Storing it at once keeps the old token from coming back at the next start.
            getToken().signOut();
            storeToken();
            continue;
        }
        if (answer <= 0)
            return UploadResult::failedResult;
        break;
    }
    // The worker reads the details after this method has returned, so they are kept in a member.
    // Both they and the upload task must be in place before startTask, as performTask does nothing
    // without a task.
    uploadDetails = edited;
    uploadTask = std::make_unique<DailymotionUploadTask>(infos, getToken());
    startTask();
    // This reports only that the upload was started; its outcome comes later through
    // handleAsyncUpdate.
    return UploadResult(true);
}

void DailymotionService::performTask(ServiceTask& task)
{
    if (uploadTask == nullptr)
        return;
    const auto& outcome = uploadTask->run(uploadDetails, task);
    // The outcome is a reference into the upload task, which handleAsyncUpdate destroys, so it is
    // copied. The update is triggered last, since the message thread may read both members right
    // after it.
    result = outcome;
    endedTask = &task;
    triggerAsyncUpdate();
}

// Runs on the message thread, where components may be created. The dialog is built even when it is
// not to be shown at once, because the manager attaches it to the ended task; without a manager it
// is deleted here.
void DailymotionService::handleAsyncUpdate()
{
    auto* dialog = new UploadResultDialog(core::Ref<Service>(this), infos, result);
    dialog->setLookAndFeel(infos.accentLookAndFeel.get());
    if (uploadDetails.showResult)
        dialog->show();
    if (auto* manager = ServiceManager::getInstanceWithoutCreating())
        manager->attachToEndedTask(endedTask, dialog);
    else
        delete dialog;
    uploadTask.reset();
}
} // namespace remote_media
