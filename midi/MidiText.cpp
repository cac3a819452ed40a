/*
 * Turns a text into control change messages for the character cells of a display line, and shifts
 * a window over a text that is too long for its line. A character is looked up in the display's
 * table, its code is split into two half bytes, and the controller tables say which cell they go
 * to. MidiText holds the lines with their channels and one sequence: setText fills and plays it,
 * then timerCallback refills it with just the scrolling lines. The texts must be read before
 * setText, since a text set with no lines renders nothing. One lock guards the text, the lines,
 * the scroll positions and the sequence.
 */
#include "midi/MidiText.h"

#include <functional>

namespace midi
{
namespace
{
// Code sent for a character the table lacks; it goes out as the half bytes 1 and 0.
constexpr uint8_t textHc4500Unknown = 0x10;
constexpr uint8_t textS3700Unknown = 0x00;
constexpr int textScrollPeriodMs = 250;

// Controllers of messages A and B per character position.
constexpr std::array<uint8_t, 12> textHc4500DeckOneA { 0x01, 0x02, 0x03, 0x04, 0x05, 0x07,
                                                       0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d };
// B is paired with A by index: entry i of both tables addresses cell i, so an insertion or a
// reordering must be made in both.
constexpr std::array<uint8_t, 12> textHc4500DeckOneB { 0x21, 0x22, 0x23, 0x24, 0x25, 0x27,
                                                       0x28, 0x29, 0x2a, 0x2b, 0x2c, 0x2d };
constexpr std::array<uint8_t, 12> textHc4500DeckTwoA { 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13,
                                                       0x14, 0x15, 0x16, 0x17, 0x18, 0x19 };
constexpr std::array<uint8_t, 12> textHc4500DeckTwoB { 0x2e, 0x2f, 0x30, 0x31, 0x32, 0x33,
                                                       0x34, 0x35, 0x36, 0x37, 0x38, 0x39 };
constexpr std::array<uint8_t, 16> textS3700DeckOneA { 0x01, 0x02, 0x03, 0x04, 0x05, 0x07, 0x08, 0x09,
                                                      0x0a, 0x0b, 0x0c, 0x0d, 0x58, 0x59, 0x5a, 0x5b };
// In the first twelve entries B is A plus 0x20, but the last four do not follow that offset, so B
// can't be computed from A and needs its own table.
constexpr std::array<uint8_t, 16> textS3700DeckOneB { 0x21, 0x22, 0x23, 0x24, 0x25, 0x27, 0x28, 0x29,
                                                      0x2a, 0x2b, 0x2c, 0x2d, 0x5c, 0x5d, 0x5e, 0x5f };
constexpr std::array<uint8_t, 16> textS3700DeckTwoA { 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                                                      0x16, 0x17, 0x18, 0x19, 0x6c, 0x6d, 0x6e, 0x6f };
constexpr std::array<uint8_t, 16> textS3700DeckTwoB { 0x2e, 0x2f, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35,
                                                      0x36, 0x37, 0x38, 0x39, 0x70, 0x75, 0x76, 0x77 };

// Both tables share the one N, so a pair of unequal length does not compile. Just byte 1, the
// controller number, is written; the status and value bytes of a and b stay as they were.
template <size_t N>
void textPlace(std::array<uint8_t, 3>& a, std::array<uint8_t, 3>& b, const std::array<uint8_t, N>& as,
               const std::array<uint8_t, N>& bs, int position)
{
    // A position outside the line is moved to the nearest end: with 12 entries, 12 becomes 11 and
    // -1 becomes 0, so the index stays in range.
    const auto i = static_cast<size_t>(juce::jlimit(0, static_cast<int>(N) - 1, position));
    a[1] = as[i];
    b[1] = bs[i];
}

using TextTable = std::map<juce::juce_wchar, uint8_t>;

// Gives consecutive codes to the listed characters, starting at firstCode. The list order is
// therefore data: dropping or inserting a character shifts the codes of those after it. From 0x08,
// 0x25B2 gets 0x08, 0x25BC gets 0x09, and the seventh, 0x2551, gets 0x0e.
void textRun(TextTable& table, int firstCode, std::initializer_list<juce::juce_wchar> characters)
{
    int code = firstCode;
    // emplace keeps an entry that is already there, yet the code still advances, so a duplicate
    // does not shift the characters behind it.
    for (const auto c : characters)
        table.emplace(c, static_cast<uint8_t>(code++));
}

TextTable textMakeHc4500Table()
{
    TextTable t;
    // A code point may appear once; where the display has two codes for one, the first listed wins.
    textRun(t, 0x08, { 0x25B2, 0x25BC, 0x25C4, 0x25BA, 0x00AB, 0x00BB, 0x2551 });
    t.emplace(0x2588, 0x14);
    t.emplace(0x2666, 0x1f);
    // The dollar sign is left out because this display shows another character at 0x24. Were it
    // added here, the later entry that maps it to 0xab would have no effect, as the first entry
    // wins.
    for (int code = 0x20; code <= 0x7d; ++code)
        if (code != 0x24)
            t.emplace(static_cast<juce::juce_wchar>(code), static_cast<uint8_t>(code));
    t.emplace(0x00A4, 0x24);
    t.emplace(0x00AF, 0x7e);
    textRun(t, 0x80,
            { 0x00E1, 0x00E0, 0x00E9, 0x00E8, 0x00ED, 0x00EC, 0x00F3, 0x00F2, 0x00FA, 0x00F9, 0x00D1, 0x00C7, 0x015E,
              0x00DF, 0x00A1 });
    textRun(t, 0x90,
            { 0x00E2, 0x00E4, 0x00EA, 0x00EB, 0x00EE, 0x00EF, 0x00F4, 0x00F6, 0x00FB, 0x00FC, 0x00F1, 0x00E7, 0x015F,
              0x011F });
    t.emplace(0x03B1, 0xa1);
    textRun(t, 0xa4, { 0x011E, 0x0115, 0x0148 });
    t.emplace(0x03C0, 0xa8);
    t.emplace(0x00A3, 0xaa);
    t.emplace(0x0024, 0xab);
    // The codes between two runs belong to no character here; a new run must start at its own code
    // instead of extending the one before.
    textRun(t, 0xb1,
            { 0x00B9, 0x00B2, 0x00B3, 0x00B1, 0x0130, 0x0144, 0x0169, 0x00B5, 0x00BF, 0x00F7, 0x00B0, 0x00BC, 0x00BD,
              0x00BE, 0x00A7 });
    textRun(t, 0xc0, { 0x00C1, 0x00C0, 0x00C9, 0x00C8, 0x00CD, 0x00CC });
    textRun(t, 0xca, { 0x0158, 0x010C, 0x0160, 0x017D, 0x00D0, 0x013F });
    textRun(t, 0xd0,
            { 0x00C2, 0x00C4, 0x00CA, 0x00CB, 0x00CE, 0x00CF, 0x00D4, 0x00D6, 0x00DB, 0x00DC, 0x0159, 0x010D, 0x0161,
              0x017E, 0x0111, 0x0140 });
    textRun(t, 0xe0,
            { 0x00C3, 0x00C5, 0x00C6, 0x0152, 0x0177, 0x00DD, 0x00D5, 0x00D8, 0x00DE, 0x014A, 0x0154, 0x0106, 0x015A,
              0x0179, 0x00A2, 0x00F0 });
    textRun(t, 0xf0,
            { 0x00E3, 0x00E5, 0x00E6, 0x0153, 0x0175, 0x00FD, 0x00F5, 0x00F8, 0x00FE, 0x014B, 0x0155, 0x0107, 0x015B,
              0x017A, 0x0167 });
    return t;
}

TextTable textMakeS3700Table()
{
    TextTable t;
    t.emplace(0x266A, 0x03);
    textRun(t, 0x08, { 0x25B2, 0x25BC, 0x25C4, 0x25BA, 0x00AB, 0x00BB, 0x2551 });
    t.emplace(0x2588, 0x15);
    t.emplace(0x2666, 0x1f);
    // Unlike the other table, this one keeps the dollar sign at its ASCII code.
    for (int code = 0x20; code <= 0x7d; ++code)
        t.emplace(static_cast<juce::juce_wchar>(code), static_cast<uint8_t>(code));
    t.emplace(0x00AF, 0x7e);
    t.emplace(0x2014, 0xad);
    t.emplace(0x2018, 0xb4);
    t.emplace(0x2022, 0xb7);
    t.emplace(0x201A, 0xb8);
    t.emplace(0x00DE, 0xfe);
    // The rest of Latin-1 maps to itself, apart from two groups of exceptions. It runs after the
    // single entries above, so those keep their codes.
    for (int code = 0xa1; code <= 0xff; ++code)
    {
        // These code points get no identity entry. Some were given another code above, such as
        // 0x00AF with 0x7e and 0x00DE with 0xfe; the others, such as 0x00CC, are not in the table
        // and end up as the fallback.
        const bool none = (code >= 0xa8 && code <= 0xab) || code == 0xaf || code == 0xb6 || code == 0xba || code == 0xbb
                          || code == 0xcc || code == 0xde;
        // The display codes of these values were handed to other characters above: 0xfe shows
        // 0x00DE, so 0x00FE itself gets no entry and is sent as the fallback.
        const bool replaced = code == 0xad || code == 0xb4 || code == 0xb7 || code == 0xb8 || code == 0xfe;
        if (!none && !replaced)
            t.emplace(static_cast<juce::juce_wchar>(code), static_cast<uint8_t>(code));
    }
    return t;
}

const TextTable& textHc4500Table()
{
    // Built on the first call and shared from then on; the language makes this initialisation
    // happen once even if two threads arrive together.
    static const TextTable table = textMakeHc4500Table();
    return table;
}

const TextTable& textS3700Table()
{
    static const TextTable table = textMakeS3700Table();
    return table;
}

// Control change status for a 1-based channel: 1 gives 0xb0 and 16 gives 0xbf. The caller must
// keep to 1..16, which textReadChannel ensures for channels read from a mapping.
uint8_t textStatus(int channel) { return static_cast<uint8_t>((0xb0 + channel - 1) & 0xff); }

/** The cells of one line, each as its A and B message. */
template <typename Character>
void textCells(const juce::String& text, int lineLength, const TextTable& table, uint8_t fallback, int channel,
               const std::function<void(const juce::MidiMessage&)>& add)
{
    // Text beyond the line is cut here; a shorter text is filled up with spaces below, which
    // overwrites what the cells showed before.
    const int n = std::min(text.length(), lineLength);
    Character cell;
    for (int i = 0; i < lineLength; ++i)
    {
        const juce::juce_wchar c = i < n ? text[i] : ' ';
        const auto found = table.find(c);
        const uint8_t code = found != table.end() ? found->second : fallback;
        // The position must be set before the controllers are read from the cell. Its own status
        // byte is not used, since the status depends on the channel.
        cell.setPosition(i);
        // A MIDI data byte holds seven bits, so a code from 0x80 up would not fit in one message.
        // In the HC4500 table 0x00E9 has code 0x82 and is sent as 8 on A and 2 on B. A line of 12
        // cells thus makes 24 messages, one of 16 makes 32.
        add(makeRawMidiMessage(3, textStatus(channel), cell.a[1], static_cast<uint8_t>(code >> 4)));
        add(makeRawMidiMessage(3, textStatus(channel), cell.b[1], static_cast<uint8_t>(code & 0x0f)));
    }
}

template <typename Character>
void textRender(const juce::String& text, MidiSequence& sequence, int channel, int lineLength, const TextTable& table,
                uint8_t fallback)
{
    textCells<Character>(text, lineLength, table, fallback, channel, [&sequence](const juce::MidiMessage& message) {
        sequence.addEvent(MidiEvent(message, MidiEvent::single));
    });
}

// Takes the same path as textRender with an empty text, so each cell gets the space, 0x20, as the
// half bytes 2 and 0. The events go to a plain list because they are not meant for the text's own
// sequence.
template <typename Character>
void textBlank(std::vector<MidiEvent>& events, int channel, int lineLength, const TextTable& table, uint8_t fallback)
{
    textCells<Character>({}, lineLength, table, fallback, channel, [&events](const juce::MidiMessage& message) {
        events.emplace_back(message, MidiEvent::single);
    });
}

// Accepts decimal or, after "0x", hexadecimal: "10" is channel 10 and "0x10" is 16. An empty or
// non-numeric text reads as 0 and becomes 1, and "20" becomes 16.
int textReadChannel(const juce::String& text)
{
    const auto trimmed = text.trim();
    const int channel =
        trimmed.startsWithIgnoreCase("0x") ? trimmed.substring(2).getHexValue32() : trimmed.getIntValue();
    // Outside 1..16 the status byte would be another kind of message.
    return juce::jlimit(1, 16, channel);
}
} // namespace

DenonHC4500_MidiCharacter& DenonHC4500_1_MidiCharacter::setPosition(int position)
{
    textPlace(a, b, textHc4500DeckOneA, textHc4500DeckOneB, position);
    return *this;
}

DenonHC4500_MidiCharacter& DenonHC4500_2_MidiCharacter::setPosition(int position)
{
    textPlace(a, b, textHc4500DeckTwoA, textHc4500DeckTwoB, position);
    return *this;
}

DenonS3700_MidiCharacter& DenonS3700_1_MidiCharacter::setPosition(int position)
{
    textPlace(a, b, textS3700DeckOneA, textS3700DeckOneB, position);
    return *this;
}

DenonS3700_MidiCharacter& DenonS3700_2_MidiCharacter::setPosition(int position)
{
    textPlace(a, b, textS3700DeckTwoA, textS3700DeckTwoB, position);
    return *this;
}

// The list is complete before the first comparison, so the first call creates the four instances
// and both tables, whichever kind is asked for. The casts give the list one element type.
const MidiTextElement* MidiTextElement::findByKind(const juce::String& kind)
{
    for (const MidiTextElement* element :
         { static_cast<const MidiTextElement*>(&DenonS3700_1MidiTextElement::getInstance()),
           static_cast<const MidiTextElement*>(&DenonS3700_2MidiTextElement::getInstance()),
           static_cast<const MidiTextElement*>(&DenonHC4500_1MidiTextElement::getInstance()),
           static_cast<const MidiTextElement*>(&DenonHC4500_2MidiTextElement::getInstance()) })
        if (element->getKind() == kind)
            return element;
    return nullptr;
}

// Defines the members that differ between kinds just by cell class, table and fallback. The table
// is passed as a function name and called in getInstance, so it is ready before the first render.
// The instance is not freed, which keeps the plain pointers in MidiText valid. A new kind needs
// its class, a line below and an entry in findByKind.
#define TEXT_ELEMENT(Element, Character, table, fallback)                                                              \
    const Element& Element::getInstance()                                                                              \
    {                                                                                                                  \
        static const Element* const instance = [] {                                                                    \
            table();                                                                                                   \
            return new Element();                                                                                      \
        }();                                                                                                           \
        return *instance;                                                                                              \
    }                                                                                                                  \
    void Element::render(const juce::String& text, MidiSequence& sequence, int channel) const                          \
    {                                                                                                                  \
        textRender<Character>(text, sequence, channel, getLineLength(), table(), fallback);                            \
    }                                                                                                                  \
    void Element::appendBlankLine(std::vector<MidiEvent>& events, int channel) const                                   \
    {                                                                                                                  \
        textBlank<Character>(events, channel, getLineLength(), table(), fallback);                                     \
    }

// The cell class must have as many positions as getLineLength returns; with fewer, the surplus
// characters would be clamped onto the last cell.
TEXT_ELEMENT(DenonHC4500_1MidiTextElement, DenonHC4500_1_MidiCharacter, textHc4500Table, textHc4500Unknown)
TEXT_ELEMENT(DenonHC4500_2MidiTextElement, DenonHC4500_2_MidiCharacter, textHc4500Table, textHc4500Unknown)
TEXT_ELEMENT(DenonS3700_1MidiTextElement, DenonS3700_1_MidiCharacter, textS3700Table, textS3700Unknown)
TEXT_ELEMENT(DenonS3700_2MidiTextElement, DenonS3700_2_MidiCharacter, textS3700Table, textS3700Unknown)
#undef TEXT_ELEMENT

MidiText::MidiText(MidiBufferPin* output) : sequence(std::make_unique<MidiSequence>(output)) {}

MidiText::~MidiText()
{
    // The timer goes first because timerCallback uses the sequence without checking for null.
    stopTimer();
    const juce::ScopedLock l(lock);
    sequence.reset();
}

bool MidiText::readTexts(const juce::XmlElement& mapping)
{
    const juce::ScopedLock l(lock);
    elements.clear();
    sequence->clear();
    // Lines keep the order of the children, and a kind may occur more than once, for instance on
    // two channels. A child without a kind matches nothing and is dropped; one without a channel
    // gets channel 1.
    for (const auto* child : mapping.getChildWithTagNameIterator("miditext"))
        if (const auto* element = MidiTextElement::findByKind(child->getStringAttribute("kind")))
            elements.emplace_back(element, textReadChannel(child->getStringAttribute("channel")));
    return true;
}

void MidiText::writeTexts(juce::XmlElement& mapping) const
{
    const juce::ScopedLock l(lock);
    for (const auto& [element, channel] : elements)
        if (element->getKind().isNotEmpty())
        {
            auto* child = mapping.createNewChildElement("miditext");
            child->setAttribute("kind", element->getKind());
            // The channel is written as a decimal number, so one read as "0x0A" comes back as
            // "10".
            child->setAttribute("channel", channel);
        }
}

void MidiText::appendBlankLines(std::vector<MidiEvent>& events) const
{
    const juce::ScopedLock l(lock);
    for (const auto& [element, channel] : elements)
        element->appendBlankLine(events, channel);
}

void MidiText::setText(const juce::String& newText)
{
    const juce::ScopedLock l(lock);
    // Without this test, setting the same text again would restart the scrolling from the
    // beginning. The flag lets the same text through after stop(), which keeps the text but has
    // emptied the sequence.
    if (newText == text && !stopped)
        return;
    text = newText;
    stopped = false;
    // Timer and scroll list are reset before the loop, so the first line that is too long finds
    // the timer off and starts it, and further ones share it.
    stopTimer();
    scrolling.clear();
    sequence->clear();
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const auto& [element, channel] = elements[i];
        element->render(text, *sequence, channel);
        if (text.length() > element->getLineLength())
        {
            // Stores the line's index in elements and the next start position. As that is 0, the
            // first timer call shows the beginning once more, so it stands for about 500 ms before
            // the text moves.
            scrolling.emplace_back(i, 0);
            if (!isTimerRunning())
                startTimer(textScrollPeriodMs);
        }
    }
    // Played once after the loop, with the messages of all lines in the one sequence.
    sequence->play(true);
}

void MidiText::stop()
{
    const juce::ScopedLock l(lock);
    stopTimer();
    scrolling.clear();
    sequence->stop();
    sequence->clear();
    // Makes the next setText draw even if its text is equal to the one kept.
    stopped = true;
}

void MidiText::timerCallback()
{
    const juce::ScopedLock l(lock);
    // The sequence is emptied first, so it will hold just the scrolling lines; lines that fit the
    // text are not sent again.
    sequence->stop();
    sequence->clear();
    const int length = text.length();
    for (auto& [index, position] : scrolling)
    {
        const auto& [element, channel] = elements[index];
        // Near the end the part is shorter than the line and textCells adds spaces. With 20
        // characters on 12 cells, position 8 still fills the line, while 19 shows the last
        // character and 11 spaces.
        const auto part = text.substring(position, position + element->getLineLength());
        // Wraps to the start after the last character: with 20 characters, 19 is followed by 0, so
        // a round takes 20 steps or 5 seconds. The length test avoids a division by zero.
        position = length > 0 ? (position + 1) % length : 0;
        element->render(part, *sequence, channel);
    }
    sequence->play(true);
}
} // namespace midi
