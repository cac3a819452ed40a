/*
 * Turns an argument list into named option values and a list of positional values, and writes the
 * usage text for the same syntax. The add methods build two ordered lists of small parsers, one
 * for options and one for arguments, and parse runs the options first. Each parser gets a position
 * by reference and moves it past what it took; an option parser that leaves it alone did not
 * match. Returning false ends the whole parse, and whatever was stored before that stays in the
 * caller's options and values.
 */
#include "app/program/CommandLineParser.h"

#include <memory>

namespace program
{
namespace
{
/** The text at the index, or the empty text past the end. */
juce::String commandLineTextAt(const juce::StringArray& arguments, int index)
{
    return juce::isPositiveAndBelow(index, arguments.size()) ? arguments[index] : juce::String();
}
} // namespace

//==============================================================================
CommandLineParser::FlagParser::FlagParser(bool stopsParse, char letter, const char* longFlagName,
                                          const juce::String& flagName)
    : stop(stopsParse), shortLetter(letter), longName(longFlagName), name(flagName)
{
}

void CommandLineParser::FlagParser::writeUsage(juce::String& usage) const
{
    // The cast to uint8 comes first because char may be signed: a letter above 127 would otherwise
    // turn into a huge character code.
    usage << "[ -" << juce::String::charToString(juce::juce_wchar(juce::uint8(shortLetter))) << " | " << longName
          << " ]";
}

// Takes one argument at most. No match is a success with the position unchanged, which tells the
// caller to try the next flag; false comes only from storing the value.
bool CommandLineParser::FlagParser::parse(const juce::StringArray& arguments, int& position, bool& stopMark,
                                          slyde::Properties& options) const
{
    const auto text = commandLineTextAt(arguments, position);
    const bool matches = text == juce::String("--") + longName
                         || text == juce::String("-") + juce::String::charToString(juce::uint8(shortLetter));
    if (!matches)
        return true;
    // Only marks the stop; the caller acts on it after the flag's value has been stored.
    if (stop)
        stopMark = true;
    ++position;
    return options.setValueAndNotify(name.toRawUTF8(), slyde::Value(true));
}

//==============================================================================
CommandLineParser::SingleArgumentParser::SingleArgumentParser(const juce::String& argumentName) : name(argumentName) {}

void CommandLineParser::SingleArgumentParser::writeUsage(juce::String& usage) const { usage << "<" << name << ">"; }

bool CommandLineParser::SingleArgumentParser::parse(const juce::StringArray& arguments, int& position,
                                                    slyde::Values& values) const
{
    const auto text = commandLineTextAt(arguments, position);
    // Moves on even past the end, where the value added is the empty text.
    ++position;
    return values.add(slyde::Value(text));
}

//==============================================================================
CommandLineParser::ArgumentListParser::ArgumentListParser(int min, int max, const juce::String& listName)
    : minimum(min), maximum(max), name(listName)
{
}

void CommandLineParser::ArgumentListParser::writeUsage(juce::String& usage) const
{
    // With a minimum of 1, a maximum of 3 and the name "track" this writes "< track > [ track ] [
    // track ] ". A maximum of 0 means no limit and gives "[ ... ] " after the required ones.
    for (int i = 0; i < minimum; ++i)
        usage << "< " << name << " > ";
    if (maximum == 0)
        usage << "[ ... ] ";
    else
        for (int i = minimum; i < maximum; ++i)
            usage << "[ " << name << " ] ";
}

// Greedy: takes what is there up to the maximum. It does not report too few arguments; the caller
// compares the remaining count with getMinimumCount before it calls.
bool CommandLineParser::ArgumentListParser::parse(const juce::StringArray& arguments, int& position,
                                                  slyde::Values& values) const
{
    int taken = 0;
    while (position < arguments.size() && (maximum == 0 || taken < maximum))
    {
        values.add(slyde::Value(arguments[position]));
        ++position;
        ++taken;
    }
    return true;
}

//==============================================================================
CommandLineParser::InputListParser::InputListParser(int min, int max, const juce::String& listName)
    : minimum(min), maximum(max), name(listName)
{
}

void CommandLineParser::InputListParser::writeUsage(juce::String& usage) const
{
    const bool required = minimum > 0;
    usage << (required ? "[" : "<") << "file." << name << (maximum == 0 ? " ... " : "") << (required ? "]" : ">");
}

// Opens the files while parsing, so a missing or unreadable file fails the command line at once.
// Streams of the files before it are already in the values by then.
bool CommandLineParser::InputListParser::parse(const juce::StringArray& arguments, int& position,
                                               slyde::Values& values) const
{
    if (position >= arguments.size())
        return minimum <= 0;
    int inputs = 0;
    while (position < arguments.size())
    {
        const auto text = arguments[position];
        if (text != "-")
        {
            // juce::File expects a full path, so a relative one is resolved against the working
            // directory.
            const auto file = text.startsWithChar('/') || text.startsWithChar('~')
                                  ? juce::File(text)
                                  : juce::File::getCurrentWorkingDirectory().getChildFile(text);
            if (!file.existsAsFile())
                return false;
            auto stream = std::make_unique<juce::FileInputStream>(file);
            if (!stream->openedOk())
                return false;
            // Ownership moves from the unique_ptr to the pointer type that the value takes, so the
            // stream never has two owners.
            core::OwnedPtr<juce::InputStream> owned(stream.release());
            slyde::Value value;
            value.setInputStream(owned);
            values.add(value);
        }
        ++position;
        ++inputs;
        // The count is at least 1 here, so a maximum of 0 never matches and the list runs to the
        // end. With a maximum of 2 and three arguments, the third is left for the next parser.
        if (inputs == maximum)
            return inputs >= minimum;
    }
    return inputs >= minimum;
}

//==============================================================================
void CommandLineParser::addFlag(const juce::String& name, const char* longName, char shortLetter)
{
    optionParsers.emplace_back(new FlagParser(false, shortLetter, longName, name));
}

// For flags that make the rest of the line irrelevant: parse succeeds as soon as it meets one,
// even if required arguments are absent.
void CommandLineParser::addStopFlag(const juce::String& name, const char* longName, char shortLetter)
{
    optionParsers.emplace_back(new FlagParser(true, shortLetter, longName, name));
}

void CommandLineParser::addArgument(const juce::String& name)
{
    argumentParsers.emplace_back(new SingleArgumentParser(name));
}

// An absent optional argument adds no value at all, so later values move up by one place.
void CommandLineParser::addOptionalArgument(const juce::String& name) { addArgumentList(name, 0, 1); }

// A maximum of 0 takes everything to the end, leaving nothing for arguments added after it.
void CommandLineParser::addArgumentList(const juce::String& name, int minimum, int maximum)
{
    argumentParsers.emplace_back(new ArgumentListParser(minimum, maximum, name));
}

void CommandLineParser::addInputList(const juce::String& name, int minimum, int maximum)
{
    argumentParsers.emplace_back(new InputListParser(minimum, maximum, name));
}

void CommandLineParser::clear()
{
    argumentParsers.clear();
    optionParsers.clear();
}

void CommandLineParser::writeUsage(juce::String& usage) const
{
    for (const auto& option : optionParsers)
    {
        option->writeUsage(usage);
        usage << " ";
    }
    usage << "[ -- ] ";
    for (const auto& argument : argumentParsers)
    {
        argument->writeUsage(usage);
        usage << " ";
    }
}

// Options may come in any order but have to stand before the arguments. Arguments left over after
// the last parser are not an error.
bool CommandLineParser::parse(const juce::StringArray& arguments, slyde::Properties& options,
                              slyde::Values& values) const
{
    // Starts after element 0, by convention the program's own name.
    int position = 1;
    if (!optionParsers.empty())
    {
        size_t optionIndex = 0;
        for (;;)
        {
            int optionPosition = position;
            bool stop = false;
            if (!optionParsers[optionIndex]->parse(arguments, optionPosition, stop, options))
                return false;
            if (stop)
                return true;
            const int newPosition = juce::jmax(position, optionPosition);
            // A "--" ends the options and is itself skipped. In "prog -v -- -x", with a flag v,
            // the position goes from 1 to 2 and then to 3, so "-x" is read as an argument.
            if (newPosition < arguments.size() && arguments[newPosition] == "--")
            {
                position = newPosition + 1;
                break;
            }
            // A match starts again from the first flag, which is what allows any order; otherwise
            // the next flag is tried. It has to be worked out before position is updated, or a
            // match could no longer be told. Once no flag matches, the text there, even an unknown
            // option, goes to the argument parsers.
            optionIndex = optionPosition > position ? 0 : optionIndex + 1;
            position = newPosition;
            if (optionIndex >= optionParsers.size())
                break;
        }
    }
    for (const auto& argument : argumentParsers)
    {
        // Checked before each parser runs, so a shortage is found before that parser adds any
        // values.
        if (arguments.size() - position < argument->getMinimumCount())
            return false;
        int argumentPosition = position;
        if (!argument->parse(arguments, argumentPosition, values))
            return false;
        position = juce::jmax(position, argumentPosition);
    }
    return true;
}
} // namespace program
