#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** The folder "tarvelion-<uid>" in the system's temporary folder, made with mode 0700 when missing.
    An empty File when it cannot be made, or when what stands there is not a folder of ours that
    only we can enter (another user may have planted it). */
juce::File getPrivateTemporaryFolder();

/** Creates a new, empty file of mode 0600 in the private temporary folder, named prefix, a random
    number in lower-case hexadecimal, then suffix. Creation is exclusive (O_CREAT | O_EXCL, never
    through a link); a taken name is drawn again. An empty File on failure. */
juce::File createPrivateTemporaryFile(const juce::String& prefix, const juce::String& suffix);

/** Creates a new, empty file in folder named stem + extension, or, when that name is taken (by a
    file, a folder or a link), stem + " (2)" + extension, " (3)" and so on: the first free name.
    Creation is exclusive, so an existing file is never followed or overwritten. extension carries
    its dot. An empty File on failure. */
juce::File createFreeSiblingFile(const juce::File& folder, const juce::String& stem, const juce::String& extension);
} // namespace platform
