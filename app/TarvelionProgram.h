#pragma once

#include "app/TarvelionProgramer.h"

namespace tarvelion_program
{
/** The edition's program: Tarvelion by Brennock (Sorrelcast in the video edition), version 2.0.4,
    standalone, with its window limits, its update id, its documents folder and the compiled-in
    skin. */
class TarvelionProgram : public TarvelionProgramer
{
public:
    TarvelionProgram();

    juce::String getUpdateApplicationId() override { return "TARVELION"; }
    /** The user's music folder, then the company name. */
    juce::File getDocumentsFolder() override;
};
} // namespace tarvelion_program
