#pragma once

#include <juce_core/juce_core.h>

#include <concepts>
#include <ostream>

namespace juce
{
class TextEditor;
}

namespace slyde
{
/** Anything that gives a count and the text of item i: juce::StringArray, std::vector<juce::String>, ... */
template <typename T>
concept LineItemSource = requires(const T& source, int i)
{
    {
        source.size()
        } -> std::convertible_to<size_t>;
    { juce::String(source[i]) };
};

/** A sink for lines of text. Failures of the target are not reported. */
class LineWriter
{
public:
    LineWriter() = default;
    virtual ~LineWriter() = default;

    /** Writes one line; the line end is the writer's business. */
    virtual void writeLine(const juce::String& text) = 0;

    /** One line: prefix, then each item wrapped in its item prefix and suffix, separated by separator, then suffix. */
    template <LineItemSource Source>
    void writeItems(const Source& source, const juce::String& separator, const juce::String& prefix,
                    const juce::String& suffix, const juce::String& itemPrefix, const juce::String& itemSuffix)
    {
        juce::String line(prefix);
        const int count = static_cast<int>(source.size());
        for (int i = 0; i < count; ++i)
        {
            if (i > 0)
                line << separator;
            line << itemPrefix << juce::String(source[i]) << itemSuffix;
        }
        line << suffix;
        writeLine(line);
    }

    /** One line of the items separated by tabs, after prefix. */
    template <LineItemSource Source>
    void writeTabSeparated(const Source& source, const juce::String& prefix)
    {
        writeItems(source, "\t", prefix, {}, {}, {});
    }

    /** One line of the items separated by commas, after prefix. */
    template <LineItemSource Source>
    void writeCommaSeparated(const Source& source, const juce::String& prefix)
    {
        writeItems(source, ",", prefix, {}, {}, {});
    }

    /** One line per item, in order. */
    template <LineItemSource Source>
    void writeEachItem(const Source& source)
    {
        const int count = static_cast<int>(source.size());
        for (int i = 0; i < count; ++i)
            writeLine(juce::String(source[i]));
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LineWriter)
};

/** Writes each line and a line end to a JUCE stream as UTF-8; a line feed not preceded by a carriage
    return goes out as CR LF. The stream is not owned. */
class OutputStreamLineWriter : public LineWriter
{
public:
    explicit OutputStreamLineWriter(juce::OutputStream* stream) : stream(stream) {}
    void writeLine(const juce::String& text) override;

private:
    juce::OutputStream* stream;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OutputStreamLineWriter)
};

/** Appends each line as a new element, without a line end. The array is not owned. */
class StringArrayLineWriter : public LineWriter
{
public:
    explicit StringArrayLineWriter(juce::StringArray* array) : array(array) {}
    void writeLine(const juce::String& text) override;

private:
    juce::StringArray* array;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StringArrayLineWriter)
};

/** Appends each line and "\n" at the end of an editor's text. Message thread only; the editor is not owned. */
class TextEditorLineWriter : public LineWriter
{
public:
    explicit TextEditorLineWriter(juce::TextEditor* editor) : editor(editor) {}
    void writeLine(const juce::String& text) override;

private:
    juce::TextEditor* editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextEditorLineWriter)
};

/** Writes each line's UTF-8 bytes and the stream's line feed to a standard stream, then flushes it.
    The stream is not owned. */
class OStreamLineWriter : public LineWriter
{
public:
    explicit OStreamLineWriter(std::ostream* stream) : stream(stream) {}
    void writeLine(const juce::String& text) override;

private:
    std::ostream* stream;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OStreamLineWriter)
};

/** An OStreamLineWriter on the process's standard output. */
class StandardOutputLineWriter : public OStreamLineWriter
{
public:
    StandardOutputLineWriter();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StandardOutputLineWriter)
};
} // namespace slyde
