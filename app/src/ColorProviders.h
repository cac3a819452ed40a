#pragma once

#include "ormolay/style/LookAndFeelCatalog.h"

namespace tarvelion_program
{
/** The colour ids of the framework's widgets, by "Class::memberColourId". */
class JuceColorProvider : public ormolay::ColorIdProvider
{
public:
    const std::map<int, int>& getColourIds() override;
};

/** The colour ids of the slyde table editor and values list box. */
class SlydeColorProvider : public ormolay::ColorIdProvider
{
public:
    const std::map<int, int>& getColourIds() override;
};

/** The colour ids of the plinth header, tree view, scroll box and transient-information widgets. */
class PlinthColorProvider : public ormolay::ColorIdProvider
{
public:
    const std::map<int, int>& getColourIds() override;
};

/** Copies the three providers' names into the process-wide colour-id registry, so that the skin's
    look-and-feel documents can name these colours. Call before the first skin loads. */
void registerColorProviders();
} // namespace tarvelion_program
