#pragma once

#include "sharing/AuthInfo.h"
#include "sharing/UploadDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace remote_media
{
/** The small sign-in window of a service that signs in with an authorisation code: Connect opens
    the service's page in the web browser and shows the code box, where the user pastes the code
    (or a redirect puts it) and confirms with Ok. Lives while its service's authenticate runs.
    Message thread. */
class CodeLoginForm : public juce::Component, private juce::Button::Listener
{
public:
    /** logoName names the logo component ("dailymotionLogo" ...). */
    CodeLoginForm(ServiceInfos& infos, AuthInfo& token, const juce::String& logoName);
    ~CodeLoginForm() override;

    /** Runs the form in a modal window titled with the service's name: 1 after Ok, -1 after
        Cancel, 0 after Escape. With openBrowserAtOnce, Connect is clicked first. */
    int show(bool openBrowserAtOnce);
    /** Puts the code into the code box and confirms it as Ok would. */
    void setCodeAndConfirm(const juce::String& code);
    const juce::String& getLastCode() const noexcept { return lastCode; }
    bool isShowingCodeBox() const { return codeBox.isVisible(); }

    void resized() override;

    /** The login form that is the content of the topmost modal window, when it is a T. */
    template <typename T>
    static T* findOpen()
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        if (auto* window = dynamic_cast<juce::ResizableWindow*>(modal))
            return dynamic_cast<T*>(window->getContentComponent());
        return modal != nullptr && modal->getNumChildComponents() > 0 ? dynamic_cast<T*>(modal->getChildComponent(0))
                                                                      : nullptr;
    }

private:
    void buttonClicked(juce::Button* button) override;
    void connect();
    void confirm();
    void close(int result);

    ServiceInfos& infos;
    AuthInfo& token;
    juce::ImageComponent logo;
    TraversableTextButton connectButton;
    TraversableTextButton okButton;
    TraversableTextButton cancelButton;
    TraversableTextEditor codeBox;
    juce::String lastCode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CodeLoginForm)
};

/** A built-in picture of a service: its name in white on its colour. */
juce::Image makeServiceImage(const juce::String& name, juce::Colour colour, int width, int height);
} // namespace remote_media
