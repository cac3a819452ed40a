/*
 * Passes the session's questions and stop requests on to the recorder and reads the feature switch
 * from the product features. Without a recorder the queries answer false and the commands do
 * nothing.
 */
#include "engine/session/RecorderAccess.h"

#include "media/recorder/Recorder.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_engine::recorder_access
{
bool isRecordingFeatureOn() { return TarvelionSettingsProvider::getProductFeatures().recording; }

// A controller that does not exist records nothing: asking never makes one.
bool isRecordingOrWaiting()
{
    auto* recorder = qorv::Recorder::getInstanceWithoutCreating();
    return recorder != nullptr && (recorder->isRecording() || recorder->isWaitingForSignal());
}

void stopAndFinalise()
{
    if (auto* recorder = qorv::Recorder::getInstanceWithoutCreating())
        recorder->stop();
}

void closeFilesUnlessRecording(int index)
{
    // A recorder that only waits for its signal does not count as recording, so its files are
    // closed.
    if (auto* recorder = qorv::Recorder::getInstanceWithoutCreating(); recorder != nullptr && !recorder->isRecording())
        recorder->closeFile(index);
}
} // namespace tarvelion_engine::recorder_access
