/*
 * Reads a section of another reader and, when destroyed, hands that reader back to the registry or
 * deletes it, depending on its type.
 */
#include "qorv/readers/DecoratedAudioSubsectionReader.h"

#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/sources/MediaFormatTrasher.h"

namespace qorv
{
DecoratedAudioSubsectionReader::DecoratedAudioSubsectionReader(juce::AudioFormatReader* source, juce::int64 start,
                                                               juce::int64 length)
    : juce::AudioSubsectionReader(source, start, length, false), extendedSource(source), subsectionStart(start)
{
}

DecoratedAudioSubsectionReader::~DecoratedAudioSubsectionReader()
{
    if (auto* extended = dynamic_cast<ExtendedAudioFormatReader*>(extendedSource))
        MediaFormatTrasher::getInstance()->releaseReader(extended);
    else
        delete extendedSource;
}
} // namespace qorv
