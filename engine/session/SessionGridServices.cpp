// The session's services for rules that span several pads, the clock or the whole grid, and the
// thin operations through which pads, channels, the transport and the recorder reach its processor.

#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/GridLayout.h"
#include "engine/session/Session.h"
#include "engine/session/SessionParts.h"
#include "media/recorder/Recorder.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_engine
{
// Stops what a starting pad excludes: first main-grid pads by the exclusive mode, at the launch's
// division, then drum pads of the same choke group. A drum pad comes in with a column at or past
// padColumns, which skips the first part. A running autopilot forces mode 1, whatever the setting
// says.
void Session::applyExclusiveLaunch(int column, int row, int division, int chokeGroup)
{
    const int mode = isAutopilotRunning() ? 1 : exclusiveMode.load();
    const int columns = grid_layout::padColumns();
    if (column >= 0 && row >= 0 && column < columns)
    {
        // The grid's full size, not the pack's: stopping an empty pad does nothing.
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r)
            {
                // For a launch at column 2, row 3, mode 0 stops every other main pad, mode 1 the
                // other rows of column 2, and mode 2 the other columns of row 3. Any other mode
                // value stops none. The starting pad itself is never in scope.
                const bool inScope = (mode == 0 && (c != column || r != row)) || (mode == 1 && c == column && r != row)
                                     || (mode == 2 && r == row && c != column);
                if (inScope)
                    if (auto* pad = getGridPad(0, c, r))
                        pad->requestStop(division);
            }
    }
    // Choke group 0 means no group; without this return, all pads left ungrouped would choke one
    // another.
    if (chokeGroup == 0)
        return;
    const int side = grid_layout::drumGridSide();
    // Turns a drum pad's place into its index, so that the loop can leave it out. With 8 pad
    // columns and a drum side of 4, column 9 and row 2 give 2 + (9 - 8) * 4 = 6.
    const int starting = column < 0 ? row + column * side : column < columns ? row : row + (column - columns) * side;
    for (int i = 0; i < getNumDrumPads(); ++i)
        if (auto* pad = getDrumPad(i); pad != nullptr && i != starting && pad->getChokeGroup() == chokeGroup)
            pad->requestStop(clocks::BeatClock::noDivision);
}

void Session::launchLinkGroup(Pad* pad, int linkGroup, int division)
{
    // Pads that share the starting pad's choke group are passed over below, since
    // applyExclusiveLaunch lets pads of one choke group stop each other. Without a pad, or with
    // choke group 0, the whole link group launches.
    const int choke = pad != nullptr ? pad->getChokeGroup() : 0;
    for (int i = 0; i < getNumDrumPads(); ++i)
    {
        auto* other = getDrumPad(i);
        if (other != nullptr && other != pad && other->getLinkGroup() == linkGroup
            && (choke == 0 || other->getChokeGroup() != choke))
            other->launchFromLinkGroup(division);
    }
}

void Session::stopAllPads(int division)
{
    auto stop = [division](Pad* pad) {
        if (pad == nullptr)
            return;
        // noDivision and above mean there is no boundary to wait for, so the pad stops at once; a
        // smaller index is left to the pad as a request.
        if (division >= clocks::BeatClock::noDivision)
            pad->stopNow();
        else
            pad->requestStop(division);
    };
    for (int c = 0; c < grid_layout::padColumns(); ++c)
        for (int r = 0; r < rows; ++r)
            stop(getGridPad(0, c, r));
    for (int i = 0; i < getNumDrumPads(); ++i)
        stop(getDrumPad(i));
}

void Session::resetAll(bool unloadMainPads, bool unloadDrumPads)
{
    for (auto& channel : mixerChannels)
        channel->releaseColumnRecord();
    // Slots 1 to padColumns belong to the columns, column c using slot c + 1. Slot 0 is not
    // released here.
    for (int c = 1; c <= grid_layout::padColumns(); ++c)
        if (auto* slot = getFx(c))
            slot->releaseColumnRecord();
    if (unloadMainPads)
        for (int c = 0; c < grid_layout::padColumns(); ++c)
            for (int r = 0; r < rows; ++r)
                if (auto* pad = getGridPad(0, c, r))
                    pad->unload(false);
    if (unloadDrumPads)
        for (int i = 0; i < getNumDrumPads(); ++i)
            getDrumPad(i)->unload(false);
}

bool Session::isPlayAllowed() const { return !isMainFocusRecording() && !isAutopilotRunning(); }

bool Session::isMainFocusRecording() const
{
    auto* focused = getFocusedPad(0);
    return focused != nullptr && focused->isRecording();
}

// Gives a row only while at most one pad per column is meant to play: under the autopilot or in
// exclusive mode 1. In the other modes several rows may sound together, so the answer is -1, as it
// is for a silent column.
int Session::getPlayingRow(int column) const
{
    if (!isAutopilotRunning() && exclusiveMode.load() != 1)
        return -1;
    for (int r = 0; r < rows; ++r)
        if (auto* pad = getGridPad(0, column, r); pad != nullptr && pad->isPlaying())
            return r;
    return -1;
}

void Session::forwardDrumHit(int column, int row, bool on)
{
    // Hits go to the main focused pad only while it records a pattern, which it does not do yet.
    juce::ignoreUnused(column, row, on);
}

void Session::startClockIfStopped()
{
    if (getBeatClock().isRunning() || isPluginHostSyncActive())
        return;
    // A start asked for while starts are suppressed is only noted; setClockStartSuppressed(false)
    // carries it out.
    if (clockStartSuppressed.load())
        clockStartPending.store(true);
    else
        startTransport();
}

void Session::startTransport()
{
    // A halted clock (a fresh session's, or one stopped through StartStop) would be stopped again
    // by the next block: the start releases the halt too. Any thread, lock-free.
    setClockHalted(false);
    transport->setRunning(true);
}

void Session::setClockStartSuppressed(bool on)
{
    if (getBeatClock().isRunning() || isPluginHostSyncActive())
        return;
    clockStartSuppressed.store(on);
    // The exchange reads and clears the note in one step, so several starts asked for during the
    // suppression give a single start.
    if (!on && clockStartPending.exchange(false))
        startTransport();
}

// Takes the clock back to its beginning only when it is stopped and no main-grid pad plays or
// waits to start, since such a pad still counts on the clock's position. Drum pads are not asked.
void Session::resetClockIfIdle()
{
    if (getBeatClock().isRunning())
        return;
    for (int c = 0; c < grid_layout::padColumns(); ++c)
        for (int r = 0; r < rows; ++r)
            if (auto* pad = getGridPad(0, c, r); pad != nullptr && (pad->isPlaying() || pad->isStartPending()))
                return;
    transport->resetAndPublishProgress();
}

bool Session::setColumnSolo(int column, bool on)
{
    if (!audioProcessor->setSolo(column, on))
        return false;
    // Every channel refreshes, not just the changed one, because a solo on one column decides
    // whether the others are heard.
    for (auto& channel : mixerChannels)
        channel->refreshSolo();
    return true;
}

bool Session::isColumnSolo(int column) const { return audioProcessor->isSoloed(column); }

// Keeps each line once, then posts the message even for a repeated line; the handler simply
// returns when the list is empty. The lock is released before posting.
void Session::reportMissingMedia(const juce::String& line)
{
    {
        const juce::ScopedLock guard(missingFilesLock);
        missingFiles.addIfNotAlreadyThere(line);
    }
    postSessionMessage(missingFilesMessage, 0);
}

juce::StringArray Session::getMissingFiles() const
{
    const juce::ScopedLock guard(missingFilesLock);
    return missingFiles;
}

void Session::handleMissingFilesMessage()
{
    // A report posted while the alert is open is handled inside its modal loop: it waits for the
    // alert to close and is shown next.
    if (missingFilesShowing)
        return;
    // A copy is shown, so the lock is not held while the alert is open and other threads can go on
    // reporting.
    juce::StringArray shown = getMissingFiles();
    if (shown.isEmpty())
        return;
    missingFilesShowing = true;
    {
        juce::AlertWindow alert("Missing files:", shown.joinIntoString("\n"), juce::MessageBoxIconType::NoIcon);
        alert.addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress(juce::KeyPress::escapeKey));
        alert.runModalLoop();
        alert.setVisible(false);
    }
    missingFilesShowing = false;
    bool more = false;
    {
        const juce::ScopedLock guard(missingFilesLock);
        // New reports are added at the end, so the first shown.size() lines are exactly those the
        // user has seen. If 3 were shown and 2 came in meanwhile, the 2 remain and need a new
        // message, because the one posted during the alert was dropped at the top of this method.
        missingFiles.removeRange(0, shown.size());
        more = !missingFiles.isEmpty();
    }
    if (more)
        postSessionMessage(missingFilesMessage, 0);
}

// Returns true when the recorder no longer holds the file, which includes there being no recorder
// at all. While it records nothing is closed and the answer is false, so the caller must leave the
// file alone.
bool Session::releaseRecorder(int index)
{
    auto* recorder = qorv::Recorder::getInstanceWithoutCreating();
    if (recorder == nullptr)
        return true;
    if (recorder->isRecording())
        return false;
    recorder->closeFile(index);
    return true;
}

void Session::startPadRecording(PadAudioProcessor& processor, juce::OutputStream* stream, int beats, bool overdubbing)
{
    audioProcessor->armSampleRecording(processor, stream, beats, overdubbing);
}

void Session::setPadRecording(bool on) { audioProcessor->setSampleRecording(on); }

void Session::beginPadRecordingOnBoundary() noexcept { audioProcessor->getSampleRecorder().startFromAudioThread(); }

void Session::stopPadRecording() { audioProcessor->cancelSampleRecording(); }

bool Session::queueCellMove(int sourceColumn, int sourceRow, int destinationColumn, int destinationRow)
{
    return audioProcessor->queuePadExchange(sourceColumn, sourceRow, destinationColumn, destinationRow);
}

void Session::applyQueuedCellMoves() { audioProcessor->applyPadExchangesNow(); }

void Session::setBeatPulse(bool on)
{
    for (auto& channel : mixerChannels)
        channel->setBeatPulse(on);
}

juce::Array<int> Session::getAutopilotPhraseLengths() { return Autopilot::getPhraseLengths(); }

juce::StringArray Session::getAutopilotModelNames() const { return audioProcessor->getAutopilot().getModelNames(); }

void Session::setFxRoll(int slot, double beats) { audioProcessor->setRoll(slot, beats); }

void Session::setClockHalted(bool halted)
{
    // The halt is kept as a processor parameter, 1 for halted and 0 for released; isClockHalted
    // reads it back against 0.5.
    audioProcessor->setParameterValue(SessionAudioProcessor::bypassClockParameter, halted ? 1.0f : 0.0f, false);
    // An audition never waits for a boundary that will not come.
    if (halted && previewPad != nullptr)
        previewPad->firePendingNow();
}

// True for a set halt and also for a clock that is merely not running, so false means that beats
// are really advancing.
bool Session::isClockHalted() const
{
    return audioProcessor->getParameterValue(SessionAudioProcessor::bypassClockParameter) >= 0.5f
           || !audioProcessor->getBeatDevice(0)->getClock().isRunning();
}

void Session::clockTempoChanged(double bpm) { audioProcessor->setTempo(bpm); }

bool Session::isDrumTrigger(const PadAudioProcessor* processor) const { return isDrumPadProcessorEnabled(processor); }

void Session::setPadMixerChannel(Pad* pad, int channel)
{
    if (drummingGrid != nullptr)
        drummingGrid->routePad(pad, channel);
}

bool Session::requestPreviewPlay(bool play, bool immediate)
{
    // The request is only handed over here; the returned true does not say that the preview has
    // started.
    audioProcessor->setPreviewPlayRequest(play, immediate);
    return true;
}

void Session::markProcessorDirty() { audioProcessor->markPadRequestsDirty(); }

// Columns count from 1 here. Those up to padColumns go to the first focus follower, and later ones
// to the second after subtracting the main columns: with 8 of them, column 10 becomes column 2 of
// the second grid.
void Session::focusPad(int column, int row)
{
    const int n = grid_layout::padColumns();
    if (column >= 1 && column <= n)
    {
        if (auto* focused = getFocusedPad(0))
            focused->setFocus(column, row);
    }
    else if (focusedPads.size() > 1)
        focusedPads[1]->setFocus(column - n, row);
}

void Session::focusPadOnPlay(int column, int row)
{
    const int n = grid_layout::padColumns();
    if (column >= 1 && column <= n)
    {
        if (auto* focused = getFocusedPad(0))
            focused->focusLater(column, row);
    }
    else if (focusedPads.size() > 1)
        focusedPads[1]->focusLater(column, row);
}

bool Session::isPadFocused(int grid, int column, int row) const
{
    if (grid < 0 || (size_t) grid >= focusedPads.size())
        return false;
    // Callers count columns and rows from 0 while the focus followers count from 1, hence the
    // added ones.
    return focusedPads[(size_t) grid]->isFollowing(column + 1, row + 1);
}

bool Session::isFxFocused(int slot) const { return focusedFx != nullptr && focusedFx->isFollowing(slot); }

void Session::notifyPadPlayState(int column, int row, bool playing, bool clockStopped)
{
    audioProcessor->setPadPlayRequest(column, row, playing, clockStopped);
}
} // namespace tarvelion_engine
