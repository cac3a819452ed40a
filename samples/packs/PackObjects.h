#pragma once

#include "samples/ImportContext.h"

namespace tarvelion_engine
{
/** One "samplePackColumns" row of the session from a column object; with overwrite, the row of
    the same column is updated. The row id, or -1. */
std::int64_t importPackColumn(ImportContext& context, const juce::var& column, std::int64_t sessionId);
/** One "samplePads" row of the grid from a pad object, its samples coming in through their track
    documents in the samples folder; sample names that are not bare names inside that folder land
    in failedFiles. The row id (that of the pad already in the cell when the insert fails), or -1. */
std::int64_t importPad(ImportContext& context, const juce::var& pad, std::int64_t gridId,
                       const juce::File& samplesFolder);
/** The stored repeat of a pad (an index 0 to 9, divided by 10) for an interval in beats. */
float repeatBeatsToStored(float beats);
} // namespace tarvelion_engine
