/*
 * Runs a background request that asks a service whether an update exists, then reports the answer
 * on the message thread. start checks its inputs and launches the thread; run posts the request,
 * has readReply turn the text into a Reply, and triggers handleAsyncUpdate, which retries a failed
 * request or shows the boxes and the alert. The alert's answer ends in alertFinished, which opens
 * the link, stores the version as forgotten or does nothing more. The thread and the message
 * thread share the reply, handed over by the async trigger, and the pointer to the running stream,
 * guarded by requestLock so that stop can cancel it.
 */
#include "app/program/UpdateNotifier.h"

#include "app/program/DeploymentConfiguration.h"
#include "app/program/ProgramSettingsProvider.h"
#include "app/program/Version.h"
#include "foundation/core/DocumentReader.h"
#include "foundation/core/FailureLog.h"
#include "foundation/core/Redaction.h"
#include "plinth/net/Download.h"
#include "plinth/text/ProcessUtilities.h"
#include "settings/SettingsManager.h"
#include "settings/StringArrayPropertyValue.h"

namespace program
{
namespace
{
// Gives 0 to 15, or -1 for a character that is no hexadecimal digit; decodeUpdateText tells a real
// escape from a stray "%" by that -1.
int updateHexDigitValue(juce::juce_wchar c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A') + 10;
    return -1;
}

/** All the text inside the root's first child of that name; empty without one. */
juce::String updateChildText(const juce::XmlElement& parent, const char* name)
{
    const auto* child = parent.getChildByName(name);
    return child == nullptr ? juce::String() : decodeUpdateText(child->getAllSubText());
}

void logUpdateProblem(const juce::String& reason)
{
    juce::Logger::writeToLog("Update check: " + core::redactCredentials(reason));
    core::logFailure("Update check", juce::Result::fail(reason));
}

constexpr int updateRequestTimeoutMs = 10000;
} // namespace

juce::String decodeUpdateText(const juce::String& text)
{
    // Blanks are put in before the escapes are decoded, so that an escaped plus survives:
    // "a+b%2Bc" becomes "a b+c". In the other order both would end as blanks.
    const auto blanks = text.replaceCharacter('+', ' ');
    if (!blanks.containsChar('%'))
        return blanks;
    // Bytes, not characters: "%C3%A9" is one character once the bytes are read as UTF-8.
    const char* utf8 = blanks.toRawUTF8();
    const auto length = static_cast<int>(blanks.getNumBytesAsUTF8());
    juce::MemoryOutputStream bytes;
    for (int i = 0; i < length; ++i)
    {
        // The bound keeps both digits inside the text: in "%41" the length is 3 and 0 + 2 < 3
        // holds, while in "%4" it fails and the "%" is copied as it is.
        if (utf8[i] == '%' && i + 2 < length)
        {
            // The cast keeps a byte above 127 from turning negative where char is signed; such a
            // byte matches no digit range.
            const int high = updateHexDigitValue(static_cast<unsigned char>(utf8[i + 1]));
            const int low = updateHexDigitValue(static_cast<unsigned char>(utf8[i + 2]));
            if (high >= 0 && low >= 0)
            {
                bytes.writeByte(static_cast<char>(high * 16 + low));
                // Two here and one from the loop step over the whole escape. "%C3" wrote 12 * 16 +
                // 3 = 195 as a single byte.
                i += 2;
                continue;
            }
        }
        bytes.writeByte(utf8[i]);
    }
    return juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), static_cast<int>(bytes.getDataSize()));
}

//==================================================================================================
UpdateMessageComponent::UpdateMessageComponent(const juce::String& headingText, const juce::String& descriptionText,
                                               int width)
    : heading(headingText), description(descriptionText)
{
    const auto font = getLookAndFeel().getAlertWindowFont();
    const auto textFont = font.withHeight(font.getHeight() * 1.2f);
    const juce::Colour grey(211, 211, 211);
    juce::AttributedString text;
    text.setJustification(juce::Justification::topLeft);
    text.append(heading + "\n\n", textFont.boldened(), grey);
    text.append(description, textFont, grey);
    layout.createLayout(text, static_cast<float>(width - 8));
    // One line's height is added below the laid-out text.
    setSize(width, static_cast<int>(layout.getHeight() + textFont.getHeight()));
}

void UpdateMessageComponent::paint(juce::Graphics& g) { layout.draw(g, getLocalBounds().toFloat()); }

//==================================================================================================
UpdateAlertWindow::UpdateAlertWindow(const juce::String& version, const juce::String& description)
    : juce::AlertWindow({}, {}, juce::MessageBoxIconType::InfoIcon)
{
    addButton(TRANS("Download"), download, juce::KeyPress(juce::KeyPress::returnKey));
    addButton(TRANS("Forget"), forget);
    addButton(TRANS("Later"), later, juce::KeyPress(juce::KeyPress::escapeKey));
    // The width is read after the buttons are in, since adding them lays the window out again.
    message = std::make_unique<UpdateMessageComponent>(makeHeading(version), description, getWidth());
    // The window does not take ownership of a custom component: message keeps it, and the
    // destructor has to detach it.
    addCustomComponent(message.get());
}

juce::String UpdateAlertWindow::makeHeading(const juce::String& version)
{
    // The translated sentence keeps "%s", so a translation may place the version anywhere in it.
    // "2.1.0.1.2" parses to stage "Beta2" and shows as "2.1.0 Beta2 (64bits)".
    return TRANS("%s update available").replace("%s", Version(version).toString(true, false, true));
}

UpdateAlertWindow::~UpdateAlertWindow()
{
    // The component goes before the window that holds it as a child.
    if (message != nullptr)
        removeChildComponent(message.get());
}

//==================================================================================================
UpdateNotifier::UpdateNotifier(settings::SettingsManager* settingsManager)
    : juce::Thread("UpdateNotifier"), settings(settingsManager)
{
}

UpdateNotifier::~UpdateNotifier()
{
    cancelPendingUpdate();
    // The thread is ended here, not left to the base class: run uses members that are destroyed
    // before the Thread base is.
    stop(1000);
    alert.reset();
}

void UpdateNotifier::setDownloadHosts(const juce::StringArray& hosts)
{
    // A call replaces the former list. Hosts are kept in lower case, without empty entries or
    // duplicates, because isDownloadAllowed looks them up with a case-sensitive contains.
    downloadHosts.clear();
    for (const auto& host : hosts)
        if (host.isNotEmpty())
            downloadHosts.addIfNotAlreadyThere(host.toLowerCase());
}

void UpdateNotifier::start(const juce::String& id, const juce::String& version)
{
    if (id.isEmpty() || version.isEmpty() || endpoint.isEmpty())
        return;
    if (!plinth::Download::isAllowedURL(endpoint))
    {
        logUpdateProblem("refused the address " + endpoint.toString(false) + ": only https, or http to this computer");
        return;
    }
    // Both strings are set before the thread starts, as run reads them without a lock.
    applicationId = id;
    versionText = version;
    startThread();
}

void UpdateNotifier::stop(int timeoutMs)
{
    // The exit flag goes up before the lock is taken. Either run has registered its stream by then
    // and cancel reaches it, or run takes the lock later, sees the flag and registers null. With
    // the order reversed, a request could begin just after the cancel and go on until its timeout.
    signalThreadShouldExit();
    {
        const std::lock_guard<std::mutex> hold(requestLock);
        if (request != nullptr)
            request->cancel();
    }
    // The lock is released by now: run needs it to clear request, so waiting with it held would
    // block the very thread being waited for. JUCE ends a thread by force when it outlasts the
    // timeout.
    stopThread(timeoutMs);
}

void UpdateNotifier::openLink(const juce::URL& url)
{
    if (!plinth::launchURL(url))
        logUpdateProblem("could not open " + url.toString(true));
}

UpdateNotifier::Reply UpdateNotifier::readReply(const juce::String& replyText)
{
    // Starts out as failed with empty texts, which is what a text without a document gives back.
    Reply result;
    const auto document = core::readXml(replyText);
    if (document == nullptr)
        return result;
    result.failed = false;
    result.error = updateChildText(*document, "error");
    result.message = updateChildText(*document, "message");
    // The presence of the element is enough to report an update; its version is not compared with
    // the running one.
    if (const auto* update = document->getChildByName("update"))
    {
        result.updateAvailable = true;
        result.version = updateChildText(*update, "version");
        result.description = updateChildText(*update, "description");
        // Written back in full, parameters and all, as a URL reads it.
        const auto link = updateChildText(*update, "link");
        result.link = link.isEmpty() ? juce::String() : juce::URL(link).toString(true);
    }
    return result;
}

bool UpdateNotifier::isDownloadAllowed(const juce::URL& link) const
{
    const auto text = link.toString(true);
    if (!text.startsWithIgnoreCase("https://"))
        return false;
    const auto host = DeploymentConfiguration::getHostOf(text);
    // The whole host has to match an entry, so a subdomain needs an entry of its own. A link
    // without a host is refused.
    return host.isNotEmpty() && downloadHosts.contains(host);
}

void UpdateNotifier::run()
{
    // The parameters go form-encoded in the body, in this order.
    const auto url = juce::URL(endpoint)
                         .withParameter("action", "version")
                         .withParameter("applicationId", applicationId)
                         .withParameter("version", versionText)
                         .withParameter("plateform", "Linux");
    // Lives outside the block so that it outlasts the stream, which is gone before the reply is
    // parsed.
    juce::String text;
    {
        juce::WebInputStream stream(url, true);
        // With no redirects followed, the request stays on the address that start has checked.
        stream.withConnectionTimeout(updateRequestTimeoutMs).withNumRedirectsToFollow(0);
        {
            const std::lock_guard<std::mutex> hold(requestLock);
            request = threadShouldExit() ? nullptr : &stream;
        }
        // Only this thread assigns request, so reading it here needs no lock. When reading fails,
        // the part that did arrive is dropped and not parsed.
        if (request != nullptr && stream.connect(nullptr) && !threadShouldExit())
            if (core::readText(stream, text).failed())
                text.clear();
        // The pointer is cleared before the stream is destroyed at the end of the block; otherwise
        // stop could call cancel on a dead object.
        const std::lock_guard<std::mutex> hold(requestLock);
        request = nullptr;
    }
    // A stopped request leaves no reply and triggers nothing, so it does not count as a failure to
    // retry.
    if (threadShouldExit())
        return;
    auto fresh = std::make_unique<Reply>(readReply(text));
    reply = std::move(fresh);
    triggerAsyncUpdate();
}

juce::StringArray UpdateNotifier::getForgottenVersions() const
{
    if (settings == nullptr || !settings->hasSetting(programSettingIds::forgottenUpdatesVersion))
        return {};
    const auto& value = settings->getValue(programSettingIds::forgottenUpdatesVersion);
    if (!value.isCustom())
        return {};
    // A stored value of another type reads as an empty list.
    if (const auto* list = dynamic_cast<const settings::StringArrayPropertyValue*>(&value.getCustomValue()))
        return list->getStrings();
    return {};
}

void UpdateNotifier::handleAsyncUpdate()
{
    if (reply == nullptr)
        return;
    // The thread has written the reply and is ending: a retry needs it ended.
    waitForThreadToExit(1000);
    // A copy, since the thread of a retry replaces reply.
    const Reply current = *reply;
    if (current.error.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, TRANS("Error"), current.error);
    // The counter is 0, then 1, at the two retries, which makes three requests in all. At 2 the
    // failed reply falls through, and as its fields are empty nothing is shown. The counter is not
    // reset by start.
    if (current.failed && retryCount <= 1)
    {
        ++retryCount;
        startThread();
        return;
    }
    // The version is compared as the text the service sent, after the application id: "2.1" and
    // "2.1.0" are two different entries.
    if (current.updateAvailable && !getForgottenVersions().contains(getForgottenEntry(current.version)))
        showAlert(current);
    if (current.message.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::InfoIcon, TRANS("Information"),
                                               current.message);
}

void UpdateNotifier::showAlert(const Reply& current)
{
    alert = std::make_unique<UpdateAlertWindow>(current.version, current.description);
    // For example, an alert at y 300 with a height of 200 moves to 465.
    if (shiftAlert)
        alert->setTopLeftPosition(alert->getX(), alert->getY() + alert->getHeight() - 35);
    juce::Component::SafePointer<UpdateAlertWindow> shown(alert.get());
    // The callback holds copies of version and link because current is gone by the time the user
    // answers. It tests shown before it touches this: destroying the notifier destroys the alert,
    // which empties the pointer. The window is not set to delete itself, as alert owns it.
    alert->enterModalState(true, juce::ModalCallbackFunction::create(
                                     [this, shown, version = current.version, link = current.link](int result) {
                                         // A window deleted with the notifier answers nothing.
                                         if (shown != nullptr)
                                             alertFinished(result, version, link);
                                     }));
}

void UpdateNotifier::alertFinished(int result, const juce::String& version, const juce::String& link)
{
    // "Later" matches neither branch and stores nothing, so the same version is offered again by a
    // later check.
    if (result == UpdateAlertWindow::download)
    {
        const juce::URL url(link);
        // Only the maker's own pages: the reply comes over the network and could name anything.
        if (isDownloadAllowed(url))
            openLink(url);
        else
            logUpdateProblem("refused to open the link " + link + ": not https on the update or web-site host");
    }
    else if (result == UpdateAlertWindow::forget && settings != nullptr
             && settings->hasSetting(programSettingIds::forgottenUpdatesVersion))
    {
        // The list is read afresh and stored whole with one more entry. No test for a duplicate is
        // needed: handleAsyncUpdate shows the alert only for a version that is not in the list.
        auto forgotten = getForgottenVersions();
        forgotten.add(getForgottenEntry(version));
        settings->setValue(programSettingIds::forgottenUpdatesVersion, settings::StringArrayPropertyValue(forgotten));
    }
    // Called by the modal manager once the window left its modal state: it can go now.
    alert.reset();
}
} // namespace program
