#pragma once

#include "foundation/core/OwnedPtr.h"
#include "foundation/slyde/Properties.h"
#include "foundation/slyde/Values.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace program
{
/** Turns a command line into named flags (stored as true in a property set) and an ordered list of
    argument values, from declared element parsers. Flags come first: the first text that is no
    flag, or the text after "--", starts the arguments. Prints nothing; writes the one-line usage
    text of its declarations. */
class CommandLineParser
{
public:
    /** One declared element; appends its usage form. */
    class ElementParser
    {
    public:
        virtual ~ElementParser() = default;
        virtual void writeUsage(juce::String& usage) const = 0;
    };

    class OptionParser : public ElementParser, public core::Clonable<OptionParser>
    {
    public:
        /** Reads at position (advanced past what it takes); sets stop to end the whole parse
            successfully. False fails the parse. */
        virtual bool parse(const juce::StringArray& arguments, int& position, bool& stop,
                           slyde::Properties& options) const = 0;
    };

    /** "--longName" or "-" and the letter; stored under name as true. */
    class FlagParser : public OptionParser
    {
    public:
        FlagParser(bool stopsParse, char shortLetter, const char* longName, const juce::String& name);
        void writeUsage(juce::String& usage) const override;
        bool parse(const juce::StringArray& arguments, int& position, bool& stop,
                   slyde::Properties& options) const override;
        OptionParser* clone() const override { return new FlagParser(*this); }

    private:
        bool stop;
        char shortLetter;
        const char* longName; // not owned: the declarations pass literals
        juce::String name;
    };

    class ArgumentParser : public ElementParser, public core::Clonable<ArgumentParser>
    {
    public:
        /** Texts that must be left for this parser; fewer fail the parse before parse runs. */
        virtual int getMinimumCount() const = 0;
        virtual bool parse(const juce::StringArray& arguments, int& position, slyde::Values& values) const = 0;
    };

    /** Exactly one text. */
    class SingleArgumentParser : public ArgumentParser
    {
    public:
        explicit SingleArgumentParser(const juce::String& name);
        void writeUsage(juce::String& usage) const override;
        int getMinimumCount() const override { return 1; }
        bool parse(const juce::StringArray& arguments, int& position, slyde::Values& values) const override;
        ArgumentParser* clone() const override { return new SingleArgumentParser(*this); }

    private:
        juce::String name;
    };

    /** minimum to maximum texts (maximum 0: every text left). */
    class ArgumentListParser : public ArgumentParser
    {
    public:
        ArgumentListParser(int minimum, int maximum, const juce::String& name);
        void writeUsage(juce::String& usage) const override;
        int getMinimumCount() const override { return minimum; }
        bool parse(const juce::StringArray& arguments, int& position, slyde::Values& values) const override;
        ArgumentParser* clone() const override { return new ArgumentListParser(*this); }

    private:
        int minimum, maximum;
        juce::String name;
    };

    /** minimum to maximum input files (maximum 0: no bound), each appended as a value holding its
        open stream; "-" counts as an input without a value. A missing, folder or unreadable file
        fails the parse. */
    class InputListParser : public ArgumentParser
    {
    public:
        InputListParser(int minimum, int maximum, const juce::String& name);
        void writeUsage(juce::String& usage) const override;
        int getMinimumCount() const override { return minimum; }
        bool parse(const juce::StringArray& arguments, int& position, slyde::Values& values) const override;
        ArgumentParser* clone() const override { return new InputListParser(*this); }

    private:
        int minimum, maximum;
        juce::String name;
    };

    CommandLineParser() = default;
    CommandLineParser(const CommandLineParser&) = default;
    CommandLineParser& operator=(const CommandLineParser&) = default;

    void addFlag(const juce::String& name, const char* longName, char shortLetter);
    /** A flag that, when met, ends the parse successfully at once. */
    void addStopFlag(const juce::String& name, const char* longName, char shortLetter);
    void addArgument(const juce::String& name);
    void addOptionalArgument(const juce::String& name);
    void addArgumentList(const juce::String& name, int minimum, int maximum);
    void addInputList(const juce::String& name, int minimum, int maximum);
    void clear();

    /** Each flag's form and a blank, "[ -- ] ", then each argument's form and a blank. */
    void writeUsage(juce::String& usage) const;
    /** arguments[0] (the executable) is skipped. False on a bad command line; what was stored
        before the failure stays in options and values. */
    bool parse(const juce::StringArray& arguments, slyde::Properties& options, slyde::Values& values) const;

private:
    // Declared in this order so the argument parsers are destroyed first.
    std::vector<core::OwnedPtr<OptionParser>> optionParsers;
    std::vector<core::OwnedPtr<ArgumentParser>> argumentParsers;

    JUCE_LEAK_DETECTOR(CommandLineParser)
};
} // namespace program
