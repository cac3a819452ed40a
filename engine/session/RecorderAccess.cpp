#include "engine/session/RecorderAccess.h"

#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_engine::recorder_access
{
bool isRecordingFeatureOn() { return TarvelionSettingsProvider::getProductFeatures().recording; }

// The recording controller is not part of the program yet: nothing records.
bool isRecordingOrWaiting() { return false; }

void stopAndFinalise() {}
} // namespace tarvelion_engine::recorder_access
