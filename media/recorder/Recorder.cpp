/*
 * Drives a recording from the message thread: settings are passed on to the recorder thread
 * object, which opens, writes and closes the files, and the results go out to the listeners. start
 * opens the files and unpauses or arms the thread; stop and a failed recording both end through
 * finishRecording, which drains, pauses and closes in that order. The flags kept here are copies
 * that updateState takes from the thread, whose change messages bring changes made on other
 * threads here. A slider at the end mirrors another slider and labels its positions with the names
 * of the current format's quality options.
 */
#include "media/recorder/Recorder.h"

#include "foundation/realtime/SharedInstance.h"
#include "media/recorder/UMCWriter.h"

namespace qorv
{
namespace
{
using RecorderControllerHolder = realtime::SharedInstance<Recorder>;

/** The end-of-recording notification moved to the message thread. */
struct RecorderEndOfRecordingMessage final : juce::Message
{
    // Keeps its own copy of the text, since the message is handled after stop has returned.
    explicit RecorderEndOfRecordingMessage(const juce::String& text) : paths(text) {}
    juce::String paths;
};

// Binds the listener method at compile time, so that the notifications that carry one string
// differ only in this argument.
template <void (RecorderListener::*Member)(const Recorder*, const juce::String&)>
using RecorderTextNotification = core::UnaryNotification<Recorder, RecorderListener, const juce::String&, Member>;
} // namespace

Recorder* Recorder::getInstance()
{
    return RecorderControllerHolder::get([] { return new Recorder(); });
}

Recorder* Recorder::getInstanceWithoutCreating() { return RecorderControllerHolder::getWithoutCreating(); }

void Recorder::deleteInstance() { RecorderControllerHolder::end(); }

Recorder::Recorder() : callback(std::make_unique<rec::RecorderCallback>()), thread(*rec::RecorderThread::getInstance())
{
    thread.setPaused(true);
    thread.addChangeListener(this);
}

// The listener goes first, so that the pause and the closing below no longer call back into this
// object. The callback goes before deleteInstance because it forwards audio to the thread object.
// Nothing after deleteInstance may use the thread reference.
Recorder::~Recorder()
{
    thread.removeChangeListener(this);
    thread.setPaused(true);
    thread.stopAndDrain(stopTimeoutMs);
    thread.closeFiles();
    callback.reset();
    rec::RecorderThread::deleteInstance();
    RecorderControllerHolder::forget(this);
}

// --- set-up -------------------------------------------------------------------------------------

void Recorder::setBaseOutputPath(const juce::String& path)
{
    thread.setFolder(juce::File(path));
    notify(this, RecorderTextNotification<&RecorderListener::recorderBaseOutputPathChanged>(path));
}

juce::String Recorder::getBaseOutputPath() const { return thread.getFolder().getFullPathName(); }

void Recorder::setFilenamePattern(const juce::String& pattern)
{
    thread.setFileNameTemplate(pattern);
    notify(this, RecorderTextNotification<&RecorderListener::recorderFilenamePatternChanged>(pattern));
}

juce::String Recorder::getFilenamePattern() const { return thread.getFileNameTemplate(); }

// outputFormat starts at -1, so a first call with 0 still sets a format. The thread takes
// ownership of the new object; an index outside 0 to 4 leaves it with the format it had.
void Recorder::setOutputFormat(int index)
{
    if (index == outputFormat)
        return;
    outputFormat = index;
    switch (index)
    {
        case 0: thread.setFormat(new juce::WavAudioFormat()); break;
        case 1: thread.setFormat(new juce::AiffAudioFormat()); break;
        case 2: thread.setFormat(new juce::OggVorbisAudioFormat()); break;
        case 3: thread.setFormat(new juce::FlacAudioFormat()); break;
        case 4: thread.setFormat(new media::AACWriterUMCAudioFormat()); break;
        default: break;
    }
}

void Recorder::setSampleRate(double rate) { thread.setSampleRate(rate); }

void Recorder::setQuality(int quality) { thread.setQuality(quality); }

void Recorder::setInputChannels(const juce::BigInteger& channels) { thread.setChannels(channels); }

void Recorder::setStartOnSignal(bool shouldWait)
{
    startOnSignal = shouldWait;
    thread.setStartOnSignal(shouldWait);
    updateState();
}

// Each branch sets the switch here and the thread's trigger in one expression, which keeps the two
// equal. Another name returns before the listeners are asked. After a switch, the thread's wait
// for a signal ends unless some listener says that it starts the writing itself.
void Recorder::setSourceEnabled(bool enabled, const juce::String& name)
{
    if (name == "A")
        thread.setSignalTriggerA(channelA = enabled);
    else if (name == "B")
        thread.setSignalTriggerB(channelB = enabled);
    else if (name == "C")
        thread.setSignalTriggerC(channelC = enabled);
    else if (name == "D")
        thread.setSignalTriggerD(channelD = enabled);
    else
        return;
    if (!anyListenerStartsWritingItself())
        thread.stopWaitingForSignal();
}

// --- recording ----------------------------------------------------------------------------------

bool Recorder::anyListenerStartsWritingItself()
{
    for (int i = 0; i < getNumListeners(); ++i)
        if (auto* listener = getListener(i); listener != nullptr && listener->startsWritingItself(this))
            return true;
    return false;
}

// The thread keeps its file names when it closes, so this works after closeFiles, and
// finishRecording calls it only then, when empty files are already deleted. Slots without a file
// hold an empty name: "/r/a.wav", "" and "/r/m.wav" give "/r/a.wav;/r/m.wav".
juce::String Recorder::existingFilePaths() const
{
    juce::StringArray paths;
    for (const auto& path : thread.getFileNames())
        if (path.isNotEmpty() && juce::File(path).existsAsFile())
            paths.add(path);
    return paths.joinIntoString(";");
}

// One refusing listener stops the start before a file is opened. The result is the recording flag,
// so an armed recording that is still paused returns false although its files are open;
// isWaitingForSignal tells that case from a failure.
bool Recorder::start()
{
    for (int i = 0; i < getNumListeners(); ++i)
        if (auto* listener = getListener(i); listener != nullptr && !listener->isRecordingAllowed(this))
            return false;

    // A null format keeps the one the thread already has.
    if (thread.openFiles(nullptr, sources))
    {
        // Set before the thread starts, so that an armed recording does not write its first
        // blocks.
        thread.setPaused(startOnSignal);
        thread.start();
        // Being armed is not enough to wait: some listener must also undertake to start the
        // writing. Without one the file paths are announced at once.
        if (startOnSignal && anyListenerStartsWritingItself())
        {
            waitingForSignal.store(true);
        }
        else
        {
            juce::StringArray paths;
            for (const auto& path : thread.getFileNames())
                if (path.isNotEmpty())
                    paths.add(path);
            notify(this,
                   RecorderTextNotification<&RecorderListener::recorderFilesPathChanged>(paths.joinIntoString(";")));
            notify(this,
                   core::NullaryNotification<Recorder, RecorderListener, &RecorderListener::prepareNotification>());
            waitingForSignal.store(false);
            thread.stopWaitingForSignal();
        }
        notify(this, core::UnaryNotification<Recorder, RecorderListener, bool,
                                             &RecorderListener::recorderStartNewHistorySession>(true));
    }
    else
    {
        // The files that did open stay empty: close (and so delete) them.
        thread.closeFiles();
    }
    updateState();
    return recording;
}

// Shared by stop and stopAfterFailure. When nothing is recording, waiting or open it only
// refreshes the state and returns an empty string, so a second stop reports no files.
juce::String Recorder::finishRecording()
{
    juce::String paths;
    // A paused recording (by the user or a full disk) has its files open too.
    if (recording || waitingForSignal.load() || thread.hasOpenFiles())
    {
        // Everything pushed so far is written before the pause: nothing pushed is lost at stop.
        thread.stopAndDrain(stopTimeoutMs);
        thread.setPaused(true);
        // Read before closeFiles, which sets the thread's count back to 0; elapsedSamples returns
        // this copy once no file is open.
        finishedSamples = thread.getSamplesWritten();
        thread.closeFiles();
        // A slot whose empty file was discarded is left out; the files that exist are reported.
        paths = existingFilePaths();
        notify(this,
               core::NullaryNotification<Recorder, RecorderListener, &RecorderListener::recorderEndHistorySession>());
    }
    updateState();
    return paths;
}

// The files are closed on the calling thread in either case; only the notification moves to the
// message thread, so there it can arrive after stop has returned.
void Recorder::stop()
{
    const auto paths = finishRecording();
    if (juce::MessageManager::existsAndIsCurrentThread())
        notifyEndOfRecording(paths);
    else
        postMessage(new RecorderEndOfRecordingMessage(paths));
}

void Recorder::stopAfterFailure()
{
    // Read before the files close: closing clears the state the reason is read from.
    const auto reason = thread.getFailureReason();
    const auto paths = finishRecording();
    for (int i = 0; i < getNumListeners(); ++i)
        if (auto* listener = getListener(i))
            listener->recorderStoppedByFailure(this, paths, reason);
}

void Recorder::notifyEndOfRecording(const juce::String& paths)
{
    notify(this, RecorderTextNotification<&RecorderListener::recorderEndOfRecording>(paths));
}

void Recorder::handleMessage(const juce::Message& message)
{
    if (auto* end = dynamic_cast<const RecorderEndOfRecordingMessage*>(&message))
        notifyEndOfRecording(end->paths);
}

bool Recorder::setPaused(bool shouldPause)
{
    thread.setPaused(shouldPause);
    return thread.isPaused();
}

bool Recorder::togglePaused() { return setPaused(!thread.isPaused()); }

bool Recorder::isPaused() const { return thread.isPaused(); }

void Recorder::startWritingNow()
{
    // Still waiting until the recorder thread has taken the request (updateState follows its
    // change): the audio that feeds it only flows while the recorder records or waits.
    thread.requestStopWaitingForSignal();
}

// The two branches leave different states: closeFiles clears the pause again and resets the
// counters, while closeSource leaves the thread paused.
void Recorder::closeFile(int index)
{
    thread.setPaused(true);
    if (index == -1)
        thread.closeFiles();
    else
        thread.closeSource(index);
}

int Recorder::addOutputStream(juce::FileOutputStream* stream, juce::AudioFormat* format, int slot)
{
    // Read first, because the call below hands the stream over and may delete it.
    const juce::String name = stream != nullptr ? stream->getFile().getFullPathName() : juce::String();
    return thread.addWriterForStream(stream, format, slot, name) ? 1 : 0;
}

// What the files hold: the audio callback also counts the blocks still queued for the recorder
// thread, which an armed recording drops or writes later.
double Recorder::elapsedSamples() const
{
    return (double) (thread.hasOpenFiles() ? thread.getSamplesWritten() : finishedSamples);
}

// Rounds to the nearest second with halves to the even one: at 44100 Hz, 66150 samples (1.5 s)
// give 2 and 110250 samples (2.5 s) also give 2. An unset rate gives 0 instead of a division by
// zero.
int Recorder::getElapsedSeconds() const
{
    const double rate = thread.getSampleRate();
    return rate > 0.0 ? (int) std::nearbyint(elapsedSamples() / rate) : 0;
}

double Recorder::getElapsedMilliseconds() const
{
    const double rate = thread.getSampleRate();
    return rate > 0.0 ? elapsedSamples() / rate * 1000.0 : 0.0;
}

RecorderState Recorder::currentState() const
{
    return { recording, sources, startOnSignal && waitingForSignal.load() };
}

// Waiting and recording exclude each other only through the thread's pause: an armed recording is
// active but paused until its signal comes. The listeners are told on each call, whether or not
// something changed.
void Recorder::updateState()
{
    waitingForSignal.store(thread.isActive() && thread.isStartOnSignal() && !thread.isSignalDetected());
    recording = thread.isActive() && !thread.isPaused();
    notify(this,
           core::UnaryNotification<Recorder, RecorderListener, RecorderState, &RecorderListener::recorderNotification>(
               currentState()));
}

void Recorder::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // On the message thread, after the recorder thread paused itself: the recording cannot go on
    // writing, so it ends here rather than wait, paused, for the quit.
    if (thread.isDiskFull() && thread.hasOpenFiles())
    {
        // The thread sets its disk-full mark for failed writes too, so both kinds of failure end
        // here. finishRecording closes the files, so a later change message finds none open and
        // the failure is not reported twice; it also calls updateState, hence the return.
        stopAfterFailure();
        return;
    }
    updateState();
}

// Sends the present state, folder and pattern, so that a listener added late does not have to wait
// for the next change to learn them.
void Recorder::listenerAdded(RecorderListener*)
{
    notify(this,
           core::UnaryNotification<Recorder, RecorderListener, RecorderState, &RecorderListener::recorderNotification>(
               currentState()));
    notify(this, RecorderTextNotification<&RecorderListener::recorderBaseOutputPathChanged>(getBaseOutputPath()));
    notify(this, RecorderTextNotification<&RecorderListener::recorderFilenamePatternChanged>(getFilenamePattern()));
}

// --- QualityPropertySlider ----------------------------------------------------------------------

QualityPropertySlider::QualityPropertySlider(juce::Component* component) : juce::Slider("QualityPropertySlider")
{
    auto* slider = dynamic_cast<juce::Slider*>(component);
    if (slider == nullptr)
        return;
    kept.reset(slider);
    setLookAndFeel(&slider->getLookAndFeel());
    setSliderStyle(slider->getSliderStyle());
    setRange(slider->getMinimum(), slider->getMaximum(), 1.0);
    slider->addListener(this);
    setValue(slider->getValue(), juce::dontSendNotification);
}

QualityPropertySlider::~QualityPropertySlider()
{
    setLookAndFeel(nullptr);
    if (kept != nullptr)
        kept->removeListener(this);
}

// Together with sliderValueChanged this keeps two sliders equal. The comparison ends the exchange:
// the notification that the kept slider sends back finds equal values and changes nothing.
void QualityPropertySlider::valueChanged()
{
    if (kept != nullptr && !juce::approximatelyEqual(kept->getValue(), getValue()))
        kept->setValue(getValue(), juce::sendNotificationAsync);
}

void QualityPropertySlider::sliderValueChanged(juce::Slider* changed)
{
    if (changed == kept.get() && !juce::approximatelyEqual(kept->getValue(), getValue()))
        setValue(kept->getValue(), juce::dontSendNotification);
}

// The value counts from 1, as getQualityOptionName expects: position 1 shows the first option.
juce::String QualityPropertySlider::getTextFromValue(double value)
{
    return rec::RecorderThread::getInstance()->getQualityOptionName((int) value);
}
} // namespace qorv
