#pragma once

// What the session asks of the recording controller when the audio device stops or goes away.

namespace tarvelion_engine::recorder_access
{
/** The build's Recording feature switch. */
bool isRecordingFeatureOn();
/** True while the recorder records or waits for its start signal. Message thread. */
bool isRecordingOrWaiting();
/** Stops the recording and finalises its file. Message thread. */
void stopAndFinalise();
/** Unless the recorder records: pauses it and closes its open files (every one for -1, else the
    file of that slot). Message thread. */
void closeFilesUnlessRecording(int index);
} // namespace tarvelion_engine::recorder_access
