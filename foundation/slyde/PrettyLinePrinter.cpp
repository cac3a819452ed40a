#include "foundation/slyde/PrettyLinePrinter.h"

#include <algorithm>

namespace slyde
{
PrettyLinePrinter::PrettyLinePrinter(LineWriter* target, const juce::String& indentation, int32_t width,
                                     int32_t initialLevel)
    : indentation(indentation), width(width), level(initialLevel), target(target)
{
}

void PrettyLinePrinter::writeLine(const juce::String& text)
{
    if (target == nullptr)
        return;
    // A level below zero (more outdents than indents) writes the line unindented.
    const auto copies = static_cast<int>(std::max<int64_t>(0, int64_t { width } * level));
    target->writeLine(juce::String::repeatedString(indentation, copies) + text);
}

void PrettyLinePrinter::print(const juce::String& text) { writeLine(text); }
} // namespace slyde
