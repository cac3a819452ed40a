/*
 * Holds one byte per feature and answers by index or by name; a name is first turned into an
 * index, and an unknown one becomes -1, which reads as off. The process-wide record starts from
 * the constructor's defaults and is replaced whole by install, without a lock, so that must happen
 * before other threads read it.
 */
#include "app/EditionFeatures.h"

namespace program
{
namespace
{
struct EditionFeatureName
{
    const char* name;
    EditionFeatures::Feature index;
};

// A feature without a row here can't be reached by name, though its index still works.
constexpr EditionFeatureName editionFeatureNames[] = {
    { "Recording", EditionFeatures::recording },
    { "TarvelionSpec", EditionFeatures::tarvelionSpec },
    { "Sorrelcast", EditionFeatures::sorrelcast },
    { "AudioPluginSpec", EditionFeatures::audioPluginSpec },
    { "Drumming", EditionFeatures::drumming },
    { "SpeedFactor", EditionFeatures::speedFactor },
    { "VideoScreenSharing", EditionFeatures::videoScreenSharing },
    { "TarvelionAudioFx", EditionFeatures::tarvelionAudioFx },
    { "Sandboxed", EditionFeatures::sandboxed },
};

// A function-local object: the edition unit writes it from another file's static initialisation.
EditionFeatures& processEditionFeatures() noexcept
{
    // Built on the first call, so get and install share one object whichever runs first.
    static EditionFeatures features;
    return features;
}
} // namespace

EditionFeatures::EditionFeatures() noexcept
{
    // The member initialiser has already zeroed every flag, so only the features that start on are
    // set.
    flags[recording] = 1;
    flags[videoScreenSharing] = 1;
    flags[tarvelionAudioFx] = 1;
}

EditionFeatures EditionFeatures::forEdition(bool videoEdition) noexcept
{
    // Starting from the defaults, forEdition(false) has 19, 33, 48, 50 and 51 on; true adds 34.
    EditionFeatures features;
    features.setOn(tarvelionSpec, true);
    features.setOn(drumming, true);
    if (videoEdition)
        features.setOn(sorrelcast, true);
    return features;
}

bool EditionFeatures::isOn(int index) const noexcept
{
    // The range test must come first: -1 or 64 gives false without touching the array.
    return juce::isPositiveAndBelow(index, numFeatures) && flags[size_t(index)] != 0;
}

void EditionFeatures::setOn(int index, bool on) noexcept
{
    if (juce::isPositiveAndBelow(index, numFeatures))
        flags[size_t(index)] = on ? 1 : 0;
}

int EditionFeatures::indexOfName(const juce::String& name)
{
    for (const auto& entry : editionFeatureNames)
        if (name == entry.name)
            return entry.index;
    return -1;
}

bool EditionFeatures::isFeatureEnabled(const juce::String& name) const { return isOn(indexOfName(name)); }

tarvelion_engine::ProductFeatures EditionFeatures::toProductFeatures(const juce::File& documentsFolder) const
{
    tarvelion_engine::ProductFeatures product;
    product.sorrelcast = isOn(sorrelcast);
    product.audioPluginSpec = isOn(audioPluginSpec);
    product.videoScreenSharing = isOn(videoScreenSharing);
    product.recording = isOn(recording);
    product.drumming = isOn(drumming);
    product.tarvelionAudioFx = isOn(tarvelionAudioFx);
    product.tarvelionSpec = isOn(tarvelionSpec);
    product.speedFactor = isOn(speedFactor);
    // The one flag whose name differs on the engine's side.
    product.macAppStoreRestrictions = isOn(sandboxed);
    product.documentsFolder = documentsFolder;
    return product;
}

const EditionFeatures& EditionFeatures::get() noexcept { return processEditionFeatures(); }

void EditionFeatures::install(const EditionFeatures& features) noexcept { processEditionFeatures() = features; }

bool isFeatureEnabled(const juce::String& name) { return EditionFeatures::get().isFeatureEnabled(name); }
} // namespace program
