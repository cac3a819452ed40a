#pragma once

#include "foundation/slyde/LineWriter.h"

#include <cstdint>

namespace slyde
{
/** Indents each line by (width × level) copies of the indentation text and passes it to another
    writer, which is not owned and must outlive the printer. */
class PrettyLinePrinter : public LineWriter
{
public:
    PrettyLinePrinter(LineWriter* target, const juce::String& indentation, int32_t width, int32_t initialLevel);

    void writeLine(const juce::String& text) override;
    /** The same as writeLine. */
    virtual void print(const juce::String& text);

    void indent() noexcept { ++level; }
    void outdent() noexcept { --level; }
    int32_t getLevel() const noexcept { return level; }

    /** Indents for its own lifetime. */
    class ScopedIndent
    {
    public:
        explicit ScopedIndent(PrettyLinePrinter& printer) : printer(printer) { printer.indent(); }
        ~ScopedIndent() { printer.outdent(); }

    private:
        PrettyLinePrinter& printer;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScopedIndent)
    };

private:
    juce::String indentation;
    int32_t width;
    int32_t level;
    LineWriter* target;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PrettyLinePrinter)
};
} // namespace slyde
