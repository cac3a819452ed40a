#include "sharing/UploadProgress.h"

#include "sharing/AccentLookAndFeel.h"
#include "sharing/ServiceManager.h"

namespace remote_media
{
UploadProgress::UploadProgress(const core::Ref<Service>& uploadingService, ServiceInfos* infos)
    : service(uploadingService)
{
    if (infos != nullptr && infos->accentLookAndFeel != nullptr)
        setLookAndFeel(infos->accentLookAndFeel.get());
    status.setJustificationType(juce::Justification::centredLeft);
    addAndMakeVisible(status);
    addAndMakeVisible(bar);
    addAndMakeVisible(cancel);
    cancel.onClick = [this] {
        if (auto* manager = ServiceManager::getInstanceWithoutCreating())
            manager->cancelTask(service);
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState(0);
    };
    setSize(360, 110);
    timerCallback();
    startTimer(100);
}

UploadProgress::~UploadProgress()
{
    stopTimer();
    setLookAndFeel(nullptr);
}

void UploadProgress::resized()
{
    auto area = getLocalBounds().reduced(12);
    status.setBounds(area.removeFromTop(24));
    area.removeFromTop(6);
    bar.setBounds(area.removeFromTop(20));
    area.removeFromTop(8);
    cancel.setBounds(area.removeFromRight(90));
}

void UploadProgress::timerCallback()
{
    auto* manager = ServiceManager::getInstanceWithoutCreating();
    const juce::String text = manager != nullptr ? manager->getTaskStatusText(service) : juce::String();
    if (text.isEmpty())
    {
        progress = -1.0;
        status.setText("waiting", juce::dontSendNotification);
        return;
    }
    // "<name>: <progress>%:<description>": the third part is the description.
    const auto parts = juce::StringArray::fromTokens(text, ":", "");
    status.setText(parts.size() > 2 ? parts[2] : juce::String(), juce::dontSendNotification);
    progress =
        juce::jlimit(0.0, 1.0, parts[1].upToFirstOccurrenceOf("%", false, false).trim().getDoubleValue() / 100.0);
}
} // namespace remote_media
