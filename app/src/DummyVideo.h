#pragma once

#include "engine/session/Video.h"

namespace tarvelion_program
{
/** The video edition's picture side until it shows pictures: it follows the session and draws
    nothing; release deletes it. */
class DummyVideo final : public tarvelion_engine::Video
{
public:
    explicit DummyVideo(tarvelion_engine::DeviceMapper& router) : mapper(router) {}
    void release() override { delete this; }
    /** Its two preference pages are empty. */
    juce::Component* createVideoPreferencePage() override { return new juce::Component(); }
    juce::Component* createRecordAndVideoPreferencePage() override { return new juce::Component(); }
    tarvelion_engine::DeviceMapper& getRouter() const noexcept { return mapper; }

private:
    ~DummyVideo() override = default;
    tarvelion_engine::DeviceMapper& mapper;
    JUCE_LEAK_DETECTOR(DummyVideo)
};

/** The factory the video edition registers (tarvelion_engine::Video::setFactory). */
struct DummyVideoFactory
{
    tarvelion_engine::Video* operator()(tarvelion_engine::DeviceMapper& router) const { return new DummyVideo(router); }
};
} // namespace tarvelion_program
