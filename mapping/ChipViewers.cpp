/*
 * Shows what passes through three kinds of chip in windows that can be opened and closed while the
 * chips go on working. Each wrapper builds its chip at construction and its window on demand in
 * showViewer, which does nothing while one is open. Commands are pushed by the chip into a text
 * view, whereas the oscilloscope polls its chip's samples at each repaint, and the device picker
 * is linked by pin connections. Closing or destroying a wrapper's window has to clear the pointers
 * to it, in the order kept below.
 */
#include "mapping/ChipViewers.h"

#include "midi/chips/MidiEventChips.h"

#include <algorithm>

namespace mapped
{
EventViewer::EventViewer() : TextEditor(juce::String())
{
    setMultiLine(true, true);
    setReadOnly(true);
    setColour(juce::TextEditor::backgroundColourId, juce::Colours::black);
    setColour(juce::TextEditor::textColourId, juce::Colours::white);
}

// An update may still be queued; without the cancel it could call back into an editor being
// destroyed.
EventViewer::~EventViewer() { cancelPendingUpdate(); }

void EventViewer::appendLine(const juce::String& line)
{
    lines.push_back(line);
    // The cap keeps this count from passing the number of lines kept, on which the subtraction in
    // handleAsyncUpdate relies when a burst exceeds maxLines.
    unshownLines = std::min(unshownLines + 1, maxLines);
    if (lines.size() > maxLines)
    {
        lines.pop_front();
        droppedSinceShown = true;
    }
    triggerAsyncUpdate();
}

void EventViewer::handleAsyncUpdate()
{
    // With 5 lines kept and 2 unshown, only indices 3 and 4 are appended. Once a line was dropped,
    // the editor's text starts too early, so the whole list is set afresh.
    const size_t from = droppedSinceShown ? 0 : lines.size() - unshownLines;
    juce::String text;
    for (size_t i = from; i < lines.size(); ++i)
        text << lines[i] << "\n";
    if (droppedSinceShown)
        setText(text, false);
    else
    {
        // Read-only, so the editor keeps no undo history of what is added.
        moveCaretToEnd();
        insertTextAtCaret(text);
    }
    moveCaretToEnd();
    unshownLines = 0;
    droppedSinceShown = false;
}

CommandViewerChip::CommandViewerChip() : input(mapping::addInput<control::ControlCommandPin>(*this, "input")) {}

juce::String CommandViewerChip::formatClockTime(const juce::Time& time)
{
    const int hours = time.getHours();
    // Hours 0 and 12 both give 12, told apart by the suffix: 0:05:09 is "12:05:09am" and 13:05:09
    // is "1:05:09pm".
    const int clockHour = hours % 12 == 0 ? 12 : hours % 12;
    return juce::String(clockHour) + ":" + juce::String(time.getMinutes()).paddedLeft('0', 2) + ":"
           + juce::String(time.getSeconds()).paddedLeft('0', 2) + (hours < 12 ? "am" : "pm");
}

void CommandViewerChip::inputChanged(mapping::ChipPin*)
{
    // Commands that arrive while no window is open are not kept for a later one.
    if (textView == nullptr)
        return;
    textView->appendLine(formatClockTime(juce::Time::getCurrentTime()) + " : "
                         + "command code: " + input->getCommand().toString());
}

MidiIOSelectorChip::MidiIOSelectorChip()
    : guiMidiIn(mapping::addInput<mapping::StringPin>(*this, "guiMidiIn")),
      guiMidiOut(mapping::addInput<mapping::StringPin>(*this, "guiMidiOut")),
      midiIn(mapping::addOutput<mapping::StringPin>(*this, "midiIn")),
      midiOut(mapping::addOutput<mapping::StringPin>(*this, "midiOut"))
{
}

void MidiIOSelectorChip::inputChanged(mapping::ChipPin* changed)
{
    if (changed == guiMidiIn)
        midiIn->setValue(guiMidiIn->getValue());
    else if (changed == guiMidiOut)
        midiOut->setValue(guiMidiOut->getValue());
}

NormalHistoryChip::NormalHistoryChip() : input(mapping::addInput<mapping::NormalPin>(*this, "input", "0")) {}

void NormalHistoryChip::inputChanged(mapping::ChipPin*)
{
    addSample(juce::Time::currentTimeMillis(), static_cast<float>(input->getValue()));
}

void NormalHistoryChip::addSample(int64_t time, float value)
{
    samples.push_back({ time, value });
    // The second sample at or before the cut-off means the first no longer holds at any time kept.
    const int64_t cutOff = time - historyMs;
    // With samples at 0, 500 and 1000, one at 2600 puts the cut-off at 600: the first is dropped,
    // but 500 stays because its value still held at 600. The newest sample is never removed, so a
    // steady input keeps its value.
    while (samples.size() >= 2 && samples[1].time <= cutOff)
        samples.pop_front();
}

// The timer repaints without new samples too, as the trace moves left with the clock.
HistoryComponent::HistoryComponent(NormalHistoryChip& chip) : history(&chip) { startTimer(1); }

void HistoryComponent::paint(juce::Graphics& g)
{
    const int64_t now = juce::Time::currentTimeMillis();
    const float w = static_cast<float>(std::max(0, getWidth() - 10));
    const float h = static_cast<float>(std::max(0, getHeight() - 10));
    // Age 0 lies at the right edge and 1000 ms at the left: in a component 400 wide, w is 390 and
    // they fall at 395 and 5.
    const auto xOfAge = [w](double age) { return 5.0f + w * static_cast<float>(1.0 - age / 1000.0); };
    const auto yOfValue = [h](float value) { return 5.0f + h * (1.0f - value); };

    g.fillAll(juce::Colours::black);
    const juce::Colour green(0, 128, 0);
    g.setColour(green.withAlpha(0.4f));
    const float dashes[] = { 1.0f, 4.0f };
    // Stopping at 0.99 leaves nine lines each way, whatever rounding the repeated float addition
    // brings.
    for (float c = 0.1f; c < 0.99f; c += 0.1f)
    {
        g.drawDashedLine({ 5.0f, 5.0f + c * h, 5.0f + w, 5.0f + c * h }, dashes, 2, 1.0f);
        g.drawDashedLine({ 5.0f + c * w, 5.0f + h, 5.0f + c * w, 5.0f }, dashes, 2, 1.0f);
    }
    g.drawLine(5.0f, 5.0f + h, 5.0f + w, 5.0f + h);
    g.drawLine(5.0f, 5.0f + h, 5.0f, 5.0f);

    const auto& samples = history->getSamples();
    if (samples.size() < 2)
        return;
    juce::Path trace;
    trace.startNewSubPath(xOfAge(0.0), yOfValue(samples.back().value));
    double previousAge = 0.0;
    // Going from newest to oldest, each value is drawn level from the time its successor arrived
    // back to its own. With 0.8 at age 400 and 0.2 at age 1500, the trace runs at 0.8 from 0 to
    // 400, steps to 0.2 and stays there to the left edge, where the age is capped.
    for (auto sample = samples.rbegin(); sample != samples.rend(); ++sample)
    {
        const int64_t age = now - sample->time;
        const double shownAge = static_cast<double>(std::min<int64_t>(age, 1000));
        trace.lineTo(xOfAge(previousAge), yOfValue(sample->value));
        trace.lineTo(xOfAge(shownAge), yOfValue(sample->value));
        previousAge = shownAge;
        if (age > 1000)
            break;
    }
    g.setColour(green);
    g.strokePath(trace, juce::PathStrokeType(1.0f));
}

ViewerWrapper::~ViewerWrapper()
{
    // The window is null here if the user closed it, since it then deletes itself and a second
    // delete would be an error. Unsubscribing first keeps the deletion from calling back into this
    // half-destroyed object.
    if (window != nullptr)
    {
        window->removeListener(this);
        delete window;
    }
}

void ViewerWrapper::windowCloseRequested(const PopupWindow*) { window = nullptr; }

PopupWindow& ViewerWrapper::openWindow(const juce::String& title, juce::Component* content, int width, int height)
{
    // Call this only when isWindowOpen is false, or the pointer to the earlier window is lost.
    window = new PopupWindow(title, content);
    window->addListener(this);
    window->showCentred(width, height);
    return *window;
}

CommandViewer::CommandViewer() : ViewerWrapper(new CommandViewerChip()) {}

// This runs before the base destructor deletes the window, so the chip never holds a pointer to a
// deleted editor.
CommandViewer::~CommandViewer() { getViewerChip().setTextView(nullptr); }

const juce::String& CommandViewer::getClassName() const { return wrapperClassName<"CommandViewer">(); }

void CommandViewer::showViewer()
{
    if (isWindowOpen())
        return;
    auto* viewer = new EventViewer();
    getViewerChip().setTextView(viewer);
    openWindow("Command Viewer", viewer, 400, 400);
}

void CommandViewer::windowCloseRequested(const PopupWindow* closed)
{
    getViewerChip().setTextView(nullptr);
    ViewerWrapper::windowCloseRequested(closed);
}

MidiIOSelector::MidiIOSelector() : ViewerWrapper(new MidiIOSelectorChip()) {}

const juce::String& MidiIOSelector::getClassName() const { return wrapperClassName<"MidiIOSelector">(); }

void MidiIOSelector::showViewer()
{
    if (isWindowOpen())
        return;
    const auto selector = midi::createMidiIOSelector();
    if (selector.component == nullptr || selector.chip == nullptr)
        return;
    // The picker's outputs feed the wrapped chip's inputs, and its inputChanged passes each name
    // on to the output of the same direction. The names must match the pins made in that chip's
    // constructor.
    selector.chip->getOutputPin("midiIn")->connect(getChip()->getInputPin("guiMidiIn"));
    selector.chip->getOutputPin("midiOut")->connect(getChip()->getInputPin("guiMidiOut"));
    openWindow("MidiIOSelector", selector.component, 400, 80).setResizable(true, false);
}

NormalHistory::NormalHistory() : ViewerWrapper(new NormalHistoryChip()) {}

const juce::String& NormalHistory::getClassName() const { return wrapperClassName<"NormalHistory">(); }

void NormalHistory::showViewer()
{
    if (isWindowOpen())
        return;
    // The chip records whether or not a window is open, so the trace can start with values from
    // before. The cast holds because the constructor wraps exactly this chip type.
    openWindow("Oscilloscope", new HistoryComponent(static_cast<NormalHistoryChip&>(*getChip())), 400, 400);
}
} // namespace mapped
