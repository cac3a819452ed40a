#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace ormolay
{
#if JUCE_WEB_BROWSER
/** The skin's "webbrowser": an embedded browser that shows the address of its "url" parameter
    and nothing else. A link to any other address is not followed: an http or https address opens
    in the system's browser, any other kind is refused with a console line. A hidden browser keeps
    its page. Message thread. */
class StylableWebBrowserComponent : public juce::WebBrowserComponent, public ComponentAdditionalBehaviour
{
public:
    static constexpr const char* typeName = "webbrowser";

    StylableWebBrowserComponent();

    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    bool handlesMouseEvents() const override { return true; }

    /** True only for the browser's own address (compared exactly). */
    bool pageAboutToLoad(const juce::String& newURL) override;
    /** Hiding the browser leaves its page as it is. */
    void visibilityChanged() override {}

    void pageFinishedLoading(const juce::String& loadedURL) override { shownAddress = loadedURL; }

    const juce::String& getURL() const noexcept { return url; }
    /** The address of the last page that finished loading; empty before the first. */
    const juce::String& getShownAddress() const noexcept { return shownAddress; }

private:
    juce::String url, shownAddress;
};
#else
/** Built without the embedded browser: the skin's "webbrowser" keeps its address and shows nothing. */
class StylableWebBrowserComponent : public juce::Component, public ComponentAdditionalBehaviour
{
public:
    static constexpr const char* typeName = "webbrowser";

    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    bool handlesMouseEvents() const override { return true; }
    const juce::String& getURL() const noexcept { return url; }

private:
    juce::String url;
};
#endif
} // namespace ormolay
