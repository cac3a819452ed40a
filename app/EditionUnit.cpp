// The edition's contribution, compiled into each executable rather than into the library: the
// video edition builds the same file with TARVELION_VIDEO_EDITION=1.
#include "app/EditionFeatures.h"

#ifndef TARVELION_VIDEO_EDITION
#define TARVELION_VIDEO_EDITION 0
#endif

namespace
{
[[maybe_unused]] const bool editionFeaturesInstalled = [] {
    program::EditionFeatures::install(program::EditionFeatures::forEdition(TARVELION_VIDEO_EDITION != 0));
    return true;
}();
} // namespace
