/*
 * Builds the preferences window around a settings panel, puts it where it last stood and looks
 * after it until it deletes itself. The constructor sets up frame, look, panel and size limits in
 * that order, then places the window; until that is done, the initialising flag keeps moved() and
 * resized() from storing bounds. Afterwards each move or resize goes through storeBounds() into
 * both the run's remembered state and the settings, which placeWindow() reads for the next window.
 * The page is remembered for the run alone, by the destructor.
 */
#include "app/PreferencesWindow.h"

#include "app/Accessors.h"
#include "app/preferences/SettingsPanel.h"
#include "plinth/windows/Window.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_program
{
namespace
{
const juce::Colour lightGrey { 0xffd3d3d3 };
const juce::Colour darkGrey { 0xff555555 };
const juce::Colour grey81 = juce::Colour::fromRGB(81, 81, 81);
const juce::Colour paleGrey = juce::Colour::fromRGB(237, 237, 237);

/** What the run remembers across the windows it makes. */
struct RememberedState
{
    // Empty when no place is known; areUsableBounds() then refuses it and the window is centred.
    juce::Rectangle<int> bounds;
    // Empty until a window has closed; the panel then opens on the page it chooses itself.
    juce::String page;
};

// The state outlives each window because it is a function's static. It has no lock, so it belongs
// to the message thread.
RememberedState& remembered()
{
    static RememberedState state;
    return state;
}

bool isWholeNumber(const juce::String& word)
{
    // Just one minus is dropped: "-20" passes, "--20" leaves "-20" and fails on the digits test.
    const auto digits = word.startsWithChar('-') ? word.substring(1) : word;
    // Nine digits at most keep the value within an int, and also the sum of a position and a size:
    // 999999999 twice is 1999999998, below 2147483647.
    return digits.isNotEmpty() && digits.containsOnly("0123456789") && digits.length() <= 9;
}
} // namespace

PreferencesLookAndFeel::~PreferencesLookAndFeel() = default;

void PreferencesLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                         float h, bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown)
{
    auto& program = juce::LookAndFeel::getDefaultLookAndFeel();
    // Were this look the default one, handing the call on would come straight back here without
    // end, so the base class draws instead.
    if (&program == this)
        juce::LookAndFeel_V3::drawTickBox(g, component, x, y, w, h, ticked, isEnabled, isMouseOver, isButtonDown);
    else
        program.drawTickBox(g, component, x, y, w, h, ticked, isEnabled, isMouseOver, isButtonDown);
}

PreferencesWindow::PreferencesWindow(settings::SettingsManager& manager)
    : juce::DialogWindow(makeTitle(), paleGrey, false, true), settings(manager)
{
    // The native frame first: the window's bounds are then the panel's from the start.
    setUsingNativeTitleBar(true);

    // Must exist before setColours(), which writes into it, and before the panel is added, which
    // takes its look from the window.
    lookAndFeel = std::make_unique<PreferencesLookAndFeel>();
    setColours();
    setLookAndFeel(lookAndFeel.get());

    auto* panel = new tarvelion_engine::SettingsPanel(settings);
    // The size comes before the panel is handed over: the true below makes the window fit itself
    // to its content. The window owns the panel from then on.
    panel->setSize(panelWidth, panelHeight);
    setContentOwned(panel, true);
    if (remembered().page.isNotEmpty())
        panel->setCurrentPage(remembered().page);

    setResizable(true, false);
    // The size fitted to the panel becomes the minimum. For a window of 682 by 640 the maximum is
    // 1136 by 853, the fractions being cut off.
    const int width = getWidth(), height = getHeight();
    setResizeLimits(width, height, width * 5 / 3, height * 4 / 3);

    // Needs the limits set above, as a stored size is clamped to them.
    placeWindow();

    // From here on moves and resizes are stored. Earlier, the setup's own changes of size would
    // have overwritten the stored place before placeWindow() had read it.
    initialising = false;
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

PreferencesWindow::~PreferencesWindow()
{
    // Read while the panel still exists; clearContentComponent() deletes it below.
    if (auto* panel = dynamic_cast<tarvelion_engine::SettingsPanel*>(getContentComponent()))
        remembered().page = panel->getCurrentPageName();
    // The desktop keeps a bare pointer to the listener, so it must be withdrawn before the window
    // goes.
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    // The panel goes now, while its look and feel is alive. Left to the base class's destructor,
    // it would outlast the lookAndFeel member.
    clearContentComponent();
    // The frame's buttons draw with the look and feel until here.
    setLookAndFeel(nullptr);
}

// The pattern is translated whole and the name put in afterwards, so a translation may place the
// name anywhere.
juce::String PreferencesWindow::makeTitle() { return TRANS("%s Preferences").replace("%s", getProgramName()); }

// Writes to the window's own look and feel, so the colours reach the window and its children but
// not the rest of the program. An alpha of 00, as for the slider's and the button's ground, lets
// what lies behind show through.
void PreferencesWindow::setColours()
{
    auto& look = *lookAndFeel;
    look.setColour(juce::PopupMenu::backgroundColourId, lightGrey);
    look.setColour(juce::PopupMenu::textColourId, juce::Colours::black);
    look.setColour(juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    look.setColour(juce::PopupMenu::highlightedBackgroundColourId, darkGrey);
    look.setColour(juce::PopupMenu::headerTextColourId, juce::Colours::black);
    look.setColour(juce::ComboBox::buttonColourId, grey81.darker(0.4f));
    look.setColour(juce::ComboBox::outlineColourId, grey81);
    look.setColour(juce::ComboBox::backgroundColourId, juce::Colours::white);
    look.setColour(juce::ComboBox::textColourId, juce::Colours::black);
    look.setColour(juce::ComboBox::arrowColourId, grey81);
    look.setColour(juce::Slider::backgroundColourId, juce::Colour(0x00000000));
    look.setColour(juce::Slider::thumbColourId, grey81);
    look.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::black);
    look.setColour(juce::Slider::textBoxTextColourId, juce::Colours::black);
    look.setColour(juce::Slider::trackColourId, juce::Colours::black);
    look.setColour(juce::Slider::rotarySliderFillColourId, grey81);
    look.setColour(juce::TextButton::buttonColourId, juce::Colour(0x00000000));
    look.setColour(juce::TextButton::buttonOnColourId, grey81);
    look.setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    look.setColour(juce::TextButton::textColourOffId, juce::Colours::black);
    look.setColour(juce::ToggleButton::textColourId, grey81);
    look.setColour(juce::AlertWindow::backgroundColourId, paleGrey);
    look.setColour(juce::AlertWindow::textColourId, lightGrey);
    look.setColour(juce::AlertWindow::outlineColourId, juce::Colours::black);
    look.setColour(juce::TextEditor::backgroundColourId, juce::Colours::white);
    look.setColour(juce::TextEditor::textColourId, juce::Colours::black);
    look.setColour(juce::TextEditor::highlightColourId, grey81);
    look.setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    look.setColour(juce::TextEditor::outlineColourId, juce::Colours::black);
    look.setColour(juce::TextEditor::focusedOutlineColourId, lightGrey.withAlpha(0.3f));
    look.setColour(juce::ListBox::backgroundColourId, paleGrey);
    look.setColour(juce::ListBox::textColourId, juce::Colours::black);
    look.setColour(juce::Label::textColourId, juce::Colours::black);
    look.setColour(juce::Toolbar::backgroundColourId, juce::Colour::fromRGB(43, 43, 43));
    look.setColour(juce::Toolbar::separatorColourId, grey81);
}

juce::Rectangle<int> PreferencesWindow::parseBounds(const juce::String& text)
{
    juce::StringArray words;
    words.addTokens(text.trim(), " ", "");
    // Repeated blanks yield empty words; without this "10  20 682 640" would count five and be
    // refused.
    words.removeEmptyStrings();
    if (words.size() != 4)
        return {};
    for (const auto& word : words)
        if (!isWholeNumber(word))
            return {};
    return { words[0].getIntValue(), words[1].getIntValue(), words[2].getIntValue(), words[3].getIntValue() };
}

bool PreferencesWindow::areUsableBounds(juce::Rectangle<int> bounds, const juce::Array<juce::Rectangle<int>>& displays,
                                        const juce::Array<juce::Rectangle<int>>& otherWindows)
{
    // Also turns away the empty rectangle that parseBounds() returns for unreadable text.
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        return false;
    // Bounds of 100 50 682 640 have their centre at 441, 370. A display of 1920 by 1080 at the
    // origin contains it, but so would a main window of 1200 by 800 there, and the place would be
    // refused as hidden behind or covering that window.
    const auto centre = bounds.getCentre();
    const auto contains = [centre](const juce::Rectangle<int>& area) { return area.contains(centre); };
    // An empty list of displays makes any place unusable, an empty list of windows rules out none.
    return std::any_of(displays.begin(), displays.end(), contains)
           && std::none_of(otherWindows.begin(), otherWindows.end(), contains);
}

void PreferencesWindow::forgetRememberedState() { remembered() = {}; }

void PreferencesWindow::placeWindow()
{
    const auto stored = settings.getValue(tarvelion_engine::settingIds::preferencesWindowLastBounds).toString();
    // The stored text wins over the run's own memory, even when it cannot be parsed: the bounds
    // are then empty and the window is centred. Without a stored text the run's bounds stand.
    if (stored.isNotEmpty())
        remembered().bounds = parseBounds(stored);

    juce::Array<juce::Rectangle<int>> displays, windows;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        displays.add(display.totalArea);
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* other = juce::TopLevelWindow::getTopLevelWindow(i);
            other != nullptr && other != this && other->isVisible() && other->isOnDesktop())
            windows.add(other->getScreenBounds());

    const auto bounds = remembered().bounds;
    // The position is kept and only the size is clamped: 500 by 900 becomes 682 by 853 under the
    // limits of a 682 by 640 panel. Unusable bounds fall back to the main window's centre, then to
    // the screen's.
    if (areUsableBounds(bounds, displays, windows))
        setBounds(bounds.withSize(
            juce::jlimit(getConstrainer()->getMinimumWidth(), getConstrainer()->getMaximumWidth(), bounds.getWidth()),
            juce::jlimit(getConstrainer()->getMinimumHeight(), getConstrainer()->getMaximumHeight(),
                         bounds.getHeight())));
    else if (!plinth::centreAroundMainWindow(this))
        centreWithSize(getWidth(), getHeight());
}

void PreferencesWindow::showPage(const juce::String& pageName)
{
    if (auto* panel = dynamic_cast<tarvelion_engine::SettingsPanel*>(getContentComponent()))
        panel->setCurrentPage(pageName);
}

juce::String PreferencesWindow::getCurrentPageName() const
{
    if (auto* panel = dynamic_cast<tarvelion_engine::SettingsPanel*>(getContentComponent()))
        return panel->getCurrentPageName();
    return {};
}

void PreferencesWindow::storeBounds()
{
    if (initialising)
        return;
    remembered().bounds = getBounds();
    // Rectangle's text form is "x y w h", which is what parseBounds() reads back.
    settings.setValue(tarvelion_engine::settingIds::preferencesWindowLastBounds,
                      settings::PropertyValue(getBounds().toString()), false);
}

void PreferencesWindow::moved()
{
    juce::DialogWindow::moved();
    storeBounds();
}

void PreferencesWindow::resized()
{
    juce::DialogWindow::resized();
    // A size set from outside (the window system, a script) is held to the limits as well.
    if (auto* limits = getConstrainer(); limits != nullptr && !initialising)
    {
        const int width = juce::jlimit(limits->getMinimumWidth(), limits->getMaximumWidth(), getWidth());
        const int height = juce::jlimit(limits->getMinimumHeight(), limits->getMaximumHeight(), getHeight());
        if (width != getWidth() || height != getHeight())
        {
            // This calls resized() again at once, now with a size within the limits, and that
            // inner call stores the bounds. Hence the return: 1500 by 600 becomes 1136 by 640 and
            // is stored once.
            setSize(width, height);
            return;
        }
    }
    storeBounds();
}

int PreferencesWindow::getDesktopWindowStyleFlags() const
{
    // Title bar, resizable, close button, semi-transparent. Not temporary: on X11 a temporary
    // window bypasses the window manager, which could then neither frame, move nor close it.
    return juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable
           | juce::ComponentPeer::windowHasCloseButton | juce::ComponentPeer::windowIsSemiTransparent;
}

void PreferencesWindow::globalFocusChanged(juce::Component* focusedComponent)
{
    // A hidden window stays as it is; focus changes go on arriving while it is merely hidden.
    if (!isVisible())
        return;
#if JUCE_LINUX
    // An X11 window cannot change its always-on-top state: the framework would make a new native
    // window each time. While the program is in front the window is raised above its other
    // windows instead, unless a modal box is up, which it must not cover.
    juce::ignoreUnused(focusedComponent);
    // The false raises the window without taking the keyboard focus from the component that has
    // just received it.
    if (juce::Process::isForegroundProcess() && juce::Component::getCurrentlyModalComponent() == nullptr)
        toFront(false);
#else
    if (juce::Process::isForegroundProcess())
    {
        setAlwaysOnTop(true);
        return;
    }
    // Another program is in front now, so the window must no longer float above everything.
    setAlwaysOnTop(false);
    toFront(focusedComponent != nullptr);
#endif
}

// The title is made afresh, as the translated pattern may differ in the new language.
void PreferencesWindow::localisationChanged(const lexarium::Localisation*) { setName(makeTitle()); }

void PreferencesWindow::closeButtonPressed()
{
    // The visibility test matters because toggling a hidden window would show it again.
    if (isVisible())
        togglePreferences();
    // Without the program's editor (a window of its own) it hides itself.
    if (isVisible())
        setVisible(false);
    if (isCurrentlyBlockedByAnotherModalComponent())
    {
        // An open menu is modal as well. Dismissing it may lift the block, so the question is
        // asked once more; if a modal box remains, the window stays alive but hidden, and a later
        // toggle can show it.
        juce::PopupMenu::dismissAllActiveMenus();
        if (isCurrentlyBlockedByAnotherModalComponent())
            return;
    }
    // Must be synchronous: the program's editor holds the window in a unique_ptr and releases it
    // in this callback. A later message would leave two owners deleting the same window.
    sendSynchronousChangeMessage();
    // Has to come last, since no member may be touched afterwards.
    delete this;
}
} // namespace tarvelion_program
