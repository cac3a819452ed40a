/*
 * Runs a sign-in form that opens a service's authorisation page and then takes the code the user
 * brings back. It starts with a connect button; connect() swaps that for the code box and Ok in
 * the same place, and confirm() passes the text to the token and closes the form. show() blocks in
 * a modal dialog until close() ends it with 1 after a confirmed code or -1 after Cancel. The
 * service infos and the token are references that must outlive the form. A helper draws a simple
 * name image for a service.
 */
#include "sharing/core/CodeLoginForm.h"

#include "sharing/AccentLookAndFeel.h"

namespace remote_media
{
CodeLoginForm::CodeLoginForm(ServiceInfos& serviceInfos, AuthInfo& signInToken, const juce::String& logoName)
    : infos(serviceInfos), token(signInToken), logo(logoName),
      connectButton(TRANS("Connect to %s").replace("%s", serviceInfos.name), "Login"),
      okButton(TRANS("Ok"), TRANS("Ok")), cancelButton(TRANS("Cancel"), TRANS("Cancel")), codeBox("Auth Code")
{
    setLookAndFeel(infos.accentLookAndFeel.get());
    logo.setImage(infos.logo, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    addAndMakeVisible(logo);
    for (auto* button : { &connectButton, &okButton, &cancelButton })
    {
        button->addListener(this);
        addAndMakeVisible(button);
    }
    connectButton.setLookAndFeel(infos.strongAccentLookAndFeel.get());
    okButton.setLookAndFeel(infos.strongAccentLookAndFeel.get());
    // The loop above made every button visible; Ok waits until connect() brings up the code box
    // beside it.
    okButton.setVisible(false);
    codeBox.setMultiLine(true, true);
    codeBox.setTextToShowWhenEmpty(
        TRANS("Paste %s code here or confirm access in web browser.").replace("%s", infos.name),
        juce::Colour(0xff808080));
    addChildComponent(codeBox);
    // Tall enough for Cancel (274 to 304) and a margin under it.
    setSize(298, 324);
}

CodeLoginForm::~CodeLoginForm()
{
    // The looks belong to the service infos, so the form and its buttons let go of them before
    // they are destroyed.
    connectButton.setLookAndFeel(nullptr);
    okButton.setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

int CodeLoginForm::show(bool openBrowserAtOnce)
{
    // Done before the dialog appears, because the call below returns only when the dialog has
    // closed; the form then opens on the code box.
    if (openBrowserAtOnce)
        connect();
    const auto background = getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    // The dialog does not take ownership, so the form remains the caller's and can still be asked
    // for its code afterwards. Escape closes the dialog too.
    return juce::DialogWindow::showModalDialog(infos.name, this, nullptr, background, true, false, false);
}

void CodeLoginForm::setCodeAndConfirm(const juce::String& code)
{
    codeBox.setText(code, true);
    confirm();
}

void CodeLoginForm::resized()
{
    const int w = getWidth();
    logo.setBounds(60, 40, 180, 104);
    // Both layouts fill the same strip. At a width of 298 the connect button spans 20 to 278; the
    // code box spans 20 to 228 and Ok 238 to 278.
    if (connectButton.isVisible())
        connectButton.setBounds(20, 199, w - 40, 50);
    else
    {
        codeBox.setBounds(20, 199, w - 90, 50);
        okButton.setBounds(w - 60, 199, 40, 50);
    }
    cancelButton.setBounds(20, 274, w - 40, 30);
}

void CodeLoginForm::buttonClicked(juce::Button* button)
{
    if (button == &connectButton)
        connect();
    else if (button == &okButton)
        confirm();
    else if (button == &cancelButton)
        close(-1);
}

void CodeLoginForm::connect()
{
    connectButton.setVisible(false);
    codeBox.setVisible(true);
    okButton.setVisible(true);
    // The form's size has not changed, so the layout has to be asked for directly; until then the
    // code box and Ok have no place.
    resized();
    token.openAuthorisationPage();
}

void CodeLoginForm::confirm()
{
    // An empty box is passed on as well, and the form closes with 1 whatever the request brings.
    lastCode = codeBox.getText();
    token.requestToken(lastCode);
    close(1);
}

void CodeLoginForm::close(int result)
{
    // Without a dialog around it the form is simply hidden.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
    setVisible(false);
}

juce::Image makeServiceImage(const juce::String& name, juce::Colour colour, int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.setColour(colour);
    // The corner radius is 15 percent of the shorter side, 15.6 for 180 × 104. The image starts
    // out transparent, so the corners outside the curve stay clear.
    g.fillRoundedRectangle(image.getBounds().toFloat(), static_cast<float>(juce::jmin(width, height)) * 0.15f);
    g.setColour(juce::Colours::white);
    // Below 40 pixels in height only the first letter fits: a height of 20 gives a 16-pixel
    // letter, while a height of 104 shows the whole name at about 29 pixels.
    const juce::String text = height < 40 ? name.substring(0, 1) : name;
    g.setFont(juce::Font(static_cast<float>(height) * (height < 40 ? 0.8f : 0.28f), juce::Font::bold));
    g.drawFittedText(text, image.getBounds().reduced(2), juce::Justification::centred, 1);
    return image;
}
} // namespace remote_media
