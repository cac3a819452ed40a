#pragma once

#include "engine/session/BeatDeviceController.h"
#include "engine/session/Fx.h"
#include "engine/session/MixerChannel.h"
#include "engine/session/Pad.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvelion_engine
{
class DeviceMapper;

/** Told of the session's pads and grid size; columns and rows are 1-based. Message thread. */
class SessionListener
{
public:
    virtual ~SessionListener() = default;
    virtual void padChanged(Pad*, int /*column*/, int /*row*/) {}
    virtual void gridSizeChanged(int /*columns*/, int /*rows*/) {}
};

/** The video edition's picture side: it follows the session, the main grid's pads, the columns
    and the transport through their listener interfaces, and is ended through release (its maker
    decides how it goes). The program's shell makes it through the factory registered here; the
    audio edition has none. */
class Video : public SessionListener,
              public Pad::Listener,
              public MixerChannel::Listener,
              public BeatDeviceController::Listener,
              public Fx::Listener
{
public:
    /** (the router) -> the video object, or null. */
    using Factory = std::function<Video*(DeviceMapper&)>;
    /** Registered by the program at start-up (and by tests); an empty factory makes nothing. */
    static void setFactory(Factory factory);
    /** The registered factory's object for router, or null. Message thread. */
    static Video* create(DeviceMapper& router);

    /** Ends the object; the session calls it once, and the object is not used afterwards. */
    virtual void release() = 0;
    /** Asked when a recording ended: true when the video object files the recording itself. */
    virtual bool takesOverRecording() { return false; }
    /** True when a replaced recording's sound goes through the system's own muxer rather than the
        packet-copying one. */
    virtual bool prefersAVFoundationExport() { return false; }
    /** The video edition's "Video" preference page, a new component the caller owns; null for none. */
    virtual juce::Component* createVideoPreferencePage() { return nullptr; }
    /** The video edition's "Recording" preference page (recording and video), as above. */
    virtual juce::Component* createRecordAndVideoPreferencePage() { return nullptr; }
    /** The video edition's store content for the store component (its owner), a new component
        the caller owns; null leaves the store empty. */
    virtual juce::Component* createStoreContent(juce::Component& owner)
    {
        juce::ignoreUnused(owner);
        return nullptr;
    }

protected:
    ~Video() override = default;
};
} // namespace tarvelion_engine
