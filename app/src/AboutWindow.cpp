/*
 * Shows an about box, over a supplied drawable or a plain gradient, with the version, the credits
 * and a check box for anonymous usage data. The window keeps its size in width and height and
 * applies it again whenever it is shown or moved between parents. Its content component builds the
 * texts from the running program and lays them out in a text area given in window coordinates.
 * showModally puts the window on the desktop, and a click or key leads to dismiss, which hides it
 * without deleting it.
 */
#include "app/src/AboutWindow.h"

#include "app/EditionFeatures.h"
#include "app/program/Program.h"
#include "app/src/CreditTexts.h"
#include "settings/SettingsFile.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_program
{
// The base class is told not to add the window to the desktop, so it gets a native window only in
// showModally.
AboutWindow::AboutWindow(std::unique_ptr<juce::Drawable> drawable)
    : juce::TopLevelWindow(juce::translate("About"), false), background(std::move(drawable))
{
    setDropShadowEnabled(false);
    if (background != nullptr)
    {
        // A drawable that is not composite has no content area: the window has no size of its own.
        width = height = 0;
        if (const auto* composite = dynamic_cast<const juce::DrawableComposite*>(background.get()))
        {
            // The right and bottom edges are taken, not the width and height, so an offset of the
            // area counts: one at (10, 20) of 400 by 300 makes a window of 410 by 320.
            const auto area = composite->getContentArea();
            width = static_cast<int>(area.getRight());
            height = static_cast<int>(area.getBottom());
        }
        content = std::make_unique<AboutComponent>(juce::Rectangle<int>(0, 80, width, 180));
    }
    else
        content = std::make_unique<AboutComponent>(juce::Rectangle<int>(0, 0, 420, 420));
    // The content exists by now, so the resized call that a change of size causes can lay it out.
    setSize(width, height);
    centreWithSize(width, height);
    addAndMakeVisible(content.get());
    setVisible(true);
    // The window takes the clicks between the content's widgets.
    content->setInterceptsMouseClicks(false, true);
    // Clicks in any of the program's windows end the splash.
    juce::Desktop::getInstance().addGlobalMouseListener(this);
}

AboutWindow::~AboutWindow()
{
    // The desktop holds a plain pointer to the listener, so it has to be taken back before the
    // window goes.
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    // With false the test also holds while another modal component lies above this one, so the
    // window does not stay on the modal stack.
    if (isCurrentlyModal(false))
        exitModalState(0);
    removeChildComponent(content.get());
    content.reset();
}

void AboutWindow::showModally(juce::Component* centreAround)
{
    if (!isOnDesktop())
        addToDesktop(getDesktopWindowStyleFlags());
    // The size is set again before centring, which works from the same two numbers.
    setSize(width, height);
    if (centreAround != nullptr)
        centreAroundComponent(centreAround, width, height);
    else
        centreWithSize(width, height);
    setVisible(true);
    toFront(true);
    // A second call while the window is modal only places it again and brings it to the front. No
    // callback is given and the window is not deleted when it is dismissed: the owner keeps it and
    // may show it again.
    if (!isCurrentlyModal(false))
        enterModalState(true, nullptr, false);
}

void AboutWindow::dismiss()
{
    // The modal state is left only when this window is the foremost modal one. A window shown
    // without being modal is just hidden.
    if (juce::Component::getCurrentlyModalComponent() == this)
        exitModalState(0);
    setVisible(false);
}

void AboutWindow::resized()
{
    // The content covers the whole window, so its text area can be given in window coordinates.
    if (content != nullptr)
        content->setBounds(0, 0, getWidth(), getHeight());
}

void AboutWindow::paint(juce::Graphics& g)
{
    if (background != nullptr)
    {
        // The drawable is scaled to fit the window, keeps its proportions and sits in the middle.
        background->drawWithin(g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        return;
    }
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.brighter(0.2f), 0.0f, 0.0f, juce::Colours::black, 0.0f,
                                           static_cast<float>(getHeight()), false));
    g.fillAll();
    g.setColour(juce::Colour(0xffd3d3d3));
    g.drawRect(getLocalBounds(), 1);
}

void AboutWindow::parentHierarchyChanged()
{
    // JUCE calls this when the window goes on or off the desktop or changes its parent; the fixed
    // size is restored before the base class reacts.
    setSize(width, height);
    juce::TopLevelWindow::parentHierarchyChanged();
}

// Serves both as the window's own handler and as the global listener, so one click inside can
// arrive twice; after a dismissal the second call finds the window hidden and returns. The walk up
// the parents is needed because a click on the credits may land on a child inside the text editor.
// A button in another window fails isParentOf, so clicking it dismisses as well.
void AboutWindow::mouseDown(const juce::MouseEvent& event)
{
    if (!isVisible())
        return;
    // The check box and the credits take their own clicks; anything else dismisses. The component
    // that was clicked tells, not a screen position: that would go through the window's position,
    // which the display may not have confirmed yet right after the window moved.
    for (auto* under = event.originalComponent; under != nullptr && under != this; under = under->getParentComponent())
        if (isParentOf(under)
            && (dynamic_cast<juce::Button*>(under) != nullptr || dynamic_cast<juce::TextEditor*>(under) != nullptr))
            return;
    dismiss();
}

bool AboutWindow::keyPressed(const juce::KeyPress& key)
{
    // Other keys are returned as unused, so that JUCE can offer them elsewhere.
    if (key.getKeyCode() != juce::KeyPress::escapeKey && key.getKeyCode() != juce::KeyPress::returnKey)
        return false;
    dismiss();
    return true;
}

//==================================================================================================
juce::String AboutWindow::AboutComponent::makeCreditsText(bool videoEdition, const juce::String& fullName)
{
    // The name is filled in after the two texts are joined, so the placeholder works in either.
    const auto acknowledgements = getCreditText(videoEdition ? "CreditsVideo.txt" : "CreditsAudio.txt");
    return (acknowledgements + "\n\n" + getCreditText("CreditsWebsite.txt")).replace("%AppName%", fullName);
}

juce::String AboutWindow::AboutComponent::makeVersionText(const program::Version& version)
{
    return version.toString(false, false, true) + version.getStageName(true);
}

juce::String AboutWindow::AboutComponent::makeAnonymousDataText(const juce::String& name, const juce::String& company)
{
    // The sentence is translated with its placeholders still in it, as the translation is looked
    // up by that exact text. The English one does not use the publisher, but a translation may.
    return juce::translate("Help improve %APPNAME% by sending anonymous usage stats.")
        .replace("%APPNAME%", name)
        .replace("%APPPUBLISHER%", company);
}

// Without a program instance the names stay empty, the version is 0.0.0 and there is no check box.
AboutWindow::AboutComponent::AboutComponent(juce::Rectangle<int> area) : creditsEditor({}, 0), textArea(area)
{
    auto* program = program::Program::getInstance();
    creditsText = makeCreditsText(program::EditionFeatures::get().isOn(program::EditionFeatures::sorrelcast),
                                  program != nullptr ? program->getFullName() : juce::String());
    versionText = makeVersionText(program != nullptr ? program->getVersion() : program::Version());

    addAndMakeVisible(versionLabel);
    versionLabel.setColour(juce::Label::textColourId, juce::Colour(0xff555555));
    versionLabel.setText(versionText, juce::dontSendNotification);
    versionLabel.setJustificationType(juce::Justification::topRight);

    addAndMakeVisible(creditsEditor);
    creditsEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
    creditsEditor.setColour(juce::TextEditor::highlightColourId, juce::Colours::white);
    // A text editor applies this colour to text as it is added, so it has to be set before
    // setText.
    creditsEditor.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    creditsEditor.setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    creditsEditor.setColour(juce::TextEditor::outlineColourId, juce::Colour(0x00000000));
    creditsEditor.setEnabled(false);
    creditsEditor.setMultiLine(true, true);
    // Disabled, it could not be scrolled anyway.
    creditsEditor.setScrollbarsShown(false);
    creditsEditor.setText(creditsText, false);

    const auto sentence = makeAnonymousDataText(program != nullptr ? program->getName() : juce::String(),
                                                program != nullptr ? program->getCompanyName() : juce::String());
    // The setting's own editor writes it; the analytics follow the setting.
    if (auto* settings = program != nullptr ? program->getSettings() : nullptr;
        settings != nullptr && settings->hasSetting(tarvelion_engine::settingIds::sendAnonymousData))
        anonymousDataCheckbox.reset(
            settings->getSetting(tarvelion_engine::settingIds::sendAnonymousData).createEditorComponent());

    // The sentence is shown even when the setting is missing and there is no box beside it.
    anonymousDataLabel.setText(sentence, juce::dontSendNotification);
    anonymousDataLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible(anonymousDataLabel);
    if (anonymousDataCheckbox != nullptr)
        addAndMakeVisible(anonymousDataCheckbox.get());
}

// The box was made by the setting, and it goes before the other members.
AboutWindow::AboutComponent::~AboutComponent() { anonymousDataCheckbox.reset(); }

void AboutWindow::AboutComponent::resized()
{
    // The label spans the whole component and its justification puts the text in the top right
    // corner. It was added first, so the credits and the strip below them lie above it.
    versionLabel.setBounds(getLocalBounds());
    // The strip at the bottom holds the box and its sentence, and it shrinks with a very low area
    // so that the height of the credits cannot go negative. For an area at y 80 with a height of
    // 180, the credits take 80 to 240 and the strip 240 to 260.
    const int strip = juce::jmin(20, textArea.getHeight());
    const int x = textArea.getX(), y = textArea.getY(), w = textArea.getWidth(), h = textArea.getHeight();
    creditsEditor.setBounds(x, y, w, h - strip);
    if (anonymousDataCheckbox != nullptr)
        anonymousDataCheckbox->setBounds(x, y + h - strip, 20, strip);
    // The sentence starts 20 pixels in, beside the box. The limit matters when the area has no
    // width, as with a drawable that is not composite: 0 - 20 would be negative.
    anonymousDataLabel.setBounds(x + 20, y + h - strip, juce::jmax(0, w - 20), strip);
}
} // namespace tarvelion_program
