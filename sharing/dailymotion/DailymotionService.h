#pragma once

#include "sharing/Service.h"
#include "sharing/UploadDialogs.h"
#include "sharing/UploadTask.h"
#include "sharing/WebRequests.h"
#include "sharing/dailymotion/DailymotionAuth.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace remote_media
{
/** What one Dailymotion upload sends besides the shared details. */
class DailymotionUploadDetails : public UploadDetails
{
public:
    DailymotionUploadDetails() = default;
    /** The shared fields only. */
    explicit DailymotionUploadDetails(const UploadDetails& details) : UploadDetails(details) {}

    /** "public" or "private"; empty until the form sets it. */
    juce::String privacy;
    juce::String channel;
};

/** The answer of the video's last request: the "View" link and its thumbnail, or the service's error. */
class DailymotionUploadResult : public UploadResult
{
public:
    void parse(const juce::String& reply) override;
};

/** The details form of an upload: title, tags, description and privacy, and Logout. Message thread. */
class DailymotionUploadDetailsForm : public juce::Component,
                                     private juce::TextEditor::Listener,
                                     private juce::Button::Listener,
                                     private juce::ComboBox::Listener
{
public:
    DailymotionUploadDetailsForm(ServiceInfos& infos, DailymotionUploadDetails& details, AuthInfo& token);
    ~DailymotionUploadDetailsForm() override;

    /** Runs the form in a modal window: 1 confirmed, -1 cancelled, -2 logout, 0 closed. */
    int show();
    /** Ends the modal state of the enclosing dialog window with the result and hides the form. */
    void close(int result);
    static juce::String privacyText(int id) { return id == 1 ? "public" : "private"; }

    void resized() override;

private:
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    ServiceInfos& infos;
    DailymotionUploadDetails& details;
    juce::ImageComponent logo { "logo" };
    juce::TextButton logoutButton { "Logout", TRANS("Logout") };
    juce::TextButton okButton { "Ok", TRANS("Ok") };
    juce::TextButton cancelButton { "Cancel", TRANS("Cancel") };
    juce::Label userName { "username" };
    TraversableTextEditor titleEditor { "title" };
    TraversableTextEditor tagsEditor { "tags" };
    TraversableTextEditor descriptionEditor { "description" };
    juce::ComboBox privacyBox { "privacy" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DailymotionUploadDetailsForm)
};

/** One upload on the service task's worker: the recording converted when asked, an upload address
    asked for, the file sent there, the video made of it and its properties set. The chain ends at
    the first step that fails and at a stop. */
class DailymotionUploadTask : public UploadTask
{
public:
    DailymotionUploadTask(DailymotionServiceInfos& infos, DailymotionAuthToken& token);

    DailymotionUploadResult& run(const DailymotionUploadDetails& details, task::Task& serviceTask);
    const DailymotionUploadResult& getResult() const noexcept { return result; }

    /** The "tags" value: the user's tags, "," when there is one, then the extra tags. */
    static juce::String joinTags(const UploadDetails& details);

private:
    /** One request of the chain with the token's header; its reply parsed (void when it failed). */
    juce::var send(const juce::URL& url, const juce::String& method, const juce::String& contentType,
                   const juce::Array<FileToUpload>& files, juce::String& reply);
    /** Ends the chain: the stop, the service's error in the reply, or the failure. */
    DailymotionUploadResult& fail(const juce::String& reply);
    static bool reportProgress(void* context, int sent, int total);

    DailymotionServiceInfos& infos;
    DailymotionAuthToken& token;
    DailymotionUploadResult result;
    juce::String header;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DailymotionUploadTask)
};

/** Dailymotion: video uploads after a sign-in with an expiring token. */
class DailymotionService : public Service, public juce::AsyncUpdater
{
public:
    explicit DailymotionService(const juce::StringPairArray& configuration);
    ~DailymotionService() override;

    juce::String getName() const override { return infos.name; }
    juce::Image getLogo() const override { return infos.logo; }
    juce::Image getIcon() const override { return infos.icon; }
    juce::Image getAlternateIcon() const override { return infos.alternateIcon; }
    int getMediaKinds() const override { return 8; }
    bool canPlayRemoteTracks() const override { return false; }
    bool canUpload() const override { return true; }
    void performTask(ServiceTask& task) override;
    bool hasSignIn() const override { return true; }
    bool authenticate(bool storeToken, bool openLoginPageFirst) override;
    bool handleRedirect(const juce::URL& url) override;
    UploadResult upload(const UploadDetails& details) override;
    ServiceInfos* getServiceInfos() const override { return const_cast<DailymotionServiceInfos*>(&infos); }

    void handleAsyncUpdate() override;

    DailymotionAuthToken& getToken() const { return *static_cast<DailymotionAuthToken*>(authInfo.get()); }
    const DailymotionUploadDetails& getUploadDetails() const noexcept { return uploadDetails; }
    const DailymotionUploadResult& getResult() const noexcept { return result; }
    void storeToken();
    /** The service task of the last upload that ended (its result hangs in the end pool under it). */
    const task::Task* getEndedTask() const noexcept { return endedTask; }

private:
    DailymotionServiceInfos infos;
    DailymotionUploadDetails uploadDetails;
    std::unique_ptr<DailymotionUploadTask> uploadTask;
    DailymotionUploadResult result;
    std::atomic<const task::Task*> endedTask { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DailymotionService)
};
} // namespace remote_media
