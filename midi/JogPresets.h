#pragma once

#include "midi/MidiMappingPreset.h"

#include <memory>
#include <vector>

// Jog presets: a jog wheel's touch sensor and movement events (two or three events per mapping)
// scratch a control through a jog handler chip. Offered for the jog control categories only.
namespace midi
{
/** The common part of the seven jog kinds: the event names, the option layout and the rule that
    turns the option editors into the values of "jog" and "stop timer". */
class JogPreset : public MidiMappingPreset, public mapping::MappingOptionEditorListener
{
public:
    enum class Option
    {
        backward,
        forward,
        ticksPerTurn,
        msPerTick,
        sensitivity,
        stopTimer,
        freeSpin,
        noTouchBend
    };

    ~JogPreset() override;

    bool hasExtraEvents() const override { return true; }
    /** "ScratchJog", "CdJog" and "ComboJog", in that letter case. */
    bool acceptsExtraEvent(const juce::String& category) const override;
    int getNumExtraEvents() const override { return events.size(); }
    juce::String getExtraEventName(int index) const override { return events[index]; }
    int getInputKind() const override { return programChangeInput; }
    int getActionKind() const override { return 0; }
    int getNumOptions() const override { return static_cast<int>(layout.size()); }
    void writeOptions(mapping::PresetParameters& parameters) override;
    void readOptions(const mapping::PresetParameters& parameters) override;
    mapping::MappingOptionEditor* createOptionEditor(int index) override;
    /** "FREE SPIN?" enables "STOP TIMER" in the touch kinds. */
    void optionChanged(const mapping::MappingOptionEditor* editor) override;

    /** The option index of an option, -1 when the kind lacks it. */
    int indexOf(Option option) const;

protected:
    /** touch: the platter's sensor is the first event; otherwise movement touches and a stop timer
        releases. tick: "JogHandlerTick", else "JogHandlerPosition". */
    JogPreset(const juce::String& name, const slyde::Id& id, const char* graphFile, juce::StringArray eventNames,
              std::vector<Option> options, bool touch, bool tick);

    std::vector<ParameterRange> getParameterRanges() const override;

private:
    mapping::MappingOptionEditor* editorOf(Option option);
    void deriveTickRanges();
    void enableStopTimer();

    const juce::StringArray events;
    const std::vector<Option> layout;
    const bool touch, tick;
    std::unique_ptr<mapping::Value2OptionEditor> backwardTicksEditor;
    std::unique_ptr<mapping::Value2OptionEditor> forwardTicksEditor;
};

/** "Basic": one movement event; the stop timer ends the gesture. */
class TickJogPreset : public JogPreset
{
public:
    explicit TickJogPreset(const slyde::Id& id);
};

/** "Bidirectional": a forward and a backward movement event. */
class Tick2EventsJogPreset : public JogPreset
{
public:
    explicit Tick2EventsJogPreset(const slyde::Id& id);
};

/** "Position": an absolute, wrapping position event. */
class PositionJogPreset : public JogPreset
{
public:
    explicit PositionJogPreset(const slyde::Id& id);
};

/** "Touch": the touch sensor and one movement event. */
class TouchTickJogPreset : public JogPreset
{
public:
    explicit TouchTickJogPreset(const slyde::Id& id);

protected:
    TouchTickJogPreset(const juce::String& name, const slyde::Id& id, const char* graphFile,
                       juce::StringArray eventNames);
};

/** "Bidirectional Touch": the touch sensor, a forward and a backward movement event. */
class TouchTick2EventsJogPreset : public JogPreset
{
public:
    explicit TouchTick2EventsJogPreset(const slyde::Id& id);
};

/** "Touch Alt.": the touch sensor and two events that both move. */
class TouchTickWithAlternateEventJogPreset : public TouchTickJogPreset
{
public:
    explicit TouchTickWithAlternateEventJogPreset(const slyde::Id& id);
};

/** "Touch Position": the touch sensor and an absolute position event. */
class TouchPositionJogPreset : public JogPreset
{
public:
    explicit TouchPositionJogPreset(const slyde::Id& id);
};
} // namespace midi
