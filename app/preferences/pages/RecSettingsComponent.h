#pragma once

#include "media/recorder/Recorder.h"
#include "settings/PropertyEditors.h"
#include "settings/SettingsLabel.h"
#include "settings/SettingsManager.h"
#include "settings/lexarium/LocalisationListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tarvelion_engine
{
/** The "Recording" page: the recordings' folder, the audio format and its quality, bound to the
    engine's settings. A format change goes to the recorder, and the quality slider offers that
    format's quality options (hidden when it has none). While the video recording forbids the
    format choice ("recAudioFormatIsEnabledToUser" false) the page sets the forced format and
    shows a notice. Every row is disabled while the recorder records. Message thread; the
    recorder's callback may come on its own thread and only triggers an update. */
class RecSettingsComponent : public juce::Component,
                             public settings::SettingsListener,
                             public lexarium::LocalisationListener,
                             public qorv::RecorderListener,
                             public juce::AsyncUpdater
{
public:
    /** On the program settings manager's values of "recBasePath", "recAudioFormat", "recQuality"
        and "recAutoStart". */
    RecSettingsComponent();
    /** On these values (the manager's, which outlive the page). */
    RecSettingsComponent(settings::PropertyValue* basePath, settings::PropertyValue* format,
                         settings::PropertyValue* quality, settings::PropertyValue* autoStart);
    ~RecSettingsComponent() override;

    void resized() override;

    void settingChanged(const settings::SettingsManager* manager, int id) override;
    void localisationChanged(const lexarium::Localisation* localisation) override;
    void recorderNotification(const qorv::Recorder* recorder, qorv::RecorderState state) override;
    void handleAsyncUpdate() override;

    juce::Component* getFolderChooser() const noexcept { return folderChooser.get(); }
    juce::Component* getFormatList() const noexcept { return formatList.get(); }
    juce::Slider& getQualitySlider() const noexcept { return *qualitySlider; }
    juce::Component* getAutoStartCheckBox() const noexcept { return autoStart.get(); }
    juce::Label& getLabel(int index) noexcept { return labels[index]; }
    juce::Label& getNotice() noexcept { return notice; }

private:
    void updateEnabledState();

    settings::SettingsManager* const manager;
    // Stand in for the values without a settings manager, so that the page still builds.
    settings::PropertyValue fallbackValues[4] { juce::String(), 1, 3, false };
    settings::PropertyValue* const basePathValue;
    settings::PropertyValue* const formatValue;
    settings::PropertyValue* const qualityValue;
    settings::PropertyValue* const autoStartValue;

    std::unique_ptr<settings::FilePropertyEditor> folderEditor;
    settings::ListPropertyEditor formatEditor { juce::StringArray { "WAV", "AIFF", "OGG", "FLAC" } };
    settings::IntPropertyEditor qualityEditor { 1, 100, 3, 1.0 };
    settings::BoolPropertyEditor autoStartEditor { {}, false, false };

    /** Folder, format, quality and auto start. */
    settings::SettingsLabel labels[4] {
        { "recBasePath", {} }, { "recAudioFormat", {} }, { "recQuality", {} }, { "recAutoStart", {} }
    };
    std::unique_ptr<juce::Component> folderChooser;
    std::unique_ptr<juce::Component> formatList;
    std::unique_ptr<qorv::QualityPropertySlider> qualitySlider;
    std::unique_ptr<juce::Component> autoStart;
    juce::Label notice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RecSettingsComponent)
};
} // namespace tarvelion_engine
