#include "engine/audio/JackDeviceType.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace tarvelion_engine
{
namespace
{
/** The process's current list, and the program's types that hear a device's channel changes
    through it. A list that a newer one replaced lives on while a device it made does: such a device
    calls back into it. */
class JackLists : private juce::AudioIODeviceType::Listener
{
public:
    static JackLists& get()
    {
        static JackLists lists;
        return lists;
    }

    void adopt(std::unique_ptr<juce::AudioIODeviceType> scanned)
    {
        if (scanned == nullptr)
            return;
        scanned->addListener(this);
        currentType.reset(scanned.release(), [this](juce::AudioIODeviceType* type) {
            type->removeListener(this);
            delete type;
        });
    }
    const std::shared_ptr<juce::AudioIODeviceType>& current() const { return currentType; }

    void add(JackDeviceType* type) { listeners.push_back(type); }
    void remove(JackDeviceType* type)
    {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), type), listeners.end());
    }

private:
    JackLists() = default;
    ~JackLists() override { currentType.reset(); }
    void audioDeviceListChanged() override
    {
        for (auto* type : std::vector<JackDeviceType*>(listeners))
            type->deviceChannelsChanged();
    }

    std::shared_ptr<juce::AudioIODeviceType> currentType;
    std::vector<JackDeviceType*> listeners;
};

/** The framework's JACK device, made (and its client opened) only when the framework means to open
    it: asked for its last error, which the device manager does right after making the device it
    opens, or for anything but the sample rates, which is all the pairs it only weighs are asked.
    Until then it has no rates, and the manager then keeps its first pair, which is the one it
    would have chosen anyway: a JACK server runs at one rate. The callback it runs sees this device
    as the one that started it. */
class JackDevice final : public juce::AudioIODevice, private juce::AudioIODeviceCallback
{
public:
    JackDevice(std::shared_ptr<juce::AudioIODeviceType> scannedType, const juce::String& outputName,
               const juce::String& inputName)
        : juce::AudioIODevice(outputName.isEmpty() ? inputName : outputName, "JACK"), scanned(std::move(scannedType)),
          output(outputName), input(inputName)
    {
    }
    ~JackDevice() override
    {
        close();
        made.reset();
    }

    const juce::String& getOutputName() const { return output; }
    const juce::String& getInputName() const { return input; }

    juce::StringArray getOutputChannelNames() override
    {
        auto* device = client();
        return device != nullptr ? device->getOutputChannelNames() : juce::StringArray();
    }
    juce::StringArray getInputChannelNames() override
    {
        auto* device = client();
        return device != nullptr ? device->getInputChannelNames() : juce::StringArray();
    }
    juce::Array<double> getAvailableSampleRates() override
    {
        return made != nullptr ? made->getAvailableSampleRates() : juce::Array<double>();
    }
    juce::Array<int> getAvailableBufferSizes() override
    {
        auto* device = client();
        return device != nullptr ? device->getAvailableBufferSizes() : juce::Array<int>();
    }
    int getDefaultBufferSize() override
    {
        auto* device = client();
        return device != nullptr ? device->getDefaultBufferSize() : 0;
    }
    juce::String open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                      int bufferSizeSamples) override
    {
        auto* device = client();
        if (device == nullptr)
            return notMade();
        auto error = device->open(inputChannels, outputChannels, sampleRate, bufferSizeSamples);
        // The channels an open connects: those below the device's count.
        openedInputs = inputChannels.getBitRange(0, device->getInputChannelNames().size());
        openedOutputs = outputChannels.getBitRange(0, device->getOutputChannelNames().size());
        settling.store(error.isEmpty());
        return error;
    }
    void close() override
    {
        settling.store(false);
        if (made != nullptr)
            made->close();
        target.store(nullptr);
    }
    bool isOpen() override { return made != nullptr && made->isOpen(); }
    void start(juce::AudioIODeviceCallback* callback) override
    {
        if (made == nullptr || (callback == target.load() && made->isPlaying()))
            return;
        stop();
        if (callback == nullptr)
            return;
        target.store(callback);
        made->start(this);
        if (!made->isPlaying())
            target.store(nullptr);
    }
    void stop() override
    {
        if (made != nullptr)
            made->stop();
        target.store(nullptr);
    }
    bool isPlaying() override { return made != nullptr && made->isPlaying(); }
    juce::String getLastError() override
    {
        auto* device = client();
        return device != nullptr ? device->getLastError() : notMade();
    }
    int getCurrentBufferSizeSamples() override { return made != nullptr ? made->getCurrentBufferSizeSamples() : 0; }
    double getCurrentSampleRate() override { return made != nullptr ? made->getCurrentSampleRate() : 0.0; }
    int getCurrentBitDepth() override { return made != nullptr ? made->getCurrentBitDepth() : 0; }
    juce::BigInteger getActiveOutputChannels() const override { return activeChannels().second; }
    juce::BigInteger getActiveInputChannels() const override { return activeChannels().first; }
    int getOutputLatencyInSamples() override { return made != nullptr ? made->getOutputLatencyInSamples() : 0; }
    int getInputLatencyInSamples() override { return made != nullptr ? made->getInputLatencyInSamples() : 0; }
    int getXRunCount() const noexcept override { return made != nullptr ? made->getXRunCount() : 0; }

private:
    /** The framework's device, made on the first call; null only if the list had neither name. */
    juce::AudioIODevice* client()
    {
        if (made == nullptr)
            made.reset(scanned->createDevice(output, input));
        return made.get();
    }
    juce::String notMade() const { return "The JACK server's list has no device \"" + getName() + "\"."; }

    /** The framework's device counts a channel active once the server shows its port connected, and
        a lagging server shows the connections an open made only a cycle or more after it, sometimes
        after the device has last looked. Until the device has seen them, the channels the open
        connected are the active ones (the device manager reads them right after the open, for the
        set-up it keeps and stores); then the device's own count, which follows connections made
        outside the program. A channel the server refused stays counted until the next open. */
    std::pair<juce::BigInteger, juce::BigInteger> activeChannels() const
    {
        if (made == nullptr)
            return {};
        auto inputs = made->getActiveInputChannels();
        auto outputs = made->getActiveOutputChannels();
        if (!settling.load())
            return { inputs, outputs };
        if (inputs == openedInputs && outputs == openedOutputs)
        {
            settling.store(false);
            return { inputs, outputs };
        }
        return { openedInputs, openedOutputs };
    }

    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override
    {
        if (auto* callback = target.load())
            callback->audioDeviceIOCallbackWithContext(inputs, numInputs, outputs, numOutputs, numSamples, context);
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override
    {
        if (auto* callback = target.load())
            callback->audioDeviceAboutToStart(this);
    }
    void audioDeviceStopped() override
    {
        if (auto* callback = target.load())
            callback->audioDeviceStopped();
    }
    void audioDeviceError(const juce::String& message) override
    {
        if (auto* callback = target.load())
            callback->audioDeviceError(message);
    }

    // Outlives the made device, which calls back into it: declared first.
    const std::shared_ptr<juce::AudioIODeviceType> scanned;
    const juce::String output;
    const juce::String input;
    // Read by the device's callbacks, which the made device's close still runs: declared first.
    std::atomic<juce::AudioIODeviceCallback*> target { nullptr };
    std::unique_ptr<juce::AudioIODevice> made;
    // What the last open connected, and whether the made device has yet to see it (message thread).
    juce::BigInteger openedInputs, openedOutputs;
    mutable std::atomic<bool> settling { false };
};
} // namespace

JackDeviceType::JackDeviceType() : juce::AudioIODeviceType("JACK") { JackLists::get().add(this); }

JackDeviceType::~JackDeviceType() { JackLists::get().remove(this); }

void JackDeviceType::adoptScan(std::unique_ptr<juce::AudioIODeviceType> scanned)
{
    JackLists::get().adopt(std::move(scanned));
}

void JackDeviceType::scanForDevices() {}

juce::StringArray JackDeviceType::getDeviceNames(bool wantInputNames) const
{
    const auto* type = JackLists::get().current().get();
    return type != nullptr ? type->getDeviceNames(wantInputNames) : juce::StringArray();
}

int JackDeviceType::getDefaultDeviceIndex(bool forInput) const
{
    const auto* type = JackLists::get().current().get();
    return type != nullptr ? type->getDefaultDeviceIndex(forInput) : -1;
}

int JackDeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const
{
    if (const auto* jack = dynamic_cast<JackDevice*>(device))
        return getDeviceNames(asInput).indexOf(asInput ? jack->getInputName() : jack->getOutputName());
    return -1;
}

bool JackDeviceType::hasSeparateInputsAndOutputs() const { return true; }

juce::AudioIODevice* JackDeviceType::createDevice(const juce::String& outputName, const juce::String& inputName)
{
    const auto& type = JackLists::get().current();
    if (type == nullptr)
        return nullptr;
    const bool known =
        type->getDeviceNames(false).contains(outputName) || type->getDeviceNames(true).contains(inputName);
    return known ? new JackDevice(type, outputName, inputName) : nullptr;
}
} // namespace tarvelion_engine
