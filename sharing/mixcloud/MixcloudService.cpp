/*
 * Signs a user in to Mixcloud, lets them edit a recording's details in a modal form, and sends the
 * recording with its tags, track list and cover. An upload loops through sign-in and form until
 * the user confirms or gives up, then hands a copy of the details to a task and returns. The task
 * converts the audio, posts a multipart request and parses the JSON reply; the outcome comes back
 * through an async update that shows the result window. The token is shared by the form, the task
 * and the user info request, so its text sits behind a lock. The service infos are referred to by
 * the token, the forms and the task, and have to outlive them.
 */
#include "sharing/mixcloud/MixcloudService.h"

#include "foundation/core/DocumentReader.h"
#include "platform/files/ExclusiveFiles.h"
#include "settings/ProgramServices.h"
#include "sharing/AccentLookAndFeel.h"
#include "sharing/RemoteSettings.h"
#include "sharing/ServiceManager.h"
#include "sharing/WebRequests.h"
#include "sharing/core/PendingSignIn.h"

namespace remote_media
{
namespace
{
void setUpMixcloudEditor(juce::TextEditor& editor, const juce::String& text, const juce::String& placeholder)
{
    // The font comes before the text because a TextEditor applies setFont only to text added
    // afterwards. The text is set without a change message, so filling in the form does not count
    // as an edit.
    editor.setFont(juce::Font(15.0f));
    editor.setText(text, false);
    editor.setTextToShowWhenEmpty(placeholder, juce::Colour(0xff878787));
}
} // namespace

//==================================================================================================
MixcloudServiceInfos::MixcloudServiceInfos(const juce::StringPairArray& configuration)
    : ServiceInfos("Mixcloud", juce::Colour(0xff284450), juce::Colour(0xff555555))
{
    logo = makeServiceImage(name, accentColour, 180, 104);
    icon = makeServiceImage(name, accentColour, 20, 16);
    alternateIcon = makeServiceImage(name, secondColour, 20, 16);
    // Both hosts can be replaced by the configuration; the web host also feeds the two sign-in
    // addresses and the links of the upload result.
    const juce::String webHost = configuration.getValue("MIXCLOUD_WEBHOST", "www.mixcloud.com");
    const juce::String webBase = makeServiceAddress(webHost, {});
    webSite = "http://" + webHost;
    apiBase = makeServiceAddress(configuration.getValue("MIXCLOUD_APIHOST", "api.mixcloud.com"), {});
    authorizeUrl = webBase + "/oauth/authorize";
    tokenUrl = webBase + "/oauth/access_token";
    clientId = configuration.getValue("MIXCLOUD_CLIENTID", {});
    clientSecret = configuration.getValue("MIXCLOUD_CLIENTSECRET", {});
    const auto& program = tarvelion_program::getProgramServices();
    // OAuth expects the same redirect URI in the authorisation request and in the code exchange,
    // so it is built once here and both read it.
    redirectUri = makeServiceAddress(configuration.getValue("OAUTH_REDIRECTHOST", {}), "/mixcloud/") + "?applicationID="
                  + program.getBundleIdentifier() + "&applicationFriendlyName=" + program.getProgramName();
    // Only the exact text "true" turns PKCE on; "TRUE" or "1" leaves it off.
    usePkce = configuration.getValue("MIXCLOUD_PKCE", "false") == "true";
}

// The service's username serves as both id and name. A reply that is not the expected JSON yields
// empty strings rather than an error, because indexing a juce::var without that property gives a
// void value.
std::unique_ptr<UserInfo> MixcloudServiceInfos::fetchUserInfo(AuthInfo& token)
{
    auto info = std::make_unique<UserInfo>();
    juce::var reply;
    core::readJson(
        readURL(juce::URL(apiBase + "/me/").withParameter("access_token", token.getAccessToken(true)), false), reply);
    info->userId = info->userName = reply["username"].toString();
    info->pictureURL = reply["pictures"]["medium"].toString();
    return info;
}

//==================================================================================================
MixcloudAuthToken::MixcloudAuthToken(MixcloudServiceInfos* infos, const juce::String& storedText) : AuthInfo(infos)
{
    if (storedText.isNotEmpty())
        restoreFromText(storedText);
    getAccessToken(true);
    notifyListeners();
}

// Fetching ends while the token's fields and lock still exist, since fetchUserInfo calls back into
// getAccessToken.
MixcloudAuthToken::~MixcloudAuthToken() { stopFetching(); }

bool MixcloudAuthToken::signOut()
{
    // Only the token in memory is blanked here. The stored copy keeps the old text until the
    // service calls storeToken, which upload does straight after.
    setAccessToken({}, true);
    return true;
}

juce::String MixcloudAuthToken::toText() const
{
    juce::StringPairArray fields;
    {
        // The lock covers just the copy; the text is built from the copy after it is released.
        const std::lock_guard<std::mutex> held(fieldLock);
        fields.set("access_token", accessToken);
    }
    return makeTokenText("MixcloudAuth", fields);
}

void MixcloudAuthToken::restoreFromText(const juce::String& text)
{
    // Text that is not XML leaves the current token untouched.
    if (core::readXml(text) == nullptr)
        return;
    setAccessToken(readTokenText(text)["access_token"], false);
    refreshUserInfo();
}

// Each call begins a new attempt, so build the address only when a sign-in page is really about to
// open.
juce::URL MixcloudAuthToken::createAuthorisationURL()
{
    auto& infos = getInfos();
    // The service takes no state of its own: the attempt's nonce is the whole state.
    const juce::String sentState = PendingSignIn::begin(infos.name, {});
    juce::URL url = juce::URL(infos.authorizeUrl)
                        .withParameter("client_id", infos.clientId)
                        .withParameter("redirect_uri", infos.redirectUri)
                        .withParameter("state", sentState);
    // The attempt has to have begun above, as its verifier is looked up by service name. Only the
    // SHA-256 challenge goes out with the browser; the verifier itself is sent later, by
    // requestToken.
    if (infos.usePkce)
        url = url.withParameter("code_challenge",
                                PendingSignIn::makeCodeChallenge(PendingSignIn::getCodeVerifier(infos.name)))
                  .withParameter("code_challenge_method", "S256");
    return url;
}

// Returns as soon as the browser is asked to open; the code arrives later through handleRedirect
// or the sign-in form.
void MixcloudAuthToken::openAuthorisationPage() { createAuthorisationURL().launchInDefaultBrowser(); }

// Trades the code for a token and waits for the reply. A reply without an access_token, such as an
// error, sets an empty token, so callers can tell failure by isEmpty.
void MixcloudAuthToken::requestToken(const juce::String& code)
{
    auto& infos = getInfos();
    juce::URL url = juce::URL(infos.tokenUrl).withParameter("code", code).withParameter("client_id", infos.clientId);
    if (infos.clientSecret.isNotEmpty())
        url = url.withParameter("client_secret", infos.clientSecret);
    url = url.withParameter("redirect_uri", infos.redirectUri).withParameter("grant_type", "authorization_code");
    if (infos.usePkce)
        url = url.withParameter("code_verifier", PendingSignIn::getCodeVerifier(infos.name));
    // The attempt is cancelled only after its verifier has been put into the address, and before
    // the request, so it is over whatever the service answers.
    PendingSignIn::cancel(infos.name);
    juce::var reply;
    core::readJson(readURL(url, true), reply);
    setAccessToken(reply["access_token"].toString(), false);
    refreshUserInfo();
    // Listeners hear twice: setAccessToken has already told them of the new token, and this call
    // follows the request for fresh user info.
    notifyListeners();
}

// The refresh flag is ignored, since this class keeps neither a refresh token nor an expiry. The
// caller gets a copy made under the lock.
juce::String MixcloudAuthToken::getAccessToken(bool)
{
    const std::lock_guard<std::mutex> held(fieldLock);
    return accessToken;
}

void MixcloudAuthToken::setAccessToken(const juce::String& token, bool refreshUserInformation)
{
    {
        const std::lock_guard<std::mutex> held(fieldLock);
        accessToken = token;
    }
    // The lock is released by now on purpose: the user info request and any listener may call
    // getAccessToken or isEmpty, which take the same non-recursive mutex and would otherwise
    // deadlock.
    if (refreshUserInformation)
        refreshUserInfo();
    notifyListeners();
}

bool MixcloudAuthToken::isEmpty() const
{
    const std::lock_guard<std::mutex> held(fieldLock);
    return accessToken.isEmpty();
}

//==================================================================================================
void MixcloudUploadResult::parse(const juce::String& reply)
{
    // An "error" object decides first. After that only a real JSON boolean true in result.success
    // counts; the string "true", the number 1 or an unreadable reply falls through to the failure
    // at the end.
    const auto parsed = parseJsonReply(reply);
    const auto error = parsed["error"];
    if (error.isObject())
    {
        failed = true;
        message = error["message"].toString();
        code = error["type"].toString();
        return;
    }
    const auto outcome = parsed["result"];
    if (outcome["success"].isBool() && static_cast<bool>(outcome["success"]))
    {
        failed = false;
        // The key is a path that brings its own slashes: "/ann/take/" makes the View link end in
        // "/ann/take/" and the Edit link in "/ann/take/edit".
        const juce::String show = webSite + outcome["key"].toString();
        links.set("View", show);
        links.set("Edit", show + "edit");
        return;
    }
    failed = true;
    message = TRANS("Upload failled");
}

//==================================================================================================
MixcloudUploadDetailsForm::MixcloudUploadDetailsForm(ServiceInfos& serviceInfos, MixcloudUploadDetails& uploadDetails,
                                                     AuthInfo& token)
    : infos(serviceInfos), details(uploadDetails),
      artworkButtons(trackImage, details, infos.accentColour, juce::DrawableButton::ImageRaw,
                     infos.accentLookAndFeel.get()),
      userImage(new ImageURLComponent("userImage"))
{
    setLookAndFeel(infos.accentLookAndFeel.get());
    logo.setImage(infos.logo, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    if (token.getUserPictureURL().isNotEmpty())
        userImage->setURL(juce::URL(token.getUserPictureURL()), {});
    logoutButton.setButtonText("Logout");
    okButton.setButtonText("Ok");
    cancelButton.setButtonText("Cancel");
    okButton.setLookAndFeel(infos.strongAccentLookAndFeel.get());
    userName.setText(token.getUserName(), juce::dontSendNotification);
    setUpMixcloudEditor(titleEditor, details.title, TRANS("Title"));
    setUpMixcloudEditor(tagsEditor, details.tags.joinIntoString(","), TRANS("Tags (comma separated)"));
    // Multi-line before its text: the recordings' descriptions hold line breaks.
    descriptionEditor.setMultiLine(true, true);
    setUpMixcloudEditor(descriptionEditor, details.description, TRANS("Description"));
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &logo, &trackImage, userImage.get(), &logoutButton, &okButton, &cancelButton, &userName, &titleEditor,
             &tagsEditor, &descriptionEditor })
        addAndMakeVisible(child);
    artworkButtons.addToParent();
    for (auto* button : { &logoutButton, &okButton, &cancelButton })
        button->addListener(this);
    // Listeners join after the fields are filled, so textEditorTextChanged sees only later edits.
    for (auto* editor : { &titleEditor, &tagsEditor, &descriptionEditor })
        editor->addListener(this);
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    // setSize calls resized, so the children are in place before it.
    setSize(298, 572);
    // Marks an empty title from the start, not only after the first edit.
    showTitleState();
    artworkButtons.update();
}

MixcloudUploadDetailsForm::~MixcloudUploadDetailsForm()
{
    // The look-and-feels belong to the service infos and outlive the form, so the components let
    // go of them before they are destroyed. The user picture is a counted reference that need not
    // die with the form; it therefore leaves the child list before the reference is dropped.
    okButton.setLookAndFeel(nullptr);
    removeChildComponent(userImage.get());
    userImage = nullptr;
    setLookAndFeel(nullptr);
}

// Blocks in a modal loop and returns what close was given: 1 for Ok, -1 for Cancel, -2 for Logout.
// Escape or the window's own close button gives 0, which upload treats like Cancel.
int MixcloudUploadDetailsForm::show()
{
    const auto background = getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    return juce::DialogWindow::showModalDialog(infos.name, this, nullptr, background, true, false, false);
}

// Works only while the form sits inside a DialogWindow; otherwise it does nothing.
void MixcloudUploadDetailsForm::close(int result)
{
    auto* window = findParentComponentOfClass<juce::DialogWindow>();
    if (window == nullptr)
        return;
    window->exitModalState(result);
    setVisible(false);
}

void MixcloudUploadDetailsForm::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    logo.setBounds(60, 30, 180, 104);
    trackImage.setBounds(20, 214, 60, 60);
    artworkButtons.placeOnPicture();
    userImage->setBounds(20, 174, 30, 30);
    logoutButton.setBounds(w - 80, 174, 60, 20);
    // Ok and Cancel share the width with margins and a gap of 20: at 298 wide each gets (298 - 60)
    // / 2 = 119, Ok from 20 to 139 and Cancel from 159 to 278.
    okButton.setBounds(20, h - 50, (w - 60) / 2, 30);
    cancelButton.setBounds((w - 60) / 2 + 40, h - 50, (w - 60) / 2, 30);
    userName.setBounds(55, 174, w - 140, 30);
    titleEditor.setBounds(90, 214, w - 110, 20);
    tagsEditor.setBounds(90, 240, w - 110, 34);
    // At the height of 572 the editor runs from 286 to 502, which leaves 20 above the buttons at
    // 522.
    descriptionEditor.setBounds(20, 286, w - 40, h - 356);
}

void MixcloudUploadDetailsForm::paint(juce::Graphics& g)
{
    g.setColour(findColour(juce::TextEditor::outlineColourId));
    // The frame lies one pixel outside the picture, because the picture is a child and would paint
    // over anything drawn within its bounds.
    g.drawRect(trackImage.getBounds().expanded(1), 1);
}

void MixcloudUploadDetailsForm::buttonClicked(juce::Button* button)
{
    if (button == &okButton)
    {
        // With an empty title Ok does nothing and the window stays open; the red outline from
        // showTitleState shows why.
        if (details.title.isNotEmpty())
            close(1);
    }
    else if (button == &cancelButton)
        close(-1);
    else if (button == &logoutButton)
        close(-2);
}

void MixcloudUploadDetailsForm::showTitleState()
{
    if (details.title.isEmpty())
        titleEditor.setColour(juce::TextEditor::outlineColourId, juce::Colour(0xffff0000));
    else
        titleEditor.removeColour(juce::TextEditor::outlineColourId);
    titleEditor.repaint();
}

void MixcloudUploadDetailsForm::textEditorTextChanged(juce::TextEditor& editor)
{
    // Editors are told apart by component name, so those names have to match the ones given at
    // construction. Edits go straight into the caller's details, with no separate step on Ok.
    const juce::String name = editor.getName();
    if (name == "title")
    {
        details.title = editor.getText();
        showTitleState();
    }
    else if (name == "description")
        details.description = editor.getText();
    else if (name == "tags")
    {
        juce::StringArray tokens;
        tokens.addTokens(editor.getText(), ",", "");
        // A negative maxTags means no limit. Otherwise the extra tags use up part of it: with
        // maxTags 5 and two extra tags there is room for 3, so "a,b,c,d" is cut to "a,b,c".
        if (details.maxTags >= 0)
        {
            const int room = juce::jmax(0, details.maxTags - details.extraTags.size());
            if (room < tokens.size())
            {
                tokens.removeRange(room, tokens.size() - room);
                // Written back without a change message, so this method is not entered again by
                // its own correction.
                editor.setText(tokens.joinIntoString(","), false);
            }
        }
        details.tags = tokens;
    }
}

//==================================================================================================
TrackListEntry getTrackListEntry(const juce::Array<TrackListEntry>& trackList, int index)
{
    // An index out of range yields an empty entry; getReference does not itself guard against one.
    return index >= 0 && index < trackList.size() ? trackList.getReference(index) : TrackListEntry();
}

MixcloudUploadTask::MixcloudUploadTask(MixcloudServiceInfos& serviceInfos, MixcloudAuthToken& signInToken)
    : infos(serviceInfos), token(signInToken), result(serviceInfos.webSite)
{
}

// The temporary cover has to last through the request, so it is removed with the task rather than
// at the end of run.
MixcloudUploadTask::~MixcloudUploadTask()
{
    if (pictureFile != juce::File())
        pictureFile.deleteFile();
}

// Halves both sides until at least one is within its limit, so the longer side may stay above.
// With limits of 500, 1200 x 800 becomes 600 x 400 and stops there, while 3000 x 400 is left
// alone. Integer division drops odd pixels.
juce::Rectangle<int> MixcloudUploadTask::fitPicture(int width, int height, int widthLimit, int heightLimit)
{
    while (width > widthLimit && height > heightLimit)
    {
        width /= 2;
        height /= 2;
    }
    return { width, height };
}

bool MixcloudUploadTask::reportProgress(void* context, int sent, int total)
{
    auto& self = *static_cast<MixcloudUploadTask*>(context);
    // The conversion owns the first quarter of the bar and sending the rest: half sent gives 0.25
    // + 0.75 * 0.5 = 0.625. An unknown or zero total stays at 0.25 instead of dividing by zero.
    self.setProgress(0.25 + 0.75 * (total > 0 ? static_cast<double>(sent) / static_cast<double>(total) : 0.0));
    self.setStatus(TRANS("uploading"));
    // Returning false makes the request stop, which is how a cancel takes effect during the
    // sending.
    return !self.isCancelled();
}

MixcloudUploadResult& MixcloudUploadTask::run(const MixcloudUploadDetails& details, task::Task& serviceTask)
{
    setTask(&serviceTask);
    // Starts from a fresh result, so no links or message from an earlier run remain.
    result = MixcloudUploadResult(infos.webSite);
    // The early exits share this result, so a failed conversion and an empty reply carry the same
    // message as a cancel.
    const auto cancelled = [this]() -> MixcloudUploadResult& {
        result.failed = true;
        result.message = TRANS("Upload has been cancelled.");
        return result;
    };
    if (!convertForUpload(details, TRANS("transcoding"), 0.25) || isCancelled())
        return cancelled();

    // The token belongs to the address itself; the fields go into the body.
    juce::URL address = juce::URL::createWithoutParsing(
        infos.apiBase + "/upload/?access_token=" + juce::URL::addEscapeChars(token.getAccessToken(true), true));
    address = address.withParameter("name", details.title).withParameter("description", details.description);
    // The number runs on across both lists, so field names never collide: tags a and b with extra
    // tag c become tags-0-tag, tags-1-tag and tags-2-tag.
    int tagNumber = 0;
    for (const auto& tags : { details.tags, details.extraTags })
        for (const auto& tag : tags)
            address = address.withParameter("tags-" + juce::String(tagNumber++) + "-tag", tag);
    for (int j = 0; j < details.trackList.size(); ++j)
    {
        const auto entry = getTrackListEntry(details.trackList, j);
        // Sections are numbered from 0 in track list order, and the three fields of one track
        // share its prefix, as in "sections-0-artist".
        const juce::String prefix = "sections-" + juce::String(j) + "-";
        address = address.withParameter(prefix + "artist", entry.artist)
                      .withParameter(prefix + "song", entry.title)
                      .withParameter(prefix + "start_time", juce::String(entry.startTime / 1000));
    }

    juce::Array<FileToUpload> files;
    FileToUpload audio;
    audio.parameterName = "mp3";
    audio.file = juce::File(details.uploadFile);
    audio.mimeType = "audio/mp3";
    files.add(audio);
    if (details.artwork.isValid() || details.useDefaultArtwork)
    {
        // The default artwork wins over the details' own picture and is sent at its own size; only
        // the user's picture is scaled down.
        juce::Image picture = details.useDefaultArtwork ? getDefaultArtwork(false) : details.artwork;
        const auto size = fitPicture(picture.getWidth(), picture.getHeight());
        // Halving changes both sides together, so comparing the widths is enough to know whether
        // to rescale.
        if (!details.useDefaultArtwork && size.getWidth() != picture.getWidth())
            picture = picture.rescaled(size.getWidth(), size.getHeight(), juce::Graphics::mediumResamplingQuality);
        pictureFile = platform::createPrivateTemporaryFile(".temp_", "artwork.png");
        if (pictureFile != juce::File())
        {
            juce::FileOutputStream out(pictureFile);
            if (out.openedOk())
            {
                // FileOutputStream opens an existing file at its end, so it is rewound and
                // truncated before the PNG is written. The stream closes with this block, before
                // the request reads the file.
                out.setPosition(0);
                out.truncate();
                juce::PNGImageFormat().writeImageToStream(picture, out);
            }
        }
        FileToUpload cover;
        cover.parameterName = "picture";
        cover.file = pictureFile;
        cover.mimeType = "image/*";
        files.add(cover);
    }

    const juce::String reply = sendRequest(address, reportProgress, this, {}, "application/x-www-form-urlencoded",
                                           "POST", true, true, nullptr, files);
    if (reply.isEmpty() || isCancelled())
        return cancelled();
    result.parse(reply);
    return result;
}

//==================================================================================================
MixcloudService::MixcloudService(const juce::StringPairArray& configuration)
    : infos(configuration), result(infos.webSite)
{
    juce::String stored;
    // Without a settings object the token starts out empty, and the first upload asks for a
    // sign-in.
    if (auto* settings = RemoteSettings::getInstance())
        stored = settings->getValue(MixcloudAuthToken::settingId);
    authInfo = std::make_unique<MixcloudAuthToken>(&infos, stored);
    supportedExtensions = { "ogg", "mp3", "mp4" };
}

MixcloudService::~MixcloudService()
{
    // The order matters: no result window may come up any more, then the task goes, which uses the
    // token, then the token, which uses infos.
    cancelPendingUpdate();
    uploadTask.reset();
    authInfo.reset();
}

void MixcloudService::storeToken()
{
    if (auto* settings = RemoteSettings::getInstance())
        settings->setValue(MixcloudAuthToken::settingId, getToken().toText());
}

bool MixcloudService::authenticate(bool storeTokenText, bool openLoginPageFirst)
{
    auto& token = getToken();
    // Asks again as long as the form is confirmed but no token came of it; only dismissing the
    // form gives up. With a token already present no form appears.
    while (token.isEmpty())
    {
        MixcloudLoginForm form(infos, token);
        if (form.show(openLoginPageFirst) <= 0)
            return false;
    }
    if (storeTokenText)
        storeToken();
    return true;
}

bool MixcloudService::handleRedirect(const juce::URL& url)
{
    const juce::String code = takeRedirectCode(url, infos.name, "mixcloud/");
    if (code.isEmpty())
        return false;
    // An open sign-in form takes the code and carries on from there. Only without one is the code
    // exchanged and the token stored here, which waits for the service's reply.
    if (auto* form = CodeLoginForm::findOpen<MixcloudLoginForm>())
    {
        form->setCodeAndConfirm(code);
        return true;
    }
    getToken().requestToken(code);
    storeToken();
    return true;
}

UploadResult MixcloudService::upload(const UploadDetails& details)
{
    // This copy lives outside the loop, so what the user typed is still there when the form
    // reopens after a logout.
    MixcloudUploadDetails edited(details);
    for (;;)
    {
        if (!authenticate(true, false))
            return UploadResult::failedResult;
        storeToken();
        int answer = 0;
        {
            MixcloudUploadDetailsForm form(infos, edited, getToken());
            answer = form.show();
        }
        // Storing the emptied token makes the logout last beyond this session, and the empty token
        // makes authenticate show the sign-in form on the next round.
        if (answer == -2)
        {
            getToken().signOut();
            storeToken();
            continue;
        }
        if (answer <= 0)
            return UploadResult::failedResult;
        break;
    }
    // The task reads the details after this method has returned, so they are kept in a member. The
    // value returned below says only that the task was started.
    uploadDetails = edited;
    uploadTask = std::make_unique<MixcloudUploadTask>(infos, getToken());
    startTask();
    return UploadResult(true);
}

void MixcloudService::performTask(ServiceTask& task)
{
    if (uploadTask == nullptr)
        return;
    // The result and the ended task are set before the update is triggered, because
    // handleAsyncUpdate reads both.
    result = uploadTask->run(uploadDetails, task);
    endedTask = &task;
    triggerAsyncUpdate();
}

void MixcloudService::handleAsyncUpdate()
{
    // Runs on the message thread, where windows may be made. The counted reference keeps the
    // service alive as long as the dialog holds it.
    auto* dialog = new UploadResultDialog(core::Ref<Service>(this), infos, result);
    dialog->setLookAndFeel(infos.accentLookAndFeel.get());
    if (auto* manager = ServiceManager::getInstanceWithoutCreating())
        manager->attachToEndedTask(endedTask, dialog);
    else
        delete dialog;
    // The result was copied by performTask, so the task can go; its destructor also deletes the
    // temporary cover.
    uploadTask.reset();
}
} // namespace remote_media
