/*
 * Plays auditions at once, with the pad's free-playing flag as the state that ties the steps
 * together. setPreviewPlaying raises the flag, tells the listeners and calls playImmediately,
 * which asks the session for the start or, while media loads, leaves it to refreshFromLibrary. The
 * pad listens to itself, so the end of playback comes back through padPlayStateChanged and lowers
 * the flag.
 */
#include "engine/session/PreviewPad.h"

#include "control/ControlCenter.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/DeviceMapper.h"
#include "engine/session/Session.h"

#include <algorithm>

namespace tarvelion_engine
{
PreviewPad::PreviewPad(DeviceMapper* router) : Pad(router, -2, 0, -2)
{
    setFamily(familyCode, deviceCode, "PreviewPad");
    // An audition shapes the sound it plays, never the library's rows.
    setAutoSave(false);
    registerControls();
    addValueControl<control::LogicKind>(freePlayPauseId, "FreePlayPause", "Play Unquantized",
                                        &PreviewPad::setPreviewPlaying, &PreviewPad::isPreviewPlaying);
    // Qualified because this class has its own addListener for another listener type; the
    // destructor undoes it the same way.
    Pad::addListener(this);
    if (auto* centre = getControlCenter())
        centre->registerControllable(*this);
    if (router != nullptr)
        router->addControllable(this, familyCode, deviceCode);
}

PreviewPad::~PreviewPad()
{
    previewListeners.clear();
    Pad::removeListener(this);
}

void PreviewPad::addListener(Listener* listener)
{
    if (listener != nullptr
        && std::find(previewListeners.begin(), previewListeners.end(), listener) == previewListeners.end())
        previewListeners.push_back(listener);
}

void PreviewPad::removeListener(Listener* listener)
{
    previewListeners.erase(std::remove(previewListeners.begin(), previewListeners.end(), listener),
                           previewListeners.end());
}

void PreviewPad::notifyPreviewState()
{
    const bool on = isFreePlaying();
    setPlayModeId(on ? oneShotPlayMode : loopPlayMode);
    publishControl(freePlayPauseId, control::ControlValue::logic(on));
    for (int i = (int) previewListeners.size(); --i >= 0;)
    {
        // A callback may remove listeners, so the index is pulled back into the shortened list
        // before each access and the loop ends once it is empty.
        i = juce::jmin(i, (int) previewListeners.size() - 1);
        if (i < 0)
            break;
        previewListeners[(size_t) i]->previewStateChanged(*this, on);
    }
}

void PreviewPad::setPreviewPlaying(bool on)
{
    // Set before the other calls because notifyPreviewState derives the play mode from it and
    // playImmediately passes it to the session.
    setFreePlaying(on);
    notifyPreviewState();
    playImmediately(on);
    if (isFreePlaying())
    {
        setStringOutput(playingTrackId, {});
        publishControl(playPauseId, control::ControlValue::logic(getPlayPauseOutput()));
    }
}

void PreviewPad::playImmediately(bool play)
{
    auto* session = Session::getInstance();
    if (session == nullptr)
        return;
    // Recomputed on each call, so a stop or a start with the media present also cancels an earlier
    // wait.
    playWhenLoaded = play && isFreePlaying() && isMediaLoading();
    if (playWhenLoaded)
        return;
    session->requestPreviewPlay(play, isFreePlaying());
    notePlayRequested(play);
    if (play)
    {
        const int mode = getPlayModeId();
        if (auto* processor = getAudioProcessor(); processor != nullptr && mode != noPlayMode)
            processor->setLooping(mode == loopPlayMode || mode == gatePlayMode);
    }
    else
        setFreePlaying(false);
}

void PreviewPad::handlePress(bool isPressed)
{
    Pad::handlePress(isPressed);
    // With the clock halted, what the press left pending is fired here at once.
    if (auto* session = Session::getInstance(); session != nullptr && session->isClockHalted())
        firePendingNow();
}

void PreviewPad::loadMedia(const juce::String& path)
{
    // Cleared before too: the old media's stop, reported while loading, is not the preview's end.
    setFreePlaying(false);
    playWhenLoaded = false;
    Pad::loadMedia(path);
    setFreePlaying(false);
}

void PreviewPad::refreshFromLibrary()
{
    Pad::refreshFromLibrary();
    // After the refresh, which may install the media again (a change of time stretching), and with
    // the media there: the start is asked for while the pad polls for its report (a start made in a
    // block reports to no listener).
    auto* processor = getAudioProcessor();
    // The restart runs once: playImmediately clears playWhenLoaded, as the media is no longer
    // loading.
    if (playWhenLoaded && !isMediaLoading() && processor != nullptr && processor->getMediaSource() != nullptr
        && isFreePlaying())
        playImmediately(true);
}

void PreviewPad::padPlayStateChanged(Pad*, bool playing)
{
    // A stop through setPreviewPlaying has lowered the flag already, so its report does not notify
    // twice.
    if (playing || !isFreePlaying())
        return;
    setFreePlaying(false);
    notifyPreviewState();
}
} // namespace tarvelion_engine
