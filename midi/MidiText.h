#pragma once

#include "midi/MidiSequence.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace midi
{
/** One character cell of a Denon display: two control changes, A carrying the high four bits of
    the character's code and B the low four, on the controllers of one position. */
class DenonHC4500_MidiCharacter
{
public:
    virtual ~DenonHC4500_MidiCharacter() = default;
    /** The controllers of the 0-based position into A and B. */
    virtual DenonHC4500_MidiCharacter& setPosition(int position) = 0;
    std::array<uint8_t, 3> a { 0xb0, 0, 0 }, b { 0xb0, 0, 0 };
};

class DenonHC4500_1_MidiCharacter : public DenonHC4500_MidiCharacter
{
public:
    DenonHC4500_MidiCharacter& setPosition(int position) override;
};

class DenonHC4500_2_MidiCharacter : public DenonHC4500_MidiCharacter
{
public:
    DenonHC4500_MidiCharacter& setPosition(int position) override;
};

class DenonS3700_MidiCharacter
{
public:
    virtual ~DenonS3700_MidiCharacter() = default;
    virtual DenonS3700_MidiCharacter& setPosition(int position) = 0;
    std::array<uint8_t, 3> a { 0xb0, 0, 0 }, b { 0xb0, 0, 0 };
};

class DenonS3700_1_MidiCharacter : public DenonS3700_MidiCharacter
{
public:
    DenonS3700_MidiCharacter& setPosition(int position) override;
};

class DenonS3700_2_MidiCharacter : public DenonS3700_MidiCharacter
{
public:
    DenonS3700_MidiCharacter& setPosition(int position) override;
};

/** One display line of a controller: its kind name, its length, its character table and the
    controllers of its positions. Each kind is one process-wide instance, never deleted. */
class MidiTextElement
{
public:
    /** Appends the messages that show the text's first characters (spaces after its end). */
    virtual void render(const juce::String& text, MidiSequence& sequence, int channel) const = 0;
    /** Appends the messages of a line of spaces. */
    virtual void appendBlankLine(std::vector<MidiEvent>& events, int channel) const = 0;
    virtual int getLineLength() const = 0;
    virtual juce::String getKind() const = 0;

    /** The element of that kind name (exact), null for none. */
    static const MidiTextElement* findByKind(const juce::String& kind);

protected:
    MidiTextElement() = default;
    ~MidiTextElement() = default;
};

class DenonHC4500_1MidiTextElement : public MidiTextElement
{
public:
    static const DenonHC4500_1MidiTextElement& getInstance();
    void render(const juce::String& text, MidiSequence& sequence, int channel) const override;
    void appendBlankLine(std::vector<MidiEvent>& events, int channel) const override;
    int getLineLength() const override { return 12; }
    juce::String getKind() const override { return "DENONHC4500_1"; }
};

class DenonHC4500_2MidiTextElement : public MidiTextElement
{
public:
    static const DenonHC4500_2MidiTextElement& getInstance();
    void render(const juce::String& text, MidiSequence& sequence, int channel) const override;
    void appendBlankLine(std::vector<MidiEvent>& events, int channel) const override;
    int getLineLength() const override { return 12; }
    juce::String getKind() const override { return "DENONHC4500_2"; }
};

class DenonS3700_1MidiTextElement : public MidiTextElement
{
public:
    static const DenonS3700_1MidiTextElement& getInstance();
    void render(const juce::String& text, MidiSequence& sequence, int channel) const override;
    void appendBlankLine(std::vector<MidiEvent>& events, int channel) const override;
    int getLineLength() const override { return 16; }
    juce::String getKind() const override { return "DENONS3700_1"; }
};

class DenonS3700_2MidiTextElement : public MidiTextElement
{
public:
    static const DenonS3700_2MidiTextElement& getInstance();
    void render(const juce::String& text, MidiSequence& sequence, int channel) const override;
    void appendBlankLine(std::vector<MidiEvent>& events, int channel) const override;
    int getLineLength() const override { return 16; }
    juce::String getKind() const override { return "DENONS3700_2"; }
};

/** A text value shown on the display lines of a controller: every line shows the text's start, and
    lines shorter than the text scroll it by one character every 250 ms. setText runs on the thread
    that applies states, the scrolling on the message thread; both hold the text's lock. */
class MidiText : private juce::Timer
{
public:
    explicit MidiText(MidiBufferPin* output);
    ~MidiText() override;

    /** Reads the mapping element's "miditext" children (unknown kinds are dropped); always true. */
    bool readTexts(const juce::XmlElement& mapping);
    /** Appends one "miditext" per line. */
    void writeTexts(juce::XmlElement& mapping) const;
    /** Shows the text; the text shown already changes nothing, unless the text was stopped since. */
    void setText(const juce::String& newText);
    /** Ends the scrolling and empties the messages; the text stays, and shows again (and scrolls
        anew) when it is set again. */
    void stop();

    int getNumElements() const noexcept { return static_cast<int>(elements.size()); }
    const MidiTextElement* getElement(int index) const { return elements[static_cast<size_t>(index)].first; }
    int getChannel(int index) const { return elements[static_cast<size_t>(index)].second; }
    /** The blank-line messages of every line, for the set's reset events. */
    void appendBlankLines(std::vector<MidiEvent>& events) const;
    bool isScrolling() const { return isTimerRunning(); }

private:
    void timerCallback() override;

    juce::String text;
    bool stopped = false;
    std::unique_ptr<MidiSequence> sequence;
    std::vector<std::pair<const MidiTextElement*, int>> elements;
    std::vector<std::pair<size_t, int>> scrolling;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiText)
};
} // namespace midi
