/*
 * Keeps four recording editors bound to setting values and listens to the settings manager and the
 * recorder. The constructor builds all components before it registers as a listener, because the
 * callbacks and the layout use them. Recorder notifications are brought to the message thread,
 * where updateEnabledState reads the recorder's state afresh; resized ends in the same call.
 */
#include "app/preferences/pages/RecSettingsComponent.h"

#include "app/preferences/pages/PageLayout.h"
#include "media/recorder/RecorderThread.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_engine
{
namespace
{
// Null for a missing manager or setting, which makes the constructor use a fallback value. The
// pointer leads to the manager's own value, so that value must outlive the page.
settings::PropertyValue* currentValue(settings::SettingsManager* manager, int id)
{
    return manager != nullptr && manager->hasSetting(id) ? &manager->getSetting(id).getValue() : nullptr;
}

juce::Rectangle<int> withTopRight(int right, int top, int width, int height)
{
    return { right - width, top, width, height };
}

bool isPresent(const juce::Rectangle<int>& r) { return r.getWidth() > 0 && r.getHeight() > 0; }
} // namespace

RecSettingsComponent::RecSettingsComponent()
    : RecSettingsComponent(
        currentValue(tarvelion_program::getProgramServices().getSettings(), settingIds::recBasePath),
        currentValue(tarvelion_program::getProgramServices().getSettings(), settingIds::recAudioFormat),
        currentValue(tarvelion_program::getProgramServices().getSettings(), settingIds::recQuality),
        currentValue(tarvelion_program::getProgramServices().getSettings(), settingIds::recAutoStart))
{
}

RecSettingsComponent::RecSettingsComponent(settings::PropertyValue* basePath, settings::PropertyValue* format,
                                           settings::PropertyValue* quality, settings::PropertyValue* autoStartOn)
    : manager(tarvelion_program::getProgramServices().getSettings()),
      basePathValue(basePath != nullptr ? basePath : &fallbackValues[0]),
      formatValue(format != nullptr ? format : &fallbackValues[1]),
      qualityValue(quality != nullptr ? quality : &fallbackValues[2]),
      autoStartValue(autoStartOn != nullptr ? autoStartOn : &fallbackValues[3]),
      folderEditor(std::make_unique<settings::FilePropertyEditor>(
          juce::translate("Browse"), true, "Choose a new directory for recordings", juce::String()))
{
    folderChooser.reset(folderEditor->createComponent(*basePathValue));
    formatList.reset(formatEditor.createComponent(*formatValue));
    // The slider mirrors the integer editor's slider, which it keeps, and names the quality options.
    qualitySlider = std::make_unique<qorv::QualityPropertySlider>(qualityEditor.createComponent(*qualityValue));
    autoStart.reset(autoStartEditor.createComponent(*autoStartValue));

    notice.setName("disabledFeedbackLabel");
    notice.setText(juce::translate("Audio format settings are disabled due to video recording."),
                   juce::dontSendNotification);
    notice.setFont(juce::Font(22.0f, juce::Font::bold));
    notice.setJustificationType(juce::Justification::centred);
    notice.setColour(juce::Label::textColourId, juce::Colour::fromRGB(21, 21, 21));
    notice.setColour(juce::Label::backgroundColourId, juce::Colour::fromRGB(237, 237, 237).withAlpha(0.8f));

    addAndMakeVisible(*folderChooser);
    addAndMakeVisible(*formatList);
    addAndMakeVisible(*qualitySlider);
    for (int i = 0; i < 3; ++i)
        addAndMakeVisible(labels[i]);
    // The auto-start row is built but not shown.
    addChildComponent(notice);
    // The notice was added after the rows, so while visible it is drawn over the format and
    // quality rows and takes their mouse clicks. settingChanged reports only later changes, so the
    // present state is read here.
    if (manager != nullptr && manager->hasSetting(settingIds::recAudioFormatIsEnabledToUser)
        && !manager->getValue(settingIds::recAudioFormatIsEnabledToUser).getBoolValue())
        notice.setVisible(true);

    // Fills in the label texts, which start empty, and ends in resized, which needs every
    // component built and also disables the rows when a recording is already running.
    localisationChanged(nullptr);
    if (manager != nullptr)
        manager->addListener(this);
    if (auto* recorder = qorv::Recorder::getInstance())
        recorder->addListener(this);
}

RecSettingsComponent::~RecSettingsComponent()
{
    if (manager != nullptr)
        manager->removeListener(this);
    // Asks only for an existing recorder, so that closing the page does not create one.
    if (auto* recorder = qorv::Recorder::getInstanceWithoutCreating())
        recorder->removeListener(this);
    // Comes after both removals, since a notification arriving in between could post a new update.
    cancelPendingUpdate();
}

void RecSettingsComponent::localisationChanged(const lexarium::Localisation*)
{
    // The editor gets its button text when it is made, so a new language needs a new editor and a
    // new chooser. Title and wildcard are read from the old editor before the assignment replaces
    // it.
    folderEditor = std::make_unique<settings::FilePropertyEditor>(
        juce::translate("Browse"), true, folderEditor->getTitle(), folderEditor->getWildcard());
    removeChildComponent(folderChooser.get());
    folderChooser.reset(folderEditor->createComponent(*basePathValue));
    addAndMakeVisible(*folderChooser);

    const char* const texts[4] { "Recording directory", "Audio format", "Quality", "Automatically start recording" };
    for (int i = 0; i < 4; ++i)
        labels[i].setText(juce::translate(texts[i]) + juce::translate(":"), juce::dontSendNotification);
    // The new chooser has no bounds and does not know of a running recording; resized sets both,
    // so a change of language while recording does not unlock it.
    resized();
    repaint();
}

void RecSettingsComponent::settingChanged(const settings::SettingsManager* changed, int id)
{
    if (changed == nullptr)
        return;
    if (id == settingIds::recAudioFormat)
    {
        if (auto* recorder = qorv::Recorder::getInstance())
            recorder->setOutputFormat(changed->getValue(id).getIntValue());
        const auto options = rec::RecorderThread::getInstance()->getQualityOptions();
        // With no options the range is left alone, as it would run from 1 to 0; five options give
        // 1 to 5 in steps of 1.
        const bool offered = !options.isEmpty();
        qualitySlider->setVisible(offered);
        labels[2].setVisible(offered);
        if (offered)
            qualitySlider->setRange(1.0, static_cast<double>(options.size()), 1.0);
    }
    else if (id == settingIds::recAudioFormatIsEnabledToUser)
    {
        const int forced = changed->getValue(settingIds::recAudioFormatIsForcedTo).getIntValue();
        const bool enabled = changed->getValue(id).getBoolValue();
        // A forced value of -1 means that no format is imposed. When the choice is allowed again
        // only the notice goes: the format from before the forcing is not put back here.
        if (forced != -1 && !enabled && manager != nullptr)
            manager->setValue(settingIds::recAudioFormat, settings::PropertyValue(forced));
        notice.setVisible(!enabled);
    }
}

// The state passed in is not used. Several notifications may fold into one asynchronous update,
// which loses nothing because the update asks the recorder for its state at that moment.
void RecSettingsComponent::recorderNotification(const qorv::Recorder*, qorv::RecorderState)
{
    // The recorder may call from its own thread: no component is touched there.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void RecSettingsComponent::handleAsyncUpdate()
{
    updateEnabledState();
    repaint();
}

void RecSettingsComponent::updateEnabledState()
{
    const auto* recorder = qorv::Recorder::getInstanceWithoutCreating();
    // No recorder counts as not recording, so the rows stay usable.
    const bool enabled = recorder == nullptr || !recorder->isRecording();
    for (auto* row :
         { folderChooser.get(), formatList.get(), static_cast<juce::Component*>(qualitySlider.get()), autoStart.get() })
        row->setEnabled(enabled);
    for (auto& label : labels)
        label.setEnabled(enabled);
}

void RecSettingsComponent::resized()
{
    const int w = getWidth();
    const int half = page_layout::half(w);
    constexpr int c = 63;
    labels[0].setBounds(10, 25, half, 20);
    folderChooser->setBounds(withTopRight(w - 10, 25, half, 18));
    labels[1].setBounds(10, c, half, 20);
    formatList->setBounds(withTopRight(w - 10, c - 4, half, 20));
    labels[2].setBounds(10, c + 38, half, 20);
    qualitySlider->setBounds(withTopRight(w - 10, c + 38, half, 18));

    juce::Rectangle<int> r;
    // The first rectangle is taken as it is, since a union with the empty r would stretch to the
    // point 0, 0. At width 400 the labels give y 63 and height 58, so the notice runs from y 53 to
    // 131 and covers both rows.
    for (const auto& bounds : { labels[1].getBounds(), labels[2].getBounds() })
        if (isPresent(bounds))
            r = r.isEmpty() ? bounds : r.getUnion(bounds);
    notice.setBounds(r.getX(), r.getY() - 10, std::max(0, w - 20), r.getHeight() + 20);
    updateEnabledState();
}
} // namespace tarvelion_engine
