#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>

namespace settings
{
class SettingsManager;
}

namespace program
{
/** A text of the update service's reply as written: "+" is a blank, "%" and two hexadecimal digits
    one byte (the bytes read as UTF-8). A "%" without two hexadecimal digits after it stays. */
juce::String decodeUpdateText(const juce::String& text);

/** The update alert's text: the heading, a blank line and the new version's description. */
class UpdateMessageComponent : public juce::Component
{
public:
    /** As wide as given, as high as the text laid out in that width needs. */
    UpdateMessageComponent(const juce::String& heading, const juce::String& description, int width);

    const juce::String& getHeading() const noexcept { return heading; }
    const juce::String& getDescription() const noexcept { return description; }
    void paint(juce::Graphics& g) override;

private:
    juce::String heading, description;
    juce::TextLayout layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UpdateMessageComponent)
};

/** The alert offering a new version: its text, and "Download" (0, return), "Forget" (1) and
    "Later" (-1, escape). */
class UpdateAlertWindow : public juce::AlertWindow
{
public:
    enum Result
    {
        later = -1,
        download = 0,
        forget = 1
    };

    /** version in its dotted number form, as the service sends it. */
    UpdateAlertWindow(const juce::String& version, const juce::String& description);
    ~UpdateAlertWindow() override;

    UpdateMessageComponent& getMessageComponent() noexcept { return *message; }
    /** "<version for display> update available", translated: "2.1.0 Beta2 (64bits) update available". */
    static juce::String makeHeading(const juce::String& version);

private:
    std::unique_ptr<UpdateMessageComponent> message;
};

/** Asks the update service once per launch whether a newer version exists, on a thread of its
    own ("UpdateNotifier"), and tells the user on the message thread: the update alert, an
    information box for the service's message, an error box for its error. A request that reads
    no reply is tried twice more, then the check ends silently. */
class UpdateNotifier : public juce::Thread, public juce::AsyncUpdater
{
public:
    /** What one request brought back; every text decoded by decodeUpdateText. */
    struct Reply
    {
        /** No XML document came back. */
        bool failed = true;
        bool updateAvailable = false;
        juce::String version, description, link, message, error;
    };

    /** settings (may be null) keeps the forgotten versions; it outlives the notifier. */
    explicit UpdateNotifier(settings::SettingsManager* settings);
    ~UpdateNotifier() override;

    /** The service's address (the path "/request.php" on the deployment's update host). */
    void setEndpoint(const juce::URL& url) { endpoint = juce::URL(url); }
    /** The hosts whose https links "Download" may open (the update host and the web site's). */
    void setDownloadHosts(const juce::StringArray& hosts);
    /** Moves the alert down by its height less 35 pixels before it shows. */
    void setShiftAlert(bool shift) noexcept { shiftAlert = shift; }

    /** Starts the request when the id, the version text and the endpoint are all given and the
        endpoint is one a download may reach (https, or http to this computer). */
    void start(const juce::String& applicationId, const juce::String& versionText);
    /** Ends a running request and waits up to timeoutMs for the thread. */
    void stop(int timeoutMs);

    /** Opens the link in the system's browser. An edition may replace the download action. */
    virtual void openLink(const juce::URL& url);

    /** The record of a reply's text: failed when it is no XML document. */
    static Reply readReply(const juce::String& replyText);
    /** True for an https link whose host is one of the download hosts (no user information). */
    bool isDownloadAllowed(const juce::URL& link) const;
    /** "<application id><version>", the form a forgotten version is stored in. */
    juce::String getForgottenEntry(const juce::String& version) const { return applicationId + version; }

    int getRetryCount() const noexcept { return retryCount; }
    /** The alert while it shows; null otherwise (message thread). */
    UpdateAlertWindow* getAlertWindow() const noexcept { return alert.get(); }

    void run() override;
    void handleAsyncUpdate() override;

private:
    juce::StringArray getForgottenVersions() const;
    void showAlert(const Reply& reply);
    void alertFinished(int result, const juce::String& version, const juce::String& link);

    settings::SettingsManager* settings;
    juce::URL endpoint;
    juce::StringArray downloadHosts;
    juce::String applicationId, versionText;
    int retryCount = 0;
    bool shiftAlert = false;
    // Written by the thread before it triggers the update, read by handleAsyncUpdate after.
    std::unique_ptr<Reply> reply;
    std::unique_ptr<UpdateAlertWindow> alert;
    // The request in progress, which stop cancels from the message thread.
    std::mutex requestLock;
    juce::WebInputStream* request = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UpdateNotifier)
};
} // namespace program
