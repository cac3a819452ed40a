/*
 * Keeps the embedded browser on the single address given by the skin and hands other web links to
 * the system browser. initialise reads the address and starts loading it; each navigation then
 * passes through pageAboutToLoad, which compares it with the stored address. Without browser
 * support in the build, only the address is kept.
 */
#include "ormolay/components/StylableWebBrowserComponent.h"

#include "ormolay/layout/DeveloperConsole.h"
#include "platform/windows/WebViewLibraries.h"
#include "plinth/text/ProcessUtilities.h"

namespace ormolay
{
namespace
{
/** The value of the last "url" parameter; empty without one. */
juce::String readWebBrowserAddress(const juce::XmlElement* element)
{
    juce::String address;
    if (element != nullptr)
        for (const auto* param : element->getChildWithTagNameIterator("param"))
            if (param->hasAttribute("name") && param->hasAttribute("value")
                && param->getStringAttribute("name") == "url")
                address = param->getStringAttribute("value");
    return address;
}
} // namespace

#if JUCE_WEB_BROWSER
// JUCE otherwise drops the page of a browser that is hidden, so the option to keep it loaded is
// set here.
StylableWebBrowserComponent::StylableWebBrowserComponent()
    : juce::WebBrowserComponent(juce::WebBrowserComponent::Options().withKeepPageLoadedWhenBrowserIsHidden())
{
    platform::keepWebViewLibrariesLoaded();
}

void StylableWebBrowserComponent::initialise(const LayoutComponentStyle&, const juce::String&, SkinSource*,
                                             const juce::XmlElement* element)
{
    // Stored before goToURL, because pageAboutToLoad lets through only an address equal to this
    // one.
    url = readWebBrowserAddress(element);
    if (url.isNotEmpty())
        goToURL(url);
}

bool StylableWebBrowserComponent::pageAboutToLoad(const juce::String& newURL)
{
    if (newURL == url)
        return true;
    // The engine's own empty page, shown before the first address, is no link of the page.
    if (newURL == "about:blank")
        return false;
    const juce::URL address(newURL);
    // The scheme is checked first, so launchURL is reached only by web addresses. Whether the
    // launch succeeds or fails, the embedded browser stays where it is, since false is returned
    // below.
    if (!plinth::isWebURL(address))
        DeveloperConsole::getInstance().log("Web browser: not opening \"" + newURL
                                                + "\" (only http and https addresses open in the system browser)",
                                            3);
    else if (!plinth::launchURL(address))
        DeveloperConsole::getInstance().log(
            "Web browser: the system browser could not be started for \"" + newURL + "\"", 4);
    return false;
}
#else
void StylableWebBrowserComponent::initialise(const LayoutComponentStyle&, const juce::String&, SkinSource*,
                                             const juce::XmlElement* element)
{
    url = readWebBrowserAddress(element);
}
#endif
} // namespace ormolay
