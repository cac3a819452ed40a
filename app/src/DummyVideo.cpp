/*
 * Registers the video controls and ties them to plain stored values, so that bound widgets work
 * without a video engine.
 */
#include "app/src/DummyVideo.h"

#include "control/MethodControls.h"

namespace tarvelion_program
{
// Each call gives a control its number, its name, its display text and the methods behind it. The
// numbers run from 1 to 16 without a repeat, and the kind matches the methods' type: LogicKind for
// bool, NormalKind for double, IntegerKind for int.
DummyVideoControls::DummyVideoControls() : SessionPart(nullptr, familyCode, deviceCode, "Video", nullptr)
{
    using control::IntegerKind;
    using control::LogicKind;
    using control::NormalKind;
    using control::StringKind;
    using Self = DummyVideoControls;
    addValueControl<LogicKind>(1, "ConnectExternalDisplay", "Connect External Display",
                               &Self::setConnectExternalDisplay, &Self::getConnectExternalDisplay);
    // Has no value of its own: it flips the flag that control 1 reads and writes, so after a
    // toggle from false control 1 reads true.
    addInputControl(2, "ToggleExternalDisplay", "Toggle External Display", &Self::toggleExternalDisplay);
    addValueControl<LogicKind>(3, "ScreenSharing", "Screen Sharing", &Self::setScreenSharing, &Self::getScreenSharing);
    addValueControl<NormalKind>(4, "MasterBrightness", "Master Brightness", &Self::setMasterBrightness,
                                &Self::getMasterBrightness);
    addValueControl<NormalKind>(5, "MasterContrast", "Master Contrast", &Self::setMasterContrast,
                                &Self::getMasterContrast);
    addValueControl<NormalKind>(6, "MasterHue", "Master Hue", &Self::setMasterHue, &Self::getMasterHue);
    addValueControl<NormalKind>(7, "MasterSaturation", "Master Saturation", &Self::setMasterSaturation,
                                &Self::getMasterSaturation);
    // Output controls have a getter and no setter; this one reads 0.0 at all times.
    addOutputControl<NormalKind>(8, "RecordMuxProgress", "Record Mux Progress", &Self::getRecordMuxProgress);
    addOutputControl<StringKind>(9, "RecordWarningMessage", "Record Warning Message", &Self::getRecordWarningMessage);
    addValueControl<IntegerKind>(10, "TransitionType", "Transition Type", &Self::setTransitionType,
                                 &Self::getTransitionType);
    // Reads false whatever the other controls are set to.
    addOutputControl<LogicKind>(11, "VideoEngineStarted", "Video Engine Started", &Self::isVideoEngineStarted);
    addValueControl<IntegerKind>(12, "VideoFxIndex", "Video Fx Index", &Self::setVideoFxIndex, &Self::getVideoFxIndex);
    addValueControl<LogicKind>(13, "VideoFxOnLock", "Video Fx On Lock", &Self::setVideoFxOnLock,
                               &Self::getVideoFxOnLock);
    addValueControl<LogicKind>(14, "VideoFxOnOff", "Video Fx On Off", &Self::setVideoFxOnOff, &Self::getVideoFxOnOff);
    addValueControl<NormalKind>(15, "VideoFxParamX", "Video Fx Param X", &Self::setVideoFxParamX,
                                &Self::getVideoFxParamX);
    addValueControl<NormalKind>(16, "VideoFxParamY", "Video Fx Param Y", &Self::setVideoFxParamY,
                                &Self::getVideoFxParamY);
}

// Keeps a reference to the router, which must therefore outlive this object, and owns the
// controls.
DummyVideo::DummyVideo(tarvelion_engine::DeviceMapper& router)
    : mapper(router), controls(tarvelion_engine::makeSessionPart<DummyVideoControls>())
{
}
} // namespace tarvelion_program
