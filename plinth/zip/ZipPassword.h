#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace plinth
{
/** The password of pack archives (entries encrypted with the traditional zip method are read with
    it). It is a setting: the settings layer installs a source that reads the current value from the
    settings file; until then the setting's default applies. Never log or show the value. */
class ZipPassword
{
public:
    /** Storage key of the setting in the settings file. */
    static constexpr const char* settingKey = "packArchivePassword";

    /** The setting's default: 10 ASCII letters and digits, the same for reading and writing. */
    static juce::String getDefaultValue();

    /** The current pack password: the installed source's value, else the default. Any thread. */
    static juce::String getPackPassword();

    /** Installs the function that reads the setting (nullptr goes back to the default). Any thread;
        the function is called on the import and export threads. */
    static void setSource(std::function<juce::String()> source);

private:
    ZipPassword() = delete;

    JUCE_LEAK_DETECTOR(ZipPassword)
};
} // namespace plinth
