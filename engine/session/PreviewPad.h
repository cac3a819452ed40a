#pragma once

#include "engine/session/Pad.h"

#include <vector>

namespace tarvelion_engine
{
/** The pad outside the grid on which the library and the store audition samples, family
    "PreviewPad" (33), device 1, at place (-2, -2). It has the pad's whole control table and
    "FreePlayPause", which plays the media at once as a one-shot, not waiting for a quantise
    boundary and not following the beat clock. Nothing done on it is written to the library. It
    plays through the session processor's preview pad processor, whose starts and stops the
    session processor carries out at its next block. */
class PreviewPad final : public Pad, private Pad::Listener
{
public:
    static constexpr juce::uint8 familyCode = 33;
    static constexpr juce::uint8 deviceCode = 1;
    static constexpr uint16_t freePlayPauseId = 125;

    /** Told when the free preview starts or ends. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void previewStateChanged(PreviewPad&, bool /*playing*/) {}
    };

    /** Registers the pad's controls and FreePlayPause, queues itself with the control centre and
        lists itself with the router. */
    explicit PreviewPad(DeviceMapper* router);
    ~PreviewPad() override;

    /** FreePlayPause: on plays the media unquantised as a one-shot, off stops it. */
    void setPreviewPlaying(bool on);
    bool isPreviewPlaying() const noexcept { return isFreePlaying(); }

    /** Null and present entries are ignored; notified last to first. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    using Pad::addListener;
    using Pad::removeListener;

    /** The pad's loading; a free preview ends silently (no listener is told). */
    void loadMedia(const juce::String& path) override;
    /** The pad's refresh; a free preview asked for while its media loaded starts now. */
    void refreshFromLibrary() override;

protected:
    void handlePress(bool isPressed) override;
    /** Asks the session processor to start or stop the preview processor at its next block. A
        free preview asked for while the media loads waits for it: the processor has nothing to
        start before, and drops the start. */
    void playImmediately(bool play) override;

private:
    /** The play mode follows the free preview (ONE-SHOT, else LOOP), then FreePlayPause is
        published and the listeners are told. */
    void notifyPreviewState();
    /** The end of playback (reported on the message thread) ends a free preview. */
    void padPlayStateChanged(Pad*, bool playing) override;

    std::vector<Listener*> previewListeners;
    /** A free preview waits for the media being loaded. */
    bool playWhenLoaded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PreviewPad)
};
} // namespace tarvelion_engine
