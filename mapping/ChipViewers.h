#pragma once

#include "control/ControlPins.h"
#include "mapping/MappedChip.h"
#include "mapping/PopupWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <deque>

// The three chip classes with a window of their own, which shows what passes through them while a
// circuit is being built: a command list, an oscilloscope of a normal value and a MIDI device picker.
namespace mapped
{
/** The command list: black, white text, read-only. It keeps the last maxLines lines, so that a circuit
    running for hours does not grow it without end. Lines reach the editor on the next turn of the
    message loop, a burst of them at once: each change of the editor's text lays the whole text out
    again. */
class EventViewer : public juce::TextEditor, private juce::AsyncUpdater
{
public:
    static constexpr size_t maxLines = 1000;

    EventViewer();
    ~EventViewer() override;

    /** Adds a line after the others, dropping the oldest one past maxLines. */
    void appendLine(const juce::String& line);

private:
    void handleAsyncUpdate() override;

    std::deque<juce::String> lines; // the lines kept, oldest first
    size_t unshownLines = 0;        // the newest lines the editor does not hold yet
    bool droppedSinceShown = false; // the editor holds lines no longer kept
};

/** Lists the commands arriving on "input" in the text view, when it has one. */
class CommandViewerChip : public mapping::Chip
{
public:
    CommandViewerChip();

    void setTextView(EventViewer* view) noexcept { textView = view; }
    void inputChanged(mapping::ChipPin* changed) override;

    /** "3:05:09pm": the hour 1 to 12 without a leading zero. */
    static juce::String formatClockTime(const juce::Time& time);

private:
    control::ControlCommandPin* const input;
    EventViewer* textView = nullptr; // the open window's, not owned
};

/** Passes the device names chosen in its window on: "guiMidiIn" to "midiIn", "guiMidiOut" to "midiOut". */
class MidiIOSelectorChip : public mapping::Chip
{
public:
    MidiIOSelectorChip();
    void inputChanged(mapping::ChipPin* changed) override;

private:
    mapping::StringPin* const guiMidiIn;
    mapping::StringPin* const guiMidiOut;
    mapping::StringPin* const midiIn;
    mapping::StringPin* const midiOut;
};

/** Records every value arriving on "input" with its wall-clock time. One second is drawn; samples
    older than historyMs before the newest are dropped, except the one that still holds at that time. */
class NormalHistoryChip : public mapping::Chip
{
public:
    struct Sample
    {
        int64_t time; // milliseconds since 1970
        float value;
    };
    static constexpr int64_t historyMs = 2000;

    NormalHistoryChip();
    void inputChanged(mapping::ChipPin* changed) override;

    /** Appends a sample taken at the time (not before the newest one). */
    void addSample(int64_t time, float value);
    const std::deque<Sample>& getSamples() const noexcept { return samples; }

private:
    mapping::NormalPin* const input;
    std::deque<Sample> samples; // oldest first
};

/** Draws the last second of a history chip's samples as a step trace, newest at the right. */
class HistoryComponent : public juce::Component, private juce::Timer
{
public:
    explicit HistoryComponent(NormalHistoryChip& chip);
    void paint(juce::Graphics& g) override;

private:
    void timerCallback() override { repaint(); }

    core::Ref<NormalHistoryChip> history;
};

/** The part the three viewer wrappers share: at most one window, forgotten when the user closes it
    and deleted without notice with the wrapper. */
class ViewerWrapper : public Chip, public PopupWindowListener
{
public:
    void windowCloseRequested(const PopupWindow* closed) override;

protected:
    explicit ViewerWrapper(mapping::Chip* wrapped) : Chip(wrapped) {}
    ~ViewerWrapper() override;

    bool isWindowOpen() const noexcept { return window != nullptr; }
    /** Opens a window on the content, centred at the size. */
    PopupWindow& openWindow(const juce::String& title, juce::Component* content, int width, int height);

private:
    PopupWindow* window = nullptr; // deletes itself when closed
};

class CommandViewer : public ViewerWrapper
{
public:
    CommandViewer();
    ~CommandViewer() override;

    const juce::String& getClassName() const override;
    /** Opens the "Command Viewer" window, whose list starts empty; nothing when it is open. */
    void showViewer() override;
    Chip* clone() const override { return new CommandViewer(); }
    void windowCloseRequested(const PopupWindow* closed) override;

private:
    CommandViewerChip& getViewerChip() const { return static_cast<CommandViewerChip&>(*getChip()); }
};

class MidiIOSelector : public ViewerWrapper
{
public:
    MidiIOSelector();

    const juce::String& getClassName() const override;
    /** Opens the "MidiIOSelector" window over the picker the MIDI library's creator makes, whose
        choices arrive at the chip's inputs; nothing opens without a creator. */
    void showViewer() override;
    Chip* clone() const override { return new MidiIOSelector(); }
};

class NormalHistory : public ViewerWrapper
{
public:
    NormalHistory();

    const juce::String& getClassName() const override;
    /** Opens the "Oscilloscope" window over the chip's samples. */
    void showViewer() override;
    Chip* clone() const override { return new NormalHistory(); }
};
} // namespace mapped
