#pragma once

#include "settings/TarvelionSettingsProvider.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace program
{
/** The edition's on/off features: one byte flag per feature at a fixed index, and a name table
    for the features that skins and scripts ask for by name. The process-wide record is installed
    by the edition unit before main runs and only read afterwards, from any thread, without a
    lock. */
class EditionFeatures
{
public:
    enum Feature : int
    {
        recording = 19,
        onlineServices = 25, // read by index only: no name
        tarvelionSpec = 33,
        sorrelcast = 34,
        audioPluginSpec = 35,
        drumming = 48,
        speedFactor = 49,
        videoScreenSharing = 50,
        tarvelionAudioFx = 51,
        sandboxed = 52, // file access goes through the sandbox's folder grants
    };
    static constexpr int numFeatures = 64;

    /** Every feature at its default: "Recording", "VideoScreenSharing" and "TarvelionAudioFx" on,
        everything else off. */
    EditionFeatures() noexcept;

    /** The defaults with this program's "TarvelionSpec" and "Drumming" on; the video edition adds
        "Sorrelcast". */
    static EditionFeatures forEdition(bool videoEdition) noexcept;

    /** The flag at the index; false outside the record. */
    bool isOn(int index) const noexcept;
    /** Ignored outside the record. */
    void setOn(int index, bool on) noexcept;

    /** Exact, case-sensitive lookup in the name table; false for a name not in it. */
    bool isFeatureEnabled(const juce::String& name) const;
    /** The named feature's index, or -1. */
    static int indexOfName(const juce::String& name);

    /** The flags the engine's settings provider reads; the documents folder is the caller's. */
    tarvelion_engine::ProductFeatures toProductFeatures(const juce::File& documentsFolder) const;

    /** The process-wide record: the defaults until the edition unit installs its own. */
    static const EditionFeatures& get() noexcept;
    /** Edition unit only, during static initialisation. */
    static void install(const EditionFeatures& features) noexcept;

private:
    std::array<uint8_t, numFeatures> flags {};
};

/** The process-wide record's named feature (EditionFeatures::isFeatureEnabled). */
bool isFeatureEnabled(const juce::String& name);
} // namespace program
