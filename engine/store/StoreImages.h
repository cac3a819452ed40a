#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tarvelion_engine::store_images
{
/** The store's compiled-in vector images by name: "store_soundpack_header" (1136 x 176),
    "store_play", "store_stop", "bpm_grey", "samplename_treblekey_off"; null for another name. */
std::unique_ptr<juce::Drawable> create(const juce::String& name);
} // namespace tarvelion_engine::store_images
