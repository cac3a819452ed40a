#pragma once

#include "engine/session/SessionParts.h"
#include "engine/session/Video.h"

#include <atomic>
#include <memory>

namespace tarvelion_program
{
/** The controls of the family "Video" that the video edition's skin binds: they keep the values
    they are given and report no running engine, so that the video pane's widgets find their
    controls. */
class DummyVideoControls final : public tarvelion_engine::SessionPart
{
public:
    static constexpr juce::uint8 familyCode = 35;
    static constexpr juce::uint8 deviceCode = 1;

    DummyVideoControls();

private:
    void setConnectExternalDisplay(bool on) { connectExternalDisplay = on; }
    bool getConnectExternalDisplay() const { return connectExternalDisplay; }
    void toggleExternalDisplay() { connectExternalDisplay = !connectExternalDisplay; }
    void setScreenSharing(bool on) { screenSharing = on; }
    bool getScreenSharing() const { return screenSharing; }
    void setMasterBrightness(double v) { masterBrightness = v; }
    double getMasterBrightness() const { return masterBrightness; }
    void setMasterContrast(double v) { masterContrast = v; }
    double getMasterContrast() const { return masterContrast; }
    void setMasterHue(double v) { masterHue = v; }
    double getMasterHue() const { return masterHue; }
    void setMasterSaturation(double v) { masterSaturation = v; }
    double getMasterSaturation() const { return masterSaturation; }
    double getRecordMuxProgress() const { return 0.0; }
    juce::String getRecordWarningMessage() const { return {}; }
    void setTransitionType(int type) { transitionType = type; }
    int getTransitionType() const { return transitionType; }
    bool isVideoEngineStarted() const { return false; }
    void setVideoFxIndex(int index) { videoFxIndex = index; }
    int getVideoFxIndex() const { return videoFxIndex; }
    void setVideoFxOnLock(bool on) { videoFxOnLock = on; }
    bool getVideoFxOnLock() const { return videoFxOnLock; }
    void setVideoFxOnOff(bool on) { videoFxOnOff = on; }
    bool getVideoFxOnOff() const { return videoFxOnOff; }
    void setVideoFxParamX(double v) { videoFxParamX = v; }
    double getVideoFxParamX() const { return videoFxParamX; }
    void setVideoFxParamY(double v) { videoFxParamY = v; }
    double getVideoFxParamY() const { return videoFxParamY; }

    std::atomic<bool> connectExternalDisplay { false }, screenSharing { false }, videoFxOnLock { false },
        videoFxOnOff { false };
    std::atomic<double> masterBrightness { 0.5 }, masterContrast { 0.5 }, masterHue { 0.5 }, masterSaturation { 0.5 },
        videoFxParamX { 0.0 }, videoFxParamY { 0.0 };
    std::atomic<int> transitionType { 0 }, videoFxIndex { 0 };
};

/** The video edition's picture side until it shows pictures: it follows the session, draws
    nothing and keeps the video controls' values; release deletes it. */
class DummyVideo final : public tarvelion_engine::Video
{
public:
    explicit DummyVideo(tarvelion_engine::DeviceMapper& router);
    void release() override { delete this; }
    /** Its two preference pages are empty. */
    juce::Component* createVideoPreferencePage() override { return new juce::Component(); }
    juce::Component* createRecordAndVideoPreferencePage() override { return new juce::Component(); }
    tarvelion_engine::DeviceMapper& getRouter() const noexcept { return mapper; }

private:
    ~DummyVideo() override = default;
    tarvelion_engine::DeviceMapper& mapper;
    std::unique_ptr<DummyVideoControls> controls;
    JUCE_LEAK_DETECTOR(DummyVideo)
};

/** The factory the video edition registers (tarvelion_engine::Video::setFactory). */
struct DummyVideoFactory
{
    tarvelion_engine::Video* operator()(tarvelion_engine::DeviceMapper& router) const { return new DummyVideo(router); }
};
} // namespace tarvelion_program
