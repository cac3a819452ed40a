/*
 * Converts a version between its dotted text and three numbers with a stage text. parse splits the
 * text at the points and reads each piece leniently, so malformed input yields zeros and not an
 * error. The stage is kept as text, and the output methods work out its word or number from that
 * text each time. toString puts the parts together for storage or display.
 */
#include "app/program/Version.h"

#include <limits>

namespace program
{
namespace
{
/** The integer value of the text's leading digits after an optional sign; 0 without digits,
    clamped to the int range. */
int versionPieceValue(const juce::String& piece)
{
    auto p = piece.getCharPointer();
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    while (juce::CharacterFunctions::isDigit(*p))
    {
        value = value * 10 + (*p - '0');
        // The value is held at 2147483648 while digits keep coming, so that the 64-bit sum cannot
        // overflow however long the piece is. The one above the int maximum lets "-2147483648"
        // come out exactly; without a sign the final limit brings it down to 2147483647.
        if (value > std::numeric_limits<int>::max())
            value = int64_t(std::numeric_limits<int>::max()) + 1;
        ++p;
    }
    if (negative)
        value = -value;
    return int(juce::jlimit<int64_t>(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value));
}

/** Splits at every point, keeping empty pieces ("1..2" has three). */
juce::StringArray versionPieces(const juce::String& text)
{
    juce::StringArray pieces;
    int start = 0;
    for (;;)
    {
        // After a point that ends the text the search finds nothing and an empty last piece is
        // added: "1." gives "1" and "". An empty text gives one empty piece.
        const int point = text.indexOfChar(start, '.');
        if (point < 0)
        {
            pieces.add(text.substring(start));
            return pieces;
        }
        pieces.add(text.substring(start, point));
        start = point + 1;
    }
}

/** The number that ends the stage text ("Beta2" gives 2), 0 without one. */
int versionStageSuffix(const juce::String& stage)
{
    // Walks back from the end over the digits: for "Beta2" start goes from 5 to 4 and "2" is read.
    // Without a final digit the piece is empty and reads as 0.
    int start = stage.length();
    while (start > 0 && juce::CharacterFunctions::isDigit(stage[start - 1]))
        --start;
    return versionPieceValue(stage.substring(start));
}
} // namespace

Version::Version(int majorNumber, int minorNumber, int revisionNumber, const juce::String& stageText)
    : major(majorNumber), minor(minorNumber), revision(revisionNumber), stage(stageText)
{
}

Version::Version(const juce::String& text) : Version(parse(text)) {}

// "2.1.0.1.2" gives 2, 1, 0 and "Beta2", while "2.1" leaves the revision 0 and the stage empty.
Version Version::parse(const juce::String& text)
{
    Version version;
    const auto pieces = versionPieces(text);
    if (pieces.size() > 0)
        version.major = versionPieceValue(pieces[0]);
    if (pieces.size() > 1)
        version.minor = versionPieceValue(pieces[1]);
    if (pieces.size() > 2)
        version.revision = versionPieceValue(pieces[2]);
    if (pieces.size() > 3)
    {
        // An empty fourth piece reads as 0 and so means Alpha, unlike a missing one, which leaves
        // the stage empty.
        switch (versionPieceValue(pieces[3]))
        {
            case 0: version.stage = "Alpha"; break;
            case 1: version.stage = "Beta"; break;
            case 2: version.stage = "RC"; break;
            default: version.stage = "Release"; break;
        }
    }
    // A zero is appended too: "2.1.0.1.0" gives "Beta0", whose number text is "1" again because
    // getStageNumberText drops a suffix of 0.
    if (pieces.size() > 4)
        version.stage << versionPieceValue(pieces[4]);
    return version;
}

// For 2.1.0 with "Beta2" the number form is "2.1.0.1.2", which parse reads back to the same
// version, and the word form is "2.1.0 Beta2".
juce::String Version::toString(bool withStage, bool stageAsNumber, bool with64BitMark) const
{
    juce::String text;
    text << major << "." << minor << "." << revision;
    if (withStage)
    {
        if (stageAsNumber)
            text << "." << getStageNumberText();
        else if (const auto word = getStageName(true); word.isNotEmpty())
            text << " " << word;
    }
    if (with64BitMark)
        text << " (64bits)";
    return text;
}

juce::String Version::getStageName(bool raw) const
{
    const char* word = nullptr;
    if (isAlpha())
        word = "Alpha";
    else if (isBeta())
        word = "Beta";
    else if (isReleaseCandidate())
        word = "RC";
    if (word == nullptr)
        return {};
    return raw ? stage : juce::String(word);
}

juce::String Version::getStageNumberText() const
{
    // Stays -1 for a stage that matches none of the words. Release returns at once, so a number at
    // the end of its text is not written.
    int number = -1;
    if (isAlpha())
        number = 0;
    else if (isBeta())
        number = 1;
    else if (isReleaseCandidate())
        number = 2;
    else if (isRelease())
        return "3";
    if (number < 0)
        return {};
    juce::String text(number);
    if (const int suffix = versionStageSuffix(stage); suffix > 0)
        text << "." << suffix;
    return text;
}

bool Version::operator==(const Version& other) const noexcept
{
    return major == other.major && minor == other.minor && revision == other.revision;
}
} // namespace program
