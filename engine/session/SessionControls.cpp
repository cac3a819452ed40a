// The session's own controls (family "Session"): the pack's values, the grid size, the master level
// and meters, the global quantise, Link, host sync, the autopilot and the metronome, the exclusive
// launch mode, the two "AllStop" triggers and the windows a controller may open.

#include "control/ControlCenter.h"
#include "engine/session/Session.h"
#include "engine/store/StoreComponent.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_engine
{
namespace
{
/** The beats of quantize index 0..8. */
constexpr double sessionControlsIndexBeats[] = { 0.0, 0.125, 0.25, 0.5, 1.0, 4.0, 8.0, 16.0, 32.0 };

// Zero is accepted beside 1/16 to 64 beats, a wider range than the index table, whose entries
// above zero span 0.125 to 32. Negative values and NaN fail both tests.
bool sessionControlsIsValidQuantize(double beats) { return beats == 0.0 || (beats >= 0.0625 && beats <= 64.0); }

// Also false when no message manager exists, since the check doesn't create one.
bool sessionControlsOnMessageThread() { return juce::MessageManager::existsAndIsCurrentThread(); }
} // namespace

// Binds control ids to member functions: a value control has a setter and a getter, an output only
// a getter, an input only a handler. Many of the setters below post the value read back after the
// change, so a controller sees what was really stored and not what it asked for.
void Session::registerControls()
{
    using control::IntegerKind;
    using control::LogicKind;
    using control::NormalKind;
    using control::RealKind;
    using control::StringKind;
    addValueControl<IntegerKind>(samplePackIdId, "SamplePackId", "Sample Pack Id", &Session::setSamplePackIdControl,
                                 &Session::getSamplePackIdControl);
    addValueControl<StringKind>(samplePackInappId, "SamplePackInappId", "Sample Pack InappId",
                                &Session::loadSamplePackByProductId, &Session::getProductIdOutput);
    addOutputControl<StringKind>(samplePackNameId, "SamplePackName", "Sample Pack Name", &Session::getPackNameOutput);
    addOutputControl<StringKind>(samplePackArtworkThumbPathId, "SamplePackArtworkThumbPath", {},
                                 &Session::getArtworkThumbPathOutput);
    addOutputControl<StringKind>(samplePackArtworkPathId, "SamplePackArtworkPath", {}, &Session::getArtworkPathOutput);
    addInputControl(samplePackResetBpmId, "SamplePackResetBPM", "SamplePack Reset BPM", &Session::resetPackBpm);
    addInputControl<StringKind>(newSamplePackId, "NewSamplePack", "New Sample Pack", &Session::createSamplePackControl);
    addInputControl(showPackDetailsId, "ShowPackDetails", "Show Pack Details", &Session::showPackDetails);
    addOutputControl<IntegerKind>(columnCountId, "ColumnCount", "Column Count", &Session::getColumnCount);
    addOutputControl<IntegerKind>(rowCountId, "RowCount", "Row Count", &Session::getRowCount);
    addOutputControl<IntegerKind>(gridSizeId, "GridSize", "Grid Size", &Session::getGridSizeOutput);
    addValueControl<NormalKind>(masterVolumeId, "MasterVolume", "Master Volume", &Session::setMasterVolume,
                                &Session::getMasterVolume);
    addValueControl<LogicKind>(masterMuteId, "MasterMute", "Master Mute", &Session::setMasterMute,
                               &Session::isMasterMuted);
    addValueControl<RealKind>(quantizeValueId, "QuantizeValue", "Quantize Value", &Session::setQuantizeValue,
                              &Session::getPackQuantize);
    addValueControl<IntegerKind>(quantizeIndexId, "QuantizeIndex", "Quantize Index", &Session::setQuantizeIndex,
                                 &Session::getQuantizeIndex);
    addValueControl<RealKind>(drumQuantizeValueId, "DrumQuantizeValue", "Drum Quantize Value",
                              &Session::setDrumQuantizeValue, &Session::getPackDrumQuantize);
    addOutputControl<NormalKind>(inputVuMeterId, "InputVuMeter", "Input VuMeter", &Session::getInputMeterOutput);
    addOutputControl<NormalKind>(masterVuMeterLeftId, "MasterVuMeterLeft", "Master VuMeter Left",
                                 &Session::getMasterMeterLeftOutput);
    addOutputControl<NormalKind>(masterVuMeterRightId, "MasterVuMeterRight", "Master VuMeter Right",
                                 &Session::getMasterMeterRightOutput);
    addValueControl<IntegerKind>(exclusiveModeId, "ExclusiveMode", "Exclusive Columns Mode", &Session::setExclusiveMode,
                                 &Session::getExclusiveModeControl);
    addValueControl<LogicKind>(showPrefsId, "ShowPrefs", "Show Preference Window", &Session::togglePreferences,
                               &Session::isPreferencesShowing);
    addValueControl<LogicKind>(showStoreId, "ShowStore", "Show Store", &Session::showStore, &Session::isStoreShowing);
    // Just one of these two clock controls is registered, depending on the product; the other id
    // stays without a control.
    if (TarvelionSettingsProvider::getProductFeatures().audioPluginSpec)
        addValueControl<LogicKind>(pluginHostSyncId, "PluginHostSync", "Plugin/Host Clock Sync",
                                   &Session::setPluginHostSync, &Session::isPluginHostSyncOutput);
    else
        addValueControl<LogicKind>(abletonLinkId, "AbletonLink", "Ableton Link", &Session::setAbletonLink,
                                   &Session::isAbletonLinkOn);
    addValueControl<LogicKind>(startStopAutopilotId, "StartStopAutopilot", "Start/Stop Autopilot",
                               &Session::setAutopilotControl, &Session::isAutopilotControlOn);
    addOutputControl<IntegerKind>(numAbletonLinkPeerId, "NumAbletonLinkPeer", "Number of Ableton Link Peers",
                                  &Session::getLinkPeersOutput);
    addInputControl(allStopId, "AllStop", "Stop All Pads (unquantized)", &Session::stopAllPadsNow);
    // Shares the name AllStop with the control above, so only the id and the label tell the two
    // apart.
    addInputControl(allStopQuantizedId, "AllStop", "Stop All Pads (quantized)", &Session::stopAllPadsQuantized);
    addValueControl<LogicKind>(metronomeId, "Metronome", "Start/Stop Metronome", &Session::setMetronomeControl,
                               &Session::isMetronomeOn);
    addValueControl<IntegerKind>(gridViewIndexId, "GridViewIndex", "Grid View Index", &Session::setGridViewIndex,
                                 &Session::getGridViewIndex);
    addValueControl<LogicKind>(reactToAudioInputId, "ReactToAudioInput", "React to Audio Input Features",
                               &Session::setReactToAudioInput, &Session::getGeneratorsReactToInput);
}

// Reports a value under this session's family and device codes. Without a control center the value
// is dropped, so the setters can call this without checking first.
void Session::postControlState(juce::uint16 id, const control::ControlValue& value)
{
    if (auto* controlCenter = getControlCenter())
        controlCenter->postState(control::ControlState(control::ControlAddress(familyCode, deviceCode, id), value));
}

// --- Pack and master ----------------------------------------------------------------------------

void Session::resetPackBpm()
{
    if (transport == nullptr)
        return;
    // Tempo from the audio input is switched off before the pack's tempo is set, so the new tempo
    // isn't applied while the input mode is still on.
    if (transport->isAudioInputBpm())
        transport->setAudioInputBpm(false);
    transport->setBpm(getPackBpm());
}

void Session::setMasterVolume(double value)
{
    // Clamped first, then narrowed to float before the comparison, because 0.1 as a double differs
    // from 0.1f and would look like a change. A request of 1.5 becomes 1.0; if the volume is 1.0
    // already, nothing is written or posted.
    const auto volume = (float) juce::jlimit(0.0, 1.0, value);
    if (volume == audioProcessor->getParameterValue(SessionAudioProcessor::volumeParameter))
        return;
    audioProcessor->setParameterValue(SessionAudioProcessor::volumeParameter, volume, false);
    postControlState(masterVolumeId, control::ControlValue::normal(getMasterVolume()));
}

double Session::getMasterVolume() const
{
    return audioProcessor->getParameterValue(SessionAudioProcessor::volumeParameter);
}

void Session::setMasterMute(bool on)
{
    if (on == isMasterMuted())
        return;
    audioProcessor->setParameterValue(SessionAudioProcessor::muteParameter, on ? 1.0f : 0.0f, false);
    postControlState(masterMuteId, control::ControlValue::logic(isMasterMuted()));
}

// The mute switch is kept as a processor parameter: setMasterMute writes 0 or 1, and a value from
// 0.5 up reads as muted.
bool Session::isMasterMuted() const
{
    return audioProcessor->getParameterValue(SessionAudioProcessor::muteParameter) >= 0.5f;
}

// A refused value, or a call without a pack, changes nothing but still posts the quantise in
// force, so a controller showing the refused value is put right.
void Session::setQuantizeValue(double beats)
{
    if (pack != nullptr && sessionControlsIsValidQuantize(beats))
    {
        pack->setQuantize(beats, true);
        // Both copies are taken from the pack after the call, not from the argument, so they agree
        // with what the pack kept: packQuantize in beats, quantize as a clock division.
        packQuantize.store(pack->getQuantize());
        quantize.store(clocks::BeatClock::divisionIndexFromBeats(pack->getQuantize()));
    }
    postControlState(quantizeValueId, control::ControlValue::real(getPackQuantize()));
}

void Session::setQuantizeIndex(int index)
{
    // The clamp keeps the index inside the nine-entry table: 12 becomes 8, which stands for 32
    // beats. An index equal to the current one ends here, with no post.
    index = juce::jlimit(0, 8, index);
    if (index != getQuantizeIndex())
        setQuantizeValue(sessionControlsIndexBeats[index]);
}

int Session::getQuantizeIndex() const
{
    // Divisions 1 to 4 are table indexes already. The table goes from 1 beat straight to 4 and has
    // no entry for division 5, so 6 to 9 move down by one: 6 gives 5, the entry for 4 beats.
    // Everything else, 5 included, reads as 0.
    const int d = clocks::BeatClock::divisionIndexFromBeats(getPackQuantize());
    if (d >= 1 && d <= 4)
        return d;
    if (d >= 6 && d <= 9)
        return d - 1;
    return 0;
}

void Session::setDrumQuantizeValue(double beats)
{
    if (pack != nullptr && sessionControlsIsValidQuantize(beats))
    {
        pack->setDrumQuantize(beats, true);
        // Stored before the pads are refreshed below, so a pad that reads the pack's drum quantise
        // there gets the new value. The refresh and the post run even when the value was refused.
        packDrumQuantize.store(pack->getDrumQuantize());
    }
    // The main-grid pads whose replay quantise follows the pack (GLOBAL) take it again.
    for (const auto& pad : mainPads)
        pad->refreshReplayQuantize();
    postControlState(drumQuantizeValueId, control::ControlValue::real(getPackDrumQuantize()));
}

// --- Launch mode and stops ----------------------------------------------------------------------

void Session::setExclusiveMode(int mode)
{
    // Kept as given, before the checks below; they decide only whether the warning appears, not
    // whether the mode takes effect.
    exclusiveMode.store(mode);
    if (mode != 3 || !TarvelionSettingsProvider::getProductFeatures().sorrelcast)
        return;
    // Not while the application starts up (the stored setting arrives then).
    auto* application = juce::JUCEApplicationBase::getInstance();
    if (application == nullptr || application->isInitialising())
        return;
    // An alert box belongs on the message thread. The queued lambda captures nothing and looks the
    // session up when it runs, so a session that is gone by then is skipped instead of used.
    if (sessionControlsOnMessageThread())
        showExclusiveModeWarning();
    else
        juce::MessageManager::callAsync([] {
            if (auto* session = Session::getInstance())
                session->showExclusiveModeWarning();
        });
}

void Session::showExclusiveModeWarning()
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Warning",
                                           "Video is not compatible with non-exclusive column mode.");
}

void Session::stopAllPadsQuantized()
{
    // The pack's quantise sets the division to stop on; without a pack, 4 beats take its place.
    stopAllPads(clocks::BeatClock::divisionIndexFromBeats(pack != nullptr ? getPackQuantize() : 4.0));
}

void Session::stopAllPadsNow() { stopAllPads(clocks::BeatClock::noDivision); }

void Session::setGridViewIndex(int index)
{
    // Wraps the index to 0 or 1. The remainder keeps its sign in C++, so -1 stays -1, becomes 1
    // after adding 2, and the second remainder leaves 1; an index of 4 gives 0.
    const int v = ((index % 2) + 2) % 2;
    gridViewIndex.store(v);
    postControlState(gridViewIndexId, control::ControlValue::integer(v));
}

// --- Transport-wide switches --------------------------------------------------------------------

void Session::setPluginHostSync(bool on)
{
    if (on != audioProcessor->isHostSyncEnabled())
        audioProcessor->setHostSyncEnabled(on);
    // Posted even when nothing changed, so each request gets an answer with the processor's actual
    // state.
    postControlState(pluginHostSyncId, control::ControlValue::logic(audioProcessor->isHostSyncEnabled()));
}

void Session::setAbletonLink(bool on)
{
    audioProcessor->setAbletonLinkEnabled(on);
    // Read back from the processor instead of copied from the argument, so the controller learns
    // whether the switch took effect.
    postControlState(abletonLinkId, control::ControlValue::logic(isAbletonLinkOn()));
}

bool Session::isAbletonLinkOn() const { return audioProcessor->isAbletonLinkEnabled(); }

void Session::setAutopilotControl(bool on)
{
    auto& autopilot = audioProcessor->getAutopilot();
    autopilot.setRunning(on);
    // Takes what the autopilot reports after the request, so a start that had no effect isn't
    // recorded as running.
    autopilotRunning.store(autopilot.isRunning());
    postControlState(startStopAutopilotId, control::ControlValue::logic(autopilot.isRunning()));
}

bool Session::isAutopilotControlOn() const { return audioProcessor->getAutopilot().isRunning(); }

// Switches the metronome alone; setMetronomeControl adds the clock bypass and the post to
// controllers.
void Session::setMetronomeOn(bool on) { audioProcessor->getMetronome().setEnabled(on, 4); }

void Session::setMetronomeControl(bool on)
{
    setMetronomeOn(on);
    // Turning the metronome on also sets the clock bypass to 0; turning it off leaves the bypass
    // as it is.
    if (on)
        audioProcessor->setParameterValue(SessionAudioProcessor::bypassClockParameter, 0.0f, false);
    postControlState(metronomeId, control::ControlValue::logic(isMetronomeOn()));
}

bool Session::isMetronomeOn() const { return audioProcessor->getMetronome().isEnabled(); }

void Session::setReactToAudioInput(bool on)
{
    // A repeated value stops here and is neither saved nor posted again.
    if (on == generatorsReactToInput.load())
        return;
    generatorsReactToInput.store(on);
    // Without a settings manager the flag still changes for this run but isn't saved.
    if (settingsManager != nullptr)
        settingsManager->setValue(settingIds::generatorsReactToAudioInputFeatures, settings::PropertyValue(on), false);
    postControlState(reactToAudioInputId, control::ControlValue::logic(on));
}

// --- Windows ------------------------------------------------------------------------------------

void Session::togglePreferences(bool)
{
    if (!sessionControlsOnMessageThread())
    {
        postSessionMessage(showPrefsMessage, 0);
        return;
    }
    tarvelion_program::getProgramServices().togglePreferences();
}

bool Session::isPreferencesShowing() const { return tarvelion_program::getProgramServices().isPreferencesVisible(); }

void Session::showStore(bool show)
{
    // Windows are handled on the message thread only. From another thread the request travels as 1
    // or 0 in the queued message, and the caller doesn't wait for it.
    if (!sessionControlsOnMessageThread())
    {
        postSessionMessage(showStoreMessage, show ? 1 : 0);
        return;
    }
    if (TarvelionSettingsProvider::getProductFeatures().audioPluginSpec)
    {
        // The plugin product builds no store window here: a request to show gets a notice, a
        // request to hide does nothing.
        if (show)
        {
            const auto name = tarvelion_program::getProgramServices().getProgramName();
            juce::AlertWindow::showMessageBoxAsync(
                juce::MessageBoxIconType::InfoIcon,
                juce::String("Launch %APPNAME% application to access the Store").replace("%APPNAME%", name),
                juce::String("The In-App Store is only accessible from the main %APPNAME% application.")
                    .replace("%APPNAME%", name));
        }
        return;
    }
    if (!show)
    {
        // Hiding destroys the window, so the next show builds a new StoreComponent and nothing
        // held in the old one carries over.
        if (storeWindow != nullptr)
            storeWindow->setVisible(false);
        storeWindow.reset();
        return;
    }
    // A window that exists already is reused; a second request to show just brings it to the
    // front.
    if (storeWindow == nullptr)
    {
        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = "Store";
        options.dialogBackgroundColour = juce::Colour(0xff1f1f1fu);
        // The options take ownership of the component, so it must not be deleted here.
        options.content.setOwned(new StoreComponent());
        options.escapeKeyTriggersCloseButton = false;
        options.useNativeTitleBar = true;
        options.resizable = true;
        options.useBottomRightCornerResizer = false;
        storeWindow = std::make_unique<StoreDialogWindow>(options);
    }
    storeWindow->setVisible(true);
    // Must come before the lift below; in the other order the store could cover a waiting alert.
    storeWindow->toFront(true);
    // An alert the program showed before stays above the store, where its user can answer it.
    storeWindow->liftModalWindowsAbove();
}

// A window that exists but is hidden counts as not showing.
bool Session::isStoreShowing() const { return storeWindow != nullptr && storeWindow->isVisible(); }

void Session::showStorePanel(int panel)
{
    if (!sessionControlsOnMessageThread())
    {
        postSessionMessage(showStorePanelMessage, panel);
        return;
    }
    if (!isStoreShowing())
    {
        showStore(true);
        return;
    }
    // isStoreShowing was true, so storeWindow isn't null here; only its component still needs a
    // check.
    if (auto* component = storeWindow->getStoreComponent())
        component->setCurrentPanel(panel);
}

// --- Meters -------------------------------------------------------------------------------------

void Session::publishMeters()
{
    // Each row ties the last posted level to its control id and a new reading. All three readings
    // are taken here, before the first post.
    const std::pair<float*, std::pair<juce::uint16, float>> meters[] = {
        { &lastInputVu, { inputVuMeterId, audioProcessor->getInputVuMeterLevel(0) } },
        { &lastMasterVuLeft, { masterVuMeterLeftId, audioProcessor->getMasterVuMeterLevel(0) } },
        { &lastMasterVuRight, { masterVuMeterRightId, audioProcessor->getMasterVuMeterLevel(1) } },
    };
    // The threshold is the machine epsilon of double, far below the gap between neighbouring
    // floats just above 0.5 (about 6e-8), so there even the smallest change is posted, while
    // differences near silence up to about 2.2e-16 are dropped. The stored level moves only with a
    // post, so slow drift adds up until it passes the threshold.
    for (const auto& [last, reading] : meters)
        if (std::abs((double) reading.second - (double) *last) > 2.220446049250313e-16)
        {
            *last = reading.second;
            postControlState(reading.first, control::ControlValue::normal(reading.second));
        }
}
} // namespace tarvelion_engine
